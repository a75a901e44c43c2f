#pragma once

// The record dialog of machines: a new machine (none) or the fixed data of one, with the
// work mode for administrators. On Save it changes the in-memory record and writes it; it
// ends once the dialog has closed and the writes are started.

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <memory>

QCoro::Task<void> dialogoMaquina(std::shared_ptr<Maquina> maquina, std::shared_ptr<Usuario> usuario);
