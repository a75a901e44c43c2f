/*
 * Collects an order, an optional mould, a material and the order sheet in one dialog, then loads
 * them onto a machine. The texts live in the dialog's inputs, while the chosen material and the
 * mould list live in a shared Elegido, which the nested pickers update while the dialog is open.
 * Confirming copies everything into a Tomado, so nothing is read from the widgets afterwards.
 * decidirMontaje must then give a decision before cargarMarcarEnUso changes the machine.
 */
#include "marcarenuso.h"

#include "reglasenuso.h"

#include <materials/configuracionsalida.h>
#include <materials/reglasstock.h>
#include <materials/selectores.h>
#include <model/listas.h>
#include <model/texto.h>
#include <shell/camposdialogo.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/tema.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace camposdialogo;

namespace {

// What the dialog chose besides its texts.
struct Elegido {
    QList<std::shared_ptr<Molde>> moldes; // the drop-down's moulds, after "No mold"
    std::shared_ptr<MaterialDravont> material;
};

// No material gives an empty text, which lets the input show its placeholder again.
QString textoMaterial(const MaterialDravont* m) {
    return m ? m->codigo + QStringLiteral(" - ") + m->nombreCompleto() : QString();
}

// Opens the catalogue on a click of the read-only material input.
class ClicMaterial : public QObject {
public:
    ClicMaterial(QObject* padre, std::function<void()> alPulsar) : QObject(padre), m_alPulsar(std::move(alPulsar)) {}

protected:
    // Acts on the release and consumes it, so the input does not handle the click too. Other
    // events go through untouched.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease) {
            m_alPulsar();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_alPulsar;
};

QCoro::Task<void> elegirMaterial(QPointer<Dialogo> d, std::shared_ptr<Elegido> e) {
    QCoro::Task<std::shared_ptr<MaterialDravont>> eleccion = elegirMaterialCatalogo(e->material);
    std::shared_ptr<MaterialDravont> m = co_await std::move(eleccion);
    // The dialog may have been closed while the catalogue was open; the QPointer is then null.
    // Picking nothing leaves the earlier material in place.
    if (!d || !m) co_return;
    e->material = m;
    if (auto* campoMat = d->findChild<QLineEdit*>(QStringLiteral("campoMaterial")))
        campoMat->setText(textoMaterial(m.get()));
}

QCoro::Task<void> buscarOrden(QPointer<Dialogo> d, std::shared_ptr<Elegido> e) {
    QCoro::Task<std::shared_ptr<OrdenProduccion>> eleccion = elegirOrdenExistente();
    const std::shared_ptr<OrdenProduccion> o = co_await std::move(eleccion);
    if (!d || !o) co_return;
    // Reads the whole form, lets the order fill it and writes it back, so what
    // llenarMarcarDesdeOrden leaves alone keeps the text already typed.
    FormularioMarcarEnUso f = leerFormularioMarcar(d);
    const EleccionDesdeOrden de = llenarMarcarDesdeOrden(f, *o);
    escribirFormularioMarcar(d, f);
    // Row 0 is "No mold", so a mould at index 2 selects row 3. One that is not in the list has
    // index -1 and lands on row 0.
    if (auto* lista = d->findChild<QComboBox*>(QStringLiteral("listaMoldeMarcar")))
        lista->setCurrentIndex(de.molde ? int(e->moldes.indexOf(de.molde)) + 1 : 0);
    // Set even when the order gives no material, so a material picked earlier does not stay behind
    // with a different order.
    e->material = de.material;
    if (auto* campoMat = d->findChild<QLineEdit*>(QStringLiteral("campoMaterial")))
        campoMat->setText(textoMaterial(de.material.get()));
}

// What "Mark in use" took from the dialog.
struct Tomado {
    DatosMarcarEnUso datos;
    std::shared_ptr<Molde> molde;
    std::shared_ptr<MaterialDravont> material;
};

} // namespace

QCoro::Task<void> marcarMaquinaEnUso(std::shared_ptr<Maquina> maquina, std::shared_ptr<Usuario> usuario,
                                     std::function<bool()> sigue) {
    if (!maquina || !usuario) co_return;
    auto elegido = std::make_shared<Elegido>();
    // A copy of the list as it is now: rows of the drop-down are turned back into moulds by
    // position, which must hold even if listaMoldes changes while the dialog is open.
    elegido->moldes = listaMoldes;

    auto* d = new Dialogo(QStringLiteral("Mark ") + maquina->nombre + QStringLiteral(" in use"));
    d->setObjectName(QStringLiteral("dialogoMarcarEnUso"));
    const QPointer<Dialogo> dp(d);
    auto* contenido = new QWidget;
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(10);

    // 1. The order number, typed or searched.
    etiquetaCampoMarcar(col, textoIdioma("Order # *", "Orden # *"));
    auto* orden = new QLineEdit;
    orden->setObjectName(QStringLiteral("campoOrden"));
    orden->setPlaceholderText(
        textoIdioma("Type it or search the existing orders", "Escríbelo o busca en las órdenes existentes"));
    auto* filaOrden = new QWidget;
    auto* h = new QHBoxLayout(filaOrden);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    h->addWidget(orden, 1);
    auto* buscar = new QToolButton;
    buscar->setObjectName(QStringLiteral("botonBuscarOrden"));
    buscar->setIcon(tema::icono(QStringLiteral("search"), 20, tema::blanco(0.85)));
    buscar->setToolTip(textoIdioma("Search existing orders", "Buscar en las órdenes existentes"));
    buscar->setCursor(Qt::PointingHandCursor);
    h->addWidget(buscar);
    col->addWidget(filaOrden);
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on
    // without it. Its own copies of dp and elegido keep it valid across the wait.
    QObject::connect(buscar, &QToolButton::clicked, d, [dp, elegido] { buscarOrden(dp, elegido); });

    // 2. The mould, optional.
    etiquetaCampoMarcar(col, textoIdioma("Mold (optional)", "Molde (opcional)"));
    auto* lista = new QComboBox;
    lista->setObjectName(QStringLiteral("listaMoldeMarcar"));
    // Sizes the box by a fixed number of characters, so a long mould title does not widen the
    // dialog; the open list elides it instead.
    lista->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lista->setMinimumContentsLength(20);
    lista->view()->setTextElideMode(Qt::ElideRight);
    lista->addItem(textoIdioma("No mold", "Sin molde"));
    for (const auto& m : elegido->moldes)
        lista->addItem(tituloMoldeSalida(*m));
    col->addWidget(lista);

    // 3. The material, picked from the catalogue.
    etiquetaCampoMarcar(col, textoIdioma("Material / product running", "Material / producto en curso"));
    auto* mat = new QLineEdit;
    mat->setObjectName(QStringLiteral("campoMaterial"));
    // The input only displays the choice; the material itself is held in elegido, so free text can
    // never stand for one.
    mat->setReadOnly(true);
    mat->setCursor(Qt::PointingHandCursor);
    mat->setPlaceholderText(textoIdioma("Tap to pick from the catalog", "Toca para elegir del catálogo"));
    QAction* lupa = mat->addAction(tema::icono(QStringLiteral("search"), 18, tema::blanco(0.7)),
                                   QLineEdit::TrailingPosition);
    const auto abrirCatalogo = [dp, elegido] { elegirMaterial(dp, elegido); };
    QObject::connect(lupa, &QAction::triggered, d, abrirCatalogo);
    // The filter sees the events of the input itself, so the icon is connected separately above.
    // It belongs to the input and is deleted with it.
    mat->installEventFilter(new ClicMaterial(mat, abrirCatalogo));
    col->addWidget(mat);

    // 4.-5. The order sheet.
    camposHojaOrden(col, QString());
    ponerDesplazable(d, contenido);

    auto tomado = std::make_shared<std::optional<Tomado>>();
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] {
        quitarFoco();
        d->cerrarSinRespuesta();
    });
    accionPrincipal(d, textoIdioma("Mark in use", "Marcar en uso"), [=] {
        const FormularioMarcarEnUso f = leerFormularioMarcar(d);
        // An order of spaces counts as missing, and the dialog stays open with the error.
        if (recortar(f.orden).isEmpty()) {
            d->mostrarError(textoIdioma("Order # is required", "El # de orden es obligatorio"));
            return;
        }
        // Row 3 means moldes.at(2). Row 0, or -1 for no selection, falls outside the range test
        // and gives no mould.
        const int i = lista->currentIndex();
        const auto& moldes = elegido->moldes;
        *tomado = Tomado{leerMarcarEnUso(f, QString()), i >= 1 && i <= moldes.size() ? moldes.at(i - 1) : nullptr,
                         elegido->material};
        quitarFoco();
        d->responder(true);
    });

    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    const std::optional<QVariant> r = co_await std::move(espera);
    // Stops on a cancelled dialog, on nothing taken, or when the caller is gone; the machine has
    // not been touched.
    if (!r || !*tomado || !sigue()) co_return;
    const Tomado t = **tomado;

    QCoro::Task<std::optional<DecisionMontaje>> preguntas =
        decidirMontaje(maquina, t.molde, false, t.datos.orden, sigue);
    const std::optional<DecisionMontaje> decision = co_await std::move(preguntas);
    // No decision means the mounting questions were not completed. sigue is asked once more
    // because they may have taken time.
    if (!decision || !sigue()) co_return;
    // The material goes in as a raw pointer; t owns it and outlives the call.
    cargarMarcarEnUso(*maquina, *usuario, t.material.get(), t.molde, t.datos, *decision);
}
