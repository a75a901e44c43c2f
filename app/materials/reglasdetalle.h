#pragma once

// The rules of the material detail screen, without widgets: what it shows is derived from the
// material record and the process-wide lists at each redraw.

#include <model/registros.h>

#include <QList>
#include <QPair>
#include <QString>
#include <memory>

using Movimientos = QList<std::shared_ptr<Movimiento>>;
using FilasTarjeta = QList<QPair<QString, QString>>;

// The colour of an "At M" line: pounds still at the machine against its requirement.
enum class NivelEnMaquina { Rojo, Ambar, Verde };
NivelEnMaquina nivelEnMaquina(double libras, double requerido);

// Low stock: a minimum above 0 and the stock at or below it.
bool stockBajo(const MaterialDravont& material);

// Rights of the screen by role: edit, photos, temperature and stock buttons; deletion.
bool puedeEditarDetalle(const QString& rol);
bool puedeEliminarMaterial(const QString& rol);

// The material's movements (exact code), in list order (newest first).
Movimientos movimientosDeMaterial(const QString& codigo);
// How many of them are of the kind.
int contarTipo(const Movimientos& movs, const QString& tipo);
// Of the kind, in list order.
Movimientos movimientosDeTipo(const Movimientos& movs, const QString& tipo);

// The usage history: stock-outs to a machine, newest first, one per machine, mould and order.
QString claveUso(const Movimiento& m);
Movimientos historialUso(const Movimientos& movs);

// The rows of a movement card and of a usage-history card (empty values left out).
FilasTarjeta filasMovimiento(const Movimiento& m);
FilasTarjeta filasUso(const Movimiento& m);
// The same with the mould row's text given (textoMolde of the movement's mould code).
FilasTarjeta filasUso(const Movimiento& m, const QString& molde);
// The kind's name on a movement card.
QString nombreTipoMovimiento(const QString& tipo);
// The history dialog's title for a kind.
QString tituloHistorial(const QString& tipo);
