#pragma once

#include <QString>
#include <QStringView>
#include <atomic>
#include <compare>

// A record's text field in one pointer: the text lives in a shared block, counted, never
// changed once made, so a copy of a record or of a field only counts one more holder. The long
// lists hold hundreds of thousands of records whose texts repeat (codes, machines, orders,
// kinds), and a QString's 24 bytes per field were most of their memory.
//
// Reads as a `const QString&` wherever one is taken; an empty text holds no block.
class TextoCompartido {
public:
    TextoCompartido() noexcept = default;
    TextoCompartido(const QString& s) : n_(s.isEmpty() ? nullptr : new Nodo{{1}, s}) {}
    TextoCompartido(QString&& s) : n_(s.isEmpty() ? nullptr : new Nodo{{1}, std::move(s)}) {}
    TextoCompartido(const TextoCompartido& o) noexcept : n_(o.n_) { tomar(); }
    TextoCompartido(TextoCompartido&& o) noexcept : n_(o.n_) { o.n_ = nullptr; }
    TextoCompartido& operator=(const TextoCompartido& o) noexcept {
        TextoCompartido(o).swap(*this);
        return *this;
    }
    TextoCompartido& operator=(TextoCompartido&& o) noexcept {
        TextoCompartido(std::move(o)).swap(*this);
        return *this;
    }
    ~TextoCompartido() { soltar(); }
    void swap(TextoCompartido& o) noexcept { std::swap(n_, o.n_); }

    // The text of a decoded document, sharing its block with the same text met just before on
    // this thread (the decoder hands repeated short texts as one string).
    static TextoCompartido compartir(const QString& s);

    const QString& texto() const noexcept { return n_ ? n_->s : vacio(); }
    operator const QString&() const noexcept { return texto(); }
    QStringView vista() const noexcept { return texto(); }

    bool isEmpty() const noexcept { return !n_; }
    void clear() noexcept { TextoCompartido().swap(*this); }
    qsizetype size() const noexcept { return texto().size(); }
    bool comparteCon(const TextoCompartido& o) const noexcept { return n_ == o.n_; }

    friend bool operator==(const TextoCompartido& a, const TextoCompartido& b) noexcept {
        return a.n_ == b.n_ || a.texto() == b.texto();
    }
    friend bool operator==(const TextoCompartido& a, const QString& b) noexcept { return a.texto() == b; }
    friend bool operator==(const TextoCompartido& a, const char16_t* b) noexcept {
        return a.texto() == QStringView(b);
    }
    friend std::strong_ordering operator<=>(const TextoCompartido& a, const TextoCompartido& b) noexcept {
        return QString::compare(a.texto(), b.texto()) <=> 0;
    }

private:
    struct Nodo {
        std::atomic<int> cuenta;
        QString s;
    };
    static const QString& vacio() noexcept;
    void tomar() noexcept {
        if (n_) n_->cuenta.fetch_add(1, std::memory_order_relaxed);
    }
    void soltar() noexcept {
        if (n_ && n_->cuenta.fetch_sub(1, std::memory_order_acq_rel) == 1) delete n_;
    }
    Nodo* n_ = nullptr;
};

// Texts joined as QStrings (the string builders take no conversions).
inline QString operator+(const TextoCompartido& a, const QString& b) { return a.texto() + b; }
inline QString operator+(const QString& a, const TextoCompartido& b) { return a + b.texto(); }
