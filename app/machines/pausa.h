#pragma once

// The two light interruptions of a machine: the short pause of a machine in use (it keeps
// its run) and the waiting state of a machine that is not running. The field changes are
// plain functions; the dialogs only ask.

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

// The reasons offered, stored and shown as these words in both languages.
const QStringList& motivosPausaCorta();
const QStringList& motivosEspera();

// The reason a short pause is stored with: the typed cause, trimmed, when there is one;
// else the chosen reason; none when "Other" is chosen and nothing was typed.
std::optional<QString> motivoPausaCorta(const QString& elegido, const QString& escrito);
// Where the waiting drop-down opens: the stored reason when it is one of the list, else the first.
int indiceMotivoEspera(const QString& guardado);

// Only the fields of each state change; `desde` is the display form of the time.
void iniciarPausaCorta(Maquina& m, const QString& motivo, const QString& desde);
void terminarPausaCorta(Maquina& m);
void ponerEspera(Maquina& m, const QString& motivo, const QString& nota, const QString& desde);
void quitarEspera(Maquina& m);

// The short-pause dialog: the reason, or none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> dialogoPausaCorta(const Maquina& m);

// What the waiting dialog answered: "Save" with the chosen reason and the note as typed,
// or "Clear status".
struct RespuestaEspera {
    bool quitar = false;
    QString motivo;
    QString nota;
};
// The waiting dialog: none when cancelled or dismissed.
QCoro::Task<std::optional<RespuestaEspera>> dialogoEspera(const Maquina& m);
