/*
 * Checks whether a run may be loaded and brings machines, moulds and orders in step with it,
 * without opening a dialog. The checks walk the shared lists and compare names and order numbers
 * through `normal`, while mould codes, roles and states are compared exactly. The functions that
 * save change the object in memory first and then hand it to Nube. They do not repeat the checks,
 * so a caller must settle a closed order, a shared order or a mould transfer before using them.
 */
#include "corrida.h"

#include "contadorcodigo.h"

#include <cloud/nube.h>
#include <model/contrasena.h>
#include <model/disparo.h>
#include <model/fechahora.h>
#include <model/listas.h>
#include <model/texto.h>
#include <shell/idioma.h>
#include <shell/roles.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kGramosPorLibra = 453.592;

QString normal(const QString& s) {
    return minusculas(recortar(s));
}

// A value handed in counts only when it is a real amount.
bool positivo(double v) {
    // NaN and infinity both fail, so neither can end up as an amount in a stored order.
    return std::isfinite(v) && v > 0;
}

// An empty value means "not entered" and leaves what the order already holds.
void siNoVacio(TextoCompartido& campo, const QString& valor) {
    if (!valor.isEmpty()) campo = valor;
}

} // namespace

double librasDeCorrida(double requerido, double gramos, qint64 piezas) {
    if (positivo(requerido)) return requerido;
    if (!positivo(gramos) || piezas < 1) return 0;
    // 1000 pieces of 45.3592 g are 45359.2 g, which gives 100 lb.
    const double lb = double(piezas) * gramos / kGramosPorLibra;
    // The product of two finite numbers can still overflow to infinity; that counts as unknown, 0.
    return std::isfinite(lb) ? lb : 0;
}

std::optional<QString> ordenEnOtraMaquina(const QString& numeroOrden, const QString& estaMaquina) {
    const QString orden = normal(numeroOrden);
    // Without this, an empty number would match a machine in use that has no order noted.
    if (orden.isEmpty()) return std::nullopt;
    const QString esta = normal(estaMaquina);
    for (const auto& m : listaMaquinas) {
        // The machine being loaded is skipped, so its own run is no conflict. " PRESS 4 " and
        // "Press 4" count as the same machine.
        if (normal(m->nombre) == esta || !m->enUso) continue;
        if (normal(m->usoOrden) == orden) return m->nombre;
    }
    return std::nullopt;
}

std::shared_ptr<Usuario> usuarioQueDecide(const QString& nombreEscrito, const QString& claveEscrita) {
    const QString nombre = normal(nombreEscrito);
    // A name match with a wrong password does not end the search, so of two users with the same
    // name the one whose password fits is found.
    for (const auto& u : listaUsuarios)
        if (normal(u->nombre) == nombre && verificarContrasena(*u, claveEscrita).esCorrecta()) return u;
    return nullptr;
}

std::optional<QString> administradorQueAutoriza(const QString& nombreEscrito, const QString& claveEscrita) {
    const std::shared_ptr<Usuario> u = usuarioQueDecide(nombreEscrito, claveEscrita);
    if (!u || !esAdminRol(u->rol)) return std::nullopt;
    return u->nombre;
}

QString textoOrdenYaCorriendo(const QString& numeroOrden, const QString& otraMaquina) {
    return textoIdioma(
        QStringLiteral("Order #") + numeroOrden + QStringLiteral(" is already running on ") + otraMaquina +
            QStringLiteral(". Only a supervisor or administrator can authorize running it on two "
                           "machines at the same time."),
        QStringLiteral("La orden #") + numeroOrden + QStringLiteral(" ya está corriendo en la ") +
            otraMaquina +
            QStringLiteral(". Solo un supervisor o administrador puede autorizar que corra en dos "
                           "máquinas a la vez."));
}

// Meant for orders that are already closed: the Spanish text calls every state other than
// "Completed" cancelled, while the English one shows the stored state.
QString textoOrdenCerrada(const OrdenProduccion& o) {
    return textoIdioma(
        QStringLiteral("Order #") + o.numeroOrden + QStringLiteral(" is ") + o.estado +
            QStringLiteral(" and cannot be loaded again. Nothing was saved. Create a new order if this "
                           "work has to run again."),
        QStringLiteral("La orden #") + o.numeroOrden + QStringLiteral(" está ") +
            (o.estado == QLatin1String("Completed") ? QStringLiteral("completada")
                                                    : QStringLiteral("cancelada")) +
            QStringLiteral(" y no se puede cargar otra vez. No se guardó nada. Crea una orden nueva si "
                           "este trabajo tiene que correr de nuevo."));
}

QString textoMoldeEnUso(const Molde& molde, const QString& maquinaReceptora) {
    return textoIdioma(
        QStringLiteral("Mold ") + molde.codigo + QStringLiteral(" is already on machine ") + molde.maquina +
            QStringLiteral(". Transfer it to machine ") + maquinaReceptora + u'?',
        QStringLiteral("El molde ") + molde.codigo + QStringLiteral(" ya está en la máquina ") +
            molde.maquina + QStringLiteral(". ¿Transferirlo a la máquina ") + maquinaReceptora + u'?');
}

bool moldeEnOtraMaquina(const Molde* molde, const QString& maquinaReceptora) {
    return molde && molde->estado == QLatin1String("On machine") && !molde->maquina.isEmpty() &&
           normal(molde->maquina) != normal(maquinaReceptora);
}

QList<std::shared_ptr<Usuario>> candidatosVigilante() {
    QList<std::shared_ptr<Usuario>> r;
    for (const auto& u : listaUsuarios)
        if (u->rol == QLatin1String("Operator")) r.append(u);
    // Sorts the local list, not listaUsuarios. Users with equal names keep their list order, and
    // by character code "Z" comes before "a".
    std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a->nombre < b->nombre; });
    return r;
}

// Does not save: the caller has to write the machine afterwards for this to last.
void limpiarPausaYEspera70(Maquina& m) {
    m.pausada = false;
    m.pausaMotivo.clear();
    m.pausaDetalle.clear();
    m.pausaDesde.clear();
    m.pausaCorta = false;
    m.pausaCortaMotivo.clear();
    m.pausaCortaDesde.clear();
    m.esperaMotivo.clear();
    m.esperaNota.clear();
    m.esperaDesde.clear();
}

void limpiarMoldeDeOtrasMaquinas70(const Molde& molde, const QString& maquinaQueLoTiene) {
    const QString la = normal(maquinaQueLoTiene);
    // A copy: a write never changes the list, but the walk must not depend on that.
    const QList<std::shared_ptr<Maquina>> maquinas = listaMaquinas;
    for (const auto& m : maquinas) {
        if (normal(m->nombre) == la || m->usoMoldeCodigo != molde.codigo) continue;
        m->usoMoldeCodigo.clear();
        Nube::guardarMaquina(*m);
    }
}

void montarMoldeEnMaquina(Molde& molde, const QString& maquina) {
    // The other machines let go of the mould before it is placed. The receiving machine's own
    // usoMoldeCodigo is not set here.
    limpiarMoldeDeOtrasMaquinas70(molde, maquina);
    molde.estado = QStringLiteral("On machine");
    molde.maquina = maquina;
    molde.rack.clear();
    molde.posicion.clear();
    Nube::guardarMolde(molde);
}

void sincronizarOrdenExistente70(OrdenProduccion& o, const CorridaACargar& c) {
    // An order that is not shared moves to this machine. A shared one keeps the machine it names;
    // if it names none, it gets the one already running it, and this machine only when that is
    // unknown too.
    if (!c.compartida)
        o.maquina = c.estaMaquina;
    else if (o.maquina.isEmpty())
        o.maquina = c.otraMaquina.isEmpty() ? c.estaMaquina : c.otraMaquina;

    siNoVacio(o.moldeCodigo, c.moldeCodigo);
    siNoVacio(o.materialCodigo, c.materialCodigo);
    siNoVacio(o.materialNombre, c.materialNombre);
    siNoVacio(o.cliente, c.cliente);
    siNoVacio(o.parteNumero, c.parteNumero);
    siNoVacio(o.parteNombre, c.parteNombre);
    siNoVacio(o.po, c.po);
    siNoVacio(o.lote, c.lote);
    siNoVacio(o.ciclo, c.ciclo);
    // Zero stands for "not entered", so it must not wipe the stored count.
    if (c.piezas > 0) o.cantidadPiezas = c.piezas;
    if (c.cavidades > 0) o.cavidades = c.cavidades;

    const double gramos = disparoEnGramos(c.disparo);
    if (positivo(gramos)) o.disparoGramos = gramos;
    // Worked out from this run's values alone, not from pieces or grams stored in the order. If
    // they give no amount, the stored requirement stays.
    const double lb = librasDeCorrida(c.requerido, gramos, c.piezas);
    if (positivo(lb)) o.requeridoLb = lb;

    // Set whatever the state was before, so closed orders must be turned away earlier. The
    // completion and release marks are cleared below, or a running order would still carry them.
    o.estado = QStringLiteral("Running");
    o.cargadaEn = escribirIso(FechaHora::ahora());
    o.cargadaPor = c.usuario;
    o.completadaEn.clear();
    o.completadaPor.clear();
    o.completadaMotivo.clear();
    o.liberadaMotivo.clear();
    o.liberadaPor.clear();
    o.liberadaEn.clear();
    Nube::guardarOrden(o);
}

QString _siguienteCodigoMolde(const QString& texto) {
    QString prefijo;
    for (const QChar ch : mayusculas(recortar(texto))) {
        // "Tapa 20" gives "TA" and "7x" gives "X". Accented letters and "Ñ" lie outside A-Z and
        // are passed over.
        if (ch >= u'A' && ch <= u'Z') prefijo += ch;
        if (prefijo.size() == 2) break;
    }
    if (prefijo.isEmpty()) prefijo = QStringLiteral("MO");
    QStringList codigos;
    codigos.reserve(listaMoldes.size());
    for (const auto& m : listaMoldes)
        codigos.append(m->codigo);
    // With TA0001 and TA0003 taken, the result is TA0002. The code is not reserved: until a mould
    // with it is in listaMoldes, another call gives the same one.
    return primerCodigoLibre(prefijo, 1, idsDeCodigos(codigos));
}
