/*
 * Builds the dialogs for choosing a user, confirming a removal and explaining a missing order, and
 * suspends the calling coroutine until each is closed. A pressed row or button hands its value to
 * Dialogo::responder, while "Cancel" in the user list closes without an answer and gives the
 * caller an empty optional. No machine or user is changed here: acting on the answer is up to the
 * caller.
 */
#include "operarios.h"

#include <model/listas.h>
#include <shell/camposdialogo.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/partes.h>
#include <shell/tema.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One user of the list: a person icon, the name and, below it, the stored role word.
QPushButton* filaUsuario(const Usuario& u, Dialogo* d) {
    auto* b = new QPushButton;
    b->setObjectName(QStringLiteral("filaUsuario"));
    b->setProperty("usuario", u.nombre);
    // The button has no text of its own, as the name sits in a child label, so assistive tools
    // need it given here.
    b->setAccessibleName(u.nombre);
    b->setCursor(Qt::PointingHandCursor);
    auto* l = new QHBoxLayout(b);
    l->setContentsMargins(12, 6, 12, 6);
    l->addWidget(tema::etiquetaIcono(QStringLiteral("person"), 22, tema::blanco(0.8)));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    QLabel* nombre = partes::etiqueta(u.nombre, 11, true);
    // Left to detect the format itself, a QLabel would render a name that looks like markup as
    // rich text.
    nombre->setTextFormat(Qt::PlainText);
    QLabel* rol = partes::etiqueta(u.rol, 9, false, tema::blanco(0.6));
    rol->setTextFormat(Qt::PlainText);
    textos->addWidget(nombre);
    textos->addWidget(rol);
    l->addLayout(textos, 1);
    // A QPushButton sizes itself from its own text and icon, not from a layout placed inside it;
    // without this minimum the two lines of text could be cut off.
    b->setMinimumHeight(l->sizeHint().height());
    // The click comes long after this function has returned, so the lambda holds its own copy of
    // the name and not the reference. The dialog is the connection's context, which ends the
    // connection with it.
    const QString elegido = u.nombre;
    QObject::connect(b, &QPushButton::clicked, d, [d, elegido] { d->responder(elegido); });
    return b;
}

} // namespace

QCoro::Task<std::optional<QString>> elegirUsuarioDeLista(QString nombreObjeto, QString titulo,
                                                         QString texto) {
    auto* d = new Dialogo(titulo);
    d->setObjectName(nombreObjeto);
    if (!texto.isEmpty()) {
        QLabel* t = partes::etiqueta(texto, 10, false, tema::blanco(0.8));
        t->setObjectName(QStringLiteral("textoDialogo"));
        t->setTextFormat(Qt::PlainText);
        d->cuerpo()->addWidget(t);
    }
    QList<QWidget*> filas;
    // Read through as_const so that looping over a shared Qt list does not detach and copy it.
    for (const auto& u : std::as_const(listaUsuarios))
        filas.append(filaUsuario(*u, d));
    camposdialogo::ponerFilas(d, filas);
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    QCoro::Task<std::optional<QString>> espera = mostrarDialogoDe<QString>(d);
    co_return co_await std::move(espera);
}

QCoro::Task<bool> confirmarQuitarOperador(const Maquina& maquina) {
    // The machine comes by reference and is read only while these texts are built, before the
    // coroutine suspends. Reading it after the await would depend on the caller keeping it alive.
    QCoro::Task<bool> pregunta = camposdialogo::confirmarConBoton(
        QStringLiteral("dialogoQuitarOperador"), textoIdioma("Remove operator", "Quitar operador"),
        QStringLiteral("Remove ") + maquina.operadorActual + QStringLiteral(" as the operator of ") +
            maquina.nombre +
            QStringLiteral("? The machine keeps running its order, with no operator registered."),
        textoIdioma("Remove", "Quitar"));
    co_return co_await std::move(pregunta);
}

QCoro::Task<void> avisarSinOrdenCargada(const Maquina& maquina) {
    auto* d = new Dialogo(textoIdioma("No order loaded", "Sin orden cargada"));
    d->setObjectName(QStringLiteral("dialogoSinOrden"));
    QLabel* t = partes::etiqueta(
        maquina.nombre + QStringLiteral(" has no order loaded, so you cannot register on it yet. Ask "
                                        "your supervisor or an administrator to load an order on this "
                                        "machine first."),
        10, false);
    t->setObjectName(QStringLiteral("textoDialogo"));
    t->setTextFormat(Qt::PlainText);
    d->cuerpo()->addWidget(t);
    d->agregarAccion(QStringLiteral("OK"), [d] { d->responder(true); });
    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    // The result is dropped, as there is nothing to decide: "OK" and any other way of closing end
    // alike.
    co_await std::move(espera);
}
