/*
 * Holds the reasons offered for a short pause and for waiting, the plain functions that set or
 * clear those fields on a machine, and the two dialogs that ask for them. The dialogs take the
 * machine as const and change nothing: a caller awaits the answer and hands it, with a time text,
 * to the field functions. Both dialogs work alike: a button copies the inputs into a shared holder
 * and closes with an answer, and the coroutine reads the holder when it resumes. An empty optional
 * means the person gave no answer.
 */
#include "pausa.h"

#include <model/texto.h>
#include <shell/camposdialogo.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/partes.h>
#include <shell/tema.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Both lists end with this constant and motivoPausaCorta compares against it, so the entry shown
// and the entry tested stay the same text.
const QString kOtro = QStringLiteral("Other");
const QColor kAmbarBoton = QColor::fromRgba(0xFFFFA000);
const QColor kVerdeQuitar = QColor::fromRgba(0xFF4CAF50);

// A labelled drop-down of stored words, added to `col`.
QComboBox* lista(QVBoxLayout* col, const QString& nombreObjeto, const QString& etiqueta,
                 const QStringList& opciones, int elegido) {
    col->addWidget(partes::etiqueta(etiqueta, 9, false, tema::blanco(0.7)));
    auto* c = new QComboBox;
    c->setObjectName(nombreObjeto);
    c->setAccessibleName(etiqueta);
    c->addItems(opciones);
    // Set before the caller connects to currentIndexChanged, so opening on a stored reason does
    // not fire the caller's handler.
    c->setCurrentIndex(elegido);
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    col->addWidget(c);
    return c;
}

} // namespace

const QStringList& motivosPausaCorta() {
    // Built once, so the returned reference stays valid for the whole run. The first entry is
    // where the pause dialog opens and what it falls back to.
    static const QStringList m{QStringLiteral("Lunch break"), QStringLiteral("Operator on another machine"),
                               QStringLiteral("Waiting for material"), QStringLiteral("Short break"), kOtro};
    return m;
}

const QStringList& motivosEspera() {
    // The order matters: dialogoEspera keeps an index into this list, and index 0 is the fallback
    // for an unknown stored reason.
    static const QStringList m{
        QStringLiteral("Waiting for order"),     QStringLiteral("Waiting for material"),
        QStringLiteral("Waiting for packaging"), QStringLiteral("Machine under repair"),
        QStringLiteral("No operator"),           kOtro};
    return m;
}

// Typed text wins over the list: "Lunch break" with " belt jam " typed gives "belt jam". "Other"
// with only spaces typed gives none, which the dialog treats as an unfinished answer.
std::optional<QString> motivoPausaCorta(const QString& elegido, const QString& escrito) {
    const QString causa = recortar(escrito);
    if (!causa.isEmpty()) return causa;
    if (elegido == kOtro) return std::nullopt;
    return elegido;
}

int indiceMotivoEspera(const QString& guardado) {
    // indexOf gives -1 for an empty or unlisted text and qMax lifts that to 0. "No operator" gives
    // 4.
    return qMax(0, int(motivosEspera().indexOf(guardado)));
}

void iniciarPausaCorta(Maquina& m, const QString& motivo, const QString& desde) {
    // The flag, reason and start time change together here and in terminarPausaCorta, so no old
    // reason outlives its pause. The run's own fields are left alone.
    m.pausaCorta = true;
    m.pausaCortaMotivo = motivo;
    m.pausaCortaDesde = desde;
}

void terminarPausaCorta(Maquina& m) {
    m.pausaCorta = false;
    m.pausaCortaMotivo.clear();
    m.pausaCortaDesde.clear();
}

void ponerEspera(Maquina& m, const QString& motivo, const QString& nota, const QString& desde) {
    // Waiting has no flag of its own: a reason that is not empty is what marks it, both in
    // dialogoEspera and in the card's colours. An empty reason would leave a note and a time
    // without a state.
    m.esperaMotivo = motivo;
    m.esperaNota = nota;
    m.esperaDesde = desde;
}

void quitarEspera(Maquina& m) {
    m.esperaMotivo.clear();
    m.esperaNota.clear();
    m.esperaDesde.clear();
}

QCoro::Task<std::optional<QString>> dialogoPausaCorta(const Maquina& m) {
    // The coroutine holds only a reference to the machine, so it is read here, before the first
    // suspension, and not after it.
    auto* d = new Dialogo(QStringLiteral("Pause ") + m.nombre);
    d->setObjectName(QStringLiteral("dialogoPausaCorta"));
    auto* col = new QVBoxLayout;
    col->setSpacing(8);
    QComboBox* motivos =
        lista(col, QStringLiteral("listaMotivoPausa"),
              textoIdioma("Why is it pausing?", "¿Por qué se pausa?"), motivosPausaCorta(), 0);
    QLineEdit* causa = camposdialogo::campo(col, QStringLiteral("campoCausaPausa"),
                                            textoIdioma("Or write the cause", "O escribe la causa"));
    d->cuerpo()->addLayout(col);

    // Shared by the button's handler and this coroutine, so the text is still there after the
    // dialog has closed.
    auto motivo = std::make_shared<QString>();
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] {
        camposdialogo::quitarFoco();
        d->cerrarSinRespuesta();
    });
    QPushButton* pausar = d->agregarAccion(textoIdioma("Pause", "Pausa"), [d, motivos, causa, motivo] {
        const QString elegido =
            motivos->currentIndex() < 0 ? motivosPausaCorta().first() : motivos->currentText();
        const std::optional<QString> r = motivoPausaCorta(elegido, causa->text());
        // Returning without an answer keeps the dialog open, so the person can type a cause or
        // pick another reason.
        if (!r) {
            d->mostrarError(QStringLiteral("Write the cause, or pick one from the list"));
            return;
        }
        *motivo = *r;
        camposdialogo::quitarFoco();
        d->responder(true);
    });
    pausar->setObjectName(QStringLiteral("botonPausar"));
    pausar->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 14px;"
                                         " padding: 10px 18px; }")
                              .arg(tema::css(kAmbarBoton)));

    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    const std::optional<QVariant> r = co_await std::move(espera);
    // The dialog's own result only tells whether it was answered; the reason itself comes from the
    // holder.
    if (!r) co_return std::nullopt;
    co_return *motivo;
}

QCoro::Task<std::optional<RespuestaEspera>> dialogoEspera(const Maquina& m) {
    auto* d = new Dialogo(textoIdioma("Waiting status", "Estado de espera"));
    d->setObjectName(QStringLiteral("dialogoEspera"));
    auto* col = new QVBoxLayout;
    col->setSpacing(8);
    QLabel* texto = partes::etiqueta(m.nombre + QStringLiteral(" is not running. What is it waiting for?"),
                                     10, false, tema::blanco(0.6));
    texto->setObjectName(QStringLiteral("textoEspera"));
    // Plain text shows a machine name holding characters such as < or & as it is written, not as
    // markup.
    texto->setTextFormat(Qt::PlainText);
    texto->setWordWrap(true);
    col->addWidget(texto);
    // As in the pause dialog, the machine is read only before the wait; the index is copied into
    // the shared holder below.
    const int inicial = indiceMotivoEspera(m.esperaMotivo);
    QComboBox* motivos = lista(col, QStringLiteral("listaMotivoEspera"),
                               textoIdioma("Waiting for", "En espera de"), motivosEspera(), inicial);
    QLineEdit* nota = camposdialogo::campo(col, QStringLiteral("campoNotaEspera"),
                                           textoIdioma("Note (optional)", "Nota (opcional)"), m.esperaNota);
    d->cuerpo()->addLayout(col);

    // The last reason chosen: a drop-down left without a choice keeps it.
    auto elegido = std::make_shared<int>(inicial);
    QObject::connect(motivos, &QComboBox::currentIndexChanged, d, [elegido](int i) {
        if (i >= 0) *elegido = i;
    });
    // Read as the dialog closes, while its inputs still stand.
    auto respuesta = std::make_shared<RespuestaEspera>();
    const auto cerrar = [d, nota, elegido, respuesta](bool quitar) {
        respuesta->quitar = quitar;
        // The index is always in range: it starts from indiceMotivoEspera and then takes only
        // non-negative indexes of a drop-down filled from this same list.
        respuesta->motivo = motivosEspera().at(*elegido);
        respuesta->nota = nota->text();
        d->responder(true);
    };
    // Clearing is offered only when a reason is stored. That answer carries the reason and note
    // too, so a caller has to look at quitar first.
    if (!m.esperaMotivo.isEmpty()) {
        QPushButton* quitar =
            d->agregarAccion(textoIdioma("Clear status", "Quitar estado"), [cerrar] { cerrar(true); });
        quitar->setObjectName(QStringLiteral("botonQuitarEspera"));
        quitar->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(tema::css(kVerdeQuitar)));
    }
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    d->agregarAccion(textoIdioma("Save", "Guardar"), [cerrar] {
         cerrar(false);
     })->setObjectName(QStringLiteral("botonGuardarEspera"));

    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    const std::optional<QVariant> r = co_await std::move(espera);
    if (!r) co_return std::nullopt;
    co_return *respuesta;
}
