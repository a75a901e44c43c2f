/*
 * Joins the main screen to the modules that build its pages, dialogs and actions, and supplies the
 * model and the card delegate of its material list. The factories pass the user on to the module's
 * widget; the actions also pass the screen through a QPointer, since they may end after it has
 * gone. In the list, ModeloMateriales turns a row into a record, the delegate asks it for that
 * record, and after a stock action the delegate's callback climbs from the list to its main screen
 * to refresh it.
 */
#include "pestanas.h"

#include "inventario.h"
#include "muestra.h"

#include <general/usuarios.h>
#include <machines/detallemaquina.h>
#include <machines/pestanamaquinas.h>
#include <materials/accionesarchivo.h>
#include <materials/dialogomaterial.h>
#include <materials/pantalladetalle.h>
#include <materials/pestanaresumen.h>
#include <materials/pormaquina.h>
#include <materials/tarjetamaterial.h>
#include <orders/pestanamoldes.h>
#include <orders/pestanaordenes.h>
#include <shell/barra.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/snackbar.h>
#include <shell/tema.h>

#include <model/formato.h>

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

PaginaProxima::PaginaProxima(const QString& titulo, bool conVolver, QWidget* parent)
    : QWidget(parent)
    , m_titulo(titulo) {
    setObjectName(QStringLiteral("paginaProxima"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    if (conVolver) {
        // A pushed page fills its own background, while one inside a tab lets its parent's show
        // through.
        setAutoFillBackground(true);
        col->addWidget(new BarraSuperior(titulo, [] {
            if (Navegador* n = navegador()) n->pop();
        }));
    }
    // This stretch and the equal one at the end keep the two lines in the middle of the free
    // height.
    col->addStretch(1);
    auto* t = new QLabel(titulo);
    t->setObjectName(QStringLiteral("tituloProxima"));
    t->setAlignment(Qt::AlignCenter);
    QFont f = t->font();
    f.setPointSize(16);
    f.setBold(true);
    t->setFont(f);
    col->addWidget(t);
    auto* linea = new QLabel(textoIdioma("Coming soon", "Próximamente"));
    linea->setAlignment(Qt::AlignCenter);
    linea->setStyleSheet(QStringLiteral("color: %1;").arg(tema::blanco(0.6).name(QColor::HexArgb)));
    col->addWidget(linea);
    col->addStretch(1);
}

// Like the other factories here, it returns a widget without a parent: it belongs to the caller
// until a layout or container takes it.
QWidget* crearPestanaResumen() {
    return new PestanaResumen;
}

QWidget* crearPestanaMaquinas() {
    return new PestanaMaquinas;
}

QWidget* crearPestanaMoldes(std::shared_ptr<Usuario> usuario) {
    return new PestanaMoldes(std::move(usuario));
}

QWidget* crearPestanaOrdenes(std::shared_ptr<Usuario> usuario) {
    return new PestanaOrdenes(std::move(usuario));
}

QWidget* crearPestanaMaquinasRegistro(std::shared_ptr<Usuario> usuario) {
    return new PestanaMaquinasRegistro(std::move(usuario));
}

QWidget* crearPantallaDetalleMaterial(std::shared_ptr<MaterialDravont> material, std::shared_ptr<Usuario> usuario) {
    return new PantallaDetalle(std::move(material), std::move(usuario));
}

namespace {

// The machine screen's material link opens the same material detail screen; made known
// when the library loads.
const bool fichaMaterialFijada = [] {
    // The constant exists to run this assignment during static initialisation, before anyone can
    // open a machine screen's link.
    fabricaFichaMaterial() = [](std::shared_ptr<MaterialDravont> m, std::shared_ptr<Usuario> u) {
        return crearPantallaDetalleMaterial(std::move(m), std::move(u));
    };
    return true;
}();

} // namespace

QWidget* crearPantallaUsuarios(std::shared_ptr<Usuario> usuario) {
    return new PantallaUsuarios(std::move(usuario));
}

// Not a coroutine itself: it hands back the dialog's own task. The dialog's parent is the screen
// on top of the navigator, or none when there is no navigator.
QCoro::Task<void> abrirDialogoMaterial(std::shared_ptr<MaterialDravont> material, std::shared_ptr<Usuario> usuario) {
    return dialogoMaterial(navegador() ? navegador()->actual() : nullptr, std::move(material), std::move(usuario));
}

// `pantalla` and its user must not be null, as the name is read at once. The callback runs later,
// so it holds the screen by QPointer and refreshes it only while it is shown.
QCoro::Task<void> importarMaterialesDe(PantallaInventario* pantalla) {
    QPointer<PantallaInventario> p(pantalla);
    return _importarMateriales(QPointer<QWidget>(pantalla), pantalla->usuario->nombre, [p] {
        if (estaMostrada(p)) p->refrescar();
    });
}

QCoro::Task<void> mostrarRespaldoDe(PantallaInventario* pantalla) {
    return _mostrarRespaldo(QPointer<QWidget>(pantalla));
}

QCoro::Task<void> ofrecerMuestraEn(PantallaInventario* pantalla) {
    QPointer<PantallaInventario> p(pantalla);
    return _ofrecerMuestra85(QPointer<QWidget>(pantalla), pantalla->usuario, [p] {
        // Testing that the screen exists is enough: the offer checks that it is shown just before
        // this call, with no wait between.
        if (p) p->refrescar();
    });
}

// ---- the list of materials

namespace {

using Filas = std::shared_ptr<const std::vector<int>>;

// Equal when both are the same pointer, both none, or the same positions in the same order. None
// and a vector that names every row count as different.
bool mismasFilas(const Filas& a, const Filas& b) {
    return a == b || (a && b && *a == *b);
}

} // namespace

bool ModeloMateriales::fijar(QList<std::shared_ptr<MaterialDravont>> lista, Filas filas) {
    // Records are compared by pointer, not by content: a record edited in place gives false, and
    // the caller has to repaint.
    if (lista == m_lista && mismasFilas(filas, m_filas)) return false;
    // Both members change inside the reset, so a view cannot pair new positions with the old list.
    beginResetModel();
    m_lista = std::move(lista);
    m_filas = std::move(filas);
    endResetModel();
    return true;
}

// Without positions the row is the index in the list. With positions {4, 0}, row 0 gives the
// record at 4, row 1 the one at 0, and row 2 null. A position past the end of the list gives null
// too, through QList::value.
std::shared_ptr<MaterialDravont> ModeloMateriales::material(int fila) const {
    if (!m_filas) return m_lista.value(fila);
    if (fila < 0 || std::size_t(fila) >= m_filas->size()) return nullptr;
    return m_lista.value((*m_filas)[std::size_t(fila)]);
}

int ModeloMateriales::rowCount(const QModelIndex& padre) const {
    // A flat list: a row has no children, as Qt expects of a list model.
    if (padre.isValid()) return 0;
    return m_filas ? int(m_filas->size()) : int(m_lista.size());
}

QVariant ModeloMateriales::data(const QModelIndex& indice, int rol) const {
    const std::shared_ptr<MaterialDravont> m = material(indice.row());
    if (!m) return {};
    if (rol == Qt::DisplayRole) return m->nombreCompleto();
    // A bare pointer that does not keep the record alive. Code that holds on to it across a wait
    // should take the shared pointer from material().
    if (rol == rolMaterial) return QVariant::fromValue(static_cast<void*>(m.get()));
    return {};
}

QAbstractItemDelegate* crearTarjetaMaterial(bool puedeMover, std::shared_ptr<Usuario> usuario, QObject* padre) {
    auto* vista = qobject_cast<QAbstractItemView*>(padre);
    QPointer<QObject> lista(padre);
    // After a stock dialog: the main screen that holds the list redraws while it is shown.
    auto alMover = [lista] {
        // Starts at the list and climbs its parents to the nearest main screen. If the list has
        // been deleted the QPointer is null and the loop does nothing.
        for (QObject* o = lista.data(); o; o = o->parent()) {
            if (auto* p = qobject_cast<PantallaInventario*>(o)) {
                if (estaMostrada(p)) p->refrescar();
                return;
            }
        }
    };
    auto materialDe = [](const QModelIndex& i) -> std::shared_ptr<MaterialDravont> {
        const auto* modelo = qobject_cast<const ModeloMateriales*>(i.model());
        // An index of some other model gives no record.
        return modelo ? modelo->material(i.row()) : nullptr;
    };
    // The last card keeps room below it for the floating button.
    constexpr int espacioFinal = 88;
    auto* t = new TarjetaMaterial(vista, materialDe, puedeMover, std::move(usuario), alMover, espacioFinal);
    // `padre` need not be a view; the delegate is then given its owner here so that it is still
    // deleted with it.
    if (!vista) t->setParent(padre);
    return t;
}
