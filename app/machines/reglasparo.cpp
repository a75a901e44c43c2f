/*
 * Holds the rules for stopping, completing, releasing and resuming a machine's run, and applies
 * them to the shared in-memory lists and to the store. A stop keeps the run loaded and marks it
 * paused, while completing and releasing settle the leftover, the order and the mould first and
 * empty the run near the end. That order matters, because those steps find the order and mould
 * through the machine's own run fields. Forms are checked beforehand by functions that change
 * nothing, such as revisarParo and textoMotivoLiberacion.
 */
#include "reglasparo.h"

#include "operadores.h"

#include <cloud/grupo.h>
#include <cloud/nube.h>
#include <materials/corrida.h>
#include <model/busquedas.h>
#include <model/consultas.h>
#include <model/formato.h>
#include <model/listas.h>
#include <model/texto.h>
#include <shell/idioma.h>

namespace {

const QString kEnMaquina = QStringLiteral("On machine");
const QString kEnRack = QStringLiteral("In rack");
const QString kMoldeDanado = QStringLiteral("Mold damaged");

QString ahoraIso() {
    return escribirIso(FechaHora::ahora());
}

// The leftover goes back when there is one and the run's material is known.
bool devolverSiHay(Maquina& maquina, const Usuario& usuario, double libras, const QString& ubicacion,
                   const QString& nota) {
    // True means that nothing is pending, either because there was no leftover or because it was
    // returned. False is kept for a positive leftover whose material is unknown, which the callers
    // report as sobranteSinMaterial.
    if (libras <= 0) return true;
    const std::shared_ptr<MaterialDravont> material = materialDeMaquina(maquina);
    if (!material) return false;
    devolverSobrante(*material, maquina, usuario, libras, ubicacion, nota);
    return true;
}

} // namespace

// Changes only the object in memory, so the caller must save the machine. Pause fields and the
// operator are left alone, and whatever needs the order or the mould code has to run before this.
void vaciarCorrida(Maquina& m) {
    m.enUso = false;
    m.usoOrden.clear();
    m.usoMoldeCodigo.clear();
    m.usoMaterial.clear();
    m.usoMaterialCodigo.clear();
    m.usoNota.clear();
    m.usoDesde.clear();
    m.usoParteNumero.clear();
    m.usoParteNombre.clear();
    m.usoCliente.clear();
    m.usoPO.clear();
    m.usoLote.clear();
    m.usoCiclo.clear();
    m.usoDisparo.clear();
    m.usoWorkCenter.clear();
    m.usoOrdenAutorizadaPor.clear();
    m.usoOrdenAutorizadaEn.clear();
    m.usoManual = false;
    m.usoOrdenCompartida = false;
    m.usoPiezas = 0;
    m.usoCavidades = 0;
    m.usoRequerido = 0;
}

// Takes the machine, order and mould for the return movement from the loaded run, so it has to be
// called before vaciarCorrida.
OrigenSobrante OrigenSobrante::deCorrida(const Maquina& m) {
    return {m.nombre, m.modelo, m.capacidadToneladas, m.usoOrden, m.usoMoldeCodigo};
}

std::shared_ptr<Movimiento> devolverSobrante(MaterialDravont& material, const Maquina& maquina,
                                             const Usuario& usuario, double libras, const QString& ubicacion,
                                             const QString& nota) {
    return devolverSobrante(material, OrigenSobrante::deCorrida(maquina), usuario, libras, ubicacion, nota);
}

std::shared_ptr<Movimiento> devolverSobrante(MaterialDravont& material, const OrigenSobrante& origen,
                                             const Usuario& usuario, double libras, const QString& ubicacion,
                                             const QString& nota) {
    // Raises the stock and records a matching "IN" movement: 40 lb in stock plus a leftover of
    // 12.5 gives 52.5, with a movement of 12.5. The amount is not checked here; the callers in
    // this code pass only positive ones.
    material.cantidad += libras;
    // An empty location keeps the material where it was.
    if (!ubicacion.isEmpty()) material.ubicacion = ubicacion;
    auto mov = std::make_shared<Movimiento>();
    mov->fechaHora = FechaHora::ahora();
    mov->codigo = material.codigo;
    mov->material = material.nombreCompleto();
    mov->tipo = QStringLiteral("IN");
    mov->cantidad = libras;
    mov->usuario = usuario.nombre;
    mov->maquina = origen.maquina;
    mov->maquinaId = origen.maquina;
    mov->orden = origen.orden;
    mov->maquinaModelo = origen.modelo;
    mov->maquinaCapacidad = origen.capacidad;
    mov->moldeCodigo = origen.moldeCodigo;
    mov->nota = nota;
    // The newest movement goes first in the list.
    movimientos.insert(0, mov);
    Nube::guardarMaterial(material);
    Nube::guardarMovimiento(*mov);
    return mov;
}

// Looks the mould up by the machine's run, so it does nothing once the run has been emptied.
// Without a place, the mould keeps the rack and position it already had.
void moldesAlRack(const Maquina& maquina, const std::optional<std::pair<QString, QString>>& lugar) {
    if (maquina.usoMoldeCodigo.isEmpty()) return;
    // Loops over its own copy of the list, so a change to listaMoldes during the saves cannot
    // disturb the iteration.
    const QList<std::shared_ptr<Molde>> moldes = listaMoldes;
    for (const auto& mo : moldes) {
        // Code, state and machine must all agree. A mould with the same code that is on another
        // machine or already in the rack stays as it is.
        if (mo->codigo != maquina.usoMoldeCodigo || mo->estado != kEnMaquina || mo->maquina != maquina.nombre)
            continue;
        mo->estado = kEnRack;
        mo->maquina.clear();
        if (lugar) {
            mo->rack = lugar->first;
            mo->posicion = lugar->second;
        }
        Nube::guardarMolde(*mo);
    }
}

// ---- stop and complete

const QStringList& motivosParo() {
    static const QStringList m{QStringLiteral("Breakdown"), QStringLiteral("No operator"), kMoldeDanado,
                               QStringLiteral("Other")};
    return m;
}

bool paroPideDetalle(const QString& motivo) {
    return motivo == QLatin1String("Breakdown") || motivo == kMoldeDanado;
}

// Checks in order and returns the first error with no data, or an empty error with the trimmed
// data. When completing, the detail is not required, whatever the reason.
RevisionParo revisarParo(const FormularioParo& f, bool completar) {
    const QString detalle = recortar(f.detalle);
    if (!completar && paroPideDetalle(f.motivo) && detalle.isEmpty())
        return {QStringLiteral("Describe what happened / what broke"), std::nullopt};
    // Tested before reading, so that an infinite or not-a-number value never reaches the stock
    // sums.
    if (esNumeroNoFinito(f.sobrante)) return {kSobranteInvalido, std::nullopt};
    // Text that gives no number counts as 0, and then no location is asked for. A leftover of 12.5
    // with a blank location is rejected below.
    const double sobrante = leerReal(f.sobrante).value_or(0);
    if (sobrante < 0) return {QStringLiteral("Leftover cannot be negative"), std::nullopt};
    const QString ubicacion = recortar(f.ubicacion);
    if (sobrante > 0 && ubicacion.isEmpty())
        return {QStringLiteral("Enter the leftover location"), std::nullopt};
    return {QString(), DatosParo{f.motivo, detalle, sobrante, ubicacion}};
}

// Gives no value both when the run has no order and when nothing remains to be made, so a returned
// number is always above zero.
std::optional<double> faltanDeOrden(const Maquina& maquina) {
    if (recortar(maquina.usoOrden).isEmpty()) return std::nullopt;
    const double faltan = restantesOrdenDeMaquina(maquina);
    if (faltan > 0) return faltan;
    return std::nullopt;
}

ResultadoParo aplicarParo(Maquina& m, const Usuario& usuario, const DatosParo& d) {
    // One text is used for both the start of the pause and the mould note, so the two show the
    // same moment.
    const QString ahora = fmtFechaHora(FechaHora::ahora());
    ResultadoParo r;
    r.sobranteSinMaterial = !devolverSiHay(m, usuario, d.sobrante, d.ubicacion,
                                           QStringLiteral("Leftover returned - machine stopped (") +
                                               d.motivo + QStringLiteral("). Location: ") + d.ubicacion);
    // enUso and the run fields stay as they are, which lets reanudarParo continue the same run by
    // clearing the pause alone.
    m.pausada = true;
    m.pausaMotivo = d.motivo;
    m.pausaDetalle = d.detalle;
    m.pausaDesde = ahora;
    if (d.motivo == kMoldeDanado && !m.usoMoldeCodigo.isEmpty()) {
        const QString nota = QStringLiteral("Mold reported damaged on ") + ahora +
                             QStringLiteral(" on machine ") + m.nombre + QStringLiteral(": ") + d.detalle;
        const QList<std::shared_ptr<Molde>> moldes = listaMoldes;
        for (const auto& mo : moldes) {
            if (mo->codigo != m.usoMoldeCodigo) continue;
            // Earlier notes are kept and the new one is added after a space, so repeated damage
            // reports build up.
            mo->notas = mo->notas.isEmpty() ? nota : mo->notas + QLatin1Char(' ') + nota;
            Nube::guardarMolde(*mo);
        }
    }
    Nube::guardarMaquina(m);
    return r;
}

QString avisoCorridaCambiada(const Maquina& maquina, const QString& accion) {
    return textoIdioma("the run of machine ", "la corrida de la máquina ") + maquina.nombre +
           textoIdioma(" was changed on another device at the same time; ", " se cambió en otro dispositivo al mismo tiempo; ") +
           accion + textoIdioma(" was not kept.", " no se guardó.");
}

bool sigueLaCorrida(const Maquina& maquina, const QString& orden) {
    // The order is compared as well as the use flag, because the machine may have been given a
    // different run in the meantime.
    return maquina.enUso && maquina.usoOrden == orden && !Nube::_retirado(&maquina);
}

ResultadoParo aplicarCompletar(Maquina& m, const Usuario& usuario, const DatosParo& d,
                               const QString& motivoManual) {
    ResultadoParo r;
    // Declared before the first change so that it stays alive through every save in this function.
    // Its text is the message for a run that was changed on another device.
    nube::Grupo grupo(avisoCorridaCambiada(m, textoIdioma("the completion", "la completación")));
    grupo.exigirCorrida(m.nombre);
    r.sobranteSinMaterial =
        !devolverSiHay(m, usuario, d.sobrante, d.ubicacion,
                       QStringLiteral("Leftover returned - order completed. Location: ") + d.ubicacion);
    // Found while the run is still loaded. Without a running order, the rest of the completion
    // still goes ahead.
    if (const std::shared_ptr<OrdenProduccion> o = ordenRunningDe(m)) {
        o->estado = QStringLiteral("Completed");
        o->completadaEn = ahoraIso();
        o->completadaPor = usuario.nombre;
        // A completion without a manual reason leaves this field untouched and records no manual
        // event below.
        if (!motivoManual.isEmpty()) o->completadaMotivo = motivoManual;
        Nube::guardarOrden(*o);
    }
    if (!motivoManual.isEmpty())
        Nube::guardarEventoMaquina(QStringLiteral("completacion_manual"), m.nombre, motivoManual, m.usoOrden,
                                   usuario.nombre);
    cerrarOperadorMaquina(m, usuario.nombre);
    // Has to come before vaciarCorrida, which clears the mould code used for the search.
    moldesAlRack(m);
    vaciarCorrida(m);
    limpiarPausaYEspera70(m);
    Nube::guardarMaquina(m);
    return r;
}

// ---- release

const QStringList& motivosLiberacion() {
    // etiquetaMotivoLiberacion refers to these by position, so a reordering or insertion must be
    // matched there.
    static const QStringList m{QStringLiteral("Order change"), QStringLiteral("Mold damaged or to repair"),
                               QStringLiteral("Machine breakdown"),
                               QStringLiteral("Order moves to another machine"), QStringLiteral("Other")};
    return m;
}

QString etiquetaMotivoLiberacion(const QString& motivo) {
    const QStringList& m = motivosLiberacion();
    if (motivo == m.at(0)) return textoIdioma("Order change", "Cambio de orden");
    if (motivo == m.at(1)) return textoIdioma("Mold damaged or to repair", "Molde dañado o a reparación");
    if (motivo == m.at(2)) return textoIdioma("Machine breakdown", "Máquina descompuesta");
    if (motivo == m.at(3))
        return textoIdioma("Order moves to another machine", "La orden se mueve a otra máquina");
    if (motivo == m.at(4)) return textoIdioma("Other", "Otro");
    // A text outside the list is shown unchanged.
    return motivo;
}

// No value means that the reason is not acceptable yet: "Other" needs a note. "Order change" with
// a blank note stays "Order change", while "Other" with " leak " becomes "Other: leak".
std::optional<QString> textoMotivoLiberacion(const QString& motivo, const QString& nota) {
    const QString n = recortar(nota);
    if (n.isEmpty()) {
        if (motivo == QLatin1String("Other")) return std::nullopt;
        return motivo;
    }
    return motivo + QStringLiteral(": ") + n;
}

QString textoDestinoMolde(const std::optional<DestinoMolde>& destino) {
    // An empty text records that no destination was chosen, which differs from staying mounted.
    if (!destino) return QString();
    return destino->destino == QLatin1String("rack") ? QStringLiteral("Back to rack")
                                                     : QStringLiteral("Stays mounted");
}

std::shared_ptr<Molde> moldeDeCorrida(const Maquina& maquina) {
    if (maquina.usoMoldeCodigo.isEmpty()) return nullptr;
    for (const auto& mo : listaMoldes)
        if (mo->codigo == maquina.usoMoldeCodigo) return mo;
    return nullptr;
}

double librasEnMaquina(const Maquina& maquina) {
    // With 100 lb delivered and 70 consumed, 30 remain. The result has no floor, so consumption
    // above the delivery gives a negative number.
    return entregadoAMaquina(maquina) - materialConsumido(maquina);
}

void aplicarLiberacion(Maquina& m, const Usuario& usuario, const DatosLiberacion& d) {
    nube::Grupo grupo(avisoCorridaCambiada(m, textoIdioma("the release", "la liberación")));
    grupo.exigirCorrida(m.nombre);
    // Decided once, so the stock return and the amounts in the event below agree: without a
    // material, the event carries 0 and no location.
    const bool conSobrante = d.material && d.sobrante > 0;
    if (conSobrante)
        devolverSobrante(*d.material, m, usuario, d.sobrante, d.ubicacion,
                         QStringLiteral("Leftover returned - machine released. Location: ") + d.ubicacion);
    if (!d.motivo.isEmpty()) {
        if (const std::shared_ptr<OrdenProduccion> o = ordenPorNumero(m.usoOrden)) {
            o->liberadaMotivo = d.motivo;
            o->liberadaPor = usuario.nombre;
            o->liberadaEn = ahoraIso();
            Nube::guardarOrden(*o);
        }
    }
    // Recorded even when the reason is empty, and before the run is emptied because it carries the
    // order number.
    Nube::guardarEventoMaquina(QStringLiteral("liberacion"), m.nombre, d.motivo, m.usoOrden, usuario.nombre,
                               textoDestinoMolde(d.destino), conSobrante ? d.sobrante : 0,
                               conSobrante ? d.ubicacion : QString());
    // Only the rack destination moves the mould. With any other, or none, its record is not
    // touched here.
    if (d.destino && d.destino->destino == QLatin1String("rack"))
        moldesAlRack(m, std::make_pair(d.destino->rack, d.destino->posicion));
    if (!recortar(m.usoOrden).isEmpty()) {
        const std::shared_ptr<OrdenProduccion> o = ordenPorNumero(m.usoOrden);
        // An order in any other state, such as a completed one, is not reopened by the release.
        if (o && o->estado == QLatin1String("Running")) {
            const QStringList otras = maquinasConOrden(o->numeroOrden, m.nombre);
            if (!otras.isEmpty()) {
                // The order keeps running on the other machines. If it names M1 and also runs on
                // M2, releasing M1 moves its name to M2; if it already names M2, nothing changes.
                if (o->maquina == m.nombre) o->maquina = otras.first();
            } else {
                // This was the last machine running the order, so it goes back to waiting. It
                // keeps the name of the released machine but loses its loading data.
                o->estado = QStringLiteral("Pending");
                o->maquina = m.nombre;
                o->cargadaEn.clear();
                o->cargadaPor.clear();
            }
            Nube::guardarOrden(*o);
        }
    }
    // From here on the order and mould can no longer be found through the machine, so every step
    // that needs them is above.
    vaciarCorrida(m);
    limpiarPausaYEspera70(m);
    cerrarOperadorMaquina(m, usuario.nombre);
    Nube::guardarMaquina(m);
}

// ---- resume and continue

void reanudarParo(Maquina& m) {
    // Clears the stop only: the short pause, the waiting reason and the run are left as they were.
    m.pausada = false;
    m.pausaMotivo.clear();
    m.pausaDetalle.clear();
    m.pausaDesde.clear();
    Nube::guardarMaquina(m);
}

// The new operator is set first and the change event follows, naming both the user who takes the
// machine and the authorizer.
void tomarMaquina(Maquina& m, const Usuario& usuario, const QString& autorizador) {
    ponerOperador(m, usuario.nombre);
    registrarEventoOperador(m, QStringLiteral("cambio"), usuario.nombre, autorizador);
}

bool continuarTrabajo(Maquina& m, Usuario& usuario) {
    // Called before the pause and wait are cleared, so it still sees the machine as it was
    // stopped. Its result is what the function returns.
    const bool reactivada = reactivarSiMoldeReparado79(m, usuario.nombre);
    limpiarPausaYEspera70(m);
    // An operator already on the machine is kept, so the continuation event can name someone other
    // than the user who continued.
    if (m.operadorActual.isEmpty()) ponerOperador(m, usuario.nombre);
    // A machine with no run is put in use by hand, starting now. One already in use keeps its
    // original start and manual flag.
    if (!m.enUso) {
        m.enUso = true;
        m.usoManual = true;
        m.usoDesde = fmtFechaHora(FechaHora::ahora());
    }
    Nube::guardarMaquina(m);
    registrarEventoOperador(m, QStringLiteral("continuacion"), m.operadorActual, usuario.nombre);
    recordarUltimaMaquina(usuario, m.nombre);
    return reactivada;
}
