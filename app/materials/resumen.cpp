/*
 * Works out the summary figures and the stock-outs grouped by machine, and formats the lines shown
 * for them. ResumenVivo and PorMaquinaVivo keep their results between calls: seguir asks the
 * change logs what happened since the stored mark and list size, adjusts just those records, and
 * falls back to a full pass when the log or the data does not allow it. Both remember what they
 * counted for a record (amount, kind or machine), because by the time a change is followed the
 * record itself already holds the new values. The free functions cifrasResumen and
 * gruposPorMaquina run the full pass on a throwaway object.
 */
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
    // Three days in microseconds, the unit of micros; the LL keeps the product in 64 bits, as
    // 259,200,000,000 does not fit in 32.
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

namespace {
// The cheap comparison of micros comes first, so camposDe runs just for movements within three
// days of now; in a long log that spares nearly all the calendar work.
bool esDeHoy(const FechaHora& f, const FechaHora& ahora, const CamposFecha& hoy) {
    return !lejosDeHoy(f, ahora) && mismoDia(camposDe(f), hoy);
}
} // namespace

CifrasResumen cifrasResumen(const QList<std::shared_ptr<MaterialDravont>>& mats,
                            const QList<std::shared_ptr<Movimiento>>& movs) {
    ResumenVivo r;
    // calcular returns a reference into r; returning by value copies the figures before r is
    // destroyed.
    return r.calcular(mats, movs);
}

const CifrasResumen& ResumenVivo::calcular(const Mats& mats, const Movs& movs) {
    materialesEnteros(mats, 0);
    movimientosEnteros(movs, 0);
    m_hecho = false; // marks of no log: the next seguir works it all out
    terminar(mats);
    return m_cifras;
}

const CifrasResumen& ResumenVivo::seguir(const Mats& mats, const Movs& movs,
                                         const CambiosLista<MaterialDravont>& cambiosMats,
                                         const CambiosLista<Movimiento>& cambiosMovs, bool entero) {
    if (entero) m_hecho = false;
    // The two lists fall back separately: a movement log that cannot be followed does not force
    // the materials to be counted again. Before a first full pass under a log's mark, m_hecho is
    // false and following is not even tried.
    if (!m_hecho || !seguirMateriales(mats, cambiosMats)) materialesEnteros(mats, cambiosMats.marca());
    if (!m_hecho || !seguirMovimientos(movs, cambiosMovs)) movimientosEnteros(movs, cambiosMovs.marca());
    m_hecho = true;
    terminar(mats);
    return m_cifras;
}

void ResumenVivo::materialesEnteros(const Mats& mats, quint64 marca) {
    m_marcaMats = marca;
    m_nMats = mats.size();
    m_stock = SumaExacta();
    m_cantidades.clear();
    m_cantidades.reserve(std::size_t(mats.size()));
    m_bajo.assign(std::size_t(mats.size()), false);
    // Only addresses are compared here, so the places map survives a full recount when the list is
    // unchanged in order and content, and is dropped otherwise.
    m_bajos.clear();
    // The places found stay while the list holds the same records in the same places.
    bool mismos = m_registros.size() == std::size_t(mats.size());
    for (qsizetype i = 0; i < mats.size(); ++i) {
        const MaterialDravont& m = *mats.at(i);
        mismos = mismos && m_registros[std::size_t(i)] == &m;
        m_stock.sumar(m.cantidad);
        m_cantidades.push_back(m.cantidad);
        if (esStockBajo(m)) {
            m_bajo[std::size_t(i)] = true;
            // Going through the list in order leaves m_bajos ascending, which the binary search in
            // seguirMateriales relies on.
            m_bajos.push_back(int(i));
        }
    }
    if (!mismos) {
        m_sitios.clear();
        m_registros.clear();
    }
}

// The materials changed in place only: each one's stock and low mark taken again at its place.
bool ResumenVivo::seguirMateriales(const Mats& mats, const CambiosLista<MaterialDravont>& cambios) {
    const std::optional<CambiosLista<MaterialDravont>::Cambios> c =
        cambios.desde(m_marcaMats, m_nMats, mats.size());
    // Added, removed or moved materials shift the places that m_cantidades, m_bajo and m_bajos are
    // indexed by, so those cases go to the full pass, as does a sum that has overflowed.
    if (!c || !c->mismosSitios || m_stock.desbordada()) return false;
    if (c->cambiados.empty()) {
        m_marcaMats = cambios.marca();
        return true;
    }
    if (m_sitios.size() != std::size_t(mats.size())) {
        m_sitios.clear();
        m_registros.clear();
        m_sitios.reserve(std::size_t(mats.size()));
        m_registros.reserve(std::size_t(mats.size()));
        for (qsizetype i = 0; i < mats.size(); ++i) {
            m_sitios.emplace(mats.at(i).get(), int(i));
            m_registros.push_back(mats.at(i).get());
        }
        // emplace ignores a second entry for the same address, so a duplicate shows as a map
        // smaller than the list. One change would then concern two places, which the map cannot
        // tell, and the full pass takes over.
        if (m_sitios.size() != std::size_t(mats.size())) { // a material listed twice
            m_sitios.clear();
            m_registros.clear();
            return false;
        }
    }
    // All the changed records are checked before any figure is touched, so returning false here
    // leaves the sums and the low marks as they were.
    for (const auto& m : c->cambiados) {
        const auto it = m_sitios.find(m.get());
        if (it == m_sitios.end() || mats.at(it->second) != m) return false;
    }
    for (const auto& m : c->cambiados) {
        const int i = m_sitios.at(m.get());
        // The old amount comes from m_cantidades, since the record already has the new one. With a
        // minimum of 50 and a stock going from 100 to 40, 100 is taken out, 40 is added, and the
        // place enters m_bajos.
        m_stock.restar(m_cantidades[std::size_t(i)]);
        m_stock.sumar(m->cantidad);
        m_cantidades[std::size_t(i)] = m->cantidad;
        const bool bajo = esStockBajo(*m);
        if (bajo == m_bajo[std::size_t(i)]) continue;
        m_bajo[std::size_t(i)] = bajo;
        // m_bajo[i] is true exactly when i is in m_bajos, so the search finds either the slot to
        // insert at or the very element to erase.
        const auto donde = std::lower_bound(m_bajos.begin(), m_bajos.end(), i);
        if (bajo)
            m_bajos.insert(donde, i);
        else
            m_bajos.erase(donde);
    }
    m_marcaMats = cambios.marca();
    return true;
}

void ResumenVivo::movimientosEnteros(const Movs& movs, quint64 marca) {
    m_marcaMovs = marca;
    m_nMovs = movs.size();
    m_entradas = SumaExacta();
    m_salidas = SumaExacta();
    m_hoy.clear();
    // One clock reading serves both for m_dia and for the whole count, so a pass that runs over
    // midnight still judges all movements by the same day.
    const FechaHora ahora = FechaHora::ahora();
    m_dia = camposDe(ahora);
    for (const auto& mv : movs)
        contarMovimiento(mv, ahora);
}

void ResumenVivo::contarMovimiento(const std::shared_ptr<Movimiento>& mv, const FechaHora& ahora) {
    if (!esDeHoy(mv->fechaHora, ahora, m_dia)) return;
    const bool entrada = mv->tipo == QLatin1String("IN");
    (entrada ? m_entradas : m_salidas).sumar(mv->cantidad);
    // Keeps the kind and amount as counted, so descontarMovimiento can undo exactly this
    // contribution after the record is edited. A movement must not be counted again without being
    // taken out first.
    m_hoy.insert(mv.get(), Aporte{mv, entrada, mv->cantidad});
}

void ResumenVivo::descontarMovimiento(const Movimiento* mv) {
    const auto it = m_hoy.constFind(mv);
    // Movements that are new or belong to another day were never counted, and taking them out does
    // nothing.
    if (it == m_hoy.constEnd()) return;
    (it->entrada ? m_entradas : m_salidas).restar(it->cantidad);
    m_hoy.erase(it);
}

// Movements in any place: what each changed, new or taken out one counted gives is taken out of
// the figures and counted again; all of them again on another day.
bool ResumenVivo::seguirMovimientos(const Movs& movs, const CambiosLista<Movimiento>& cambios) {
    const std::optional<CambiosLista<Movimiento>::Cambios> c =
        cambios.desde(m_marcaMovs, m_nMovs, movs.size());
    if (!c || m_entradas.desbordada() || m_salidas.desbordada()) return false;
    const FechaHora ahora = FechaHora::ahora();
    const CamposFecha hoy = camposDe(ahora);
    // After midnight the counted movements belong to the day before, although no log entry says
    // so; the full pass starts the new day.
    if (!mismoDia(hoy, m_dia)) return false;
    for (const auto& mv : c->quitados)
        descontarMovimiento(mv.get());
    for (const auto& mv : c->cambiados) {
        // Taking out and counting again covers every kind of edit. An "IN" of 200 changed to an
        // "OUT" of 150 lowers the entries by 200 and raises the outgoing sum by 150; one whose
        // date left today is simply not counted again.
        descontarMovimiento(mv.get());
        contarMovimiento(mv, ahora);
    }
    m_marcaMovs = cambios.marca();
    m_nMovs = movs.size();
    return true;
}

void ResumenVivo::terminar(const Mats& mats) {
    m_cifras = CifrasResumen();
    m_cifras.materiales = int(mats.size());
    m_cifras.stockTotal = m_stock.valor();
    m_cifras.bajos.reserve(qsizetype(m_bajos.size()));
    // m_bajos holds places, not records, so mats must be the same list the places were last
    // brought up to.
    for (int i : m_bajos)
        m_cifras.bajos.append(mats.at(i));
    m_cifras.movimientosHoy = int(m_hoy.size());
    m_cifras.entradasHoy = m_entradas.valor();
    m_cifras.salidasHoy = m_salidas.valor();
}

QString lineaStockBajo(const MaterialDravont& m) {
    return fmtNum(m.cantidad) + QStringLiteral(" lb (minimum ") + fmtNum(m.stockMinimo) +
           QStringLiteral(" lb) - ") + m.ubicacion;
}

namespace {
// Transfers and stock-outs without a machine belong to no group. Both the full pass and poner use
// this test, so the two paths agree on what is counted.
bool cuentaPorMaquina(const Movimiento& mv) {
    return mv.tipo == QLatin1String("OUT") && !mv.maquina.isEmpty();
}
// The sort in calcular and the binary searches in quitar and poner must share this order, or
// groups would be missed or created twice.
bool antesPorNombre(const GrupoMaquina& a, const GrupoMaquina& b) {
    return a.nombre < b.nombre;
}
} // namespace

QList<GrupoMaquina> gruposPorMaquina(const QList<std::shared_ptr<Movimiento>>& movs) {
    PorMaquinaVivo v;
    return v.calcular(movs);
}

const QList<GrupoMaquina>& PorMaquinaVivo::calcular(const Movs& movs) {
    m_grupos.clear();
    m_sumas.clear();
    m_contados.clear();
    // Maps a machine name to its group's place while the groups are still in order of first
    // appearance; it is of no use after the sort below.
    QHash<QString, qsizetype> indice;
    for (const auto& mv : movs) {
        if (!cuentaPorMaquina(*mv)) continue;
        auto it = indice.find(mv->maquina);
        if (it == indice.end()) {
            it = indice.insert(mv->maquina, m_grupos.size());
            m_grupos.append(GrupoMaquina{mv->maquina, {}, 0});
            m_sumas.append(SumaExacta());
        }
        m_grupos[*it].movimientos.append(mv);
        m_sumas[*it].sumar(mv->cantidad);
        m_contados.insert(mv.get(), Contado{mv, mv->maquina, mv->cantidad});
    }
    // Sorted by name, each with its sum.
    std::vector<qsizetype> orden(std::size_t(m_grupos.size()));
    for (qsizetype i = 0; i < m_grupos.size(); ++i)
        orden[std::size_t(i)] = i;
    // Places are sorted instead of groups, so that m_grupos and m_sumas can be rearranged alike
    // and index i keeps meaning the same machine in both.
    std::sort(orden.begin(), orden.end(),
              [&](qsizetype a, qsizetype b) { return antesPorNombre(m_grupos.at(a), m_grupos.at(b)); });
    QList<GrupoMaquina> grupos;
    QList<SumaExacta> sumas;
    for (qsizetype i : orden) {
        grupos.append(std::move(m_grupos[i]));
        sumas.append(m_sumas.at(i));
    }
    m_grupos = std::move(grupos);
    m_sumas = std::move(sumas);
    totales();
    m_hecho = false; // of no log: the next seguir works it all out
    m_n = movs.size();
    return m_grupos;
}

const QList<GrupoMaquina>& PorMaquinaVivo::seguir(const Movs& movs, const CambiosLista<Movimiento>& cambios,
                                                  bool entero) {
    // seguirCambios may stop with the groups half changed; that does no harm because calcular
    // clears everything and starts over.
    if (entero || !m_hecho || !seguirCambios(movs, cambios)) calcular(movs);
    m_hecho = true;
    m_marca = cambios.marca();
    m_n = movs.size();
    return m_grupos;
}

bool PorMaquinaVivo::seguirCambios(const Movs& movs, const CambiosLista<Movimiento>& cambios) {
    const std::optional<CambiosLista<Movimiento>::Cambios> c = cambios.desde(m_marca, m_n, movs.size());
    if (!c) return false;
    for (const auto& mv : c->quitados)
        quitar(mv.get());
    // Every changed movement leaves its group before any is put back. The records already hold
    // their new times, so one still sitting at its old position could break the newest-first order
    // that poner searches by.
    for (const auto& mv : c->cambiados)
        quitar(mv.get());
    for (const auto& mv : c->cambiados)
        if (!poner(mv)) return false;
    totales();
    return true;
}

void PorMaquinaVivo::quitar(const Movimiento* mv) {
    const auto it = m_contados.constFind(mv);
    if (it == m_contados.constEnd()) return;
    // Looks the group up by the machine stored when the movement was counted, since the record may
    // name another one now.
    const GrupoMaquina clave{it->maquina, {}, 0};
    const auto g = std::lower_bound(m_grupos.begin(), m_grupos.end(), clave, antesPorNombre);
    if (g != m_grupos.end() && g->nombre == it->maquina) {
        const qsizetype i = g - m_grupos.begin();
        const qsizetype donde = g->movimientos.indexOf(it->movimiento);
        if (donde >= 0) g->movimientos.removeAt(donde);
        m_sumas[i].restar(it->cantidad);
        // An emptied group goes together with its sum: the full pass would not produce it, and the
        // two lists must stay parallel.
        if (g->movimientos.isEmpty()) {
            m_grupos.removeAt(i);
            m_sumas.removeAt(i);
        }
    }
    // Erased last, because the machine and the amount used above are read from this entry.
    m_contados.erase(it);
}

// Into its group by its time, newest first; false where one of the group has the same time.
bool PorMaquinaVivo::poner(const std::shared_ptr<Movimiento>& mv) {
    if (!cuentaPorMaquina(*mv)) return true;
    const GrupoMaquina clave{mv->maquina, {}, 0};
    auto g = std::lower_bound(m_grupos.begin(), m_grupos.end(), clave, antesPorNombre);
    qsizetype i = g - m_grupos.begin();
    if (g == m_grupos.end() || g->nombre != mv->maquina) {
        // The search gave the first name not before this one, so inserting there keeps the groups
        // sorted, and the sum goes in at the same place.
        m_grupos.insert(i, GrupoMaquina{mv->maquina, {}, 0});
        m_sumas.insert(i, SumaExacta());
    }
    QList<std::shared_ptr<Movimiento>>& l = m_grupos[i].movimientos;
    const qint64 t = mv->fechaHora.micros;
    const auto en =
        std::lower_bound(l.begin(), l.end(), t, [](const std::shared_ptr<Movimiento>& a, qint64 v) {
            return a->fechaHora.micros > v;
        });
    if (en != l.end() && (*en)->fechaHora.micros == t) return false;
    l.insert(en, mv);
    m_sumas[i].sumar(mv->cantidad);
    m_contados.insert(mv.get(), Contado{mv, mv->maquina, mv->cantidad});
    return true;
}

void PorMaquinaVivo::totales() {
    // Totals are read from the exact sums after each round of changes, not adjusted in place, so
    // rounding does not build up in them.
    for (qsizetype i = 0; i < m_grupos.size(); ++i)
        m_grupos[i].total = m_sumas.at(i).valor();
}

QString subtituloGrupo(const GrupoMaquina& g) {
    return fmtNum(g.total) + QStringLiteral(" lb - ") + QString::number(g.movimientos.size()) +
           QStringLiteral(" stock outs");
}

QString lineasSalida(const Movimiento& m) {
    QStringList l;
    l << QStringLiteral("Out: ") + fmtNum(m.cantidad) + QStringLiteral(" lb");
    // Tests whether a requirement was recorded, not its size, so a recorded 0 still gets its line.
    // The other optional lines are left out when their text is empty.
    if (m.ordenRequiere) l << QStringLiteral("Requires: ") + fmtNum(*m.ordenRequiere) + QStringLiteral(" lb");
    if (!m.orden.isEmpty()) l << QStringLiteral("Order: ") + m.orden;
    if (!m.moldeCodigo.isEmpty()) l << QStringLiteral("Mold: ") + m.moldeCodigo;
    if (!m.maquinaModelo.isEmpty()) {
        QString s = QStringLiteral("Machine: ") + m.maquinaModelo;
        // The capacity is shown only beside a model; a machine without one gets no machine line,
        // whatever its capacity.
        if (m.maquinaCapacidad > 0)
            s += QStringLiteral(" - ") + fmtNum(m.maquinaCapacidad) + QStringLiteral(" t");
        l << s;
    }
    if (!m.nota.isEmpty()) l << m.nota;
    l << QStringLiteral("By: ") + m.usuario;
    l << fmtFechaHora(m.fechaHora);
    return l.join(QLatin1Char('\n'));
}
