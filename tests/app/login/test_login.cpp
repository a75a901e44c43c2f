/*
 * Drives the sign-in screen as a user would, with real widgets, key presses and a real document
 * store, then checks three things: the screen on top, the session globals and the stored
 * documents. A case usually seeds its users and machines first, because abrir() builds the
 * application and waits for its load, and entrar() then submits the form. What follows a sign-in
 * may take several turns of the event loop, so dialogs and screens are mostly awaited with QTRY
 * macros. Background writes are waited for with esperarEscrituras() before the store is read back.
 * Globals such as idiomaActual, maquinaOperador and listaUsuarios are shared by the cases, so
 * init() and cleanup() run around each one.
 */
#include "entorno.h"

#include <sodium.h>


#include <machines/detallemaquina.h>
#include <model/contrasena.h>
#include <general/ayuda.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <top/inventario.h>
#include <top/login.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/sesion.h>
#include <shell/snackbar.h>

#include <model/texto.h>

#include <QDir>
#include <QFile>
#include <QVariantAnimation>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>

using prueba::dialogoAbierto;
using prueba::Entorno;

namespace {

// Decodes as UTF-8 because some expected texts carry accents, such as "contraseña".
QString S(const char* s) { return QString::fromUtf8(s); }

// Finds a button by the exact text it shows now, so the label passed must be in the current
// language. Hidden buttons are skipped, and nullptr means that none is shown, which maquinaDelDia
// also uses to prove that Back is absent.
QPushButton* boton(QWidget* en, const QString& texto) {
    const auto botones = en->findChildren<QPushButton*>();
    for (QPushButton* b : botones)
        if (b->text() == texto && b->isVisible()) return b;
    return nullptr;
}

} // namespace

// The store in m_e is opened once for the whole run, while the window and everything in it are
// built again for each case.
class TestLogin : public QObject {
    Q_OBJECT

    Entorno m_e;
    std::unique_ptr<QMainWindow> m_ventana;
    // Not an owner: the window takes the widget over in setCentralWidget() and deletes it, so
    // cleanup() clears this pointer right after the window goes.
    MyApp* m_raiz = nullptr;

    // The window with the sign-in screen, once its load has ended.
    PantallaLogin* abrir(int ancho = 900) {
        m_ventana = std::make_unique<QMainWindow>();
        m_raiz = new MyApp;
        m_ventana->setCentralWidget(m_raiz);
        m_ventana->resize(ancho, 720);
        m_ventana->show();
        // QVERIFY expands to a bare return, which does not fit a function that returns a value.
        // Failures therefore come back as nullptr, and each caller has to check the result before
        // using it.
        if (!QTest::qWaitForWindowExposed(m_ventana.get())) return nullptr;
        auto* p = qobject_cast<PantallaLogin*>(navegador()->actual());
        if (!p) return nullptr;
        // Waits up to ten seconds for the load to end, whether it succeeded or failed; callers
        // tell the two apart by _sinNube.
        if (!QTest::qWaitFor([p] { return !p->estado()._cargando; }, 10000)) return nullptr;
        return p;
    }
    void escribir(PantallaLogin* p, const QString& nombre, const QString& clave) {
        p->estado()._usuarioCtrl->setText(nombre);
        p->estado()._claveCtrl->setText(clave);
    }
    // Signs in with Enter in the password input.
    void entrar(PantallaLogin* p, const QString& nombre, const QString& clave) {
        escribir(p, nombre, clave);
        // The key event is delivered before this call returns. coincidencia relies on that: it
        // reads the error, or the new screen, straight afterwards without waiting.
        QTest::keyClick(p->estado()._claveCtrl, Qt::Key_Return);
    }
    // Gives nullptr while there is no navigator, so it can be polled inside QTRY_VERIFY;
    // qobject_cast accepts a null pointer.
    QWidget* actual() const { return navegador() ? navegador()->actual() : nullptr; }
    // The document id comes from the name, so a second call with the same name reaches the same
    // document. A QVERIFY that fails in here leaves only this helper, and the calling case runs
    // on.
    void ponerUsuario(const Usuario& u) { QVERIFY(m_e.poner("usuarios", Nube::_idSeguro(u.nombre), Nube::_usuarioMap(u))); }
    void ponerMaquina(const Maquina& m) { QVERIFY(m_e.poner("maquinas", Nube::_idSeguro(m.nombre), Nube::_maqMap(m))); }
    void guardar(QWidget* w, const QString& nombre) {
        // The folder is made first because QPixmap::save() does not create missing ones.
        // DRAVONT_ARTIFACTS has to be a string literal, since the next line joins it with "/" at
        // compile time.
        QDir().mkpath(QStringLiteral(DRAVONT_ARTIFACTS));
        w->grab().save(QStringLiteral(DRAVONT_ARTIFACTS "/") + nombre);
    }

    // The load fails, the store answers again, and the built-in administrator signs in with
    // the factory password and saves `nueva` as the new one.
    void claveNuevaTrasCargaFallida(const QString& nueva) {
        // The store has to be gone before abrir(), because the load starts with the application.
        // It comes back only after the load has failed, so memory holds the built-in accounts
        // while the save of the new password meets the stored ones.
        services::registry().registerDocumentStore(nullptr);
        PantallaLogin* p = abrir();
        QVERIFY(p);
        QVERIFY(p->estado()._sinNube);
        services::registry().registerDocumentStore(m_e.servicio); // the store answers again
        entrar(p, S("admin"), prueba::kClaveAdmin);
        QTRY_VERIFY(dialogoAbierto(S("dialogoClaveNueva")));
        Dialogo* d = dialogoAbierto(S("dialogoClaveNueva"));
        d->findChild<QLineEdit*>(S("claveNueva"))->setText(nueva);
        d->findChild<QLineEdit*>(S("claveRepetida"))->setText(nueva);
        QTest::mouseClick(boton(d, S("Save")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<PantallaInventario*>(actual()));
    }

private Q_SLOTS:
    // When this check fails, Qt Test runs none of the cases.
    void initTestCase() { QVERIFY(m_e.abrir()); }
    void init() { m_e.reiniciar(); }
    void cleanup() {
        // The order matters: the window and its screens go first, then the objects waiting in
        // deleteLater() are deleted, and only then is the store environment ended. With no event
        // loop running here, those deletions would otherwise wait until a later case.
        m_ventana.reset();
        m_raiz = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_e.terminar();
    }
    // The store is released here and not in cleanup(), because initTestCase() opens it only once
    // for all cases.
    void cleanupTestCase() { m_e.store.reset(); }

    // ---- what the screen shows

    void cargaYDosDisposiciones_data() {
        // Qt Test pairs this function with the case of the same name through the _data suffix and
        // runs the case once per row. The two widths stand on either side of the switch: 759 still
        // stacks the picture above the form, 760 is the first to put them side by side.
        QTest::addColumn<int>("ancho");
        QTest::addColumn<bool>("lado");
        QTest::newRow("759") << 759 << false;
        QTest::newRow("760") << 760 << true;
    }
    void cargaYDosDisposiciones() {
        QFETCH(int, ancho);
        QFETCH(bool, lado);
        {
            // Before the load has ended only the loading panel is there.
            MyApp raiz;
            // No event loop has run since the constructor, so the load is caught while it is still
            // pending. This window is never shown, which is why the checks below ask
            // isVisibleTo(p): isVisible() would be false for every child.
            auto* p = qobject_cast<PantallaLogin*>(raiz.navegador()->actual());
            QVERIFY(p && p->estado()._cargando);
            QVERIFY(p->findChild<QWidget*>(S("panelCarga"))->isVisibleTo(p));
            QVERIFY(!p->findChild<QWidget*>(S("vistaLogin"))->isVisibleTo(p));
            QVERIFY(p->estado()._anim->state() == QAbstractAnimation::Running);
        }
        // The application above was destroyed with its load unfinished, so the cloud state is
        // reset before abrir() starts another load.
        reiniciarNube();
        PantallaLogin* p = abrir(ancho);
        QVERIFY(p);
        QVERIFY(!p->estado()._sinNube);
        QCOMPARE(p->width(), ancho);
        QCOMPARE(p->lado(), lado);
        const QRect planta = p->imagenPlanta()->geometry();
        if (lado) {
            QCOMPARE(planta.height(), p->height());
            // QRect::right() is the last column inside the rectangle, one less than left plus
            // width.
            QCOMPARE(planta.right(), p->width() - 1);
            // The picture takes six elevenths of the width. At 760 the integer division gives 4560
            // / 11 = 414, and one pixel either way is accepted for rounding.
            QVERIFY(qAbs(planta.width() - ancho * 6 / 11) <= 1);
            QVERIFY(p->formulario()->width() <= 440);
        } else {
            QCOMPARE(planta.topLeft(), QPoint(0, 0));
            QCOMPARE(planta.size(), QSize(ancho, 168));
            QVERIFY(p->formulario()->width() <= 420);
            // The form's own geometry is relative to its parent, so its top is mapped to the
            // screen before it is compared with the 168 pixel band of the picture.
            QVERIFY(p->formulario()->mapTo(p, QPoint(0, 0)).y() >= 168);
        }
        // The entrance animation has to finish first, or the saved picture would show a half-faded
        // form.
        QTRY_VERIFY(p->estado()._anim->state() == QAbstractAnimation::Stopped);
        QVERIFY(!p->findChild<QWidget*>(S("avisoSinNube"))->isVisible());
        guardar(m_ventana.get(), QStringLiteral("login-%1.png").arg(ancho));
    }

    // The form fades in through the standard ease-out curve (and rises through ease-out cubic).
    void entradaConEaseOut() {
        MyApp raiz;
        auto* p = qobject_cast<PantallaLogin*>(raiz.navegador()->actual());
        QVERIFY(p);
        // Pairs of progress and expected opacity. They tell this curve from its neighbours: at 0.5
        // it gives 0.6846, where a linear fade gives 0.5 and ease-out cubic gives 1 - 0.5³ =
        // 0.875.
        const QList<std::pair<qreal, qreal>> easeOut{{0.1, 0.1606}, {0.25, 0.3781}, {0.5, 0.6846}, {0.75, 0.9065}};
        for (const auto& [t, v] : easeOut)
            QVERIFY2(qAbs(p->estado()._fade->valueForProgress(t) - v) < 0.002, qPrintable(QString::number(t)));
        QCOMPARE(p->estado()._sube->type(), QEasingCurve::OutCubic);
    }

    // A failed load: the orange notice and the load's error, selectable; the language buttons
    // switch the texts, the heading stays.
    void sinNubeEIdiomas() {
        services::registry().registerDocumentStore(nullptr);
        PantallaLogin* p = abrir();
        QVERIFY(p);
        QVERIFY(p->estado()._sinNube);
        auto* aviso = p->findChild<QLabel*>(S("avisoSinNube"));
        auto* error = p->findChild<QLabel*>(S("errorNube"));
        QVERIFY(aviso->isVisible());
        QVERIFY(aviso->text().startsWith(S("Could not reach the cloud")));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), nubeError);
        // Without this check the comparison above would also pass with both texts empty.
        QVERIFY(!nubeError.isEmpty());
        QVERIFY(error->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(boton(p, S("Sign In")));
        // The texts change at once, so from here buttons are looked up by their Spanish labels. ES
        // and EN keep theirs in both languages, and the underline marks the one in use.
        QTest::mouseClick(boton(p, S("ES")), Qt::LeftButton);
        QCOMPARE(idiomaActual, S("es"));
        QVERIFY(boton(p, S("Entrar")));
        QVERIFY(aviso->text().startsWith(S("Sin conexión a la nube")));
        QCOMPARE(p->estado()._usuarioCtrl->placeholderText(), S("Usuario"));
        QCOMPARE(p->findChild<QLabel*>(S("tituloLogin"))->text(), S("Dravont Materials System"));
        QVERIFY(boton(p, S("ES"))->font().underline());
        QVERIFY(!boton(p, S("EN"))->font().underline());
        QTRY_VERIFY(p->estado()._anim->state() == QAbstractAnimation::Stopped);
        guardar(m_ventana.get(), QStringLiteral("login-sin-nube.png"));
        // Signing in still works against the built-in accounts in memory.
        entrar(p, S("vemrik"), S("2222"));
        QTRY_VERIFY(qobject_cast<PantallaInventario*>(actual()));
        QCOMPARE(usuarioActual, S("vemrik"));
    }

    // Help can be opened before anyone signs in, so its screen has to work with a null user; it
    // then starts at the "principal" entry.
    void ayudaSinUsuario() {
        PantallaLogin* p = abrir();
        QVERIFY(p);
        QTest::mouseClick(boton(p, S("Help")), Qt::LeftButton);
        auto* ayuda = qobject_cast<PantallaAyuda*>(actual());
        QVERIFY(ayuda);
        QVERIFY(!ayuda->usuario);
        QCOMPARE(ayuda->estado().clave, S("principal"));
    }

    // ---- matching

    void coincidencia_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("entra"); // the stored name, or "" for refused
        // Typed "  ANA  " fits both "Ana" (a1) and "ana" (a2) once trimmed and compared without
        // case, so the password decides between them. The next row reaches the other account with
        // a1.
        QTest::newRow("trimmed, any case") << S("  ANA  ") << S("a2") << S("ana");
        QTest::newRow("first of two by password") << S("ana") << S("a1") << S("Ana");
        QTest::newRow("same password: first in list") << S("ANA") << S("igual") << S("Ana");
        // Only the name is trimmed and compared without case. The password is compared as typed,
        // so " a1" and "A1" are both refused.
        QTest::newRow("password not trimmed") << S("Ana") << S(" a1") << S("");
        QTest::newRow("password case counts") << S("Ana") << S("A1") << S("");
        QTest::newRow("unknown user") << S("luis") << S("a1") << S("");
        QTest::newRow("empty") << S("") << S("") << S("");
        QTest::newRow("stored without a password") << S("sinclave") << S("") << S("");
        // Typed and stored password are both empty here, and still nobody gets in: an empty
        // password matches no account, even when the two texts are equal.
        QTest::newRow("stored with an empty password") << S("vacia") << S("") << S("");
        QTest::newRow("empty typed password") << S("Ana") << S("") << S("");
    }
    void coincidencia() {
        QFETCH(QString, nombre);
        QFETCH(QString, clave);
        QFETCH(QString, entra);
        ponerUsuario(prueba::usuario(S("Ana"), S("a1"), S("Editor")));
        ponerUsuario(prueba::usuario(S("ana"), S("a2"), S("Viewer")));
        ponerUsuario(prueba::usuario(S("ana2"), S("x"), S("Viewer")));
        // Two spellings of one name in stored order: "Ana" before "ana".
        QVERIFY(m_e.poner("usuarios", S("Ana-b"), Nube::_usuarioMap(prueba::usuario(S("ANA"), S("igual"), S("QC")))));
        // Written after "Ana-b" although its id sorts before it, so the row with the password
        // "igual" shows that the order of the stored list decides and not the order of writing.
        QVERIFY(m_e.poner("usuarios", S("Ana-a"), Nube::_usuarioMap(prueba::usuario(S("Ana "), S("igual"), S("QC")))));
        // Accounts written by other software or by hand: no password key, an empty one.
        const docstore::Map sinClave{{S("nombre"), S("sinclave")}, {S("rol"), S("Admin")}};
        QVERIFY(m_e.poner("usuarios", S("sinclave"), sinClave));
        ponerUsuario(prueba::usuario(S("vacia"), S(""), S("Admin")));
        PantallaLogin* p = abrir();
        QVERIFY(p);
        // Set to a language other than the account's. A refusal then has to show its message in
        // Spanish, and a successful sign-in has to switch back to "en".
        idiomaActual = S("es");
        entrar(p, nombre, clave);
        if (entra.isEmpty()) {
            QCOMPARE(p->estado()._error, S("Usuario o contraseña incorrectos"));
            QVERIFY(p->findChild<QLabel*>(S("errorLogin"))->isVisible());
            // A refusal leaves the typed name in its input, with its blanks, opens no session and
            // keeps the same screen object on top.
            QCOMPARE(p->estado()._usuarioCtrl->text(), nombre);
            QVERIFY(!sesionActiva);
            QCOMPARE(actual(), p);
            m_e.esperarEscrituras();
            QCOMPARE(*m_e.doc("usuarios", S("sinclave")), sinClave); // nothing hashed and kept
            return;
        }
        auto* inicio = qobject_cast<PantallaInventario*>(actual());
        QVERIFY(inicio);
        QVERIFY(sesionActiva);
        // Both sides are trimmed because the stored name can itself carry a blank: the row that
        // expects "Ana" signs in the account kept as "Ana ".
        QCOMPARE(recortar(usuarioActual), recortar(entra));
        QCOMPARE(idiomaActual, S("en")); // the user's own language
        m_e.esperarEscrituras();
        const auto accesos = m_e.leer("accesos");
        QCOMPARE(accesos.size(), 1);
        // The access record holds the name as the account spells it, not as it was typed: for "
        // ANA  " with a2 that is "ana".
        QCOMPARE(accesos[0].data.value(S("usuario")).toString(), inicio->usuario->nombre);
        QCOMPARE(accesos[0].data.value(S("origen")).toString(), S("app"));
    }

    // A password kept as plain text is stored hashed after its first use.
    void claveEnClaroSeGuardaCifrada() {
        ponerUsuario(prueba::usuario(S("Ana"), S("a1"), S("Editor")));
        PantallaLogin* p = abrir();
        QVERIFY(p);
        entrar(p, S("ana"), S("a1"));
        QTRY_VERIFY(qobject_cast<PantallaInventario*>(actual()));
        m_e.esperarEscrituras();
        const Usuario guardado = Nube::_usuarioDe(S("Ana"), *m_e.doc("usuarios", S("Ana")));
        QVERIFY(esHashContrasena(guardado.contrasena));
        QVERIFY(verificarContrasena(guardado, S("a1")) == Verificacion::Correcta);
        // Shows that the stored hash really depends on the password and does not accept just
        // anything.
        QVERIFY(verificarContrasena(guardado, S("a2")) == Verificacion::Incorrecta);
        // The write that replaces the password must leave the other fields of the account alone.
        QCOMPARE(guardado.rol, S("Editor"));
    }

    // A password that cannot be checked now (the hash's memory is not there) refuses the
    // sign-in with its own message; a plain-text password that cannot be hashed yet still
    // signs in and stays as it is until a later sign-in.
    void claveQueNoSePuedeComprobar() {
        QFile sobreasignar(S("/proc/sys/vm/overcommit_memory"));
        // With the value 1 the kernel grants any allocation, so the failure this case needs would
        // not happen. Where the file does not exist, open() fails and the case goes on.
        if (sobreasignar.open(QIODevice::ReadOnly) && sobreasignar.readAll().trimmed() == "1")
            QSKIP("memory is overcommitted here: a 4 TiB hash would be computed, not refused");
        Usuario ana = prueba::usuario(S("Ana"), QString(), S("Editor"));
        QVERIFY(fijarContrasena(ana, S("a1")));
        // The m field counts KiB: 19456 is 19 MiB, while 4294967295 is just under 4 TiB. The
        // replacement depends on fijarContrasena() writing exactly m=19456. With another cost
        // nothing would be replaced, the password could be checked, and the case would fail.
        ana.contrasena.replace(S("m=19456"), S("m=4294967295")); // the largest cost a stored hash can ask
        ponerUsuario(ana);
        ponerUsuario(prueba::usuario(S("Luis"), S("l1"), S("Viewer")));
        PantallaLogin* p = abrir();
        QVERIFY(p);
        idiomaActual = S("es");
        entrar(p, S("ana"), S("a1"));
        QCOMPARE(p->estado()._error, S("No se pudo comprobar la contraseña. Inténtalo de nuevo."));
        QVERIFY(!sesionActiva);
        QCOMPARE(actual(), p);

        // One byte above libsodium's upper limit, so hashing is refused without an attempt to
        // allocate. The override goes back to 0 as soon as the key press returns, so it covers
        // this one sign-in.
        _memoriaHashPrueba = std::size_t(crypto_pwhash_MEMLIMIT_MAX) + 1;
        entrar(p, S("luis"), S("l1"));
        _memoriaHashPrueba = 0;
        QTRY_VERIFY(qobject_cast<PantallaInventario*>(actual()));
        m_e.esperarEscrituras();
        // Compared as raw text on purpose: verificarContrasena() would also accept a hashed l1 and
        // hide the difference.
        QCOMPARE(Nube::_usuarioDe(S("Luis"), *m_e.doc("usuarios", S("Luis"))).contrasena, S("l1"));
    }

    // ---- the built-in administrator's new password

    void claveDeFabrica_data() {
        QTest::addColumn<QStringList>("pasos"); // typed pairs "new|repeat", or "later"
        QTest::addColumn<QString>("guardada");  // the password the store holds afterwards
        // "later" keeps the factory password. The next rows cover a pair that differs only by a
        // trailing blank, which is trimmed and stored as "nueva1", then one that is too short and
        // one that does not match. The last two must leave the dialog open for another try.
        QTest::newRow("later") << QStringList{S("later")} << S("1111");
        QTest::newRow("trailing blank") << QStringList{S("nueva1 |nueva1")} << S("nueva1");
        QTest::newRow("three characters, then later") << QStringList{S("abc|abc"), S("later")} << S("1111");
        QTest::newRow("not repeated, then good") << QStringList{S("abcd|abce"), S("abcd|abcd")} << S("abcd");
    }
    void claveDeFabrica() {
        QFETCH(QStringList, pasos);
        QFETCH(QString, guardada);
        PantallaLogin* p = abrir();
        QVERIFY(p);
        entrar(p, S(" Admin "), prueba::kClaveAdmin);
        QTRY_VERIFY(dialogoAbierto(S("dialogoClaveNueva")));
        Dialogo* d = dialogoAbierto(S("dialogoClaveNueva"));
        // The dialog may ask for a new password but must not show the factory one in any of its
        // labels.
        const auto textos = d->findChildren<QLabel*>();
        for (QLabel* l : textos) QVERIFY2(!l->text().contains(prueba::kClaveAdmin), qPrintable(l->text()));
        // Escape goes to the focused widget of the dialog layer, as a real key press would, and to
        // the dialog itself when nothing has the focus.
        QTest::keyClick(capaDialogosKey->focusWidget() ? capaDialogosKey->focusWidget() : d, Qt::Key_Escape);
        QVERIFY(dialogoAbierto(S("dialogoClaveNueva"))); // not dismissible
        for (const QString& paso : pasos) {
            // Looked up again for each step, so a dialog that closed too early is noticed here and
            // no old pointer is used.
            d = dialogoAbierto(S("dialogoClaveNueva"));
            QVERIFY(d);
            if (paso == QLatin1String("later")) {
                QTest::mouseClick(boton(d, S("Later")), Qt::LeftButton);
                continue;
            }
            d->findChild<QLineEdit*>(S("claveNueva"))->setText(paso.section(u'|', 0, 0));
            d->findChild<QLineEdit*>(S("claveRepetida"))->setText(paso.section(u'|', 1, 1));
            QTest::mouseClick(boton(d, S("Save")), Qt::LeftButton);
            // Repeats the rule expected of the dialog: both texts trimmed, equal, and at least
            // four characters. "nueva1 |nueva1" passes with six, "abc|abc" has only three, and
            // "abcd|abce" differs.
            const bool valida = recortar(paso.section(u'|', 0, 0)).size() >= 4 &&
                                recortar(paso.section(u'|', 0, 0)) == recortar(paso.section(u'|', 1, 1));
            if (!valida) {
                QCOMPARE(barraAvisosKey->textoActual(), S("Passwords must match and be at least 4 characters"));
                QVERIFY(dialogoAbierto(S("dialogoClaveNueva")));
            }
        }
        QTRY_VERIFY(qobject_cast<PantallaInventario*>(actual()));
        QCOMPARE(usuarioActual, S("admin"));
        // Read without waiting for pending writes, so the password has to be in the store by the
        // time the main screen appears. The check goes through verificarContrasena() because the
        // stored text may be a hash.
        const Usuario enStore = Nube::_usuarioDe(S("admin"), *m_e.doc("usuarios", S("admin")));
        QVERIFY(verificarContrasena(enStore, guardada) == Verificacion::Correcta);
        QCOMPARE(enStore.rol, S("Admin"));
        // The account in memory must agree with the store, since the next sign-in is matched
        // against the list in memory.
        QVERIFY(verificarContrasena(*listaUsuarios.constFirst(), guardada) == Verificacion::Correcta);
        // The dialog comes again at the next sign-in while the password is the factory one.
        Sesion::cerrar();
        auto* otra = qobject_cast<PantallaLogin*>(actual());
        QVERIFY(otra);
        // Signing out brings up a new sign-in screen with a load of its own, and the form is used
        // only after that load has ended.
        QTRY_VERIFY(!otra->estado()._cargando);
        entrar(otra, S("admin"), guardada);
        if (guardada == prueba::kClaveAdmin) {
            QTRY_VERIFY(dialogoAbierto(S("dialogoClaveNueva")));
            QTest::mouseClick(boton(dialogoAbierto(S("dialogoClaveNueva")), S("Later")), Qt::LeftButton);
        } else {
            QVERIFY(!dialogoAbierto(S("dialogoClaveNueva")));
        }
        QTRY_VERIFY(qobject_cast<PantallaInventario*>(actual()));
    }

    // A sign-in after a failed one clears the old error line before anything else shows.
    void entradaBorraElErrorAnterior() {
        PantallaLogin* p = abrir();
        QVERIFY(p);
        auto* linea = p->findChild<QLabel*>(S("errorLogin"));
        entrar(p, S("admin"), S("mal"));
        QVERIFY(linea->isVisible());
        entrar(p, S("admin"), prueba::kClaveAdmin);
        QTRY_VERIFY(dialogoAbierto(S("dialogoClaveNueva")));
        QVERIFY(p->estado()._error.isEmpty());
        QVERIFY(!linea->isVisible());
        QTest::mouseClick(boton(dialogoAbierto(S("dialogoClaveNueva")), S("Later")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<PantallaInventario*>(actual()));
    }

    // On a device whose load failed, the account in memory is the built-in default: the new
    // password changes only the stored password, not the stored role, language or machine.
    void claveDeFabricaSoloCambiaLaClave() {
        // The stored account still has the factory password but differs from the built-in one in
        // role, language and machine. Writing back the whole account from memory would therefore
        // show up below, for instance as the role Admin instead of Editor.
        Usuario guardado = prueba::usuario(S("admin"), prueba::kClaveAdmin, S("Editor"), S("M7"));
        guardado.idioma = S("es");
        ponerUsuario(guardado);
        claveNuevaTrasCargaFallida(S("nueva1"));
        // A failed check inside the helper leaves only the helper, so the case has to stop by
        // itself here.
        if (QTest::currentTestFailed()) return;
        const Usuario leido = Nube::_usuarioDe(S("admin"), *m_e.doc("usuarios", S("admin")));
        QCOMPARE(verificarContrasena(leido, S("nueva1")), Verificacion::Correcta);
        QCOMPARE(leido.rol, S("Editor"));
        QCOMPARE(leido.idioma, S("es"));
        QCOMPARE(leido.ultimaMaquina, S("M7"));
    }

    // After a failed load the device holds only the built-in accounts: the new password is not
    // written over a stored account that has a password of its own, and the user is told.
    void claveDeFabricaTrasCargaFallida() {
        // The stored password is no longer the factory one. The sign-in still succeeds with the
        // factory password, because after the failed load it is matched against the built-in
        // account in memory.
        ponerUsuario(prueba::usuario(S("admin"), S("propia"), S("Admin")));
        claveNuevaTrasCargaFallida(S("otra1"));
        if (QTest::currentTestFailed()) return;
        QVERIFY(barraAvisosKey->textoActual().startsWith(S("The new password could not be saved now")));
        // Raw comparison: the stored text may be neither replaced nor hashed.
        QCOMPARE(Nube::_usuarioDe(S("admin"), *m_e.doc("usuarios", S("admin"))).contrasena, S("propia"));
        // Nothing was changed here: the listeners, open now that the store answers, bring the
        // stored account with its own password.
        QTRY_COMPARE(listaUsuarios.constFirst()->contrasena, S("propia"));
    }

    // ---- the machine of the day

    void maquinaDelDia_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("rol");
        QTest::addColumn<QString>("ultima");
        QTest::addColumn<QStringList>("maquinas"); // "name,mode(op|auto),operator,since-hour"
        QTest::addColumn<QString>("eleccion");     // "" no picker expected, "back", or the machine tapped
        QTest::addColumn<QString>("detalle");      // the machine screen on top, "" none
        QTest::addColumn<QString>("delDia");       // maquinaOperador afterwards
        const QStringList libres{S("Z9,op,,")};
        // The letters name the ways to a machine, in the order they are tried: (a) the one machine
        // the user already operates, (b) the user's last machine if it is free, (c) the picker.
        // Here " OP1 " matches op1 despite blanks and case, so M1 opens without a picker.
        QTest::newRow("(a) the one machine operated") << S("op1") << S("Operator") << S("") << QStringList{S("M1,op, OP1 ,8"), S("M2,op,,")} << S("") << S("M1") << S("M1");
        // Two machines under the same operator leave (a) undecided, so the last machine is taken;
        // " M3 " is trimmed before it is looked up.
        QTest::newRow("(a) two machines, then (b)") << S("op1") << S("Operator") << S(" M3 ") << QStringList{S("M1,op,op1,8"), S("M2,op,op1,8"), S("M3,op,,")} << S("") << S("M3") << S("M3");
        // A1 has op1 as its operator, but automatic machines do not count for (a). With no last
        // machine either, the picker opens.
        QTest::newRow("(a) skips automatic") << S("op1") << S("Operator") << S("") << QStringList{S("A1,auto,op1,8"), S("M2,op,,")} << S("M2") << S("M2") << S("M2");
        QTest::newRow("(b) occupied, picker, Back") << S("op1") << S("Operator") << S("M1") << QStringList{S("M1,op,op2,8")} << S("back") << S("") << S("");
        // Unlike operator names, machine names are compared with case: "m1" does not find M1, so
        // the picker opens even though M1 is free.
        QTest::newRow("(b) exact name only") << S("op1") << S("Operator") << S("m1") << QStringList{S("M1,op,,")} << S("M1") << S("M1") << S("M1");
        QTest::newRow("(c) automatic picked") << S("op1") << S("Operator") << S("") << QStringList{S("A1,auto,,"), S("M2,op,op2,8")} << S("A1") << S("A1") << S("");
        // This name, in any case, skips (a) and (b) when the role is Operator, although M1 would
        // satisfy (a). With another role, as in the next row, there is no picker and no machine
        // screen.
        QTest::newRow("zarvek gets the picker") << S("ZARVEK") << S("Operator") << S("M1") << QStringList{S("M1,op,zarvek,8"), S("M2,op,,")} << S("M2") << S("M2") << S("M2");
        QTest::newRow("zarvek not an operator") << S("zarvek") << S("Admin") << S("M1") << QStringList{S("M1,op,zarvek,8")} << S("") << S("") << S("");
        // Other roles can also land on the machine they operate, but the machine of the day is
        // kept for operators and stays empty. The next row shows that they get no picker when
        // nothing is found.
        QTest::newRow("viewer who operates one") << S("vio") << S("Viewer") << S("") << QStringList{S("M1,op,vio,8")} << S("") << S("M1") << S("");
        QTest::newRow("admin, nothing found") << S("ad") << S("Admin") << S("M1") << QStringList{S("M1,op,op2,8")} << S("") << S("") << S("");
        QTest::newRow("no machines at all") << S("op1") << S("Operator") << S("M1") << QStringList{} << S("") << S("") << S("");
    }
    void maquinaDelDia() {
        QFETCH(QString, nombre);
        QFETCH(QString, rol);
        QFETCH(QString, ultima);
        QFETCH(QStringList, maquinas);
        QFETCH(QString, eleccion);
        QFETCH(QString, detalle);
        QFETCH(QString, delDia);
        ponerUsuario(prueba::usuario(nombre, S("pw"), rol, ultima));
        for (const QString& spec : maquinas) {
            // Empty parts are kept by split(), so "M2,op,," still gives four. A row needs all
            // three commas, or c[3] would be out of range.
            const QStringList c = spec.split(u',');
            const QString desde = c[3].isEmpty() ? QString()
                                                 : escribirIso(FechaHora::local(2024, 3, 5, c[3].toInt(), 0));
            ponerMaquina(prueba::maquinaEnUso(c[0], c[1] == QLatin1String("auto"), c[2], desde));
        }
        PantallaLogin* p = abrir();
        QVERIFY(p);
        entrar(p, nombre, S("pw"));
        if (!eleccion.isEmpty()) {
            QTRY_VERIFY(dialogoAbierto(S("selectorMaquina")));
            Dialogo* d = dialogoAbierto(S("selectorMaquina"));
            if (eleccion == QLatin1String("back")) {
                // Back is offered only when the picker has no machine to choose; with at least one
                // row the operator has to take one, which the other branch checks.
                QVERIFY(d->findChildren<QPushButton*>(S("filaMaquina")).isEmpty());
                QTest::mouseClick(boton(d, S("Back")), Qt::LeftButton);
            } else {
                QVERIFY(!boton(d, S("Back")));
                QPushButton* fila = nullptr;
                for (QPushButton* b : d->findChildren<QPushButton*>(S("filaMaquina")))
                    if (b->property("maquina").toString() == eleccion) fila = b;
                QVERIFY(fila);
                QTest::mouseClick(fila, Qt::LeftButton);
            }
        }
        // The list is tested for emptiness first because constFirst() must not be called on an
        // empty one. The main screen is expected at the bottom, with the machine screen, if there
        // is one, above it, hence one or two screens below.
        QTRY_VERIFY(!navegador()->pantallas().isEmpty() &&
                    qobject_cast<PantallaInventario*>(navegador()->pantallas().constFirst()));
        QVERIFY(!dialogoAbierto(S("selectorMaquina")));
        const auto pantallas = navegador()->pantallas();
        QCOMPARE(pantallas.size(), detalle.isEmpty() ? 1 : 2);
        if (!detalle.isEmpty()) {
            auto* dm = qobject_cast<PantallaDetalleMaquina*>(pantallas.constLast());
            QVERIFY(dm);
            QCOMPARE(dm->maquina->nombre, detalle);
            QCOMPARE(dm->usuario->nombre, nombre);
        }
        QCOMPARE(maquinaOperador, delDia);
        // A machine taken in the picker has the operator registered; (a) and (b) register nobody.
        m_e.esperarEscrituras();
        const auto eventos = m_e.leer("eventosOperador");
        if (eleccion.isEmpty() || eleccion == QLatin1String("back")) {
            QVERIFY(eventos.isEmpty());
        } else {
            QCOMPARE(eventos.size(), 1);
            QCOMPARE(eventos[0].data.value(S("maquina")).toString(), eleccion);
            QCOMPARE(eventos[0].data.value(S("evento")).toString(), S("registro"));
            const auto& u = *listaUsuarios.constFirst();
            // Taking a machine to operate also makes it the user's last machine. An automatic one,
            // such as A1 in row (c), leaves that field as it was.
            QCOMPARE(u.ultimaMaquina, delDia.isEmpty() ? ultima : eleccion);
        }
    }

    // An automatic machine picked at sign-in is watched, not operated: the operator's machine
    // of the day stays as it was.
    void automaticaDejaLaMaquinaDelDia() {
        ponerUsuario(prueba::usuario(S("op1"), S("pw"), S("Operator")));
        ponerMaquina(prueba::maquinaEnUso(S("A1"), true));
        PantallaLogin* p = abrir();
        QVERIFY(p);
        // M9 is not among the machines, so the value can survive only if the sign-in neither sets
        // nor clears it.
        maquinaOperador = S("M9");
        entrar(p, S("op1"), S("pw"));
        QTRY_VERIFY(dialogoAbierto(S("selectorMaquina")));
        QTest::mouseClick(dialogoAbierto(S("selectorMaquina"))->findChild<QPushButton*>(S("filaMaquina")),
                          Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<PantallaDetalleMaquina*>(actual()));
        QCOMPARE(qobject_cast<PantallaDetalleMaquina*>(actual())->maquina->nombre, S("A1"));
        QCOMPARE(maquinaOperador, S("M9"));
    }

    // The chosen machine is tested again before the registration: taken meanwhile, the user is
    // told and the picker comes again without it.
    void maquinaTomadaMientrasElige() {
        ponerUsuario(prueba::usuario(S("op1"), S("pw"), S("Operator")));
        ponerMaquina(prueba::maquinaEnUso(S("M1")));
        PantallaLogin* p = abrir();
        QVERIFY(p);
        entrar(p, S("op1"), S("pw"));
        QTRY_VERIFY(dialogoAbierto(S("selectorMaquina")));
        Dialogo* d = dialogoAbierto(S("selectorMaquina"));
        // Another operator registers on M1 in this shift while the picker is open.
        ponerMaquina(prueba::maquinaEnUso(S("M1"), false, S("op2"), escribirIso(FechaHora::local(2024, 3, 5, 9, 55))));
        // The case goes on only when the change has reached the list in memory. The open dialog
        // still offers its old row for M1, so the click below picks a machine that is no longer
        // free.
        QTRY_COMPARE(listaMaquinas.constFirst()->operadorActual, S("op2"));
        // Both pickers have the same object name. The guarded pointer turns null when the first is
        // destroyed, which proves that the dialog found afterwards is a new one.
        QPointer<Dialogo> primero(d);
        QTest::mouseClick(d->findChild<QPushButton*>(S("filaMaquina")), Qt::LeftButton);
        QTRY_VERIFY(!primero && dialogoAbierto(S("selectorMaquina")));
        QCOMPARE(barraAvisosKey->textoActual(), S("That machine was just taken. Choose your machine again."));
        d = dialogoAbierto(S("selectorMaquina"));
        // M1 was the only machine, so the second picker has no rows and offers Back.
        QVERIFY(d->findChildren<QPushButton*>(S("filaMaquina")).isEmpty());
        QTest::mouseClick(boton(d, S("Back")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<PantallaInventario*>(actual()));
        // The late choice must not replace op2 on the machine or leave a machine of the day.
        QCOMPARE(listaMaquinas.constFirst()->operadorActual, S("op2"));
        QVERIFY(maquinaOperador.isEmpty());
    }

    // An operator who registers on a machine stopped for a damaged mould is told of the
    // reactivation on the main screen.
    void reactivacionAlEntrar() {
        ponerUsuario(prueba::usuario(S("op1"), S("pw"), S("Operator")));
        Maquina m = prueba::maquinaEnUso(S("M1"));
        // The machine has no operator, so the picker still offers it although it is paused.
        m.pausada = true;
        m.pausaMotivo = S("Mold damaged");
        ponerMaquina(m);
        PantallaLogin* p = abrir();
        QVERIFY(p);
        entrar(p, S("op1"), S("pw"));
        QTRY_VERIFY(dialogoAbierto(S("selectorMaquina")));
        QTest::mouseClick(dialogoAbierto(S("selectorMaquina"))->findChild<QPushButton*>(S("filaMaquina")),
                          Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<PantallaDetalleMaquina*>(actual()));
        // The notice has to be readable while the machine screen is already on top of the main
        // one.
        QCOMPARE(barraAvisosKey->textoActual(), S("Machine reactivated and mold released from repair"));
        QVERIFY(!listaMaquinas.constFirst()->pausada);
        QCOMPARE(maquinaOperador, S("M1"));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated moc code is included below, after
// the full definition of the class. Without it the program would not link.
QTEST_MAIN(TestLogin)
#include "test_login.moc"
