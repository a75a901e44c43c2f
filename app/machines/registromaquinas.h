#pragma once

// The rules of the machines register: the five filters, the under-repair test, the machines
// listed for a search, and what a machine's card says. No widgets.

#include <model/registros.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// The filters, in chip order; each stored word is also the chip's label.
inline const QString kFiltroTodas = QStringLiteral("All");
inline const QString kFiltroEnUso = QStringLiteral("In use");
inline const QString kFiltroPausadas = QStringLiteral("Paused");
inline const QString kFiltroEnReparacion = QStringLiteral("Under repair");
inline const QString kFiltroDisponibles = QStringLiteral("Available");
const QStringList& filtrosMaquinas();

// Waiting for "Machine under repair", or notes that say it is out of service or under repair.
bool _enReparacion(const Maquina& maquina);
// Whether the machine counts under the filter; any unknown filter counts as "All".
bool _pasaFiltro(const Maquina& maquina, const QString& filtro);
// For each filter of filtrosMaquinas(), how many machines of the whole list pass it.
QList<int> conteosPorFiltro();

// What the register lists: the operator's machine of the day alone when `soloDelDia` names
// one (exact name), sorted by name in character-code order, those of the filter, and those
// whose name, brand, model or serial number contains the search (trimmed, any case).
QList<std::shared_ptr<Maquina>> maquinasFiltradas(const QString& busqueda, const QString& filtro,
                                                 const QString& soloDelDia);

// The card's state chip.
enum class EstadoTarjeta { Pausada, EnUso, Esperando, Disponible };
EstadoTarjeta estadoTarjeta(const Maquina& maquina);
QString textoEstadoTarjeta(EstadoTarjeta estado);

// The card's subtitle lines: description, state, operator, production to review.
QStringList lineasTarjeta(const Maquina& maquina, int alertas);
