#include "contrasena.h"

#include "registros.h"

#include <sodium.h>

#include <cstdlib>

namespace {

// At least the OWASP minimum for Argon2id: 19 MiB of memory, 2 passes.
constexpr unsigned long long kPasadas = 2;
constexpr size_t kMemoria = 19u * 1024u * 1024u;

void iniciarSodium() {
    static const bool listo = [] {
        if (sodium_init() < 0) std::abort(); // no safe random source: nothing can be hashed
        return true;
    }();
    (void)listo;
}

} // namespace

bool esHashContrasena(const QString& guardada) { return guardada.startsWith(QLatin1String("$argon2id$")); }

QString hashContrasena(const QString& clave) {
    iniciarSodium();
    const QByteArray bytes = clave.toUtf8();
    char salida[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(salida, bytes.constData(), size_t(bytes.size()), kPasadas, kMemoria,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        std::abort(); // out of memory: storing anything else would lose the password
    return QString::fromLatin1(salida);
}

bool verificarContrasena(const Usuario& u, const QString& escrita) {
    // An account stored without a password (by other software or by hand) is no open door.
    if (escrita.isEmpty() || u.contrasena.isEmpty()) return false;
    if (!esHashContrasena(u.contrasena)) return u.contrasena == escrita;
    iniciarSodium();
    const QByteArray guardada = u.contrasena.toLatin1();
    if (guardada.size() >= qsizetype(crypto_pwhash_STRBYTES)) return false;
    const QByteArray bytes = escrita.toUtf8();
    return crypto_pwhash_str_verify(guardada.constData(), bytes.constData(), size_t(bytes.size())) == 0;
}

void fijarContrasena(Usuario& u, const QString& nueva) { u.contrasena = hashContrasena(nueva); }
