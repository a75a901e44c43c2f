#pragma once

// The rules of the moulds register, apart from its widgets: the status words and colours,
// who may edit or move a mould, the moulds listed for a search and a status filter, the racks
// of the grouped view, the card's lines, what a status change needs, and the checks and
// writes of the mould dialog.

#include <model/registros.h>

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// The stored status words, also the labels of chips, menus and status buttons.
inline const QString kMoldeEnRack = QStringLiteral("In rack");
inline const QString kMoldeEnMaquina = QStringLiteral("On machine");
inline const QString kMoldeMantenimiento = QStringLiteral("Maintenance");
inline const QString kFiltroMoldesTodos = QStringLiteral("All");
const QStringList& estadosMolde();   // the three words, in menu order
const QStringList& filtrosMoldes();  // "All" and the three words, in chip order

// "On machine" green, "Maintenance" orange, anything else navy.
QColor colorEstadoMolde(const QString& estado);

bool puedeEditarMoldes(const Usuario& usuario);      // administrators and "Editor"
bool puedeCambiarEstadoMolde(const Usuario& usuario); // those and "Mechanic"

// The moulds of listaMoldes, in list order, of the filter (exact status, "All" for every
// one) whose code, name, number, client, machine or rack contains the search (trimmed, any case).
QList<std::shared_ptr<Molde>> moldesFiltrados(const QString& busqueda, const QString& filtro);
// The distinct racks of the moulds, exact texts, the empty one included, in code-unit order.
QStringList _racksDe(const QList<std::shared_ptr<Molde>>& moldes);
// The heading of a rack's group.
QString tituloRack(const QString& rack);

// The card's title and subtitle lines.
QString tituloTarjetaMolde(const Molde& molde);
QStringList lineasTarjetaMolde(const Molde& molde);

// What moving a mould to a status needs before it is written.
enum class PasoEstadoMolde {
    Nada,             // already in that status: nothing changes
    PreguntarRack,    // to the rack while it names a machine: ask first
    SinMaquinas,      // to a machine with none registered: say so, nothing changes
    ElegirMaquina,    // to a machine: choose which
    Directo,          // at once
};
PasoEstadoMolde pasoEstadoMolde(const Molde& molde, const QString& estado);
// The status and machine text set and the mould written; the snack bar's text.
void fijarEstadoMolde(Molde& molde, const QString& estado, const QString& maquina);
QString textoEstadoCambiado(const Molde& molde);

// The dialog's values as typed.
struct DatosMolde {
    QString codigo;
    QString nombre;
    QString numeroMolde;
    QString cliente;
    QString maquina;
    QString cavidades;
    QString rack;
    QString posicion;
    QString estado = kMoldeEnRack;
    QString notas;
};

// The checks of Save for a new mould (none) or the edited one: the error line, or the
// values to keep.
struct RevisionMolde {
    QString error;
    Molde valores; // every field the dialog writes
};
RevisionMolde revisarMolde(const DatosMolde& datos, const Molde* editado);

// Two codes the store would keep in one document ("A/1" and "A-1").
bool mismoDocumentoMolde(const QString& a, const QString& b);

// A new mould from checked values, appended to listaMoldes and written.
std::shared_ptr<Molde> guardarMoldeNuevo(const Molde& valores, const Usuario& usuario);
// The checked values set in place (its author and photos stay) and written; a new code
// that gives another document deletes the old one and writes the photos under the new code.
void guardarMoldeEditado(Molde& molde, const Molde& valores);
