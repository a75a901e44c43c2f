/*
 * Shows the accounts as a list of cards and lets administrators add users, change their role or
 * password, and delete them. The model and delegate at the top draw cards for any list, while
 * PantallaUsuarios fills them from the shared listaUsuarios. A click or the floating button starts
 * a coroutine that checks the rights, waits for a dialog, checks that the screen is still shown,
 * changes the shared list and then writes to the store. Because each wait can outlast the screen,
 * the coroutines hold a QPointer to it and test it before they use it again.
 */
#include "usuarios.h"

#include "accesos.h"

#include <shell/barra.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/partes.h>
#include <shell/roles.h>
#include <shell/snackbar.h>
#include <shell/tema.h>

#include <cloud/almacen.h>
#include <cloud/leidos.h>
#include <cloud/nube.h>
#include <cloud/plazo.h>
#include <cloud/sync.h>
#include <model/contrasena.h>
#include <model/listas.h>
#include <model/texto.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

// ---- card list

void ModeloTarjetas::fijar(QList<Tarjeta> tarjetas) {
    // The new cards replace the old ones as a whole, inside a model reset. The swap must stay
    // between the two calls, because views drop their indexes, selection and cached layout on the
    // reset and read the rows anew after it.
    beginResetModel();
    m_tarjetas = std::move(tarjetas);
    endResetModel();
}

// The list is flat: a valid parent is a card, and a card has no children. Without the 0 a view
// could take every card for a parent of the whole list again.
int ModeloTarjetas::rowCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : int(m_tarjetas.size()); }

QVariant ModeloTarjetas::data(const QModelIndex& indice, int rol) const {
    // An index from before a refill may point past the end; it gets an empty value, which the
    // delegate turns into an empty string.
    if (!indice.isValid() || indice.row() >= m_tarjetas.size()) return {};
    const Tarjeta& t = m_tarjetas.at(indice.row());
    switch (rol) {
    case Qt::DisplayRole: return t.titulo;
    case RolIcono: return t.icono;
    case RolSubtitulo: return t.subtitulo;
    case RolTextoFinal: return t.textoFinal;
    case RolIconoFinal: return t.iconoFinal;
    default: return {};
    }
}

QSize DelegadoTarjeta::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // No width of its own: a card takes the width of the list's viewport (beside the vertical
    // scroll bar, never under it), so the list never scrolls sideways.
    return {0, alto};
}

// Draws from both ends towards the middle: avatar on the left, closing icon or text on the right,
// then the titles in what is left. On a card with left edge 0 and right edge 400 the icon starts
// at 362, derecha becomes 354, the titles start at 69 and get 285 pixels. The save and restore
// pair keeps font, pen and brush from leaking into the next card.
void DelegadoTarjeta::paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect tarjeta = partes::pintarTarjeta(p, opcion);

    // Avatar: a round plate with the icon.
    const int lado = 44;
    const QRect avatar(tarjeta.left() + 12, tarjeta.center().y() - lado / 2, lado, lado);
    p->setPen(Qt::NoPen);
    p->setBrush(tema::blanco(0.1));
    p->drawEllipse(avatar);
    p->setFont(tema::fuenteIconos(24));
    p->setPen(tema::primario);
    p->drawText(avatar, Qt::AlignCenter, indice.data(ModeloTarjetas::RolIcono).toString());

    // At the end: an icon, or a small dimmed text.
    int derecha = tarjeta.right() - 14;
    const QString iconoFinal = indice.data(ModeloTarjetas::RolIconoFinal).toString();
    const QString textoFinal = indice.data(ModeloTarjetas::RolTextoFinal).toString();
    QFont pequena = opcion.font;
    pequena.setPointSizeF(opcion.font.pointSizeF() * 0.85);
    // The icon wins: a card that has both shows no closing text.
    if (!iconoFinal.isEmpty()) {
        const QRect r(derecha - 24, tarjeta.center().y() - 12, 24, 24);
        p->setFont(tema::fuenteIconos(24));
        p->setPen(tema::blanco(0.6));
        p->drawText(r, Qt::AlignCenter, iconoFinal);
        derecha = r.left() - 8;
    } else if (!textoFinal.isEmpty()) {
        const QFontMetrics fm(pequena);
        // The closing text takes the width it needs but at most a third of the card, so on a card
        // 300 wide a long text is cut to 100 and the title keeps its room.
        const int ancho = qMin(fm.horizontalAdvance(textoFinal), tarjeta.width() / 3);
        const QRect r(derecha - ancho, tarjeta.top(), ancho, tarjeta.height());
        p->setFont(pequena);
        p->setPen(tema::blanco(0.5));
        p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, fm.elidedText(textoFinal, Qt::ElideRight, ancho));
        derecha = r.left() - 8;
    }

    // Title over subtitle, each cut to one line.
    const int izquierda = avatar.right() + 14;
    // On a very narrow card the two ends overlap and the difference is negative; 0 keeps the
    // rectangles and the cutting of the text valid.
    const int ancho = qMax(0, derecha - izquierda);
    QFont negrita = opcion.font;
    negrita.setBold(true);
    const QFontMetrics fmT(negrita);
    const QFontMetrics fmS(pequena);
    const int altoTexto = fmT.height() + 2 + fmS.height();
    const int arriba = tarjeta.center().y() - altoTexto / 2;
    p->setFont(negrita);
    p->setPen(Qt::white);
    p->drawText(QRect(izquierda, arriba, ancho, fmT.height()), Qt::AlignLeft | Qt::AlignVCenter,
                fmT.elidedText(indice.data(Qt::DisplayRole).toString(), Qt::ElideRight, ancho));
    p->setFont(pequena);
    p->setPen(tema::blanco(0.6));
    p->drawText(QRect(izquierda, arriba + fmT.height() + 2, ancho, fmS.height()), Qt::AlignLeft | Qt::AlignVCenter,
                fmS.elidedText(indice.data(ModeloTarjetas::RolSubtitulo).toString(), Qt::ElideRight, ancho));
    p->restore();
}

// Qt's setModel and setItemDelegate take no ownership. Making the view the parent of both ties
// their lifetime to it, so the caller must not delete the model or share it with a view that lives
// longer.
QListView* listaDeTarjetas(ModeloTarjetas* modelo, QWidget* parent) {
    QListView* v = partes::listaTarjetas(QString(), modelo);
    v->setParent(parent);
    modelo->setParent(v);
    v->setItemDelegate(new DelegadoTarjeta(v));
    // Holds because sizeHint gives the same height for each card; cards of varying height would
    // need this removed.
    v->setUniformItemSizes(true);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setResizeMode(QListView::Adjust);
    return v;
}

BarraSuperior* barraConVolver(QWidget* pantalla, const QString& titulo) {
    // The button's callback can run when the page is going away, so it keeps a QPointer, which
    // turns null once the page is destroyed, and pops only while this page is shown. Otherwise a
    // late click could close another page.
    QPointer<QWidget> p(pantalla);
    return new BarraSuperior(titulo, [p] {
        if (Navegador* nav = navegador(); nav && estaMostrada(p)) nav->pop();
    });
}

// ---- account rules

bool esNombreSuperPrincipal(const QString& nombre) { return minusculas(recortar(nombre)) == kUsuarioSuperAdmin; }

// Either condition is enough: the main account stays protected by its name even if its stored role
// says something else.
bool esCuentaProtegida(const Usuario& u) { return esNombreSuperPrincipal(u.nombre) || esSuperAdminRol(u.rol); }

namespace {

const QString kSuperAdmin = QStringLiteral("Super Admin");
constexpr int kAltoFlotante = 56;
constexpr int kMargenFlotante = 16;

// Writes the user's document as it is now and waits for the store: false when it was not
// stored (the store has not answered, there is no store or company, or the write failed).
QCoro::Task<bool> guardarUsuarioEsperando(Usuario u) {
    // The user is taken by value, so the coroutine has its own copy while it waits, and later
    // changes to the record do not alter what is being written.
    if (!nubeLista) co_return false;
    const std::optional<nube::Destino> d = nube::destino(QStringLiteral("usuarios"));
    const QString id = Nube::_idSeguro(u.nombre);
    if (!d || id.isEmpty()) co_return false;
    const std::shared_ptr<docstore::Store> store = d->store; // kept open while this waits
    const docstore::WriteHandle escritura = plazo::conPlazo(nube::escribirRegistro(*d, id, Nube::_usuarioMap(u)));
    const docstore::Error e = co_await escritura;
    co_return e.ok();
}

// The user's document was seen deleted: the users listener keeps the list when the last
// account goes, so the record stays listed though its document is gone. Writing it would
// bring the account back whole.
bool documentoBorrado(const Usuario& u) {
    const std::optional<nube::Destino> d = nube::destino(QStringLiteral("usuarios"));
    // False also means that it cannot be told, as when the cloud is not ready or there is no
    // destination. In that case the change goes ahead and the write reports its own failure.
    return nubeLista && d && !nube::leido(d->coleccion, Nube::_idSeguro(u.nombre));
}

// Deletes the user's document and waits for the store: false when it was not deleted.
QCoro::Task<bool> borrarUsuarioEsperando(QString nombre) {
    if (!nubeLista) co_return false;
    const std::optional<nube::Destino> d = nube::destino(QStringLiteral("usuarios"));
    const QString id = Nube::_idSeguro(nombre);
    if (!d || id.isEmpty()) co_return false;
    const std::shared_ptr<docstore::Store> store = d->store; // kept open while this waits
    nube::olvidarLeido(d->coleccion, id);
    const docstore::WriteHandle borrado = plazo::conPlazo(store->remove(d->doc(id)));
    const docstore::Error e = co_await borrado;
    co_return e.ok();
}

// A name that an account already has, by letter-blind comparison or by its document id
// ("j/doe" and "j-doe" would share one document).
bool nombreOcupado(const QString& nombre) {
    // The id of the new name is worked out once and compared with that of each account, because
    // the document id is what decides whether two names would overwrite each other.
    const QString id = Nube::_idSeguro(nombre);
    for (const auto& u : listaUsuarios)
        if (igualSinMayusculas(u->nombre, nombre) || Nube::_idSeguro(u->nombre) == id) return true;
    return false;
}

void quitarFoco() {
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
}

QLineEdit* campo(const QString& nombreObjeto, const QString& etiqueta, bool oculto) {
    auto* c = new QLineEdit;
    c->setObjectName(nombreObjeto);
    c->setPlaceholderText(etiqueta);
    if (oculto) c->setEchoMode(QLineEdit::Password);
    return c;
}

QComboBox* selectorRoles(const QStringList& items, int actual) {
    auto* c = new QComboBox;
    c->setObjectName(QStringLiteral("selectorRol"));
    c->addItems(items);
    c->setCurrentIndex(actual);
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return c;
}


QString textoFalloEscritura() {
    return textoIdioma("Could not save the change. Check the connection.",
                       "No se pudo guardar el cambio. Revisa la conexión.");
}

// The actions of the choice dialog.
enum Accion { CambiarPermiso = 1, CambiarContrasena, EliminarUsuario };

} // namespace

// ---- the screen

PantallaUsuarios::PantallaUsuarios(std::shared_ptr<Usuario> u, QWidget* parent)
    : QWidget(parent), usuario(std::move(u)) {
    setObjectName(QStringLiteral("pantallaUsuarios"));
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    BarraSuperior* barra = barraConVolver(this, textoIdioma("Users", "Usuarios"));
    barra->agregarDerecha(chipUsuarioActual(usuario ? usuario->nombre : QString()));
    col->addWidget(barra);

    // Without the right only the bar and this notice are built. The list, its model and the
    // floating button are left out, which is why refrescar and resizeEvent test their pointers
    // first.
    if (!permitido()) {
        auto* aviso = new QLabel(textoIdioma("Only administrators can manage users",
                                             "Solo los administradores pueden gestionar usuarios"));
        aviso->setObjectName(QStringLiteral("sinPermiso"));
        aviso->setAlignment(Qt::AlignCenter);
        aviso->setWordWrap(true);
        col->addWidget(aviso, 1);
        return;
    }

    QToolButton* accesos = barra->agregarBoton(QStringLiteral("history"), textoIdioma("Access log", "Registro de accesos"), [this] {
        if (Navegador* nav = navegador(); nav && estaMostrada(this)) nav->push(RutaAnimada(new PantallaAccesos));
    });
    accesos->setObjectName(QStringLiteral("botonAccesos"));

    m_modelo = new ModeloTarjetas;
    m_lista = listaDeTarjetas(m_modelo);
    m_lista->setObjectName(QStringLiteral("listaUsuarios"));
    col->addWidget(m_lista, 1);
    // Room below the list for the floating button, so that it never covers the last card.
    col->addSpacing(kAltoFlotante + 2 * kMargenFlotante);
    // The row is looked up in m_mostrados, the list the cards were made from, and not in
    // listaUsuarios, which may have changed since. The returned task is dropped; the coroutine
    // runs on without it.
    connect(m_lista, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (i.row() < m_mostrados.size()) _tocarUsuario(m_mostrados.at(i.row()));
    });

    // A child of the screen but in no layout, so that it floats over the rest; resizeEvent gives
    // it its place.
    auto* agregar = new QPushButton(this);
    agregar->setObjectName(QStringLiteral("botonFlotante"));
    agregar->setIcon(tema::icono(QStringLiteral("add"), 26, Qt::white));
    agregar->setIconSize(QSize(26, 26));
    agregar->setFixedSize(kAltoFlotante, kAltoFlotante);
    agregar->setToolTip(textoIdioma("Add user", "Agregar usuario"));
    connect(agregar, &QPushButton::clicked, this, [this] { _agregarUsuario(); });
    m_agregar = agregar;
    refrescar();
}

void PantallaUsuarios::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (m_agregar) {
        // Keeps the button 16 pixels from the bottom right corner: in a screen of 400 by 600 it
        // stands at 328, 528.
        m_agregar->move(width() - m_agregar->width() - kMargenFlotante, height() - m_agregar->height() - kMargenFlotante);
        m_agregar->raise();
    }
}

bool PantallaUsuarios::permitido() const { return usuario && esAdminRol(usuario->rol); }

// Needs both the role and the name, so the name alone gives no extra rights to an account with a
// lower role.
bool PantallaUsuarios::_esSuperPrincipal83() const {
    return usuario && esSuperAdminRol(usuario->rol) && esNombreSuperPrincipal(usuario->nombre);
}

QStringList PantallaUsuarios::_itemsRoles() const {
    QStringList r;
    // Super Admin is offered only to the account that may grant it. It shifts the other entries by
    // one, so positions in this list must be looked up and not written as fixed numbers.
    if (_esSuperPrincipal83()) r << kSuperAdmin;
    r << QStringLiteral("Admin") << QStringLiteral("Editor") << QStringLiteral("Operator")
      << QStringLiteral("Material Handler") << QStringLiteral("Mechanic") << QStringLiteral("Viewer")
      << QStringLiteral("QC");
    return r;
}

void PantallaUsuarios::refrescar() {
    if (!m_modelo) return;
    // The copy holds shared pointers in the order of the cards, so row and record agree until the
    // next refill, and a record stays alive even if it leaves the shared list.
    m_mostrados = listaUsuarios;
    QList<Tarjeta> tarjetas;
    tarjetas.reserve(m_mostrados.size());
    for (const auto& u : m_mostrados)
        tarjetas.append(Tarjeta{QStringLiteral("person"), u->nombre, u->rol, QString(), QStringLiteral("chevron_right")});
    m_modelo->fijar(std::move(tarjetas));
}

QCoro::Task<void> PantallaUsuarios::_agregarUsuario() {
    QPointer<PantallaUsuarios> self(this);
    if (!permitido()) co_return;
    // Worked out before the dialog and captured as a plain value, so the Save callback does not
    // need the screen.
    const bool principal = _esSuperPrincipal83();
    auto* d = new Dialogo(textoIdioma("New User", "Nuevo usuario"));
    d->setObjectName(QStringLiteral("dialogoNuevoUsuario"));
    QLineEdit* nombre = campo(QStringLiteral("campoUsuario"), textoIdioma("User", "Usuario"), false);
    QLineEdit* clave = campo(QStringLiteral("campoContrasena"), textoIdioma("Password", "Contraseña"), true);
    const QStringList items = _itemsRoles();
    // Viewer is preselected, the role that can only read. Its index is 6 for the main Super Admin
    // and 5 for the others.
    QComboBox* rol = selectorRoles(items, int(items.indexOf(QStringLiteral("Viewer"))));
    d->cuerpo()->addWidget(nombre);
    d->cuerpo()->addWidget(clave);
    d->cuerpo()->addWidget(rol);
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] {
        quitarFoco();
        d->cerrarSinRespuesta();
    });
    d->agregarAccion(textoIdioma("Save", "Guardar"), [d, nombre, clave, rol, principal] {
        // The name is trimmed before it is checked and stored, the password is not. Each failed
        // check shows its message and leaves the dialog open with what was typed.
        const QString n = recortar(nombre->text());
        if (n.isEmpty() || clave->text().isEmpty()) {
            d->mostrarError(QStringLiteral("User and password are required"));
        } else if (rol->currentText() == kSuperAdmin && !principal) {
            d->mostrarError(textoIdioma("Only the main Super Admin can create a Super Admin",
                                        "Solo el Super Admin principal puede crear un Super Admin"));
        } else if (nombreOcupado(n)) {
            d->mostrarError(QStringLiteral("That user already exists"));
        } else {
            d->responder(QStringList{n, clave->text(), rol->currentText()});
        }
    });
    const std::optional<QStringList> r = co_await mostrarDialogoDe<QStringList>(d);
    // The screen may have gone during the wait, so no member is touched before this test. The size
    // is checked because the answer is read by position: name, password, role.
    if (!r || r->size() != 3 || !estaMostrada(self)) co_return;
    auto nuevo = std::make_shared<Usuario>();
    nuevo->nombre = r->at(0);
    nuevo->rol = r->at(2);
    if (!fijarContrasena(*nuevo, r->at(1))) { // exactly as typed
        mostrarSnackBar(textoIdioma(kClaveNoComprobadaEn, kClaveNoComprobadaEs));
        co_return;
    }
    // The account joins the shared list before the store answers, so its card appears at once. If
    // the write fails, a message tells the user and the card stays.
    listaUsuarios.append(nuevo);
    self->refrescar();
    QCoro::Task<bool> guardado = guardarUsuarioEsperando(*nuevo);
    const bool ok = co_await std::move(guardado);
    if (!ok) mostrarSnackBar(textoFalloEscritura());
}

QCoro::Task<std::optional<QString>> PantallaUsuarios::_pedirRol(QString actual) {
    const QStringList items = _itemsRoles();
    auto* d = new Dialogo(textoIdioma("Permission", "Permiso"));
    d->setObjectName(QStringLiteral("dialogoPermiso"));
    // A role that is not in the list gives -1, raised to 0 so that the box has a selection and
    // Save does not answer with an empty text.
    QComboBox* rol = selectorRoles(items, int(qMax<qsizetype>(0, items.indexOf(actual))));
    d->cuerpo()->addWidget(rol);
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    d->agregarAccion(textoIdioma("Save", "Guardar"), [d, rol] { d->responder(rol->currentText()); });
    co_return co_await mostrarDialogoDe<QString>(d);
}

QCoro::Task<void> PantallaUsuarios::_tocarUsuario(std::shared_ptr<Usuario> registro) {
    QPointer<PantallaUsuarios> self(this);
    if (!permitido() || !registro) co_return;
    const bool principal = _esSuperPrincipal83();
    // Checked before any option is shown, so it covers role, password and deletion alike.
    if (esCuentaProtegida(*registro) && !principal) {
        mostrarSnackBar(textoIdioma("Only the main Super Admin can edit that account",
                                    "Solo el Super Admin principal puede editar esa cuenta"));
        co_return;
    }

    auto* d = new Dialogo(registro->nombre);
    d->setObjectName(QStringLiteral("dialogoAcciones"));
    auto opcion = [d](const QString& nombreObjeto, const QString& texto, Accion accion, bool peligro) {
        auto* b = new QPushButton(texto);
        b->setObjectName(nombreObjeto);
        b->setFlat(true);
        b->setProperty("accionDialogo", true);
        b->setProperty("peligro", peligro);
        QObject::connect(b, &QPushButton::clicked, d, [d, accion] { d->responder(int(accion)); });
        d->cuerpo()->addWidget(b);
    };
    // An Admin sees two options, a Super Admin three.
    if (esSuperAdminRol(usuario->rol))
        opcion(QStringLiteral("opcionPermiso"), textoIdioma("Change permission", "Cambiar permiso"), CambiarPermiso,
               false);
    opcion(QStringLiteral("opcionContrasena"), textoIdioma("Change password", "Cambiar contraseña"),
           CambiarContrasena, false);
    opcion(QStringLiteral("opcionEliminar"), textoIdioma("Delete user", "Eliminar usuario"), EliminarUsuario, true);
    const std::optional<int> elegida = co_await mostrarDialogoDe<int>(d);
    if (!elegida || !estaMostrada(self)) co_return;

    // A record that a refill took out (deleted on another device) is never written back.
    const auto retirado = [&registro] {
        // Called after the last wait and right before a change: the coroutine does not pause
        // between this check and the start of the write, so the answer cannot grow old.
        if (!Nube::_retirado(registro.get()) && !documentoBorrado(*registro)) return false;
        mostrarSnackBar(textoIdioma("That user no longer exists", "Ese usuario ya no existe"));
        return true;
    };

    switch (*elegida) {
    case CambiarPermiso: {
        if (esNombreSuperPrincipal(registro->nombre)) {
            mostrarSnackBar(textoIdioma("The main Super Admin role cannot be changed",
                                        "El rol del Super Admin principal no se puede cambiar"));
            co_return;
        }
        QCoro::Task<std::optional<QString>> pedido = self->_pedirRol(registro->rol);
        const std::optional<QString> rol = co_await std::move(pedido);
        if (!rol || !estaMostrada(self)) co_return;
        // The role box does not offer Super Admin to others; this repeats the rule where the
        // change is made, so it does not depend on the contents of the box.
        if (*rol == kSuperAdmin && !principal) {
            mostrarSnackBar(textoIdioma("Only the main Super Admin can grant Super Admin",
                                        "Solo el Super Admin principal puede dar Super Admin"));
            co_return;
        }
        if (retirado()) co_return;
        // The record is the same object that the shared list holds, so refrescar shows the new
        // role at once, before the store answers.
        registro->rol = *rol;
        self->refrescar();
        QCoro::Task<bool> guardado = guardarUsuarioEsperando(*registro);
        const bool ok = co_await std::move(guardado);
        if (!ok) mostrarSnackBar(textoFalloEscritura());
        co_return;
    }
    case CambiarContrasena: {
        auto* dc = new Dialogo(QStringLiteral("New password for ") + registro->nombre);
        dc->setObjectName(QStringLiteral("dialogoContrasena"));
        QLineEdit* clave = campo(QStringLiteral("campoContrasena"), textoIdioma("Password", "Contraseña"), true);
        dc->cuerpo()->addWidget(clave);
        dc->agregarAccion(textoIdioma("Cancel", "Cancelar"), [dc] {
            quitarFoco();
            dc->cerrarSinRespuesta();
        });
        dc->agregarAccion(textoIdioma("Save", "Guardar"), [dc, clave] {
            // An empty password gives no answer and leaves the dialog open.
            if (!clave->text().isEmpty()) dc->responder(clave->text());
        });
        const std::optional<QString> nueva = co_await mostrarDialogoDe<QString>(dc);
        // The order matters: retirado comes last, so a cancelled dialog or a closed screen shows
        // no message about a missing user.
        if (!nueva || !estaMostrada(self) || retirado()) co_return;
        if (!fijarContrasena(*registro, *nueva)) { // exactly as typed
            mostrarSnackBar(textoIdioma(kClaveNoComprobadaEn, kClaveNoComprobadaEs));
            co_return;
        }
        self->refrescar();
        QCoro::Task<bool> guardado = guardarUsuarioEsperando(*registro);
        const bool ok = co_await std::move(guardado);
        if (!ok) mostrarSnackBar(textoFalloEscritura());
        co_return;
    }
    case EliminarUsuario: {
        // Compares names and not pointers, so the rule also holds when the signed-in user and the
        // listed record are two objects for one account.
        if (registro->nombre == self->usuario->nombre) {
            mostrarSnackBar(textoIdioma("You cannot delete your own user", "No puedes eliminar tu propio usuario"));
            co_return;
        }
        // The card goes first and the document after it. registro still owns the record, so its
        // name can be read for the deletion although the list has let go of it.
        listaUsuarios.removeAll(registro);
        self->refrescar();
        QCoro::Task<bool> borrado = borrarUsuarioEsperando(registro->nombre);
        const bool ok = co_await std::move(borrado);
        if (!ok) mostrarSnackBar(textoFalloEscritura());
        co_return;
    }
    default: co_return;
    }
}
