#pragma once

#include <QString>

struct Usuario;

// Every typed password is checked here: a stored Argon2id hash is verified against the typed
// text; any other stored value is a password kept as plain text and must match exactly. An
// empty typed password, or an account stored without one, never matches.
bool verificarContrasena(const Usuario& u, const QString& escrita);

// Stores a salted Argon2id hash of the new password in u.contrasena (a new salt on every call).
// Only the record in memory changes.
void fijarContrasena(Usuario& u, const QString& nueva);

// The stored text form of a salted hash of the password.
QString hashContrasena(const QString& clave);
// The stored value is a hash made by hashContrasena (not a plain-text password).
bool esHashContrasena(const QString& guardada);
