/*
 * Turns a machine's run and the shared lists into the figures and texts that a screen shows,
 * without changing any of them. figurasProduccion goes first: it collects the run's records and
 * adds them up, and its result feeds the colour, progress and shift-line functions, so they all
 * speak of the same set of records. The operator log and the history test read their lists
 * directly, by exact machine name.
 */
#include "resumenmaquina.h"

#include "cuadre.h"
#include "edicionesturno.h"

#include <model/formato.h>
#include <model/listas.h>
#include <model/texto.h>

#include <algorithm>
#include <cmath>

QString encabezadoMaquina(const Maquina& m) {
    if (minusculas(m.nombre).startsWith(QLatin1String("machine"))) return m.nombre;
    return QStringLiteral("Machine ") + m.nombre;
}

ColorRestante colorRestante(double entregado, double restante, double requerido) {
    // Has to come before the test for nothing left: with no delivery the remainder is 0 or less as
    // well, and would show red instead of dimmed.
    if (!(entregado > 0)) return ColorRestante::Tenue;
    if (restante <= 0) return ColorRestante::Rojo;
    if (requerido > 0) {
        // Both limits belong to the lower colour. With 1000 lb required, 50 left is red, 500 is
        // amber and 501 is green.
        const double razon = restante / requerido;
        if (razon <= 0.05) return ColorRestante::Rojo;
        if (razon <= 0.5) return ColorRestante::Ambar;
        return ColorRestante::Verde;
    }
    return restante > 20 ? ColorRestante::Verde : ColorRestante::Ambar;
}

QString valorRestante(double entregado, double restante) {
    return entregado > 0 ? fmtLb(restante) + QStringLiteral(" lb") : QStringLiteral("-");
}

// Consumption and delivery are added up independently, so restante() goes negative when the shifts
// report more pounds than were delivered; colorRestante shows that as red.
FigurasProduccion figurasProduccion(const Maquina& m) {
    FigurasProduccion f;
    f.registros = produccionDe(m);
    for (const auto& r : std::as_const(f.registros)) {
        f.consumido += r->consumidoLb;
        f.piezas += r->piezas;
        f.shots += r->shots;
        if (produccionNoCuadra(*r)) ++f.alertas;
    }
    f.entregado = entregadoAMaquina(m);
    return f;
}

QString textoPiezasHechas(const Maquina& m, double piezas) {
    if (m.usoPiezas < 1) return fmtNum(piezas);
    return fmtNum(piezas) + QStringLiteral(" / ") + fmtNum(double(m.usoPiezas));
}

double fraccionPiezas(double piezas, qint64 pedidas) {
    if (pedidas <= 0) return 0;
    // The fill stops at full while the text does not: 1120 pieces of 1000 fill the bar to 1.0, and
    // textoProgresoPiezas still says 112%. The guard above avoids dividing by zero when no pieces
    // are ordered.
    return std::clamp(piezas / double(pedidas), 0.0, 1.0);
}

QString textoProgresoPiezas(double piezas, qint64 pedidas, qsizetype registros) {
    const double pct = pedidas > 0 ? std::round(piezas / double(pedidas) * 100) : 0;
    return QStringLiteral("Order progress: ") + fmtNum(pct) + QStringLiteral("% - ") + fmtNum(piezas) +
           QStringLiteral(" of ") + fmtNum(double(pedidas)) + QStringLiteral(" pieces - ") +
           QString::number(registros) + QStringLiteral(" shift(s) registered");
}

double fraccionProgreso(const Maquina& m, double piezas) {
    return fraccionPiezas(piezas, m.usoPiezas);
}

QString textoProgreso(const Maquina& m, double piezas, qsizetype registros) {
    return textoProgresoPiezas(piezas, m.usoPiezas, registros);
}

QString textoShots(qint64 shots) {
    return QStringLiteral("Shots so far: ") + QString::number(shots);
}

QString textoAlertas(int alertas) {
    return QStringLiteral("⚠ ") + QString::number(alertas) +
           QStringLiteral(" shift(s) to review: good pieces + scrap do not match shots x cavities");
}

// Depends on the records being newest first and on f.piezas covering the whole run, including
// records beyond `cuantos`. A total of the visible lines alone would make each balance too high.
QList<LineaTurno> lineasTurno(const Maquina& m, const FigurasProduccion& f, int cuantos) {
    QList<LineaTurno> r;
    const qsizetype n = std::min<qsizetype>(cuantos, f.registros.size());
    // Pieces made from the oldest record up to each one: the total less the newer records'.
    double masNuevas = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const RegistroProduccion& p = *f.registros.at(i);
        // With 1000 ordered and records of 200 (newest) and 300, the total is 500: the first line
        // gets 1000 - 500 = 500 and the second 1000 - (500 - 200) = 700. Overproduction gives a
        // negative balance.
        const double balance = double(m.usoPiezas) - (f.piezas - masNuevas);
        // Added only after the balance is taken, because a record's own pieces count in its own
        // balance.
        masNuevas += p.piezas;
        r.append(LineaTurno{
            f.registros.at(i),
            textoLineaTurno(p, m.usoPiezas >= 1 ? std::optional<double>(balance) : std::nullopt, true),
            produccionNoCuadra(p)});
    }
    return r;
}

// Each optional part brings its own separator, so a missing one leaves no gap or stray dash.
// Shots, pieces and pounds are written even when they are 0.
QString textoLineaTurno(const RegistroProduccion& p, std::optional<double> balance, bool conEntrada) {
    QString t;
    if (!p.turno.isEmpty()) t += p.turno + QStringLiteral(" shift · ");
    t += fmtFechaHora(p.fechaHora);
    t += QStringLiteral(" - ") + QString::number(p.shots) + QStringLiteral(" shots - ") + fmtNum(p.piezas) +
         QStringLiteral(" pcs");
    if (p.scrap > 0) t += QStringLiteral(" (") + fmtNum(p.scrap) + QStringLiteral(" scrap)");
    if (!p.razonScrap.isEmpty()) t += QStringLiteral(" - reason ") + p.razonScrap;
    t += QStringLiteral(" - ") + fmtLb(p.consumidoLb) + QStringLiteral(" lb used");
    // Tests whether a balance was given, not its value, so a finished order still shows "balance
    // 0".
    if (balance) t += QStringLiteral(" - balance ") + fmtNum(*balance);
    if (!p.operador.isEmpty()) t += QStringLiteral(" · op ") + p.operador;
    if (conEntrada) {
        if (!p.usuario.isEmpty()) t += QStringLiteral(" · entered by ") + p.usuario;
        if (p.registradoEn) t += QStringLiteral(" · ") + fmtFechaHora(*p.registradoEn);
    }
    if (produccionNoCuadra(p)) t += QStringLiteral("  ⚠ DOES NOT SQUARE");
    return t;
}

QString lineaEdicion(const EdicionTurno& e) {
    return QStringLiteral("\u270F\uFE0F ") + fmtFechaHora(e.editadoEn) + QStringLiteral(" · by ") +
           e.editadoPor + QStringLiteral(" · ") + resumenCambiosEdicion(e);
}

QList<std::shared_ptr<EventoOperador>> eventosDeMaquina(const QString& nombre) {
    QList<std::shared_ptr<EventoOperador>> r;
    for (const auto& e : std::as_const(listaEventosOperador))
        if (e->maquina == nombre) r.append(e);
    // The comparison must stay strict: sorting requires it, and with the stable sort events of the
    // same time keep their order from the list.
    const auto despues = [](const auto& a, const auto& b) { return a->fechaHora > b->fechaHora; };
    // The list is kept newest first, so this is usually in order already.
    if (!std::is_sorted(r.begin(), r.end(), despues)) std::stable_sort(r.begin(), r.end(), despues);
    return r;
}

QString etiquetaEventoOperador(const QString& evento) {
    if (evento == QLatin1String("registro")) return QStringLiteral("Registered");
    if (evento == QLatin1String("continuacion")) return QStringLiteral("Continued work");
    if (evento == QLatin1String("cambio")) return QStringLiteral("Operator changed");
    if (evento == QLatin1String("retiro")) return QStringLiteral("Operator removed");
    if (evento == QLatin1String("autorizacion")) return QStringLiteral("Authorized by admin");
    if (evento == QLatin1String("fin")) return QStringLiteral("Run finished");
    return evento;
}

QString lineaEventoOperador(const EventoOperador& e) {
    QString t = etiquetaEventoOperador(e.evento) + QStringLiteral(" - ") + e.operador +
                QStringLiteral(" - ") + fmtFechaHora(e.fechaHora);
    // The author is named only when someone else acted, such as a change made on the operator's
    // behalf.
    if (!e.hechoPor.isEmpty() && e.hechoPor != e.operador) t += QStringLiteral(" - by ") + e.hechoPor;
    return t;
}

// Looks at the machine's records whatever their order, unlike figurasProduccion, which takes only
// what produccionDe gives for the run. It stops at the first match.
bool tieneHistorial(const QString& nombre) {
    return std::any_of(produccion.cbegin(), produccion.cend(),
                       [&](const auto& p) { return p->maquina == nombre; });
}
