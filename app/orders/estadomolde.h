#pragma once

// Moving a mould between the rack, a machine and maintenance: the status menu of the moulds
// tab's chip and the rules behind it, also used by the mould detail's status buttons. The
// callers offer them only to users for whom puedeCambiarEstadoMolde holds. `contexto` is the
// calling screen (or a part of it): what is shown after a wait is shown only while it is.

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

class QWidget;

// The menu of the three status words; the choice goes through aplicarEstadoMolde.
QCoro::Task<void> menuEstadoMolde(QWidget* contexto, std::shared_ptr<Molde> molde);
// True when the mould was changed and written; false when nothing changed.
QCoro::Task<bool> aplicarEstadoMolde(QWidget* contexto, std::shared_ptr<Molde> molde, QString estado);
