/*
 * Lets a user correct a saved shift record and waits until the store has confirmed the change.
 * editarTurnoProduccion checks the right and the document id, opens the form and shows a short
 * summary after success. The form keeps the typed texts in its widgets; every change recalculates
 * the totals and the warning, and saving turns the texts into a corrected copy of the record. That
 * copy travels back through a shared box, because the save can outlive the form. While a save
 * runs, m_guardando blocks a second save and the ways of closing handled here.
 */
#include "formulariocorreccion.h"

#include "correccionturno.h"
#include "edicionesturno.h"

#include <model/formato.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/partes.h>
#include <shell/tema.h>

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The correction form. A tap beside it or Esc closes it without an answer, except while its
// update is under way: then it stays until the store has answered.
class FormularioCorreccion final : public Dialogo {
public:
    // `salida` receives the corrected record once the store has confirmed it.
    FormularioCorreccion(std::shared_ptr<Usuario> usuario, std::shared_ptr<RegistroProduccion> registro,
                         std::shared_ptr<std::shared_ptr<RegistroProduccion>> salida);

    bool guardando() const { return m_guardando; }

protected:
    // Moves the event filter along with the form: off the old parent, onto the new one.
    // ParentChange arrives after the change, so parentWidget() already gives the new parent, and
    // without the removal the old one would go on reporting its clicks here.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ParentChange) {
            if (m_barrera) m_barrera->removeEventFilter(this);
            m_barrera = parentWidget();
            if (m_barrera) m_barrera->installEventFilter(this);
        }
        return Dialogo::event(e);
    }
    // Sees the parent's events before the parent does. Closing does not consume the event; it is
    // still passed on to Dialogo::eventFilter.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == m_barrera && !m_guardando) {
            if (e->type() == QEvent::MouseButtonPress) {
                const auto* m = static_cast<QMouseEvent*>(e);
                // The position is relative to the parent, and so is geometry(), so the two can be
                // compared without mapping.
                if (!geometry().contains(m->position().toPoint())) cerrarSinRespuesta();
            } else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                cerrarSinRespuesta();
            }
        }
        return Dialogo::eventFilter(o, e);
    }

private:
    QLineEdit* campo(QVBoxLayout* destino, const char* nombre, const QString& etiqueta, const QString& valor,
                     bool numerico = false);
    EntradaCorreccion entrada() const;
    void redibujar();
    void fijarGuardando(bool si);
    // Static, with a QPointer in place of this, because the form may be destroyed while the
    // coroutine waits.
    static QCoro::Task<void> guardar(QPointer<FormularioCorreccion> f);

    std::shared_ptr<Usuario> m_usuario;
    std::shared_ptr<RegistroProduccion> m_registro;
    // The copy last sent to be saved; each attempt that passes the checks replaces it. m_registro
    // stays the starting point of every attempt.
    std::shared_ptr<RegistroProduccion> m_corregido;
    // The caller's box, filled only after confirmation.
    std::shared_ptr<std::shared_ptr<RegistroProduccion>> m_salida;
    bool m_guardando = false;
    // The parent being filtered. As a QPointer it turns null by itself when that widget is
    // destroyed.
    QPointer<QWidget> m_barrera;
    // The widgets belong to Qt's parent tree, so these plain pointers own nothing. They start as
    // null because redibujar can run before the constructor has created them all.
    QComboBox* m_turno = nullptr;
    QLineEdit *m_fecha = nullptr, *m_inicio = nullptr, *m_fin = nullptr, *m_operador = nullptr;
    QLineEdit *m_shots = nullptr, *m_piezas = nullptr, *m_scrap = nullptr, *m_razon = nullptr;
    QLineEdit *m_disparo = nullptr, *m_cavidades = nullptr;
    QLabel* m_totales = nullptr;
    QLabel* m_aviso = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_guardar = nullptr;
};

// The text is set before the signal is connected, so prefilling does not trigger a redraw.
// `numerico` only hints at a keyboard layout for touch input; it does not keep letters out, and
// the text remains unchecked until the save.
QLineEdit* FormularioCorreccion::campo(QVBoxLayout* destino, const char* nombre, const QString& etiqueta,
                                       const QString& valor, bool numerico) {
    auto* caja = new QVBoxLayout;
    caja->setSpacing(4);
    caja->addWidget(partes::etiqueta(etiqueta, 9, false, tema::blanco(0.7)));
    auto* c = new QLineEdit(valor);
    c->setObjectName(QString::fromLatin1(nombre));
    if (numerico) c->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(c, &QLineEdit::textChanged, this, [this] { redibujar(); });
    caja->addWidget(c);
    destino->addLayout(caja);
    return c;
}

// The base class is initialised first, so the title reads registro->maquina before the pointer is
// moved into m_registro.
FormularioCorreccion::FormularioCorreccion(std::shared_ptr<Usuario> usuario,
                                           std::shared_ptr<RegistroProduccion> registro,
                                           std::shared_ptr<std::shared_ptr<RegistroProduccion>> salida)
    : Dialogo(QStringLiteral("Edit shift - ") + registro->maquina, false), m_usuario(std::move(usuario)),
      m_registro(std::move(registro)), m_salida(std::move(salida)) {
    setObjectName(QStringLiteral("formularioCorreccion"));
    const EntradaCorreccion e = entradaDeRegistro(*m_registro);
    const bool admin = puedeCambiarTurnoYFecha(*m_usuario);

    QLabel* orden = partes::etiqueta(QStringLiteral("Order ") + m_registro->orden, 10, false, tema::blanco(0.6));
    orden->setObjectName(QStringLiteral("ordenCorreccion"));
    cuerpo()->addWidget(orden);

    // Only the fields scroll; the order line above and the actions stay outside the area.
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* contenido = new QWidget;
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(10);

    auto* fila = new QHBoxLayout;
    auto* cajaTurno = new QVBoxLayout;
    cajaTurno->setSpacing(4);
    cajaTurno->addWidget(partes::etiqueta(textoIdioma("Shift reporting", "Reporte de turno"), 9, false, tema::blanco(0.7)));
    m_turno = new QComboBox;
    m_turno->setObjectName(QStringLiteral("selectorTurno"));
    m_turno->addItem(textoIdioma("1st shift", "1er turno"), QStringLiteral("1st"));
    m_turno->addItem(textoIdioma("2nd shift", "2º turno"), QStringLiteral("2nd"));
    m_turno->addItem(textoIdioma("3rd shift", "3er turno"), QStringLiteral("3rd"));
    // A stored shift other than the three codes gives index -1: nothing is selected and entrada()
    // reads an empty text.
    m_turno->setCurrentIndex(m_turno->findData(e.turno));
    // Disabled only for the user's input; entrada() still reads this selector and the date field,
    // so their prefilled values go into the corrected record's checks.
    m_turno->setEnabled(admin);
    connect(m_turno, &QComboBox::currentIndexChanged, this, [this] { redibujar(); });
    cajaTurno->addWidget(m_turno);
    cajaTurno->addStretch(1);
    fila->addLayout(cajaTurno, 1);
    auto* cajaFecha = new QVBoxLayout;
    fila->addLayout(cajaFecha, 1);
    col->addLayout(fila);
    m_fecha = campo(cajaFecha, "campoFecha", QStringLiteral("Shift date (YYYY-MM-DD)"), e.fecha);
    m_fecha->setEnabled(admin);
    cajaFecha->addStretch(1);
    if (!admin) {
        QLabel* nota = partes::etiqueta(
            textoIdioma("The shift and the date are automatic and cannot be changed; only an administrator can "
                        "correct them.",
                        "El turno y la fecha son automáticos y no se pueden cambiar; solo un administrador puede "
                        "corregirlos."),
            8, false, tema::blanco(0.55));
        nota->setObjectName(QStringLiteral("notaTurnoFecha"));
        nota->setWordWrap(true);
        col->addWidget(nota);
    }
    m_inicio = campo(col, "campoInicio", QStringLiteral("Start time (HH:MM)"), e.inicio);
    m_fin = campo(col, "campoFin", QStringLiteral("Stop time (HH:MM)"), e.fin);
    m_operador = campo(col, "campoOperador", QStringLiteral("Operator name"), e.operador);
    m_shots = campo(col, "campoShots", QStringLiteral("Shots this shift"), e.shots, true);
    m_piezas = campo(col, "campoPiezas", QStringLiteral("Accepted pieces"), e.piezas, true);
    m_scrap = campo(col, "campoScrap", QStringLiteral("Rejected pieces (scrap)"), e.scrap, true);
    m_razon = campo(col, "campoRazon", QStringLiteral("Reason for scrap (cause)"), e.razonScrap);
    m_disparo = campo(col, "campoDisparo", QStringLiteral("Shot weight (grams)"), e.disparo, true);
    m_cavidades = campo(col, "campoCavidades", QStringLiteral("Cavities"), e.cavidades, true);
    m_totales = partes::etiqueta(QString(), 10, true);
    m_totales->setObjectName(QStringLiteral("totalesCorreccion"));
    col->addWidget(m_totales);
    // Created after all the other widgets redibujar uses, so a non-null m_aviso tells it that the
    // form is complete. Moving this up would let it read null pointers.
    m_aviso = partes::etiqueta(QString(), 9, false, tema::rojo);
    m_aviso->setObjectName(QStringLiteral("avisoDescuadre"));
    m_aviso->setWordWrap(true);
    col->addWidget(m_aviso);
    col->addStretch(1);
    area->setWidget(contenido);
    area->setMinimumHeight(420);
    cuerpo()->addWidget(area);

    // The flag is tested here as well as disabling the button, so an answer cannot slip in during
    // a save. responder(false) counts as an answer, but not as a saved correction.
    m_cancelar = agregarAccion(textoIdioma("Cancel", "Cancelar"), [this] {
        if (m_guardando) return;
        if (QWidget* f = focusWidget()) f->clearFocus();
        responder(false);
    });
    m_cancelar->setObjectName(QStringLiteral("botonCancelar"));
    m_guardar = agregarAccion(textoIdioma("Save shift", "Guardar turno"), [this] {
        if (m_guardando) return;
        // The returned task is dropped on purpose of no one waiting for it: a QCoro task starts at
        // once and runs to its end without an owner.
        guardar(QPointer<FormularioCorreccion>(this));
    });
    m_guardar->setObjectName(QStringLiteral("botonGuardar"));
    // Fills the totals and the warning for the prefilled values, as no change signal has done so
    // yet.
    redibujar();
}

// Collects the raw texts without parsing, so redibujar and guardar work from the same kind of
// input even when a field is half typed.
EntradaCorreccion FormularioCorreccion::entrada() const {
    EntradaCorreccion e;
    e.turno = m_turno->currentData().toString();
    e.fecha = m_fecha->text();
    e.inicio = m_inicio->text();
    e.fin = m_fin->text();
    e.operador = m_operador->text();
    e.shots = m_shots->text();
    e.piezas = m_piezas->text();
    e.scrap = m_scrap->text();
    e.razonScrap = m_razon->text();
    e.disparo = m_disparo->text();
    e.cavidades = m_cavidades->text();
    return e;
}

// The warning label is hidden when there is nothing to warn about, so it takes no room in the
// layout.
void FormularioCorreccion::redibujar() {
    if (!m_aviso) return; // still being built
    const EntradaCorreccion e = entrada();
    m_totales->setText(lineaTotalesCorreccion(e));
    const QString aviso = avisoDescuadreCorreccion(e);
    m_aviso->setText(aviso);
    m_aviso->setVisible(!aviso.isEmpty());
}

// Sets the flag, the button text and both buttons together. It must be called with false after a
// failed save, or the form could no longer be closed or sent again.
void FormularioCorreccion::fijarGuardando(bool si) {
    m_guardando = si;
    m_guardar->setText(si ? textoIdioma("Saving...", "Guardando...") : textoIdioma("Save shift", "Guardar turno"));
    m_guardar->setEnabled(!si);
    m_cancelar->setEnabled(!si);
}

QCoro::Task<void> FormularioCorreccion::guardar(QPointer<FormularioCorreccion> f) {
    // f is valid up to the co_await, since the click handler passes a live form and nothing
    // suspends before that.
    const ResultadoCorreccion r = corregirRegistro(*f->m_registro, f->entrada());
    // A refused entry leaves before the form is locked, so the user can correct it and save at
    // once.
    if (!r.registro) {
        f->mostrarError(r.error);
        co_return;
    }
    f->m_corregido = std::make_shared<RegistroProduccion>(*r.registro);
    f->fijarGuardando(true);
    // The update and what follows its confirmation belong to no widget: they finish even when
    // the form is closed meanwhile.
    const std::shared_ptr<RegistroProduccion> corregido = f->m_corregido;
    // Copied out of the form now, because f may be null after the wait.
    const std::shared_ptr<std::shared_ptr<RegistroProduccion>> salida = f->m_salida;
    QCoro::Task<bool> actualizacion = guardarCorreccionTurno(f->m_registro, corregido, f->m_usuario->nombre);
    const bool ok = co_await std::move(actualizacion);
    // Comes before the test of f so that a confirmed record reaches the box even when the form is
    // gone.
    if (ok) *salida = corregido;
    if (!f) co_return;
    if (ok) {
        if (QWidget* foco = f->focusWidget()) foco->clearFocus();
        f->responder(true);
        co_return;
    }
    // The fields have not been touched, so another tap on Save builds a new corrected copy from
    // the same texts.
    f->fijarGuardando(false);
    f->mostrarError(textoIdioma("The save could NOT be confirmed in the cloud. Check the connection and tap Save "
                                "shift again — your data is still in the form.",
                                "NO se pudo confirmar el guardado en la nube. Revisa la conexión y toca Guardar "
                                "turno otra vez — tus datos siguen en el formulario."));
}

} // namespace

QCoro::Task<bool> editarTurnoProduccion(QWidget* contexto, std::shared_ptr<Usuario> usuario,
                                        std::shared_ptr<RegistroProduccion> registro) {
    Q_UNUSED(contexto); // dialogs open over the window
    if (!usuario || !registro || !puedeEditarTurno(*usuario)) co_return false;
    // An empty docId means the record has no document in the store that could be updated. The
    // notice is the only outcome, and the form is not opened.
    if (registro->docId.isEmpty()) {
        auto* d = new Dialogo(textoIdioma("Edit shift", "Editar turno"));
        d->setObjectName(QStringLiteral("turnoSinNube"));
        QLabel* l = partes::etiqueta(QStringLiteral("This shift has not reached the cloud yet, so it cannot be "
                                                    "edited. Wait for the connection and try again."),
                                     10, false);
        l->setWordWrap(true);
        d->cuerpo()->addWidget(l);
        d->agregarAccion(textoIdioma("Close", "Cerrar"), [d] { d->responder(true); });
        QCoro::Task<std::optional<QVariant>> aviso = mostrarDialogo(d);
        co_await std::move(aviso);
        co_return false;
    }
    // Taken before the wait, so the summary names the machine as it was when the form opened.
    const QString maquina = registro->maquina;
    // The outer pointer is valid from the start; the inner one stays null until guardar has a
    // confirmed record to put there.
    auto salida = std::make_shared<std::shared_ptr<RegistroProduccion>>();
    auto* f = new FormularioCorreccion(usuario, registro, salida);
    QCoro::Task<std::optional<bool>> formulario = mostrarDialogoDe<bool>(f);
    const std::optional<bool> guardado = co_await std::move(formulario);
    const std::shared_ptr<RegistroProduccion> corregido = *salida;
    // Three cases end without a summary: the form closed without an answer, it was cancelled, or
    // the box is still empty.
    if (!guardado || !*guardado || !corregido) co_return false;

    auto* d = new Dialogo(textoIdioma("✅ Data saved", "✅ Datos guardados"));
    d->setObjectName(QStringLiteral("turnoCorregido"));
    // The reference stays valid across the wait below because the local corregido keeps the record
    // alive.
    const RegistroProduccion& c = *corregido;
    const QStringList lineas{
        textoIdioma("Machine", "Máquina") + QStringLiteral(": ") + maquina,
        textoIdioma("Shift", "Turno") + QStringLiteral(": ") + c.turno,
        QStringLiteral("Shots: ") + QString::number(c.shots),
        textoIdioma("Good pieces", "Piezas buenas") + QStringLiteral(": ") + fmtNum(c.piezas),
    };
    for (const QString& t : lineas) d->cuerpo()->addWidget(partes::etiqueta(t, 10, false));
    d->agregarAccion(textoIdioma("OK", "Aceptar"), [d] { d->responder(true); });
    QCoro::Task<std::optional<QVariant>> hecho = mostrarDialogo(d);
    // The caller gets its true only after the summary has been closed, not at the moment the store
    // confirms.
    co_await std::move(hecho);
    co_return true;
}
