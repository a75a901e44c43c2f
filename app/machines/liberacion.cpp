/*
 * Asks the questions needed before a machine is released or a user carries on with its work, then
 * hands the answers to the rule functions that make the change. The release dialogs are coroutines
 * that build a form, suspend until it is closed and return an empty optional on cancel.
 * liberarMaquina gathers their answers in one DatosLiberacion and applies it in a single call at
 * the end, so a cancelled question leaves the machine as it was. Since the program runs on during
 * a wait, the sigue callback is asked again after an answer, and the run is compared with the one
 * seen at the start.
 */
#include "liberacion.h"

#include "operadores.h"
#include "paro.h"

#include <materials/reglascorrida.h>
#include <model/consultas.h>
#include <model/fechahora.h>
#include <model/formato.h>
#include <model/listas.h>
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
#include <QVBoxLayout>

using namespace camposdialogo;

namespace {

QLabel* tenue(QVBoxLayout* col, const QString& t) {
    QLabel* l = partes::etiqueta(t, 10, false, tema::blanco(0.7));
    l->setObjectName(QStringLiteral("textoDialogo"));
    // The text includes codes and names from the data; as plain text, a "<" in one of them is
    // shown and not read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    col->addWidget(l);
    return l;
}

// A dialog with a form column; the caller adds the fields and the buttons.
QVBoxLayout* formulario(Dialogo* d) {
    auto* contenido = new QWidget;
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    d->cuerpo()->addWidget(contenido);
    return col;
}

// Closing without an answer resumes the waiting coroutine with an empty optional, which the flows
// below treat as a cancelled question.
void botonCancelar(Dialogo* d) {
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] {
        quitarFoco();
        d->cerrarSinRespuesta();
    });
}

QComboBox* lista(QVBoxLayout* col, const QString& nombre, const QString& etiqueta) {
    col->addWidget(partes::etiqueta(etiqueta, 9, false, tema::blanco(0.7)));
    auto* c = new QComboBox;
    c->setObjectName(nombre);
    // The caption above is a separate label, so the box needs the same text as its accessible
    // name.
    c->setAccessibleName(etiqueta);
    col->addWidget(c);
    return c;
}

// The notice is shown only while sigue still holds; if the caller is gone, the flow ends silently.
void avisoCancelada73(const std::function<bool()>& sigue) {
    if (sigue())
        mostrarSnackBar(textoIdioma("Release cancelled — the machine was not modified",
                                    "Liberación cancelada — la máquina no se modificó"));
}

} // namespace

// Returns the finished reason text, not the code of the chosen entry: textoMotivoLiberacion
// combines the entry and the note. The shared pointer is taken by value, which keeps the machine
// alive while the coroutine is suspended.
QCoro::Task<std::optional<QString>> dialogoMotivoLiberacion73(std::shared_ptr<Maquina> maquina, double faltan,
                                                              double total) {
    if (!maquina) co_return std::nullopt;
    auto* d = new Dialogo(textoIdioma("Active order", "Orden activa"));
    d->setObjectName(QStringLiteral("dialogoMotivoLiberacion"));
    QVBoxLayout* col = formulario(d);
    const QString n = maquina->usoOrden;
    tenue(col,
          textoIdioma(
              QStringLiteral("Order ") + n + QStringLiteral(" is still active on this machine: ") +
                  fmtNum(faltan) + QStringLiteral(" of ") + fmtNum(total) +
                  QStringLiteral(" pieces are still missing. Releasing the machine takes the order off it."),
              QStringLiteral("La orden ") + n + QStringLiteral(" sigue activa en esta máquina: faltan ") +
                  fmtNum(faltan) + QStringLiteral(" de ") + fmtNum(total) +
                  QStringLiteral(" piezas. Liberar la máquina le quita la orden.")));
    QComboBox* motivo = lista(col, QStringLiteral("listaMotivoLiberacion"),
                              textoIdioma("Release reason", "Motivo de la liberación"));
    // Each entry shows a label but carries the reason itself as data, and the button reads that
    // data, so the displayed language does not affect the result.
    for (const QString& m : motivosLiberacion())
        motivo->addItem(etiquetaMotivoLiberacion(m), m);
    QLineEdit* nota = campo(col, QStringLiteral("campoNota"), textoIdioma("Note", "Nota"));
    botonCancelar(d);
    accionPrincipal(d, textoIdioma("Continue", "Continuar"), [d, motivo, nota] {
        const std::optional<QString> t =
            textoMotivoLiberacion(motivo->currentData().toString(), nota->text());
        // No text means the chosen reason needs a note that was not given. Returning without
        // answering keeps the dialog open, with its error, for another try.
        if (!t) {
            d->mostrarError(textoIdioma("Write the reason in the note", "Escribe el motivo en la nota"));
            return;
        }
        quitarFoco();
        d->responder(*t);
    });
    QCoro::Task<std::optional<QString>> espera = mostrarDialogoDe<QString>(d);
    co_return co_await std::move(espera);
}

// Returns the destination key, with rack and position filled in just for "rack". The dialog itself
// answers only true, and the full choice travels beside it in a shared optional.
QCoro::Task<std::optional<DestinoMolde>> dialogoDestinoMolde73(std::shared_ptr<Maquina> maquina,
                                                               std::shared_ptr<Molde> molde) {
    if (!maquina || !molde) co_return std::nullopt;
    auto* d = new Dialogo(textoIdioma("Mold destination", "Destino del molde"));
    d->setObjectName(QStringLiteral("dialogoDestinoMolde"));
    QVBoxLayout* col = formulario(d);
    tenue(col, textoIdioma(
                   QStringLiteral("Mold ") + molde->codigo + QStringLiteral(" is mounted on ") +
                       maquina->nombre + QStringLiteral(". Where does it go when the machine is released?"),
                   QStringLiteral("El molde ") + molde->codigo + QStringLiteral(" está montado en ") +
                       maquina->nombre + QStringLiteral(". ¿A dónde va cuando se libera la máquina?")));
    QComboBox* destino =
        lista(col, QStringLiteral("listaDestinoMolde"), textoIdioma("Mold destination", "Destino del molde"));
    // The first entry is the one selected at the start, so the place fields below begin hidden. If
    // the entries change order, the initial visibility must change too.
    destino->addItem(textoIdioma("Stays mounted on the machine", "Se queda montado en la máquina"),
                     QStringLiteral("montado"));
    destino->addItem(textoIdioma("Returns to its location", "Regresa a su ubicación"),
                     QStringLiteral("rack"));
    // Rack and position share one container, so a single call shows or hides both. They start with
    // the mould's stored place, and the user need only confirm it.
    auto* lugar = new QWidget;
    auto* colLugar = new QVBoxLayout(lugar);
    colLugar->setContentsMargins(0, 0, 0, 0);
    colLugar->setSpacing(10);
    QLineEdit* rack = campo(colLugar, QStringLiteral("campoRack"), QStringLiteral("Rack"), molde->rack);
    QLineEdit* posicion = campo(colLugar, QStringLiteral("campoPosicion"),
                                textoIdioma("Position", "Posición"), molde->posicion);
    col->addWidget(lugar);
    lugar->setVisible(false);
    // The container is the context object, so the connection ends when it is destroyed.
    QObject::connect(destino, &QComboBox::currentIndexChanged, lugar, [destino, lugar] {
        lugar->setVisible(destino->currentData().toString() == QLatin1String("rack"));
    });
    botonCancelar(d);
    // Shared by the button's lambda and this coroutine, so the value is still there after the
    // dialog has closed.
    auto elegido = std::make_shared<std::optional<DestinoMolde>>();
    accionPrincipal(d, textoIdioma("Continue", "Continuar"), [=] {
        DestinoMolde r;
        r.destino = destino->currentData().toString();
        // With "montado" the fields are hidden but still hold the mould's stored place, so they
        // are left unread and rack and posicion keep their defaults.
        if (r.destino == QLatin1String("rack")) {
            r.rack = recortar(rack->text());
            r.posicion = recortar(posicion->text());
        }
        *elegido = r;
        quitarFoco();
        d->responder(true);
    });
    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    const std::optional<QVariant> r = co_await std::move(espera);
    // Without an answer elegido was never filled, so the cancelled case is settled by the dialog's
    // result.
    if (!r) co_return std::nullopt;
    co_return *elegido;
}

QCoro::Task<std::optional<QString>> dialogoSobranteLiberacion73(std::shared_ptr<MaterialDravont> material,
                                                                double libras) {
    if (!material) co_return std::nullopt;
    auto* d = new Dialogo(textoIdioma("Leftover material", "Material sobrante"));
    d->setObjectName(QStringLiteral("dialogoSobranteLiberacion"));
    QVBoxLayout* col = formulario(d);
    tenue(col, textoIdioma(QStringLiteral("There are ") + fmtLb(libras) + QStringLiteral(" lb of ") +
                               material->nombreCompleto() +
                               QStringLiteral(" left at this machine. Where will the leftover be stored?"),
                           QStringLiteral("Quedan ") + fmtLb(libras) + QStringLiteral(" lb de ") +
                               material->nombreCompleto() +
                               QStringLiteral(" en esta máquina. ¿Dónde se va a guardar el sobrante?")));
    QLineEdit* ubicacion = campo(col, QStringLiteral("campoUbicacion"),
                                 textoIdioma("Leftover location", "Ubicación del sobrante"));
    botonCancelar(d);
    accionPrincipal(d, textoIdioma("Continue", "Continuar"), [d, ubicacion] {
        // Trimmed before the test, so a location of spaces counts as empty and keeps the dialog
        // open.
        const QString t = recortar(ubicacion->text());
        if (t.isEmpty()) {
            d->mostrarError(textoIdioma("Enter the leftover location", "Escribe la ubicación del sobrante"));
            return;
        }
        quitarFoco();
        d->responder(t);
    });
    QCoro::Task<std::optional<QString>> espera = mostrarDialogoDe<QString>(d);
    co_return co_await std::move(espera);
}

// Runs the questions one after another, each only if it applies: the reason when the order lacks
// pieces, the destination when a mould is on the run, the location when material is left. A
// machine with none of these is released without a dialog. Answers stay in datos until the end; a
// new question belongs before the final checks, never after aplicarLiberacion.
QCoro::Task<bool> liberarMaquina(std::shared_ptr<Maquina> maquina, std::shared_ptr<Usuario> usuario,
                                 std::function<bool()> sigue) {
    if (!maquina || !usuario) co_return false;
    // Copied before the first wait, because the machine's order can change while a dialog is open
    // and the final check needs the earlier value.
    const QString orden = maquina->usoOrden;
    DatosLiberacion datos;
    if (const std::optional<double> faltan = faltanDeOrden(*maquina)) {
        QCoro::Task<std::optional<QString>> pregunta =
            dialogoMotivoLiberacion73(maquina, *faltan, totalOrdenDeMaquina(*maquina));
        const std::optional<QString> motivo = co_await std::move(pregunta);
        if (!motivo) {
            avisoCancelada73(sigue);
            co_return false;
        }
        // The caller may have gone while the dialog was open. Nothing has been changed yet, so the
        // flow just stops; the later questions repeat this check.
        if (!sigue()) co_return false;
        datos.motivo = *motivo;
    }
    if (const std::shared_ptr<Molde> molde = moldeDeCorrida(*maquina)) {
        QCoro::Task<std::optional<DestinoMolde>> pregunta = dialogoDestinoMolde73(maquina, molde);
        const std::optional<DestinoMolde> destino = co_await std::move(pregunta);
        if (!destino) {
            avisoCancelada73(sigue);
            co_return false;
        }
        if (!sigue()) co_return false;
        datos.destino = destino;
    }
    // Read after the earlier questions have been answered, so the leftover reflects the machine at
    // that moment. The pounds shown in the dialog are the same value that goes into datos.
    const std::shared_ptr<MaterialDravont> material = materialDeMaquina(*maquina);
    const double libras = librasEnMaquina(*maquina);
    if (material && libras > 0) {
        QCoro::Task<std::optional<QString>> pregunta = dialogoSobranteLiberacion73(material, libras);
        const std::optional<QString> ubicacion = co_await std::move(pregunta);
        if (!ubicacion) {
            avisoCancelada73(sigue);
            co_return false;
        }
        if (!sigue()) co_return false;
        datos.material = material;
        datos.sobrante = libras;
        datos.ubicacion = *ubicacion;
    }
    // A material taken out of the catalogue meanwhile takes no leftover back.
    const bool sinMaterial = datos.material && !materiales.contains(datos.material);
    // False as well when no leftover was asked about, since datos.material is then null. The
    // lookup compares pointers, so it wants the very object chosen before.
    if (sinMaterial) {
        // The three fields describe one leftover and are cleared together; an amount or a place
        // without its material would have no meaning. The release itself still goes on.
        datos.material.reset();
        datos.sobrante = 0;
        datos.ubicacion.clear();
    }
    // Last check before the change: if the machine no longer runs the order seen at the start, the
    // answers belong to another run and are dropped with a message. There is no co_await from here
    // to aplicarLiberacion, so the coroutine does not suspend in between.
    if (!sigueLaCorrida(*maquina, orden)) {
        mostrarFalloGuardado(avisoCorridaCambiada(*maquina, textoIdioma("the release", "la liberación")));
        co_return false;
    }
    aplicarLiberacion(*maquina, *usuario, datos);
    // Told only after the release has been applied, because it reports on a release that did take
    // place.
    if (sinMaterial) avisarSobranteNoDevuelto();
    co_return true;
}

// Only asks; whether permission is needed is decided by the caller through
// cambioPideAutorizacion72.
QCoro::Task<std::optional<QString>> autorizarCambioOperador72(std::shared_ptr<Maquina> maquina) {
    if (!maquina) co_return std::nullopt;
    const QString mensaje = textoIdioma(
        maquina->nombre + QStringLiteral(" is already registered to ") + maquina->operadorActual +
            QStringLiteral(
                " in this same shift. Only a supervisor or administrator can authorize changing the "
                "operator in the same shift."),
        QStringLiteral("La ") + maquina->nombre + QStringLiteral(" ya está registrada a nombre de ") +
            maquina->operadorActual +
            QStringLiteral(
                " en este mismo turno. Solo un supervisor o administrador puede autorizar cambiar al "
                "operador en el mismo turno."));
    QCoro::Task<std::optional<QString>> espera = pedirAdministrador(
        QStringLiteral("dialogoCambioOperador"), textoIdioma("Machine occupied", "Máquina ocupada"), mensaje);
    co_return co_await std::move(espera);
}

// The takeover comes first and the work goes on second, so continuarTrabajo meets the machine with
// its new operator.
QCoro::Task<ContinuacionHecha> continuarTrabajoEn(std::shared_ptr<Maquina> maquina,
                                                  std::shared_ptr<Usuario> usuario,
                                                  std::function<bool()> sigue) {
    if (!maquina || !usuario) co_return ContinuacionHecha{};
    // A machine with no operator, or already with this user, skips the takeover and goes straight
    // on.
    if (!maquina->operadorActual.isEmpty() && maquina->operadorActual != usuario->nombre) {
        // The user stands as their own authoriser unless permission is required. If B takes a
        // machine from A and no permission is needed, B is passed to tomarMaquina; if it is, the
        // administrator's name is passed.
        QString autorizador = usuario->nombre;
        if (cambioPideAutorizacion72(*maquina, usuario->nombre, FechaHora::ahora())) {
            QCoro::Task<std::optional<QString>> pregunta = autorizarCambioOperador72(maquina);
            const std::optional<QString> admin = co_await std::move(pregunta);
            // Refusal and a vanished caller end alike, with both flags false and before the
            // machine is touched.
            if (!admin || !sigue()) co_return ContinuacionHecha{};
            autorizador = *admin;
        }
        tomarMaquina(*maquina, *usuario, autorizador);
    }
    const bool reactivada = continuarTrabajo(*maquina, *usuario);
    // The first flag is true even when no mould repair was reactivated; the second tells that
    // apart.
    co_return ContinuacionHecha{true, reactivada};
}
