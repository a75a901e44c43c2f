/*
 * Gets a drying temperature into a material's record, either by sending a request to the cloud or
 * by typing the value in. _investigarTemperatura first checks that the record is complete,
 * _dialogoInvestigar lets the user choose the way, and _ingresarTemperaturaManual reads and stores
 * a typed value. The boolean travels back through all of them and is true only when the record in
 * memory was changed. The functions at the top hold the rules and texts and touch no dialog. Since
 * the coroutines pause while a dialog is open, they check afterwards that the screen is still
 * shown.
 */
#include "temperatura.h"

#include <cloud/nube.h>
#include <cloud/plazo.h>
#include <model/formato.h>
#include <model/texto.h>
#include <shell/camposdialogo.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/partes.h>
#include <shell/snackbar.h>
#include <shell/tema.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

// ---- Rules ----

QStringList faltantesInvestigacion(const MaterialDravont& m) {
    // The order of the tests is the order of the list the user reads. A missing photo list and an
    // empty one count alike, and an empty result means the investigation may go on.
    QStringList faltan;
    if (!m.fotos || m.fotos->isEmpty()) faltan << QStringLiteral("a photo of the material / bag");
    if (recortar(m.nombre).isEmpty()) faltan << QStringLiteral("the material name");
    if (recortar(m.grado).isEmpty()) faltan << QStringLiteral("the grade");
    if (recortar(m.proveedor).isEmpty()) faltan << QStringLiteral("the supplier / manufacturer");
    return faltan;
}

QString textoFaltantes(const QStringList& faltantes) {
    QString t = QStringLiteral("To investigate the official drying temperature, this record is missing:\n\n");
    for (const QString& f : faltantes) t += QStringLiteral("- ") + f + u'\n';
    t += QStringLiteral("\nAdd what is missing and try again: the photo goes in the Photos section of this record, "
                        "and the other data with the Edit button.");
    return t;
}

// Gives no value for anything that is not a finite number above zero, so the caller has a single
// case to test: "180.5" gives 180.5, while "0", "-20" and "abc" give nothing.
std::optional<double> leerTemperaturaManual(const QString& texto) {
    bool ok = false;
    const double t = recortar(texto).toDouble(&ok);
    // NaN and infinity are not temperatures.
    if (!ok || !std::isfinite(t) || !(t > 0)) return std::nullopt;
    return t;
}

QString lineaNotaTemperatura(double temperatura) {
    return QStringLiteral("Temperatura de secado investigada: ") + fmtNum(temperatura) +
           QStringLiteral(" F (hoja de datos oficial).");
}

// Earlier text is kept and the new line goes below it. A note "Bag opened" becomes two lines, and
// a second temperature saved later adds a third instead of replacing the second.
QString notaConTemperatura(const QString& nota, double temperatura) {
    const QString previa = recortar(nota);
    const QString linea = lineaNotaTemperatura(temperatura);
    return previa.isEmpty() ? linea : previa + u'\n' + linea;
}

// ---- Screen actions ----

namespace {

QLabel* negrita(const QString& texto) {
    QLabel* l = partes::etiqueta(texto, 12, true);
    // QLabel guesses the format by default; plain text shows a name containing something like
    // "<b>" as it was typed.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* tenue(const QString& texto) {
    QLabel* l = partes::etiqueta(texto, 9, false, tema::blanco(0.6));
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

QCoro::Task<bool> _investigarTemperatura(QWidget* pantalla, std::shared_ptr<MaterialDravont> material,
                                         std::shared_ptr<Usuario> usuario) {
    if (!material) co_return false;
    const QStringList faltan = faltantesInvestigacion(*material);
    if (!faltan.isEmpty()) {
        // The user is told what is missing and the flow ends there; it has to be started again
        // once the record is complete.
        QCoro::Task<void> aviso = dialogoMensaje(QStringLiteral("Faltan datos para investigar"), textoFaltantes(faltan));
        co_await std::move(aviso);
        co_return false;
    }
    QCoro::Task<bool> dialogo = _dialogoInvestigar(pantalla, std::move(material), std::move(usuario));
    co_return co_await std::move(dialogo);
}

QCoro::Task<bool> _dialogoInvestigar(QWidget* pantalla, std::shared_ptr<MaterialDravont> material,
                                     std::shared_ptr<Usuario> usuario) {
    // Checked here as well, because this function can be called directly, without the checks of
    // _investigarTemperatura.
    if (!material) co_return false;
    // The screen can be destroyed while the coroutine waits for an answer. The QPointer then turns
    // null, where a plain pointer would dangle.
    const QPointer<QWidget> vista(pantalla);
    auto* d = new Dialogo(QStringLiteral("Investigar temperatura de secado"));
    d->setObjectName(QStringLiteral("dialogoInvestigar"));
    d->cuerpo()->addWidget(negrita(material->nombreCompleto()));
    d->cuerpo()->addWidget(partes::etiqueta(QStringLiteral("Grade: ") + material->grado, 10, false));
    d->cuerpo()->addWidget(partes::etiqueta(QStringLiteral("Supplier: ") + material->proveedor, 10, false));
    d->cuerpo()->addWidget(tenue(QStringLiteral(
        "Send the request to KAV: she will look up the official datasheet of the manufacturer for this material, "
        "and the drying temperature she finds will appear in this record automatically. Nothing is invented: if the "
        "datasheet does not publish a drying temperature, the field stays empty and you will see a note here.")));
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] {
        camposdialogo::quitarFoco();
        d->cerrarSinRespuesta();
    });
    d->agregarAccion(QStringLiteral("Enter it manually"), [d] {
        camposdialogo::quitarFoco();
        // The answers are plain strings compared after the dialog ends, so each one must match its
        // branch below exactly.
        d->responder(QStringLiteral("manual"));
    });
    camposdialogo::accionPrincipal(d, QStringLiteral("Send request to KAV"), [d] {
        camposdialogo::quitarFoco();
        d->responder(QStringLiteral("kav"));
    });
    QCoro::Task<std::optional<QString>> espera = mostrarDialogoDe<QString>(d);
    const std::optional<QString> eleccion = co_await std::move(espera);
    // Covers both a dialog closed without an answer and a screen that went away meanwhile. In the
    // second case even a chosen action is dropped, and nothing is sent.
    if (!eleccion || !estaMostrada(vista)) co_return false;

    if (*eleccion == QStringLiteral("kav")) {
        // The user is told the request was sent only once the store has taken it.
        const docstore::WriteHandle escritura = plazo::conPlazo(Nube::guardarSolicitud(
            material->codigo, material->grado, material->nombre, material->proveedor,
            usuario ? usuario->nombre : QString()));
        // Waits for the outcome of the write. The error converts to true when the write failed,
        // and its message is then shown to the user.
        const docstore::Error e = co_await escritura;
        if (e)
            mostrarSnackBar(textoIdioma("The request was not sent: ", "La solicitud no se envió: ") + e.message +
                                u' ' +
                                textoIdioma("Try again when the connection is back.",
                                            "Inténtalo de nuevo cuando vuelva la conexión."),
                            4000);
        else
            mostrarSnackBar(QStringLiteral("Request sent. KAV will investigate and the temperature will appear here."),
                            4000);
        // False even after a successful request: the record has no new temperature yet, so the
        // caller has no change to show.
        co_return false;
    }
    if (*eleccion == QStringLiteral("manual")) {
        // The material is moved on as the last use in this function. The next coroutine puts the
        // screen into a QPointer of its own, since it waits for another dialog.
        QCoro::Task<bool> manual = _ingresarTemperaturaManual(vista, std::move(material), std::move(usuario));
        co_return co_await std::move(manual);
    }
    co_return false;
}

QCoro::Task<bool> _ingresarTemperaturaManual(QWidget* pantalla, std::shared_ptr<MaterialDravont> material,
                                             std::shared_ptr<Usuario>) {
    if (!material) co_return false;
    const QPointer<QWidget> vista(pantalla);
    auto* d = new Dialogo(QStringLiteral("Investigate drying temperature"));
    d->setObjectName(QStringLiteral("dialogoTemperaturaManual"));
    d->cuerpo()->addWidget(negrita(material->nombreCompleto()));
    d->cuerpo()->addWidget(tenue(QStringLiteral(
        "Check the official datasheet of the manufacturer for this material and enter ONLY the drying temperature "
        "published there. If the datasheet does not give one, or you are not sure, cancel: the temperature is never "
        "invented.")));
    // Starts with the temperature already recorded, so it can be corrected, or empty when there is
    // none.
    QLineEdit* campo = camposdialogo::campo(d->cuerpo(), QStringLiteral("campoTemperatura"),
                                            QStringLiteral("Drying temperature (F) - official datasheet"),
                                            material->tempSecado ? fmtNum(*material->tempSecado) : QString(), true);
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    camposdialogo::accionPrincipal(d, QStringLiteral("Save temperature"), [d, campo] {
        const std::optional<double> t = leerTemperaturaManual(campo->text());
        // A refused value shows the error and returns without answering, so the dialog stays open
        // with the typed text. The coroutine below therefore only ever receives a valid
        // temperature.
        if (!t) {
            d->mostrarError(QStringLiteral("Enter the verified temperature"));
            return;
        }
        camposdialogo::quitarFoco();
        d->responder(*t);
    });
    QCoro::Task<std::optional<double>> espera = mostrarDialogoDe<double>(d);
    const std::optional<double> t = co_await std::move(espera);
    // Nothing in the record has been touched up to this point, so cancelling or leaving the screen
    // keeps the old temperature and note.
    if (!t || !estaMostrada(vista)) co_return false;
    // Temperature and note are both set before saving, so the one write carries the two together.
    // The material is shared, so other holders of this record see the new values at once.
    material->tempSecado = *t;
    material->nota = notaConTemperatura(material->nota, *t);
    // This save is not awaited, unlike the request above. The true returned next says that the
    // record in memory changed, not that the store has confirmed it.
    Nube::guardarMaterial(*material);
    co_return true;
}
