/*
 * Runs the main screen: a bar of actions, a strip naming the user, and tabs chosen by the user's
 * role. The state object decides what the role may see and carries out the actions, while the
 * screen owns the widgets and points the state back at itself. A data change arrives through the
 * registered Cambio callback: the materials list is filtered at once, the visible tab is
 * refreshed, and hidden tabs keep a mark until they are opened. Coroutines here that wait for a
 * dialog or another screen check that this screen is still shown before they touch it again.
 */
#include "inventario.h"

#include "pestanas.h"

#include <general/ayuda.h>
#include <materials/busquedamateriales.h>
#include <shell/barra.h>
#include <shell/dialogos.h>
#include <shell/empresa.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/partes.h>
#include <shell/roles.h>
#include <shell/sesion.h>
#include <shell/tema.h>

#include <cloud/nube.h>
#include <cloud/sync.h>
#include <model/cambios.h>
#include <model/consultas.h>
#include <model/listas.h>
#include <model/texto.h>

#include <QAction>
#include <QDynamicPropertyChangeEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// ---- the state

bool _PantallaInventarioState::_rolOperador() const {
    return usuario->rol == QLatin1String("Operator");
}
bool _PantallaInventarioState::_rolMecanico() const {
    return usuario->rol == QLatin1String("Mechanic");
}
bool _PantallaInventarioState::_rolQC() const {
    return usuario->rol == QLatin1String("QC");
}
// Roles are excluded rather than listed, so a role with an unknown name sees the materials. An
// Operator sees neither materials nor molds, a Mechanic sees molds but no materials, and QC sees
// both.
bool _PantallaInventarioState::verMateriales() const {
    return !_rolOperador() && !_rolMecanico();
}
bool _PantallaInventarioState::verMoldes() const {
    return !_rolOperador();
}
bool _PantallaInventarioState::esAdmin() const {
    return esAdminRol(usuario->rol);
}
bool _PantallaInventarioState::puedeEditar() const {
    return puedeEditarMaterialesRol(usuario->rol);
}

QList<std::shared_ptr<MaterialDravont>> _PantallaInventarioState::filtrados() const {
    return filtrarMateriales(materiales, busqueda);
}

namespace {

// Pushes the screen that `crear` makes (only once there is a navigator), waits until it is
// popped, then redraws the main screen while it is still shown.
QCoro::Task<void> abrirEncima(QPointer<PantallaInventario> self, std::function<QWidget*()> crear) {
    Navegador* nav = navegador();
    // An empty crear means there is nothing to open; _abrirDetalle relies on this when it is given
    // a null material.
    if (!nav || !crear) co_return;
    QCoro::Task<void> abierta = nav->pushAndWait(RutaAnimada(crear()));
    co_await std::move(abierta);
    // The screen may have been closed or destroyed during the wait, hence the guarded pointer and
    // the second look.
    if (estaMostrada(self)) self->refrescar();
}

} // namespace

QCoro::Task<void> _PantallaInventarioState::_abrirDetalle(std::shared_ptr<MaterialDravont> material) {
    std::function<QWidget*()> crear;
    // The lambda holds its own shared pointers to the material and the user, so neither depends on
    // this state object staying alive.
    if (material) crear = [material, u = usuario] { return crearPantallaDetalleMaterial(material, u); };
    return abrirEncima(w, std::move(crear));
}

void _PantallaInventarioState::_cambiarIdioma() {
    const QString nuevo = idiomaActual == QLatin1String("en") ? QStringLiteral("es") : QStringLiteral("en");
    // The new language must be in place before the new screen is built, because the constructor
    // takes its texts from it. Anything other than "en" switches to "en".
    idiomaActual = nuevo;
    usuario->idioma = nuevo;
    Nube::guardarUsuario(*usuario);
    // The new screen registers its change callback while it is built, before this one closes,
    // so the listeners stay.
    if (Navegador* nav = navegador()) nav->replace(RutaAnimada(new PantallaInventario(usuario)));
}

void _PantallaInventarioState::_revisarReposicion() {
    if (_reposicionRevisada || !estaMostrada(w)) return;
    // Until the three lists have arrived the check returns without setting the flag, so a later
    // change tries again. Once they are all there the flag is set, even when nothing needs
    // restocking, and the reminder is not considered again.
    if (!puedeEditar() || materiales.isEmpty() || listaMaquinas.isEmpty() || movimientos.isEmpty()) return;
    _reposicionRevisada = true;
    const QList<PendienteReposicion> pendientes = materialesPorReponer();
    if (pendientes.isEmpty()) return;
    QPointer<PantallaInventario> self(w);
    // The dialog opens from the event loop, after the change callback that led here has returned.
    // With w as context the call is dropped if the screen is destroyed first, and the shown state
    // is tested again when it runs.
    QTimer::singleShot(0, w, [self, pendientes] {
        if (estaMostrada(self)) self->m_estado._mostrarRecordatorioReposicion(pendientes);
    });
}

namespace {

// A row of a list in a dialog that answers when it is tapped.
class FilaTocable : public QFrame {
public:
    explicit FilaTocable(std::function<void()> alTocar)
        : m_alTocar(std::move(alTocar)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The release must fall inside the row, so pressing and then dragging off it cancels the
        // tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) m_alTocar();
    }

private:
    std::function<void()> m_alTocar;
};

using partes::etiqueta;

// With order 7 on machine M2, 18 lb available and 120 lb required, the line reads "Order 7 on M2 -
// only 18.0 lb left (needs 120.0 lb to finish)".
QString lineaReposicion(const PendienteReposicion& p) {
    return QStringLiteral("Order ") + p.maquina->usoOrden + QStringLiteral(" on ") + p.maquina->nombre +
           QStringLiteral(" - only ") + QString::number(p.disponible, 'f', 1) +
           QStringLiteral(" lb left (needs ") + QString::number(p.requerido, 'f', 1) +
           QStringLiteral(" lb to finish)");
}

} // namespace

QCoro::Task<void>
_PantallaInventarioState::_mostrarRecordatorioReposicion(QList<PendienteReposicion> pendientes) {
    // Taken before the wait: afterwards the state object may be gone together with its screen, so
    // the code below goes through self and not through this. The list is a by-value parameter and
    // therefore lives on in the coroutine.
    QPointer<PantallaInventario> self(w);
    auto* d = new Dialogo(textoIdioma("Materials to restock", "Materiales por reponer"));
    d->setObjectName(QStringLiteral("recordatorioReposicion"));
    auto* contenido = new QWidget;
    auto* col = new QVBoxLayout(contenido);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(
        etiqueta(textoIdioma("These materials are at 20% or less of what their orders still need:",
                             "Estos materiales están al 20% o menos de lo que sus órdenes aún necesitan:"),
                 11, false, tema::blanco(0.85)));
    for (int i = 0; i < pendientes.size(); ++i) {
        const PendienteReposicion& p = pendientes.at(i);
        // The row answers with its index in pendientes, the same list that is read after the
        // dialog closes. Tapping the second row answers 1 and opens the material of
        // pendientes.at(1).
        auto* fila = new FilaTocable([d, i] { d->responder(i); });
        fila->setObjectName(QStringLiteral("filaReposicion"));
        auto* l = new QHBoxLayout(fila);
        l->setContentsMargins(4, 6, 4, 6);
        l->addWidget(tema::etiquetaIcono(QStringLiteral("warning"), 22, tema::rojo), 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->addWidget(etiqueta(p.material->nombreCompleto(), 12, true, Qt::white));
        textos->addWidget(etiqueta(lineaReposicion(p), 10, false, tema::blanco(0.7)));
        l->addLayout(textos, 1);
        col->addWidget(fila);
    }
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(contenido);
    scroll->setMinimumWidth(420);
    scroll->setMaximumHeight(420);
    d->cuerpo()->addWidget(scroll);
    d->agregarAccion(textoIdioma("Later", "Más tarde"), [d] { d->cerrarSinRespuesta(); });
    const std::optional<int> elegido = co_await mostrarDialogoDe<int>(d);
    // "Later" closes without an answer, which arrives here as an empty optional. The range test
    // comes before the index is used.
    if (!elegido || *elegido < 0 || *elegido >= pendientes.size()) co_return;
    if (!estaMostrada(self)) co_return;
    QCoro::Task<void> detalle = self->m_estado._abrirDetalle(pendientes.at(*elegido).material);
    co_await std::move(detalle);
}

QCoro::Task<void> _PantallaInventarioState::_importarMateriales() {
    return importarMaterialesDe(w);
}

QCoro::Task<void> _PantallaInventarioState::_mostrarRespaldo() {
    return mostrarRespaldoDe(w);
}

QCoro::Task<void> _PantallaInventarioState::_ofrecerMuestra85() {
    return ofrecerMuestraEn(w);
}

QCoro::Task<void> _PantallaInventarioState::_nuevoMaterial() {
    QPointer<PantallaInventario> self(w);
    QCoro::Task<void> dialogo = abrirDialogoMaterial(nullptr, usuario);
    co_await std::move(dialogo);
    // Redrawn whether or not a material was saved, since the dialog's task carries no result.
    if (estaMostrada(self)) self->refrescar();
}

QCoro::Task<void> _PantallaInventarioState::_abrirUsuarios() {
    // Capturing a copy of the shared pointer keeps the user alive for the new screen,
    // independently of this one.
    return abrirEncima(w, [u = usuario] { return crearPantallaUsuarios(u); });
}

QCoro::Task<void> _PantallaInventarioState::_abrirAyuda() {
    return abrirEncima(w, [u = usuario]() -> QWidget* { return new PantallaAyuda(u); });
}

QCoro::Task<void> _PantallaInventarioState::_abrirAjustesEmpresa() {
    return dialogoAjustesEmpresa(usuario);
}

// ---- the screen

// The change callback this screen registers; a named type, so that a closing screen can tell
// whether the registered callback is still its own.
struct PantallaInventario::Cambio {
    // Serves as an identity to compare with in alCerrar and is not dereferenced; the screen itself
    // is reached through the guarded pointer below.
    const PantallaInventario* dueno;
    QPointer<PantallaInventario> pantalla;
    void operator()() const {
        PantallaInventario* p = pantalla.data();
        if (!p || !estaMostrada(p)) return;
        p->seguirCambios();
        // The screens pushed above this one follow the change too.
        if (Navegador* nav = navegador()) nav->refrescarEncimaDe(p);
        if (estaMostrada(p)) p->m_estado._revisarReposicion();
    }
};

PantallaInventario::PantallaInventario(std::shared_ptr<Usuario> u, QWidget* parent)
    : QWidget(parent)
    , usuario(std::move(u)) {
    setObjectName(QStringLiteral("pantallaInventario"));
    setAutoFillBackground(true);
    // The state needs its screen and user before anything else is built: the role tests that
    // choose the bar's buttons and the tabs read usuario->rol through it.
    m_estado.w = this;
    m_estado.usuario = usuario;
    const _PantallaInventarioState& s = m_estado;

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* barra = new BarraSuperior(QString());
    construirBarra(barra);
    col->addWidget(barra);

    auto* franja = new QLabel(usuario->nombre + QStringLiteral(" - ") + usuario->rol);
    franja->setObjectName(QStringLiteral("franjaUsuario"));
    QFont ff = franja->font();
    ff.setPointSize(9);
    franja->setFont(ff);
    franja->setContentsMargins(12, 4, 12, 4);
    franja->setStyleSheet(QStringLiteral("color: %1;").arg(tema::blanco(0.55).name(QColor::HexArgb)));
    col->addWidget(franja);

    m_pestanas = new QTabWidget;
    m_pestanas->setObjectName(QStringLiteral("pestanasInventario"));
    m_pestanas->setDocumentMode(true);
    const QColor icono = tema::blanco(0.85);
    // The order of the blocks fixes the tab positions. A role that sees everything gets Materials
    // 0, Summary 1, By Machine 2, Molds 3, Orders 4 and Machines 5; a Mechanic gets Molds 0 and
    // Machines 1; an Operator has Machines alone at 0. When Materials is present it is at 0, which
    // alCambiarPestana counts on.
    if (s.verMateriales()) {
        m_paginaMateriales = _pestanaMateriales();
        m_pestanas->addTab(m_paginaMateriales, tema::icono(QStringLiteral("inventory_2"), 18, icono),
                           textoIdioma("Materials", "Materiales"));
        m_pestanas->addTab(crearPestanaResumen(), tema::icono(QStringLiteral("assessment"), 18, icono),
                           textoIdioma("Summary", "Resumen"));
        m_pestanas->addTab(crearPestanaMaquinas(), tema::icono(QStringLiteral("view_list"), 18, icono),
                           textoIdioma("By Machine", "Por máquina"));
    }
    if (s.verMoldes())
        m_pestanas->addTab(crearPestanaMoldes(usuario), tema::icono(QStringLiteral("widgets"), 18, icono),
                           textoIdioma("Molds", "Moldes"));
    if (s.verMateriales())
        m_pestanas->addTab(crearPestanaOrdenes(usuario), tema::icono(QStringLiteral("assignment"), 18, icono),
                           textoIdioma("Orders", "Órdenes"));
    m_pestanas->addTab(crearPestanaMaquinasRegistro(usuario),
                       tema::icono(QStringLiteral("precision_manufacturing"), 18, icono),
                       textoIdioma("Machines", "Máquinas"));
    // One mark per tab, so this must come after the last addTab and before currentChanged is
    // connected, whose slot reads the marks.
    m_pendientes = QList<Pendiente>(m_pestanas->count(), Pendiente::Nada);
    // These roles start on Machines, the last tab added. The signal is not connected yet, so the
    // first call of alCambiarPestana is the explicit one further down.
    if (s._rolOperador() || s._rolMecanico() || s._rolQC())
        m_pestanas->setCurrentIndex(m_pestanas->count() - 1);
    connect(m_pestanas, &QTabWidget::currentChanged, this, &PantallaInventario::alCambiarPestana);
    col->addWidget(m_pestanas, 1);

    if (s.puedeEditar()) {
        m_nuevo = new QPushButton(tema::icono(QStringLiteral("add"), 20, Qt::white),
                                  textoIdioma("New Material", "Nuevo material"), this);
        m_nuevo->setObjectName(QStringLiteral("botonFlotante"));
        connect(m_nuevo, &QPushButton::clicked, this, [this] { m_estado._nuevoMaterial(); });
    }

    // The pages were just built from the lists (a hidden one works its figures out when first
    // shown): none waits for a redraw yet.
    filtrarLista(false);
    // A first tab other than Materials is marked and redrawn here, which also clears its mark; the
    // call below then has just the floating button left to settle.
    if (m_pestanas->currentWidget() != m_paginaMateriales) {
        m_pendientes[m_pestanas->currentIndex()] = Pendiente::Todo;
        refrescarPagina(m_pestanas->currentIndex());
    }
    alCambiarPestana(m_pestanas->currentIndex());

    usuarioActual = usuario->nombre;
    // Registered last, when the widgets and marks that a change would touch exist.
    Nube::escuchar(Cambio{this, QPointer<PantallaInventario>(this)});
}

PantallaInventario::~PantallaInventario() {
    alCerrar();
}

void PantallaInventario::construirBarra(QWidget* barraW) {
    auto* barra = static_cast<BarraSuperior*>(barraW);
    const _PantallaInventarioState& s = m_estado;
    // The bar's own title stays empty and takes the free space between the header and the actions.
    auto* fila = static_cast<QHBoxLayout*>(barra->layout());
    fila->insertWidget(0, logoEncabezado85(logoBytes(), 30));
    auto* titulo = new QWidget;
    auto* pila = new QVBoxLayout(titulo);
    pila->setContentsMargins(0, 0, 0, 0);
    pila->setSpacing(2);
    QFont fn = font();
    fn.setPointSize(12);
    fn.setWeight(QFont::DemiBold);
    pila->addWidget(nombreEmpresa85(fn, tema::blanco(0.7)));
    pila->addWidget(chipUsuarioActual(usuario->nombre), 0, Qt::AlignLeft);
    fila->insertWidget(1, titulo);

    // The lambda captures locals by reference, so it must not outlive this function; the actions
    // handed to it capture the screen itself.
    auto boton = [&](const char* nombre, const QString& icono, const QString& ayuda,
                     std::function<void()> f) {
        QToolButton* b = barra->agregarBoton(icono, ayuda, std::move(f));
        b->setObjectName(QString::fromLatin1(nombre));
        m_acciones.append(b);
    };
    if (s.esAdmin())
        boton("accionUsuarios", QStringLiteral("people"), textoIdioma("Users", "Usuarios"),
              [this] { m_estado._abrirUsuarios(); });
    if (esSuperAdminRol(usuario->rol))
        boton("accionAjustesEmpresa", QStringLiteral("business"),
              textoIdioma("Company settings", "Ajustes de la empresa"),
              [this] { m_estado._abrirAjustesEmpresa(); });
    if (s.puedeEditar())
        boton("accionImportar", QStringLiteral("upload_file"),
              textoIdioma("Import from Excel / CSV", "Importar de Excel / CSV"),
              [this] { m_estado._importarMateriales(); });
    if (s.verMateriales())
        boton("accionRespaldo", QStringLiteral("download"),
              textoIdioma("Download backup", "Descargar respaldo"), [this] { m_estado._mostrarRespaldo(); });
    boton("accionAyuda", QStringLiteral("help_outline"), textoIdioma("Help", "Ayuda"),
          [this] { m_estado._abrirAyuda(); });

    auto* idioma = new QToolButton;
    idioma->setObjectName(QStringLiteral("accionIdioma"));
    // The button names the language it switches to, not the one in use: "ES" while the texts are
    // English.
    idioma->setText(idiomaActual == QLatin1String("en") ? QStringLiteral("ES") : QStringLiteral("EN"));
    idioma->setAutoRaise(true);
    idioma->setStyleSheet(QStringLiteral("color: white; font-weight: bold; background: transparent;"));
    connect(idioma, &QToolButton::clicked, this, [this] { m_estado._cambiarIdioma(); });
    barra->agregarDerecha(idioma);
    m_acciones.append(idioma);

    // The action captures nothing of the screen, because ending the session closes this very
    // screen.
    boton("accionSalir", QStringLiteral("logout"), textoIdioma("Sign out", "Cerrar sesión"),
          [] { Sesion::cerrar(); });
}

// Builds the search field and a stack that holds the list and the "nothing found" text. The
// constructor stores the returned page in m_paginaMateriales, and until then filtrarLista returns
// at once; the list is filled by the constructor's own call.
QWidget* PantallaInventario::_pestanaMateriales() {
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("pestanaMateriales"));
    auto* col = new QVBoxLayout(pagina);
    col->setContentsMargins(0, 8, 0, 0);

    auto* campo = new CampoBusqueda(QStringLiteral("busquedaMateriales"),
                                    textoIdioma("Search material, grade, code, location...",
                                                "Buscar material, grado, código, ubicación..."));
    m_estado._busquedaCtrl = campo;
    m_borrar = campo->botonBorrar();
    col->addLayout(partes::conMargenLateral(campo));
    connect(campo, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_estado.busqueda = t;
        filtrarLista(false); // only the list follows the search; the other pages show the same data
    });

    m_cuerpoMateriales = new QStackedWidget;
    m_vacio = new QLabel(textoIdioma("No materials found", "No se encontraron materiales"));
    m_vacio->setObjectName(QStringLiteral("sinMateriales"));
    m_vacio->setAlignment(Qt::AlignCenter);
    m_modelo = new ModeloMateriales(this);
    m_lista = new QListView;
    m_lista->setObjectName(QStringLiteral("listaMateriales"));
    m_lista->setModel(m_modelo);
    m_lista->setItemDelegate(crearTarjetaMaterial(m_estado.puedeEditar(), usuario, m_lista));
    m_lista->setFrameShape(QFrame::NoFrame);
    m_lista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_lista->setSelectionMode(QAbstractItemView::NoSelection);
    m_lista->setMouseTracking(true);
    m_lista->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(m_lista, &QListView::clicked, this, [this](const QModelIndex& i) {
        // The row is a position in the filtered list, so the material is asked of the model and
        // not looked up in materiales.
        if (std::shared_ptr<MaterialDravont> m = m_modelo->material(i.row())) m_estado._abrirDetalle(m);
    });
    m_cuerpoMateriales->addWidget(m_lista);
    m_cuerpoMateriales->addWidget(m_vacio);
    col->addWidget(m_cuerpoMateriales, 1);
    return pagina;
}

void PantallaInventario::refrescar() {
    redibujar(Pendiente::Todo);
}

void PantallaInventario::seguirCambios() {
    redibujar(Pendiente::Cambios);
}

// Refilters the materials list at once, then marks every other tab and refreshes the one in view.
// A hidden tab keeps its mark until alCambiarPestana opens it, so several changes in a row cost it
// one refresh.
void PantallaInventario::redibujar(Pendiente que) {
    filtrarLista(que == Pendiente::Cambios);
    for (int i = 0; i < m_pestanas->count(); ++i) {
        if (m_pestanas->widget(i) == m_paginaMateriales) continue;
        m_pendientes[i] = std::max(m_pendientes[i], que);
        if (i == m_pestanas->currentIndex()) refrescarPagina(i);
    }
}

// Works out which positions of materiales match the search and gives them to the model. With
// soloCambios it first asks what changed since the last mark; if the materials kept their places,
// the changed ones are handed over so that the earlier result can be reused. Otherwise, and after
// a new search text, the whole list is filtered.
void PantallaInventario::filtrarLista(bool soloCambios) {
    if (!m_paginaMateriales) return;
    std::optional<CambiosLista<MaterialDravont>::Cambios> c;
    if (soloCambios) c = cambiosMateriales.desde(m_marcaMateriales, m_tamanoMateriales, materiales.size());
    std::shared_ptr<const std::vector<int>> filas;
    if (c && c->mismosSitios) {
        // The plain pointers stay valid for the call below because c keeps the changed materials
        // until the function ends.
        std::vector<const MaterialDravont*> cambiados;
        for (const auto& m : c->cambiados)
            cambiados.push_back(m.get());
        filas = posicionesMaterialesTrasCambios(materiales, m_estado.busqueda, cambiados);
    } else {
        filas = posicionesMateriales(materiales, m_estado.busqueda);
    }
    // Mark and size are stored together, after the positions were worked out, as the starting
    // point for the next question to cambiosMateriales. Storing them earlier would make the
    // comparison above see no difference.
    m_marcaMateriales = cambiosMateriales.marca();
    m_tamanoMateriales = materiales.size();
    // When fijar answers false the view is repainted by hand, so that a card whose material
    // changed in place shows its new values.
    if (!m_modelo->fijar(materiales, std::move(filas))) m_lista->viewport()->update();
    m_cuerpoMateriales->setCurrentWidget(m_modelo->rowCount() ? static_cast<QWidget*>(m_lista) : m_vacio);
}

// A page follows the changes through its seguirCambios() slot when it has one and only changes
// wait for it; else it is redrawn.
void PantallaInventario::refrescarPagina(int indice) {
    const Pendiente que = m_pendientes[indice];
    // Cleared before the refresh, so a mark set while the page is being refreshed is not lost.
    m_pendientes[indice] = Pendiente::Nada;
    QWidget* pagina = m_pestanas->widget(indice);
    // The slot is looked up by its signature at run time, so the pages need no common base class;
    // a page takes part by declaring seguirCambios() as a slot or invokable method.
    if (que == Pendiente::Cambios && pagina && pagina->metaObject()->indexOfMethod("seguirCambios()") >= 0)
        QMetaObject::invokeMethod(pagina, "seguirCambios");
    else
        refrescarPantalla(pagina);
}

void PantallaInventario::alCambiarPestana(int indice) {
    if (indice >= 0 && indice < m_pendientes.size() && m_pendientes.at(indice) != Pendiente::Nada)
        refrescarPagina(indice);
    if (m_nuevo) {
        // Index 0 alone does not identify Materials: for a role without that tab, another page
        // stands there, so the page pointer is tested too.
        m_nuevo->setVisible(m_paginaMateriales && indice == 0);
        colocarBotonNuevo();
    }
}

void PantallaInventario::colocarBotonNuevo() {
    if (!m_nuevo) return;
    m_nuevo->adjustSize();
    // The button is in no layout and is placed by hand. In an 800 by 600 screen, a button of 150
    // by 40 goes to 630, 540, which leaves 20 pixels at the right and the bottom.
    m_nuevo->move(width() - m_nuevo->width() - 20, height() - m_nuevo->height() - 20);
    m_nuevo->raise();
}

void PantallaInventario::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    colocarBotonNuevo();
}

void PantallaInventario::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A screen can be shown again after being covered or hidden; the flag keeps the offer and the
    // key preparation to the first time.
    if (m_primerFrame) return;
    m_primerFrame = true;
    // After the first frame: the sample-data offer, and the search keys made a slice at a time.
    QPointer<PantallaInventario> self(this);
    QTimer::singleShot(0, this, [self] {
        if (estaMostrada(self)) self->m_estado._ofrecerMuestra85();
    });
    QTimer::singleShot(0, this, &PantallaInventario::prepararBusqueda);
}

void PantallaInventario::prepararBusqueda() {
    constexpr qsizetype porVez = 2000; // a millisecond or two of the UI thread
    // Each pass does up to porVez and queues the next one through the event loop, so input and
    // painting get their turn between passes; 5000 materials need at least three. A true answer, a
    // closed screen or a missing materials tab ends the chain.
    if (!m_paginaMateriales || !estaMostrada(this) || prepararBusquedaMateriales(materiales, porVez)) return;
    QTimer::singleShot(0, this, &PantallaInventario::prepararBusqueda);
}

bool PantallaInventario::event(QEvent* e) {
    // Closing is noticed when the "mostrada" property changes, which can be well before the
    // destructor runs; both paths lead to alCerrar, and its flag lets the second one pass without
    // effect.
    if (e->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() == "mostrada" && !estaMostrada(this))
        alCerrar();
    return QWidget::event(e);
}

// Closing: the listeners stop only while the registered callback is still this screen's own
// (a screen that replaced this one at a language switch keeps them).
void PantallaInventario::alCerrar() {
    if (m_cerrada) return;
    m_cerrada = true;
    // target gives null when no callback is registered or it has another type, and then the
    // listeners are left alone.
    const Cambio* registrado = alCambiar.target<Cambio>();
    if (registrado && registrado->dueno == this) Nube::dejarDeEscuchar();
}
