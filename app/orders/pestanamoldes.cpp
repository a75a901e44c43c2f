/*
 * Shows the moulds as a searchable list of painted cards, where a click opens a mould or changes
 * its status. The search box, the chips and the rack checkbox each store their value in m_estado
 * and call refrescar, which filters the moulds, passes them to the model and chooses between the
 * list and an empty message. The model flattens rack headings and moulds into rows, and the
 * delegate measures and paints them. Cards are not widgets, so the event filter finds the chip
 * with the same rectChip that paint uses. Opening a screen, dialog or menu suspends a coroutine
 * that refreshes the tab afterwards if it is still shown.
 */
#include "pestanamoldes.h"

#include "detallemolde.h"
#include "dialogomolde.h"
#include "estadomolde.h"
#include "reglasmoldes.h"

#include <model/listas.h>
#include <shell/idioma.h>
#include <shell/imagen.h>
#include <shell/navegador.h>
#include <shell/tema.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kFoto = 52;
// Inner padding between a card's edge and its content. sizeHint, paint and rectChip all build on
// it.
constexpr int kMargen = 12;

QFont fuente(const QFont& base, int puntos, bool negrita) {
    QFont f = base;
    f.setPointSize(puntos);
    f.setBold(negrita);
    return f;
}

} // namespace

// ---- the model

void ModeloMoldes::fijar(const QList<std::shared_ptr<Molde>>& lista, bool agrupar) {
    // The new rows are built aside and compared with the current ones, so that a refresh which
    // leaves the rows alike avoids a model reset.
    QList<Fila> filas;
    const auto agregar = [&filas](const std::shared_ptr<Molde>& m) {
        // The number of subtitle lines is kept because it sets the row's height; when it changes,
        // the rows no longer count as equal and the view lays them out again.
        filas.append(Fila{m, QString(), lineasTarjetaMolde(*m).size()});
    };
    if (agrupar) {
        // Each rack adds a heading and then its moulds in the order of the list: three moulds in
        // two racks make five rows.
        for (const QString& rack : _racksDe(lista)) {
            filas.append(Fila{nullptr, tituloRack(rack), 0});
            for (const auto& m : lista)
                if (m->rack == rack) agregar(m);
        }
    } else {
        for (const auto& m : lista)
            agregar(m);
    }
    const bool iguales =
        filas.size() == m_filas.size() &&
        std::equal(filas.cbegin(), filas.cend(), m_filas.cbegin(), [](const Fila& a, const Fila& b) {
            // Moulds are compared by pointer, so one edited in place still counts as the same row.
            return a.molde == b.molde && a.encabezado == b.encabezado && a.lineas == b.lineas;
        });
    if (iguales) {
        // The rows are alike but a mould's contents may have changed, so all of them are
        // repainted. Unlike a reset, this keeps the view's selection. An empty model has no valid
        // index to report.
        if (!m_filas.isEmpty()) Q_EMIT dataChanged(index(0), index(int(m_filas.size()) - 1));
        return;
    }
    beginResetModel();
    m_filas = std::move(filas);
    endResetModel();
}

int ModeloMoldes::rowCount(const QModelIndex& padre) const {
    // A flat list has no children, so a valid parent has zero rows.
    return padre.isValid() ? 0 : int(m_filas.size());
}

QVariant ModeloMoldes::data(const QModelIndex& i, int rol) const {
    // Also catches an invalid index, whose row is -1.
    if (i.row() < 0 || i.row() >= m_filas.size()) return {};
    const Fila& f = m_filas.at(i.row());
    if (rol == rolEncabezado) return f.encabezado;
    if (rol == Qt::DisplayRole) return f.molde ? tituloTarjetaMolde(*f.molde) : f.encabezado;
    return {};
}

// ---- the card

QRect TarjetaMolde::rectChip(const QRect& fila, const QFont& base, const QString& estado) {
    // Must be the font that paint uses for the status, or the text would not match the chip's
    // width.
    const QFontMetrics fm(fuente(base, 8, true));
    // The card is the row less 12 at each side and 4 above and below. In a row 400 wide starting
    // at 0 its right() is 387, so a status text 50 wide gives a chip 66 wide starting at 309.
    const QRect tarjeta = fila.adjusted(12, 4, -12, -4);
    const int ancho = fm.horizontalAdvance(estado) + 16;
    const int alto = fm.height() + 6;
    return QRect(tarjeta.right() - kMargen - ancho, tarjeta.center().y() - alto / 2, ancho, alto);
}

QSize TarjetaMolde::sizeHint(const QStyleOptionViewItem& op, const QModelIndex& i) const {
    const auto* modelo = qobject_cast<const ModeloMoldes*>(i.model());
    const std::shared_ptr<Molde> m = modelo ? modelo->molde(i.row()) : nullptr;
    // Headings have no mould and take their height from the heading font.
    if (!m) return QSize(200, QFontMetrics(fuente(op.font, 16, true)).height() + 16);
    // The same sum as in paint: title, a gap of 2, then the subtitle lines. Changing one without
    // the other would crowd or clip the text.
    const int texto =
        QFontMetrics(fuente(op.font, 12, true)).height() + 2 +
        int(lineasTarjetaMolde(*m).size()) * QFontMetrics(fuente(op.font, 9, false)).lineSpacing();
    // The photo sets the minimum: 52 + 24 + 8 = 84. A text 67 high gives 99. The final 8 is the
    // card's inset of 4 above and below.
    return QSize(200, qMax(kFoto, texto) + 2 * kMargen + 8);
}

void TarjetaMolde::paint(QPainter* p, const QStyleOptionViewItem& op, const QModelIndex& i) const {
    const auto* modelo = qobject_cast<const ModeloMoldes*>(i.model());
    // Returns before save(), so each save() is matched by one restore().
    if (!modelo) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const std::shared_ptr<Molde> m = modelo->molde(i.row());
    if (!m) {
        p->setFont(fuente(op.font, 16, true));
        p->setPen(Qt::white);
        p->drawText(op.rect.adjusted(16, 8, -16, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    modelo->encabezado(i.row()));
        p->restore();
        return;
    }
    const QRect tarjeta = partes::pintarTarjeta(p, op);

    const QRect foto(tarjeta.left() + kMargen, tarjeta.center().y() - kFoto / 2, kFoto, kFoto);
    partes::pintarFotoTarjeta(p, foto, m->fotos && !m->fotos->isEmpty() ? &m->fotos->constFirst() : nullptr,
                              QStringLiteral("view_in_ar"));

    // Takes the whole row and not tarjeta, because rectChip applies the card's insets itself.
    const QRect chip = rectChip(op.rect, op.font, m->estado);
    p->setPen(Qt::NoPen);
    p->setBrush(colorEstadoMolde(m->estado));
    p->drawRoundedRect(chip, chip.height() / 2.0, chip.height() / 2.0);
    p->setPen(Qt::white);
    p->setFont(fuente(op.font, 8, true));
    p->drawText(chip, Qt::AlignCenter, m->estado);

    const int izquierda = foto.right() + 14;
    // On a narrow list the chip may reach the photo, so the width is held at zero or more.
    const int ancho = qMax(0, chip.left() - 10 - izquierda);
    const QFont titulo = fuente(op.font, 12, true);
    const QFont linea = fuente(op.font, 9, false);
    const QFontMetrics fmT(titulo);
    const QFontMetrics fmL(linea);
    const QStringList lineas = lineasTarjetaMolde(*m);
    // Centres the text block on the card: a block 52 high starts 26 above the middle.
    int y = tarjeta.center().y() - (fmT.height() + 2 + int(lineas.size()) * fmL.lineSpacing()) / 2;
    // The pen is still the white one set for the chip's text.
    p->setFont(titulo);
    p->drawText(QRect(izquierda, y, ancho, fmT.height()), Qt::AlignLeft | Qt::AlignVCenter,
                fmT.elidedText(tituloTarjetaMolde(*m), Qt::ElideRight, ancho));
    y += fmT.height() + 2;
    p->setFont(linea);
    p->setPen(tema::blanco(0.6));
    for (const QString& l : lineas) {
        p->drawText(QRect(izquierda, y, ancho, fmL.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                    fmL.elidedText(l, Qt::ElideRight, ancho));
        y += fmL.lineSpacing();
    }
    p->restore();
}

// ---- the state

bool _PestanaMoldesState::puedeEditar() const {
    return puedeEditarMoldes(*usuario);
}

QList<std::shared_ptr<Molde>> _PestanaMoldesState::filtrados() const {
    return moldesFiltrados(busqueda, filtro);
}

QCoro::Task<void> _PestanaMoldesState::_abrirMolde(std::shared_ptr<Molde> molde) {
    // This state is a member of the tab, so it may be destroyed during the wait. After the await
    // the code goes through this guarded pointer and touches neither w nor other members.
    QPointer<PestanaMoldes> self(w);
    Navegador* nav = navegador();
    if (!nav || !molde) co_return;
    QCoro::Task<void> abierta = nav->pushAndWait(RutaAnimada(new PantallaDetalleMolde(molde, usuario)));
    co_await std::move(abierta);
    if (enPantallaMostrada(self)) self->refrescar();
}

QCoro::Task<void> _PestanaMoldesState::_nuevoMolde() {
    QPointer<PestanaMoldes> self(w);
    QCoro::Task<void> dialogo = dialogoMolde(w, nullptr, usuario);
    co_await std::move(dialogo);
    if (enPantallaMostrada(self)) self->refrescar();
}

QCoro::Task<void> _PestanaMoldesState::_cambiarEstado(std::shared_ptr<Molde> molde) {
    QPointer<PestanaMoldes> self(w);
    QCoro::Task<void> menu = menuEstadoMolde(w, std::move(molde));
    co_await std::move(menu);
    // Refreshes whatever was chosen, since a new status can change the chip or take the mould out
    // of the current filter.
    if (enPantallaMostrada(self)) self->refrescar();
}

// ---- the tab

PestanaMoldes::PestanaMoldes(std::shared_ptr<Usuario> u, QWidget* parent)
    : QWidget(parent)
    , usuario(std::move(u)) {
    setObjectName(QStringLiteral("pestanaMoldes"));
    // Set before the controls are built, because puedeEditar dereferences the user and refrescar
    // reads the filter.
    m_estado.w = this;
    m_estado.usuario = usuario;
    m_estado.filtro = kFiltroMoldesTodos;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(8);

    // The two callbacks reach refrescar, which uses the model, the list and the chips assigned
    // further down, so they must not run until those exist.
    const partes::CabeceraLista cabecera = partes::cabeceraLista(
        col, this, QStringLiteral("busquedaMoldes"),
        textoIdioma("Search code, mold #, part, client, machine, rack...",
                    "Buscar código, # de molde, parte, cliente, máquina, rack..."),
        QStringLiteral("chipsMoldes"), filtrosMoldes(),
        [this](const QString& t) {
            m_estado.busqueda = t;
            refrescar();
        },
        [this](const QString& f) {
            m_estado.filtro = f;
            refrescar();
        });
    m_busqueda = cabecera.busqueda;
    m_estado._busquedaCtrl = m_busqueda;
    m_filtros = cabecera.chips;

    auto* fila = new QHBoxLayout;
    fila->setContentsMargins(12, 0, 12, 0);
    // The right is checked once, here. Without it m_nuevo stays null, and botonNuevo() returns
    // null.
    if (m_estado.puedeEditar()) {
        m_nuevo = partes::botonNuevo(textoIdioma("New Mold", "Nuevo molde"), "nuevoMolde");
        connect(m_nuevo, &QPushButton::clicked, this, [this] { m_estado._nuevoMolde(); });
        fila->addWidget(m_nuevo);
    }
    fila->addStretch(1);
    fila->addWidget(new QLabel(textoIdioma("Group by rack", "Agrupar por rack")));
    m_rack = new QCheckBox;
    m_rack->setObjectName(QStringLiteral("agruparPorRack"));
    connect(m_rack, &QCheckBox::toggled, this, [this](bool si) {
        m_estado.agruparPorRack = si;
        refrescar();
    });
    fila->addWidget(m_rack);
    col->addLayout(fila);

    m_modelo = new ModeloMoldes(this);
    m_lista = partes::listaTarjetas(QStringLiteral("listaMoldes"), m_modelo);
    // The view does not take ownership of its delegate, so the list is also made its parent.
    m_lista->setItemDelegate(new TarjetaMolde(m_lista));
    // Mouse events of an item view arrive at its viewport, not at the view itself.
    m_lista->viewport()->installEventFilter(this);
    const partes::CuerpoLista cuerpo = partes::cuerpoLista(m_lista, QStringLiteral("sinMoldes"));
    m_cuerpo = cuerpo.cuerpo;
    m_vacio = cuerpo.vacio;
    col->addWidget(m_cuerpo, 1);

    // Comes last because it uses the model, the stack and the chips.
    refrescar();
}

bool PestanaMoldes::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == m_lista->viewport() && evento->type() == QEvent::MouseButtonRelease) {
        const auto* e = static_cast<QMouseEvent*>(evento);
        if (e->button() != Qt::LeftButton) return false;
        const QModelIndex i = m_lista->indexAt(e->position().toPoint());
        // An invalid index has row -1, for which molde() gives null, so it can be called before
        // the check below.
        const std::shared_ptr<Molde> m = m_modelo->molde(i.row());
        // Headings and empty space are left to the list's own handling.
        if (!i.isValid() || !m) return false;
        const QRect chip = TarjetaMolde::rectChip(m_lista->visualRect(i), m_lista->font(), m->estado);
        // The chip answers to clicks up to 4 pixels outside its drawn edge.
        if (chip.adjusted(-4, -4, 4, 4).contains(e->position().toPoint())) {
            // The chip moves the mould for those allowed; for the others it does nothing.
            if (puedeCambiarEstadoMolde(*usuario)) m_estado._cambiarEstado(m);
            // Ends here for every user, otherwise a click on the chip would go on to open the
            // mould's screen.
            return true;
        }
        m_estado._abrirMolde(m);
        return true;
    }
    return QWidget::eventFilter(objeto, evento);
}

QString PestanaMoldes::textoVacio() const {
    return m_cuerpo->currentWidget() == m_vacio ? m_vacio->text() : QString();
}

void PestanaMoldes::refrescar() {
    const QList<std::shared_ptr<Molde>> lista = m_estado.filtrados();
    m_modelo->fijar(lista, m_estado.agruparPorRack);
    // listaMoldes is the unfiltered register and lista the filtered result, which separates "no
    // moulds at all" from "none match".
    if (listaMoldes.isEmpty()) {
        m_vacio->setText(textoIdioma("No molds yet", "Aún no hay moldes"));
        m_cuerpo->setCurrentWidget(m_vacio);
    } else if (lista.isEmpty()) {
        m_vacio->setText(textoIdioma("No molds found", "No se encontraron moldes"));
        m_cuerpo->setCurrentWidget(m_vacio);
    } else {
        m_cuerpo->setCurrentWidget(m_lista);
    }
    // The chips are set from m_estado.filtro, so the marked chip agrees with the filter just
    // applied.
    m_filtros->mostrar(m_estado.filtro);
}
