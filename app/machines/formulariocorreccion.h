#pragma once

// The correction of a saved shift record, as the machine and order detail screens open it from
// a shift line's edit icon: the right to correct, the record's arrival in the cloud store, the
// prefilled form, the confirmed update and the edit log entry.

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <memory>

class QWidget;

// True when a correction was confirmed by the store and logged. The caller redraws either way.
QCoro::Task<bool> editarTurnoProduccion(QWidget* contexto, std::shared_ptr<Usuario> usuario,
                                        std::shared_ptr<RegistroProduccion> registro);
