/*
 * Turns the run data of a machine into dialog texts and back, and runs the dialog that edits them.
 * The inputs open on texts taken from the machine, while the material choice sits in a shared
 * holder that both the catalog picker and the clear icon write to. Save copies the typed texts out
 * before it answers the dialog. Only then, and if the asking screen is still shown, are they
 * applied to the machine and the machine written.
 */
#include "datosorden.h"

#include <cloud/nube.h>
#include <materials/campomaterial.h>
#include <shell/camposdialogo.h>
#include <materials/selectores.h>
#include <model/consultas.h>
#include <model/formato.h>
#include <model/texto.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/tema.h>

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <limits>

namespace {

// A whole number as typed, 0 when it does not read as one.
int entero(const QString& texto) {
    // The value is read in 64 bits and refused when it does not fit an int: 3000000000 gives 0
    // instead of being narrowed into some other number.
    const std::optional<qint64> n = leerEntero(texto);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) return 0;
    return int(*n);
}

// The dialog's inputs and what it holds besides them.
struct CamposDatosOrden {
    QLineEdit *parteNumero, *parteNombre, *cliente, *po, *lote, *piezas, *ciclo, *cavidades, *disparo,
        *requerido, *workCenter;
};
// The material choice while the dialog is open. `cambiado` tells a choice cleared to none from one
// that was never touched, since `actual` can be null in both cases.
struct EleccionMaterial {
    std::shared_ptr<MaterialDravont> actual;
    bool cambiado = false;
};

// Runs beside the dialog, which may be gone when the catalog answers: the guarded pointer is null
// by then and nothing is changed. A null answer from the catalog also leaves the choice and its
// flag as they were.
QCoro::Task<void> elegirMaterial(QPointer<QLineEdit> campo, std::shared_ptr<EleccionMaterial> e) {
    QCoro::Task<std::shared_ptr<MaterialDravont>> eleccion = elegirMaterialCatalogo(e->actual);
    std::shared_ptr<MaterialDravont> m = co_await std::move(eleccion);
    if (!campo || !m) co_return;
    e->actual = m;
    e->cambiado = true;
    campo->setText(textoMaterialCatalogo(m.get()));
}

} // namespace

FormularioDatosOrden formularioDatosOrden(const Maquina& m) {
    FormularioDatosOrden f;
    f.parteNumero = m.usoParteNumero;
    f.parteNombre = m.usoParteNombre;
    f.cliente = m.usoCliente;
    f.po = m.usoPO;
    f.lote = m.usoLote;
    // A count of 0 opens as an empty input, and an input left empty is stored as 0 again by
    // aplicarDatosOrden.
    f.piezas = m.usoPiezas >= 1 ? fmtNum(double(m.usoPiezas)) : QString();
    f.ciclo = m.usoCiclo;
    f.cavidades = m.usoCavidades >= 1 ? QString::number(m.usoCavidades) : QString();
    f.disparo = m.usoDisparo;
    f.requerido = m.usoRequerido > 0 ? fmtNum(m.usoRequerido) : QString();
    f.workCenter = m.usoWorkCenter;
    return f;
}

void aplicarDatosOrden(Maquina& m, const FormularioDatosOrden& f,
                       const std::optional<std::shared_ptr<MaterialDravont>>& material) {
    m.usoParteNumero = recortar(f.parteNumero);
    m.usoParteNombre = recortar(f.parteNombre);
    m.usoCliente = recortar(f.cliente);
    m.usoPO = recortar(f.po);
    m.usoLote = recortar(f.lote);
    m.usoPiezas = entero(f.piezas);
    m.usoCiclo = recortar(f.ciclo);
    m.usoCavidades = entero(f.cavidades);
    m.usoDisparo = recortar(f.disparo);
    m.usoRequerido = leerReal(f.requerido).value_or(0);
    m.usoWorkCenter = recortar(f.workCenter);
    // Without a choice the stored name and code stay, so a material that is not found in the
    // catalog survives a save. A null pointer inside the optional is a choice as well and empties
    // both fields, which are written together so that they describe the same material.
    if (material) {
        const MaterialDravont* mat = material->get();
        m.usoMaterial = mat ? mat->nombreCompleto() : QString();
        m.usoMaterialCodigo = mat ? mat->codigo : QString();
    }
}

QCoro::Task<bool> editarDatosOrden(std::shared_ptr<Maquina> maquina, std::function<bool()> sigue) {
    using camposdialogo::campo;
    if (!maquina) co_return false;
    const FormularioDatosOrden inicial = formularioDatosOrden(*maquina);
    auto eleccion = std::make_shared<EleccionMaterial>();
    eleccion->actual = materialDeMaquina(*maquina);

    auto* d = new Dialogo(QStringLiteral("Order data - ") + maquina->nombre);
    d->setObjectName(QStringLiteral("dialogoDatosOrden"));
    auto* contenido = new QWidget;
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(12);
    const CamposDatosOrden c{
        campo(col, QStringLiteral("campoParteNumero"), QStringLiteral("Part #"), inicial.parteNumero),
        campo(col, QStringLiteral("campoParteNombre"), QStringLiteral("Part name"), inicial.parteNombre),
        campo(col, QStringLiteral("campoCliente"), QStringLiteral("Client"), inicial.cliente),
        campo(col, QStringLiteral("campoPO"), QStringLiteral("PO"), inicial.po),
        campo(col, QStringLiteral("campoLote"), QStringLiteral("Lot (FG / job lot)"), inicial.lote),
        campo(col, QStringLiteral("campoPiezas"), QStringLiteral("Pieces"), inicial.piezas, true),
        campo(col, QStringLiteral("campoCiclo"), QStringLiteral("Cycle time"), inicial.ciclo),
        campo(col, QStringLiteral("campoCavidades"), QStringLiteral("Cavities"), inicial.cavidades, true),
        campo(col, QStringLiteral("campoDisparo"), QStringLiteral("Shot weight"), inicial.disparo),
        campo(col, QStringLiteral("campoRequerido"), QStringLiteral("Material required (lb)"),
              inicial.requerido, true),
        campo(col, QStringLiteral("campoWorkCenter"), QStringLiteral("Work center"), inicial.workCenter),
    };
    camposdialogo::linea(col, QStringLiteral("etiquetaMaterial"), QStringLiteral("Material"));
    // The click handler needs the field, which exists only once the call below has returned. The
    // holder is shared with the handler first and filled right after, and the handler reads it at
    // click time.
    auto campoMat = std::make_shared<QPointer<QLineEdit>>();
    QLineEdit* mat = campoMaterialCatalogo(QStringLiteral("campoMaterial"),
                                           [campoMat, eleccion] { elegirMaterial(*campoMat, eleccion); });
    *campoMat = mat;
    // When the machine's material has no catalog entry, the name stored on the machine is shown in
    // its place.
    mat->setText(eleccion->actual ? textoMaterialCatalogo(eleccion->actual.get()) : maquina->usoMaterial);
    QAction* limpiar = mat->addAction(tema::icono(QStringLiteral("clear"), 18, tema::blanco(0.7)),
                                      QLineEdit::TrailingPosition);
    limpiar->setObjectName(QStringLiteral("limpiarMaterial"));
    QObject::connect(limpiar, &QAction::triggered, mat, [mat, eleccion] {
        eleccion->actual.reset();
        eleccion->cambiado = true;
        mat->clear();
    });
    col->addWidget(mat);
    camposdialogo::ponerDesplazable(d, contenido);

    // The texts are read on Save, while the inputs are still there.
    auto leido = std::make_shared<std::optional<FormularioDatosOrden>>();
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    camposdialogo::accionPrincipal(d, textoIdioma("Save", "Guardar"), [d, c, leido] {
        *leido = FormularioDatosOrden{c.parteNumero->text(), c.parteNombre->text(), c.cliente->text(),
                                      c.po->text(),          c.lote->text(),        c.piezas->text(),
                                      c.ciclo->text(),       c.cavidades->text(),   c.disparo->text(),
                                      c.requerido->text(),   c.workCenter->text()};
        camposdialogo::quitarFoco();
        d->responder(true);
    });
    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    const std::optional<QVariant> r = co_await std::move(espera);
    // The change goes ahead only if the dialog was answered, the texts were captured and the
    // asking screen is still shown. `sigue` is called without a test, so it must hold a function.
    if (!r || !*leido || !sigue()) co_return false;
    std::optional<std::shared_ptr<MaterialDravont>> material;
    // Left empty when the choice was not touched, which aplicarDatosOrden takes as "keep the
    // stored material".
    if (eleccion->cambiado) material = eleccion->actual;
    aplicarDatosOrden(*maquina, **leido, material);
    Nube::guardarMaquina(*maquina);
    co_return true;
}
