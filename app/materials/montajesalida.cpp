/*
 * Carries the "Mark in use" form through to a stored set-up. leerMarcarEnUso turns the dialog's
 * texts into values, and llenarDesdeOrden goes the other way, from an order into the texts.
 * aplicarMontaje then copies the values onto the machine and either passes them to the existing
 * order or builds a new one at the front of `listaOrdenes`. Nothing is kept here between calls:
 * the functions work on the objects they are given and on the shared lists.
 */
#include "montajesalida.h"

#include "corrida.h"
#include "reglasstock.h"

#include <cloud/grupo.h>
#include <cloud/nube.h>
#include <machines/operadores.h>
#include <model/disparo.h>
#include <model/formato.h>
#include <model/idorden.h>
#include <model/listas.h>
#include <model/texto.h>
#include <shell/idioma.h>

namespace {
qint64 entero(const QString& s) {
    // Zero stands for "not given": llenarDesdeOrden leaves a count below 1 empty, and that empty
    // text comes back here as 0.
    return leerEntero(s).value_or(0);
}
QString iso() {
    return escribirIso(FechaHora::ahora());
}
} // namespace

DatosMarcarEnUso leerMarcarEnUso(const FormularioMarcarEnUso& f, const QString& ordenEntregada) {
    DatosMarcarEnUso d;
    // Both tests work on trimmed text, so a delivered number made only of blanks counts as none
    // and the typed one is used.
    d.orden = recortar(ordenEntregada).isEmpty() ? recortar(f.orden) : recortar(ordenEntregada);
    d.parteNumero = recortar(f.parteNumero);
    d.parteNombre = recortar(f.parteNombre);
    d.cliente = recortar(f.cliente);
    d.po = recortar(f.po);
    d.lote = recortar(f.lote);
    d.piezas = entero(f.piezas);
    d.ciclo = recortar(f.ciclo);
    d.cavidades = entero(f.cavidades);
    d.disparo = recortar(f.disparo);
    d.requerido = leerReal(f.requerido).value_or(0);
    d.workCenter = recortar(f.workCenter);
    d.nota = recortar(f.nota);
    return d;
}

QString requeridoInicial(std::optional<double> ordenRequiere) {
    // No requirement, zero and a negative one all leave the field empty, which leerMarcarEnUso
    // reads back as 0.
    return ordenRequiere && *ordenRequiere > 0 ? fmtNum(*ordenRequiere) : QString();
}

std::optional<QString> llenarDesdeOrden(FormularioMarcarEnUso& f, const OrdenProduccion& o,
                                        const QString& ordenEntregada) {
    // Compared before any field is written, so a refused order leaves the form as it was. " a-12 "
    // matches "A-12"; an empty delivered number matches only an order without a number.
    if (minusculas(recortar(o.numeroOrden)) != minusculas(recortar(ordenEntregada)))
        return textoIdioma(
            QStringLiteral("That is not the order delivered in the stock out (#") + ordenEntregada +
                QStringLiteral("). The delivered order, material and mold are locked."),
            QStringLiteral("Esa no es la orden entregada en la salida (#") + ordenEntregada +
                QStringLiteral("). La orden, el material y el molde entregados están bloqueados."));
    f.orden = o.numeroOrden;
    f.cliente = o.cliente;
    f.parteNumero = o.parteNumero;
    f.parteNombre = o.parteNombre;
    f.po = o.po;
    f.lote = o.lote;
    f.ciclo = o.ciclo;
    f.piezas = o.cantidadPiezas >= 1 ? QString::number(o.cantidadPiezas) : QString();
    f.cavidades = o.cavidades >= 1 ? QString::number(o.cavidades) : QString();
    // The unit is part of the text because aplicarMontaje later hands that text to
    // disparoEnGramos, which tells grams from pounds by it.
    f.disparo = o.disparoGramos > 0 ? fmtNum(o.disparoGramos) + QStringLiteral(" g") : QString();
    return std::nullopt;
}

void aplicarMontaje(Maquina& maquina, const Usuario& usuario, const MaterialDravont& material,
                    std::shared_ptr<Molde> molde, const QString& moldeNuevo, const DatosMarcarEnUso& d,
                    const DecisionMontaje& decision) {
    // An existing order gives its own number, so the machine carries the order's spelling and not
    // the typed one.
    const QString numeroOrden = decision.orden ? decision.orden->numeroOrden.texto() : d.orden;
    // Another device may load the machine at the same moment: only one set-up is stored.
    nube::Grupo grupo(textoIdioma("machine ", "la máquina ") + maquina.nombre +
                      textoIdioma(" was put in use on another device at the same time; this set-up was not kept.",
                                  " se puso en uso en otro dispositivo al mismo tiempo; esta carga no se guardó."));
    // The group is opened before the mould is created and lives until the function returns, so the
    // writes of both order paths happen within it.
    grupo.exigirCorrida(maquina.nombre);
    // A chosen mould wins over a typed name. With neither, `molde` stays null and the mould codes
    // below are stored empty.
    if (!molde && !recortar(moldeNuevo).isEmpty())
        molde = crearMoldeEnMaquina(recortar(moldeNuevo), maquina.nombre, usuario.nombre);

    maquina.enUso = true;
    maquina.usoOrden = numeroOrden;
    maquina.usoMaterial = material.nombreCompleto();
    maquina.usoMaterialCodigo = material.codigo;
    maquina.usoNota = d.nota;
    maquina.usoDesde = fmtFechaHora(FechaHora::ahora());
    maquina.usoManual = true;
    // An operator's authorisation does not carry over into the new run, while the current operator
    // stays unless a watcher was settled.
    maquina.operadorAutorizado.clear();
    maquina.operadorAutorizadoPor.clear();
    if (decision.vigilante) {
        maquina.operadorActual = *decision.vigilante;
        maquina.operadorDesde = iso();
    }
    maquina.usoMoldeCodigo = molde ? molde->codigo : QString();
    maquina.usoParteNumero = d.parteNumero;
    maquina.usoParteNombre = d.parteNombre;
    maquina.usoCliente = d.cliente;
    maquina.usoPO = d.po;
    maquina.usoLote = d.lote;
    maquina.usoPiezas = d.piezas;
    maquina.usoCiclo = d.ciclo;
    maquina.usoCavidades = d.cavidades;
    maquina.usoDisparo = d.disparo;
    maquina.usoRequerido = d.requerido;
    maquina.usoWorkCenter = d.workCenter;
    maquina.usoOrdenCompartida = decision.compartida;
    // Blanked for an order that is not shared, so the authorisation of an earlier shared run does
    // not stay on the machine.
    maquina.usoOrdenAutorizadaPor = decision.compartida ? decision.autorizador : QString();
    maquina.usoOrdenAutorizadaEn = decision.compartida ? iso() : QString();
    limpiarPausaYEspera70(maquina);

    if (molde) montarMoldeEnMaquina(*molde, maquina.nombre);
    Nube::guardarMaquina(maquina);
    if (decision.vigilante)
        registrarEventoOperador(maquina, QStringLiteral("registro"), *decision.vigilante, usuario.nombre);

    // An existing order is brought up to date and the function ends here; going on would add a
    // second order with the same number.
    if (decision.orden) {
        CorridaACargar c;
        c.estaMaquina = maquina.nombre;
        c.otraMaquina = decision.otraMaquina;
        c.compartida = decision.compartida;
        c.moldeCodigo = molde ? molde->codigo : QString();
        c.materialCodigo = material.codigo;
        c.materialNombre = material.nombreCompleto();
        c.cliente = d.cliente;
        c.parteNumero = d.parteNumero;
        c.parteNombre = d.parteNombre;
        c.po = d.po;
        c.lote = d.lote;
        c.ciclo = d.ciclo;
        c.piezas = d.piezas;
        c.cavidades = d.cavidades;
        c.disparo = d.disparo;
        c.requerido = d.requerido;
        c.usuario = usuario.nombre;
        sincronizarOrdenExistente70(*decision.orden, c);
        return;
    }
    auto o = std::make_shared<OrdenProduccion>();
    o->id = nuevoIdOrden();
    o->numeroOrden = numeroOrden;
    o->cliente = d.cliente;
    o->parteNumero = d.parteNumero;
    o->parteNombre = d.parteNombre;
    o->po = d.po;
    o->lote = d.lote;
    o->ciclo = d.ciclo;
    o->cantidadPiezas = d.piezas;
    o->cavidades = d.cavidades;
    o->maquina = maquina.nombre;
    o->moldeCodigo = molde ? molde->codigo : QString();
    o->materialCodigo = material.codigo;
    o->materialNombre = material.nombreCompleto();
    // One reader of a shot weight everywhere: "1,250 g" is 1250 g, "0.5 lb" is in pounds.
    o->disparoGramos = disparoEnGramos(d.disparo);
    // Needs `disparoGramos` from the step above, so the two assignments cannot change places.
    o->requeridoLb = librasDeCorrida(d.requerido, o->disparoGramos, d.piezas);
    o->estado = QStringLiteral("Running");
    o->creadaPor = usuario.nombre;
    o->cargadaPor = usuario.nombre;
    o->fechaCreacion = iso();
    o->cargadaEn = iso();
    listaOrdenes.insert(0, o);
    Nube::guardarOrden(*o);
}
