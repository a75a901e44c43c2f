/*
 * Turns a user's role and a machine's state into the ordered list of actions on offer, and decides
 * who passes the lock of an automatic machine. accionesMaquina boils the role down to three flags
 * and then splits: a machine not in use returns early with a short list, one in use goes on to the
 * longer one. The list does not consult the lock, so a caller that pauses or resumes has to ask
 * pasaCandadoAutomatica78 separately. No state is kept between calls.
 */
#include "accionesmaquina.h"

#include <model/texto.h>
#include <shell/idioma.h>
#include <shell/roles.h>

bool puedeEditarMaquina(const QString& rol) {
    return puedeEditarRol(rol);
}

bool puedeOperarMaquina(const QString& rol) {
    return puedeEditarRol(rol) || rol == QLatin1String("Operator");
}

QList<AccionMaquina> accionesMaquina(const Maquina& m, const Usuario& u, const ContextoAcciones& c) {
    using A = AccionMaquina;
    const bool editar = puedeEditarMaquina(u.rol);
    const bool operar = puedeOperarMaquina(u.rol);
    const bool admin = esAdminRol(u.rol);
    const bool sinOperador = m.operadorActual.isEmpty();
    QList<A> r;
    if (!m.enUso) {
        if (editar || u.rol == QLatin1String("Mechanic")) r << A::Espera;
        if (editar) r << A::MarcarEnUso;
        // The outer test is just the union of the two inner ones. An "Operator" facing a machine
        // without an operator gets only RegistrarLibre from this block; an administrator facing
        // one that still names an operator gets only the authorisation action.
        if ((sinOperador && operar) || admin) {
            if (sinOperador && operar) r << A::RegistrarLibre;
            if (admin) r << (m.operadorAutorizado.isEmpty() ? A::AutorizarOperador : A::QuitarAutorizacion);
        }
        return r;
    }
    // Either kind of pause counts as stopped, so Pausar and Reanudar never appear together.
    // Detener looks at pausada alone: with only pausaCorta set, both Reanudar and Detener are
    // offered.
    const bool parada = m.pausada || m.pausaCorta;
    if (editar) {
        r << A::Liberar;
        if (!parada) r << A::Pausar;
        if (parada) r << A::Reanudar;
        if (!m.pausada) r << A::Detener;
        r << A::Completar << A::EditarOrden << A::ImprimirOrden;
    }
    r << A::HojaProduccion;
    if (c.hayHistorial) r << A::Historial;
    if (operar) {
        r << A::TurnoProduccion;
        if (sinOperador) r << A::RegistrarOperador;
        // While an operator is registered, only that person may continue the work; administrators
        // get no exception here.
        if (parada && (sinOperador || m.operadorActual == u.nombre)) r << A::ContinuarTrabajo;
    }
    if (admin && !sinOperador) r << A::CambiarOperador << A::QuitarOperador;
    // Excludes two roles by name, so any other role, even an empty one, gets this action when the
    // mould is known.
    if (c.hayMolde && u.rol != QLatin1String("Operator") && u.rol != QLatin1String("QC")) r << A::VerMolde;
    return r;
}

QString codigoAccion(AccionMaquina a) {
    switch (a) {
    case AccionMaquina::Espera:
        return QStringLiteral("espera");
    case AccionMaquina::MarcarEnUso:
        return QStringLiteral("marcarEnUso");
    case AccionMaquina::RegistrarLibre:
        return QStringLiteral("registrarLibre");
    case AccionMaquina::AutorizarOperador:
        return QStringLiteral("autorizarOperador");
    case AccionMaquina::QuitarAutorizacion:
        return QStringLiteral("quitarAutorizacion");
    case AccionMaquina::Liberar:
        return QStringLiteral("liberar");
    case AccionMaquina::Pausar:
        return QStringLiteral("pausar");
    case AccionMaquina::Reanudar:
        return QStringLiteral("reanudar");
    case AccionMaquina::Detener:
        return QStringLiteral("detener");
    case AccionMaquina::Completar:
        return QStringLiteral("completar");
    case AccionMaquina::EditarOrden:
        return QStringLiteral("editarOrden");
    case AccionMaquina::ImprimirOrden:
        return QStringLiteral("imprimirOrden");
    case AccionMaquina::HojaProduccion:
        return QStringLiteral("hojaProduccion");
    case AccionMaquina::Historial:
        return QStringLiteral("historial");
    case AccionMaquina::TurnoProduccion:
        return QStringLiteral("turnoProduccion");
    case AccionMaquina::RegistrarOperador:
        return QStringLiteral("registrarOperador");
    case AccionMaquina::ContinuarTrabajo:
        return QStringLiteral("continuarTrabajo");
    case AccionMaquina::CambiarOperador:
        return QStringLiteral("cambiarOperador");
    case AccionMaquina::QuitarOperador:
        return QStringLiteral("quitarOperador");
    case AccionMaquina::VerMolde:
        return QStringLiteral("verMolde");
    }
    // Reached only by a value outside the enum's list. Without a default label, compilers can warn
    // about a new action that has no code.
    return {};
}

bool pasaCandadoAutomatica78(const Maquina& m, const Usuario& u) {
    if (m.modoTrabajo != QLatin1String("automatica")) return true;
    if (esAdminRol(u.rol)) return true;
    // Looser than the test for ContinuarTrabajo: " Ana " and "ana" are the same watcher here.
    return minusculas(recortar(m.operadorActual)) == minusculas(recortar(u.nombre));
}

QString textoCandadoAutomatica78(const Maquina& m) {
    return textoIdioma(QStringLiteral("Only the watcher of this automatic machine (") + m.operadorActual +
                           QStringLiteral(") or an administrator can pause or resume it."),
                       QStringLiteral("Solo el vigilante de esta máquina automática (") + m.operadorActual +
                           QStringLiteral(") o un administrador puede pausarla o reanudarla."));
}
