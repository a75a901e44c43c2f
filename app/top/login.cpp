/*
 * Runs the sign-in from the first cloud load to the main screen. The constructor builds the
 * widgets, starts the entrance animation and queues _cargar, which ends by swapping the loading
 * panel for the form. _entrar then checks the typed name and password against listaUsuarios,
 * offers to replace a factory password, settles the machine and puts the main screen in this one's
 * place. The state object holds what is to be shown and refrescar copies it into the widgets, so a
 * step sets its fields first and calls refrescar after. _cargar and _entrar are coroutines the
 * screen may not outlive, so they check after their waits that it is still shown.
 */
#include "login.h"

#include "inventario.h"

#include <general/ayuda.h>
#include <shell/dialogos.h>
#include <shell/empresa.h>
#include <shell/idioma.h>
#include <shell/imagen.h>
#include <shell/navegador.h>
#include <shell/partes.h>
#include <shell/sesion.h>
#include <shell/snackbar.h>
#include <shell/tema.h>

#include <cloud/almacen.h>
#include <cloud/nube.h>
#include <cloud/plazo.h>
#include <cloud/sync.h>
#include <machines/detallemaquina.h>
#include <machines/operadores.h>
#include <machines/selectormaquina.h>
#include <model/contrasena.h>
#include <model/listas.h>
#include <model/texto.h>

#include <services/registry.h>

#include <QEasingCurve>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// fromRgba reads alpha, red, green, blue, so the leading FF makes these colours opaque.
const QColor kFondoCarga = QColor::fromRgba(0xFFEDF3F9);
const QColor kFondoAbajo = QColor::fromRgba(0xFFD9E7F5);
const QColor kGrisOscuro = QColor(0x42, 0x4B, 0x57);
const QColor kNaranja = QColor(0xEF, 0x6C, 0x00);
constexpr int kAnchoLado = 760;
// Height of the picture's band in the narrow layout; the form gets the rest, so a window 700 high
// leaves it 532.
constexpr int kAltoPlantaArriba = 168;

QLabel* etiqueta(const QString& t, int puntos, const QColor& color, bool negrita = false) {
    QLabel* l = partes::etiqueta(t, puntos, negrita, color);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A turning arc while the load runs.
class Rueda final : public QWidget {
public:
    // The animation drives the repaints: each new value calls update() and paintEvent reads the
    // current one. One turn takes a second, and since 360 and 0 are the same angle the endless
    // loop (-1) shows no jump.
    explicit Rueda(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(44, 44);
        m_giro.setStartValue(0);
        m_giro.setEndValue(360);
        m_giro.setDuration(1000);
        m_giro.setLoopCount(-1);
        connect(&m_giro, &QVariantAnimation::valueChanged, this, [this] { update(); });
        m_giro.start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(tema::navy, 4, Qt::SolidLine, Qt::RoundCap));
        // QPainter counts angles in sixteenths of a degree, counterclockwise, so the minus sign
        // turns the arc clockwise. At value 90 it starts at -1440 and spans 4320, three quarters
        // of a circle. The inset of 4 keeps the 4-wide pen inside the widget.
        p.drawArc(rect().adjusted(4, 4, -4, -4), -m_giro.currentValue().toInt() * 16, 270 * 16);
    }

private:
    QVariantAnimation m_giro;
};

// The plant picture, scaled to cover its whole box.
class ImagenPlanta final : public QWidget {
public:
    explicit ImagenPlanta(QWidget* parent = nullptr) : QWidget(parent) { setObjectName(QStringLiteral("imagenPlanta")); }

protected:
    void paintEvent(QPaintEvent*) override {
        // Decoded at the first paint and shared from then on; later paints use the scaled copy.
        static const QImage planta = imagen::decodificar(plantaBytes());
        // The cache is measured in device pixels: a 400 x 300 widget at ratio 2 needs an 800 x 600
        // pixmap. A new size or a move to a screen with another ratio rebuilds it. Without the
        // ratio set on the pixmap it would be drawn at twice the size in that example.
        if (m_cache.size() != size() * devicePixelRatioF()) {
            m_cache = imagen::cubrir(planta, size() * devicePixelRatioF(), 0);
            m_cache.setDevicePixelRatio(devicePixelRatioF());
        }
        QPainter(this).drawPixmap(0, 0, m_cache);
    }

private:
    QPixmap m_cache;
};

// The form's box in the scroll area: the column at most `ancho` wide, 24 around it, centred,
// and moved down by the entrance offset.
class CentroFormulario final : public QWidget {
public:
    // The column becomes a child without a layout around it: colocar sets its geometry by hand,
    // which is what lets the entrance shift it.
    CentroFormulario(QWidget* columna, QWidget* parent = nullptr) : QWidget(parent), m_columna(columna) {
        columna->setParent(this);
    }
    // updateGeometry tells the scroll area that the needed height may have changed. colocar is
    // called directly as well, because a new offset alone brings no resize event.
    void fijar(int anchoMaximo, qreal desplazamiento) {
        m_anchoMaximo = anchoMaximo;
        m_desplazamiento = desplazamiento;
        updateGeometry();
        colocar();
    }
    // Wrapped text grows taller as the column narrows, so a layout that supports it is asked for
    // the height at this exact width; otherwise the size hint serves.
    int altoColumna(int ancho) const {
        QLayout* l = m_columna->layout();
        return l && l->hasHeightForWidth() ? l->totalHeightForWidth(ancho) : m_columna->sizeHint().height();
    }
    // The 48 is the margin of 24 above and below. The zero width lets the scroll area shrink this
    // widget to its viewport, while the height is what makes it scroll when the window is low.
    QSize minimumSizeHint() const override { return QSize(0, altoColumna(anchoColumna()) + 48); }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent*) override { colocar(); }

private:
    // Leaves 24 on each side: at width 400 with a maximum of 420 the column gets 352. The outer
    // qMax keeps a very narrow widget from giving a negative width.
    int anchoColumna() const { return qMax(0, qMin(m_anchoMaximo, width() - 48)); }
    void colocar() {
        const int ancho = anchoColumna();
        const int alto = altoColumna(ancho);
        // Centred when there is room, else pinned 24 from the top so the start of the form stays
        // reachable. With height 800 and a column of 500, y is 150, and an offset of 0.06 adds 30.
        const int y = qMax(24, (height() - alto) / 2) + qRound(m_desplazamiento * alto);
        m_columna->setGeometry((width() - ancho) / 2, y, ancho, alto);
    }
    QWidget* m_columna;
    int m_anchoMaximo = 440;
    qreal m_desplazamiento = 0;
};

// The hints ask on-screen keyboards not to predict words or capitalise, which would alter a typed
// name or password. The field has no parent until a layout takes it.
QLineEdit* campo(const QString& icono) {
    auto* c = new QLineEdit;
    c->addAction(tema::icono(icono, 20, tema::navy), QLineEdit::LeadingPosition);
    c->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    return c;
}

// The #names must match the object names given in construir; renaming one there silently drops its
// style. %1 is the navy and %2 the red of the theme, and 8226 is the bullet character that hides
// the password.
QString hojaLogin() {
    return QStringLiteral(
               "QLineEdit { background: white; color: #1F2937; border: 1px solid #C9D3DE; border-radius: 10px;"
               "  padding: 9px; lineedit-password-character: 8226; }"
               "QLineEdit:focus { border-color: %1; }"
               "QFrame#tarjetaLogin { background: white; border-radius: 16px; }"
               "QPushButton#botonEntrar { background: %2; color: white; border: none; border-radius: 10px;"
               "  padding: 12px; font-size: 16pt; font-weight: 700; }"
               "QPushButton#botonIdioma, QPushButton#botonAyuda { background: transparent; border: none;"
               "  color: %1; padding: 4px 6px; }")
        .arg(tema::css(tema::navy), tema::css(tema::rojo));
}

} // namespace

const QByteArray& plantaBytes() {
    // Read at the first call and kept for the whole run, so the returned reference stays valid.
    // When the resource cannot be opened the empty array is kept in the same way.
    static const QByteArray b = [] {
        QFile f(QStringLiteral(":/app/planta.jpg"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return b;
}

// A name match with a wrong password does not end the search: of two accounts with the same name,
// the second is still tried. A success returns a fresh Entrada, which drops a sinComprobar noted
// on an earlier account.
Entrada usuarioQueEntra(const QString& nombre, const QString& clave) {
    Entrada r;
    for (const auto& u : listaUsuarios) {
        if (!igualSinMayusculas(u->nombre, nombre)) continue;
        const Verificacion v = verificarContrasena(*u, clave);
        if (v.esCorrecta()) return Entrada{u, false};
        if (v == Verificacion::NoComprobada) r.sinComprobar = true;
    }
    return r;
}

// The name is tested first, so the password check runs just for the administrator. It goes through
// verificarContrasena instead of comparing text, because the stored password may be a hash.
bool tieneClaveDeFabrica(const Usuario& u) {
    return minusculas(recortar(u.nombre)) == kUsuarioAdmin &&
           verificarContrasena(u, services::registry().deployment().adminInitialPassword).esCorrecta();
}

std::shared_ptr<Maquina> maquinaDelDiaSinPreguntar(const Usuario& u) {
    const QString clave = minusculas(recortar(u.nombre));
    if (clave == QLatin1String("zarvek")) return nullptr;
    const auto esDelUsuario = [&](const Maquina& m) { return minusculas(recortar(m.operadorActual)) == clave; };
    std::shared_ptr<Maquina> operada;
    int operadas = 0;
    for (const auto& m : listaMaquinas) {
        // The test for an empty operator keeps a blank user name from matching machines that
        // nobody operates.
        if (m->esAutomatica78() || recortar(m->operadorActual).isEmpty() || !esDelUsuario(*m)) continue;
        operada = m;
        ++operadas;
    }
    // Two or more operated machines give no clear answer: operada then holds the last one found,
    // but it is passed over and the user's last machine is tried.
    if (operadas == 1) return operada;
    const QString ultima = recortar(u.ultimaMaquina);
    if (ultima.isEmpty()) return nullptr;
    // The name must match exactly here, letter case included, while operators are compared trimmed
    // and in lower case. A last machine now operated by somebody else is refused and the result is
    // null.
    for (const auto& m : listaMaquinas)
        if (!m->esAutomatica78() && m->nombre == ultima &&
            (recortar(m->operadorActual).isEmpty() || esDelUsuario(*m)))
            return m;
    return nullptr;
}

// ---- the state's steps

QCoro::Task<void> _PantallaLoginState::_cargar() {
    // This state object is a member of the screen and dies with it, so after the wait self has to
    // be tested before a member is read or written.
    QPointer<PantallaLogin> self(w);
    co_await Nube::cargarTodo();
    if (!self) co_return; // a callback of a screen that is gone must not replace a newer one's
    // Called on later cloud changes to raise or clear the offline notice. It does nothing while
    // loading, because the end of the load sets the same field itself.
    Nube::escuchar([self] {
        if (!estaMostrada(self) || self->m_estado._cargando) return;
        self->m_estado._sinNube = !nubeLista;
        self->refrescar();
    });
    if (!estaMostrada(self)) co_return;
    _cargando = false;
    _sinNube = !nubeLista;
    _errorNube = nubeError;
    self->refrescar();
}

QCoro::Task<void> _PantallaLoginState::_entrar() {
    // Enter in the password field and the button both lead here; a second press while the first
    // attempt waits on a dialog or the store is dropped.
    if (_entrando || _cargando) co_return;
    _entrando = true;
    QPointer<PantallaLogin> self(w);
    const auto mostrada = [self] { return estaMostrada(self); };
    const Entrada entrada = usuarioQueEntra(recortar(_usuarioCtrl->text()), _claveCtrl->text());
    const std::shared_ptr<Usuario> u = entrada.usuario;
    if (!u) {
        _error = entrada.sinComprobar ? textoIdioma(kClaveNoComprobadaEn, kClaveNoComprobadaEs)
                                      : textoIdioma("Wrong user or password", "Usuario o contraseña incorrectos");
        _entrando = false;
        w->refrescar();
        co_return;
    }
    // The line of an earlier failed attempt goes before anything else is shown.
    _error.clear();
    w->refrescar();
    // A password still kept as plain text leaves that form at its first use (when the hash
    // cannot be made now, at a later one).
    if (!esHashContrasena(u->contrasena) && fijarContrasena(*u, _claveCtrl->text())) Nube::guardarUsuario(*u);
    Sesion::iniciar();
    usuarioActual = u->nombre;

    // Neither "Later" nor a failed save stops the sign-in: the result of _guardarClaveNueva is not
    // used, since it has already told the user. The account keeps its factory password then, so
    // the next sign-in comes here again.
    if (tieneClaveDeFabrica(*u)) {
        const std::optional<QString> nueva = co_await _pedirClaveNueva86();
        if (nueva && mostrada()) {
            QCoro::Task<bool> guardada = _guardarClaveNueva(u, *nueva);
            co_await std::move(guardada);
        }
        if (!mostrada()) co_return;
    }

    // From here on texts follow the user's stored language; the password dialog above still used
    // the one chosen on this screen.
    idiomaActual = u->idioma;
    Nube::guardarAcceso(u->rol, u->nombre);

    const bool operador = u->rol == QLatin1String("Operator");
    std::shared_ptr<Maquina> delDia = maquinaDelDiaSinPreguntar(*u);
    bool reactivada = false;
    // A machine found without asking opens for any role, but becomes maquinaOperador just for an
    // operator. An operator without one is asked, unless there are no machines to choose from.
    if (delDia) {
        if (operador) maquinaOperador = delDia->nombre;
    } else if (operador && !listaMaquinas.isEmpty()) {
        QCoro::Task<std::optional<MaquinaRegistrada>> eleccion = elegirYRegistrarMaquina(u, mostrada);
        const std::optional<MaquinaRegistrada> r = co_await std::move(eleccion);
        if (!mostrada()) co_return;
        if (r) {
            delDia = r->maquina;
            reactivada = r->reactivada;
            // An automatic machine is watched, not operated: the machine of the day stays.
            if (!delDia->esAutomatica78()) maquinaOperador = delDia->nombre;
        } else {
            // Nothing chosen: the sign-in goes on without a machine, and a name left by an earlier
            // sign-in must not stay in force.
            maquinaOperador.clear();
        }
    }

    if (!mostrada()) co_return;
    Navegador* nav = navegador();
    if (!nav) co_return;
    // The order builds the stack: the main screen takes the place of the sign-in, then the
    // machine's page goes on top, so going back from it leads to the main screen. What follows the
    // replacement uses locals held by the coroutine, not this state object, whose screen may be
    // gone.
    nav->replace(RutaAnimada(new PantallaInventario(u)));
    if (delDia) nav->push(RutaAnimada(new PantallaDetalleMaquina(delDia, u)));
    if (reactivada) avisarReactivacion79();
}

// Waits for the dialog and returns the trimmed password, or none when it closes without an answer.
// Nothing is stored here; _entrar hands the result to _guardarClaveNueva.
QCoro::Task<std::optional<QString>> _PantallaLoginState::_pedirClaveNueva86() {
    auto* d = new Dialogo(textoIdioma("Change the factory password", "Cambia la contraseña de fábrica"), false);
    d->setObjectName(QStringLiteral("dialogoClaveNueva"));
    // The factory password itself is never shown.
    auto* texto = new QLabel(textoIdioma(
        "This account still uses the factory password. Set a new one to protect the company data.",
        "Esta cuenta aún usa la contraseña de fábrica. Pon una nueva para proteger los datos de la empresa."));
    texto->setWordWrap(true);
    d->cuerpo()->addWidget(texto);
    auto* nueva = new QLineEdit;
    nueva->setObjectName(QStringLiteral("claveNueva"));
    nueva->setPlaceholderText(textoIdioma("New password", "Contraseña nueva"));
    auto* repetida = new QLineEdit;
    repetida->setObjectName(QStringLiteral("claveRepetida"));
    repetida->setPlaceholderText(textoIdioma("Repeat it", "Repítela"));
    for (QLineEdit* c : {nueva, repetida}) {
        c->setEchoMode(QLineEdit::Password);
        c->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
        d->cuerpo()->addWidget(c);
    }
    d->agregarAccion(textoIdioma("Later", "Después"), [d] { d->cerrarSinRespuesta(); });
    // Both entries are trimmed before they are measured and compared, so three letters with spaces
    // around them count as 3 and are refused. A refusal leaves the dialog open for another try.
    d->agregarAccion(textoIdioma("Save", "Guardar"), [d, nueva, repetida] {
        const QString a = recortar(nueva->text());
        if (a.size() >= 4 && a == recortar(repetida->text())) {
            d->responder(a);
            return;
        }
        mostrarSnackBar(textoIdioma("Passwords must match and be at least 4 characters",
                                    "Las contraseñas deben coincidir y tener al menos 4 caracteres"));
    });
    // The dialog and its inputs are deleted as soon as it has closed.
    std::optional<QString> r = co_await mostrarDialogoDe<QString>(d);
    // An empty answer counts as none, so the caller has a single case to test.
    if (r && r->isEmpty()) r.reset();
    co_return r;
}

// The account and the password come by value because the coroutine needs them after its waits,
// when a caller's reference could be gone. Each failure shows a message, returns false and leaves
// the account in memory as it was.
QCoro::Task<bool> _PantallaLoginState::_guardarClaveNueva(std::shared_ptr<Usuario> u, QString nueva) {
    const QString noAhora = textoIdioma(
        "The new password could not be saved now. You will be asked again at the next sign-in.",
        "La contraseña nueva no se pudo guardar ahora. Se te pedirá otra vez en el próximo inicio de sesión.");
    const QString id = Nube::_idSeguro(u->nombre);
    const std::optional<nube::Destino> d = nube::destino(QStringLiteral("usuarios"));
    if (!d || id.isEmpty()) {
        mostrarSnackBar(noAhora);
        co_return false;
    }
    // Written only over the stored account as it is known to be: the store's copy is read
    // first, and only an account that still has the factory password there is changed (a
    // device that could not load its users must not overwrite a password set elsewhere).
    QCoro::Task<docstore::DocumentResult> lectura = d->store->get(d->doc(id), docstore::Source::Server);
    const docstore::DocumentResult leido = co_await std::move(lectura);
    // An account missing from the store is refused too, so this step changes a stored account but
    // does not create one.
    if (leido.error || !leido.doc.exists ||
        !tieneClaveDeFabrica(Nube::_usuarioDe(leido.doc.id, leido.doc.data))) {
        mostrarSnackBar(noAhora);
        co_return false;
    }
    // The new password is set on a copy: until the store has accepted it, the record in memory
    // must keep the one that still works.
    Usuario cambiado = *u;
    if (!fijarContrasena(cambiado, nueva)) {
        mostrarSnackBar(textoIdioma(kClaveNoComprobadaEn, kClaveNoComprobadaEs));
        co_return false;
    }
    // Only the password is merged: the record in memory may be the built-in default (a
    // device whose load failed), and its role, language and last machine are not the store's.
    const docstore::Map doc{{QStringLiteral("contrasena"), cambiado.contrasena}};
    // The true in SetOptions asks for the merge; without it this one-field document would replace
    // the whole account.
    const docstore::WriteHandle escritura = plazo::conPlazo(d->store->set(d->doc(id), doc, docstore::SetOptions{true}));
    const docstore::Error e = co_await escritura;
    if (e) {
        mostrarSnackBar(textoIdioma("The new password could not be saved: ", "La contraseña nueva no se pudo guardar: ") +
                        e.message + u' ' +
                        textoIdioma("You will be asked again at the next sign-in.",
                                    "Se te pedirá otra vez en el próximo inicio de sesión."));
        co_return false;
    }
    // Taken over after the write succeeded. u is the object found in listaUsuarios, so another
    // sign-in in this run is checked against the new password.
    u->contrasena = cambiado.contrasena;
    co_return true;
}

// The screen is the connection's context, so the lambda cannot run after the screen that holds
// this state is destroyed. The choice goes to the global language and lasts until a sign-in sets
// the user's own.
QPushButton* _PantallaLoginState::_botonIdiomaLogin(const QString& etiqueta, const QString& codigo) {
    auto* b = new QPushButton(etiqueta);
    b->setObjectName(QStringLiteral("botonIdioma"));
    b->setProperty("codigo", codigo);
    b->setCursor(Qt::PointingHandCursor);
    QObject::connect(b, &QPushButton::clicked, w, [this, codigo] {
        idiomaActual = codigo;
        w->refrescar();
    });
    return b;
}

// ---- the screen

PantallaLogin::PantallaLogin(QWidget* parent) : QWidget(parent), m_estado(this) {
    setObjectName(QStringLiteral("pantallaLogin"));
    setStyleSheet(hojaLogin());
    construir();
    auto& s = m_estado;
    s._fade = std::make_shared<QEasingCurve>(QEasingCurve::BezierSpline);
    s._fade->addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1, 1)); // ease-out
    s._sube = std::make_shared<QEasingCurve>(QEasingCurve::OutCubic);
    s._anim = new QVariantAnimation(this);
    s._anim->setStartValue(0.0);
    s._anim->setEndValue(1.0);
    s._anim->setDuration(700);
    connect(s._anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { aplicarEntrada(v.toReal()); });
    aplicarEntrada(0);
    s._anim->start();
    refrescar();
    // Once the navigator has put the screen up.
    QTimer::singleShot(0, this, [this] { m_estado._cargar(); });
}

PantallaLogin::~PantallaLogin() = default;

// Builds the widgets once, leaving the texts that depend on the language empty for refrescar to
// fill. The loading panel and the form's view cover the same area, and refrescar shows one of
// them.
void PantallaLogin::construir() {
    // The loading panel.
    m_carga = new QWidget(this);
    m_carga->setObjectName(QStringLiteral("panelCarga"));
    m_carga->setAutoFillBackground(true);
    QPalette pc = m_carga->palette();
    pc.setColor(QPalette::Window, kFondoCarga);
    m_carga->setPalette(pc);
    auto* lc = new QVBoxLayout(m_carga);
    lc->addStretch(1);
    lc->addWidget(new Rueda, 0, Qt::AlignHCenter);
    lc->addSpacing(16);
    m_textoCarga = etiqueta(QString(), 12, kGrisOscuro);
    lc->addWidget(m_textoCarga);
    lc->addStretch(1);

    // The form and the picture, on the gradient painted by the screen.
    m_vista = new QWidget(this);
    m_vista->setObjectName(QStringLiteral("vistaLogin"));
    m_planta = new ImagenPlanta(m_vista);

    m_columna = new QWidget;
    m_columna->setObjectName(QStringLiteral("formularioLogin"));
    auto* col = new QVBoxLayout(m_columna);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(logoEncabezado85(logoLoginBytes(), 76), 0, Qt::AlignHCenter);
    auto* titulo = etiqueta(QStringLiteral("Dravont Materials System"), 30, tema::navy, true);
    titulo->setObjectName(QStringLiteral("tituloLogin"));
    QFont ft = titulo->font();
    ft.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    titulo->setFont(ft);
    col->addWidget(titulo);
    auto* barra = new QWidget;
    barra->setFixedSize(120, 3);
    barra->setStyleSheet(QStringLiteral("background: %1;").arg(tema::css(tema::rojo)));
    col->addWidget(barra, 0, Qt::AlignHCenter);
    QFont fe = font();
    fe.setPointSize(15);
    auto* empresa = nombreEmpresa85(fe, kGrisOscuro);
    // The company name may come as another kind of widget; the cast then gives null and the
    // alignment is left alone.
    if (auto* l = qobject_cast<QLabel*>(empresa)) l->setAlignment(Qt::AlignCenter);
    col->addWidget(empresa);
    col->addSpacing(8);

    auto* tarjeta = new QFrame;
    tarjeta->setObjectName(QStringLiteral("tarjetaLogin"));
    auto* sombra = new QGraphicsDropShadowEffect(tarjeta);
    sombra->setBlurRadius(28);
    sombra->setOffset(0, 6);
    sombra->setColor(QColor(10, 31, 60, 50));
    tarjeta->setGraphicsEffect(sombra);
    auto* lt = new QVBoxLayout(tarjeta);
    lt->setContentsMargins(22, 22, 22, 22);
    lt->setSpacing(12);
    auto& s = m_estado;
    s._usuarioCtrl = campo(QStringLiteral("person"));
    s._usuarioCtrl->setObjectName(QStringLiteral("campoUsuario"));
    s._claveCtrl = campo(QStringLiteral("lock"));
    s._claveCtrl->setObjectName(QStringLiteral("campoClave"));
    s._claveCtrl->setEchoMode(QLineEdit::Password);
    connect(s._claveCtrl, &QLineEdit::returnPressed, this, [this] { m_estado._entrar(); });
    lt->addWidget(s._usuarioCtrl);
    lt->addWidget(s._claveCtrl);
    m_lineaError = etiqueta(QString(), 11, tema::rojo);
    m_lineaError->setObjectName(QStringLiteral("errorLogin"));
    lt->addWidget(m_lineaError);
    m_aviso = etiqueta(QString(), 12, kNaranja);
    m_aviso->setObjectName(QStringLiteral("avisoSinNube"));
    lt->addWidget(m_aviso);
    m_errorNube = etiqueta(QString(), 10, kGrisOscuro);
    m_errorNube->setObjectName(QStringLiteral("errorNube"));
    // Lets the user select the error text and copy it.
    m_errorNube->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lt->addWidget(m_errorNube);
    m_entrar = new QPushButton;
    m_entrar->setObjectName(QStringLiteral("botonEntrar"));
    m_entrar->setCursor(Qt::PointingHandCursor);
    connect(m_entrar, &QPushButton::clicked, this, [this] { m_estado._entrar(); });
    lt->addWidget(m_entrar);
    col->addWidget(tarjeta);

    auto* idiomas = new QHBoxLayout;
    idiomas->setSpacing(2);
    idiomas->addStretch(1);
    m_en = s._botonIdiomaLogin(QStringLiteral("EN"), QStringLiteral("en"));
    idiomas->addWidget(m_en);
    idiomas->addWidget(etiqueta(QStringLiteral("|"), 11, QColor(0x9E, 0x9E, 0x9E)));
    m_es = s._botonIdiomaLogin(QStringLiteral("ES"), QStringLiteral("es"));
    idiomas->addWidget(m_es);
    idiomas->addSpacing(14);
    m_ayuda = new QPushButton;
    m_ayuda->setObjectName(QStringLiteral("botonAyuda"));
    m_ayuda->setIcon(tema::icono(QStringLiteral("help"), 20, tema::navy));
    m_ayuda->setCursor(Qt::PointingHandCursor);
    // Pushed on top rather than replacing, so the sign-in screen and what was typed are still
    // there on return.
    connect(m_ayuda, &QPushButton::clicked, this, [] {
        if (Navegador* nav = navegador()) nav->push(RutaAnimada(new PantallaAyuda));
    });
    idiomas->addWidget(m_ayuda);
    idiomas->addStretch(1);
    col->addLayout(idiomas);

    // A widget holds one graphics effect at a time, so the fade sits on the column and the shadow
    // on the card inside it. aplicarEntrada casts this effect without a check, so it must stay an
    // opacity effect.
    m_columna->setGraphicsEffect(new QGraphicsOpacityEffect(m_columna));
    m_scroll = new QScrollArea(m_vista);
    m_scroll->setObjectName(QStringLiteral("scrollLogin"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The scroll area takes ownership. colocar casts its widget to CentroFormulario without a
    // check, so no other type may be set here.
    m_scroll->setWidget(new CentroFormulario(m_columna));
}

void PantallaLogin::estiloIdioma(QPushButton* b, const QString& codigo) {
    QFont f = b->font();
    const bool actual = idiomaActual == codigo;
    f.setBold(actual);
    f.setUnderline(actual);
    f.setPointSize(12);
    b->setFont(f);
}

// Leaves the typed text alone and changes just the placeholders, so it can run while the user is
// typing. It ends with colocar because lines that appear, vanish or change length alter the
// column's height.
void PantallaLogin::refrescar() {
    const auto& s = m_estado;
    m_carga->setVisible(s._cargando);
    m_vista->setVisible(!s._cargando);
    m_textoCarga->setText(textoIdioma("Connecting to the cloud...", "Conectando a la nube..."));
    s._usuarioCtrl->setPlaceholderText(textoIdioma("User", "Usuario"));
    s._claveCtrl->setPlaceholderText(textoIdioma("Password", "Contraseña"));
    m_lineaError->setText(s._error);
    m_lineaError->setVisible(!s._error.isEmpty());
    m_aviso->setText(textoIdioma("Could not reach the cloud. You can sign in, but changes will not sync.",
                                 "Sin conexión a la nube. Puedes entrar, pero los cambios no se sincronizarán."));
    m_aviso->setVisible(s._sinNube);
    m_errorNube->setText(s._errorNube);
    // Needs both: once the cloud is reachable again the detail goes away with the notice, even
    // though its text is still kept.
    m_errorNube->setVisible(s._sinNube && !s._errorNube.isEmpty());
    m_entrar->setText(textoIdioma("Sign In", "Entrar"));
    m_ayuda->setText(textoIdioma("Help", "Ayuda"));
    estiloIdioma(m_en, QStringLiteral("en"));
    estiloIdioma(m_es, QStringLiteral("es"));
    colocar();
}

// Takes the animation's progress from 0 to 1 and keeps it for colocar, which a resize may call at
// any moment. At 1 the effect is switched off, so the finished form is painted directly instead of
// through an off-screen image. Without a curve the progress is used as it is.
void PantallaLogin::aplicarEntrada(qreal t) {
    m_entrada = t;
    auto* efecto = static_cast<QGraphicsOpacityEffect*>(m_columna->graphicsEffect());
    efecto->setOpacity(m_estado._fade ? m_estado._fade->valueForProgress(t) : t);
    efecto->setEnabled(t < 1.0);
    colocar();
}

void PantallaLogin::colocar() {
    m_carga->setGeometry(rect());
    m_vista->setGeometry(rect());
    const int w = width();
    const int h = height();
    m_lado = w >= kAnchoLado;
    if (m_lado) {
        // The form gets five elevenths, rounded down, and the picture the remainder, so no gap is
        // left: a width of 1100 gives 500 and 600.
        const int izquierda = w * 5 / 11;
        m_scroll->setGeometry(0, 0, izquierda, h);
        m_planta->setGeometry(izquierda, 0, w - izquierda, h);
    } else {
        m_planta->setGeometry(0, 0, w, kAltoPlantaArriba);
        // A window lower than the picture's band would give a negative height, hence the floor of
        // 0.
        m_scroll->setGeometry(0, kAltoPlantaArriba, w, qMax(0, h - kAltoPlantaArriba));
    }
    // The offset is a share of the column's height that shrinks to 0. Halfway, OutCubic gives
    // 0.875, so it is 0.06 * 0.125 = 0.0075, about 4 pixels for a column 500 high.
    const qreal sube = m_estado._sube ? m_estado._sube->valueForProgress(m_entrada) : m_entrada;
    static_cast<CentroFormulario*>(m_scroll->widget())->fijar(m_lado ? 440 : 420, 0.06 * (1.0 - sube));
}

void PantallaLogin::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    colocar();
}

void PantallaLogin::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, kFondoAbajo);
    // The flat colour matches the loading panel lying over it; after the load the gradient shows
    // through the transparent scroll area.
    p.fillRect(rect(), m_estado._cargando ? QBrush(kFondoCarga) : QBrush(g));
}
