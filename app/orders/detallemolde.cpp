/*
 * Shows one mould with its data, state buttons, banner and photos, and starts the actions on it.
 * The constructor builds the fixed bar and the scroll area once; refrescar replaces everything
 * below the bar from the shared Molde record, and has to run after a change for it to be seen. The
 * actions live in the m_estado member, which reaches the screen through w. Those that wait for a
 * dialog are coroutines, and the edit, state, material and delete ones hold a QPointer to check
 * that the screen is still there when they resume.
 */
#include "detallemolde.h"

#include "dialogomolde.h"
#include "estadomolde.h"
#include "reglasmoldes.h"

#include <cloud/nube.h>
#include <machines/detallemaquina.h>
#include <model/busquedas.h>
#include <model/consultas.h>
#include <model/listas.h>
#include <shell/barra.h>
#include <shell/confirmaradmin.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/navegador.h>
#include <shell/partes.h>
#include <shell/roles.h>
#include <shell/seccionfotos.h>
#include <shell/snackbar.h>
#include <shell/tema.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

std::shared_ptr<Maquina> maquinaDelMolde(const Molde& m) { return maquinaPorNombre(m.maquina); }

// An empty result means no banner. A mould on "M4" waiting for "Color" with the note "blue" gives
// "WAITING on M4 - Color - blue"; without a note the last part is left out.
QString textoEsperaMolde(const Molde& m) {
    if (m.estado != kMoldeEnMaquina || m.maquina.isEmpty()) return {};
    const std::shared_ptr<Maquina> maq = maquinaDelMolde(m);
    if (!maq || maq->esperaMotivo.isEmpty()) return {};
    QString t = QStringLiteral("WAITING on ") + m.maquina + QStringLiteral(" - ") + maq->esperaMotivo;
    if (!maq->esperaNota.isEmpty()) t += QStringLiteral(" - ") + maq->esperaNota;
    return t;
}

// Returns the machine only when the material can really be opened: the mould is mounted, the
// machine is in use, it names a material and that material is found. refrescar uses this to show
// the button and _verMaterial to act on it.
std::shared_ptr<Maquina> maquinaConMaterialDelMolde(const Molde& m) {
    if (m.estado != kMoldeEnMaquina || m.maquina.isEmpty()) return nullptr;
    std::shared_ptr<Maquina> maq = maquinaDelMolde(m);
    if (!maq || !maq->enUso || maq->usoMaterial.isEmpty() || !materialDeMaquina(*maq)) return nullptr;
    return maq;
}

namespace {

// The QPointer turns null once the screen is destroyed, so it has to be tested before estaMostrada
// gets the screen.
bool sigue(const QPointer<PantallaDetalleMolde>& p) { return p && estaMostrada(p); }

FotosRegistro fotosDe(const std::shared_ptr<Molde>& m) {
    return FotosRegistro::de(m, QStringLiteral("mol"), &Molde::codigo);
}

} // namespace

// ---- the state

bool _PantallaDetalleMoldeState::puedeCambiarEstado() const { return puedeCambiarEstadoMolde(*w->usuario); }
// Read once by the constructor for the edit button, and again at each refrescar for the photos.
bool _PantallaDetalleMoldeState::puedeEditar() const { return puedeEditarMoldes(*w->usuario); }
bool _PantallaDetalleMoldeState::esAdmin() const { return esAdminRol(w->usuario->rol); }

QCoro::Task<void> _PantallaDetalleMoldeState::_editarMolde() {
    // This object is a member of the screen and goes with it, so after the wait only the local
    // self may be used, not w.
    QPointer<PantallaDetalleMolde> self(w);
    QCoro::Task<void> dialogo = dialogoMolde(w, w->molde, w->usuario);
    co_await std::move(dialogo);
    if (sigue(self)) self->refrescar();
}

// The state comes by value so that the coroutine keeps its own copy: the refresh disposes of the
// button whose click handler held the text.
QCoro::Task<void> _PantallaDetalleMoldeState::_cambiarEstado(QString estado) {
    QPointer<PantallaDetalleMolde> self(w);
    QCoro::Task<bool> aplicar = aplicarEstadoMolde(w, w->molde, std::move(estado));
    const bool cambio = co_await std::move(aplicar);
    // A change that was refused or given up returns false and leaves the content as it is.
    if (cambio && sigue(self)) self->refrescar();
}

QCoro::Task<void> _PantallaDetalleMoldeState::_verMaterial() {
    QPointer<PantallaDetalleMolde> self(w);
    // Asked again at the press, since the run may have ended after the button was drawn; then
    // nothing opens.
    const std::shared_ptr<Maquina> maq = maquinaConMaterialDelMolde(*w->molde);
    if (!maq) co_return;
    QCoro::Task<void> abierta = abrirFichaMaterial(w, materialDeMaquina(*maq), w->usuario);
    co_await std::move(abierta);
    if (sigue(self)) self->refrescar();
}

void _PantallaDetalleMoldeState::_abrirHistorial() {
    // The run history screen is not part of this version yet.
    mostrarSnackBar(textoIdioma("Coming soon", "Próximamente"));
}

QCoro::Task<void> _PantallaDetalleMoldeState::_agregarFoto() {
    PantallaDetalleMolde* p = w;
    QCoro::Task<void> agregar = agregarFotoRegistro(fotosDe(w->molde), p, [p] { p->refrescar(); });
    co_await std::move(agregar);
}

void _PantallaDetalleMoldeState::_quitarFoto(int posicion) {
    PantallaDetalleMolde* p = w;
    quitarFotoRegistro(fotosDe(w->molde), posicion, [p] { p->refrescar(); });
}

// Deletes after two consents, the question and then an administrator's confirmation. Each wait may
// outlive the screen, so sigue is asked after both, and leaving the screen in between cancels the
// deletion.
QCoro::Task<void> _PantallaDetalleMoldeState::_eliminarMolde() {
    QPointer<PantallaDetalleMolde> self(w);
    // This copy keeps the record alive across both waits, even if the screen is destroyed
    // meanwhile.
    const std::shared_ptr<Molde> molde = w->molde;
    auto* d = new Dialogo(textoIdioma("Delete mold", "Eliminar molde"));
    d->setObjectName(QStringLiteral("confirmarEliminarMolde"));
    auto* t = new QLabel(QStringLiteral("Are you sure you want to delete \"") + molde->codigo + QStringLiteral(" - ") +
                         molde->nombre +
                         QStringLiteral("\"?\n\nThis will permanently delete the mold. This cannot be undone."));
    t->setWordWrap(true);
    // Plain text, because a QLabel would otherwise guess the format and could take a mould name
    // with tags in it for rich text.
    t->setTextFormat(Qt::PlainText);
    d->cuerpo()->addWidget(t);
    // Closing without an answer gives an empty optional, which is what the test after the wait
    // looks for; the other button can only answer true.
    d->agregarAccion(textoIdioma("Cancel", "Cancelar"), [d] { d->cerrarSinRespuesta(); });
    d->agregarAccion(textoIdioma("Delete", "Eliminar"), [d] { d->responder(true); }, true)
        ->setObjectName(QStringLiteral("eliminar"));
    QCoro::Task<std::optional<QVariant>> pregunta = mostrarDialogo(d);
    const std::optional<QVariant> si = co_await std::move(pregunta);
    if (!si || !sigue(self)) co_return;
    QCoro::Task<bool> admin = confirmarConAdministrador();
    const bool confirmado = co_await std::move(admin);
    if (!confirmado || !sigue(self)) co_return;
    // Only this very record leaves the list; one a snapshot replaced leaves when the deletion
    // comes back.
    listaMoldes.removeOne(molde);
    // The mould has already left the local list, so the lists do not wait for the cloud to drop
    // it.
    Nube::borrarMolde(molde->codigo);
    // Popped only while this screen is the current one, so that another screen opened on top is
    // not closed in its place.
    if (Navegador* nav = navegador(); nav && nav->actual() == self) nav->pop();
}

// ---- the screen

PantallaDetalleMolde::PantallaDetalleMolde(std::shared_ptr<Molde> m, std::shared_ptr<Usuario> u, QWidget* parent)
    : QWidget(parent)
    , molde(std::move(m))
    , usuario(u ? std::move(u) : std::make_shared<Usuario>()) {
    setObjectName(QStringLiteral("pantallaDetalleMolde"));
    setAutoFillBackground(true);
    // The permission checks below go through w, so it has to be set before them. They also
    // dereference usuario, which is why a null user was replaced by an empty Usuario; molde has no
    // such replacement and must not be null.
    m_estado.w = this;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // A press that arrives when this screen is no longer the one shown pops nothing.
    auto* barra = new BarraSuperior(molde->nombre, [this] {
        if (Navegador* nav = navegador(); nav && estaMostrada(this)) nav->pop();
    });
    barra->agregarDerecha(chipUsuarioActual(usuario->nombre));
    // The bar is not rebuilt by refrescar, so the rights that decide on its buttons are those the
    // user has when the screen opens.
    if (m_estado.esAdmin())
        barra->agregarBoton(QStringLiteral("delete"), textoIdioma("Delete Mold", "Eliminar molde"), [this] {
                  // The returned task is dropped on purpose: a QCoro task starts at once and runs
                  // to its end without its handle, which is why the coroutine itself checks for
                  // the screen.
                  m_estado._eliminarMolde();
              })->setObjectName(QStringLiteral("eliminarMolde"));
    if (m_estado.puedeEditar())
        barra->agregarBoton(QStringLiteral("edit"), textoIdioma("Edit Mold", "Editar molde"), [this] {
                  m_estado._editarMolde();
              })->setObjectName(QStringLiteral("editarMolde"));
    col->addWidget(barra);
    auto* desliza = new QScrollArea;
    desliza->setWidgetResizable(true);
    desliza->setFrameShape(QFrame::NoFrame);
    auto* hoja = new QWidget;
    // refrescar puts the content into this layout, so it has to exist before the call that ends
    // the constructor.
    m_columna = new QVBoxLayout(hoja);
    m_columna->setContentsMargins(16, 16, 16, 16);
    desliza->setWidget(hoja);
    col->addWidget(desliza, 1);
    refrescar();
}

bool PantallaDetalleMolde::registroRetirado() const {
    // Asks about this very record by its address, not by the mould's code.
    return Nube::_retirado(molde.get());
}

QString PantallaDetalleMolde::avisoRetirado() const {
    return textoIdioma("This mold was deleted on another device",
                       "Este molde fue eliminado en otro dispositivo");
}

// Builds the whole content again from the record as it is now. On the constructor's call there is
// no old content to remove.
void PantallaDetalleMolde::refrescar() {
    // The old content may hold the button whose press led here: it goes once the event is over.
    if (m_contenido) {
        // deleteLater leaves the old widget alive for a while, so it is hidden and taken out of
        // the layout first; otherwise both contents could show together.
        m_contenido->hide();
        m_columna->removeWidget(m_contenido);
        m_contenido->deleteLater();
    }
    m_contenido = new QWidget;
    m_contenido->setObjectName(QStringLiteral("contenidoMolde"));
    auto* c = new QVBoxLayout(m_contenido);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(12);
    const Molde& m = *molde;

    auto* cabecera = new QHBoxLayout;
    QLabel* titulo = partes::etiqueta(tituloTarjetaMolde(m), 19, true);
    titulo->setObjectName(QStringLiteral("tituloMolde"));
    cabecera->addWidget(titulo, 1);
    auto* chip = new QLabel(m.estado);
    chip->setObjectName(QStringLiteral("chipEstado"));
    chip->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 10px; padding: 3px 10px; "
                                       "font-size: 8pt; font-weight: bold;")
                            .arg(tema::css(colorEstadoMolde(m.estado))));
    cabecera->addWidget(chip, 0, Qt::AlignVCenter);
    c->addLayout(cabecera);

    if (const QString espera = textoEsperaMolde(m); !espera.isEmpty()) {
        QLabel* b = partes::etiqueta(espera, 11, true, tema::ambar);
        b->setObjectName(QStringLiteral("bannerEspera"));
        // One arg call fills both places marked %1, so text and border get the same colour.
        b->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(255, 179, 0, 40); border: 1px solid %1; "
                                        "border-radius: 8px; padding: 10px; }")
                             .arg(tema::css(tema::ambar)));
        c->addWidget(b);
    }
    if (maquinaConMaterialDelMolde(m)) {
        auto* b = new QPushButton(tema::icono(QStringLiteral("inventory_2"), 20, Qt::white),
                                  textoIdioma("View material", "Ver material"));
        b->setObjectName(QStringLiteral("verMaterial"));
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; "
                                        "border-radius: 8px; padding: 10px; }")
                             .arg(tema::css(tema::rojo)));
        connect(b, &QPushButton::clicked, this, [this] { m_estado._verMaterial(); });
        c->addWidget(b);
    }

    auto* tarjeta = new QFrame;
    tarjeta->setObjectName(QStringLiteral("tarjetaDatos"));
    // The selector names the frame, so that the background and the rounded corners do not spread
    // to the labels and buttons inside it.
    tarjeta->setStyleSheet(QStringLiteral("#tarjetaDatos { background: %1; border-radius: 12px; }").arg(tema::css(tema::tarjeta)));
    auto* filas = new QVBoxLayout(tarjeta);
    filas->setContentsMargins(14, 10, 14, 10);
    filas->setSpacing(0);
    filas->addWidget(partes::_fila(textoIdioma("Code", "Código"), m.codigo));
    filas->addWidget(partes::_fila(QStringLiteral("Mold number"), m.numeroMolde));
    filas->addWidget(partes::_fila(textoIdioma("Part", "Parte"), m.nombre));
    filas->addWidget(partes::_fila(textoIdioma("Client / Company", "Cliente / Compañía"), m.cliente));
    filas->addWidget(partes::_fila(textoIdioma("Machine", "Máquina"), m.maquina));
    // A count below 1 is passed as an empty text instead of a 0.
    filas->addWidget(partes::_fila(QStringLiteral("Cavities"), m.cavidades >= 1 ? QString::number(m.cavidades) : QString()));
    filas->addWidget(partes::_fila(QStringLiteral("Rack"), m.rack));
    filas->addWidget(partes::_fila(textoIdioma("Position", "Posición"), m.posicion));
    filas->addWidget(partes::_fila(textoIdioma("Status", "Estado"), m.estado));
    if (m_estado.puedeCambiarEstado()) {
        auto* fila = new QHBoxLayout;
        fila->setContentsMargins(0, 5, 0, 5);
        QLabel* e = partes::etiqueta(textoIdioma("Change status", "Cambiar estado"), 10, false, tema::blanco(0.6));
        QFont f = e->font();
        f.setWeight(QFont::DemiBold);
        e->setFont(f);
        e->setFixedWidth(130);
        fila->addWidget(e);
        // Gives one button to each state that estadosMolde returns, the mould's present one
        // included. That one is filled with its colour and the others are transparent.
        for (const QString& estado : estadosMolde()) {
            auto* b = new QPushButton(estado);
            b->setObjectName(QStringLiteral("botonEstado"));
            // The buttons share one object name, so this property is what tells them apart.
            b->setProperty("estado", estado);
            const QString color = tema::css(colorEstadoMolde(estado));
            b->setStyleSheet(QStringLiteral("QPushButton { border: 1.5px solid %1; border-radius: 8px; padding: 6px; "
                                            "font-size: 9pt; color: white; background: %2; }")
                                 .arg(color, estado == m.estado ? color : QStringLiteral("transparent")));
            // estado is captured by value, because the loop's reference ends with the list and the
            // click comes much later.
            connect(b, &QPushButton::clicked, this, [this, estado] { m_estado._cambiarEstado(estado); });
            fila->addWidget(b, 1);
        }
        filas->addLayout(fila);
    }
    filas->addWidget(partes::_fila(textoIdioma("Added by", "Agregado por"), m.creadoPor));
    filas->addWidget(partes::_fila(textoIdioma("Notes", "Notas"), m.notas));
    c->addWidget(tarjeta);

    auto* historial = new QPushButton(tema::icono(QStringLiteral("history"), 20, tema::primario),
                                      textoIdioma("Run history", "Historial de corridas"));
    historial->setObjectName(QStringLiteral("historialCorridas"));
    historial->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 10px; "
                                            "background: transparent; }")
                                 .arg(tema::css(tema::primario)));
    connect(historial, &QPushButton::clicked, this, [this] { m_estado._abrirHistorial(); });
    c->addWidget(historial);

    c->addWidget(partes::etiqueta(textoIdioma("Photos", "Fotos"), 17, true));
    const bool editable = m_estado.puedeEditar();
    // The section gets only callbacks; adding and removing go through m_estado, which rebuilds
    // this content, section included, when the photo code calls back.
    c->addWidget(new SeccionFotos(
        molde->fotos, editable, [this] { m_estado._agregarFoto(); }, [this](int i) { m_estado._quitarFoto(i); }));
    // The stretch takes up the free height, so a short content stays at the top of the scroll
    // area.
    c->addStretch(1);
    m_columna->addWidget(m_contenido);
}
