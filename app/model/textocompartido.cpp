#include "textocompartido.h"

const QString& TextoCompartido::vacio() noexcept {
    static const QString v;
    return v;
}

TextoCompartido TextoCompartido::compartir(const QString& s) {
    if (s.isEmpty()) return {};
    // A slot keeps the last block made for a text of its hash. The decoder hands a short text
    // it met just before as the very same string, so the characters' address finds most of
    // them without reading them; the others (an order met now and then) are found by their
    // characters. Long texts (notes) seldom repeat and are not looked for.
    constexpr qsizetype kCorto = 32;
    constexpr size_t kRanuras = 16384;
    if (s.size() > kCorto) return TextoCompartido(s);
    thread_local TextoCompartido ranuras[kRanuras];
    const QChar* c = s.constData();
    quint32 h = 2166136261u;
    for (qsizetype i = 0; i < s.size(); ++i) h = (h ^ c[i].unicode()) * 16777619u;
    TextoCompartido& r = ranuras[(h ^ (h >> 14)) & (kRanuras - 1)];
    if (r.texto().constData() == s.constData() && r.size() == s.size()) return r;
    if (r.texto() != s) r = TextoCompartido(s);
    return r;
}
