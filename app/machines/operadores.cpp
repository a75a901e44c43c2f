/*
 * Changes the operator fields of a machine in memory, saves the machine through Nube and adds a
 * matching entry to the operator log. Registrations and changes go through ponerOperador, which
 * stamps the start time; that time is later turned back into a shift to decide whether a takeover
 * needs authorisation. Registering also tries the reactivation path: a pause put down to the mould
 * is cleared and saved, then the mould is released and a machine event written. ponerOperador and
 * cerrarOperadorMaquina leave the saving of the machine to their caller.
 */
#include "operadores.h"

#include <cloud/nube.h>
#include <model/listas.h>
#include <shell/idioma.h>
#include <shell/snackbar.h>

namespace {

// Compared with the state stored in the mould, so it must not go through textoIdioma: a translated
// word would never match.
const QString kMantenimiento = QStringLiteral("Maintenance");

// The first mould of the list whose code is exactly the given one.
std::shared_ptr<Molde> moldeExacto(const QString& codigo) {
    for (const auto& m : listaMoldes)
        if (m->codigo == codigo) return m;
    return nullptr;
}

} // namespace

QString turnoSegunHora(const FechaHora& momento) {
    const CamposFecha c = camposDe(momento);
    const int minutos = c.hora * 60 + c.minuto;
    // 13:59 gives 839 and is still "1st", while 14:00 gives 840 and is "2nd". 22:30 gives 1350 and
    // 05:59 gives 359; neither range takes them, so the shift that crosses midnight needs no test
    // of its own.
    if (minutos >= 360 && minutos <= 839) return QStringLiteral("1st");
    if (minutos >= 840 && minutos <= 1349) return QStringLiteral("2nd");
    return QStringLiteral("3rd");
}

bool operadorEsDeOtroTurno72(const Maquina& maquina, const FechaHora& momento) {
    if (maquina.operadorDesde.isEmpty()) return false;
    const std::optional<FechaHora> desde = leerIso(maquina.operadorDesde);
    if (!desde) return false;
    return turnoSegunHora(*desde) != turnoSegunHora(momento);
}

bool cambioPideAutorizacion72(const Maquina& maquina, const QString& usuario, const FechaHora& ahora) {
    if (maquina.operadorActual.isEmpty() || maquina.operadorActual == usuario) return false;
    // A missing or unreadable start time counts as the same shift, so in doubt the takeover does
    // ask for authorisation.
    return !operadorEsDeOtroTurno72(maquina, ahora);
}

void ponerOperador(Maquina& maquina, const QString& nombre) {
    maquina.operadorActual = nombre;
    maquina.operadorDesde = escribirIso(FechaHora::ahora());
}

bool registrarOperadorAhora(Maquina& maquina, Usuario& usuario, const QString& autorizador, bool recordar) {
    // Worked out before ponerOperador overwrites the name; afterwards both names would be equal
    // and a takeover would be logged as "registro".
    const bool otro = !maquina.operadorActual.isEmpty() && maquina.operadorActual != usuario.nombre;
    ponerOperador(maquina, usuario.nombre);
    Nube::guardarMaquina(maquina);
    if (otro)
        registrarEventoOperador(maquina, QStringLiteral("cambio"), usuario.nombre,
                                autorizador.isEmpty() ? usuario.nombre : autorizador);
    else
        registrarEventoOperador(maquina, QStringLiteral("registro"), usuario.nombre, usuario.nombre);
    if (recordar) recordarUltimaMaquina(usuario, maquina.nombre);
    // Runs after the registration is saved and logged. When it clears a pause it saves the machine
    // a second time.
    return reactivarSiMoldeReparado79(maquina, usuario.nombre);
}

void cambiarOperador(Maquina& maquina, const QString& elegido, const QString& admin) {
    ponerOperador(maquina, elegido);
    Nube::guardarMaquina(maquina);
    registrarEventoOperador(maquina, QStringLiteral("cambio"), elegido, admin);
}

void autorizarOperador(Maquina& maquina, const QString& elegido, const QString& admin) {
    maquina.operadorAutorizado = elegido;
    maquina.operadorAutorizadoPor = admin;
    Nube::guardarMaquina(maquina);
    registrarEventoOperador(maquina, QStringLiteral("autorizacion"), elegido, admin);
}

void quitarOperador(Maquina& maquina, const QString& admin) {
    // Copied first because the event is logged after the field has been cleared.
    const QString quitado = maquina.operadorActual;
    if (quitado.isEmpty()) return;
    maquina.operadorActual.clear();
    maquina.operadorDesde.clear();
    Nube::guardarMaquina(maquina);
    registrarEventoOperador(maquina, QStringLiteral("retiro"), quitado, admin);
}

void quitarAutorizacion(Maquina& maquina, const QString& admin) {
    const QString quitado = maquina.operadorAutorizado;
    if (quitado.isEmpty()) return;
    maquina.operadorAutorizado.clear();
    maquina.operadorAutorizadoPor.clear();
    Nube::guardarMaquina(maquina);
    registrarEventoOperador(maquina, QStringLiteral("retiro"), quitado, admin);
}

void registrarEventoOperador(const Maquina& maquina, const QString& evento, const QString& operador,
                             const QString& hechoPor) {
    // The list and Nube get the same record, so both carry the same time.
    auto e = std::make_shared<EventoOperador>();
    e->maquina = maquina.nombre;
    e->operador = operador;
    e->evento = evento;
    e->fechaHora = FechaHora::ahora();
    e->hechoPor = hechoPor;
    listaEventosOperador.insert(0, e);
    Nube::guardarEventoOperador(*e);
}

void cerrarOperadorMaquina(Maquina& maquina, const QString& hechoPor) {
    // Cleared ahead of the early return, so a machine with no operator still loses its pending
    // authorisation.
    maquina.operadorAutorizado.clear();
    maquina.operadorAutorizadoPor.clear();
    if (maquina.operadorActual.isEmpty()) return;
    // Logged before the fields are cleared, since the event takes the name from the machine.
    registrarEventoOperador(maquina, QStringLiteral("fin"), maquina.operadorActual, hechoPor);
    maquina.operadorActual.clear();
    maquina.operadorDesde.clear();
}

void recordarUltimaMaquina(Usuario& usuario, const QString& maquina) {
    // An empty name is ignored, so it cannot wipe the machine already remembered.
    if (maquina.isEmpty() || usuario.ultimaMaquina == maquina) return;
    usuario.ultimaMaquina = maquina;
    Nube::guardarUsuario(usuario);
}

bool pausaPorReparacionDeMolde79(const Maquina& maquina) {
    if (!maquina.pausada) return false;
    // This reason is enough by itself, even with no mould code. Any other reason counts only when
    // the mould in use is in "Maintenance", so a machine paused for something else is also
    // reactivated if its mould is there.
    if (maquina.pausaMotivo == QLatin1String("Mold damaged")) return true;
    if (maquina.usoMoldeCodigo.isEmpty()) return false;
    const std::shared_ptr<Molde> molde = moldeExacto(maquina.usoMoldeCodigo);
    return molde && molde->estado == kMantenimiento;
}

bool reactivarSiMoldeReparado79(Maquina& maquina, const QString& usuario) {
    if (!pausaPorReparacionDeMolde79(maquina)) return false;
    maquina.pausada = false;
    maquina.pausaMotivo.clear();
    maquina.pausaDetalle.clear();
    maquina.pausaDesde.clear();
    maquina.pausaCorta = false;
    maquina.pausaCortaMotivo.clear();
    maquina.pausaCortaDesde.clear();
    Nube::guardarMaquina(maquina);
    // The mould code and the order are not among the cleared fields, because this call still reads
    // both.
    liberarMoldeReparado79(maquina, usuario);
    return true;
}

void liberarMoldeReparado79(const Maquina& maquina, const QString& usuario) {
    std::shared_ptr<Molde> liberado;
    if (!maquina.usoMoldeCodigo.isEmpty()) {
        for (const auto& m : listaMoldes) {
            // Code and state must match together. With no match, for instance a "Mold damaged"
            // pause whose mould has already left "Maintenance", no mould is changed and only the
            // second event is written.
            if (m->codigo == maquina.usoMoldeCodigo && m->estado == kMantenimiento) {
                liberado = m;
                break;
            }
        }
    }
    if (liberado) {
        liberado->estado = QStringLiteral("On machine");
        liberado->maquina = maquina.nombre;
        Nube::guardarMolde(*liberado);
        Nube::guardarEventoMaquina(QStringLiteral("reactivacion_registro"), maquina.nombre,
                                   QStringLiteral("Mold released from repair; machine reactivated on operator "
                                                  "registration"),
                                   maquina.usoOrden, usuario, QStringLiteral("On machine"));
    } else {
        Nube::guardarEventoMaquina(QStringLiteral("reactivacion_registro"), maquina.nombre,
                                   QStringLiteral("Machine reactivated on operator registration (was paused: Mold "
                                                  "damaged)"),
                                   maquina.usoOrden, usuario);
    }
}

void avisarReactivacion79() {
    mostrarSnackBar(textoIdioma("Machine reactivated and mold released from repair",
                                "Máquina reactivada y molde liberado de reparación"));
}
