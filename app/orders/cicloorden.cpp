/*
 * Works out an order's figures from the in-memory lists, builds its rows and notices, and carries
 * it through sending, cancelling and completing. The figures are computed anew on each call, so
 * they follow the lists as they stand. Sending and completing change the machine and the order in
 * place and write them while a nube::Grupo holds their conditions: the order's estado and, where a
 * run is concerned, the machine's run. The notices only return text and change nothing;
 * enviarOrdenAMaquina does not consult them, so they have to be asked before it.
 */
#include "cicloorden.h"

#include <cloud/grupo.h>
#include <cloud/nube.h>
#include <machines/cuadre.h>
#include <machines/operadores.h>
#include <machines/reglasparo.h>
#include <materials/corrida.h>
#include <model/busquedas.h>
#include <model/fechahora.h>
#include <model/formato.h>
#include <model/listas.h>
#include <model/texto.h>
#include <shell/idioma.h>

#include <algorithm>

namespace {

const QString kCorriendo = QStringLiteral("Running");
const QString kCompletada = QStringLiteral("Completed");
const QString kCancelada = QStringLiteral("Canceled");

// Drops a row without a value, which is why filasOrden passes an empty QString for a number that
// is not set.
void fila(QList<FilaOrden>& r, const QString& clave, const QString& etiqueta, const QString& valor) {
    if (!valor.isEmpty()) r.append(FilaOrden{clave, etiqueta, valor});
}

void fila(QList<FilaOrden>& r, const QString& etiqueta, const QString& valor) {
    fila(r, etiqueta, etiqueta, valor);
}

} // namespace

// The number has to match exactly here, while ordenEnSuMaquina trims and folds case: a record
// typed "a-10" does not count for order "A-10", though a machine running "a-10" does match it.
qint64 shotsDeOrden(const OrdenProduccion& orden) {
    qint64 r = 0;
    for (const auto& p : std::as_const(produccion))
        if (p->orden == orden.numeroOrden) r += p->shots;
    return r;
}

double consumidoDeOrden(const OrdenProduccion& orden) {
    double r = 0;
    for (const auto& p : std::as_const(produccion))
        if (p->orden == orden.numeroOrden) r += p->consumidoLb;
    return r;
}

// A movement of another tipo neither adds to the sum nor takes from it.
double entregadoAOrden(const OrdenProduccion& orden) {
    double r = 0;
    for (const auto& v : std::as_const(movimientos))
        if (v->tipo == QLatin1String("OUT") && v->orden == orden.numeroOrden) r += v->cantidad;
    return r;
}

std::shared_ptr<Maquina> maquinaDeOrden(const OrdenProduccion& orden) {
    return orden.maquina.isEmpty() ? nullptr : maquinaPorNombre(orden.maquina);
}

FigurasOrden figurasOrden(const OrdenProduccion& orden) {
    FigurasOrden f;
    if (orden.maquina.isEmpty()) return f;
    // The three sums below and the lines of lineasTurnoOrden read this same list, so totals and
    // lines agree. restante() is not clamped: 300 delivered and 320 consumed give -20.
    f.registros = produccionDeOrden(orden);
    for (const auto& r : std::as_const(f.registros)) {
        f.consumido += r->consumidoLb;
        f.piezas += r->piezas;
        f.shots += r->shots;
    }
    f.entregado = entregadoAOrden(orden);
    return f;
}

QList<FilaOrden> filasOrden(const OrdenProduccion& o) {
    QList<FilaOrden> r;
    fila(r, QStringLiteral("Client"), textoIdioma("Client", "Cliente"), o.cliente);
    fila(r, QStringLiteral("Part #"), textoIdioma("Part #", "Parte #"), o.parteNumero);
    fila(r, QStringLiteral("Part"), textoIdioma("Part", "Parte"), o.parteNombre);
    fila(r, QStringLiteral("PO"), o.po);
    fila(r, QStringLiteral("Lot"), textoIdioma("Lot", "Lote"), o.lote);
    fila(r, QStringLiteral("Pieces"), o.cantidadPiezas >= 1 ? fmtNum(double(o.cantidadPiezas)) : QString());
    // This value is never empty, so the machine row is there even for an order that has no
    // machine.
    fila(r, QStringLiteral("Machine"), textoIdioma("Machine", "Máquina"),
         o.maquina.isEmpty() ? QStringLiteral("Not assigned") : o.maquina.texto());
    // The extra row appears from two machines up; a single one does not add it.
    const QStringList corriendo = maquinasConOrden(o.numeroOrden);
    if (corriendo.size() > 1)
        fila(r, QStringLiteral("Running on"), textoIdioma("Running on", "Corriendo en"),
             corriendo.join(QStringLiteral(" · ")));
    if (!o.moldeCodigo.isEmpty())
        fila(r, QStringLiteral("Mold"), textoIdioma("Mold", "Molde"), textoMolde(o.moldeCodigo));
    fila(r, QStringLiteral("material"), QStringLiteral("Material"), o.materialNombre);
    fila(r, QStringLiteral("Cycle"), textoIdioma("Cycle", "Ciclo"), o.ciclo);
    fila(r, QStringLiteral("Cavities"), textoIdioma("Cavities", "Cavidades"),
         o.cavidades >= 1 ? QString::number(o.cavidades) : QString());
    // The unit is added only to a value above 0, since " g" alone would already make the text
    // non-empty and fila would keep the row.
    fila(r, QStringLiteral("Shot"),
         o.disparoGramos > 0 ? fmtNum(o.disparoGramos) + QStringLiteral(" g") : QString());
    fila(r, QStringLiteral("Material required"),
         o.requeridoLb > 0 ? fmtNum(o.requeridoLb) + QStringLiteral(" lb") : QString());
    fila(r, QStringLiteral("Created by"), textoIdioma("Created by", "Creado por"), o.creadaPor);
    fila(r, QStringLiteral("Created"), textoIdioma("Created", "Creado"), fmtFechaIso(o.fechaCreacion));
    fila(r, QStringLiteral("Sent to machine by"), o.cargadaPor);
    fila(r, QStringLiteral("Sent on"), fmtFechaIso(o.cargadaEn));
    fila(r, QStringLiteral("Completed by"), textoIdioma("Completed by", "Completado por"), o.completadaPor);
    fila(r, QStringLiteral("Completed on"), fmtFechaIso(o.completadaEn));
    return r;
}

// Below 1 ordered piece there is no target to show, so the slash is left out too. With 120 made of
// 500 ordered, the 120 comes first.
QString textoPiezasOrden(const OrdenProduccion& o, double piezas) {
    if (o.cantidadPiezas < 1) return fmtNum(piezas);
    return fmtNum(piezas) + QStringLiteral(" / ") + fmtNum(double(o.cantidadPiezas));
}

QList<LineaTurno> lineasTurnoOrden(const FigurasOrden& f, int cuantos) {
    QList<LineaTurno> r;
    // The records come newest first, so the first n are the wanted ones. With 4 records and
    // cuantos 6, n is 4; a cuantos of 0 or less gives no lines.
    const qsizetype n = std::min<qsizetype>(cuantos, f.registros.size());
    for (qsizetype i = 0; i < n; ++i) {
        const std::shared_ptr<RegistroProduccion>& p = f.registros.at(i);
        r.append(LineaTurno{p, textoLineaTurno(*p, std::nullopt, false), produccionNoCuadra(*p)});
    }
    return r;
}

// ---- life cycle

std::optional<QString> estadoActualOrden(const OrdenProduccion& orden) {
    // Only the very record counts: one a refill took out is never written back.
    for (const auto& o : std::as_const(listaOrdenes))
        if (o.get() == &orden) return o->estado;
    return std::nullopt;
}

AvisoOrden avisoMaquinaNoEncontrada(const QString& nombre) {
    return {QStringLiteral("Machine not found"),
            QStringLiteral("Machine ") + nombre + QStringLiteral(" is not in the Machines register.")};
}

// No value means the machine is free.
std::optional<AvisoOrden> avisoMaquinaEnUso(const Maquina& m) {
    if (!m.enUso) return std::nullopt;
    return AvisoOrden{QStringLiteral("Machine in use"),
                      m.nombre + QStringLiteral(" is already in use (") + m.textoUso() +
                          QStringLiteral("). Release it or complete its order first.")};
}

// A null molde, as moldeDeOrdenEnviada gives for an order without a code, raises no notice. A
// mould mounted on "M3" passes for a send to "M3" and gives the notice for one to "M5".
std::optional<AvisoOrden> avisoMoldeEnOtraMaquina(const Molde* molde, const Maquina& m) {
    if (!molde || molde->estado != QLatin1String("On machine") || molde->maquina.isEmpty() ||
        molde->maquina == m.nombre)
        return std::nullopt;
    return AvisoOrden{QStringLiteral("Mold on another machine"),
                      QStringLiteral("Mold ") + molde->codigo + QStringLiteral(" is On machine on ") +
                          molde->maquina + QStringLiteral(". It has to be released there first.")};
}

std::shared_ptr<Molde> moldeDeOrdenEnviada(const OrdenProduccion& o) {
    return o.moldeCodigo.isEmpty() ? nullptr : moldePorCodigo(o.moldeCodigo);
}

// Overwrites the machine's run without asking whether it is in use, so avisoMaquinaEnUso and
// avisoMoldeEnOtraMaquina have to come before this call. Both o and m are changed in place, and
// the caller sees the new values at once.
void enviarOrdenAMaquina(OrdenProduccion& o, Maquina& m, const Usuario& usuario, const EnvioOrden& e) {
    // Another device may load the same machine, or send the same order, at the same moment.
    nube::Grupo grupo(avisoCorridaCambiada(m, textoIdioma("the send", "el envío")));
    // Both conditions are set before the first field changes and before the first write.
    grupo.exigirCorrida(m.nombre);
    grupo.exigir(QStringLiteral("ordenes"), o.id, {QStringLiteral("estado")});
    // One instant serves the run's start, the order's sending and the authorization, so the three
    // cannot differ.
    const FechaHora ahora = FechaHora::ahora();
    const QString iso = escribirIso(ahora);
    m.enUso = true;
    m.usoOrden = o.numeroOrden;
    m.usoMoldeCodigo = o.moldeCodigo;
    m.usoMaterial = o.materialNombre;
    m.usoMaterialCodigo = o.materialCodigo;
    // The order has no value for the note, nor for the work center below; without clearing them
    // the new run would show those of the previous one.
    m.usoNota.clear();
    m.usoDesde = fmtFechaHora(ahora);
    m.usoManual = false;
    m.usoParteNumero = o.parteNumero;
    m.usoParteNombre = o.parteNombre;
    m.usoCliente = o.cliente;
    m.usoPO = o.po;
    m.usoLote = o.lote;
    m.usoPiezas = o.cantidadPiezas;
    m.usoCiclo = o.ciclo;
    m.usoCavidades = o.cavidades;
    m.usoDisparo = o.disparoGramos > 0 ? fmtNum(o.disparoGramos) + QStringLiteral(" g") : QString();
    m.usoRequerido = o.requeridoLb;
    m.usoWorkCenter.clear();
    // Flag, authorizer and time are set or blanked together, so an unshared run does not inherit
    // the authorizer of an earlier shared one.
    m.usoOrdenCompartida = e.compartida();
    m.usoOrdenAutorizadaPor = e.compartida() ? e.autorizador : QString();
    m.usoOrdenAutorizadaEn = e.compartida() ? iso : QString();
    // Without a vigilante the operator is not set here and no event is recorded below. An optional
    // that holds an empty text still counts as given.
    if (e.vigilante) ponerOperador(m, *e.vigilante);
    limpiarPausaYEspera70(m);
    // A code that matches no mould is carried by the machine only.
    if (const std::shared_ptr<Molde> molde = moldeDeOrdenEnviada(o)) montarMoldeEnMaquina(*molde, m.nombre);
    // Written once, after the run fields, the operator and the pause have their final values.
    Nube::guardarMaquina(m);
    if (e.vigilante) registrarEventoOperador(m, QStringLiteral("registro"), *e.vigilante, usuario.nombre);

    // A shared run leaves the order with the machine it already names: an order on "M1" that is
    // also sent to "M2" keeps "M1". Only when it names none does it take otraMaquina, the machine
    // that was already running it.
    if (!e.compartida())
        o.maquina = m.nombre;
    else if (o.maquina.isEmpty())
        o.maquina = e.otraMaquina;
    o.estado = kCorriendo;
    o.cargadaEn = iso;
    o.cargadaPor = usuario.nombre;
    Nube::guardarOrden(o);
}

void cancelarOrden(OrdenProduccion& o) {
    o.estado = kCancelada;
    Nube::guardarOrden(o);
}

QString textoCancelarOrden(const OrdenProduccion& o) {
    return QStringLiteral("Cancel order #") + o.numeroOrden + QStringLiteral(" (") + o.cliente +
           QStringLiteral(")? It stays in the history as Canceled.");
}

// enUso is tested as well, so an order number left on an idle machine does not count as a run.
bool ordenEnSuMaquina(const OrdenProduccion& o, const Maquina* m) {
    return m && m->enUso && igualSinMayusculas(m->usoOrden, o.numeroOrden);
}

// While the order is on its machine the run's material is the answer even when it is null; the
// order's own code and name are not tried then.
std::shared_ptr<MaterialDravont> materialDelSobrante(const OrdenProduccion& o, const Maquina* m) {
    if (ordenEnSuMaquina(o, m)) return materialDeMaquina(*m);
    if (std::shared_ptr<MaterialDravont> mat = materialPorCodigo(o.materialCodigo)) return mat;
    // Without this test an empty name would match a material whose nombre is empty.
    if (o.materialNombre.isEmpty()) return nullptr;
    for (const auto& mat : std::as_const(materiales))
        if (mat->nombreCompleto() == o.materialNombre || mat->nombre == o.materialNombre) return mat;
    return nullptr;
}

// Completes the order whether or not a leftover finds its material; the result tells only about
// the leftover. With sobrante 0 or below nothing is returned to stock and the result is true.
bool completarOrden(OrdenProduccion& o, const Usuario& usuario, double sobrante, const QString& ubicacion) {
    const std::shared_ptr<Maquina> maquina = maquinaDeOrden(o);
    // Decided once, before the run is emptied, because the conditions, the leftover and the
    // machine's clearing all have to follow the same answer.
    const bool enSuMaquina = ordenEnSuMaquina(o, maquina.get());
    // Another device may end the same run or complete the same order at the same moment.
    nube::Grupo grupo(enSuMaquina ? avisoCorridaCambiada(*maquina, textoIdioma("the completion", "la completación"))
                                  : textoIdioma("order ", "la orden ") + o.numeroOrden +
                                        textoIdioma(" was changed on another device at the same time; the completion was not kept.",
                                                    " se cambió en otro dispositivo al mismo tiempo; la completación no se guardó."));
    grupo.exigir(QStringLiteral("ordenes"), o.id, {QStringLiteral("estado")});
    if (enSuMaquina) grupo.exigirCorrida(maquina->nombre);
    bool devuelto = true;
    // The leftover goes first because materialDelSobrante and the mould code below read the
    // machine's run, which vaciarCorrida clears further down.
    if (sobrante > 0) {
        if (const std::shared_ptr<MaterialDravont> mat = materialDelSobrante(o, maquina.get())) {
            OrigenSobrante origen;
            // When the named machine is not found, the name kept in the order still tells where
            // the leftover came from.
            origen.maquina = maquina ? maquina->nombre : o.maquina.texto();
            origen.modelo = maquina ? maquina->modelo : QString();
            origen.capacidad = maquina ? maquina->capacidadToneladas : 0;
            origen.orden = o.numeroOrden;
            origen.moldeCodigo = enSuMaquina ? maquina->usoMoldeCodigo : o.moldeCodigo.texto();
            devolverSobrante(*mat, origen, usuario, sobrante, ubicacion,
                             QStringLiteral("Leftover returned - order completed. Location: ") + ubicacion);
        } else {
            devuelto = false;
        }
    }
    // A machine that is idle or runs another order is left untouched; only the order is completed
    // then.
    if (enSuMaquina) {
        Maquina& m = *maquina;
        moldesAlRack(m);
        vaciarCorrida(m);
        limpiarPausaYEspera70(m);
        cerrarOperadorMaquina(m, usuario.nombre);
        Nube::guardarMaquina(m);
    }
    o.estado = kCompletada;
    o.completadaEn = escribirIso(FechaHora::ahora());
    o.completadaPor = usuario.nombre;
    Nube::guardarOrden(o);
    return devuelto;
}
