#include "operadores.h"

#include <cloud/nube.h>
#include <model/listas.h>
#include <shell/idioma.h>
#include <shell/snackbar.h>

namespace {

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

void registrarEventoOperador(const Maquina& maquina, const QString& evento, const QString& operador,
                             const QString& hechoPor) {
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
    maquina.operadorAutorizado.clear();
    maquina.operadorAutorizadoPor.clear();
    if (maquina.operadorActual.isEmpty()) return;
    registrarEventoOperador(maquina, QStringLiteral("fin"), maquina.operadorActual, hechoPor);
    maquina.operadorActual.clear();
    maquina.operadorDesde.clear();
}

void recordarUltimaMaquina(Usuario& usuario, const QString& maquina) {
    if (maquina.isEmpty() || usuario.ultimaMaquina == maquina) return;
    usuario.ultimaMaquina = maquina;
    Nube::guardarUsuario(usuario);
}

bool pausaPorReparacionDeMolde79(const Maquina& maquina) {
    if (!maquina.pausada) return false;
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
    liberarMoldeReparado79(maquina, usuario);
    return true;
}

void liberarMoldeReparado79(const Maquina& maquina, const QString& usuario) {
    std::shared_ptr<Molde> liberado;
    if (!maquina.usoMoldeCodigo.isEmpty()) {
        for (const auto& m : listaMoldes) {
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
