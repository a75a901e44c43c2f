/*
 * Asks what is needed to stop a machine or complete its order, and applies the result only after
 * the last answer. pararMaquina leads: if a completion finds pieces missing,
 * dialogoCompletarManual73 first asks for a reason; dialogoParo then collects the form, and
 * aplicarCompletar or aplicarParo makes the change. The coroutine is suspended while a dialog is
 * open and the shared machine may change meanwhile, so a completion compares the order noted at
 * the start before going on. An empty optional from either dialog ends the flow with false.
 */
#include "paro.h"

#include <model/consultas.h>
#include <model/formato.h>
#include <model/texto.h>
#include <shell/camposdialogo.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/partes.h>
#include <shell/snackbar.h>
#include <shell/tema.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace camposdialogo;

namespace {

const QColor kNaranja = QColor::fromRgba(0xFFFF9800);

QLabel* tenue(QVBoxLayout* col, const char* nombre, const QString& t) {
    QLabel* l = partes::etiqueta(t, 10, false, tema::blanco(0.7));
    l->setObjectName(QString::fromLatin1(nombre));
    // These lines include order and machine texts, which must appear as they are and not be read
    // as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    col->addWidget(l);
    return l;
}

// The confirming button in the colour of its action.
QPushButton* accionEnColor(Dialogo* d, const QString& texto, const QColor& color,
                           std::function<void()> alPulsar) {
    QPushButton* b = d->agregarAccionEnColor(texto, color, std::move(alPulsar));
    b->setObjectName(QStringLiteral("botonConfirmar"));
    return b;
}

} // namespace

void avisarSobranteNoDevuelto() {
    mostrarSnackBar(textoIdioma("The leftover was not returned: the material is no longer in the catalog",
                                "El sobrante no se devolvió: el material ya no está en el catálogo"));
}

QCoro::Task<std::optional<QString>> dialogoCompletarManual73(std::shared_ptr<Maquina> maquina, double faltan,
                                                             double total) {
    // A missing machine looks the same to the caller as a cancelled dialog.
    if (!maquina) co_return std::nullopt;
    auto* d = new Dialogo(QStringLiteral("⚠ ") + textoIdioma("Order not complete", "Orden no completa"));
    d->setObjectName(QStringLiteral("dialogoCompletarManual"));
    auto* contenido = new QWidget;
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    // With 200 pieces missing out of 1000 the sentence reads "200 of 1000 pieces are still
    // missing", using the two figures the caller passes in.
    tenue(col, "textoFaltan",
          textoIdioma(
              QStringLiteral("Order ") + maquina->usoOrden + QStringLiteral(" is not complete yet: ") +
                  fmtNum(faltan) + QStringLiteral(" of ") + fmtNum(total) +
                  QStringLiteral(" pieces are still missing. Completing it manually ends the order anyway."),
              QStringLiteral("La orden ") + maquina->usoOrden +
                  QStringLiteral(" aún no está completa: faltan ") + fmtNum(faltan) + QStringLiteral(" de ") +
                  fmtNum(total) +
                  QStringLiteral(" piezas. Completarla manualmente la termina de todos modos.")));
    QLineEdit* motivo = campo(col, QStringLiteral("campoMotivoManual"),
                              textoIdioma("Why is the order being completed manually?",
                                          "¿Por qué se completa la orden manualmente?"));
    d->cuerpo()->addWidget(contenido);
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] {
        quitarFoco();
        d->cerrarSinRespuesta();
    });
    accionEnColor(d, textoIdioma("Complete order", "Completar orden"), tema::navy, [d, motivo] {
        const QString t = recortar(motivo->text());
        // An empty reason leaves the dialog open with the error shown, so a caller that gets an
        // answer never gets an empty one.
        if (t.isEmpty()) {
            d->mostrarError(textoIdioma("A reason is required", "El motivo es obligatorio"));
            return;
        }
        quitarFoco();
        d->responder(t);
    });
    QCoro::Task<std::optional<QString>> espera = mostrarDialogoDe<QString>(d);
    co_return co_await std::move(espera);
}

QCoro::Task<std::optional<DatosParo>> dialogoParo(std::shared_ptr<Maquina> maquina, bool completar) {
    if (!maquina) co_return std::nullopt;
    auto* d = new Dialogo(completar ? QStringLiteral("Complete order - ") + maquina->nombre
                                    : textoIdioma("Stop machine", "Detener máquina") + QStringLiteral(" - ") +
                                          maquina->nombre);
    d->setObjectName(QStringLiteral("dialogoParo"));
    auto* contenido = new QWidget;
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(10);
    tenue(col, "textoUso", maquina->textoUso());

    // Null means the field is not asked in this mode. The confirm lambda copies these pointers, so
    // each field must be created before the lambda is; one made later would still be null inside
    // it.
    QComboBox* motivo = nullptr;
    QLineEdit* detalle = nullptr;
    if (!completar) {
        col->addWidget(partes::etiqueta(textoIdioma("Reason", "Razón"), 9, false, tema::blanco(0.7)));
        motivo = new QComboBox;
        motivo->setObjectName(QStringLiteral("listaMotivoParo"));
        // The reason is stored as the item's data as well as its text, and confirming reads it
        // back from the data.
        for (const QString& m : motivosParo())
            motivo->addItem(m, m);
        col->addWidget(motivo);
        detalle = campo(col, QStringLiteral("campoDetalle"),
                        textoIdioma("What happened / what broke", "Qué pasó / qué se rompió"));
    }
    // The leftover can only go back to a material of the catalogue: without one it is not asked.
    QLineEdit* sobrante = nullptr;
    QLineEdit* ubicacion = nullptr;
    if (materialDeMaquina(*maquina)) {
        sobrante = campo(col, QStringLiteral("campoSobrante"),
                         textoIdioma("Leftover material to return (lb)", "Material sobrante a devolver (lb)"),
                         {}, true);
        ubicacion = campo(col, QStringLiteral("campoUbicacion"),
                          textoIdioma("Leftover location", "Ubicación del sobrante"));
    } else {
        // Both leftover pointers stay null on this path, so the form reaches revisarParo with the
        // leftover and location as FormularioParo starts them.
        tenue(col, "sinMaterialCatalogo",
              textoIdioma(
                  "The material of this run is not in the catalog: no leftover can be returned to stock.",
                  "El material de esta corrida no está en el catálogo: no se puede devolver sobrante al "
                  "almacén."));
    }
    ponerDesplazable(d, contenido);

    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] {
        quitarFoco();
        d->cerrarSinRespuesta();
    });
    // The dialog itself only answers true; the checked data travels through this shared holder,
    // which the lambda fills and the coroutine reads after the dialog has closed.
    auto datos = std::make_shared<std::optional<DatosParo>>();
    const auto confirmar = [=] {
        FormularioParo f;
        if (motivo) f.motivo = motivo->currentData().toString();
        // A completion has no reason list, so the first stop reason fills the field. motivosParo
        // must therefore hold at least one entry, since first() on an empty list is invalid.
        if (f.motivo.isEmpty()) f.motivo = motivosParo().first();
        if (detalle) f.detalle = detalle->text();
        if (sobrante) f.sobrante = sobrante->text();
        if (ubicacion) f.ubicacion = ubicacion->text();
        const RevisionParo r = revisarParo(f, completar);
        // When the check gives no data its error is shown and the dialog stays open with what was
        // typed, so the user can correct it and confirm again.
        if (!r.datos) {
            d->mostrarError(r.error);
            return;
        }
        *datos = r.datos;
        quitarFoco();
        d->responder(true);
    };
    if (completar)
        accionEnColor(d, textoIdioma("Complete order", "Completar orden"), tema::navy, confirmar);
    else
        accionEnColor(d, textoIdioma("Stop machine", "Detener máquina"), kNaranja, confirmar);
    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    const std::optional<QVariant> r = co_await std::move(espera);
    // Closed without confirming: the holder was never filled, and the caller gets none.
    if (!r) co_return std::nullopt;
    co_return *datos;
}

QCoro::Task<bool> pararMaquina(std::shared_ptr<Maquina> maquina, std::shared_ptr<Usuario> usuario,
                               bool completar, std::function<bool()> sigue) {
    if (!maquina || !usuario) co_return false;
    // Copied before the first dialog, because the machine may carry another order by the time the
    // user has answered.
    const QString orden = maquina->usoOrden;
    QString motivoManual;
    if (completar) {
        // An empty optional skips the extra question, and motivoManual then reaches
        // aplicarCompletar empty. That argument is thus what tells a manual completion from an
        // ordinary one.
        if (const std::optional<double> faltan = faltanDeOrden(*maquina)) {
            QCoro::Task<std::optional<QString>> pregunta =
                dialogoCompletarManual73(maquina, *faltan, totalOrdenDeMaquina(*maquina));
            const std::optional<QString> motivo = co_await std::move(pregunta);
            if (!motivo) {
                // The snack bar is held back when the screen that started this is gone, but the
                // result is false either way.
                if (sigue())
                    mostrarSnackBar(textoIdioma("The order was not completed — no changes were made",
                                                "La orden no se completó — no se hizo ningún cambio"));
                co_return false;
            }
            motivoManual = *motivo;
        }
    }
    QCoro::Task<std::optional<DatosParo>> dialogo = dialogoParo(maquina, completar);
    const std::optional<DatosParo> datos = co_await std::move(dialogo);
    // Last exit before anything is changed: a cancelled form or a screen no longer shown leaves
    // the machine as it was.
    if (!datos || !sigue()) co_return false;
    // If order A was noted at the start and the machine has since moved on to order B, completing
    // now would end B with the answers given for A. The user is told that the run changed and
    // nothing is applied.
    if (completar && !sigueLaCorrida(*maquina, orden)) {
        mostrarFalloGuardado(avisoCorridaCambiada(*maquina, textoIdioma("the completion", "la completación")));
        co_return false;
    }
    const ResultadoParo r = completar ? aplicarCompletar(*maquina, *usuario, *datos, motivoManual)
                                      : aplicarParo(*maquina, *usuario, *datos);
    // The notice does not undo anything: the stop or completion has been applied, only the
    // leftover was not returned, and the result is still true.
    if (r.sobranteSinMaterial) avisarSobranteNoDevuelto();
    co_return true;
}
