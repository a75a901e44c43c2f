#include "busquedamateriales.h"

#include <model/texto.h>

#include <QHash>
#include <array>

namespace {

constexpr int kCampos = 5;

std::array<const QString*, kCampos> campos(const MaterialDravont& m) {
    return {&m.nombre, &m.grado, &m.codigo, &m.ubicacion, &m.lote};
}

// A record's searched fields as they were when lower-cased, and their lower-cased forms. The
// copies share the record's text, so a field still holding that very text is unchanged (a
// field written since holds other text, because a shared text is copied before it changes).
struct Claves {
    std::array<QString, kCampos> origen;
    std::array<QString, kCampos> minus;
};

bool mismoTexto(const QString& a, const QString& b) {
    return a.constData() == b.constData() && a.size() == b.size();
}

const Claves& clavesDe(QHash<const MaterialDravont*, Claves>& guardadas, const MaterialDravont& m) {
    Claves& c = guardadas[&m];
    const auto f = campos(m);
    for (int i = 0; i < kCampos; ++i) {
        if (mismoTexto(c.origen[i], *f[i])) continue;
        c.origen[i] = *f[i];
        c.minus[i] = minusculas(*f[i]);
    }
    return c;
}

} // namespace

QList<std::shared_ptr<MaterialDravont>>
filtrarMateriales(const QList<std::shared_ptr<MaterialDravont>>& lista, const QString& busqueda) {
    if (busqueda.isEmpty()) return lista;
    static QHash<const MaterialDravont*, Claves> guardadas;
    // Records that left the list are forgotten now and then.
    if (guardadas.size() > 2 * lista.size() + 64) guardadas.clear();
    const QString q = minusculas(busqueda);
    QList<std::shared_ptr<MaterialDravont>> r;
    for (const auto& m : lista) {
        const Claves& c = clavesDe(guardadas, *m);
        for (const QString& campo : c.minus) {
            if (campo.contains(q)) {
                r.append(m);
                break;
            }
        }
    }
    return r;
}
