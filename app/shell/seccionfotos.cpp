/*
 * Shows a record's photos as a strip of thumbnails and runs the picker and the viewer that add or
 * remove them. Both are awaited, and meanwhile the screen may be redrawn or closed and the list
 * changed, so the code after a wait checks the screen and finds the photo or counts the list again
 * before acting. A change goes into the shared list first, then redraws the screen, then passes
 * the whole list to Nube::sincronizarFotos.
 */
#include "seccionfotos.h"

#include "dialogos.h"
#include "empresa.h"
#include "flujo.h"
#include "idioma.h"
#include "imagen.h"
#include "navegador.h"
#include "snackbar.h"
#include "tema.h"

#include <cloud/nube.h>

#include <services/imagepicker.h>
#include <services/registry.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* miniatura(const QByteArray& foto) {
    auto* b = new QToolButton;
    b->setObjectName(QStringLiteral("miniaturaFoto"));
    b->setFixedSize(SeccionFotos::lado, SeccionFotos::lado);
    b->setIconSize(QSize(SeccionFotos::lado, SeccionFotos::lado));
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    b->setCursor(Qt::PointingHandCursor);
    // The same picture while the screen is covered by a dialog (disabled), not a grey one.
    const QPixmap pm = imagen::cubrir(imagen::decodificar(foto), b->size(), 10);
    QIcon icono;
    icono.addPixmap(pm, QIcon::Normal);
    icono.addPixmap(pm, QIcon::Disabled);
    b->setIcon(icono);
    return b;
}

QPushButton* tileAgregar() {
    auto* b = new QPushButton;
    b->setObjectName(QStringLiteral("agregarFoto"));
    b->setFixedSize(SeccionFotos::lado, SeccionFotos::lado);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton#agregarFoto { background: transparent; border: 1px solid %1;"
                                    " border-radius: 10px; padding: 0; }")
                         .arg(tema::blanco(0.24).name(QColor::HexArgb)));
    auto* l = new QVBoxLayout(b);
    l->setContentsMargins(4, 12, 4, 10);
    l->setSpacing(4);
    l->addWidget(tema::etiquetaIcono(QStringLiteral("add_a_photo"), 26, tema::blanco(0.6)), 0, Qt::AlignHCenter);
    auto* t = new QLabel(textoIdioma("Add", "Agregar"));
    QFont f = t->font();
    f.setPointSize(12);
    t->setFont(f);
    t->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(tema::blanco(0.6).name(QColor::HexArgb)));
    t->setAlignment(Qt::AlignCenter);
    // Lets a click on the word pass through to the button beneath, which would otherwise not
    // receive it.
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->addWidget(t);
    return b;
}

} // namespace

// A null list becomes an empty one, so the other code can use fotos without a check. The widgets
// are made once from the list as it is now; a later change shows only when the caller builds a new
// strip.
SeccionFotos::SeccionFotos(std::shared_ptr<QList<QByteArray>> fotos_, bool editable_, std::function<void()> alAgregar_,
                           std::function<void(int)> alQuitar_, QWidget* parent)
    : QWidget(parent), fotos(fotos_ ? std::move(fotos_) : std::make_shared<QList<QByteArray>>()), editable(editable_),
      alAgregar(std::move(alAgregar_)), alQuitar(std::move(alQuitar_)) {
    auto* flujo = new LayoutFlujo(this, 8, 8);
    for (int i = 0; i < fotos->size(); ++i) {
        QToolButton* b = miniatura(fotos->at(i));
        // The index is the one at building time, so abrirVisor checks it again against the current
        // list.
        connect(b, &QToolButton::clicked, this, [this, i] { abrirVisor(i); });
        flujo->addWidget(b);
    }
    if (editable && fotos->size() < maximoFotos) {
        QPushButton* b = tileAgregar();
        connect(b, &QPushButton::clicked, this, [this] {
            // The callback may be empty; the tile then does nothing.
            if (alAgregar) alAgregar();
        });
        flujo->addWidget(b);
    }
    if (fotos->isEmpty() && !editable) {
        auto* t = new QLabel(textoIdioma("No photos", "Sin fotos"));
        t->setObjectName(QStringLiteral("sinFotos"));
        t->setStyleSheet(QStringLiteral("color: %1;").arg(tema::blanco(0.6).name(QColor::HexArgb)));
        flujo->addWidget(t);
    }
}

QCoro::Task<void> SeccionFotos::abrirVisor(int posicion) {
    if (posicion < 0 || posicion >= fotos->size()) co_return;
    // The screen may redraw while the viewer is open and put a new strip in place of this one:
    // the removal then still goes to the screen, while it is shown.
    QWidget* suya = this; // the screen it stands on (itself when on none)
    // Stops at the nearest widget, this one included, that has the property at all; its value is
    // not looked at here.
    for (QWidget* w = this; w; w = w->parentWidget())
        if (w->property("mostrada").isValid()) {
            suya = w;
            break;
        }
    const QPointer<QWidget> pantalla(suya);
    // From here on the coroutine works with its own copies. The strip may be deleted during the
    // wait, so no member may be used after co_await; the QPointer turns null if the screen goes
    // too.
    const std::shared_ptr<QList<QByteArray>> lista = fotos;
    const std::function<void(int)> quitarFoto = alQuitar;
    const QByteArray foto = fotos->at(posicion);
    QCoro::Task<bool> visor = visorFoto(foto, editable, window());
    const bool quitar = co_await std::move(visor);
    if (!quitar || !quitarFoto || !enPantallaMostrada(pantalla)) co_return;
    // The list may have changed while the viewer was open: remove this very photo.
    const int donde = posicionDeFotoMostrada(*lista, posicion, foto);
    if (donde >= 0) quitarFoto(donde);
}

// The old position is tried first because of equal photos: in A, A opened at 1 the answer is 1,
// while a plain search would give 0. If C was opened at 2 in A, B, C and A has since gone,
// position 2 is out of range and the search gives 1.
int posicionDeFotoMostrada(const QList<QByteArray>& fotos, int posicion, const QByteArray& mostrada) {
    if (posicion >= 0 && posicion < fotos.size() && fotos.at(posicion) == mostrada) return posicion;
    return int(fotos.indexOf(mostrada));
}

QCoro::Task<bool> visorFoto(QByteArray foto, bool conQuitar, QWidget* referencia) {
    auto* d = new Dialogo;
    d->setObjectName(QStringLiteral("visorFoto"));
    d->setMaximumWidth(900);
    auto* l = new QLabel;
    l->setObjectName(QStringLiteral("fotoVisor"));
    l->setAlignment(Qt::AlignCenter);
    l->setContentsMargins(12, 12, 12, 12);
    QSize espacio(820, 560);
    if (referencia && referencia->window())
        espacio = espacio.boundedTo(referencia->window()->size() - QSize(140, 220)).expandedTo(QSize(120, 120));
    l->setPixmap(imagen::ajustar(imagen::decodificar(foto), espacio, 10));
    d->cuerpo()->addWidget(l);
    if (conQuitar) {
        QPushButton* quitar =
            d->agregarAccion(textoIdioma("Remove photo", "Quitar foto"), [d] { d->responder(true); }, true);
        quitar->setObjectName(QStringLiteral("quitarFoto"));
    }
    QPushButton* cerrar = d->agregarAccion(textoIdioma("Close", "Cerrar"), [d] { d->cerrarSinRespuesta(); });
    cerrar->setObjectName(QStringLiteral("cerrarFoto"));
    QCoro::Task<std::optional<QVariant>> espera = mostrarDialogo(d);
    const std::optional<QVariant> r = co_await std::move(espera);
    // Only the remove button sends an answer, so having one, whatever its value, means removal.
    co_return r.has_value();
}

// Base64 turns each started group of 3 bytes into 4 characters: 100 bytes make 34 groups, so 136
// characters. At a limit of 950,000 characters, 712,500 bytes still fit and one more byte does
// not.
bool fotoCabeEnAlmacen(const QByteArray& foto) { return ((foto.size() + 2) / 3) * 4 <= kMaxTextoFoto; }

QCoro::Task<std::optional<QByteArray>> elegirFotoRegistro() {
    services::ImagePicker* picker = services::registry().imagePicker();
    // Without a picker the result is the same as when the user chooses nothing, with no message.
    if (!picker) co_return std::nullopt;
    QCoro::Task<std::optional<QByteArray>> eleccion = picker->pickImage(78, 1280);
    std::optional<QByteArray> foto = co_await std::move(eleccion);
    if (!foto) co_return std::nullopt;
    // Decoded here as a test only; the bytes returned are the picker's own.
    if (foto->isEmpty() || imagen::decodificar(*foto).isNull()) {
        mostrarSnackBar(textoIdioma("That image could not be read; pick another one",
                                    "Esa imagen no se pudo leer; elige otra"));
        co_return std::nullopt;
    }
    // Past this size the store would silently keep nothing: say so instead.
    if (!fotoCabeEnAlmacen(*foto)) {
        mostrarSnackBar(textoIdioma("That photo is too large to store; pick a smaller one",
                                    "Esa foto es demasiado grande para guardarla; elige una más chica"));
        co_return std::nullopt;
    }
    co_return foto;
}

namespace {

bool mostrada(const QPointer<QWidget>& p) {
    // The pointer is tested first, as it is null once the screen has been deleted.
    return p && estaMostrada(p);
}

} // namespace

// The parameters are taken by value because they are used after the wait, when the caller's own
// objects may be gone.
QCoro::Task<void> agregarFotoRegistro(FotosRegistro fotos, QPointer<QWidget> pantalla,
                                      std::function<void()> redibujar) {
    QCoro::Task<std::optional<QByteArray>> eleccion = elegirFotoRegistro();
    const std::optional<QByteArray> foto = co_await std::move(eleccion);
    if (!foto || !mostrada(pantalla)) co_return;
    // The record's list and key as they are now: the redraw may move the screen to another record.
    const std::shared_ptr<QList<QByteArray>> lista = fotos.lista();
    const QString clave = fotos.clave();
    // Counted after the picker closes, since the list may have filled up meanwhile. The photo is
    // then dropped and the redraw shows the list as it is.
    if (lista->size() >= SeccionFotos::maximoFotos) {
        redibujar();
        co_return;
    }
    lista->append(*foto);
    redibujar();
    Nube::sincronizarFotos(fotos.tipo, clave, *lista);
}

void quitarFotoRegistro(const FotosRegistro& fotos, int posicion, const std::function<void()>& redibujar) {
    // List and key are both taken before the redraw, so the change is stored under the record it
    // was made in even if redibujar moves the screen to another.
    const std::shared_ptr<QList<QByteArray>> lista = fotos.lista();
    const QString clave = fotos.clave();
    if (posicion < 0 || posicion >= lista->size()) return;
    lista->removeAt(posicion);
    redibujar();
    Nube::sincronizarFotos(fotos.tipo, clave, *lista);
}

QCoro::Task<void> verFotoRegistro(FotosRegistro fotos, int posicion, bool conQuitar,
                                  QPointer<QWidget> pantalla, std::function<void()> redibujar) {
    const std::shared_ptr<QList<QByteArray>> antes = fotos.lista();
    if (posicion < 0 || posicion >= antes->size()) co_return;
    const QByteArray foto = antes->at(posicion);
    QCoro::Task<bool> visor = visorFoto(foto, conQuitar, pantalla);
    const bool quitar = co_await std::move(visor);
    if (!quitar || !mostrada(pantalla)) co_return;
    // Asks for the list again instead of using antes, which may no longer be the record's list.
    const int donde = posicionDeFotoMostrada(*fotos.lista(), posicion, foto);
    if (donde < 0) {
        // The photo is already gone, so nothing is stored; the redraw only brings the screen up to
        // date.
        redibujar();
        co_return;
    }
    quitarFotoRegistro(fotos, donde, redibujar);
}
