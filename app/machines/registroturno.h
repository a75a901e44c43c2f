#pragma once

// The shift production form of a machine in use: the shift and date fixed when it opens, the
// figures typed with the run's locked values, the five checks, and a save that the store
// confirms before the form closes. While a save runs the form cannot be dismissed.

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

// The record the store confirmed, or null (cancelled, dismissed, or `pantalla` no longer
// shown when the save ended). Nothing is added to any list.
QCoro::Task<std::shared_ptr<RegistroProduccion>> formularioTurno(std::shared_ptr<Maquina> maquina,
                                                                 std::shared_ptr<Usuario> usuario,
                                                                 QPointer<QWidget> pantalla);

// The message of an automatic machine whose production only its watcher or an administrator
// may register.
QCoro::Task<void> avisoCandadoTurno(std::shared_ptr<Maquina> maquina);

// Puts a confirmed record at the head of the in-memory list, unless the live listener has
// already brought it in.
void agregarRegistroTurno(std::shared_ptr<RegistroProduccion> registro);

// "Data saved" with the machine, the shift, the shots and the good pieces.
QCoro::Task<void> avisoTurnoGuardado(std::shared_ptr<RegistroProduccion> registro);
