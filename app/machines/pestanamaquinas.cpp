/*
 * Shows the machines as a list of painted cards and opens a machine's detail screen when its card
 * is clicked. The state struct holds the search, the filter and the user, and runs the coroutines
 * that open screens and dialogs; the widget builds the controls for the user's role. Changes end
 * in mostrar, which filters the machines, hands them to the model and picks the list or an empty
 * text. The model decides between a repaint and a reset, and the delegate measures and paints each
 * row. After each wait the coroutines check that the tab is still shown before touching it.
 */
#include "pestanamaquinas.h"

#include "detallemaquina.h"
#include "dialogomaquina.h"
#include "operadores.h"
#include "registromaquinas.h"
#include "selectormaquina.h"

#include <model/listas.h>
#include <shell/idioma.h>
#include <shell/imagen.h>
#include <shell/navegador.h>
#include <shell/roles.h>
#include <shell/sesion.h>
#include <shell/tema.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Colours of the machine states; the accent red comes from the theme.
const QColor kAmbar = QColor::fromRgba(0xFFFFA000);
const QColor kVerde = QColor::fromRgba(0xFF43A047);
const QColor kTurquesa = QColor::fromRgba(0xFF00796B);

// The photo side and the padding are used by both sizeHint and paint, so a change here keeps the
// row height and the drawing in step.
constexpr int kLadoFoto = 52;
constexpr int kRelleno = 12;

// The font helpers serve measuring and painting alike. A size set in only one of those places
// would cut the text or leave gaps.
QFont fuenteTitulo(const QFont& base) {
    QFont f = base;
    f.setBold(true);
    f.setPointSize(12);
    return f;
}
QFont fuenteLinea(const QFont& base) {
    QFont f = base;
    f.setPointSize(9);
    return f;
}
QFont fuenteChip(const QFont& base) {
    QFont f = base;
    f.setPointSize(8);
    f.setBold(true);
    return f;
}

QColor colorEstado(EstadoTarjeta e) {
    // Each state is named and there is no default, so a compiler can warn when a new state is
    // added without a colour. Disponible leaves the switch and gets the green below.
    switch (e) {
    case EstadoTarjeta::Pausada:
    case EstadoTarjeta::Esperando:
        return kAmbar;
    case EstadoTarjeta::EnUso:
        return tema::rojo;
    case EstadoTarjeta::Disponible:
        break;
    }
    return kVerde;
}

QColor colorLineas(const Maquina& m) {
    // Being in use comes first: such a machine gets red lines even when a waiting reason is stored
    // on it.
    if (m.enUso) return tema::rojo;
    if (!m.esperaMotivo.isEmpty()) return kAmbar;
    return tema::blanco(0.6);
}

// A small rounded chip with its text in white, right-aligned at `derecha`; gives its rect.
QRect pintarChip(QPainter* p, const QFont& fuente, const QString& texto, const QColor& fondo, int derecha,
                 int arriba) {
    const QFontMetrics fm(fuente);
    // The text gets 8 pixels at each side and 3 above and below. A text 40 wide and 12 high, with
    // derecha at 300, gives a chip 56 by 18 starting at 244. The height has to match altoChip in
    // paint, which places the second chip from it.
    const QRect r(derecha - fm.horizontalAdvance(texto) - 16, arriba, fm.horizontalAdvance(texto) + 16,
                  fm.height() + 6);
    p->setPen(Qt::NoPen);
    p->setBrush(fondo);
    p->drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
    p->setPen(Qt::white);
    p->setFont(fuente);
    p->drawText(r, Qt::AlignCenter, texto);
    return r;
}

QString textoChipAutomatica() {
    return textoIdioma("AUTOMATIC", "AUTOMÁTICA");
}

} // namespace

// ---- the model

void ModeloMaquinas::fijar(QList<std::shared_ptr<Maquina>> lista, const AlertasProduccion& alertas) {
    // Alert counts and line counts are worked out before anything is stored, because the new line
    // counts are compared with the old ones to choose between a repaint and a reset.
    QList<int> cuentas;
    QList<int> lineas;
    cuentas.reserve(lista.size());
    lineas.reserve(lista.size());
    for (const auto& m : lista) {
        cuentas << alertas.de(*m);
        lineas << int(lineasTarjeta(*m, cuentas.constLast()).size());
    }
    // The lists compare shared pointers, so this means the same machine objects in the same order;
    // edits inside a machine do not show up here. The line counts catch edits that alter a row's
    // height: a card going from two lines to three takes the reset below, so that the view
    // measures it again.
    if (lista == m_lista && lineas == m_lineas) {
        m_alertas = std::move(cuentas);
        // An empty list has no first or last row to name, so no signal is sent for it.
        if (!m_lista.isEmpty()) Q_EMIT dataChanged(index(0), index(int(m_lista.size()) - 1));
        return;
    }
    // All three lists are indexed by row, so they are replaced together inside the reset; the view
    // never sees rows from one list with counts from another.
    beginResetModel();
    m_lista = std::move(lista);
    m_alertas = std::move(cuentas);
    m_lineas = std::move(lineas);
    endResetModel();
}

int ModeloMaquinas::rowCount(const QModelIndex& padre) const {
    // The list is flat: a valid parent is itself a row and has no children.
    return padre.isValid() ? 0 : int(m_lista.size());
}

QVariant ModeloMaquinas::data(const QModelIndex& indice, int rol) const {
    // value() gives a null pointer for a row out of range, so an invalid or outdated index ends in
    // an empty answer.
    const std::shared_ptr<Maquina> m = m_lista.value(indice.row());
    if (!m) return {};
    if (rol == Qt::DisplayRole) return m->nombre;
    if (rol == rolAlertas) return m_alertas.value(indice.row());
    return {};
}

// ---- the card

QSize TarjetaMaquina::sizeHint(const QStyleOptionViewItem& op, const QModelIndex& i) const {
    const auto* modelo = qobject_cast<const ModeloMaquinas*>(i.model());
    const std::shared_ptr<Maquina> m = modelo ? modelo->maquina(i.row()) : nullptr;
    // Without a machine the row is measured as if it had one subtitle line.
    const qsizetype lineas = m ? lineasTarjeta(*m, i.data(ModeloMaquinas::rolAlertas).toInt()).size() : 1;
    // Title height, a gap of 2 and the subtitle lines. With a title of 20 and lines of 15, two
    // lines give 52, equal to the photo, and a row of 52 + 24 + 8 = 84; three lines give 67 and a
    // row of 99. Paint repeats this sum to centre the text, so both have to change together.
    const int texto = QFontMetrics(fuenteTitulo(op.font)).height() + 2 +
                      int(lineas) * QFontMetrics(fuenteLinea(op.font)).lineSpacing();
    return QSize(200, qMax(kLadoFoto, texto) + 2 * kRelleno + 8);
}

void TarjetaMaquina::paint(QPainter* p, const QStyleOptionViewItem& op, const QModelIndex& i) const {
    const auto* modelo = qobject_cast<const ModeloMaquinas*>(i.model());
    const std::shared_ptr<Maquina> m = modelo ? modelo->maquina(i.row()) : nullptr;
    if (!m) return;
    // Pen, brush, font and render hint all change below; the painter is shared with the other
    // rows, so restore() at the end has to be reached.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect tarjeta = partes::pintarTarjeta(p, op);

    // Leading: the first photo, else a tile with a machine icon.
    const QRect foto(tarjeta.left() + kRelleno, tarjeta.center().y() - kLadoFoto / 2, kLadoFoto, kLadoFoto);
    partes::pintarFotoTarjeta(p, foto, m->fotos && !m->fotos->isEmpty() ? &m->fotos->constFirst() : nullptr,
                              QStringLiteral("precision_manufacturing"));

    // Trailing: the state chip and, for an automatic machine, the work-mode chip under it.
    const QFont chip = fuenteChip(op.font);
    const int altoChip = QFontMetrics(chip).height() + 6;
    const bool automatica = m->esAutomatica78();
    // Two chips are stacked with a gap of 4 and centred as a block: with chips 18 high the block
    // is 40, starting 20 above the centre, and the second chip begins 22 below the first.
    const int altoChips = automatica ? 2 * altoChip + 4 : altoChip;
    const int derecha = tarjeta.right() - kRelleno;
    int arriba = tarjeta.center().y() - altoChips / 2;
    const EstadoTarjeta estado = estadoTarjeta(*m);
    int izquierdaChips =
        pintarChip(p, chip, textoEstadoTarjeta(estado), colorEstado(estado), derecha, arriba).left();
    // The leftmost edge of the two chips is kept, so the text beside them clears the wider one.
    if (automatica)
        izquierdaChips = qMin(
            izquierdaChips,
            pintarChip(p, chip, textoChipAutomatica(), kTurquesa, derecha, arriba + altoChip + 4).left());

    // The name over the subtitle lines, each cut to one line.
    const int izquierda = foto.right() + 14;
    // Leaves 10 pixels before the chips. On a very narrow card the difference could turn negative,
    // so it stops at 0.
    const int ancho = qMax(0, izquierdaChips - 10 - izquierda);
    const QFont titulo = fuenteTitulo(op.font);
    const QFont linea = fuenteLinea(op.font);
    const QFontMetrics fmT(titulo);
    const QFontMetrics fmL(linea);
    const QStringList lineas = lineasTarjeta(*m, i.data(ModeloMaquinas::rolAlertas).toInt());
    const int alto = fmT.height() + 2 + int(lineas.size()) * fmL.lineSpacing();
    int y = tarjeta.center().y() - alto / 2;
    p->setFont(titulo);
    p->setPen(Qt::white);
    p->drawText(QRect(izquierda, y, ancho, fmT.height()), Qt::AlignLeft | Qt::AlignVCenter,
                fmT.elidedText(m->nombre, Qt::ElideRight, ancho));
    y += fmT.height() + 2;
    p->setFont(linea);
    p->setPen(colorLineas(*m));
    for (const QString& l : lineas) {
        p->drawText(QRect(izquierda, y, ancho, fmL.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                    fmL.elidedText(l, Qt::ElideRight, ancho));
        y += fmL.lineSpacing();
    }
    p->restore();
}

// ---- the state

bool _PestanaMaquinasRegistroState::_rolOperador() const {
    return usuario->rol == QLatin1String("Operator");
}

bool _PestanaMaquinasRegistroState::puedeEditar() const {
    return puedeEditarRol(usuario->rol);
}

QList<std::shared_ptr<Maquina>> _PestanaMaquinasRegistroState::filtradas() const {
    // An operator's list also receives the machine of the day; other roles pass an empty name.
    return maquinasFiltradas(busqueda, filtro, _rolOperador() ? maquinaOperador : QString());
}

QCoro::Task<void> _PestanaMaquinasRegistroState::_abrirMaquina(std::shared_ptr<Maquina> maquina) {
    // This state is a member of the widget, so both can be destroyed while the detail screen is
    // open. After the wait only the QPointer is used, as it turns null in that case.
    QPointer<PestanaMaquinasRegistro> self(w);
    Navegador* nav = navegador();
    if (!nav || !maquina) co_return;
    QCoro::Task<void> abierta = nav->pushAndWait(RutaAnimada(new PantallaDetalleMaquina(maquina, usuario)));
    co_await std::move(abierta);
    if (enPantallaMostrada(self)) self->refrescar();
}

QCoro::Task<void> _PestanaMaquinasRegistroState::_nuevaMaquina() {
    QPointer<PestanaMaquinasRegistro> self(w);
    // The null machine asks for a new one. The task brings back no result, so the tab is redrawn
    // after a cancel as well.
    QCoro::Task<void> dialogo = dialogoMaquina(nullptr, usuario);
    co_await std::move(dialogo);
    if (enPantallaMostrada(self)) self->refrescar();
}

QCoro::Task<void> _PestanaMaquinasRegistroState::_elegirMaquinaDelDia() {
    QPointer<PestanaMaquinasRegistro> self(w);
    // Copied to a local because the state, and its usuario with it, may be gone when the wait
    // ends.
    const std::shared_ptr<Usuario> u = usuario;
    QCoro::Task<std::optional<QString>> eleccion =
        elegirMaquinaTomable([self] { return enPantallaMostrada(self); });
    const std::optional<QString> nombre = co_await std::move(eleccion);
    // Covers both a choice not made and a tab no longer shown. No further wait follows in this
    // function, so self is used directly below.
    if (!nombre || !enPantallaMostrada(self)) co_return;
    std::shared_ptr<Maquina> maquina;
    // The picker returns a name, so the machine is looked up again after the wait; with equal
    // names the first one is taken.
    for (const auto& m : listaMaquinas) {
        if (m->nombre == *nombre) {
            maquina = m;
            break;
        }
    }
    // An automatic machine is watched, not taken as the machine of the day.
    if (!maquina || !maquina->esAutomatica78()) {
        // A name that matches no machine is still stored and shown as the machine of the day; the
        // function then ends before registering the operator.
        maquinaOperador = *nombre;
        self->refrescar();
    }
    if (!maquina) co_return;
    // An automatic machine gets here too: it is registered on and opened, although it did not
    // become the machine of the day.
    const bool reactivada = registrarOperadorDesdePicker76(*maquina, *u);
    // The call returns at its first suspension, so the notice below does not wait for the detail
    // screen to be closed.
    self->m_estado._abrirMaquina(maquina); // not waited for
    if (reactivada && enPantallaMostrada(self)) avisarReactivacion79();
}

// ---- the tab

PestanaMaquinasRegistro::PestanaMaquinasRegistro(std::shared_ptr<Usuario> u, QWidget* parent)
    : QWidget(parent)
    , usuario(std::move(u)) {
    setObjectName(QStringLiteral("pestanaMaquinasRegistro"));
    // Set before any control is built: the role checks below read the state's usuario, and the
    // first refrescar reads its filter.
    m_estado.w = this;
    m_estado.usuario = usuario;
    m_estado.filtro = kFiltroTodas;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(8);

    // Only one of the two branches runs, so either the operator's line and button or the search
    // and filter chips stay null. mostrar tests for that before using them.
    if (m_estado._rolOperador()) {
        auto* fila = new QHBoxLayout;
        fila->setContentsMargins(16, 4, 16, 4);
        fila->addWidget(tema::etiquetaIcono(QStringLiteral("precision_manufacturing"), 22, tema::primario));
        m_lineaOperador = new QLabel;
        m_lineaOperador->setObjectName(QStringLiteral("lineaMaquinaDelDia"));
        QFont f = m_lineaOperador->font();
        f.setPointSize(11);
        f.setBold(true);
        m_lineaOperador->setFont(f);
        fila->addWidget(m_lineaOperador, 1);
        m_botonOperador = new QPushButton;
        m_botonOperador->setObjectName(QStringLiteral("botonMaquinaDelDia"));
        m_botonOperador->setProperty("accionDialogo", true);
        m_botonOperador->setFlat(true);
        connect(m_botonOperador, &QPushButton::clicked, this, [this] { m_estado._elegirMaquinaDelDia(); });
        fila->addWidget(m_botonOperador);
        col->addLayout(fila);
    } else {
        // The callbacks end in mostrar, which uses the model and the stacked body created further
        // down, so they must not run before the constructor has made those.
        const partes::CabeceraLista cabecera = partes::cabeceraLista(
            col, this, QStringLiteral("busquedaMaquinas"),
            textoIdioma("Search machine, brand, model, serial...", "Buscar máquina, marca, modelo, serie..."),
            QStringLiteral("chipsMaquinas"), filtrosMaquinas(),
            [this](const QString& t) {
                m_estado.busqueda = t;
                mostrar(false);
            },
            [this](const QString& f) { elegirFiltro(f); });
        m_busqueda = cabecera.busqueda;
        m_estado._busquedaCtrl = m_busqueda;
        m_filtros = cabecera.chips;
    }

    if (m_estado.puedeEditar()) {
        m_nueva = partes::botonNuevo(textoIdioma("New Machine", "Nueva máquina"), "nuevaMaquina");
        connect(m_nueva, &QPushButton::clicked, this, [this] { m_estado._nuevaMaquina(); });
        auto* fila = new QHBoxLayout;
        fila->setContentsMargins(12, 0, 12, 0);
        fila->addWidget(m_nueva);
        fila->addStretch(1);
        col->addLayout(fila);
    }

    m_modelo = new ModeloMaquinas(this);
    m_lista = partes::listaTarjetas(QStringLiteral("listaMaquinas"), m_modelo);
    m_lista->setItemDelegate(new TarjetaMaquina(m_lista));
    m_lista->viewport()->setCursor(Qt::PointingHandCursor);
    connect(m_lista, &QListView::clicked, this, [this](const QModelIndex& i) {
        // A row that no longer has a machine gives null and the click is ignored.
        if (std::shared_ptr<Maquina> m = m_modelo->maquina(i.row())) m_estado._abrirMaquina(m);
    });
    const partes::CuerpoLista cuerpo = partes::cuerpoLista(m_lista, QStringLiteral("sinMaquinas"));
    m_cuerpo = cuerpo.cuerpo;
    m_vacio = cuerpo.vacio;
    col->addWidget(m_cuerpo, 1);

    // Comes last because mostrar needs the model, the list and the empty label to exist. It also
    // makes the first count of alerts, which later searches and filters reuse.
    refrescar();
}

QString PestanaMaquinasRegistro::textoVacio() const {
    // The label keeps its last text after the list is shown again, so the current page decides and
    // not the text.
    return m_cuerpo->currentWidget() == m_vacio ? m_vacio->text() : QString();
}

void PestanaMaquinasRegistro::elegirFiltro(const QString& filtro) {
    m_estado.filtro = filtro;
    mostrar(false);
}

void PestanaMaquinasRegistro::refrescar() {
    mostrar(true);
}

void PestanaMaquinasRegistro::mostrar(bool recontar) {
    // Without a recount the last counts are used again; they are looked up per machine, so a
    // different selection of machines still gets its own numbers.
    if (recontar) m_alertas = AlertasProduccion::contar();
    const QList<std::shared_ptr<Maquina>> lista = m_estado.filtradas();
    m_modelo->fijar(lista, m_alertas);
    // The whole register is tested before the filtered list: with five machines and a search
    // matching none, the text says that none were found, not that there are none yet.
    if (listaMaquinas.isEmpty()) {
        m_vacio->setText(textoIdioma("No machines yet", "Aún no hay máquinas"));
        m_cuerpo->setCurrentWidget(m_vacio);
    } else if (lista.isEmpty()) {
        m_vacio->setText(textoIdioma("No machines found", "No se encontraron máquinas"));
        m_cuerpo->setCurrentWidget(m_vacio);
    } else {
        m_cuerpo->setCurrentWidget(m_lista);
    }
    // Runs on each redraw, so the selected chip and its counts follow a filter change as well as a
    // data change.
    if (m_filtros) m_filtros->mostrar(m_estado.filtro, conteosPorFiltro());
    // The label and the button are created together, so testing the label covers both.
    if (m_lineaOperador) {
        m_lineaOperador->setText(
            QStringLiteral("Your machine today: ") +
            (maquinaOperador.isEmpty() ? QStringLiteral("No machine selected yet") : maquinaOperador));
        m_botonOperador->setText(maquinaOperador.isEmpty() ? QStringLiteral("Select machine")
                                                           : QStringLiteral("Change"));
    }
}
