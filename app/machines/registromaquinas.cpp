/*
 * Decides which machines the register shows and what each card says, working from the in-memory
 * listaMaquinas. The chip counts and the filtered list both go through _pasaFiltro, so a count
 * equals the length of its list as long as no search or machine of the day narrows the list. The
 * card's state and lines are worked out separately from the machine's own fields, with their own
 * precedence: being in use wins over a waiting reason.
 */
#include "registromaquinas.h"

#include <model/listas.h>
#include <model/texto.h>

#include <algorithm>

const QStringList& filtrosMaquinas() {
    static const QStringList f{kFiltroTodas, kFiltroEnUso, kFiltroPausadas, kFiltroEnReparacion, kFiltroDisponibles};
    return f;
}

bool _enReparacion(const Maquina& m) {
    if (m.esperaMotivo == QLatin1String("Machine under repair")) return true;
    // The waiting reason must match exactly, but the notes are upper-cased first, and the repair
    // phrase is tried with and without its accent.
    const QString notas = mayusculas(m.notas);
    return notas.contains(QStringLiteral("FUERA DE SERVICIO")) || notas.contains(QStringLiteral("EN REPARACIÓN")) ||
           notas.contains(QStringLiteral("EN REPARACION"));
}

bool _pasaFiltro(const Maquina& m, const QString& filtro) {
    if (filtro == kFiltroEnUso) return m.enUso && !m.pausada && !m.pausaCorta;
    // Filters can overlap: a machine in use with a waiting reason and no pause passes both "In
    // use" and "Paused", so the counts may add up to more than "All".
    if (filtro == kFiltroPausadas) return m.pausada || m.pausaCorta || !m.esperaMotivo.isEmpty();
    if (filtro == kFiltroEnReparacion) return _enReparacion(m);
    if (filtro == kFiltroDisponibles)
        return !m.enUso && !m.pausada && !m.pausaCorta && m.esperaMotivo.isEmpty() && !_enReparacion(m);
    return true;
}

QList<int> conteosPorFiltro() {
    QList<int> r;
    // The counts keep the order of filtrosMaquinas(), so index 2 is the count of "Paused".
    for (const QString& f : filtrosMaquinas())
        r << int(std::count_if(listaMaquinas.cbegin(), listaMaquinas.cend(),
                               [&f](const auto& m) { return _pasaFiltro(*m, f); }));
    return r;
}

QList<std::shared_ptr<Maquina>> maquinasFiltradas(const QString& busqueda, const QString& filtro,
                                                 const QString& soloDelDia) {
    const QString q = minusculas(recortar(busqueda));
    QList<std::shared_ptr<Maquina>> r;
    for (const auto& m : listaMaquinas) {
        if (!soloDelDia.isEmpty() && m->nombre != soloDelDia) continue;
        if (!_pasaFiltro(*m, filtro)) continue;
        if (!q.isEmpty() && !minusculas(m->nombre).contains(q) && !minusculas(m->marca).contains(q) &&
            !minusculas(m->modelo).contains(q) && !minusculas(m->numeroSerie).contains(q))
            continue;
        r.append(m);
    }
    // Machines with equal names keep their order from listaMaquinas.
    std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a->nombre < b->nombre; });
    return r;
}

EstadoTarjeta estadoTarjeta(const Maquina& m) {
    // A pause is looked at only while the machine is in use; an idle one is either waiting or
    // available.
    if (m.enUso) return (m.pausada || m.pausaCorta) ? EstadoTarjeta::Pausada : EstadoTarjeta::EnUso;
    if (!m.esperaMotivo.isEmpty()) return EstadoTarjeta::Esperando;
    return EstadoTarjeta::Disponible;
}

QString textoEstadoTarjeta(EstadoTarjeta e) {
    switch (e) {
    case EstadoTarjeta::Pausada: return QStringLiteral("Paused");
    case EstadoTarjeta::EnUso: return QStringLiteral("In use");
    case EstadoTarjeta::Esperando: return QStringLiteral("Waiting");
    case EstadoTarjeta::Disponible: break;
    }
    return QStringLiteral("Available");
}

QStringList lineasTarjeta(const Maquina& m, int alertas) {
    QStringList l;
    const QString descripcion = m.descripcion();
    if (!descripcion.isEmpty()) l << descripcion;
    if (m.enUso)
        l << m.textoUso();
    else if (!m.esperaMotivo.isEmpty())
        l << QStringLiteral("Waiting: ") + m.esperaMotivo;
    else
        l << QStringLiteral("Available");
    if (m.enUso && !m.operadorActual.isEmpty()) l << QStringLiteral("Operator: ") + m.operadorActual;
    if (alertas > 0) l << QStringLiteral("\u26A0 Production to review (") + QString::number(alertas) + u')';
    return l;
}
