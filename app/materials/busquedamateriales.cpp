/*
 * Answers the material searches from one shared index over five text fields. The public functions
 * only forward to it, so keys prepared ahead by one call serve the searches that follow.
 */
#include "busquedamateriales.h"

#include <model/indicebusqueda.h>

namespace {

// Gives pointers into the record, not copies, so they hold only while the material lives; their
// number must match the index's template argument.
std::array<const QString*, 5> campos(const MaterialDravont& m) {
    return {&m.nombre, &m.grado, &m.codigo, &m.ubicacion, &m.lote};
}

// Built on first use and kept until the program ends.
IndiceBusqueda<MaterialDravont, 5>& indice() {
    static IndiceBusqueda<MaterialDravont, 5> i(campos);
    return i;
}

} // namespace

std::shared_ptr<const std::vector<int>>
posicionesMateriales(const QList<std::shared_ptr<MaterialDravont>>& lista, const QString& busqueda) {
    return indice().posiciones(lista, busqueda);
}

std::shared_ptr<const std::vector<int>>
posicionesMaterialesTrasCambios(const QList<std::shared_ptr<MaterialDravont>>& lista, const QString& busqueda,
                                const std::vector<const MaterialDravont*>& cambiados) {
    return indice().posicionesTrasCambios(lista, busqueda, cambiados);
}

bool prepararBusquedaMateriales(const QList<std::shared_ptr<MaterialDravont>>& lista, qsizetype cuantos) {
    return indice().preparar(lista, cuantos);
}

QList<std::shared_ptr<MaterialDravont>>
filtrarMateriales(const QList<std::shared_ptr<MaterialDravont>>& lista, const QString& busqueda) {
    return indice().filtrar(lista, busqueda);
}
