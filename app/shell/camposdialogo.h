#pragma once

// Small parts of the form dialogs (records, stock, the machine set-up): labelled inputs in a
// scrolling form, Cancel and a checked Save, the red confirming button, a confirmation with a
// red button.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class Dialogo;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace camposdialogo {

// A label above an input, added to `col`; number fields ask for a numeric keyboard.
QLineEdit* campo(QVBoxLayout* col, const QString& nombreObjeto, const QString& etiqueta,
                 const QString& valor = {}, bool numero = false);
// A small line of text (status lines, hints) added to `col`.
QLabel* linea(QVBoxLayout* col, const QString& nombreObjeto, const QString& texto = {});
// Puts the form into the dialog inside a scroll area as tall as the window allows.
void ponerDesplazable(Dialogo* d, QWidget* contenido);
// Cancel and Save ("botonGuardar") of a form dialog. Save asks `revisar` what is wrong with the
// form: that text is shown and the dialog stays open; an empty one, and the dialog answers true.
QPushButton* accionesGuardar(Dialogo* d, std::function<QString()> revisar);
// An edited record that was deleted on another device while its dialog was open is never
// written back: true when the record is gone (its document removed, or no longer in its list),
// and then `aviso` is shown in a snack bar.
bool borradoEnOtroDispositivo(const void* registro, bool enLista, const QString& aviso);
// The confirming action of a dialog: filled red, white text.
QPushButton* accionPrincipal(Dialogo* d, const QString& texto, std::function<void()> alPulsar);
// Takes the keyboard focus away (before a dialog closes).
void quitarFoco();
// A question with "Cancel" and a red confirming button: true only when that button was
// pressed (a click outside counts as Cancel).
QCoro::Task<bool> confirmarConBoton(QString nombreObjeto, QString titulo, QString mensaje, QString confirmar);

} // namespace camposdialogo
