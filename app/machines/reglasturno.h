#pragma once

// The rules of a shift production registration, without widgets: the shift and production
// date of the moment the form opens, the reading of the typed figures, the five checks, the
// totals line and the record a registration writes.

#include <model/fechahora.h>
#include <model/registros.h>

#include <QString>

// The shift of a moment and the production date it counts for: a "3rd" shift before 06:00
// belongs to the day before. fechaHora is that date at the shift's start hour (06:00, 14:00
// or 22:00, local); fecha is its year-month-day text; horaInicio its hh:mm.
struct TurnoDeProduccion {
    QString turno;
    FechaHora fechaHora;
    QString fecha;
    QString horaInicio;
};
TurnoDeProduccion turnoDeProduccion(const FechaHora& momento);

// The form's inputs as typed.
struct EntradaTurno {
    QString operador, shots, disparo, cavidades, scrap, razon, horaFin;
};

// The run's values that lock inputs: grams above 0 lock the shot weight, cavities above 0
// lock the cavities.
struct CandadosTurno {
    double gramos = 0;
    qint64 cavidades = 0;
    bool disparoDeOrden() const { return gramos > 0; }
    bool cavidadesDeOrden() const { return cavidades > 0; }
};

// The figures a save reads: shots a whole number, the rest 0 when unreadable; locked values
// from the run.
struct CifrasTurno {
    qint64 shots = 0;
    double disparoGramos = 0;
    qint64 cavidades = 0;
    double scrap = 0;
};
CifrasTurno leerCifrasTurno(const EntradaTurno& entrada, const CandadosTurno& candados);

// The first check that fails, in order (shots, shot weight, cavities, scrap range, scrap
// cause), as its message; empty when the figures may be saved.
QString errorTurno(const CifrasTurno& cifras, const QString& razon);

// What the form shows while typing, from the inputs as typed (unreadable counts as 0): the
// totals line, and whether the scrap is above shots x cavities.
QString lineaTotalesTurno(const EntradaTurno& entrada);
bool scrapExcedeTurno(const EntradaTurno& entrada);

// The material of the machine's run: the code of the newest "OUT" movement of its order to
// this machine; empty when there is none.
QString materialDeCorrida(const Maquina& maquina);

// The record a save writes (docId empty; the caller sets that of the last attempt).
RegistroProduccion registroDeTurno(const Maquina& maquina, const TurnoDeProduccion& turno, const CifrasTurno& cifras,
                                   const EntradaTurno& entrada, const QString& usuario, const FechaHora& ahora);
