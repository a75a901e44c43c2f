#pragma once

// "Mark in use" of the machine detail screen, without widgets: the form filled from a picked
// order, and the run loaded once the follow-up questions are settled. The form, its reading
// and the loading itself are the run-loading rules the stock-out's machine set-up shares.

#include <materials/montajesalida.h>

#include <memory>

// The mould of listaMoldes that an order names: the last whose code is exactly the order's.
std::shared_ptr<Molde> moldeDeOrden(const OrdenProduccion& o);
// The material of `materiales` that an order names: the last whose code is exactly the
// order's; failing that, the last whose full name or name is exactly the order's material name.
std::shared_ptr<MaterialDravont> materialDeOrden(const OrdenProduccion& o);

// What a picked order chose besides the texts.
struct EleccionDesdeOrden {
    std::shared_ptr<Molde> molde;
    std::shared_ptr<MaterialDravont> material;
};
// Fills the form from a picked order (the note and the work centre stay as typed).
EleccionDesdeOrden llenarMarcarDesdeOrden(FormularioMarcarEnUso& f, const OrdenProduccion& o);

// Loads the run by hand: no mould is created and the material may be none. Writes, in this
// order: the other machines that lose the mould, the mould, the machine, the watcher's
// event, the order.
void cargarMarcarEnUso(Maquina& maquina, const Usuario& usuario, const MaterialDravont* material,
                       std::shared_ptr<Molde> molde, const DatosMarcarEnUso& d, const DecisionMontaje& decision);
