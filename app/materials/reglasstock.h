#pragma once

// The rules of the stock-in and stock-out dialogs, without widgets: reading the inputs, the
// checks of Save with their confirmations, and what a saved movement changes and writes.

#include <model/fechahora.h>
#include <model/registros.h>

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// A typed quantity in pounds: a decimal number (C locale, no thousands separators, blanks
// around it allowed) that is finite and greater than 0; none otherwise.
std::optional<double> leerCantidadStock(const QString& texto);
inline const QString kCantidadInvalida = QStringLiteral("Enter a valid quantity");

// The mould a typed text names: trimmed and case-folded, first a code match anywhere in
// listaMoldes, then a mould-number match; none for an empty text.
std::shared_ptr<Molde> buscarMolde(const QString& texto);
// The moulds whose code, number, name or client contains the text (trimmed, case-folded), in
// list order; every mould for an empty text.
QList<std::shared_ptr<Molde>> filtrarMoldes(const QString& texto);

// A status line under an input of the stock-out and the colour it is shown in.
struct LineaEstado {
    enum Tono { Tenue, Rojo, Verde, Naranja };
    QString texto;
    Tono tono = Tenue;
};
LineaEstado estadoMaquinaSalida(const QString& maquinaEscrita);
LineaEstado estadoMoldeSalida(const QString& moldeEscrito, const QString& maquinaEscrita);
// The row texts of a mould in the stock-out's mould list.
QString tituloMoldeSalida(const Molde& m);
LineaEstado subtituloMoldeSalida(const Molde& m, const QString& maquinaEscrita);

// What the stock-out dialog holds when Save is pressed.
struct FormularioSalida {
    QString tipo = QStringLiteral("OUT"); // "OUT" or "TRANSFER"
    QString cantidad;
    QString maquina;
    QString molde;
    QString destino;
    QString orden;
    QString requiere;
};

// The confirmations given in one stock-out dialog. Each holds only for what it was given
// for: a low-stock answer for quantities up to the one confirmed, the mould transfer for that
// mould, the machine it was on and the machine it goes to.
struct ConfirmacionesSalida {
    std::optional<double> stockBajoHasta;
    std::optional<double> requiereHasta;
    struct Transferencia {
        QString molde; // the mould's code
        QString desde; // the machine it was on
        QString hacia; // the machine input it was confirmed for (trimmed)
    };
    std::optional<Transferencia> transferencia;

    // The transfer confirmed covers this mould going to this machine.
    bool cubreTransferencia(const Molde& molde, const QString& maquina) const;
};

// The values taken at a successful Save (texts trimmed).
struct ValoresSalida {
    QString tipo;
    double cantidad = 0;
    QString maquina;
    QString molde;
    QString destino;
    QString orden;
    double requiere = 0;
};

// The outcome of one pass of the Save checks: a refusal, a question to ask (accepting it
// gives `siAcepta` and the checks run again; declining shows `rechazo`), or the values.
struct RevisionSalida {
    QString error;
    struct Pregunta {
        QString titulo;
        QString mensaje;
        QString confirmar;
        QString rechazo;
        ConfirmacionesSalida siAcepta;
    };
    std::optional<Pregunta> pregunta;
    std::optional<ValoresSalida> valores;
};
RevisionSalida revisarSalida(const FormularioSalida& f, const ConfirmacionesSalida& c,
                             const MaterialDravont& material);

// An order that can no longer receive material or be loaded: exactly "Completed" or "Canceled".
bool ordenCerrada(const OrdenProduccion* o);

// The refusals of a stock-out that have a Spanish form, in the interface language.
QString textoMaquinaOcupada(const Maquina& m, const QString& orden);
QString textoOrdenCerradaSalida(const OrdenProduccion& o);
// "[Mold transferred from machine A to machine B — confirmed by the user.]"
QString notaTransferencia(const QString& desde, const QString& hacia);

// Save of the stock-in: the stock grows, an "IN" movement goes to the head of movimientos,
// the material and then the movement are written.
std::shared_ptr<Movimiento> aplicarEntrada(MaterialDravont& material, const Usuario& usuario,
                                           double cantidad);

// What the stock-out leaves to the machine set-up: an idle registered machine, the mould the
// input names (none when it names none) and whether the transfer question was answered for it.
struct SalidaHecha {
    std::shared_ptr<Movimiento> movimiento;
    std::shared_ptr<Maquina> maquinaPorConfigurar;
    std::shared_ptr<Molde> molde;
    bool transferenciaConfirmada = false;
};
// Save of the stock-out: the stock falls; for "OUT" to anything but an idle registered
// machine the mould (created when unknown) is placed on the machine input, and a registered
// machine in use takes the new material and mould; the movement joins movimientos; writes in
// the order: machines that lost the mould, the mould, the machine in use, the material, the
// movement.
SalidaHecha aplicarSalida(MaterialDravont& material, const Usuario& usuario, const ValoresSalida& v,
                          const ConfirmacionesSalida& c, const FechaHora& abierto);

// The machine just set up stays paused for want of an operator; written.
void pausarSinOperador(Maquina& maquina);

// A mould that a stock-out or its set-up creates from a typed text that names none: a new
// code from the text, the text as name and mould number, already "On machine" on `maquina`;
// appended at the end of listaMoldes (not written here).
std::shared_ptr<Molde> crearMoldeEnMaquina(const QString& texto, const QString& maquina,
                                           const QString& creadoPor);
