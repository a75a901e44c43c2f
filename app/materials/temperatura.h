#pragma once

// A material's drying temperature: the request to the outside research assistant KAV and
// the temperature entered by hand from the manufacturer's datasheet. The material detail
// screen runs them on the material it shows; each ends at once when that screen has left
// the navigator meanwhile.

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

// ---- Rules (no widgets) ----

// What the research lacks, in order, as fixed English items: the photo, the name, the grade,
// the supplier (texts empty after trimming count as missing).
QStringList faltantesInvestigacion(const MaterialDravont& material);
// The notice's text for the items lacking.
QString textoFaltantes(const QStringList& faltantes);
// A typed temperature: the trimmed text as a number greater than 0, else none.
std::optional<double> leerTemperaturaManual(const QString& texto);
// The note line of a manual temperature (Spanish in both languages).
QString lineaNotaTemperatura(double temperatura);
// The material's note after a manual temperature: its trimmed note, a line break and the
// note line; the note line alone when the note is blank.
QString notaConTemperatura(const QString& nota, double temperatura);

// ---- Screen actions ----
// `pantalla` is the detail screen; dialogs and notices go over the window. Each yields true
// when the material was changed in memory (the caller redraws).

// Checks the record holds what the research needs; then offers the request or the manual entry.
QCoro::Task<bool> _investigarTemperatura(QWidget* pantalla, std::shared_ptr<MaterialDravont> material,
                                         std::shared_ptr<Usuario> usuario);
// Offers the request to KAV or the manual entry and carries out the choice.
QCoro::Task<bool> _dialogoInvestigar(QWidget* pantalla, std::shared_ptr<MaterialDravont> material,
                                     std::shared_ptr<Usuario> usuario);
// The manual entry: sets tempSecado and the note line, then writes the material.
QCoro::Task<bool> _ingresarTemperaturaManual(QWidget* pantalla, std::shared_ptr<MaterialDravont> material,
                                             std::shared_ptr<Usuario> usuario);
