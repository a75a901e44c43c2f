/*
 * Works out what the orders list shows and turns the new-order dialog's values into an order.
 * vistaEntera walks listaOrdenes once, counting states and collecting the orders that pass search
 * and filter. VistaOrdenesViva keeps that result with the chip of each order and the places of
 * those listed, and patches it when orders changed without moving; otherwise it rebuilds. Chips
 * are numbered by their place in filtrosOrdenes, with 0 for "All", and the stored places hold only
 * while listaOrdenes keeps its order.
 */
#include "reglasordenes.h"

#include <cloud/nube.h>
#include <model/cambios.h>
#include <model/disparo.h>
#include <model/fechahora.h>
#include <model/formato.h>
#include <model/idorden.h>
#include <model/indicebusqueda.h>
#include <model/listas.h>
#include <model/texto.h>

namespace {

const QString kPendiente = QStringLiteral("Pending");
const QString kCorriendo = QStringLiteral("Running");
const QString kCompletada = QStringLiteral("Completed");
const QString kCancelada = QStringLiteral("Canceled");

// The texts a search looks in, given as addresses so that none is copied. Their number must match
// the 6 in the index type below.
std::array<const QString*, 6> camposBuscados(const OrdenProduccion& o) {
    return {&o.numeroOrden.texto(), &o.cliente.texto(), &o.parteNumero.texto(),
            &o.parteNombre.texto(), &o.po.texto(),      &o.maquina.texto()};
}

QString lineaParte(const OrdenProduccion& o) {
    if (o.parteNumero.isEmpty()) return {};
    return o.parteNombre.isEmpty() ? o.parteNumero.texto()
                                   : o.parteNumero + QStringLiteral(" - ") + o.parteNombre;
}

QString lineaMaquina(const OrdenProduccion& o) {
    return o.maquina.isEmpty() ? QStringLiteral("Not assigned") : QStringLiteral("Machine ") + o.maquina;
}

} // namespace

const QStringList& filtrosOrdenes() {
    static const QStringList f{kFiltroOrdenesTodos, kPendiente, kCorriendo, kCompletada, kCancelada};
    return f;
}

QColor _colorEstadoOrden(const QString& estado) {
    if (estado == kCorriendo) return QColor::fromRgba(0xFFF0564C);
    if (estado == kCompletada) return QColor::fromRgba(0xFF4CAF50);
    // White at 38 % opacity: 255 * 0.38 is 96.9, rounded to an alpha of 97.
    if (estado == kCancelada) return QColor(255, 255, 255, qRound(255 * 0.38));
    // Pending ends here, and so does any word not tested above.
    return QColor::fromRgba(0xFFFFA000);
}

bool pasaFiltroOrden(const OrdenProduccion& orden, const QString& filtro) {
    return filtro == kFiltroOrdenesTodos || orden.estado == filtro;
}

namespace {

IndiceBusqueda<OrdenProduccion, 6>& indiceOrdenes() {
    // Built on first use and then kept, so the views in this program share one index.
    static IndiceBusqueda<OrdenProduccion, 6> indice(camposBuscados);
    return indice;
}

// The chip of an order's state, 0 for a word of none.
qsizetype chipDe(const OrdenProduccion& o) {
    const QStringList& f = filtrosOrdenes();
    // Starts at 1 because place 0 is "All", which is no state; "Running" gives 2.
    for (qsizetype i = 1; i < f.size(); ++i)
        if (o.estado == f.at(i)) return i;
    return 0;
}

// Gives the same answer as pasaFiltroOrden from a chip already worked out. With the filter
// "Running" elegido is 2 and only chip 2 passes; a filter that is no chip falls back to comparing
// the words.
bool pasaChip(qsizetype chip, const OrdenProduccion& o, const QString& filtro) {
    const qsizetype elegido = filtrosOrdenes().indexOf(filtro); // -1: a word of no chip
    return elegido < 0 ? o.estado == filtro : elegido == 0 || chip == elegido;
}

// The view, and per order its chip and the places of the orders listed.
VistaOrdenes vistaEntera(const QString& busqueda, const QString& filtro, std::vector<qsizetype>* chips,
                         std::vector<int>* filas) {
    // A null result stands for no restriction by search, so the whole list is taken. Otherwise it
    // holds places in listaOrdenes, and the walk below relies on their ascending order.
    const std::shared_ptr<const std::vector<int>> halladas =
        indiceOrdenes().posiciones(listaOrdenes, recortar(busqueda));
    VistaOrdenes v;
    v.conteos = QList<int>(filtrosOrdenes().size(), 0);
    const qsizetype cuantas = halladas ? qsizetype(halladas->size()) : listaOrdenes.size();
    v.filtradas.reserve(cuantas);
    v.lineas.reserve(cuantas);
    if (chips) chips->assign(std::size_t(listaOrdenes.size()), 0);
    if (filas) filas->clear();
    std::size_t siguiente = 0; // the next found position
    for (qsizetype j = 0; j < listaOrdenes.size(); ++j) {
        const std::shared_ptr<OrdenProduccion>& o = listaOrdenes.at(j);
        const qsizetype chip = chipDe(*o);
        if (chips) (*chips)[std::size_t(j)] = chip;
        // Counted before search and filter are tested, so the chips show totals of the whole list
        // whatever is typed. An order whose state has no chip counts under "All" alone.
        ++v.conteos[0];
        if (chip) ++v.conteos[chip];
        if (halladas) {
            // Walks the list and the found places side by side: with places 1 and 4 found, orders
            // 0, 2 and 3 are skipped. The step forward comes before the filter test, because an
            // order found but filtered out would otherwise block the ones after it.
            if (siguiente >= halladas->size() || (*halladas)[siguiente] != j) continue;
            ++siguiente;
        }
        if (!pasaChip(chip, *o, filtro)) continue;
        v.filtradas.append(o);
        v.lineas.append(cuantasLineasTarjetaOrden(*o));
        if (filas) filas->push_back(int(j));
    }
    return v;
}

} // namespace

VistaOrdenes vistaOrdenes(const QString& busqueda, const QString& filtro) {
    return vistaEntera(busqueda, filtro, nullptr, nullptr);
}

const VistaOrdenes& VistaOrdenesViva::seguir(const QString& busqueda, const QString& filtro, bool entero) {
    // seguirCambios is tried last because it patches the stored view, which fits only the search
    // and filter it was made for. When it returns false it has not yet altered that view, and the
    // full pass replaces it.
    if (entero || !m_hecho || busqueda != m_busqueda || filtro != m_filtro ||
        !seguirCambios(busqueda, filtro)) {
        m_vista = vistaEntera(busqueda, filtro, &m_chips, &m_filas);
        // The places found stay while the list holds the same orders in the same places.
        bool mismas = m_registros.size() == std::size_t(listaOrdenes.size());
        for (qsizetype i = 0; mismas && i < listaOrdenes.size(); ++i)
            mismas = m_registros[std::size_t(i)] == listaOrdenes.at(i).get();
        if (!mismas) {
            m_sitios.clear();
            m_registros.clear();
        }
    }
    m_hecho = true;
    m_busqueda = busqueda;
    m_filtro = filtro;
    // Taken once the view is up to date, so the next call asks for the changes made after this
    // point.
    m_marca = cambiosOrdenes.marca();
    m_n = listaOrdenes.size();
    return m_vista;
}

// Orders changed in place: each one's chip counted again, and its card listed, kept or taken
// out at its place as the search and the chip now take it.
bool VistaOrdenesViva::seguirCambios(const QString& busqueda, const QString& filtro) {
    const std::optional<CambiosLista<OrdenProduccion>::Cambios> c =
        cambiosOrdenes.desde(m_marca, m_n, listaOrdenes.size());
    // Chips and rows are stored by place, so they cannot be patched when the changes are not fully
    // known or orders have moved.
    if (!c || !c->mismosSitios) return false;
    if (c->cambiados.empty()) return true;
    // The map from order to place is built when a change first needs it and reused until a rebuild
    // meets a different list.
    if (m_sitios.size() != std::size_t(listaOrdenes.size())) {
        m_sitios.clear();
        m_registros.clear();
        m_sitios.reserve(std::size_t(listaOrdenes.size()));
        m_registros.reserve(std::size_t(listaOrdenes.size()));
        for (qsizetype i = 0; i < listaOrdenes.size(); ++i) {
            m_sitios.emplace(listaOrdenes.at(i).get(), i);
            m_registros.push_back(listaOrdenes.at(i).get());
        }
        // emplace ignores a key already present, so a repeated order leaves the map smaller than
        // the list.
        if (m_sitios.size() != std::size_t(listaOrdenes.size())) { // an order listed twice
            m_sitios.clear();
            m_registros.clear();
            return false;
        }
    }
    std::vector<const OrdenProduccion*> cambiadas;
    // All changed orders are checked before the first is applied, so returning false never leaves
    // a half-patched view.
    for (const auto& o : c->cambiados) {
        const auto it = m_sitios.find(o.get());
        if (it == m_sitios.end() || listaOrdenes.at(it->second) != o) return false; // moved
        cambiadas.push_back(o.get());
    }
    const QString q = recortar(busqueda);
    const std::shared_ptr<const std::vector<int>> halladas =
        indiceOrdenes().posicionesTrasCambios(listaOrdenes, q, cambiadas);
    for (const auto& o : c->cambiados) {
        const qsizetype j = m_sitios.at(o.get());
        const qsizetype chip = chipDe(*o);
        // A reference, because the old chip is needed to lower its count before the new one
        // replaces it. From Pending to Running, count 1 drops and count 2 rises; count 0 stays, as
        // the number of orders is the same.
        qsizetype& antes = m_chips[std::size_t(j)];
        if (antes) --m_vista.conteos[antes];
        if (chip) ++m_vista.conteos[chip];
        antes = chip;
        const bool hallada = !halladas || std::binary_search(halladas->begin(), halladas->end(), int(j));
        const bool listada = hallada && pasaChip(chip, *o, filtro);
        // m_filas holds ascending places and runs parallel to filtradas and lineas. With places 0,
        // 3, 7 and a changed order at 5, lower_bound stops at 7, so fila is 2 and the order
        // belongs between 3 and 7.
        const auto donde = std::lower_bound(m_filas.begin(), m_filas.end(), int(j));
        const qsizetype fila = donde - m_filas.begin();
        const bool estaba = donde != m_filas.end() && *donde == int(j);
        if (listada && estaba) {
            const int lineas = cuantasLineasTarjetaOrden(*o);
            // Written only when different, since the non-const access would detach a list shared
            // with the model and copy it for nothing.
            if (m_vista.lineas.at(fila) != lineas) m_vista.lineas[fila] = lineas;
        } else if (listada) {
            // The three lists must change together at the same row. fila was worked out beforehand
            // because the insertion invalidates donde.
            m_filas.insert(donde, int(j));
            m_vista.filtradas.insert(fila, o);
            m_vista.lineas.insert(fila, cuantasLineasTarjetaOrden(*o));
        } else if (estaba) {
            m_filas.erase(donde);
            m_vista.filtradas.removeAt(fila);
            m_vista.lineas.removeAt(fila);
        }
    }
    return true;
}

QList<std::shared_ptr<OrdenProduccion>> ordenesFiltradas(const QString& busqueda, const QString& filtro) {
    return vistaOrdenes(busqueda, filtro).filtradas;
}

QString tituloTarjetaOrden(const OrdenProduccion& orden) { return QStringLiteral("Order #") + orden.numeroOrden; }

QStringList lineasTarjetaOrden(const OrdenProduccion& o) {
    QStringList l;
    if (!o.cliente.isEmpty()) l << o.cliente;
    if (!o.parteNumero.isEmpty()) l << lineaParte(o);
    // Added without a condition, so a card has at least this line.
    l << lineaMaquina(o);
    if (o.cantidadPiezas > 0) l << fmtNum(double(o.cantidadPiezas)) + QStringLiteral(" pieces");
    if (!o.fechaCreacion.isEmpty()) l << QStringLiteral("Created ") + fmtFechaIso(o.fechaCreacion);
    return l;
}

int cuantasLineasTarjetaOrden(const OrdenProduccion& o) {
    // Repeats the conditions of lineasTarjetaOrden without building its texts, and the two must
    // change together. The 1 is the machine line: an order with client, part number and 500 pieces
    // but no date gives 1 + 1 + 1 + 1 + 0 = 4.
    return 1 + int(!o.cliente.isEmpty()) + int(!o.parteNumero.isEmpty()) + int(o.cantidadPiezas > 0) +
           int(!o.fechaCreacion.isEmpty());
}

CalculoNuevaOrden calcularNuevaOrden(const DatosNuevaOrden& d) {
    CalculoNuevaOrden c;
    c.piezas = leerEntero(d.piezas).value_or(0);
    c.gramos = disparoEnGramos(recortar(d.disparo));
    // Pieces times grams, turned into pounds: 1000 pieces at 45.36 g are 45360 g, about 100 lb.
    c.requerido = gramosALibras(double(c.piezas) * c.gramos);
    return c;
}

QString textoMaterialRequerido(double requerido) {
    return QStringLiteral("Material required: ") + fmtNum(requerido) + QStringLiteral(" lb");
}

QString revisarNuevaOrden(const DatosNuevaOrden& d) {
    if (recortar(d.numeroOrden).isEmpty() || recortar(d.cliente).isEmpty() || recortar(d.parteNumero).isEmpty())
        return QStringLiteral("Order #, client and part # are required");
    // Text that is no number was read as 0 pieces, so it gets this message too.
    if (calcularNuevaOrden(d).piezas < 1) return QStringLiteral("Pieces must be greater than 0");
    return {};
}

std::shared_ptr<OrdenProduccion> construirNuevaOrden(const DatosNuevaOrden& d, const Usuario& usuario) {
    // Nothing is checked here, so revisarNuevaOrden must have returned an empty text first. The
    // amounts are worked out again from the same values and match those it tested.
    const CalculoNuevaOrden c = calcularNuevaOrden(d);
    auto o = std::make_shared<OrdenProduccion>();
    o->id = nuevoIdOrden();
    o->numeroOrden = recortar(d.numeroOrden);
    o->cliente = recortar(d.cliente);
    o->parteNumero = recortar(d.parteNumero);
    o->parteNombre = recortar(d.parteNombre);
    o->po = recortar(d.po);
    o->lote = recortar(d.lote);
    o->cantidadPiezas = c.piezas;
    // Machine, mould and material may be left unchosen, which gives empty texts. The order stores
    // names and codes, not links to the records.
    o->maquina = d.maquina ? d.maquina->nombre : QString();
    o->moldeCodigo = d.molde ? d.molde->codigo : QString();
    o->materialCodigo = d.material ? d.material->codigo : QString();
    o->materialNombre = d.material ? d.material->nombreCompleto() : QString();
    o->ciclo = recortar(d.ciclo);
    o->cavidades = leerEntero(d.cavidades).value_or(0);
    o->disparoGramos = c.gramos;
    o->requeridoLb = c.requerido;
    o->estado = kPendiente;
    o->creadaPor = usuario.nombre;
    o->fechaCreacion = escribirIso(FechaHora::ahora());
    return o;
}

void agregarNuevaOrden(const std::shared_ptr<OrdenProduccion>& orden) {
    // Goes in at the front, which moves the other orders one place down, so places kept from
    // before no longer hold.
    listaOrdenes.prepend(orden);
    Nube::guardarOrden(*orden);
}
