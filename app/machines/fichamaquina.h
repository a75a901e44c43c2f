#pragma once

// The rules of the machine dialog, apart from its widgets: the checks of Save and the writes
// of a new machine, an edit and a rename.

#include <model/registros.h>

#include <QString>
#include <memory>

// The values as typed in the dialog.
struct DatosMaquina {
    QString nombre;
    QString marca;
    QString modelo;
    QString capacidad;
    QString anio;
    QString numeroSerie;
    QString notas;
    QString modoTrabajo = QStringLiteral("operador");
};

// Two machine names that would be taken for one machine: equal ignoring case, or giving the
// same document id ignoring case ("M/1" and "m-1").
bool mismoNombreMaquina(const QString& a, const QString& b);

// A machine in use keeps its name: its run's records, deliveries and order name it.
bool nombreBloqueado(const Maquina* editada);
QString textoNombreBloqueado();

// The checks of Save for a new machine (none) or the edited one. On success the values to
// keep (name trimmed and in capitals, the others trimmed; capacity and year 0 when they do
// not read as numbers); otherwise the error line.
struct RevisionMaquina {
    QString error;
    QString nombre;
    QString marca;
    QString modelo;
    double capacidadToneladas = 0;
    qint64 anio = 0;
    QString numeroSerie;
    QString notas;
    QString modoTrabajo;
};
RevisionMaquina revisarMaquina(const DatosMaquina& datos, const Maquina* editada);

// A new machine from checked values, appended to listaMaquinas and written. Only an
// administrator chooses the work mode; anybody else's machine runs with an operator.
std::shared_ptr<Maquina> guardarMaquinaNueva(const RevisionMaquina& valores, const Usuario& usuario);

// The checked values applied to the machine in place and written. A rename deletes the old
// document and photo set and writes the photos under the new name, unless both names give one
// document id, whose document the new write has just replaced. The work mode changes only for
// an administrator and a machine that is not in use.
void guardarMaquinaEditada(Maquina& maquina, const RevisionMaquina& valores, const Usuario& usuario);
