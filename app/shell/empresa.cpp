/*
 * Shows the company's name and logo from live store documents and lets a permitted user change the
 * logo and a name kept on the device. A profile listener delivers the name and the logo's id; that
 * id starts a second listener on the picture, and each arrival emits a signal on which the header
 * labels redraw. Writes go the other way, picture document first and then the profile's reference
 * to it, with session and right checked before both. The labels learn of a new logo through their
 * listeners, and of a new device name through a shared notifier.
 */
#include "empresa.h"

#include "dialogos.h"
#include "idioma.h"
#include "imagen.h"
#include "navegador.h"
#include "roles.h"
#include "sesion.h"
#include "snackbar.h"
#include "tema.h"

#include <cloud/lectura.h>
#include <cloud/nube.h>
#include <cloud/plazo.h>
#include <model/listas.h>
#include <model/texto.h>

#include <services/imagepicker.h>
#include <services/preferences.h>
#include <services/registry.h>
#include <services/storeservice.h>

#include <QFile>
#include <QPainter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QString nombreEmpresaActual;

namespace {

QByteArray recurso(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Null when no document service is registered or it has no store to give; the callers test for
// this before they read or write.
std::shared_ptr<docstore::Store> almacen() {
    services::DocumentStoreService* s = services::registry().documentStore();
    return s ? s->store() : nullptr;
}

// None when Nube::col gives no collection. Callers treat that like a missing store: the listeners
// stay idle and a write ends as Fallo.
std::optional<docstore::DocumentRef> refEn(const QString& coleccion, const QString& id) {
    const std::optional<QString> col = Nube::col(coleccion);
    if (!col) return std::nullopt;
    return docstore::Store::doc(*col, id);
}

// Decoding is strict: one character outside the base64 alphabet makes the whole result empty, so a
// damaged text counts as no logo instead of giving half a picture. toLatin1 turns characters it
// cannot hold into "?", which is refused the same way.
QByteArray desdeBase64(const QString& texto) {
    const auto r = QByteArray::fromBase64Encoding(texto.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return r ? *r : QByteArray();
}

// The picture on a white plate with 2 around it and corners of radius 6.
QPixmap enPlaca(const QImage& img, int alto) {
    const QPixmap foto = imagen::aAltura(img, alto);
    if (foto.isNull()) return {};
    // Twice the margin of 2 in each direction: a picture 100 wide and 54 high gets a plate of 104
    // by 58 and is drawn at (2, 2).
    QPixmap placa(foto.width() + 4, foto.height() + 4);
    placa.fill(Qt::transparent);
    QPainter p(&placa);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(placa.rect()), 6, 6);
    p.drawPixmap(2, 2, foto);
    return placa;
}

// The decoded built-in pictures, once each.
QImage incorporadaDecodificada(const QByteArray& bytes) {
    // The key is the address of the bytes, not their content, so it suits arrays that live as long
    // as the program, such as the statics behind logoBytes and logoLoginBytes. Copies of those
    // arrays share the same buffer and therefore find the same entry.
    static QHash<const char*, QImage> cache;
    auto it = cache.find(bytes.constData());
    if (it == cache.end()) it = cache.insert(bytes.constData(), imagen::decodificar(bytes));
    return *it;
}

} // namespace

namespace {
const QString kClaveNombre = QStringLiteral("nombreEmpresa");
}

// Fills the global without emitting cambio, so labels already on screen do not redraw because of
// this call.
void leerNombreEmpresa() {
    services::Preferences* p = services::registry().preferences();
    nombreEmpresaActual = p ? p->text(kClaveNombre) : QString();
}

void fijarNombreEmpresa(const QString& nombre) {
    // The global is set before the signal goes out because the labels read it while handling
    // cambio. Without a preferences service the name still applies, but only until the program
    // ends.
    nombreEmpresaActual = recortar(nombre);
    if (services::Preferences* p = services::registry().preferences()) p->setText(kClaveNombre, nombreEmpresaActual);
    Q_EMIT avisoNombreEmpresa().cambio();
}

AvisoNombreEmpresa& avisoNombreEmpresa() {
    // Created on first use and shared by all callers, so the labels and fijarNombreEmpresa meet on
    // the same object.
    static AvisoNombreEmpresa aviso;
    return aviso;
}

bool puedeAjustarEmpresa(const std::shared_ptr<Usuario>& usuario) {
    // The null test has to come first, since both later tests use the record.
    return usuario && !Nube::_retirado(usuario.get()) && esSuperAdminRol(usuario->rol);
}

const QByteArray& logoBytes() {
    static const QByteArray b = recurso(QStringLiteral(":/app/logo.png"));
    return b;
}

const QByteArray& logoLoginBytes() {
    static const QByteArray b = recurso(QStringLiteral(":/app/logo_login.jpg"));
    return b;
}

QString nombreEmpresaTitulo() {
    // A name made only of spaces trims to nothing and takes the fallback; " tienda uno " becomes
    // "TIENDA UNO".
    const QString t = mayusculas(recortar(nombreEmpresaActual));
    return t.isEmpty() ? QStringLiteral("DRAVONT MATERIALS") : t;
}

// ---- live profile

EmpresaEnVivo::EmpresaEnVivo(bool conLogo, QObject* parent) : QObject(parent), m_conLogo(conLogo) {
    const auto store = almacen();
    const auto perfil = refEn(QStringLiteral("config"), idPerfilEmpresa());
    // Without a store or a profile reference the object stays idle: cliente() and logo() remain
    // empty and cambio is not emitted.
    if (!store || !perfil) return;
    // The listener holds a guarded pointer, so a snapshot delivered after this object is gone is
    // dropped instead of touching freed memory.
    QPointer<EmpresaEnVivo> self(this);
    m_perfil = store->listen(*perfil, [self](const docstore::DocumentSnapshot& s) {
        if (!self) return;
        const lectura::Doc d(s.data);
        self->m_cliente = s.exists ? d.texto(QStringLiteral("cliente")) : QString();
        // Runs before cambio is emitted, so when the logo id has changed the old picture is
        // already cleared by the time the labels redraw. A deleted profile passes an empty id,
        // which ends the following of the logo.
        if (self->m_conLogo) self->seguirLogo(s.exists ? d.texto(QStringLiteral("logoId")) : QString());
        Q_EMIT self->cambio();
    });
}

EmpresaEnVivo::~EmpresaEnVivo() {
    m_perfil.cancel();
    m_foto.cancel();
}

void EmpresaEnVivo::seguirLogo(const QString& logoId) {
    // The profile also reports changes that leave the logo id alone, such as a new cliente; the
    // running listener and the picture are then kept. A new picture stored under the same id
    // arrives through that listener.
    if (logoId == m_logoId) return;
    m_logoId = logoId;
    // The old listener is cancelled and its picture dropped before the new id is looked at, so a
    // logo never shows under an id it does not belong to. With an empty id it ends there, with no
    // listener and no logo.
    m_foto.cancel();
    m_logo.clear();
    const auto store = almacen();
    const auto ref = refEn(QStringLiteral("fotos"), Nube::_idSeguro(logoId));
    if (logoId.isEmpty() || !store || !ref) return;
    QPointer<EmpresaEnVivo> self(this);
    m_foto = store->listen(*ref, [self](const docstore::DocumentSnapshot& s) {
        if (!self) return;
        self->m_logo = s.exists ? desdeBase64(lectura::Doc(s.data).texto(QStringLiteral("datos"))) : QByteArray();
        Q_EMIT self->cambio();
    });
}

// ---- headers

namespace {

// The live profile for a header; none (nothing read) without a company identifier.
EmpresaEnVivo* seguirEmpresa(QWidget* dueno, bool conLogo, std::function<void()> alCambiar) {
    // Callers must be ready for null and then use their fallback. Otherwise the object is a child
    // of `dueno` and is deleted with it, which also cancels its listeners.
    if (empresaIdActual.isEmpty()) return nullptr;
    auto* vivo = new EmpresaEnVivo(conLogo, dueno);
    QObject::connect(vivo, &EmpresaEnVivo::cambio, dueno, std::move(alCambiar));
    return vivo;
}

class NombreEmpresa final : public EtiquetaRecortada {
public:
    NombreEmpresa(const QFont& fuente, const QColor& color) {
        setObjectName(QStringLiteral("nombreEmpresa"));
        setFont(fuente);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, color);
        setPalette(p);
        // The logo is not asked for, so a name label opens just the profile listener.
        m_vivo = seguirEmpresa(this, false, [this] { mostrar(); });
        connect(&avisoNombreEmpresa(), &AvisoNombreEmpresa::cambio, this, [this] { mostrar(); });
        // Draws the first state at once: without a company identifier there is no profile signal
        // to wait for, and with one the answer may come later.
        mostrar();
    }

private:
    void mostrar() {
        // The profile's name wins over the device's. Saving a device name therefore changes
        // nothing on screen while `cliente` has text, although this label redraws.
        const QString cliente = m_vivo ? m_vivo->cliente() : QString();
        if (!cliente.isEmpty()) setText(cliente);
        else if (!nombreEmpresaActual.isEmpty()) setText(nombreEmpresaActual);
        else setText(QStringLiteral("Dravont Materials"));
    }
    EmpresaEnVivo* m_vivo = nullptr;
};

// Shows the company logo of the live profile; `mostrar` decides what stands in for none.
class LogoEmpresa final : public QLabel {
public:
    LogoEmpresa(QByteArray incorporada, int alto, bool vistaPrevia)
        : m_incorporada(std::move(incorporada)), m_alto(alto), m_vistaPrevia(vistaPrevia) {
        setObjectName(vistaPrevia ? QStringLiteral("vistaLogoEmpresa") : QStringLiteral("logoEncabezado"));
        setAlignment(Qt::AlignCenter);
        m_vivo = seguirEmpresa(this, true, [this] { mostrar(); });
        mostrar();
    }

private:
    void mostrar() {
        // Bytes that do not decode give a null image and are handled exactly like having no logo.
        const QImage propio = m_vivo ? imagen::decodificar(m_vivo->logo()) : QImage();
        setProperty("logoPropio", !propio.isNull());
        if (!propio.isNull()) {
            setPixmap(enPlaca(propio, m_alto));
            // Lifts the fixed size of 0 by 0 that an empty preview was given; without this a logo
            // arriving later would stay invisible.
            setMinimumSize(0, 0);
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            if (m_vistaPrevia) setContentsMargins(0, 0, 8, 0);
        } else if (m_vistaPrevia) {
            // An empty preview gives up its pixmap, margins and size, so it takes no room of its
            // own in the layout.
            clear();
            setContentsMargins(0, 0, 0, 0);
            setFixedSize(0, 0);
        } else {
            setPixmap(imagen::aAltura(incorporadaDecodificada(m_incorporada), m_alto));
        }
    }
    QByteArray m_incorporada;
    int m_alto;
    bool m_vistaPrevia;
    EmpresaEnVivo* m_vivo = nullptr;
};

} // namespace

QWidget* nombreEmpresa85(const QFont& fuente, const QColor& color) { return new NombreEmpresa(fuente, color); }

QWidget* logoEncabezado85(const QByteArray& incorporada, int alto) {
    return new LogoEmpresa(incorporada, alto, false);
}

QWidget* imagenLogoEmpresa() { return new LogoEmpresa(QByteArray(), 54, true); }

// ---- company settings: the logo section

SeccionLogoEmpresa::SeccionLogoEmpresa(std::shared_ptr<Usuario> usuario, QWidget* parent)
    : QWidget(parent), m_usuario(std::move(usuario)) {
    setObjectName(QStringLiteral("seccionLogoEmpresa"));
    auto* col = new QVBoxLayout(this);
    col->setSpacing(10);
    auto* titulo = new QLabel(textoIdioma("Company logo", "Logo de la empresa"));
    QFont f = titulo->font();
    f.setPointSize(16);
    f.setBold(true);
    titulo->setFont(f);
    col->addWidget(titulo);
    auto* nota = new QLabel(textoIdioma("Shown on the sign-in screen and the main bar, next to your company name.",
                                        "Se muestra en la pantalla de entrada y en la barra principal, junto al nombre "
                                        "de tu empresa."));
    nota->setWordWrap(true);
    QFont fn = nota->font();
    fn.setPointSize(13);
    nota->setFont(fn);
    nota->setStyleSheet(QStringLiteral("color: %1;").arg(tema::blanco(0.6).name(QColor::HexArgb)));
    col->addWidget(nota);
    // The preview follows the store by itself, so neither button has to refresh it after a write.
    col->addWidget(imagenLogoEmpresa(), 0, Qt::AlignHCenter);
    auto* botones = new QHBoxLayout;
    auto* subir = new QPushButton(tema::icono(QStringLiteral("upload"), 18, Qt::white),
                                  textoIdioma("Upload / change logo", "Subir / cambiar logo"));
    subir->setObjectName(QStringLiteral("subirLogo"));
    auto* quitar = new QPushButton(tema::icono(QStringLiteral("delete"), 18, Qt::white),
                                   textoIdioma("Remove logo", "Quitar logo"));
    quitar->setObjectName(QStringLiteral("quitarLogo"));
    botones->addWidget(subir, 1);
    botones->addWidget(quitar, 1);
    col->addLayout(botones);
    // The returned task is not kept: the coroutine goes on by itself after the click handler has
    // returned, and reports its own outcome.
    connect(subir, &QPushButton::clicked, this, [this] { _subirLogo85(); });
    connect(quitar, &QPushButton::clicked, this, [this] { _quitarLogo85(); });
}

namespace {

QString sinPermiso() {
    return textoIdioma("Only a Super Admin can change the company settings",
                       "Solo un Super Admin puede cambiar los ajustes de la empresa");
}

// The signed-in session, known by its inactivity check: every sign-in makes a new one, and
// the sign-out deletes it.
QPointer<QTimer> sesionEnCurso() { return sesionActiva ? QPointer<QTimer>(temporizadorSesion.get()) : nullptr; }
bool sigueLaSesion(const QPointer<QTimer>& sesion) {
    // The guarded pointer turns null once the old timer is deleted. A sign-out followed by a new
    // sign-in during a wait is therefore noticed, even though sesionActiva is true again and even
    // if the new timer reuses the address.
    return sesion && sesionActiva && sesion.data() == temporizadorSesion.get();
}

enum class Resultado { Hecho, Fallo, SinSesion, SinPermiso };

// Whether a write of the settings may still be made for this user in this session.
Resultado permiso(const std::shared_ptr<Usuario>& usuario, const QPointer<QTimer>& sesion) {
    // The session is tested before the right, so a user who has signed out gets silence and not a
    // message about permission. Hecho here only means that the write may go ahead.
    if (!sigueLaSesion(sesion)) return Resultado::SinSesion;
    return puedeAjustarEmpresa(usuario) ? Resultado::Hecho : Resultado::SinPermiso;
}

// Writes the logo document (none: deletes it), then merges logoId into the profile, each
// waited for at most plazo::esperaEscrituraMs; the right is asked again before each write.
// The profile names the logo only once it is stored.
QCoro::Task<Resultado> cambiarLogo(std::optional<docstore::Map> documento, docstore::Value logoId,
                                   std::shared_ptr<Usuario> usuario, QPointer<QTimer> sesion) {
    const auto store = almacen();
    const auto logo = refEn(QStringLiteral("fotos"), idLogoEmpresa());
    const auto perfil = refEn(QStringLiteral("config"), idPerfilEmpresa());
    if (!store || !logo || !perfil) co_return Resultado::Fallo;
    if (const Resultado r = permiso(usuario, sesion); r != Resultado::Hecho) co_return r;
    docstore::Map cambio;
    cambio.insert(QStringLiteral("logoId"), std::move(logoId));
    // The picture goes first in both directions. If this write fails the profile is left
    // untouched, and the second write is not tried.
    const docstore::WriteHandle foto = plazo::conPlazo(documento ? store->set(*logo, *documento) : store->remove(*logo));
    const docstore::Error e1 = co_await foto;
    if (!e1.ok()) co_return Resultado::Fallo;
    // The wait above may have been long enough for a sign-out or a change of role, so the earlier
    // answer no longer counts.
    if (const Resultado r = permiso(usuario, sesion); r != Resultado::Hecho) co_return r;
    // Merging leaves the profile's other fields, such as `cliente`, as they are; with deleteField
    // as the value only logoId is removed.
    const docstore::WriteHandle enPerfil = plazo::conPlazo(store->set(*perfil, cambio, docstore::SetOptions{true}));
    const docstore::Error e2 = co_await enPerfil;
    co_return e2.ok() ? Resultado::Hecho : Resultado::Fallo;
}

// The outcome in the window's snack bar; nothing once the session has ended.
void contar(Resultado r, const QString& hecho, const QString& fallo) {
    switch (r) {
    case Resultado::Hecho: mostrarSnackBar(hecho); break;
    case Resultado::Fallo: mostrarSnackBar(fallo); break;
    case Resultado::SinPermiso: mostrarSnackBar(sinPermiso()); break;
    case Resultado::SinSesion: break;
    }
}

} // namespace

QCoro::Task<void> SeccionLogoEmpresa::_subirLogo85() {
    // Held here: the section and its dialog may be gone by the time the picker answers.
    const std::shared_ptr<Usuario> usuario = m_usuario;
    // Fixed before the picker opens, so that the answer is tied to the session that asked for it.
    const QPointer<QTimer> sesion = sesionEnCurso();
    const QString fallo = textoIdioma("Could not save the logo. Check the connection.",
                                      "No se pudo guardar el logo. Revisa la conexión.");
    if (const Resultado r = permiso(usuario, sesion); r != Resultado::Hecho) {
        contar(r, QString(), fallo);
        co_return;
    }
    services::ImagePicker* picker = services::registry().imagePicker();
    if (!picker) {
        mostrarSnackBar(fallo);
        co_return;
    }
    QCoro::Task<std::optional<QByteArray>> eleccion = picker->pickImage(70, 512);
    const std::optional<QByteArray> foto = co_await std::move(eleccion);
    // No picture chosen ends quietly, as does a session that ended while the picker was open.
    if (!foto || !sigueLaSesion(sesion)) co_return;
    // Only a readable picture is stored.
    if (foto->isEmpty() || imagen::decodificar(*foto).isNull()) {
        mostrarSnackBar(textoIdioma("That image could not be read; pick another one", "Esa imagen no se pudo leer; elige otra"));
        co_return;
    }
    const QString datos = QString::fromLatin1(foto->toBase64());
    // Base64 writes 4 characters for every 3 bytes, so the limit of 950000 characters admits
    // pictures of up to 712500 bytes; one byte more gives 950004 and is refused.
    if (datos.size() > kMaxTextoFoto) {
        mostrarSnackBar(textoIdioma("That image is too large; pick a smaller one", "Esa imagen es muy grande; elige una más chica"));
        co_return;
    }
    docstore::Map documento;
    documento.insert(QStringLiteral("tipo"), QStringLiteral("logo"));
    documento.insert(QStringLiteral("codigo"), QStringLiteral("empresa"));
    documento.insert(QStringLiteral("indice"), 0);
    documento.insert(QStringLiteral("datos"), datos);
    // From here on only locals are used, because the section may already be deleted.
    QCoro::Task<Resultado> cambio = cambiarLogo(documento, idLogoEmpresa(), usuario, sesion);
    const Resultado r = co_await std::move(cambio);
    contar(r, textoIdioma("Logo saved", "Logo guardado"), fallo);
}

QCoro::Task<void> SeccionLogoEmpresa::_quitarLogo85() {
    const QString hecho = textoIdioma("Logo removed", "Logo quitado");
    const QString fallo = textoIdioma("Could not remove the logo. Check the connection.",
                                      "No se pudo quitar el logo. Revisa la conexión.");
    // The user is copied into the call before the first wait, and no member is touched after it,
    // so the section may close meanwhile. The checks of session and right are left to cambiarLogo.
    QCoro::Task<Resultado> cambio = cambiarLogo(std::nullopt, docstore::Value::deleteField(), m_usuario, sesionEnCurso());
    const Resultado r = co_await std::move(cambio);
    contar(r, hecho, fallo);
}

QCoro::Task<void> dialogoAjustesEmpresa(std::shared_ptr<Usuario> usuario) {
    if (!puedeAjustarEmpresa(usuario)) {
        mostrarSnackBar(sinPermiso());
        co_return;
    }
    auto* d = new Dialogo(textoIdioma("Company settings", "Ajustes de la empresa"));
    d->setObjectName(QStringLiteral("ajustesEmpresa"));
    // The identifier, to check that two devices name the same company; it is set on the
    // device, not here.
    auto* id = new QLabel(empresaIdActual);
    id->setObjectName(QStringLiteral("campoIdEmpresa"));
    // Plain text keeps an identifier that looks like markup from being rendered as such.
    id->setTextFormat(Qt::PlainText);
    id->setWordWrap(true);
    id->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont fid = id->font();
    fid.setPointSize(13);
    fid.setWeight(QFont::DemiBold);
    id->setFont(fid);
    id->setToolTip(textoIdioma("Every device of the company uses this identifier",
                               "Todos los equipos de la empresa usan este identificador"));
    d->cuerpo()->addWidget(partes::etiqueta(textoIdioma("Company identifier", "Identificador de la empresa"), 11, false,
                                            tema::blanco(0.6)));
    d->cuerpo()->addWidget(id);
    auto* nombre = new QLineEdit(nombreEmpresaActual);
    nombre->setObjectName(QStringLiteral("campoNombreEmpresa"));
    nombre->setPlaceholderText(textoIdioma("Company name", "Nombre de la empresa"));
    auto* fila = new QHBoxLayout;
    fila->addWidget(nombre, 1);
    auto* guardar = new QPushButton(textoIdioma("Save name", "Guardar nombre"));
    guardar->setObjectName(QStringLiteral("guardarNombreEmpresa"));
    fila->addWidget(guardar);
    d->cuerpo()->addWidget(partes::etiqueta(textoIdioma("Company name", "Nombre de la empresa"), 11, false,
                                            tema::blanco(0.6)));
    d->cuerpo()->addLayout(fila);
    // The dialog is the context object, so the connection ends with it and `nombre` is not used
    // after its deletion. The right is asked again because the role may change while the dialog is
    // open.
    QObject::connect(guardar, &QPushButton::clicked, d, [nombre, usuario] {
        if (!puedeAjustarEmpresa(usuario)) {
            mostrarSnackBar(sinPermiso());
            return;
        }
        // The name is trimmed inside. Saving does not close the dialog, and an emptied field is
        // accepted: the labels and the printed title then use their fallbacks.
        fijarNombreEmpresa(nombre->text());
        mostrarSnackBar(textoIdioma("Company name saved", "Nombre de la empresa guardado"));
    });
    d->cuerpo()->addSpacing(8);
    d->cuerpo()->addWidget(new SeccionLogoEmpresa(usuario));
    d->agregarAccion(textoIdioma("Close", "Cerrar"), [d] { d->cerrarSinRespuesta(); });
    // The overlay deletes the dialog once this wait is over, so `d` must not be used afterwards.
    co_await mostrarDialogo(d);
}
