/*
 * Runs the shift production form as a coroutine, from building its fields to handing back the
 * confirmed record. The form object is owned by formularioTurno while the dialog is open; the save
 * button starts guardarTurno, which checks the typed figures, writes the record and answers the
 * dialog only when the write is confirmed. That answer resumes formularioTurno, which returns the
 * record left in the form object. A failed save leaves the dialog open for another attempt. Adding
 * the record to the list and showing the saved notice are separate functions for the caller to use
 * afterwards.
 */
#include "registroturno.h"

#include "reglasturno.h"

#include <cloud/nube.h>
#include <model/disparo.h>
#include <model/formato.h>
#include <model/listas.h>
#include <shell/camposdialogo.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/tema.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One open form: its inputs, the values fixed when it opened and the state of its saves.
class FormTurno final : public QObject {
public:
    // Both are guarded pointers that turn null when their widget is destroyed, so they must be
    // tested again after every co_await.
    QPointer<Dialogo> d;
    QPointer<QWidget> pantalla;
    std::shared_ptr<Maquina> maquina;
    std::shared_ptr<Usuario> usuario;
    TurnoDeProduccion turno;
    // The shot weight and cavities taken from the run. They are passed to leerCifrasTurno together
    // with the typed text.
    CandadosTurno candados;
    QLineEdit *operador = nullptr, *shots = nullptr, *disparo = nullptr, *cavidades = nullptr, *scrap = nullptr,
              *razon = nullptr, *horaFin = nullptr;
    QLabel *totales = nullptr, *aviso = nullptr;
    QPushButton *cancelar = nullptr, *guardar = nullptr;
    bool guardando = false;
    QString docId; // of the last attempt: a retry writes the same document
    // Stays null until a save succeeds; formularioTurno returns it after a positive answer.
    std::shared_ptr<RegistroProduccion> confirmado;

    // Gathers the raw text of the inputs; turning it into numbers is left to leerCifrasTurno, so
    // unfinished typing is harmless here.
    EntradaTurno entrada() const {
        return EntradaTurno{operador->text(), shots->text(), disparo->text(), cavidades->text(),
                            scrap->text(),    razon->text(), horaFin->text()};
    }
    void redibujar() {
        const EntradaTurno e = entrada();
        totales->setText(lineaTotalesTurno(e));
        aviso->setVisible(scrapExcedeTurno(e));
    }
    // The flag and the buttons change together: the disabled buttons stop Cancel and a second
    // save, while the flag stops Esc and clicks on the barrier.
    void fijarGuardando(bool si) {
        guardando = si;
        cancelar->setEnabled(!si);
        guardar->setEnabled(!si);
        guardar->setText(si ? textoIdioma("Saving...", "Guardando...") : textoIdioma("Save shift", "Guardar turno"));
    }

    // The dialog is opened as not dismissible; its barrier's click outside the card and Esc
    // close it here, and only while no save is running.
    bool eventFilter(QObject* o, QEvent* e) override {
        QWidget* barrera = qobject_cast<QWidget*>(o);
        // Only events sent to the dialog's parent are handled. This also covers events that arrive
        // after the dialog has been destroyed, when d is null.
        if (!d || !barrera || barrera != d->parentWidget()) return false;
        if (e->type() == QEvent::MouseButtonPress) {
            const auto* m = static_cast<QMouseEvent*>(e);
            // The click position is relative to the barrier and geometry() is relative to the same
            // parent, so the two can be compared without mapping coordinates.
            if (!d->geometry().contains(m->position().toPoint()) && !guardando) d->cerrarSinRespuesta();
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            // The key is consumed even during a save, so nothing else can act on Esc and close the
            // form.
            if (!guardando) d->cerrarSinRespuesta();
            return true;
        }
        return false;
    }
};

QLabel* dato(const QString& texto) {
    auto* l = new QLabel(texto);
    // Names and order numbers are shown literally, even when they contain characters that Qt would
    // otherwise read as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

// A read-only value with a lock, under its label.
QWidget* bloqueado(const QString& nombreObjeto, const QString& etiqueta, const QString& valor) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* l = dato(etiqueta);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(tema::blanco(0.6))));
    col->addWidget(l);
    auto* fila = new QHBoxLayout;
    fila->addWidget(tema::etiquetaIcono(QStringLiteral("lock"), 16, tema::blanco(0.6)));
    auto* v = dato(valor);
    v->setObjectName(nombreObjeto);
    fila->addWidget(v, 1);
    col->addLayout(fila);
    return w;
}

QString textoTurno(const QString& turno) {
    if (turno == u"1st") return textoIdioma("1st shift", "1er turno");
    if (turno == u"2nd") return textoIdioma("2nd shift", "2º turno");
    // Any value other than "1st" or "2nd" is shown as the third shift.
    return textoIdioma("3rd shift", "3er turno");
}

// Takes the form by shared pointer, so its own copy keeps the form object alive across the await
// even if the dialog closes meanwhile.
QCoro::Task<void> guardarTurno(std::shared_ptr<FormTurno> f) {
    if (f->guardando || !f->d) co_return;
    const EntradaTurno e = f->entrada();
    const CifrasTurno c = leerCifrasTurno(e, f->candados);
    const QString error = errorTurno(c, e.razon);
    // Invalid figures stop here, before the form is locked and before anything is written.
    if (!error.isEmpty()) {
        f->d->mostrarError(error);
        co_return;
    }
    // The shift and date are the ones fixed at opening, while the time passed is that of this
    // attempt. A form opened just before a shift change therefore still saves under the earlier
    // shift.
    auto r = std::make_shared<RegistroProduccion>(
        registroDeTurno(*f->maquina, f->turno, c, e, f->usuario->nombre, FechaHora::ahora()));
    // Empty on the first attempt; on a retry it holds the id kept from the previous one.
    r->docId = f->docId;
    f->fijarGuardando(true);
    QCoro::Task<bool> guardado = Nube::guardarProduccionVerificado(r);
    const bool ok = co_await std::move(guardado);
    // Kept before any of the exits below and whether or not the save succeeded, because a failed
    // attempt is the case that needs it.
    f->docId = r->docId;
    // The dialog may have been destroyed during the await, and everything below uses it.
    if (!f->d) co_return;
    if (!f->pantalla || !estaMostrada(f->pantalla)) {
        // The detail screen has gone: nothing is shown, and the form goes with it.
        f->guardando = false;
        // Closing without an answer makes formularioTurno return null, even if the store did
        // confirm the record.
        f->d->cerrarSinRespuesta();
        co_return;
    }
    if (ok) {
        // Must be set before responder, since formularioTurno reads it as soon as the answer
        // reaches it.
        f->confirmado = r;
        camposdialogo::quitarFoco();
        f->d->responder(true);
        co_return;
    }
    // The fields were never cleared, so unlocking the buttons is enough to allow a retry with the
    // same data.
    f->fijarGuardando(false);
    f->d->mostrarError(
        textoIdioma("The save could NOT be confirmed in the cloud. Check the connection and tap Save shift again "
                    "— your data is still in the form.",
                    "NO se pudo confirmar el guardado en la nube. Revisa la conexión y toca Guardar turno otra vez "
                    "— tus datos siguen en el formulario."));
}

} // namespace

QCoro::Task<std::shared_ptr<RegistroProduccion>> formularioTurno(std::shared_ptr<Maquina> maquina,
                                                                 std::shared_ptr<Usuario> usuario,
                                                                 QPointer<QWidget> pantalla) {
    if (!maquina || !usuario) co_return std::shared_ptr<RegistroProduccion>();
    auto f = std::make_shared<FormTurno>();
    f->pantalla = pantalla;
    f->maquina = maquina;
    f->usuario = usuario;
    // Read once at opening: later changes to the machine's run do not alter the locks of a form
    // already open.
    f->candados = CandadosTurno{disparoEnGramos(maquina->usoDisparo), maquina->usoCavidades};
    f->turno = turnoDeProduccion(FechaHora::ahora());

    auto* d = new Dialogo(QStringLiteral("Shift production - ") + maquina->nombre, false);
    d->setObjectName(QStringLiteral("registroTurno"));
    f->d = d;
    auto* contenido = new QWidget;
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    QString sub = QStringLiteral("Order ") + maquina->usoOrden;
    if (!maquina->usoParteNombre.isEmpty()) sub += QStringLiteral(" - ") + maquina->usoParteNombre;
    auto* subtitulo = dato(sub);
    subtitulo->setObjectName(QStringLiteral("ordenTurno"));
    subtitulo->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(tema::blanco(0.6))));
    col->addWidget(subtitulo);
    auto* fijos = new QHBoxLayout;
    fijos->addWidget(bloqueado(QStringLiteral("turnoTurno"), textoIdioma("Shift (automatic)", "Turno (automático)"),
                               textoTurno(f->turno.turno)),
                     1);
    fijos->addWidget(bloqueado(QStringLiteral("fechaTurno"), textoIdioma("Date (automatic)", "Fecha (automática)"),
                               f->turno.fecha),
                     1);
    col->addLayout(fijos);

    using camposdialogo::campo;
    f->operador = campo(col, QStringLiteral("operador"), textoIdioma("Operator name", "Nombre del operador"),
                        usuario->nombre);
    f->shots = campo(col, QStringLiteral("shots"), textoIdioma("Shots this shift (8 h)", "Shots de este turno (8 h)"),
                     {}, true);
    const bool disparoFijo = f->candados.disparoDeOrden();
    f->disparo = campo(col, QStringLiteral("disparo"),
                       disparoFijo ? textoIdioma("Shot weight (grams) - from the order",
                                                 "Peso del disparo (gramos) - de la orden")
                                   : QStringLiteral("Shot weight (grams)"),
                       disparoFijo ? fmtNum(f->candados.gramos) : QString(), true);
    // With a weight from the order the field only displays it: a run of 35.5 grams shows that
    // figure and cannot be edited. Without one the field starts empty and must be typed.
    f->disparo->setEnabled(!disparoFijo);
    const bool cavidadesFijas = f->candados.cavidadesDeOrden();
    // A run with 4 cavities starts at "4"; one with 0 starts at "1". Whether the field can be
    // edited is decided separately by cavidadesDeOrden().
    f->cavidades = campo(col, QStringLiteral("cavidades"),
                         cavidadesFijas ? textoIdioma("Cavities - from the order", "Cavidades - de la orden")
                                        : QStringLiteral("Cavities"),
                         maquina->usoCavidades >= 1 ? QString::number(maquina->usoCavidades) : QStringLiteral("1"),
                         true);
    f->cavidades->setEnabled(!cavidadesFijas);
    f->scrap = campo(col, QStringLiteral("scrap"), textoIdioma("Rejected pieces (scrap)", "Piezas rechazadas (scrap)"),
                     QStringLiteral("0"), true);
    f->razon =
        campo(col, QStringLiteral("razon"), textoIdioma("Reason for scrap (cause)", "Razón del scrap (causa)"));
    f->horaFin = campo(col, QStringLiteral("horaFin"),
                       textoIdioma("Stop time (HH:MM, optional)", "Hora de fin (HH:MM, opcional)"));
    f->totales = dato({});
    f->totales->setObjectName(QStringLiteral("totalesTurno"));
    col->addWidget(f->totales);
    f->aviso = dato(textoIdioma("Scrap cannot be more than shots x cavities",
                                "El scrap no puede ser más que shots x cavidades"));
    f->aviso->setObjectName(QStringLiteral("avisoScrap"));
    f->aviso->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(tema::rojo)));
    col->addWidget(f->aviso);
    camposdialogo::ponerDesplazable(d, contenido);

    FormTurno* fp = f.get();
    // The form is the context object of these connections, so Qt drops them when it is destroyed
    // and the raw pointer in the lambda is never used afterwards. The stop time is left out
    // because it does not trigger a redraw.
    for (QLineEdit* e : {f->operador, f->shots, f->disparo, f->cavidades, f->scrap, f->razon})
        QObject::connect(e, &QLineEdit::textChanged, f.get(), [fp] { fp->redibujar(); });
    // Sets the totals and the visibility of the scrap warning for the starting values, before any
    // text has changed.
    f->redibujar();
    f->cancelar = d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    // The dialog's button holds only a weak reference, so it does not prolong the life of the
    // form. A click after the form has gone does nothing.
    const std::weak_ptr<FormTurno> debil = f;
    f->guardar = camposdialogo::accionPrincipal(d, textoIdioma("Save shift", "Guardar turno"), [debil] {
        if (const std::shared_ptr<FormTurno> g = debil.lock()) guardarTurno(g);
    });
    f->guardar->setObjectName(QStringLiteral("guardarTurno"));
    f->cancelar->setObjectName(QStringLiteral("cancelarTurno"));

    // The task starts running when it is created, so the dialog can already have its parent on the
    // next line. Awaiting it first would install the event filter only after the dialog had
    // closed.
    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    if (d->parentWidget()) d->parentWidget()->installEventFilter(f.get());
    const std::optional<QVariant> r = co_await std::move(espera);
    // Cancel, Esc and a click outside give no answer, so they all end here with null.
    if (!r || !r->toBool()) co_return std::shared_ptr<RegistroProduccion>();
    co_return f->confirmado;
}

// Only informs: it changes nothing and returns once the message is closed. The watcher named in it
// is the machine's current operator.
QCoro::Task<void> avisoCandadoTurno(std::shared_ptr<Maquina> maquina) {
    if (!maquina) co_return;
    auto* d = new Dialogo(textoIdioma("Automatic machine", "Máquina automática"));
    d->setObjectName(QStringLiteral("candadoTurno"));
    d->cuerpo()->addWidget(dato(
        textoIdioma("Only the watcher of this automatic machine (", "Solo el vigilante de esta máquina automática (") +
        maquina->operadorActual +
        textoIdioma(") or an administrator can register its production.",
                    ") o un administrador puede registrar su producción.")));
    d->agregarAccion(QStringLiteral("OK"), [d] { d->cerrarSinRespuesta(); });
    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    co_await std::move(espera);
}

void agregarRegistroTurno(std::shared_ptr<RegistroProduccion> registro) {
    if (!registro) return;
    // The same object is a duplicate, and so is a different object with the same document id. A
    // record with an empty id is compared by pointer alone, so two such records never count as
    // one.
    for (const auto& r : std::as_const(produccion))
        if (r == registro || (r && !registro->docId.isEmpty() && r->docId == registro->docId)) return;
    produccion.prepend(std::move(registro));
}

QCoro::Task<void> avisoTurnoGuardado(std::shared_ptr<RegistroProduccion> r) {
    if (!r) co_return;
    auto* d = new Dialogo(textoIdioma("✅ Data saved", "✅ Datos guardados"));
    d->setObjectName(QStringLiteral("turnoGuardado"));
    // The values come from the saved record rather than from the form, and the shift appears as
    // stored, without the wording of textoTurno.
    auto* l = dato(textoIdioma("Machine", "Máquina") + QStringLiteral(": ") + r->maquina + u'\n' +
                   textoIdioma("Shift", "Turno") + QStringLiteral(": ") + r->turno + u'\n' +
                   QStringLiteral("Shots: ") + QString::number(r->shots) + u'\n' +
                   textoIdioma("Good pieces", "Piezas buenas") + QStringLiteral(": ") + fmtNum(r->piezas));
    l->setObjectName(QStringLiteral("textoGuardado"));
    d->cuerpo()->addWidget(l);
    d->agregarAccion(textoIdioma("OK", "Aceptar"), [d] { d->responder(true); });
    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    co_await std::move(espera);
}
