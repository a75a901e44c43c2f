#pragma once

// What the machine detail screen says, apart from its widgets: the heading, the production
// figures of the run and their texts, the STILL AT MACHINE colour, the shift, correction and
// operator-log lines.

#include <model/consultas.h>
#include <model/registros.h>

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// "Machine " and the name, unless the name's lower-cased form begins with "machine".
QString encabezadoMaquina(const Maquina& maquina);

// The colour of the STILL AT MACHINE value, the first rule that holds: nothing delivered,
// dimmed; nothing left, red; with a requirement, by remaining / required (red up to 0.05,
// amber up to 0.5, green above); without one, green above 20 lb, else amber.
enum class ColorRestante { Tenue, Rojo, Ambar, Verde };
ColorRestante colorRestante(double entregado, double restante, double requerido);
// "<remaining> lb" once something was delivered, else "-".
QString valorRestante(double entregado, double restante);

// The figures of the run's production section, from one pass over the lists.
struct FigurasProduccion {
    Registros registros; // produccionDe(maquina), newest first
    double entregado = 0;
    double consumido = 0;
    double piezas = 0;
    qint64 shots = 0;
    int alertas = 0;
    double restante() const { return entregado - consumido; }
};
FigurasProduccion figurasProduccion(const Maquina& maquina);

// The PIECES MADE value: the pieces made, and " / " and the ordered pieces when there are any.
QString textoPiezasHechas(const Maquina& maquina, double piezas);
// The progress bar's fill, 0 to 1; the line under it ("Order progress: 112% - ...").
double fraccionProgreso(const Maquina& maquina, double piezas);
QString textoProgreso(const Maquina& maquina, double piezas, qsizetype registros);
// The same against `pedidas` pieces ordered (above 0).
double fraccionPiezas(double piezas, qint64 pedidas);
QString textoProgresoPiezas(double piezas, qint64 pedidas, qsizetype registros);
QString textoShots(qint64 shots);
QString textoAlertas(int alertas);

// The newest `cuantos` shift lines of the run, newest first (balance after each record as
// balanceTras gives it), and whether each does not square.
struct LineaTurno {
    std::shared_ptr<RegistroProduccion> registro;
    QString texto;
    bool noCuadra = false;
};
QList<LineaTurno> lineasTurno(const Maquina& maquina, const FigurasProduccion& figuras, int cuantos = 6);
// The text of one shift line: shift, time, shots, pieces, scrap and its reason, pounds used,
// the balance when given, the operator, who entered it and when (with `conEntrada`), and the
// does-not-square mark.
QString textoLineaTurno(const RegistroProduccion& registro, std::optional<double> balance, bool conEntrada);

// One line of the correction log.
QString lineaEdicion(const EdicionTurno& edicion);

// The operator events of the machine (exact name), newest first.
QList<std::shared_ptr<EventoOperador>> eventosDeMaquina(const QString& nombre);
// The label of an event code; an unknown code is given back as it is.
QString etiquetaEventoOperador(const QString& evento);
// One line of the operator log.
QString lineaEventoOperador(const EventoOperador& evento);

// The machine has shift records on any order (the History tile's condition: its run history
// is not empty).
bool tieneHistorial(const QString& nombre);
