#pragma once

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>

// The one dialog that creates a material (no material) or edits one in place. On Save it
// writes the material (and moves it when its code changed); a new material saved without a
// drying temperature is then followed by the pending notice. Ends once all of that is done;
// the caller redraws then. `pantalla` is the screen that opened it: the notice is not shown
// once that screen has gone.
QCoro::Task<void> dialogoMaterial(QWidget* pantalla, std::shared_ptr<MaterialDravont> material,
                                  std::shared_ptr<Usuario> usuario);
