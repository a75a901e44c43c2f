#pragma once

#include <QHashFunctions>
#include <QString>
#include <cstring>
#include <new>
#include <utility>

// A document id in 24 bytes: short Latin-1 texts (the store's generated ids) kept in place, one
// byte a character, others as a QString. Which of the two it holds is the owner's to keep (one
// bit beside it), so that no byte of the QString is taken: every member takes `corto`.
class IdCompacto {
public:
    static constexpr qsizetype kMaximo = 23;

    // Whether a text is kept in place.
    static bool cabe(QStringView t) {
        if (t.isEmpty() || t.size() > kMaximo) return false;
        for (QChar c : t)
            if (c.unicode() > 0xff) return false;
        return true;
    }
    // The hash of a text as qHash gives it, whichever way the id is kept.
    static size_t hashDe(QStringView t) { return qHash(t); }

    IdCompacto() noexcept { m_corto[kMaximo] = 0; }
    ~IdCompacto() {}
    IdCompacto(const IdCompacto&) = delete;
    IdCompacto& operator=(const IdCompacto&) = delete;

    // Starts holding `t` (the object holds nothing); answers whether it is kept in place.
    bool poner(const QString& t) {
        if (!cabe(t)) {
            new (&m_largo) QString(t);
            return false;
        }
        const QChar* u = t.constData();
        for (qsizetype i = 0; i < t.size(); ++i) m_corto[i] = char(u[i].unicode());
        m_corto[kMaximo] = char(t.size());
        return true;
    }
    // Holds nothing any more.
    void soltar(bool corto) {
        if (!corto) m_largo.~QString();
    }
    // Starts holding what `o` held (`o` then holds nothing).
    void tomar(IdCompacto& o, bool corto) {
        if (corto) {
            std::memcpy(m_corto, o.m_corto, sizeof m_corto);
        } else {
            new (&m_largo) QString(std::move(o.m_largo));
            o.m_largo.~QString();
        }
    }

    QString texto(bool corto) const { return corto ? QString::fromLatin1(m_corto, longitud()) : m_largo; }
    bool igual(QStringView t, bool corto) const {
        return corto ? QLatin1StringView(m_corto, longitud()) == t : QStringView(m_largo) == t;
    }
    size_t hash(bool corto) const {
        if (!corto) return hashDe(m_largo);
        char16_t u[kMaximo];
        const qsizetype n = longitud();
        for (qsizetype i = 0; i < n; ++i) u[i] = char16_t(uchar(m_corto[i]));
        return hashDe(QStringView(u, n));
    }

private:
    qsizetype longitud() const { return qsizetype(uchar(m_corto[kMaximo])); }
    union {
        QString m_largo;
        char m_corto[kMaximo + 1]; // the characters, then their count
    };
};
static_assert(sizeof(IdCompacto) == 24);
