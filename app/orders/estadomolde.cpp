/*
 * Changes a mould's status through a chain of dialogs. The menu offers one row per status and
 * passes the choice on; the step that follows asks pasoEstadoMolde what the change needs, then
 * confirms, asks for a machine, goes straight on or stops. Status and machine reach
 * fijarEstadoMolde together in one call, after the last question has been answered, so a cancelled
 * dialog leaves the mould as it was. The calling screen is held in a QPointer because it may be
 * destroyed while a dialog is awaited.
 */
#include "estadomolde.h"

#include "reglasmoldes.h"

#include <model/listas.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/partes.h>
#include <shell/snackbar.h>
#include <shell/tema.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A flat option row of a simple dialog: answers the dialog with `valor`.
QPushButton* opcion(Dialogo* d, const QString& texto, const QString& valor, const QColor* punto, bool actual) {
    auto* b = new QPushButton;
    b->setObjectName(QStringLiteral("opcion"));
    b->setProperty("valor", valor);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(36);
    auto* fila = new QHBoxLayout(b);
    fila->setContentsMargins(12, 4, 12, 4);
    if (punto) {
        auto* p = new QLabel;
        p->setFixedSize(12, 12);
        p->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(tema::css(*punto)));
        fila->addWidget(p);
        fila->addSpacing(8);
    }
    fila->addWidget(partes::etiqueta(texto, 11, false));
    if (actual) fila->addWidget(partes::etiqueta(QStringLiteral("  (current)"), 10, false, tema::blanco(0.5)));
    fila->addStretch(1);
    // The value is captured by copy because the click comes long after this call, when the
    // caller's string may be gone. With the dialog as context object, the connection ends with it.
    QObject::connect(b, &QPushButton::clicked, d, [d, valor] { d->responder(valor); });
    d->cuerpo()->addWidget(b);
    return b;
}

} // namespace

QCoro::Task<void> menuEstadoMolde(QWidget* contexto, std::shared_ptr<Molde> molde) {
    if (!molde) co_return;
    QPointer<QWidget> ctx(contexto);
    auto* d = new Dialogo(QStringLiteral("Status of ") + molde->codigo);
    d->setObjectName(QStringLiteral("menuEstadoMolde"));
    for (const QString& e : estadosMolde()) {
        const QColor c = colorEstadoMolde(e);
        opcion(d, e, e, &c, e == molde->estado);
    }
    const std::optional<QString> elegido = co_await mostrarDialogoDe<QString>(d);
    // Leaving the dialog without a choice, or leaving the screen during the wait, ends here with
    // nothing changed.
    if (!elegido || !enPantallaMostrada(ctx)) co_return;
    QCoro::Task<bool> aplicar = aplicarEstadoMolde(ctx, molde, *elegido);
    co_await std::move(aplicar);
}

QCoro::Task<bool> aplicarEstadoMolde(QWidget* contexto, std::shared_ptr<Molde> molde, QString estado) {
    if (!molde) co_return false;
    QPointer<QWidget> ctx(contexto);
    // Starts as the present machine, so a direct change to a status other than the rack passes it
    // on unchanged. Both ways into the rack clear it, and the machine dialog replaces it.
    QString maquina = molde->maquina;
    switch (pasoEstadoMolde(*molde, estado)) {
    case PasoEstadoMolde::Nada: co_return false;
    case PasoEstadoMolde::PreguntarRack: {
        QCoro::Task<bool> pregunta = confirmar(
            textoIdioma("Move mold to rack", "Mover molde a rack"),
            QStringLiteral("Mold ") + molde->codigo + QStringLiteral(" is mounted on ") + molde->maquina +
                QStringLiteral(". Moving it to \"In rack\" will unmount it from that machine. Continue?"),
            textoIdioma("Move to rack", "Mover a rack"), textoIdioma("Cancel", "Cancelar"));
        if (!co_await std::move(pregunta)) co_return false;
        maquina.clear();
        break;
    }
    case PasoEstadoMolde::Directo:
        if (estado == kMoldeEnRack) maquina.clear();
        break;
    case PasoEstadoMolde::SinMaquinas:
        if (enPantallaMostrada(ctx))
            mostrarSnackBar(textoIdioma("There are no machines registered yet", "Aún no hay máquinas registradas"));
        co_return false;
    case PasoEstadoMolde::ElegirMaquina: {
        auto* d = new Dialogo(textoIdioma("Mount on which machine?", "¿Montar en qué máquina?"));
        d->setObjectName(QStringLiteral("elegirMaquinaMolde"));
        for (const auto& m : std::as_const(listaMaquinas)) opcion(d, m->nombre, m->nombre, nullptr, false);
        QCoro::Task<std::optional<QString>> eleccion = mostrarDialogoDe<QString>(d);
        const std::optional<QString> nombre = co_await std::move(eleccion);
        if (!nombre) co_return false;
        maquina = *nombre;
        break;
    }
    }
    // Reached only by the paths that did not return early. The message below is built after this
    // call, so it describes the mould's new state.
    fijarEstadoMolde(*molde, estado, maquina);
    if (enPantallaMostrada(ctx)) mostrarSnackBar(textoEstadoCambiado(*molde));
    co_return true;
}
