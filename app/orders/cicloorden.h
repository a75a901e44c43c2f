#pragma once

// One production order apart from its screen: its figures from the in-memory lists, the rows
// and shift lines its detail screen shows, and the changes and writes of its life cycle (send
// to a machine, cancel, complete).

#include "reglasordenes.h"

#include <machines/resumenmaquina.h>
#include <model/consultas.h>
#include <model/registros.h>

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// Sums over the order's shift records (exact order number, any machine) and over the "OUT"
// movements of its number (any machine and material).
qint64 shotsDeOrden(const OrdenProduccion& orden);
double consumidoDeOrden(const OrdenProduccion& orden);
double entregadoAOrden(const OrdenProduccion& orden);

// The machine the order names (maquinaPorNombre); none when it names none.
std::shared_ptr<Maquina> maquinaDeOrden(const OrdenProduccion& orden);

// The production panel's figures, from one pass over each list. An order that names no machine
// has none: 0 everywhere and no records.
struct FigurasOrden {
    Registros registros; // produccionDeOrden, newest first
    double entregado = 0;
    double consumido = 0;
    double piezas = 0;
    qint64 shots = 0;
    double restante() const { return entregado - consumido; }
};
FigurasOrden figurasOrden(const OrdenProduccion& orden);

// The rows of the order's data card that have a value, in screen order. The material row has
// the key "material"; the others their English label.
struct FilaOrden {
    QString clave;
    QString etiqueta;
    QString valor;
};
QList<FilaOrden> filasOrden(const OrdenProduccion& orden);

// The PIECES MADE value: the pieces made, and " / " and the ordered pieces when there are any.
QString textoPiezasOrden(const OrdenProduccion& orden, double piezas);
// The newest `cuantos` shift lines of the order (no balance, nor who entered them).
QList<LineaTurno> lineasTurnoOrden(const FigurasOrden& figuras, int cuantos = 6);

// ---- life cycle

// The state the order has now in listaOrdenes: the state of that very record, or of the one
// with its id; none when the order is no longer in the list.
std::optional<QString> estadoActualOrden(const OrdenProduccion& orden);

// A notice that ends an action: its title and text (English).
struct AvisoOrden {
    QString titulo;
    QString texto;
};
AvisoOrden avisoMaquinaNoEncontrada(const QString& nombre);
std::optional<AvisoOrden> avisoMaquinaEnUso(const Maquina& maquina);
// The mould is "On machine" on another machine (exact names). A mould "On machine" that names
// no machine is held by none and does not stop the send.
std::optional<AvisoOrden> avisoMoldeEnOtraMaquina(const Molde* molde, const Maquina& maquina);

// The mould of the order (moldePorCodigo of its code); none without a code.
std::shared_ptr<Molde> moldeDeOrdenEnviada(const OrdenProduccion& orden);

// What the questions of a send settled.
struct EnvioOrden {
    QString otraMaquina; // another machine that runs the order: the run is shared
    QString autorizador;
    std::optional<QString> vigilante;
    bool compartida() const { return !otraMaquina.isEmpty(); }
};
// The order loaded on the machine: its run fields, the watcher, the mould mounted, the order
// running. Writes, in this order: the other machines that carried the mould, the mould, the
// machine, the watcher's event, the order.
void enviarOrdenAMaquina(OrdenProduccion& orden, Maquina& maquina, const Usuario& usuario,
                         const EnvioOrden& envio);

// "Canceled" and written; nothing else changes.
void cancelarOrden(OrdenProduccion& orden);
QString textoCancelarOrden(const OrdenProduccion& orden);

// The machine exists, is in use and runs the order's number (trimmed, case-folded).
bool ordenEnSuMaquina(const OrdenProduccion& orden, const Maquina* maquina);

// The material a completion's leftover goes back to: the run's material while the order is on
// its machine, else the order's by code, else by full name or name (exact).
std::shared_ptr<MaterialDravont> materialDelSobrante(const OrdenProduccion& orden, const Maquina* maquina);

// The completion: the leftover back to stock (when above 0 and its material is found), and,
// while the order is on its machine, the moulds back in the rack, the run, its stop, pause and
// waiting cleared and its operator's run ended; the order completed. Writes, in this order:
// material, movement, moulds, operator event, machine, order. False when a leftover found no
// material to go back to.
bool completarOrden(OrdenProduccion& orden, const Usuario& usuario, double sobrante,
                    const QString& ubicacion);
