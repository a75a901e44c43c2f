#include "busquedamateriales.h"

#include <model/clavesbusqueda.h>
#include <model/texto.h>

namespace {

std::array<const QString*, 5> campos(const MaterialDravont& m) {
    return {&m.nombre, &m.grado, &m.codigo, &m.ubicacion, &m.lote};
}

} // namespace

QList<std::shared_ptr<MaterialDravont>>
filtrarMateriales(const QList<std::shared_ptr<MaterialDravont>>& lista, const QString& busqueda) {
    if (busqueda.isEmpty()) return lista;
    static ClavesBusqueda<MaterialDravont, 5> claves(campos);
    claves.podar(lista.size());
    const QString q = minusculas(busqueda);
    QList<std::shared_ptr<MaterialDravont>> r;
    for (const auto& m : lista)
        if (claves.contiene(*m, q)) r.append(m);
    return r;
}
