#pragma once

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <memory>

// The stock-in dialog of one material: on Save the stock grows by the quantity and an "IN"
// movement is recorded and written. Ends once the dialog has closed and, after Save, the
// writes have been started; the caller redraws then.
QCoro::Task<void> dialogoEntrada(std::shared_ptr<MaterialDravont> material, std::shared_ptr<Usuario> usuario);

// The stock-out dialog of one material: material out to a machine ("OUT") or elsewhere
// ("TRANSFER"). Ends only when the whole flow has ended, the machine set-up and the
// running-or-paused question included when they take place.
QCoro::Task<void> dialogoSalida(std::shared_ptr<MaterialDravont> material, std::shared_ptr<Usuario> usuario);
