#include "resumen.h"

#include <model/formato.h>

#include <QHash>
#include <algorithm>

namespace {
bool mismoDia(const CamposFecha& a, const CamposFecha& b) {
    return a.anio == b.anio && a.mes == b.mes && a.dia == b.dia;
}

// A date-time three days or more away from now holds another date than today, whatever the
// offsets of its fields and of today's (no zone's offset reaches a day); such a one needs no
// fields worked out.
bool lejosDeHoy(const FechaHora& f, const FechaHora& ahora) {
    constexpr qint64 tresDias = 3LL * 24 * 3600 * 1000000;
    return f.micros < ahora.micros - tresDias || f.micros > ahora.micros + tresDias;
}
} // namespace

bool esStockBajo(const MaterialDravont& m) {
    return m.stockMinimo > 0 && m.cantidad <= m.stockMinimo;
}

bool esHoy(const FechaHora& f) {
    // The date-time's own fields as held (UTC or local), against today's local date.
    return mismoDia(camposDe(f), camposDe(FechaHora::ahora()));
}

CifrasResumen cifrasResumen(const QList<std::shared_ptr<MaterialDravont>>& mats,
                            const QList<std::shared_ptr<Movimiento>>& movs) {
    CifrasResumen c;
    c.materiales = int(mats.size());
    for (const auto& m : mats) {
        c.stockTotal += m->cantidad;
        if (esStockBajo(*m)) c.bajos.append(m);
    }
    const FechaHora ahora = FechaHora::ahora();
    const CamposFecha h = camposDe(ahora);
    for (const auto& mv : movs) {
        // esHoy, with today read once
        if (lejosDeHoy(mv->fechaHora, ahora) || !mismoDia(camposDe(mv->fechaHora), h)) continue;
        ++c.movimientosHoy;
        if (mv->tipo == QLatin1String("IN"))
            c.entradasHoy += mv->cantidad;
        else
            c.salidasHoy += mv->cantidad;
    }
    return c;
}

QString lineaStockBajo(const MaterialDravont& m) {
    return fmtNum(m.cantidad) + QStringLiteral(" lb (minimum ") + fmtNum(m.stockMinimo) +
           QStringLiteral(" lb) - ") + m.ubicacion;
}

QList<GrupoMaquina> gruposPorMaquina(const QList<std::shared_ptr<Movimiento>>& movs) {
    QList<GrupoMaquina> grupos;
    QHash<QString, qsizetype> indice;
    for (const auto& mv : movs) {
        if (mv->tipo != QLatin1String("OUT") || mv->maquina.isEmpty()) continue;
        auto it = indice.find(mv->maquina);
        if (it == indice.end()) {
            it = indice.insert(mv->maquina, grupos.size());
            grupos.append(GrupoMaquina{mv->maquina, {}, 0});
        }
        GrupoMaquina& g = grupos[*it];
        g.movimientos.append(mv);
        g.total += mv->cantidad;
    }
    std::sort(grupos.begin(), grupos.end(),
              [](const GrupoMaquina& a, const GrupoMaquina& b) { return a.nombre < b.nombre; });
    return grupos;
}

QString subtituloGrupo(const GrupoMaquina& g) {
    return fmtNum(g.total) + QStringLiteral(" lb - ") + QString::number(g.movimientos.size()) +
           QStringLiteral(" stock outs");
}

QString lineasSalida(const Movimiento& m) {
    QStringList l;
    l << QStringLiteral("Out: ") + fmtNum(m.cantidad) + QStringLiteral(" lb");
    if (m.ordenRequiere) l << QStringLiteral("Requires: ") + fmtNum(*m.ordenRequiere) + QStringLiteral(" lb");
    if (!m.orden.isEmpty()) l << QStringLiteral("Order: ") + m.orden;
    if (!m.moldeCodigo.isEmpty()) l << QStringLiteral("Mold: ") + m.moldeCodigo;
    if (!m.maquinaModelo.isEmpty()) {
        QString s = QStringLiteral("Machine: ") + m.maquinaModelo;
        if (m.maquinaCapacidad > 0)
            s += QStringLiteral(" - ") + fmtNum(m.maquinaCapacidad) + QStringLiteral(" t");
        l << s;
    }
    if (!m.nota.isEmpty()) l << m.nota;
    l << QStringLiteral("By: ") + m.usuario;
    l << fmtFechaHora(m.fechaHora);
    return l.join(QLatin1Char('\n'));
}
