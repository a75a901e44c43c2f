#pragma once

// The machine set-up after a stock-out, without widgets: reading the "Mark in use" form,
// filling it from a chosen order, and the steps that follow the user's confirmation.

#include <model/registros.h>

#include <QString>
#include <memory>
#include <optional>

// The editable texts of the "Mark in use" dialog.
struct FormularioMarcarEnUso {
    QString orden;
    QString parteNumero;
    QString parteNombre;
    QString cliente;
    QString po;
    QString lote;
    QString piezas;
    QString ciclo;
    QString cavidades;
    QString disparo;
    QString requerido;
    QString workCenter;
    QString nota;
};

// The form as the set-up takes it: the order number is the one delivered by the stock-out
// when it has one, texts are trimmed, pieces and cavities are whole numbers (0 when they do
// not read as one, "1,000" included), the required pounds a number (0 when unreadable).
struct DatosMarcarEnUso {
    QString orden;
    QString parteNumero;
    QString parteNombre;
    QString cliente;
    QString po;
    QString lote;
    qint64 piezas = 0;
    QString ciclo;
    qint64 cavidades = 0;
    QString disparo;
    double requerido = 0;
    QString workCenter;
    QString nota;
};
DatosMarcarEnUso leerMarcarEnUso(const FormularioMarcarEnUso& f, const QString& ordenEntregada);

// The initial text of the required-pounds field.
QString requeridoInicial(std::optional<double> ordenRequiere);

// The order search: an order with the delivered number (trimmed, case-folded) fills the
// order sheet's fields (required pounds, work centre and note stay) and gives no error;
// any other order changes nothing and gives the error line.
std::optional<QString> llenarDesdeOrden(FormularioMarcarEnUso& f, const OrdenProduccion& o,
                                        const QString& ordenEntregada);

// What the follow-up questions settled.
struct DecisionMontaje {
    std::shared_ptr<OrdenProduccion> orden; // the existing order of that number, or null
    QString otraMaquina;                    // another machine that runs the order, or empty
    bool compartida = false;
    QString autorizador;
    std::optional<QString> vigilante; // the watcher of an automatic machine
};

// The steps once everything is settled, in one go: the new mould (when `molde` is null and
// `moldeNuevo` is not empty), the machine's run, the mould placed, the watcher's event, the
// order created or brought up to date. Writes, in this order: the other machines that lose
// the mould, the mould, the machine, the operator event, the order.
void aplicarMontaje(Maquina& maquina, const Usuario& usuario, const MaterialDravont& material,
                    std::shared_ptr<Molde> molde, const QString& moldeNuevo, const DatosMarcarEnUso& d,
                    const DecisionMontaje& decision);
