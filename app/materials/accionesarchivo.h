#pragma once

// The main screen's two file actions: the backup download and the material import. Each is
// given the screen it runs for and checks after every wait that the screen is still shown.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

// Saves the backup through the save dialog ("respaldo-dravont.csv", .csv enforced) and says so
// in a snack bar; when nothing was saved (cancelled, no dialog service or a failed write),
// shows the whole text in a dialog to copy.
QCoro::Task<void> _mostrarRespaldo(QPointer<QWidget> pantalla);

// Imports materials from an .xlsx or .csv file chosen in the open dialog, writes them in one
// store batch, calls `redibujar` while the screen is shown, then reports the counts.
// `usuario` is the name the new materials are added by.
QCoro::Task<void> _importarMateriales(QPointer<QWidget> pantalla, QString usuario,
                                      std::function<void()> redibujar);

// The import's message in a dialog titled "Import materials" with one OK button; not waited for.
void _avisoImportacion(const QString& mensaje);

// Files from this size on are read on a worker thread with a progress dialog.
inline constexpr qsizetype kImportacionGrande = 256 * 1024;
