/*
 * Shows the new-order form and returns the order built from it, or null when the dialog ends any
 * other way. A single lambda gathers the texts and choices into DatosNuevaOrden, and both the live
 * material figure and the final check start from it, so they read the form alike. A form that
 * fails the check keeps the dialog open with its error. One that passes is built before the dialog
 * is answered, and the waiting coroutine then returns the result.
 */
#include "nuevaorden.h"

#include "reglasordenes.h"

#include <model/listas.h>
#include <shell/camposdialogo.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/partes.h>
#include <shell/tema.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A labelled drop-down whose first entry chooses nothing, then one entry per record of the
// list; the records are kept with the box so that a choice holds the record itself.
template <typename R>
QComboBox* desplegable(QVBoxLayout* col, const char* nombreObjeto, const QString& etiqueta, const QString& ninguno,
                       const QList<std::shared_ptr<R>>& lista, QString (*texto)(const R&),
                       std::shared_ptr<QList<std::shared_ptr<R>>> registros) {
    col->addWidget(partes::etiqueta(etiqueta, 9, false, tema::blanco(0.7)));
    auto* c = new QComboBox;
    c->setObjectName(QString::fromLatin1(nombreObjeto));
    c->addItem(ninguno);
    // The null record pairs with the entry that chooses nothing, so box index and list index stay
    // equal. With records A and B the box holds three entries, and index 2 gives B. This needs
    // registros to arrive empty and each addItem to be matched by one append. Working from this
    // copy, a choice keeps its meaning even if the global list changes while the dialog is open.
    registros->append(nullptr);
    for (const auto& r : lista) {
        c->addItem(texto(*r));
        registros->append(r);
    }
    col->addWidget(c);
    return c;
}

QString textoMaquina(const Maquina& m) { return m.nombre; }
QString textoMolde(const Molde& m) { return m.codigo + QStringLiteral(" - ") + m.nombre; }
QString textoMaterial(const MaterialDravont& m) { return m.codigo + QStringLiteral(" - ") + m.nombreCompleto(); }

} // namespace

QCoro::Task<std::shared_ptr<OrdenProduccion>> dialogoNuevaOrden(std::shared_ptr<Usuario> usuario) {
    // The action below dereferences the user when it builds the order, so without one no dialog is
    // opened.
    if (!usuario) co_return std::shared_ptr<OrdenProduccion>();
    auto* d = new Dialogo(textoIdioma("New order", "Nueva orden"));
    d->setObjectName(QStringLiteral("dialogoNuevaOrden"));

    auto* contenido = new QWidget;
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(10);
    const auto campo = [col](const char* nombreObjeto, const QString& etiqueta, bool numero = false) {
        return camposdialogo::campo(col, QString::fromLatin1(nombreObjeto), etiqueta, {}, numero);
    };
    QLineEdit* numero = campo("campoNumeroOrden", textoIdioma("Order # *", "Orden # *"));
    QLineEdit* cliente = campo("campoCliente", textoIdioma("Client *", "Cliente *"));
    QLineEdit* parteNumero = campo("campoParteNumero", textoIdioma("Part # *", "Parte # *"));
    QLineEdit* parteNombre = campo("campoParteNombre", textoIdioma("Part name", "Nombre de la parte"));
    QLineEdit* po = campo("campoPO", QStringLiteral("PO"));
    QLineEdit* lote = campo("campoLote", textoIdioma("Lot (FG / job lot)", "Lote (FG / lote de trabajo)"));
    QLineEdit* piezas = campo("campoPiezas", textoIdioma("Pieces *", "Piezas *"), true);

    // Shared lists, because the lambdas below capture by value and outlive this block's
    // statements: each copy of the pointer reaches the same records, and they live as long as any
    // lambda needs them.
    auto maquinas = std::make_shared<QList<std::shared_ptr<Maquina>>>();
    auto moldes = std::make_shared<QList<std::shared_ptr<Molde>>>();
    auto mats = std::make_shared<QList<std::shared_ptr<MaterialDravont>>>();
    QComboBox* maquina = desplegable(col, "selectorMaquina", textoIdioma("Machine (optional)", "Máquina (opcional)"),
                                     textoIdioma("Not assigned", "Sin asignar"), listaMaquinas, &textoMaquina, maquinas);
    QComboBox* molde = desplegable(col, "selectorMolde", textoIdioma("Mold (optional)", "Molde (opcional)"),
                                   textoIdioma("No mold", "Sin molde"), listaMoldes, &textoMolde, moldes);
    QComboBox* material =
        desplegable(col, "selectorMaterial", textoIdioma("Material (optional)", "Material (opcional)"),
                    textoIdioma("No material", "Sin material"), materiales, &textoMaterial, mats);

    QLineEdit* ciclo = campo("campoCiclo", textoIdioma("Cycle time", "Tiempo de ciclo"));
    QLineEdit* cavidades = campo("campoCavidades", textoIdioma("Cavities", "Cavidades"), true);
    QLineEdit* disparo = campo("campoDisparo", textoIdioma("Shot weight (grams)", "Peso del disparo (gramos)"), true);
    // Sets the hint for numbers with a decimal point, since a weight in grams may have a fraction.
    // It only guides on-screen keyboards and checks nothing that is typed.
    disparo->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    QLabel* requerido = partes::etiqueta(textoMaterialRequerido(0), 11, true, QColor::fromRgba(0xFFF0564C));
    requerido->setObjectName(QStringLiteral("materialRequerido"));
    col->addWidget(requerido);
    camposdialogo::ponerDesplazable(d, contenido);

    // The capture copies the widget pointers, not their contents, so each call reads the form as
    // it stands at that moment. The fields belong to the dialog, and the lambda may only run while
    // that exists.
    const auto leer = [=] {
        DatosNuevaOrden datos;
        datos.numeroOrden = numero->text();
        datos.cliente = cliente->text();
        datos.parteNumero = parteNumero->text();
        datos.parteNombre = parteNombre->text();
        datos.po = po->text();
        datos.lote = lote->text();
        datos.piezas = piezas->text();
        datos.ciclo = ciclo->text();
        datos.cavidades = cavidades->text();
        datos.disparo = disparo->text();
        // value() returns a null pointer for an index outside the list, so a box with no current
        // entry, index -1, counts as no choice.
        datos.maquina = maquinas->value(maquina->currentIndex());
        datos.molde = moldes->value(molde->currentIndex());
        datos.material = mats->value(material->currentIndex());
        return datos;
    };
    // Recalculates from the whole form without running the check, so the figure follows the typing
    // while required fields are still empty.
    const auto redibujar = [=] { requerido->setText(textoMaterialRequerido(calcularNuevaOrden(leer()).requerido)); };
    QObject::connect(piezas, &QLineEdit::textChanged, d, redibujar);
    QObject::connect(disparo, &QLineEdit::textChanged, d, redibujar);

    // The dialog's answer carries only true or false, so the order travels through this shared
    // slot. A plain shared_ptr captured by value would be a separate copy, and the order stored by
    // the action would not reach the end of the coroutine.
    auto construida = std::make_shared<std::shared_ptr<OrdenProduccion>>();
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] {
        camposdialogo::quitarFoco();
        d->responder(false);
    });
    // The order of the steps matters: the slot has to be filled before the dialog is answered,
    // because the answer lets the coroutine go on and read it. A non-empty error returns before
    // that, leaving the dialog open and the entered texts in place.
    camposdialogo::accionPrincipal(d, textoIdioma("Create order", "Crear orden"), [=] {
        const DatosNuevaOrden datos = leer();
        const QString error = revisarNuevaOrden(datos);
        d->mostrarError(error);
        if (!error.isEmpty()) return;
        *construida = construirNuevaOrden(datos, *usuario);
        camposdialogo::quitarFoco();
        d->responder(true);
    });

    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    const std::optional<QVariant> r = co_await std::move(espera);
    // No answer at all and the false from Cancel are treated alike, and both give the caller a
    // null order.
    if (!r || !r->toBool()) co_return std::shared_ptr<OrdenProduccion>();
    co_return *construida;
}
