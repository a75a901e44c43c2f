/*
 * Checks and books material entering and leaving stock. A stock-out or transfer first goes through
 * revisarSalida, which changes nothing and returns an error, a question or the checked values. A
 * question carries in siAcepta the confirmations to check again with, so the answers add up from
 * one pass to the next. aplicarSalida then takes the values and those confirmations, lowers the
 * stock, records the movement and, for a machine, either leaves the mould to the set-up or places
 * it itself. Records and process-wide lists are changed in memory before they are handed to Nube.
 */
#include "reglasstock.h"

#include "corrida.h"

#include <cloud/nube.h>
#include <model/busquedas.h>
#include <model/formato.h>
#include <model/listas.h>
#include <model/texto.h>
#include <shell/idioma.h>

namespace {
QString normal(const QString& s) {
    // For comparing only: the records keep the text as it was written, without the lower-casing.
    return minusculas(recortar(s));
}
// Stored in Molde::estado and compared with it, so this is data and does not pass through
// textoIdioma; another wording would no longer match moulds that already hold this one.
const QString kEnMaquina = QStringLiteral("On machine");
} // namespace

std::optional<double> leerCantidadStock(const QString& texto) {
    const std::optional<double> v = leerReal(texto);
    // The negated test refuses zero, negative amounts and NaN alike.
    if (!v || !(*v > 0)) return std::nullopt;
    return v;
}

std::shared_ptr<Molde> buscarMolde(const QString& texto) {
    const QString t = normal(texto);
    // Blank text must stop here, or it would match the first mould whose code or number is empty.
    if (t.isEmpty()) return nullptr;
    for (const auto& m : std::as_const(listaMoldes))
        if (minusculas(m->codigo) == t) return m;
    // A second pass, so that a code anywhere in the list wins over a mould number. For "12", a
    // mould with code "12" is returned even when an earlier one has number "12".
    for (const auto& m : std::as_const(listaMoldes))
        if (minusculas(m->numeroMolde) == t) return m;
    return nullptr;
}

QList<std::shared_ptr<Molde>> filtrarMoldes(const QString& texto) {
    const QString t = normal(texto);
    if (t.isEmpty()) return listaMoldes;
    QList<std::shared_ptr<Molde>> r;
    for (const auto& m : std::as_const(listaMoldes))
        if (minusculas(m->codigo).contains(t) || minusculas(m->numeroMolde).contains(t) ||
            minusculas(m->nombre).contains(t) || minusculas(m->cliente).contains(t))
            r.append(m);
    return r;
}

LineaEstado estadoMaquinaSalida(const QString& maquinaEscrita) {
    const std::shared_ptr<Maquina> m = maquinaPorNombre(maquinaEscrita);
    if (!m)
        return {textoIdioma("Not in the Machines registry yet: it will be saved as typed.",
                            "Aún no está en el registro de Máquinas: se guardará como se escribió."),
                LineaEstado::Tenue};
    // Red only informs: revisarSalida refuses a machine in use only when it runs a different,
    // named order.
    if (m->enUso) return {m->textoUso(), LineaEstado::Rojo};
    return {QStringLiteral("Available"), LineaEstado::Verde};
}

QString tituloMoldeSalida(const Molde& m) {
    QString t = m.codigo + QStringLiteral(" - ") + m.nombre;
    // Code "M5", name "Lid" and number "88" give "M5 - Lid (Mold # 88)"; without a number the
    // bracket is left out.
    if (!m.numeroMolde.isEmpty()) t += QStringLiteral(" (Mold # ") + m.numeroMolde + u')';
    return t;
}

LineaEstado estadoMoldeSalida(const QString& moldeEscrito, const QString& maquinaEscrita) {
    const std::shared_ptr<Molde> m = buscarMolde(moldeEscrito);
    // buscarMolde returns null both for blank and for unknown text, so the blank case is told
    // apart before the text is announced as a new mould.
    if (!m && recortar(moldeEscrito).isEmpty())
        return {
            textoIdioma("Required for stock out to a machine.", "Obligatorio para la salida a una máquina."),
            LineaEstado::Tenue};
    if (!m)
        return {textoIdioma("New mold: it will be created in Molds, already On machine.",
                            "Molde nuevo: se creará en Moldes, ya montado en la máquina."),
                LineaEstado::Naranja};
    if (moldeEnOtraMaquina(m.get(), maquinaEscrita))
        return {QStringLiteral("Already in use on machine ") + m->maquina, LineaEstado::Rojo};
    return {QStringLiteral("Selected: ") + tituloMoldeSalida(*m), LineaEstado::Verde};
}

LineaEstado subtituloMoldeSalida(const Molde& m, const QString& maquinaEscrita) {
    if (moldeEnOtraMaquina(&m, maquinaEscrita))
        return {QStringLiteral("Already in use on machine ") + m.maquina, LineaEstado::Rojo};
    if (m.estado == kEnMaquina) return {QStringLiteral("On machine: ") + m.maquina, LineaEstado::Tenue};
    return {m.estado, LineaEstado::Tenue};
}

bool ConfirmacionesSalida::cubreTransferencia(const Molde& molde, const QString& maquina) const {
    // A yes covers one mould on one route. Agreed for "M5" from "1" to "2", it lapses if the mould
    // has moved to "3" meanwhile or the form now names "4". The destination is typed, so case and
    // outer spaces are ignored; the code and origin were copied from the mould and must match
    // exactly.
    return transferencia && transferencia->molde == molde.codigo && transferencia->desde == molde.maquina &&
           normal(transferencia->hacia) == normal(maquina);
}

bool ordenCerrada(const OrdenProduccion* o) {
    // A null order is not closed, which lets an order number with no record pass.
    return o && (o->estado == QLatin1String("Completed") || o->estado == QLatin1String("Canceled"));
}

QString textoMaquinaOcupada(const Maquina& m, const QString& orden) {
    return textoIdioma(QStringLiteral("Machine ") + m.nombre + QStringLiteral(" is running order #") +
                           m.usoOrden + QStringLiteral(". Material cannot be delivered for order #") + orden +
                           QStringLiteral(" until that run is completed or the machine is released first."),
                       QStringLiteral("La máquina ") + m.nombre + QStringLiteral(" corre la orden #") +
                           m.usoOrden + QStringLiteral(". No se puede entregar material para la orden #") +
                           orden +
                           QStringLiteral(" sin completar esa corrida o liberar la máquina primero."));
}

QString textoOrdenCerradaSalida(const OrdenProduccion& o) {
    // Meant for an order that ordenCerrada accepts: in Spanish every state other than "Completed"
    // reads as cancelled.
    return textoIdioma(
        QStringLiteral("Order #") + o.numeroOrden + QStringLiteral(" is ") + o.estado +
            QStringLiteral(" and cannot receive material. Create a new order if this work has to "
                           "run again."),
        QStringLiteral("La orden #") + o.numeroOrden + QStringLiteral(" está ") +
            (o.estado == QLatin1String("Completed") ? QStringLiteral("completada")
                                                    : QStringLiteral("cancelada")) +
            QStringLiteral(" y no puede recibir material. Crea una orden nueva si este trabajo "
                           "tiene que correr de nuevo."));
}

QString notaTransferencia(const QString& desde, const QString& hacia) {
    return QStringLiteral("[Mold transferred from machine ") + desde + QStringLiteral(" to machine ") +
           hacia + QStringLiteral(" \u2014 confirmed by the user.]");
}

// The checks run in a fixed order and the first that fails ends the pass, so the user meets one
// problem at a time. With 100 lb in stock, 150 taken out and 200 required, the first pass asks
// about the 150, the second about the 200, and a third with both answers goes on to the machine,
// order and mould.
RevisionSalida revisarSalida(const FormularioSalida& f, const ConfirmacionesSalida& c,
                             const MaterialDravont& material) {
    RevisionSalida r;
    const bool salida = f.tipo == QLatin1String("OUT");
    const auto error = [&r](const QString& t) {
        r.error = t;
        return r;
    };
    const auto preguntar = [&r](QString titulo, QString mensaje, QString confirmar, QString rechazo,
                                ConfirmacionesSalida siAcepta) {
        r.pregunta = RevisionSalida::Pregunta{std::move(titulo), std::move(mensaje), std::move(confirmar),
                                              std::move(rechazo), std::move(siAcepta)};
        return r;
    };
    const double stock = material.cantidad;

    const std::optional<double> cantidad = leerCantidadStock(f.cantidad);
    if (!cantidad) return error(kCantidadInvalida);
    // The yes is tied to an amount: after agreeing to 150, both 150 and 120 pass, but 160 asks
    // again.
    if (*cantidad > stock && !(c.stockBajoHasta && *cantidad <= *c.stockBajoHasta)) {
        // Starts from a copy of the current confirmations, so the answers already given are not
        // asked for again.
        ConfirmacionesSalida siAcepta = c;
        siAcepta.stockBajoHasta = *cantidad;
        return preguntar(QStringLiteral("Low stock"),
                         QStringLiteral("You are taking out ") + fmtNum(*cantidad) +
                             QStringLiteral(" lb but only ") + fmtNum(stock) +
                             QStringLiteral(" lb are in stock. Continue anyway?"),
                         QStringLiteral("Continue anyway"), QStringLiteral("Not enough stock"), siAcepta);
    }
    // The trimmed copies are both checked and returned in valores, so outer spaces do not reach
    // the records.
    const QString maquina = recortar(f.maquina);
    const QString destino = recortar(f.destino);
    const QString orden = recortar(f.orden);
    const QString molde = recortar(f.molde);
    if (salida && maquina.isEmpty()) return error(QStringLiteral("Machine is required"));
    if (!salida && destino.isEmpty()) return error(QStringLiteral("Transferred to is required"));
    if (orden.isEmpty()) return error(QStringLiteral("Order number is required"));
    // Only a missing or unreadable number is refused; a requirement of 0 is accepted, unlike a
    // quantity of 0.
    const std::optional<double> requiere = leerReal(f.requiere);
    if (!requiere) return error(QStringLiteral("Order requires (lb) is required"));
    // Asked for stock-outs only, and separately from the quantity: taking 50 of 100 lb for an
    // order that requires 250 still asks, showing 150 lb short.
    if (salida && *requiere > stock && !(c.requiereHasta && *requiere <= *c.requiereHasta)) {
        ConfirmacionesSalida siAcepta = c;
        siAcepta.requiereHasta = *requiere;
        return preguntar(QStringLiteral("Low stock for this order"),
                         QStringLiteral("This order requires ") + fmtNum(*requiere) +
                             QStringLiteral(" lb but only ") + fmtNum(stock) +
                             QStringLiteral(" lb are in stock (") + fmtNum(*requiere - stock) +
                             QStringLiteral(" lb short). Continue anyway?"),
                         QStringLiteral("Continue anyway"),
                         QStringLiteral("Order requires more than the stock available"), siAcepta);
    }
    // A transfer has no machine, so it skips the mould, occupied machine and closed order checks.
    if (salida) {
        if (molde.isEmpty()) return error(QStringLiteral("Mold is required for stock out to a machine"));
        const std::shared_ptr<Maquina> m = maquinaPorNombre(maquina);
        // A machine in use still accepts material for the order it is running, or when its order
        // is blank. orden is already trimmed, so lower-casing it is enough to match normal.
        if (m && m->enUso && !recortar(m->usoOrden).isEmpty() && normal(m->usoOrden) != minusculas(orden))
            return error(textoMaquinaOcupada(*m, orden));
        const std::shared_ptr<OrdenProduccion> o = ordenPorNumero(orden);
        if (ordenCerrada(o.get())) return error(textoOrdenCerradaSalida(*o));
        const std::shared_ptr<Molde> mo = buscarMolde(molde);
        // An unknown mould passes, since it can be created later. This question comes last, so
        // nobody is asked to agree to a transfer that another rule would refuse.
        if (mo && moldeEnOtraMaquina(mo.get(), maquina) && !c.cubreTransferencia(*mo, maquina)) {
            ConfirmacionesSalida siAcepta = c;
            // Keeps the mould's present machine as the origin, which cubreTransferencia later
            // compares with where the mould is then.
            siAcepta.transferencia = ConfirmacionesSalida::Transferencia{mo->codigo, mo->maquina, maquina};
            return preguntar(
                QStringLiteral("Mold already in use"),
                QStringLiteral("Mold ") + mo->codigo + QStringLiteral(" is already on machine ") +
                    mo->maquina + QStringLiteral(". Transfer it to machine ") + maquina + QStringLiteral("?"),
                QStringLiteral("Transfer mold to machine ") + maquina,
                QStringLiteral("Mold ") + mo->codigo + QStringLiteral(" is on machine ") + mo->maquina,
                siAcepta);
        }
    }
    // Reached only when no error or question is left. Mould and destination are both passed on,
    // and aplicarSalida reads the one that fits the kind.
    r.valores = ValoresSalida{f.tipo, *cantidad, maquina, molde, destino, orden, *requiere};
    return r;
}

std::shared_ptr<Movimiento> aplicarEntrada(MaterialDravont& material, const Usuario& usuario,
                                           double cantidad) {
    // Adds the amount as given, so the caller has to rule out zero and negative quantities first,
    // as leerCantidadStock does.
    material.cantidad += cantidad;
    auto mov = std::make_shared<Movimiento>();
    mov->fechaHora = FechaHora::ahora();
    mov->codigo = material.codigo;
    mov->material = material.nombreCompleto();
    mov->tipo = QStringLiteral("IN");
    mov->cantidad = cantidad;
    mov->usuario = usuario.nombre;
    // New movements go to the front, which keeps the list newest first for its readers.
    movimientos.insert(0, mov);
    Nube::guardarMaterial(material);
    Nube::guardarMovimiento(*mov);
    return mov;
}

std::shared_ptr<Molde> crearMoldeEnMaquina(const QString& texto, const QString& maquina,
                                           const QString& creadoPor) {
    auto m = std::make_shared<Molde>();
    m->codigo = _siguienteCodigoMolde(texto);
    m->nombre = texto;
    m->numeroMolde = texto;
    m->maquina = maquina;
    m->estado = kEnMaquina;
    m->creadoPor = creadoPor;
    // Only adds the mould to the list in memory; saving it is left to the caller, and
    // aplicarSalida does so after placing it.
    listaMoldes.append(m);
    return m;
}

SalidaHecha aplicarSalida(MaterialDravont& material, const Usuario& usuario, const ValoresSalida& v,
                          const ConfirmacionesSalida& c, const FechaHora& abierto) {
    SalidaHecha hecha;
    // Not checked again here: after "Continue anyway" the stock may go below zero, as 100 less 150
    // leaves -50.
    material.cantidad -= v.cantidad;
    const bool salida = v.tipo == QLatin1String("OUT");

    auto mov = std::make_shared<Movimiento>();
    // The time is the one passed in, not the moment of booking as in aplicarEntrada. A movement
    // booked in between can carry a later time, so list order and time order may differ.
    mov->fechaHora = abierto;
    mov->codigo = material.codigo;
    mov->material = material.nombreCompleto();
    mov->tipo = salida ? QStringLiteral("OUT") : QStringLiteral("TRANSFER");
    mov->cantidad = v.cantidad;
    mov->usuario = usuario.nombre;
    mov->orden = v.orden;
    mov->ordenRequiere = v.requiere;
    if (!salida) {
        mov->destino = v.destino;
    } else {
        mov->maquina = v.maquina;
        const std::shared_ptr<Maquina> maquina = maquinaPorNombre(v.maquina);
        std::shared_ptr<Molde> molde = buscarMolde(v.molde);
        if (maquina) {
            // Filled only for a registered machine; otherwise it stays empty and claveUso falls
            // back to the typed name.
            mov->maquinaId = maquina->nombre;
            mov->maquinaModelo = maquina->modelo;
            mov->maquinaCapacidad = maquina->capacidadToneladas;
        }
        // The transfer answer counts only for the mould and machines it was given for.
        if (molde && c.cubreTransferencia(*molde, v.maquina)) {
            // Has to be settled before the placement below, which overwrites molde->maquina, the
            // origin that cubreTransferencia compares.
            hecha.transferenciaConfirmada = true;
            mov->nota = notaTransferencia(c.transferencia->desde, v.maquina);
        }
        if (maquina && !maquina->enUso) {
            // The set-up places the mould (and creates it) once the user confirms it.
            hecha.maquinaPorConfigurar = maquina;
            // May be null when the mould is not registered yet; the movement then keeps the typed
            // text as its mould code.
            hecha.molde = molde;
            mov->moldeCodigo = molde ? molde->codigo : v.molde;
        } else {
            // Taken when the machine is already in use or is not in the registry: no set-up
            // follows, so the mould is created if needed and placed right here.
            if (!molde) molde = crearMoldeEnMaquina(v.molde, v.maquina, usuario.nombre);
            limpiarMoldeDeOtrasMaquinas70(*molde, v.maquina);
            molde->estado = kEnMaquina;
            molde->maquina = v.maquina;
            // A mould on a machine no longer occupies its storage place, so rack and position are
            // emptied before saving.
            molde->rack.clear();
            molde->posicion.clear();
            Nube::guardarMolde(*molde);
            if (maquina) {
                // A machine already in use takes over the material and mould of this delivery; its
                // order is left as it is.
                maquina->usoMaterial = material.nombreCompleto();
                maquina->usoMaterialCodigo = material.codigo;
                maquina->usoMoldeCodigo = molde->codigo;
                Nube::guardarMaquina(*maquina);
            }
            // The code from the record, not the typed text: a mould entered by its number is still
            // recorded under its code.
            mov->moldeCodigo = molde->codigo;
            hecha.molde = molde;
        }
    }
    // Inserted and saved only now, once the note, machine and mould code are filled in, so the
    // saved movement is complete.
    movimientos.insert(0, mov);
    Nube::guardarMaterial(material);
    Nube::guardarMovimiento(*mov);
    hecha.movimiento = mov;
    return hecha;
}

void pausarSinOperador(Maquina& maquina) {
    maquina.pausada = true;
    maquina.pausaMotivo = QStringLiteral("No operator");
    // Emptied so that the detail of an earlier pause does not remain beside the new reason.
    maquina.pausaDetalle.clear();
    maquina.pausaDesde = fmtFechaHora(FechaHora::ahora());
    Nube::guardarMaquina(maquina);
}
