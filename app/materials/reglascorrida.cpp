/*
 * Builds the modal dialogs of the run-loading rules as coroutines that finish with the user's
 * answer. Each one fills a Dialogo, adds its buttons and awaits mostrarDialogo or
 * mostrarDialogoDe; a button ends the wait through responder, which carries the answer, or through
 * cerrarSinRespuesta, which leaves it empty. Whether an administrator, a mould or a watcher
 * qualifies is decided by helpers such as administradorQueAutoriza and moldeEnOtraMaquina. The
 * code here only asks and returns, so acting on the answer is left to the caller.
 */
#include "reglascorrida.h"

#include <model/texto.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/tema.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The confirming button of these dialogs: filled with the accent red, white text.
QPushButton* accionConfirmar(Dialogo* d, const QString& texto, std::function<void()> alPulsar) {
    QPushButton* b = d->agregarAccion(texto, std::move(alPulsar));
    // The object name is all that sets this button apart from a plain action, so its look hangs on
    // this exact string.
    b->setObjectName(QStringLiteral("botonPrincipal"));
    return b;
}

QLabel* texto(const QString& t) {
    auto* l = new QLabel(t);
    l->setWordWrap(true);
    return l;
}

QLineEdit* campo(const QString& nombreObjeto, const QString& etiqueta, bool oculto) {
    auto* c = new QLineEdit;
    c->setObjectName(nombreObjeto);
    c->setPlaceholderText(etiqueta);
    // The placeholder disappears once something is typed and no separate label exists, so the
    // accessible name keeps the field identifiable.
    c->setAccessibleName(etiqueta);
    if (oculto) c->setEchoMode(QLineEdit::Password);
    return c;
}

void quitarFoco() {
    // focusWidget is null when no widget of the application has the keyboard focus.
    if (QWidget* w = QApplication::focusWidget()) w->clearFocus();
}

// One candidate of the watcher choice: a person icon, the name, a chevron.
QPushButton* filaVigilante(const QString& nombre, Dialogo* d) {
    auto* b = new QPushButton;
    b->setObjectName(QStringLiteral("filaVigilante"));
    b->setProperty("usuario", nombre);
    b->setCursor(Qt::PointingHandCursor);
    auto* l = new QHBoxLayout(b);
    l->setContentsMargins(12, 8, 12, 8);
    l->addWidget(tema::etiquetaIcono(QStringLiteral("person"), 22, tema::blanco(0.8)));
    auto* n = new QLabel(nombre);
    // Plain text shows a name containing markup characters as written; by default QLabel would
    // guess the format.
    n->setTextFormat(Qt::PlainText);
    l->addWidget(n, 1);
    l->addWidget(tema::etiquetaIcono(QStringLiteral("chevron_right"), 22, tema::blanco(0.7)));
    // QPushButton takes its size hint from its own text and icon, not from a layout placed inside
    // it, so without this the row would shrink below its contents. It has to follow the addWidget
    // calls.
    b->setMinimumHeight(l->sizeHint().height());
    QObject::connect(b, &QPushButton::clicked, d, [d, nombre] { d->responder(nombre); });
    return b;
}

} // namespace

// The strings are taken by value because the coroutine frame then owns them across the co_await;
// references could dangle while the dialog is open.
QCoro::Task<std::optional<QString>> pedirAdministrador(QString nombreObjeto, QString titulo, QString mensaje) {
    auto* d = new Dialogo(titulo);
    d->setObjectName(nombreObjeto);
    d->cuerpo()->addWidget(texto(mensaje));
    QLineEdit* usuario = campo(QStringLiteral("campoUsuario"),
                               textoIdioma("Supervisor / admin user", "Usuario supervisor / admin"), false);
    QLineEdit* clave = campo(QStringLiteral("campoContrasena"), textoIdioma("Password", "Contraseña"), true);
    d->cuerpo()->addWidget(usuario);
    d->cuerpo()->addWidget(clave);
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    const auto autorizar = [d, usuario, clave] {
        // The password exactly as typed; the name trimmed.
        const std::optional<QString> admin =
            administradorQueAutoriza(recortar(usuario->text()), clave->text());
        // Returning without calling responder leaves the coroutine waiting, so the user can
        // correct the fields and try again.
        if (!admin) {
            d->mostrarError(
                textoIdioma("Wrong user or password, or that user is not an administrator",
                            "Usuario o contraseña incorrectos, o ese usuario no es administrador"));
            return;
        }
        quitarFoco();
        // The answer is the name given back by administradorQueAutoriza, not the text typed in the
        // field.
        d->responder(*admin);
    };
    accionConfirmar(d, textoIdioma("Authorize and continue", "Autorizar y continuar"), autorizar);
    // Enter in the password field runs the same check as the button, so both routes show the same
    // error.
    QObject::connect(clave, &QLineEdit::returnPressed, d, autorizar);
    QCoro::Task<std::optional<QString>> espera = mostrarDialogoDe<QString>(d);
    co_return co_await std::move(espera);
}

QCoro::Task<std::optional<QString>> autorizarOrdenCompartida(QString numeroOrden, QString otraMaquina) {
    QCoro::Task<std::optional<QString>> espera =
        pedirAdministrador(QStringLiteral("dialogoOrdenCompartida"),
                           textoIdioma("Order already running", "Orden ya corriendo"),
                           textoOrdenYaCorriendo(numeroOrden, otraMaquina));
    co_return co_await std::move(espera);
}

QCoro::Task<void> avisarOrdenCerrada70(std::shared_ptr<OrdenProduccion> orden) {
    // Without an order there is nothing to tell, so the coroutine ends before building a dialog.
    if (!orden) co_return;
    auto* d = new Dialogo(textoIdioma("Order already closed", "Orden ya cerrada"));
    d->setObjectName(QStringLiteral("dialogoOrdenCerrada"));
    d->cuerpo()->addWidget(texto(textoOrdenCerrada(*orden)));
    d->agregarAccion(QStringLiteral("OK"), [d] { d->responder(true); });
    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    // The answer is dropped: however the dialog closes, the caller simply goes on.
    co_await std::move(espera);
}

QCoro::Task<bool> confirmarTransferenciaMolde70(std::shared_ptr<Molde> molde, QString maquinaReceptora) {
    if (!moldeEnOtraMaquina(molde.get(), maquinaReceptora)) co_return true;
    auto* d = new Dialogo(textoIdioma("Mold already in use", "Molde ya en uso"));
    d->setObjectName(QStringLiteral("dialogoTransferirMolde"));
    d->cuerpo()->addWidget(texto(textoMoldeEnUso(*molde, maquinaReceptora)));
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    accionConfirmar(
        d, textoIdioma("Transfer mold to machine ", "Transferir el molde a la máquina ") + maquinaReceptora,
        [d] { d->responder(true); });
    QCoro::Task<std::optional<bool>> espera = mostrarDialogoDe<bool>(d);
    const std::optional<bool> r = co_await std::move(espera);
    // Closing without an answer gives an empty optional, which counts as a refusal; only the
    // transfer button gives true.
    co_return r.value_or(false);
}

QCoro::Task<std::optional<QString>> elegirVigilante78() {
    // Read once before the dialog opens, so the rows shown do not follow later changes to the
    // users.
    const QList<std::shared_ptr<Usuario>> candidatos = candidatosVigilante();
    auto* d = new Dialogo(textoIdioma("Who watches this machine?", "¿Quién vigila esta máquina?"), false);
    d->setObjectName(QStringLiteral("dialogoVigilante"));
    d->cuerpo()->addWidget(texto(
        textoIdioma("An automatic machine needs a watcher", "Una máquina automática necesita un vigilante")));
    // With no candidates only the message and Cancel are offered, so the result is then none.
    if (candidatos.isEmpty()) {
        QLabel* nadie = texto(textoIdioma("There are no users with the Operator role to watch it.",
                                          "No hay usuarios con el rol Operator para vigilarla."));
        nadie->setObjectName(QStringLiteral("sinVigilantes"));
        d->cuerpo()->addWidget(nadie);
    } else {
        auto* lista = new QWidget;
        auto* col = new QVBoxLayout(lista);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(6);
        for (const auto& u : candidatos)
            col->addWidget(filaVigilante(u->nombre, d));
        // The stretch takes the spare height, keeping a short list at the top instead of spreading
        // its rows.
        col->addStretch(1);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setWidget(lista);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->viewport()->setAutoFillBackground(false);
        // Must come after setWidget, because QScrollArea turns the background fill of its widget
        // on when it receives it.
        lista->setAutoFillBackground(false);
        // Measured once the rows are in. A list 150 high asks for 154 and shows whole; one 900
        // high stops at 420 and scrolls.
        scroll->setMinimumHeight(qMin(420, lista->sizeHint().height() + 4));
        d->cuerpo()->addWidget(scroll);
    }
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    QCoro::Task<std::optional<QString>> espera = mostrarDialogoDe<QString>(d);
    co_return co_await std::move(espera);
}
