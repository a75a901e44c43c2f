#pragma once

// "Edit order data": the working data of the run on a machine in use, corrected in one dialog.
// Only the machine changes; the order record keeps its own values.

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The dialog's texts, as shown at first or as typed.
struct FormularioDatosOrden {
    QString parteNumero, parteNombre, cliente, po, lote, piezas, ciclo, cavidades, disparo, requerido,
        workCenter;
};
// What the dialog shows at first: the fields, a count of 1 or more, required pounds above 0.
FormularioDatosOrden formularioDatosOrden(const Maquina& maquina);
// The typed values stored: texts trimmed, numbers 0 when they do not read. With `material`
// given (the choice changed in the dialog), the run's material becomes it, or none.
void aplicarDatosOrden(Maquina& maquina, const FormularioDatosOrden& f,
                       const std::optional<std::shared_ptr<MaterialDravont>>& material);

// The dialog, then the change and the machine's write; true when saved. `sigue` tells whether
// the screen that asked is still shown.
QCoro::Task<bool> editarDatosOrden(std::shared_ptr<Maquina> maquina, std::function<bool()> sigue);
