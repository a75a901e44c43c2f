/*
 * Runs a modal search dialog over a list of records and turns the tapped row back into the record
 * behind it. elegirCon wraps a typed configuration in callbacks that know nothing of the record
 * type, and abrirSelector builds the dialog around them. Each search text replaces a shared
 * snapshot of the matches, and the tapped row number is looked up in that snapshot once the dialog
 * ends. Row numbers therefore have a meaning only against the latest search, which must run before
 * a title, subtitle or mark is asked for.
 */
#include "selectores.h"

#include "configselector.h"

#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/tema.h>

#include <QAbstractListModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <functional>

namespace {

// The rows of one picker as its skeleton sees them: a fresh pass over the source list for
// every search text, and the title, subtitle and check mark of a row of that pass.
struct FilasSelector {
    // Gives the number of rows of the new pass. The other callbacks take a row from 0 to that
    // number minus 1 and do not check it themselves.
    std::function<int(const QString& busqueda)> filtrar;
    std::function<QString(int)> titulo;
    std::function<QString(int)> subtitulo;
    std::function<bool(int)> marcada;
};

// Own roles start above Qt::UserRole, so they cannot collide with the roles Qt itself asks data()
// for.
enum Rol { RolSubtitulo = Qt::UserRole + 1, RolMarcada };

// Rows are built only when the view asks for them (as they scroll into view).
class ModeloSelector final : public QAbstractListModel {
public:
    explicit ModeloSelector(FilasSelector filas, QObject* parent)
        : QAbstractListModel(parent)
        , m_filas(std::move(filas)) {}

    // The callback replaces the rows and m_n follows, both between the two reset calls, so the
    // view drops its old indexes and never reads new rows with the old count. The count goes back
    // to the caller, which uses it to choose between the list and the empty message.
    int filtrar(const QString& busqueda) {
        beginResetModel();
        m_n = m_filas.filtrar(busqueda);
        endResetModel();
        return m_n;
    }
    // A flat list: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& padre = {}) const override { return padre.isValid() ? 0 : m_n; }
    QVariant data(const QModelIndex& i, int rol) const override {
        // The callbacks index the snapshot directly, so an index outside the current pass has to
        // stop here. Before the first filtrar() m_n is 0 and each index is refused.
        if (!i.isValid() || i.row() < 0 || i.row() >= m_n) return {};
        switch (rol) {
        case Qt::DisplayRole:
            return m_filas.titulo(i.row());
        case RolSubtitulo:
            return m_filas.subtitulo(i.row());
        case RolMarcada:
            return m_filas.marcada(i.row());
        default:
            return {};
        }
    }

private:
    FilasSelector m_filas;
    // Row count of the last pass, kept so that rowCount() does not have to search again.
    int m_n = 0;
};

// A row: the title in bold, the subtitle dimmed under it, a check mark at the right.
class DelegadoSelector final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height is the same for each row, which setUniformItemSizes() on the list relies on. Of
    // the 58 pixels, 8 above and 8 below are margin, leaving 42 for both lines.
    QSize sizeHint(const QStyleOptionViewItem& op, const QModelIndex&) const override {
        return {op.rect.width(), 58};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& op, const QModelIndex& i) const override {
        p->save();
        const QRect r = op.rect;
        if (op.state & (QStyle::State_MouseOver | QStyle::State_HasFocus | QStyle::State_Selected))
            p->fillRect(r, tema::blanco(0.06));
        const bool marcada = i.data(RolMarcada).toBool();
        // A marked row gives up 40 pixels at the right. The check mark starts 36 pixels from the
        // edge, so a long title is elided before it reaches the mark.
        const int derecha = marcada ? 40 : 12;
        const QRect texto = r.adjusted(12, 8, -derecha, -8);
        QFont f = op.font;
        f.setBold(true);
        p->setFont(f);
        p->setPen(tema::blanco(0.92));
        const QFontMetrics fmTitulo(f);
        p->drawText(QRect(texto.left(), texto.top(), texto.width(), fmTitulo.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    fmTitulo.elidedText(i.data(Qt::DisplayRole).toString(), Qt::ElideRight, texto.width()));
        f.setBold(false);
        f.setPointSizeF(f.pointSizeF() * 0.9);
        p->setFont(f);
        p->setPen(tema::blanco(0.6));
        const QFontMetrics fmSub(f);
        // The subtitle is placed from the bottom of the text area and the title from its top, so
        // neither position depends on the other font's height.
        p->drawText(QRect(texto.left(), texto.bottom() - fmSub.height(), texto.width(), fmSub.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    fmSub.elidedText(i.data(RolSubtitulo).toString(), Qt::ElideRight, texto.width()));
        if (marcada) {
            p->setFont(tema::fuenteIconos(22));
            p->setPen(tema::primario);
            p->drawText(QRect(r.right() - 36, r.top(), 28, r.height()), Qt::AlignCenter,
                        QStringLiteral("check"));
        }
        p->setPen(tema::blanco(0.08));
        p->drawLine(r.left() + 12, r.bottom(), r.right() - 12, r.bottom());
        p->restore();
    }
};

// The skeleton: the index of the tapped row of the last pass, or none.
QCoro::Task<std::optional<int>> abrirSelector(QString titulo, QString etiqueta, QString sinCoincidencias,
                                              FilasSelector filas) {
    auto* d = new Dialogo(titulo);
    d->setObjectName(QStringLiteral("selectorBusqueda"));
    auto* contenido = new QWidget;
    // A fixed height keeps the dialog from resizing as the number of matches changes; the stack
    // below takes what the search field leaves.
    contenido->setFixedHeight(430);
    contenido->setMinimumWidth(440);
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    auto* busqueda = new QLineEdit;
    busqueda->setObjectName(QStringLiteral("busquedaSelector"));
    busqueda->setPlaceholderText(etiqueta);
    busqueda->setAccessibleName(etiqueta);
    busqueda->addAction(tema::icono(QStringLiteral("search"), 20, tema::blanco(0.7)),
                        QLineEdit::LeadingPosition);
    col->addWidget(busqueda);

    auto* pila = new QStackedLayout;
    auto* lista = new QListView;
    lista->setObjectName(QStringLiteral("listaSelector"));
    // The view measures one row and reuses the result, which holds only while the delegate gives
    // each row the same height.
    lista->setUniformItemSizes(true);
    lista->setMouseTracking(true);
    lista->setFrameShape(QFrame::NoFrame);
    lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lista->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // setModel() and setItemDelegate() take no ownership, so the list is also the parent of both.
    // The model, and the callbacks inside it, live until the list is destroyed.
    auto* modelo = new ModeloSelector(std::move(filas), lista);
    lista->setModel(modelo);
    lista->setItemDelegate(new DelegadoSelector(lista));
    auto* vacio = new QLabel(sinCoincidencias);
    vacio->setObjectName(QStringLiteral("sinCoincidencias"));
    vacio->setAlignment(Qt::AlignCenter);
    vacio->setWordWrap(true);
    pila->addWidget(lista);
    pila->addWidget(vacio);
    col->addLayout(pila, 1);
    d->cuerpo()->addWidget(contenido);

    // The cast gives both branches a common pointer type; QListView* and QLabel* have none of
    // their own.
    const auto redibujar = [modelo, pila, lista, vacio](const QString& texto) {
        pila->setCurrentWidget(modelo->filtrar(texto) > 0 ? static_cast<QWidget*>(lista) : vacio);
    };
    // The model starts with no rows and textChanged fires only on a change, so the first pass is
    // made by hand before the dialog is shown.
    redibujar(QString());
    QObject::connect(busqueda, &QLineEdit::textChanged, d, redibujar);
    QObject::connect(lista, &QListView::clicked, d, [d](const QModelIndex& i) { d->responder(i.row()); });
    QObject::connect(lista, &QListView::activated, d, [d](const QModelIndex& i) { d->responder(i.row()); });
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    QCoro::Task<std::optional<int>> espera = mostrarDialogoDe<int>(d);
    co_return co_await std::move(espera);
}

// The snapshot is held by a shared pointer because two sides need it: the callbacks stored in the
// model, and this coroutine, which still reads it after the dialog has ended.
template <typename T>
QCoro::Task<std::shared_ptr<T>> elegirCon(ConfigSelector<T> c, std::shared_ptr<T> actual) {
    // The rows of the last pass: a refill of the source list while the picker is open does
    // not move them, and the record returned is the list's own object.
    auto pasada = std::make_shared<QList<std::shared_ptr<T>>>();
    FilasSelector filas;
    filas.filtrar = [c, pasada](const QString& b) {
        *pasada = filtrarSelector(c, b);
        return int(pasada->size());
    };
    filas.titulo = [c, pasada](int i) { return c.tituloFila(*pasada->at(i)); };
    filas.subtitulo = [c, pasada](int i) { return c.subtituloFila(*pasada->at(i)); };
    // Capturing `actual` keeps the current record alive for as long as rows are compared with it.
    // Without a current record the comparison gets a null pointer.
    filas.marcada = [c, pasada, actual](int i) { return filaMarcada(c, *pasada->at(i), actual.get()); };
    QCoro::Task<std::optional<int>> espera =
        abrirSelector(c.titulo, c.etiquetaBusqueda, c.sinCoincidencias, std::move(filas));
    const std::optional<int> i = co_await std::move(espera);
    // No answer gives a null record. With three matches in the last pass, rows 0 to 2 are accepted
    // and a 3 would also give null instead of reading past the end.
    if (!i || *i < 0 || *i >= pasada->size()) co_return std::shared_ptr<T>();
    co_return pasada->at(*i);
}

} // namespace

QCoro::Task<std::shared_ptr<MaterialDravont>>
elegirMaterialCatalogo(std::shared_ptr<MaterialDravont> actual) {
    QCoro::Task<std::shared_ptr<MaterialDravont>> t = elegirCon(selectorMateriales(), std::move(actual));
    co_return co_await std::move(t);
}

QCoro::Task<std::shared_ptr<OrdenProduccion>> elegirOrdenExistente() {
    // There is no current order to mark, so a null record goes in as `actual`.
    QCoro::Task<std::shared_ptr<OrdenProduccion>> t =
        elegirCon(selectorOrdenes(), std::shared_ptr<OrdenProduccion>());
    co_return co_await std::move(t);
}

QCoro::Task<std::shared_ptr<Molde>> elegirMoldeCatalogo(std::shared_ptr<Molde> actual) {
    QCoro::Task<std::shared_ptr<Molde>> t = elegirCon(selectorMoldes(), std::move(actual));
    co_return co_await std::move(t);
}
