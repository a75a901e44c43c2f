#pragma once

// The administrator's confirmation of a deletion (a material, a machine, a mould): the name
// and password of any administrator account, typed into a dialog.

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

// The administrator account that the typed name and password name: any user of listaUsuarios
// whose role is "Admin" or "Super Admin", whose trimmed name equals the typed one (trimmed)
// ignoring case, and whose password passes verificarContrasena for the password exactly as
// typed; null when none does.
std::shared_ptr<Usuario> administradorQueConfirma(const QString& nombreEscrito, const QString& claveEscrita);

// The dialog "Administrator required": true once an administrator's name and password were
// typed and confirmed; false after "Cancel" or a click outside. A wrong answer keeps it open
// with its red line and the typed texts.
QCoro::Task<bool> confirmarConAdministrador();
