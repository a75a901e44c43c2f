#include "reglasordenes.h"

#include <cloud/nube.h>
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

std::array<const QString*, 6> camposBuscados(const OrdenProduccion& o) {
    return {&o.numeroOrden, &o.cliente, &o.parteNumero, &o.parteNombre, &o.po, &o.maquina};
}

QString lineaParte(const OrdenProduccion& o) {
    if (o.parteNumero.isEmpty()) return {};
    return o.parteNombre.isEmpty() ? o.parteNumero : o.parteNumero + QStringLiteral(" - ") + o.parteNombre;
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
    if (estado == kCancelada) return QColor(255, 255, 255, qRound(255 * 0.38));
    return QColor::fromRgba(0xFFFFA000);
}

bool pasaFiltroOrden(const OrdenProduccion& orden, const QString& filtro) {
    return filtro == kFiltroOrdenesTodos || orden.estado == filtro;
}

VistaOrdenes vistaOrdenes(const QString& busqueda, const QString& filtro) {
    static IndiceBusqueda<OrdenProduccion, 6> indice(camposBuscados);
    const std::shared_ptr<const std::vector<int>> halladas =
        indice.posiciones(listaOrdenes, recortar(busqueda));
    const QStringList& f = filtrosOrdenes();
    const qsizetype elegido = f.indexOf(filtro); // -1: a word of no chip
    VistaOrdenes v;
    v.conteos = QList<int>(f.size(), 0);
    const qsizetype cuantas = halladas ? qsizetype(halladas->size()) : listaOrdenes.size();
    v.filtradas.reserve(cuantas);
    v.lineas.reserve(cuantas);
    std::size_t siguiente = 0; // the next found position
    for (qsizetype j = 0; j < listaOrdenes.size(); ++j) {
        const std::shared_ptr<OrdenProduccion>& o = listaOrdenes.at(j);
        qsizetype estado = 0; // the chip of the order's state, 0 for a word of none
        for (qsizetype i = 1; i < f.size(); ++i)
            if (o->estado == f.at(i)) {
                estado = i;
                break;
            }
        ++v.conteos[0];
        if (estado) ++v.conteos[estado];
        if (halladas) {
            if (siguiente >= halladas->size() || (*halladas)[siguiente] != j) continue;
            ++siguiente;
        }
        if (elegido < 0 ? o->estado != filtro : elegido != 0 && estado != elegido) continue;
        v.filtradas.append(o);
        v.lineas.append(cuantasLineasTarjetaOrden(*o));
    }
    return v;
}

QList<std::shared_ptr<OrdenProduccion>> ordenesFiltradas(const QString& busqueda, const QString& filtro) {
    return vistaOrdenes(busqueda, filtro).filtradas;
}

QString tituloTarjetaOrden(const OrdenProduccion& orden) { return QStringLiteral("Order #") + orden.numeroOrden; }

QStringList lineasTarjetaOrden(const OrdenProduccion& o) {
    QStringList l;
    if (!o.cliente.isEmpty()) l << o.cliente;
    if (!o.parteNumero.isEmpty()) l << lineaParte(o);
    l << lineaMaquina(o);
    if (o.cantidadPiezas > 0) l << fmtNum(double(o.cantidadPiezas)) + QStringLiteral(" pieces");
    if (!o.fechaCreacion.isEmpty()) l << QStringLiteral("Created ") + fmtFechaIso(o.fechaCreacion);
    return l;
}

int cuantasLineasTarjetaOrden(const OrdenProduccion& o) {
    return 1 + int(!o.cliente.isEmpty()) + int(!o.parteNumero.isEmpty()) + int(o.cantidadPiezas > 0) +
           int(!o.fechaCreacion.isEmpty());
}

CalculoNuevaOrden calcularNuevaOrden(const DatosNuevaOrden& d) {
    CalculoNuevaOrden c;
    c.piezas = leerEntero(d.piezas).value_or(0);
    c.gramos = disparoEnGramos(recortar(d.disparo));
    c.requerido = gramosALibras(double(c.piezas) * c.gramos);
    return c;
}

QString textoMaterialRequerido(double requerido) {
    return QStringLiteral("Material required: ") + fmtNum(requerido) + QStringLiteral(" lb");
}

QString revisarNuevaOrden(const DatosNuevaOrden& d) {
    if (recortar(d.numeroOrden).isEmpty() || recortar(d.cliente).isEmpty() || recortar(d.parteNumero).isEmpty())
        return QStringLiteral("Order #, client and part # are required");
    if (calcularNuevaOrden(d).piezas < 1) return QStringLiteral("Pieces must be greater than 0");
    return {};
}

std::shared_ptr<OrdenProduccion> construirNuevaOrden(const DatosNuevaOrden& d, const Usuario& usuario) {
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
    listaOrdenes.prepend(orden);
    Nube::guardarOrden(*orden);
}
