/*
 * Builds the pieces of form dialogs and ties them to the dialog's answer. Labelled inputs fill a
 * form, which is wrapped in a scroll area whose event filter refits its height when the layout
 * changes. Buttons below it either answer the dialog or close it without an answer. The
 * confirmation coroutine shows such a dialog and turns its answer into a bool.
 */
#include "camposdialogo.h"

#include "dialogos.h"
#include "idioma.h"
#include "navegador.h"
#include "partes.h"
#include "snackbar.h"
#include "tema.h"

#include <cloud/nube.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace camposdialogo {

QLineEdit* campo(QVBoxLayout* col, const QString& nombreObjeto, const QString& etiqueta, const QString& valor,
                 bool numero) {
    auto* caja = new QWidget;
    // Label and input share a box with its own object name, so the pair can be found and hidden as
    // one.
    caja->setObjectName(nombreObjeto + QStringLiteral("Caja"));
    auto* v = new QVBoxLayout(caja);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(partes::etiqueta(etiqueta, 9, false, tema::blanco(0.7)));
    auto* e = new QLineEdit(valor);
    e->setObjectName(nombreObjeto);
    e->setAccessibleName(etiqueta);
    // The hint only suggests a keyboard layout; it validates nothing, so the text can still hold
    // letters.
    if (numero) e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    v->addWidget(e);
    col->addWidget(caja);
    return e;
}

QLabel* linea(QVBoxLayout* col, const QString& nombreObjeto, const QString& texto) {
    QLabel* l = partes::etiqueta(texto, 9, false, tema::blanco(0.6));
    l->setObjectName(nombreObjeto);
    // Stops QLabel from detecting rich text, so markup characters in the text show as written.
    l->setTextFormat(Qt::PlainText);
    col->addWidget(l);
    return l;
}

namespace {
// Keeps a form that shows and hides parts as tall as it needs: never squeezed below its
// minimum (it scrolls instead) and never left taller than that once a part is hidden.
class AjusteFormulario : public QObject {
public:
    // The form is the QObject parent and deletes this filter with itself, so the caller keeps no
    // pointer to it.
    AjusteFormulario(QScrollArea* area, QWidget* contenido)
        : QObject(contenido)
        , m_area(area) {
        contenido->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        // Further requests are dropped until the queued call has run. Queuing lets the layout
        // handle this event first, so ajustar reads the new minimum size.
        if (e->type() == QEvent::LayoutRequest && !m_pendiente) {
            m_pendiente = true;
            QMetaObject::invokeMethod(
                this, [this, w = static_cast<QWidget*>(o)] { ajustar(w); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void ajustar(QWidget* w) {
        // Cleared before the resize, so a layout request caused by it can be queued again.
        m_pendiente = false;
        if (!m_area) return;
        const QSize vista = m_area->viewport()->size();
        // In a viewport 300 high, a form that needs 420 gets 420 and scrolls; once a hidden part
        // brings its need down to 250, it gets 300.
        w->resize(vista.width(), qMax(vista.height(), w->minimumSize().height()));
    }
    QPointer<QScrollArea> m_area;
    bool m_pendiente = false;
};
} // namespace

void ponerDesplazable(Dialogo* d, QWidget* contenido) {
    // The form never shrinks below what it needs; when it grows (a list opens) it scrolls.
    if (contenido->layout()) contenido->layout()->setSizeConstraint(QLayout::SetMinimumSize);
    auto* desplazable = new QScrollArea;
    new AjusteFormulario(desplazable, contenido);
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    desplazable->setWidget(contenido);
    desplazable->viewport()->setAutoFillBackground(false);
    contenido->setAutoFillBackground(false);
    const int alto = contenido->sizeHint().height();
    const int disponible = navegador() ? navegador()->height() - 220 : alto;
    // With a navigator 700 high, 480 is available: a form of 600 gets a minimum of 480 and
    // scrolls, while one of 100 still gets 160.
    desplazable->setMinimumHeight(qMax(160, qMin(alto, disponible)));
    // Kept between 272 and 432: a navigator 400 wide gives 304.
    desplazable->setMinimumWidth(qMax(272, qMin(432, navegador() ? navegador()->width() - 96 : 432)));
    d->cuerpo()->addWidget(desplazable);
}

QPushButton* accionesGuardar(Dialogo* d, std::function<QString()> revisar) {
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    QPushButton* guardar =
        d->agregarAccion(textoIdioma("Save", "Guardar"), [d, revisar = std::move(revisar)] {
            // Called again at each press, so an error corrected in the form does not block the
            // next try.
            const QString error = revisar();
            if (!error.isEmpty()) {
                d->mostrarError(error);
                return;
            }
            d->responder(true);
        });
    guardar->setObjectName(QStringLiteral("botonGuardar"));
    return guardar;
}

bool borradoEnOtroDispositivo(const void* registro, bool enLista, const QString& aviso) {
    if (!Nube::_retirado(registro) && enLista) return false;
    mostrarSnackBar(aviso);
    return true;
}

QPushButton* accionPrincipal(Dialogo* d, const QString& texto, std::function<void()> alPulsar) {
    QPushButton* b = d->agregarAccion(texto, std::move(alPulsar));
    b->setObjectName(QStringLiteral("botonPrincipal"));
    return b;
}

void quitarFoco() {
    if (QWidget* w = QApplication::focusWidget()) w->clearFocus();
}

QCoro::Task<bool> confirmarConBoton(QString nombreObjeto, QString titulo, QString mensaje,
                                    QString confirmar) {
    auto* d = new Dialogo(titulo);
    d->setObjectName(nombreObjeto);
    QLabel* l = partes::etiqueta(mensaje, 10, false);
    l->setObjectName(QStringLiteral("mensajeConfirmar"));
    l->setTextFormat(Qt::PlainText);
    d->cuerpo()->addWidget(l);
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    accionPrincipal(d, confirmar, [d] { d->responder(true); });
    // mostrarDialogo deletes the card when the wait ends, so d must not be used after the
    // co_await.
    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    const std::optional<QVariant> r = co_await std::move(espera);
    // Only the confirming button sends a value, so having one is the whole test.
    co_return r.has_value();
}

} // namespace camposdialogo
