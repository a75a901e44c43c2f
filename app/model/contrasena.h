#pragma once

#include <QString>
#include <cstddef>
#include <optional>

struct Usuario;

// What a check of a typed password found. NoComprobada: the hash could not be computed (the
// memory it needs was not there, or no random source); the caller refuses what it was doing and
// tells the user (kClaveNoComprobadaEn / Es). It is not a truth value, so that a check cannot be
// read as "true" by mistake: compare it with a value or ask esCorrecta().
class Verificacion {
public:
    enum Valor { Correcta, Incorrecta, NoComprobada };
    constexpr Verificacion(Valor v)
        : m_valor(v) {}
    constexpr bool esCorrecta() const { return m_valor == Correcta; }
    friend constexpr bool operator==(Verificacion, Verificacion) = default;

private:
    Valor m_valor;
};

// Every typed password is checked here: a stored Argon2id hash is verified against the typed
// text; any other stored value is a password kept as plain text and must match exactly. An
// empty typed password, or an account stored without one, never matches.
Verificacion verificarContrasena(const Usuario& u, const QString& escrita);

// Stores a salted Argon2id hash of the new password in u.contrasena (a new salt on every call).
// Only the record in memory changes. False, with u unchanged, when the hash could not be made.
[[nodiscard]] bool fijarContrasena(Usuario& u, const QString& nueva);

// The stored text form of a salted hash of the password; none when it could not be made.
std::optional<QString> hashContrasena(const QString& clave);
// The stored value is a hash: it reads as a whole Argon2id text (not a plain-text password that
// merely starts like one).
bool esHashContrasena(const QString& guardada);

// What a screen says when a password could not be checked or a new one could not be set.
inline const QString kClaveNoComprobadaEn = QStringLiteral("Could not check the password. Try again.");
inline const QString kClaveNoComprobadaEs = QStringLiteral("No se pudo comprobar la contraseña. Inténtalo de nuevo.");

// Tests: the memory in bytes that the next hashes ask for (0: the normal amount).
extern std::size_t _memoriaHashPrueba;
