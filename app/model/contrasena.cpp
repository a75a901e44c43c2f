#include "contrasena.h"

#include "registros.h"

#include <sodium.h>

#include <QRegularExpression>

std::size_t _memoriaHashPrueba = 0;

namespace {

// At least the OWASP minimum for Argon2id: 19 MiB of memory, 2 passes.
constexpr unsigned long long kPasadas = 2;
constexpr size_t kMemoria = 19u * 1024u * 1024u;

bool iniciarSodium() {
    static const bool listo = sodium_init() >= 0; // false: no safe random source
    return listo;
}

// The parts of a stored Argon2id text: $argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>,
// salt and hash in unpadded base64.
struct Argon2id {
    qulonglong v = 0, m = 0, t = 0, p = 0;
    QByteArray sal, hash;
};

std::optional<QByteArray> base64SinRelleno(const QString& texto) {
    const QByteArray b = texto.toLatin1();
    QByteArray out(b.size(), Qt::Uninitialized);
    size_t n = 0;
    const char* fin = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()), b.constData(),
                          size_t(b.size()), nullptr, &n, &fin, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
        fin != b.constData() + b.size() || n == 0)
        return std::nullopt;
    out.resize(qsizetype(n));
    return out;
}

std::optional<Argon2id> leerArgon2id(const QString& s) {
    static const QRegularExpression forma(QStringLiteral(
        "\\A\\$argon2id\\$v=([0-9]{1,10})\\$m=([0-9]{1,10}),t=([0-9]{1,10}),p=([0-9]{1,10})\\$([A-Za-z0-9+/]+)\\$([A-Za-z0-9+/]+)\\z"));
    if (!s.startsWith(QLatin1String("$argon2id$"))) return std::nullopt; // the common case, cheaply
    const QRegularExpressionMatch r = forma.match(s);
    if (!r.hasMatch()) return std::nullopt;
    Argon2id h;
    h.v = r.captured(1).toULongLong();
    h.m = r.captured(2).toULongLong();
    h.t = r.captured(3).toULongLong();
    h.p = r.captured(4).toULongLong();
    const auto sal = base64SinRelleno(r.captured(5));
    const auto hash = base64SinRelleno(r.captured(6));
    if (!sal || !hash) return std::nullopt;
    h.sal = *sal;
    h.hash = *hash;
    return h;
}

// Hashes of the kind this program makes are computed again here, so that a failure to compute
// (out of memory) is told apart from a wrong password; the library's own verifier reports both
// as a mismatch.
bool deEsteTipo(const Argon2id& h) {
    return h.v == 19 && h.p == 1 && h.sal.size() == qsizetype(crypto_pwhash_SALTBYTES) &&
           h.hash.size() >= qsizetype(crypto_pwhash_BYTES_MIN) && h.hash.size() <= 1024 &&
           h.t >= crypto_pwhash_OPSLIMIT_MIN && h.t <= crypto_pwhash_OPSLIMIT_MAX &&
           h.m * 1024 >= crypto_pwhash_MEMLIMIT_MIN && h.m * 1024 <= crypto_pwhash_MEMLIMIT_MAX;
}

} // namespace

bool esHashContrasena(const QString& guardada) { return leerArgon2id(guardada).has_value(); }

std::optional<QString> hashContrasena(const QString& clave) {
    if (!iniciarSodium()) return std::nullopt;
    const QByteArray bytes = clave.toUtf8();
    char salida[crypto_pwhash_STRBYTES];
    const size_t memoria = _memoriaHashPrueba ? _memoriaHashPrueba : kMemoria;
    if (crypto_pwhash_str_alg(salida, bytes.constData(), size_t(bytes.size()), kPasadas, memoria,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt; // out of memory
    return QString::fromLatin1(salida);
}

Verificacion verificarContrasena(const Usuario& u, const QString& escrita) {
    // An account stored without a password (by other software or by hand) is no open door.
    if (escrita.isEmpty() || u.contrasena.isEmpty()) return Verificacion::Incorrecta;
    const std::optional<Argon2id> h = leerArgon2id(u.contrasena);
    if (!h) return u.contrasena == escrita ? Verificacion::Correcta : Verificacion::Incorrecta;
    if (!iniciarSodium()) return Verificacion::NoComprobada;
    const QByteArray bytes = escrita.toUtf8();
    if (deEsteTipo(*h)) {
        QByteArray calculado(h->hash.size(), Qt::Uninitialized);
        if (crypto_pwhash(reinterpret_cast<unsigned char*>(calculado.data()), size_t(calculado.size()),
                          bytes.constData(), size_t(bytes.size()),
                          reinterpret_cast<const unsigned char*>(h->sal.constData()), h->t, size_t(h->m * 1024),
                          crypto_pwhash_ALG_ARGON2ID13) != 0)
            return Verificacion::NoComprobada;
        return sodium_memcmp(calculado.constData(), h->hash.constData(), size_t(calculado.size())) == 0
                   ? Verificacion::Correcta
                   : Verificacion::Incorrecta;
    }
    // Other parameters (made elsewhere): the library's verifier.
    const QByteArray guardada = u.contrasena.toLatin1();
    if (guardada.size() >= qsizetype(crypto_pwhash_STRBYTES)) return Verificacion::Incorrecta;
    return crypto_pwhash_str_verify(guardada.constData(), bytes.constData(), size_t(bytes.size())) == 0
               ? Verificacion::Correcta
               : Verificacion::Incorrecta;
}

bool fijarContrasena(Usuario& u, const QString& nueva) {
    std::optional<QString> hash = hashContrasena(nueva);
    if (!hash) return false;
    u.contrasena = std::move(*hash);
    return true;
}
