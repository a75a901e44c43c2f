#include "pestanas.h"

#include "inventario.h"
#include "muestra.h"

#include <general/usuarios.h>
#include <machines/pestanamaquinas.h>
#include <materials/accionesarchivo.h>
#include <materials/dialogomaterial.h>
#include <shell/barra.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/snackbar.h>
#include <shell/tema.h>

#include <model/formato.h>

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
        setAutoFillBackground(true);
        col->addWidget(new BarraSuperior(titulo, [] {
            if (Navegador* n = navegador()) n->pop();
        }));
    }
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

QWidget* crearPestanaResumen() {
    return new PaginaProxima(textoIdioma("Summary", "Resumen"));
}

QWidget* crearPestanaMaquinas() {
    return new PaginaProxima(textoIdioma("By Machine", "Por máquina"));
}

QWidget* crearPestanaMoldes(std::shared_ptr<Usuario>) {
    return new PaginaProxima(textoIdioma("Molds", "Moldes"));
}

QWidget* crearPestanaOrdenes(std::shared_ptr<Usuario>) {
    return new PaginaProxima(textoIdioma("Orders", "Órdenes"));
}

QWidget* crearPestanaMaquinasRegistro(std::shared_ptr<Usuario> usuario) {
    return new PestanaMaquinasRegistro(std::move(usuario));
}

QWidget* crearPantallaDetalleMaterial(std::shared_ptr<MaterialDravont> material, std::shared_ptr<Usuario>) {
    return new PaginaProxima(material ? material->nombreCompleto() : QString(), true);
}

QWidget* crearPantallaUsuarios(std::shared_ptr<Usuario> usuario) {
    return new PantallaUsuarios(std::move(usuario));
}

QCoro::Task<void> abrirDialogoMaterial(std::shared_ptr<MaterialDravont> material, std::shared_ptr<Usuario> usuario) {
    return dialogoMaterial(navegador() ? navegador()->actual() : nullptr, std::move(material), std::move(usuario));
}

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
        if (p) p->refrescar();
    });
}

// ---- the list of materials

void ModeloMateriales::fijar(QList<std::shared_ptr<MaterialDravont>> lista) {
    if (lista == m_lista) {
        if (!m_lista.isEmpty()) Q_EMIT dataChanged(index(0), index(int(m_lista.size()) - 1));
        return;
    }
    beginResetModel();
    m_lista = std::move(lista);
    endResetModel();
}

int ModeloMateriales::rowCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : int(m_lista.size());
}

QVariant ModeloMateriales::data(const QModelIndex& indice, int rol) const {
    const std::shared_ptr<MaterialDravont> m = m_lista.value(indice.row());
    if (!m) return {};
    if (rol == Qt::DisplayRole) return m->nombreCompleto();
    if (rol == rolMaterial) return QVariant::fromValue(static_cast<void*>(m.get()));
    return {};
}

namespace {

// A compact card: full name, code, lot and location, and the stock at the right (in the accent
// colour at or below the minimum). The last card keeps room below it for the floating button.
class TarjetaCompacta : public QStyledItemDelegate {
public:
    static constexpr int alto = 72;
    static constexpr int espacioFinal = 88;

    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& i) const override {
        const bool ultima = i.row() == i.model()->rowCount() - 1;
        return QSize(200, alto + (ultima ? espacioFinal : 0));
    }

    void paint(QPainter* p, const QStyleOptionViewItem& op, const QModelIndex& i) const override {
        const auto* modelo = qobject_cast<const ModeloMateriales*>(i.model());
        const std::shared_ptr<MaterialDravont> m = modelo ? modelo->material(i.row()) : nullptr;
        if (!m) return;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = QRect(op.rect.left(), op.rect.top(), op.rect.width(), alto).adjusted(12, 4, -12, -4);
        p->setPen(Qt::NoPen);
        p->setBrush(op.state & QStyle::State_MouseOver ? tema::tarjeta.lighter(115) : tema::tarjeta);
        p->drawRoundedRect(r, 12, 12);
        const QRect dentro = r.adjusted(14, 8, -14, -8);
        QFont f = op.font;
        f.setBold(true);
        f.setPointSize(12);
        const QString stock = fmtLb(m->cantidad) + QStringLiteral(" lb");
        const int anchoStock = QFontMetrics(f).horizontalAdvance(stock) + 12;
        p->setFont(f);
        p->setPen(m->cantidad <= m->stockMinimo ? tema::rojo : QColor(Qt::white));
        p->drawText(dentro, Qt::AlignRight | Qt::AlignVCenter, stock);
        p->setPen(Qt::white);
        const QRect texto = dentro.adjusted(0, 0, -anchoStock, 0);
        const QFontMetrics mf(f);
        p->drawText(texto, Qt::AlignLeft | Qt::AlignTop,
                    mf.elidedText(m->nombreCompleto(), Qt::ElideRight, texto.width()));
        QFont chica = op.font;
        chica.setPointSize(10);
        p->setFont(chica);
        p->setPen(tema::blanco(0.6));
        QStringList partes;
        for (const QString& t : {m->codigo, m->lote, m->ubicacion})
            if (!t.isEmpty()) partes << t;
        p->drawText(texto, Qt::AlignLeft | Qt::AlignBottom,
                    QFontMetrics(chica).elidedText(partes.join(QStringLiteral(" · ")), Qt::ElideRight,
                                                   texto.width()));
        p->restore();
    }
};

} // namespace

QAbstractItemDelegate* crearTarjetaMaterial(bool, std::shared_ptr<Usuario>, QObject* padre) {
    return new TarjetaCompacta(padre);
}
