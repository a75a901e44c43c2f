/*
 * Shows the material form and carries a save through to its end. The coroutine fills the inputs
 * from the material, or from an empty form when there is none, and then waits for the dialog. The
 * Save handler reads the inputs, checks them, and applies them, leaving the stored material in a
 * shared holder. After the wait the coroutine looks in that holder to decide whether the notice
 * about a missing drying temperature is due.
 */
#include "dialogomaterial.h"

#include "codigos.h"

#include <cloud/nube.h>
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
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The line above the inputs: who added the material.
QString lineaCreadoPor(const MaterialDravont* m, const Usuario& usuario) {
    // Without a material the form is for a new one, so the current user is named. An existing
    // material shows its recorded name, or says that none was recorded.
    if (!m) return QStringLiteral("Added by: ") + usuario.nombre + QStringLiteral(" (automatic, cannot be changed)");
    if (!m->creadoPor.isEmpty()) return QStringLiteral("Added by: ") + m->creadoPor + QStringLiteral(" (cannot be changed)");
    return QStringLiteral("Added by: not recorded");
}

QString textoPendiente(const MaterialDravont& m) {
    return QStringLiteral("The material \"") + m.nombreCompleto() +
           QStringLiteral("\" was saved without a drying temperature, so it is pending investigation. Add a "
                          "photo in its record and use the \"Investigar temperatura de secado\" button there; the "
                          "temperature is only saved when it comes from the official datasheet of the "
                          "manufacturer.");
}

} // namespace

QCoro::Task<void> dialogoMaterial(QWidget* pantalla, std::shared_ptr<MaterialDravont> material,
                                  std::shared_ptr<Usuario> usuario) {
    // The screen can be destroyed while this coroutine waits, and this pointer then turns null by
    // itself.
    QPointer<QWidget> self(pantalla);
    // Copied before anything is edited, because saving can change the code of this same object. No
    // value means a new material, which is different from a material whose code is empty.
    const std::optional<QString> codigoAlAbrir = material ? std::optional<QString>(material->codigo) : std::nullopt;
    const FormularioMaterial inicial = formularioDe(material.get());

    auto* d = new Dialogo(material ? QStringLiteral("Edit Material") : QStringLiteral("New Material"));
    d->setObjectName(QStringLiteral("dialogoMaterial"));

    auto* contenido = new QWidget;
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(10);
    QLabel* quien = partes::etiqueta(lineaCreadoPor(material.get(), *usuario), 10, false, tema::blanco(0.6));
    quien->setObjectName(QStringLiteral("lineaCreadoPor"));
    col->addWidget(quien);

    // One labelled input; the number fields ask for a numeric keyboard where there is one.
    const auto campo = [col](const char* nombreObjeto, const QString& etiqueta, const QString& valor,
                             bool numero) {
        return camposdialogo::campo(col, QString::fromLatin1(nombreObjeto), etiqueta, valor, numero);
    };
    // The inputs appear in the order of these calls, since each call adds to the same column.
    QLineEdit* codigo = campo("campoCodigo", QStringLiteral("Code (empty = automatic)"), inicial.codigo, false);
    QLineEdit* nombre = campo("campoNombre", QStringLiteral("Name *"), inicial.nombre, false);
    QLineEdit* grado = campo("campoGrado", QStringLiteral("Grade *"), inicial.grado, false);
    QLineEdit* lote = campo("campoLote", QStringLiteral("Batch / Lot"), inicial.lote, false);
    QLineEdit* categoria = campo("campoCategoria", QStringLiteral("Category"), inicial.categoria, false);
    QLineEdit* proveedor = campo("campoProveedor", QStringLiteral("Supplier"), inicial.proveedor, false);
    QLineEdit* presentacion = campo("campoPresentacion", QStringLiteral("Presentation"), inicial.presentacion, false);
    QLineEdit* color = campo("campoColor", QStringLiteral("Color"), inicial.color, false);
    QLineEdit* ubicacion = campo("campoUbicacion", QStringLiteral("Location"), inicial.ubicacion, false);
    QLineEdit* cantidad = campo("campoCantidad", QStringLiteral("Stock (lb)"), inicial.cantidad, true);
    QLineEdit* minimo =
        campo("campoStockMinimo", QStringLiteral("Minimum stock (lb) - LOW STOCK alert"), inicial.stockMinimo, true);
    QLineEdit* secado = campo("campoTempSecado", QStringLiteral("Drying temperature (F)"), inicial.tempSecado, true);
    QLineEdit* nota = campo("campoNota", QStringLiteral("Internal notes"), inicial.nota, false);

    camposdialogo::ponerDesplazable(d, contenido);

    // The lambda copies the widget pointers, not their texts, so each call reads what the inputs
    // hold at that moment. The values are positional: their order must match the fields of
    // FormularioMaterial, and as they are all strings a swap would still compile.
    const auto leer = [=] {
        return FormularioMaterial{codigo->text(),    nombre->text(),    grado->text(),        lote->text(),
                                  categoria->text(), proveedor->text(), presentacion->text(), color->text(),
                                  ubicacion->text(), cantidad->text(),  minimo->text(),       secado->text(),
                                  nota->text()};
    };

    // What Save stored, for the steps after the dialog has closed.
    auto guardado = std::make_shared<std::shared_ptr<MaterialDravont>>();
    // Cancel leaves the shared holder with a null pointer, which is how the code after the wait
    // knows that nothing was saved.
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    QPushButton* guardar = d->agregarAccion(textoIdioma("Save", "Guardar"), [=] {
        const FormularioMaterial f = leer();
        // A failed check shows its message and returns with the dialog still open, so the typed
        // values are kept for correction.
        if (const std::optional<QString> error = revisarFormularioMaterial(f, codigoAlAbrir)) {
            d->mostrarError(*error);
            return;
        }
        // Deleted on another device while the dialog was open: never written back.
        if (material && Nube::_retirado(material.get())) {
            mostrarSnackBar(textoIdioma("That material no longer exists", "Ese material ya no existe"));
            d->cerrarSinRespuesta();
            return;
        }
        d->responder(true);
        // Checked and saved in one step, so no change from the store can come in between.
        *guardado = aplicarFormularioMaterial(f, material, usuario->nombre);
    });
    guardar->setObjectName(QStringLiteral("botonPrincipal"));

    // The function pauses here until the dialog ends. What it needs later, such as the holder and
    // the screen pointer, stays alive in the coroutine's frame.
    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    co_await std::move(espera);

    const std::shared_ptr<MaterialDravont> m = *guardado;
    // No notice after a cancel, after an edit, or when the new material already has a drying
    // temperature.
    if (!m || material || m->tempSecado) co_return;
    // The raw pointer is only compared with null, to learn whether a screen was given at all; the
    // guarded pointer tells whether that screen is still there.
    if (pantalla && !estaMostrada(self)) co_return;
    QCoro::Task<void> aviso = dialogoMensaje(
        textoIdioma("Drying temperature pending", "Temperatura de secado pendiente"), textoPendiente(*m));
    co_await std::move(aviso);
}
