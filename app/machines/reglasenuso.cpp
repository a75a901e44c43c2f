/*
 * Turns a picked order into a filled form and a loaded run. llenarMarcarDesdeOrden fills the texts
 * and looks up the order's mould and material, which the caller can later hand to
 * cargarMarcarEnUso once the decisions are made.
 */
#include "reglasenuso.h"

#include <materials/corrida.h>
#include <model/listas.h>

std::shared_ptr<Molde> moldeDeOrden(const OrdenProduccion& o) {
    std::shared_ptr<Molde> r;
    // The loop does not stop at a match: with codes A, B, A, an order for A gets the third mould.
    for (const auto& m : listaMoldes)
        if (m->codigo == o.moldeCodigo) r = m;
    return r;
}

std::shared_ptr<MaterialDravont> materialDeOrden(const OrdenProduccion& o) {
    std::shared_ptr<MaterialDravont> r;
    // An order without a material code names no material by code.
    if (!o.materialCodigo.isEmpty())
        for (const auto& m : materiales)
            if (m->codigo == o.materialCodigo) r = m;
    // A match by code is final; the name is tried only when the code found nothing.
    if (r || o.materialNombre.isEmpty()) return r;
    for (const auto& m : materiales)
        if (m->nombreCompleto() == o.materialNombre || m->nombre == o.materialNombre) r = m;
    return r;
}

EleccionDesdeOrden llenarMarcarDesdeOrden(FormularioMarcarEnUso& f, const OrdenProduccion& o) {
    // Any order may be picked here: the order itself is the one "delivered".
    llenarDesdeOrden(f, o, o.numeroOrden);
    f.requerido = requeridoInicial(o.requeridoLb);
    return {moldeDeOrden(o), materialDeOrden(o)};
}

void cargarMarcarEnUso(Maquina& maquina, const Usuario& usuario, const MaterialDravont* material,
                       std::shared_ptr<Molde> molde, const DatosMarcarEnUso& d, const DecisionMontaje& decision) {
    // aplicarMontaje needs a material reference, so a default-constructed one serves when none was
    // chosen. It lives until the call returns.
    const MaterialDravont ninguno;
    aplicarMontaje(maquina, usuario, material ? *material : ninguno, std::move(molde), QString(), d, decision);
}
