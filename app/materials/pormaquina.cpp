/*
 * Shows stock-outs grouped by machine in a two-level tree, or a plain message when there are none.
 * Groups come from m_vivo through refrescar or seguirCambios to mostrar, which refills the model
 * and then reopens the groups whose names are in m_abiertos. The tree's expanded and collapsed
 * signals keep that set current between refills. The delegate turns an index back into its group
 * or movement through the model, and the index's internal id is what tells the two levels apart.
 */
#include "pormaquina.h"

#include <shell/partes.h>
#include <shell/idioma.h>
#include <shell/imagen.h>
#include <shell/tema.h>

#include <model/busquedas.h>
#include <model/listas.h>

#include <QApplication>
#include <QCache>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

// ---- the model: internal id 0 for a group row, group index + 1 for a movement row

void ModeloSalidasMaquina::fijar(QList<GrupoMaquina> grupos) {
    // The reset invalidates existing indexes and makes the tree forget which rows were open, so
    // mostrar has to expand them again afterwards.
    beginResetModel();
    m_grupos = std::move(grupos);
    endResetModel();
}

// Answers for both levels: a group row gives itself, a movement row the group it belongs to. The
// pointer leads into m_grupos and must not be kept past the next fijar.
const GrupoMaquina* ModeloSalidasMaquina::grupo(const QModelIndex& i) const {
    if (!i.isValid()) return nullptr;
    // A movement under group 3 carries id 4, so 4 - 1 finds the group, whatever the movement's own
    // row is.
    const qsizetype g = i.internalId() == 0 ? i.row() : qsizetype(i.internalId()) - 1;
    return g >= 0 && g < m_grupos.size() ? &m_grupos.at(g) : nullptr;
}

// Null for a group row and for a row beyond the group's movements, so callers can use the result
// to test the level.
std::shared_ptr<Movimiento> ModeloSalidasMaquina::movimiento(const QModelIndex& i) const {
    if (!i.isValid() || i.internalId() == 0) return nullptr;
    const GrupoMaquina* g = grupo(i);
    return g ? g->movimientos.value(i.row()) : nullptr;
}

QModelIndex ModeloSalidasMaquina::index(int fila, int columna, const QModelIndex& padre) const {
    if (columna != 0 || fila < 0) return {};
    if (!padre.isValid()) return fila < m_grupos.size() ? createIndex(fila, 0, quintptr(0)) : QModelIndex();
    // A movement row has a non-zero id and cannot be a parent, which keeps the tree at two levels.
    if (padre.internalId() != 0 || padre.row() >= m_grupos.size()) return {};
    if (fila >= m_grupos.at(padre.row()).movimientos.size()) return {};
    // The + 1 keeps movements of the first group from getting id 0, which would make them look
    // like group rows.
    return createIndex(fila, 0, quintptr(padre.row() + 1));
}

// Undoes the id made in index(): id 4 leads to row 3 with id 0, the same index that index(3, 0)
// returns. Views depend on the two agreeing.
QModelIndex ModeloSalidasMaquina::parent(const QModelIndex& i) const {
    if (!i.isValid() || i.internalId() == 0) return {};
    return createIndex(int(i.internalId() - 1), 0, quintptr(0));
}

// The invisible root counts groups, a group counts its movements, and a movement has no children.
int ModeloSalidasMaquina::rowCount(const QModelIndex& padre) const {
    if (!padre.isValid()) return int(m_grupos.size());
    if (padre.internalId() != 0) return 0;
    const GrupoMaquina* g = grupo(padre);
    return g ? int(g->movimientos.size()) : 0;
}

int ModeloSalidasMaquina::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant ModeloSalidasMaquina::data(const QModelIndex& i, int rol) const {
    if (rol != Qt::DisplayRole) return {};
    // The movement is tried first because grupo also answers for a movement row and would give the
    // machine's name instead.
    if (const auto mv = movimiento(i)) return mv->material.texto();
    const GrupoMaquina* g = grupo(i);
    return g ? QVariant(g->nombre) : QVariant();
}

// Rows are enabled but neither selectable nor editable.
Qt::ItemFlags ModeloSalidasMaquina::flags(const QModelIndex& i) const {
    return i.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

namespace {

constexpr int kLadoFoto = 44;

QFont fuente(int puntos, bool negrita) {
    QFont f = QApplication::font();
    f.setPointSize(puntos);
    f.setBold(negrita);
    return f;
}

// A machine's first photo as a circle, made once per photo (the entry keeps the bytes, so
// their address cannot stand for other bytes while it lives).
struct Circulo {
    QByteArray bytes;
    QPixmap px;
};
QPixmap circulo(const QByteArray& bytes) {
    // Each entry has the default cost of 1, so at most 200 circles are kept.
    static QCache<quintptr, Circulo> hechos(200);
    const auto clave = reinterpret_cast<quintptr>(bytes.constData());
    // The length is compared too, since two arrays can start at the same address and differ in
    // size. Sharing the bytes also means that a later write to the record's array detaches it to a
    // new address and so to a new key.
    if (const Circulo* c = hechos.object(clave); c && c->bytes.size() == bytes.size()) return c->px;
    const QPixmap px =
        imagen::cubrir(imagen::decodificar(bytes), QSize(kLadoFoto, kLadoFoto), kLadoFoto / 2.0);
    // The cache owns the entry from here on and may delete it, hence the return of the local
    // pixmap.
    hechos.insert(clave, new Circulo{bytes, px});
    return px;
}

// Group rows: the machine's photo or icon, the name, the total and count. Movement rows: a
// compact entry with the material and the lines of the stock-out.
class TarjetaGrupo : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Group rows have a fixed height: 44 + 28 = 72, of which pintarGrupo leaves 8 outside the card
    // and centres the photo with 10 above and below.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& i) const override {
        if (i.internalId() == 0) return QSize(200, kLadoFoto + 28);
        const auto* m = static_cast<const ModeloSalidasMaquina*>(i.model());
        const auto mv = m->movimiento(i);
        // Lines are newlines plus one, so text with two breaks counts as three. This matches the
        // drawing because pintarSalida does not wrap.
        const int lineas = mv ? int(lineasSalida(*mv).count(QLatin1Char('\n'))) + 1 : 1;
        // The 24 holds pintarSalida's 2 px margins and 8 px padding on both sides, with 4 px to
        // spare. The fonts must be the ones used there.
        return QSize(200, QFontMetrics(fuente(11, true)).height() +
                              lineas * QFontMetrics(fuente(10, false)).lineSpacing() + 24);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& op, const QModelIndex& i) const override {
        const auto* modelo = static_cast<const ModeloSalidasMaquina*>(i.model());
        const GrupoMaquina* g = modelo->grupo(i);
        if (!g) return;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The level is decided by the id, as g is set for movement rows as well.
        if (i.internalId() == 0)
            pintarGrupo(p, op, *g, op.state & QStyle::State_Open);
        else if (const auto mv = modelo->movimiento(i))
            pintarSalida(p, op, *mv);
        p->restore();
    }

private:
    static void pintarGrupo(QPainter* p, const QStyleOptionViewItem& op, const GrupoMaquina& g,
                            bool abierto) {
        const QRect r = op.rect.adjusted(12, 4, -12, -4);
        p->setPen(Qt::NoPen);
        p->setBrush(op.state & QStyle::State_MouseOver ? tema::tarjeta.lighter(115) : tema::tarjeta);
        p->drawRoundedRect(r, 12, 12);
        const QRect foto(r.left() + 12, r.top() + (r.height() - kLadoFoto) / 2, kLadoFoto, kLadoFoto);
        const std::shared_ptr<Maquina> maq = maquinaPorNombre(g.nombre);
        QPixmap px;
        // A missing machine, photo list or first photo leaves px null, as does a photo that yields
        // no picture; the icon is drawn in each case.
        if (maq && maq->fotos && !maq->fotos->isEmpty() && !maq->fotos->first().isEmpty())
            px = circulo(maq->fotos->first());
        if (!px.isNull()) {
            p->drawPixmap(foto, px);
        } else {
            p->setBrush(tema::navy);
            p->drawEllipse(foto);
            p->setFont(tema::fuenteIconos(24));
            p->setPen(Qt::white);
            p->drawText(foto, Qt::AlignCenter, QStringLiteral("precision_manufacturing"));
        }
        const QRect flecha(r.right() - 40, r.top(), 32, r.height());
        p->setFont(tema::fuenteIconos(24));
        p->setPen(tema::blanco(0.7));
        p->drawText(flecha, Qt::AlignCenter,
                    abierto ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
        // Fills the space between photo and arrow, 14 px after one and 4 px before the other. With
        // foto.right() at 67 and flecha.left() at 300, it starts at 81 and is 215 wide, ending at
        // 296.
        const QRect texto(foto.right() + 14, r.top() + 8, flecha.left() - foto.right() - 18, r.height() - 16);
        const QFont ft = fuente(13, true), fs = fuente(10, false);
        p->setFont(ft);
        p->setPen(Qt::white);
        p->drawText(texto, Qt::AlignLeft | Qt::AlignTop,
                    QFontMetrics(ft).elidedText(g.nombre, Qt::ElideRight, texto.width()));
        p->setFont(fs);
        p->setPen(tema::blanco(0.7));
        p->drawText(texto, Qt::AlignLeft | Qt::AlignBottom,
                    QFontMetrics(fs).elidedText(subtituloGrupo(g), Qt::ElideRight, texto.width()));
    }

    static void pintarSalida(QPainter* p, const QStyleOptionViewItem& op, const Movimiento& mv) {
        // The tree's indentation is 0, so the step under the group comes from this left inset of
        // 40 against the group's 12.
        const QRect r = op.rect.adjusted(40, 2, -12, -2);
        p->setPen(Qt::NoPen);
        p->setBrush(tema::tarjeta.darker(120));
        p->drawRoundedRect(r, 8, 8);
        const QRect texto = r.adjusted(14, 8, -14, -8);
        const QFont ft = fuente(11, true), fl = fuente(10, false);
        p->setFont(ft);
        p->setPen(Qt::white);
        const int altoTitulo = QFontMetrics(ft).height();
        p->drawText(QRect(texto.left(), texto.top(), texto.width(), altoTitulo),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(ft).elidedText(mv.material, Qt::ElideRight, texto.width()));
        p->setFont(fl);
        p->setPen(tema::blanco(0.7));
        p->drawText(texto.adjusted(0, altoTitulo, 0, 0), Qt::AlignLeft | Qt::AlignTop, lineasSalida(mv));
    }
};

} // namespace

PestanaMaquinas::PestanaMaquinas(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pestanaPorMaquina"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 0);
    m_cuerpo = new QStackedWidget;
    m_modelo = new ModeloSalidasMaquina(this);
    m_arbol = new QTreeView;
    m_arbol->setObjectName(QStringLiteral("arbolPorMaquina"));
    m_arbol->setModel(m_modelo);
    m_arbol->setItemDelegate(new TarjetaGrupo(m_arbol));
    m_arbol->setHeaderHidden(true);
    m_arbol->setRootIsDecorated(false);
    m_arbol->setIndentation(0);
    // Clicks already toggle a group in the handler below; the built-in double-click toggle would
    // interfere with that.
    m_arbol->setExpandsOnDoubleClick(false);
    m_arbol->setFrameShape(QFrame::NoFrame);
    m_arbol->setSelectionMode(QAbstractItemView::NoSelection);
    m_arbol->setFocusPolicy(Qt::NoFocus);
    m_arbol->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_arbol->setMouseTracking(true);
    // Clears the view's own hover background, leaving the lighter card that pintarGrupo paints as
    // the hover effect.
    m_arbol->setStyleSheet(QStringLiteral("QTreeView { background: transparent; } "
                                          "QTreeView::item:hover { background: transparent; }"));
    // A tap on a group opens or closes it; its stock-outs do not react.
    connect(m_arbol, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        if (!i.isValid() || i.parent().isValid()) return;
        // setExpanded emits expanded or collapsed, and those handlers update m_abiertos, so
        // nothing is recorded here.
        m_arbol->setExpanded(i, !m_arbol->isExpanded(i));
    });
    connect(m_arbol, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        // Names are kept instead of rows because a refill can move a group to another position.
        if (const GrupoMaquina* g = m_modelo->grupo(i)) m_abiertos.insert(g->nombre);
    });
    connect(m_arbol, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (const GrupoMaquina* g = m_modelo->grupo(i)) m_abiertos.remove(g->nombre);
    });
    m_vacio = new QLabel(textoIdioma("No stock outs to machines yet", "Aún no hay salidas a máquinas"));
    m_vacio->setObjectName(QStringLiteral("sinSalidas"));
    m_vacio->setAlignment(Qt::AlignCenter);
    m_vacio->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(tema::blanco(0.6))));
    m_cuerpo->addWidget(m_arbol);
    m_cuerpo->addWidget(m_vacio);
    col->addWidget(m_cuerpo, 1);
    partes::llenarAlMostrar(this, [this] { refrescar(); });
}

// The final true requests a full regrouping; seguirCambios leaves it out so that known changes can
// be applied.
void PestanaMaquinas::refrescar() {
    mostrar(m_vivo.seguir(movimientos, cambiosMovimientos, true));
}

void PestanaMaquinas::seguirCambios() {
    mostrar(m_vivo.seguir(movimientos, cambiosMovimientos));
}

void PestanaMaquinas::mostrar(const QList<GrupoMaquina>& nuevos) {
    m_modelo->fijar(nuevos);
    const QList<GrupoMaquina>& grupos = m_modelo->grupos();
    // The cast gives both branches a common type, as QLabel and QTreeView pointers do not convert
    // to each other.
    m_cuerpo->setCurrentWidget(grupos.isEmpty() ? static_cast<QWidget*>(m_vacio) : m_arbol);
    // The groups that were open stay open; names no longer listed are forgotten.
    QSet<QString> abiertos;
    // Runs after fijar because it needs indexes of the new contents. With A and B open and a new
    // list of B and C, B is expanded and the set becomes just B; if A returns later, it starts
    // closed.
    for (int i = 0; i < grupos.size(); ++i) {
        if (!m_abiertos.contains(grupos.at(i).nombre)) continue;
        abiertos.insert(grupos.at(i).nombre);
        m_arbol->setExpanded(m_modelo->index(i, 0), true);
    }
    m_abiertos = abiertos;
}
