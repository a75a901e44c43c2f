#pragma once

// The rules that every path loading a production run onto a machine shares (the stock-out's
// machine set-up, mark in use, send to machine, ...), without widgets. The dialogs that go
// with them are in reglascorrida.h.

#include <model/registros.h>

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The stored name of the first machine in use, other than `estaMaquina`, that runs the order
// (names and order numbers trimmed and case-folded); none for an empty order number.
std::optional<QString> ordenEnOtraMaquina(const QString& numeroOrden, const QString& estaMaquina);

// The user whose typed name and password decide a shared-order authorisation: the first of
// listaUsuarios whose trimmed, case-folded name equals the typed name (trimmed) and whose
// password passes verificarContrasena (exactly as typed); null when none.
std::shared_ptr<Usuario> usuarioQueDecide(const QString& nombreEscrito, const QString& claveEscrita);
// The authorising administrator's stored name: the deciding user's, when that user is an
// administrator; none otherwise (no further user is tried).
std::optional<QString> administradorQueAutoriza(const QString& nombreEscrito, const QString& claveEscrita);

// The texts of the run-loading dialogs, in the interface language.
QString textoOrdenYaCorriendo(const QString& numeroOrden, const QString& otraMaquina);
QString textoOrdenCerrada(const OrdenProduccion& orden);
QString textoMoldeEnUso(const Molde& molde, const QString& maquinaReceptora);

// Taking the mould onto `maquinaReceptora` means taking it off another machine: a mould is
// given, is exactly "On machine", names a machine, and that machine is not the receiving one
// (trimmed, case-folded).
bool moldeEnOtraMaquina(const Molde* molde, const QString& maquinaReceptora);

// The users who may watch an automatic machine: role exactly "Operator", by name in
// character-code order.
QList<std::shared_ptr<Usuario>> candidatosVigilante();

// Clears the machine's stop, short pause and waiting fields, in memory only.
void limpiarPausaYEspera70(Maquina& maquina);

// Every machine but `maquinaQueLoTiene` (trimmed, case-folded) whose usoMoldeCodigo is
// exactly the mould's code loses it and is written; nothing else of it changes.
void limpiarMoldeDeOtrasMaquinas70(const Molde& molde, const QString& maquinaQueLoTiene);

// The mould goes onto the machine: off every other machine that runs it (each written), then
// "On machine" there with no rack or position, and written.
void montarMoldeEnMaquina(Molde& molde, const QString& maquina);

// The run being loaded, as the caller hands it to sincronizarOrdenExistente70. Passed by
// field name: the callers list these values in different orders.
struct CorridaACargar {
    QString estaMaquina;     // the machine being loaded
    QString otraMaquina;     // another machine that already runs the order; empty when none
    bool compartida = false; // an administrator allowed the order on two machines
    QString moldeCodigo;
    QString materialCodigo;
    QString materialNombre; // the material's full name
    QString cliente;
    QString parteNumero;
    QString parteNombre;
    QString po;
    QString lote;
    QString ciclo;
    qint64 piezas = 0;    // 0 when not entered
    qint64 cavidades = 0; // 0 when not entered
    QString disparo;      // the typed shot weight, e.g. "12.5 g"
    double requerido = 0; // lb; 0 when not entered
    QString usuario;      // the signed-in user
};

// The pounds a run needs: the typed requirement when it is a real amount, else the pieces
// times the shot grams in pounds (cavities play no part), else 0.
double librasDeCorrida(double requerido, double gramos, qint64 piezas);

// The existing order takes over the run being loaded, is set running and is written.
void sincronizarOrdenExistente70(OrdenProduccion& orden, const CorridaACargar& corrida);

// A new mould code from a typed mould name: up to two letters A-Z of it ("MO" when none),
// then the lowest free counter of four digits, skipping every code whose document is taken.
QString _siguienteCodigoMolde(const QString& texto);
