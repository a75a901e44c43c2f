/*
 * Drives the application's shell through Qt Test with the real widgets, while the store, image
 * picker, printing and preferences behind them are test objects put in the service registry.
 * Before each test or data row, init resets the global state, sets the test clock and fills the
 * registry again, and cleanup undoes this in the reverse direction, window first. Tests that need
 * a window set empresaIdActual before abrirVentana, since MyApp picks its first screen from it.
 * Dialogs and screens are awaited by small coroutines that record their end in a shared Resultado,
 * so a test can go on acting while they are open and then poll for the outcome. Time-based rules
 * are checked by moving the test clock, and PDF output by reading it back with command-line tools.
 * main runs this class and then two further test runners, joining their results in one exit code.
 */
#include <top/app.h>
#include <model/reloj.h>
#include <shell/dialogos.h>
#include <shell/empresa.h>
#include <shell/empresaid.h>
#include <shell/idioma.h>
#include <top/login.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/partes.h>
#include <shell/pdf.h>
#include <top/primerapantalla.h>
#include <top/sinalmacen.h>
#include <shell/roles.h>
#include <shell/seccionfotos.h>
#include <shell/sesion.h>
#include <shell/snackbar.h>
#include <cloud/sync.h>

#include <services/imagepicker.h>
#include <services/preferences.h>
#include <services/printing.h>
#include <services/registry.h>
#include <services/storeservice.h>

#include <comun/imagen.h>

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// A screen that builds its texts from inside a QObject class.
class PantallaDePrueba : public QWidget {
    Q_OBJECT
public:
    // Inside a QObject class an unqualified tr finds QObject::tr, which would take "Guardar" as a
    // disambiguation text and return "Save" in Spanish too. textoIdioma has no such clash.
    QString titulo() const { return textoIdioma("Save", "Guardar"); }
    // The leading :: skips QObject::tr and reaches the program's own two-language function.
    QString tituloGlobal() const { return ::tr("Close", "Cerrar"); }
};

// Outcome of an awaited dialog or screen. While listo is false the wait goes on; once it is true,
// an empty valor means that the dialog closed without an answer, which differs from an answer that
// holds an empty value.
struct Resultado {
    bool listo = false;
    std::optional<QVariant> valor;
};

// Starts running at the call, as QCoro tasks do, and is suspended at co_await, so callers can drop
// the returned task and go on. The shared pointer is taken by value because the coroutine may
// outlive the test function, for instance after a failed check returns early.
QCoro::Task<void> esperarDialogo(Dialogo* d, std::shared_ptr<Resultado> r) {
    r->valor = co_await mostrarDialogo(d);
    // Set after valor, so a test that sees listo can read the answer at once.
    r->listo = true;
}

// Same pattern for a pushed screen: the wait ends when the screen leaves the navigator, whether
// popped, replaced or cleared by a logout. No value comes back, so valor stays empty.
QCoro::Task<void> esperarPantalla(RutaAnimada ruta, std::shared_ptr<Resultado> r) {
    co_await navegador()->pushAndWait(ruta);
    r->listo = true;
}

// A store core that answers at once, with the given error text.
class CoreDePrueba final : public services::StoreCore {
public:
    // Empty means that the store opens. It is read at each initialize call, so a test can change
    // it between two attempts.
    QString error;
    QCoro::Task<QString> initialize() override { co_return error; }
};

// Tests vary the size or the colour so that each picture has bytes of its own and can be told from
// the others in a list.
QByteArray png(int w, int h, QColor c = Qt::red) { return prueba::png(w, h, c); }

// Returns the text of a PDF by writing it to carpeta and running pdftotext, which must be on the
// path. If the file cannot be written or the tool gives no output the result is empty, and the
// caller's text checks then fail.
QString pdfATexto(const QByteArray& pdf, const QString& carpeta) {
    const QString ruta = carpeta + QStringLiteral("/doc.pdf");
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(pdf);
    // Closing flushes the buffered bytes; the tool opens the file by name and would otherwise see
    // a part of it.
    f.close();
    QProcess p;
    // With -layout the columns keep their places, so a label and its value come out on one line.
    // The final "-" sends the text to standard output instead of a file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), ruta, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The page count of a PDF, as pdfinfo reads it (0 when it cannot be read).
int paginasPdf(const QByteArray& pdf, const QString& carpeta) {
    const QString ruta = carpeta + QStringLiteral("/paginas.pdf");
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(pdf);
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {ruta});
    // Blocks for at most 20 seconds, so a stuck tool cannot hold the run for good.
    p.waitForFinished(20000);
    // The multiline option lets ^ and $ match at each line of the report, so a line such as
    // "Pages:   2" is found among the others and gives 2.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

// Qt Test calls the private slots by itself: a slot with a _data partner runs once for each row,
// with init before and cleanup after each run. QVERIFY and QCOMPARE return from the test when they
// fail, so whatever must be undone belongs in cleanup or in an owning object.
class TestShell : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The same object that the registry holds, kept here so that a test can set its error text
    // before or after the start.
    std::shared_ptr<CoreDePrueba> m_core;
    // Owned by the class and not by the test, so that a test that stops at a failed check still
    // has its window destroyed in cleanup.
    std::unique_ptr<QMainWindow> m_ventana;

    // Shows a MyApp in a window of fixed size, so that click positions and layouts are repeatable,
    // and returns it, or null if the window does not appear in time. The window owns the MyApp.
    // Callers set the company identifier first if they want the login screen.
    MyApp* abrirVentana() {
        m_ventana = std::make_unique<QMainWindow>();
        auto* raiz = new MyApp;
        m_ventana->setCentralWidget(raiz);
        m_ventana->resize(900, 700);
        m_ventana->show();
        // Focus and mouse tests need a window that is really on screen; show() alone only asks for
        // it.
        if (!QTest::qWaitForWindowExposed(m_ventana.get())) return nullptr;
        return raiz;
    }

private Q_SLOTS:
    void init() {
        app::reiniciarEstado();
        // From here the monotonic clock moves when a test advances it, so idle times are exact to
        // the millisecond however slow the machine is.
        reloj::fijarMonotonicoPrueba(5'000'000);
        auto& r = services::registry();
        r.clear();
        m_core = std::make_shared<CoreDePrueba>();
        r.registerStoreCore(m_core);
        r.registerImagePicker(std::make_shared<services::ScriptedImagePicker>());
        r.registerPrinting(std::make_shared<services::ScriptedPrinting>());
        // The folder lives as long as the test class, so the file of the previous test is still
        // there. A company identifier left in it would make the next start skip the company
        // screen.
        QFile::remove(m_dir.filePath(QStringLiteral("prefs.ini")));
        r.registerPreferences(std::make_shared<services::SettingsPreferences>(m_dir.filePath(QStringLiteral("prefs.ini"))));
    }

    // The order matters: the widgets go first, while the state and the services they may use still
    // exist, and the registry is emptied last.
    void cleanup() {
        m_ventana.reset();
        // Runs the pending deleteLater calls now. Otherwise those objects would be destroyed
        // during a later test, after the state and services they were made with had gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app::reiniciarEstado();
        reloj::reiniciarReloj();
        services::registry().clear();
    }

    // ---- texts by language

    void textoPorIdioma_data() {
        QTest::addColumn<QString>("idioma");
        QTest::addColumn<QString>("esperado");
        // Just the exact code "es" selects Spanish. "ES", "es " and an empty language all fall
        // back to English, so the code is compared without trimming or folding case.
        QTest::newRow("es") << "es" << "Guardar";
        QTest::newRow("en") << "en" << "Save";
        QTest::newRow("empty") << "" << "Save";
        QTest::newRow("upper ES") << "ES" << "Save";
        QTest::newRow("es with blank") << "es " << "Save";
    }
    void textoPorIdioma() {
        QFETCH(QString, idioma);
        QFETCH(QString, esperado);
        idiomaActual = idioma;
        // The same pair of texts goes through the global function, textoIdioma and a widget's
        // method, since all three must agree on the language.
        QCOMPARE(::tr(QStringLiteral("Save"), QStringLiteral("Guardar")), esperado);
        QCOMPARE(textoIdioma(QStringLiteral("Save"), QStringLiteral("Guardar")), esperado);
        PantallaDePrueba p;
        QCOMPARE(p.titulo(), esperado);
    }

    void textoDesdeUnWidgetEsEspanol() {
        idiomaActual = QStringLiteral("es");
        PantallaDePrueba p;
        QCOMPARE(p.titulo(), QStringLiteral("Guardar"));
        QCOMPARE(p.tituloGlobal(), QStringLiteral("Cerrar"));
    }

    // ---- roles

    void roles_data() {
        QTest::addColumn<QString>("rol");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("superAdmin");
        QTest::addColumn<bool>("edita");
        // The rights are nested: a super admin is also an admin, and both can edit, while an
        // editor has no admin right. Names are matched exactly, so "admin" and "Admin " get
        // nothing, like an unknown or empty role.
        QTest::newRow("Super Admin") << "Super Admin" << true << true << true;
        QTest::newRow("Admin") << "Admin" << true << false << true;
        QTest::newRow("Editor") << "Editor" << false << false << true;
        QTest::newRow("admin lower") << "admin" << false << false << false;
        QTest::newRow("Admin blank") << "Admin " << false << false << false;
        QTest::newRow("super admin lower") << "super admin" << false << false << false;
        QTest::newRow("editor lower") << "editor" << false << false << false;
        QTest::newRow("Material Handler") << "Material Handler" << false << false << false;
        QTest::newRow("Operator") << "Operator" << false << false << false;
        QTest::newRow("Mechanic") << "Mechanic" << false << false << false;
        QTest::newRow("QC") << "QC" << false << false << false;
        QTest::newRow("Viewer") << "Viewer" << false << false << false;
        QTest::newRow("empty") << "" << false << false << false;
    }
    void roles() {
        QFETCH(QString, rol);
        QFETCH(bool, admin);
        QFETCH(bool, superAdmin);
        QFETCH(bool, edita);
        QCOMPARE(esAdminRol(rol), admin);
        QCOMPARE(esSuperAdminRol(rol), superAdmin);
        QCOMPARE(puedeEditarRol(rol), edita);
    }

    // ---- session

    void inactividadEnElLimite() {
        Sesion::iniciar();
        QVERIFY(sesionActiva);
        QVERIFY(temporizadorSesion && temporizadorSesion->isActive());
        // The check runs each 20 seconds, so outside a test a session can last up to about that
        // much longer than the idle limit.
        QCOMPARE(temporizadorSesion->interval(), 20000);
        usuarioActual = QStringLiteral("ana");
        // The limit itself still counts as active: 600,000 ms idle keeps the session and 600,001
        // ms ends it. A comparison with >= instead of > would fail here.
        reloj::avanzarPrueba(10 * 60 * 1000); // exactly ten minutes
        Sesion::revisarInactividad();
        QVERIFY(sesionActiva);
        QCOMPARE(usuarioActual, QStringLiteral("ana"));
        reloj::avanzarPrueba(1);
        Sesion::revisarInactividad();
        QVERIFY(!sesionActiva);
        // Ending the session by idleness clears the user and drops the timer as well as the flag,
        // so no check goes on running for a closed session.
        QVERIFY(usuarioActual.isEmpty());
        QVERIFY(!temporizadorSesion);
    }

    // Checks the link from the timer to the idle check, which the previous test calls by hand.
    void elTemporizadorLlamaALaRevision() {
        Sesion::iniciar();
        reloj::avanzarPrueba(10 * 60 * 1000 + 1);
        // Emits the timer's signal through the meta-object, since the real one would come after 20
        // seconds. The clock already stands one millisecond past the limit, so this single signal
        // must end the session.
        QVERIFY(QMetaObject::invokeMethod(temporizadorSesion.get(), "timeout"));
        QTRY_VERIFY(!sesionActiva);
        // A new sign-in starts a new timer; a second start replaces it.
        Sesion::iniciar();
        QTimer* primero = temporizadorSesion.get();
        QVERIFY(primero && primero->isActive());
        Sesion::iniciar();
        QVERIFY(temporizadorSesion && temporizadorSesion->isActive());
        // No timer may hang from the application object: the session timer belongs to its smart
        // pointer, so that replacing it destroys the old one instead of leaving two running.
        QCOMPARE(QCoreApplication::instance()->findChildren<QTimer*>().size(), 0);
    }

    // Idle time must be measured on the monotonic clock. The wall clock is moved both forward and
    // back here, as a change to summer time or a corrected clock would do.
    void unCambioDeHoraNoCierraLaSesion() {
        // The test clock takes microseconds, hence the factor 1000 on the milliseconds that
        // QDateTime gives.
        reloj::fijarAhoraPrueba(QDateTime(QDate(2026, 3, 8), QTime(1, 59)).toMSecsSinceEpoch() * 1000);
        Sesion::iniciar();
        // The wall clock now reads two hours later, far beyond ten minutes, but the monotonic
        // clock has not moved, so the session stays.
        reloj::fijarAhoraPrueba(QDateTime(QDate(2026, 3, 8), QTime(4, 0)).toMSecsSinceEpoch() * 1000);
        Sesion::revisarInactividad();
        QVERIFY(sesionActiva);
        // Sets the last touch again, so the idle count below starts from zero.
        Sesion::tocar();
        reloj::avanzarPrueba(9 * 60 * 1000);
        reloj::fijarAhoraPrueba(QDateTime(QDate(2026, 3, 8), QTime(1, 0)).toMSecsSinceEpoch() * 1000);
        Sesion::revisarInactividad();
        QVERIFY(sesionActiva);
        // Nine minutes plus 60,001 ms makes 600,001 ms since the touch, just past the limit. The
        // session ends although the wall clock reads earlier than at the touch.
        reloj::avanzarPrueba(60 * 1000 + 1);
        Sesion::revisarInactividad();
        QVERIFY(!sesionActiva);
    }

    // Input is watched to keep a session alive, but a click before signing in must leave the last
    // touch alone, and watching must not swallow the click in either case.
    void unToqueSinSesionNoCuenta() {
        // With an identifier already set, MyApp opens on the login screen; without one it would
        // ask for the company first.
        empresaIdActual = QStringLiteral("planta");
        MyApp* raiz = abrirVentana();
        QVERIFY(raiz);
        auto* boton = new QPushButton(QStringLiteral("x"), navegador()->actual());
        boton->setGeometry(10, 10, 80, 30);
        boton->show();
        int pulsados = 0;
        connect(boton, &QPushButton::clicked, this, [&] { ++pulsados; });

        const qint64 antes = Sesion::ultimoToque;
        reloj::avanzarPrueba(5000);
        QTest::mouseClick(boton, Qt::LeftButton);
        QCOMPARE(Sesion::ultimoToque, antes);
        QCOMPARE(pulsados, 1);

        Sesion::iniciar();
        // The clock moves between the start and the click, so the equality below can hold only if
        // the click itself updated the touch and not the start of the session.
        reloj::avanzarPrueba(7000);
        QTest::mouseClick(boton, Qt::LeftButton);
        QCOMPARE(Sesion::ultimoToque, reloj::monotonicoMs());
        QCOMPARE(pulsados, 2); // the press still reaches its target

        // Inside a dialog too.
        auto* d = new Dialogo(QStringLiteral("t"));
        auto r = std::make_shared<Resultado>();
        esperarDialogo(d, r);
        reloj::avanzarPrueba(3000);
        // The press lands on the card and not on the barrier around it, so it counts as activity
        // and leaves the dialog open.
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(Sesion::ultimoToque, reloj::monotonicoMs());
        QVERIFY(!r->listo);
        // Closing the session also closes the open dialog. This lets the waiting coroutine finish
        // before the test ends.
        Sesion::cerrar();
        QTRY_VERIFY(r->listo);
    }

    // A logout must leave nothing of the previous user on screen: pushed screens and dialogs go,
    // their waiters are released, and a fresh login screen takes the place of the old one.
    void cerrarLimpiaPantallasYDialogos() {
        empresaIdActual = QStringLiteral("planta");
        MyApp* raiz = abrirVentana();
        QVERIFY(raiz);
        // A QPointer turns null when its object is destroyed, so the checks at the end can tell
        // real deletion from mere hiding.
        QPointer<QWidget> entrada = navegador()->actual();
        QVERIFY(qobject_cast<PantallaLogin*>(entrada));

        idiomaActual = QStringLiteral("es");
        Sesion::iniciar();
        usuarioActual = QStringLiteral("ana");
        maquinaOperador = QStringLiteral("M-01");

        QPointer<QWidget> detalle = new QWidget;
        auto rp = std::make_shared<Resultado>();
        esperarPantalla(RutaAnimada(detalle), rp);
        QCOMPARE(navegador()->pantallas().size(), 2);
        QVERIFY(estaMostrada(detalle));

        QPointer<Dialogo> d1 = new Dialogo(QStringLiteral("uno"));
        // The second argument makes this dialog ignore Esc and the barrier. A logout must close it
        // all the same.
        QPointer<Dialogo> d2 = new Dialogo(QStringLiteral("dos"), false);
        auto r1 = std::make_shared<Resultado>();
        auto r2 = std::make_shared<Resultado>();
        esperarDialogo(d1, r1);
        esperarDialogo(d2, r2);
        QCOMPARE(raiz->capaDialogos()->abiertos().size(), 2);
        // While a dialog is open the screens beneath are disabled, which keeps keyboard and mouse
        // away from them.
        QVERIFY(!raiz->navegador()->isEnabled());

        Sesion::cerrar();

        QCOMPARE(navegador()->pantallas().size(), 1);
        QVERIFY(qobject_cast<PantallaLogin*>(navegador()->actual()));
        // The login screen is a new one, so nothing typed in the first can remain.
        QVERIFY(navegador()->actual() != entrada.data());
        QVERIFY(!estaMostrada(detalle));
        QVERIFY(raiz->capaDialogos()->abiertos().isEmpty());
        QVERIFY(raiz->navegador()->isEnabled());
        // The screens and the dialog layer change within the call, but the waiting coroutines and
        // the deletions finish later in the event loop, hence the polling.
        QTRY_VERIFY(r1->listo && r2->listo && rp->listo);
        QVERIFY(!r1->valor && !r2->valor);
        QTRY_VERIFY(!entrada && !detalle && !d1 && !d2);
        // Language and company belong to the device and outlive the session. The user and the
        // operator's machine belong to the session and are cleared.
        QCOMPARE(idiomaActual, QStringLiteral("es"));
        QCOMPARE(empresaIdActual, QStringLiteral("planta"));
        QVERIFY(usuarioActual.isEmpty() && maquinaOperador.isEmpty() && !sesionActiva && !temporizadorSesion);
    }

    // With no MyApp there is no navigator or dialog layer to clean, and closing must still end the
    // session without relying on them.
    void cerrarSinVentanaSoloTerminaLaSesion() {
        Sesion::iniciar();
        usuarioActual = QStringLiteral("ana");
        Sesion::cerrar();
        QVERIFY(!sesionActiva && usuarioActual.isEmpty());
    }

    // ---- dialogs

    void barreraYEscape_data() {
        QTest::addColumn<bool>("descartable");
        QTest::addColumn<QString>("gesto");
        QTest::addColumn<bool>("cierra");
        // Esc and the barrier close a dismissable dialog; a press on the card does not. For a
        // fixed dialog both gestures must have no effect.
        QTest::newRow("Esc closes") << true << "esc" << true;
        QTest::newRow("barrier closes") << true << "barrera" << true;
        QTest::newRow("card keeps") << true << "tarjeta" << false;
        QTest::newRow("Esc on a fixed dialog") << false << "esc" << false;
        QTest::newRow("barrier on a fixed dialog") << false << "barrera" << false;
    }
    void barreraYEscape() {
        QFETCH(bool, descartable);
        QFETCH(QString, gesto);
        QFETCH(bool, cierra);
        empresaIdActual = QStringLiteral("planta");
        MyApp* raiz = abrirVentana();
        QVERIFY(raiz);
        auto* d = new Dialogo(QStringLiteral("t"), descartable);
        auto* campo = new QLineEdit;
        d->cuerpo()->addWidget(campo);
        auto r = std::make_shared<Resultado>();
        esperarDialogo(d, r);
        QVERIFY(!raiz->navegador()->isEnabled());
        // The field in the body gets the focus by itself, and polling allows for the time that
        // takes. Esc is then typed into it, which shows that the key works from a child and not
        // just from the card.
        QTRY_VERIFY(campo->hasFocus());
        // Each dialog sits inside its own barrier, the widget that covers the window. The point
        // (3, 3) is in its corner, away from the card.
        QWidget* barrera = d->parentWidget();
        if (gesto == QLatin1String("esc")) QTest::keyClick(campo, Qt::Key_Escape);
        else if (gesto == QLatin1String("barrera")) QTest::mouseClick(barrera, Qt::LeftButton, {}, QPoint(3, 3));
        else QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(d->width() / 2, 4));
        if (cierra) {
            QTRY_VERIFY(r->listo);
            QVERIFY(!r->valor);
            QVERIFY(raiz->navegador()->isEnabled());
        } else {
            // Gives the event loop time to deliver a mistaken close; checked at once, the test
            // could pass before it arrived.
            QTest::qWait(20);
            QVERIFY(!r->listo);
            // A dialog that ignored the gesture must still be usable: an answer given in code
            // closes it and reaches the waiter as 42.
            d->responder(42);
            QTRY_VERIFY(r->listo);
            QCOMPARE(r->valor->toInt(), 42);
        }
    }

    void losDialogosSeApilan() {
        empresaIdActual = QStringLiteral("planta");
        MyApp* raiz = abrirVentana();
        QVERIFY(raiz);
        auto* d1 = new Dialogo(QStringLiteral("uno"));
        auto* d2 = new Dialogo(QStringLiteral("dos"));
        auto r1 = std::make_shared<Resultado>();
        auto r2 = std::make_shared<Resultado>();
        esperarDialogo(d1, r1);
        esperarDialogo(d2, r2);
        // Just the top dialog may take input. The check accepts either way of blocking the lower
        // one, by its card or by its barrier.
        QVERIFY(!d1->isEnabled() || !d1->parentWidget()->isEnabled());
        QTest::keyClick(d2, Qt::Key_Escape);
        QTRY_VERIFY(r2->listo);
        QVERIFY(!r1->listo);
        QCOMPARE(raiz->capaDialogos()->abiertos(), QList<Dialogo*>{d1});
        // With one dialog left the screens stay disabled. They come back when the last one closes,
        // so the layer must look at the remaining stack and not enable them at each close.
        QVERIFY(!raiz->navegador()->isEnabled());
        QVERIFY(d1->parentWidget()->isEnabled());
        d1->responder(QStringLiteral("ok"));
        QTRY_VERIFY(r1->listo);
        QCOMPARE(r1->valor->toString(), QStringLiteral("ok"));
        QVERIFY(raiz->navegador()->isEnabled());
    }

    // Closing the window with dialogs stacked (quitting the program with two open) answers
    // each with no answer and crashes nothing.
    void ventanaCerradaConDialogosApilados() {
        empresaIdActual = QStringLiteral("planta");
        QVERIFY(abrirVentana());
        auto r1 = std::make_shared<Resultado>();
        auto r2 = std::make_shared<Resultado>();
        esperarDialogo(new Dialogo(QStringLiteral("uno")), r1);
        esperarDialogo(new Dialogo(QStringLiteral("dos")), r2);
        // Destroys the window while both coroutines are suspended. They must still be resumed, or
        // their waiters would hang and their frames would leak.
        m_ventana.reset();
        QTRY_VERIFY(r1->listo && r2->listo);
        QVERIFY(!r1->valor && !r2->valor);
    }

    // With no window to show it in, the wait ends with no answer instead of hanging. The dialog is
    // deleted too, so callers hand it over even when it cannot be shown.
    void sinVentanaNoHayRespuesta() {
        QPointer<Dialogo> d = new Dialogo;
        auto r = std::make_shared<Resultado>();
        esperarDialogo(d, r);
        QTRY_VERIFY(r->listo);
        QVERIFY(!r->valor && !d);
    }

    // ---- navigation

    void navegacion() {
        empresaIdActual = QStringLiteral("planta");
        MyApp* raiz = abrirVentana();
        QVERIFY(raiz);
        Navegador* nav = navegador();
        QWidget* base = nav->actual();
        QPointer<QWidget> a = new QWidget;
        auto r = std::make_shared<Resultado>();
        esperarPantalla(RutaAnimada(a), r);
        QCOMPARE(nav->actual(), a.data());
        QPointer<QWidget> b = new QWidget;
        // Swaps the top screen and leaves the rest: the stack goes from base, a to base, b.
        nav->replace(RutaAnimada(b));
        // The extra parentheses keep the comma inside the braces from being read as a separator of
        // the macro's arguments.
        QCOMPARE(nav->pantallas(), (QList<QWidget*>{base, b}));
        QVERIFY(!estaMostrada(a));
        QTRY_VERIFY(r->listo); // the replaced screen counts as popped
        QTRY_VERIFY(!a);
        nav->pop();
        QCOMPARE(nav->pantallas(), QList<QWidget*>{base});
        QVERIFY(base->isVisible());
        QTRY_VERIFY(!b);
        nav->pop(); // never the last one
        QCOMPARE(nav->pantallas(), QList<QWidget*>{base});
    }

    void avisosEnCola() {
        empresaIdActual = QStringLiteral("planta");
        MyApp* raiz = abrirVentana();
        QVERIFY(raiz);
        // Notices are shown one at a time in the order given: "uno" appears now and "dos" waits
        // until its time is up.
        mostrarSnackBar(QStringLiteral("uno"), 80);
        mostrarSnackBar(QStringLiteral("dos"), 80);
        QCOMPARE(raiz->barraAvisos()->textoActual(), QStringLiteral("uno"));
        navegador()->replaceAll(new QWidget); // window-level: survives the screen
        QCOMPARE(raiz->barraAvisos()->textoActual(), QStringLiteral("uno"));
        QTRY_COMPARE(raiz->barraAvisos()->textoActual(), QStringLiteral("dos"));
        // An empty text means that no notice is showing, so the queue has run out.
        QTRY_COMPARE(raiz->barraAvisos()->textoActual(), QString());
    }

    // A write that failed for good is told in the window's snack bar, once however often the
    // same reason comes while it shows, in the user's language.
    void falloDeGuardadoEnLaBarra() {
        empresaIdActual = QStringLiteral("planta");
        MyApp* raiz = abrirVentana();
        QVERIFY(raiz);
        // The handler must be set once the window is open; calling an empty std::function would
        // throw.
        QVERIFY(alFallarEscritura);
        alFallarEscritura(QStringLiteral("database or disk is full"));
        alFallarEscritura(QStringLiteral("database or disk is full"));
        QCOMPARE(raiz->barraAvisos()->textoActual(), QStringLiteral("A change could not be saved: database or disk is full"));
        // The second call with the same reason was dropped and not queued, so one notice stands
        // for both.
        QCOMPARE(raiz->barraAvisos()->pendientes(), 0);
        idiomaActual = QStringLiteral("es");
        alFallarEscritura(QStringLiteral("database is locked"));
        // A different reason is a new message and waits behind the first. Its text is in Spanish
        // since the language changed before this call.
        QCOMPARE(raiz->barraAvisos()->pendientes(), 1);
        // The first notice runs its full time before this one shows, so the wait is longer than
        // the macro's default of five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(raiz->barraAvisos()->textoActual(),
                                  QStringLiteral("No se pudo guardar un cambio: database is locked"), 6000);
    }

    // ---- start-up and the company identifier

    void primerArranquePideLaEmpresa() {
        QMainWindow ventana;
        QVERIFY(app::main(ventana));
        // The store opens asynchronously, so app::main returns before the shell is in place and
        // the central widget has to be polled for.
        QTRY_VERIFY(qobject_cast<MyApp*>(ventana.centralWidget()));
        QCOMPARE(ventana.windowTitle(), QStringLiteral("Dravont Materials"));
        QVERIFY(empresaIdActual.isEmpty());
        auto* pantalla = qobject_cast<PantallaEmpresaInicial*>(navegador()->actual());
        QVERIFY(pantalla);
        // Blanks count as no identifier: an error shows and the key is not even created, so the
        // next start asks again.
        pantalla->campo()->setText(QStringLiteral("   "));
        pantalla->continuar();
        QVERIFY(!pantalla->error().isEmpty());
        QVERIFY(!services::registry().preferences()->contains(QStringLiteral("empresaId")));
        // The blanks around are removed before use, and the same trimmed text goes to the global
        // and to the preferences. Accepting it moves straight on to the login screen.
        pantalla->campo()->setText(QStringLiteral("  planta-norte "));
        pantalla->continuar();
        QCOMPARE(empresaIdActual, QStringLiteral("planta-norte"));
        QCOMPARE(services::registry().preferences()->text(QStringLiteral("empresaId")), QStringLiteral("planta-norte"));
        QVERIFY(qobject_cast<PantallaLogin*>(navegador()->actual()));
    }

    // An identifier that the store's id would change, or "." and "..", would let two
    // companies share data or name no company: refused, with nothing kept.
    void identificadorDeEmpresa_data() {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("guardado"); // empty: refused
        QTest::newRow("plain") << "planta" << "planta";
        // Outer blanks are trimmed and the inner one stays, as it is part of the identifier.
        QTest::newRow("blanks around") << "  planta norte " << "planta norte";
        QTest::newRow("a dash") << "a-b" << "a-b";
        QTest::newRow("a slash") << "a/b" << "";
        QTest::newRow("only a slash") << "/" << "";
        QTest::newRow("dot") << "." << "";
        QTest::newRow("dot dot") << " .. " << "";
        // Just one and two dots are refused, as names with a special meaning in paths; three dots
        // are an ordinary name.
        QTest::newRow("three dots") << "..." << "...";
        QTest::newRow("blanks") << "   " << "";
    }
    void identificadorDeEmpresa() {
        QFETCH(QString, tecleado);
        QFETCH(QString, guardado);
        // The reason and the setter must agree: an empty reason goes with an accepted identifier
        // and the other way round.
        QCOMPARE(motivoEmpresaIdInvalido(tecleado).isEmpty(), !guardado.isEmpty());
        QCOMPARE(fijarEmpresaId(tecleado), !guardado.isEmpty());
        QCOMPARE(empresaIdActual, guardado);
        // For a refused row guardado is empty, so this also checks that nothing was stored, since
        // a missing key reads as an empty text.
        QCOMPARE(services::registry().preferences()->text(QStringLiteral("empresaId")), guardado);
    }

    void pantallaInicialRechazaUnaBarra() {
        QMainWindow ventana;
        QVERIFY(app::main(ventana));
        QTRY_VERIFY(qobject_cast<MyApp*>(ventana.centralWidget()));
        auto* pantalla = qobject_cast<PantallaEmpresaInicial*>(navegador()->actual());
        QVERIFY(pantalla);
        // Both go through the same screen in turn, so the second also shows that a refusal leaves
        // the screen ready for another try.
        for (const char* malo : {"a/b", ".."}) {
            pantalla->campo()->setText(QString::fromUtf8(malo));
            pantalla->continuar();
            QCOMPARE(pantalla->error(), QStringLiteral("A company identifier cannot contain \"/\" and cannot be "
                                                       "\".\" or \"..\". Type it without them."));
            QVERIFY(empresaIdActual.isEmpty());
            QVERIFY(!services::registry().preferences()->contains(QStringLiteral("empresaId")));
            QCOMPARE(navegador()->actual(), pantalla);
        }
        // Shown at a fixed size so that the layout gives the error label its real width, on which
        // its wrapped height depends.
        ventana.resize(900, 700);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        auto* error = pantalla->findChild<QLabel*>(QStringLiteral("errorDialogo"));
        QVERIFY(error->height() >= error->heightForWidth(error->width())); // the whole message shows
        // QPixmap::save does not create folders, so the folder must exist first. The picture is
        // for people to look at; no check depends on it.
        QDir().mkpath(QStringLiteral(DRAVONT_ARTIFACTS));
        ventana.grab().save(QStringLiteral(DRAVONT_ARTIFACTS "/empresa-rechazada.png"));
    }

    // A settings file made on this start: the first screen says whose passwords it holds.
    void pantallaInicialNombraElArchivoNuevo() {
        services::DeploymentSettings d = services::registry().deployment();
        d.sourceFile = QStringLiteral("/tmp/dravont-prueba/deployment.conf");
        d.createdOnThisStart = true;
        // Must come before the start, because the screen decides on its note while it is being
        // built.
        services::registry().setDeployment(d);
        QMainWindow ventana;
        QVERIFY(app::main(ventana));
        QTRY_VERIFY(qobject_cast<MyApp*>(ventana.centralWidget()));
        auto* pantalla = qobject_cast<PantallaEmpresaInicial*>(navegador()->actual());
        QVERIFY(pantalla);
        auto* nota = pantalla->findChild<QLabel*>(QStringLiteral("notaAjustesNuevos"));
        QVERIFY(nota);
        QVERIFY(nota->text().contains(d.sourceFile));
        QVERIFY(nota->text().contains(QLatin1String("only if this device is the first to start the company")));
        QVERIFY(nota->text().contains(QLatin1String("A plant copies one settings file to all its devices.")));
        ventana.resize(900, 700);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        QDir().mkpath(QStringLiteral(DRAVONT_ARTIFACTS));
        ventana.grab().save(QStringLiteral(DRAVONT_ARTIFACTS "/primer-arranque.png"));
        // Without a new file, no note.
        d.createdOnThisStart = false;
        services::registry().setDeployment(d);
        PantallaEmpresaInicial otra;
        // The label is not created at all, rather than created and hidden, as findChild would find
        // a hidden one too.
        QVERIFY(!otra.findChild<QLabel*>(QStringLiteral("notaAjustesNuevos")));
    }

    void arranqueConEmpresaGuardada() {
        // Stored before app::main, this stands for a device that has run before: the start reads
        // it into empresaIdActual and goes straight to the login screen.
        services::registry().preferences()->setText(QStringLiteral("empresaId"), QStringLiteral("p1"));
        QMainWindow ventana;
        QVERIFY(app::main(ventana));
        QTRY_VERIFY(qobject_cast<MyApp*>(ventana.centralWidget()));
        QCOMPARE(empresaIdActual, QStringLiteral("p1"));
        QVERIFY(qobject_cast<PantallaLogin*>(navegador()->actual()));
    }

    // A store that does not open: a short message and the reason apart; "Try again" goes on
    // once it opens.
    void arranqueFallidoSeMuestra() {
        // The start itself still returns true. A store that fails to open is reported by the
        // screen put in the window.
        m_core->error = QStringLiteral("The store could not be opened.");
        QMainWindow ventana;
        QVERIFY(app::main(ventana));
        QTRY_VERIFY(qobject_cast<PantallaSinAlmacen*>(ventana.centralWidget()));
        auto* p = qobject_cast<PantallaSinAlmacen*>(ventana.centralWidget());
        QCOMPARE(p->findChild<QLabel*>(QStringLiteral("mensajeSinAlmacen"))->text(),
                 QStringLiteral("The plant's store cannot be reached."));
        auto* razon = p->findChild<QLabel*>(QStringLiteral("razonSinAlmacen"));
        QCOMPARE(razon->text(), QStringLiteral("The store could not be opened."));
        // The reason can be selected with the mouse, so a user can copy it into a message.
        QVERIFY(razon->textInteractionFlags() & Qt::TextSelectableByMouse);
        // The registry holds this same object, so the retry below gets an empty error and the
        // start goes on.
        m_core->error.clear();
        QPushButton* boton = nullptr;
        for (QPushButton* b : p->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Try again")) boton = b;
        QVERIFY(boton);
        boton->click();
        QTRY_VERIFY(qobject_cast<MyApp*>(ventana.centralWidget()));
        QVERIFY(qobject_cast<PantallaEmpresaInicial*>(navegador()->actual()));
    }

    void opcionEmpresa_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("id");
        QTest::newRow("none") << QStringList{"app"} << "";
        // The value may follow as its own argument or be joined with "=", after other options too,
        // and inner blanks are kept: "--empresa=p 7" gives "p 7". An option at the end with no
        // value gives an empty text, the same as no option.
        QTest::newRow("separate") << QStringList{"app", "--empresa", "p9"} << "p9";
        QTest::newRow("joined") << QStringList{"app", "--config", "x.conf", "--empresa=p 7"} << "p 7";
        QTest::newRow("missing value") << QStringList{"app", "--empresa"} << "";
    }
    void opcionEmpresa() {
        QFETCH(QStringList, args);
        QFETCH(QString, id);
        QCOMPARE(empresaDeArgumentos(args), id);
    }

    // ---- company title

    void tituloDeLaEmpresa_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("empty") << "" << "DRAVONT MATERIALS";
        QTest::newRow("blanks") << "   " << "DRAVONT MATERIALS";
        // Upper case must follow Unicode and not just ASCII, so that "á" becomes "Á".
        QTest::newRow("trimmed and upper") << "  Plásticos del Norte " << "PLÁSTICOS DEL NORTE";
        // QString::trimmed does not count U+FEFF as a blank, so the mark has to be removed on its
        // own.
        QTest::newRow("byte order mark") << QString(QChar(0xFEFF)) + "acme" << "ACME";
    }
    void tituloDeLaEmpresa() {
        QFETCH(QString, nombre);
        QFETCH(QString, titulo);
        nombreEmpresaActual = nombre;
        QCOMPARE(nombreEmpresaTitulo(), titulo);
    }

    // ---- shared parts

    void filaDeDetalle() {
        // An empty value gives a widget of zero size with no labels, so the row takes no height in
        // a layout. The widgets have no parent here, hence the unique_ptr.
        std::unique_ptr<QWidget> vacia(partes::_fila(QStringLiteral("Lot"), QString()));
        QCOMPARE(vacia->minimumSize(), QSize(0, 0));
        QCOMPARE(vacia->maximumSize(), QSize(0, 0));
        QVERIFY(vacia->findChildren<QLabel*>().isEmpty());
        // One blank is not empty: the row appears and shows the value untrimmed.
        std::unique_ptr<QWidget> blanco(partes::_fila(QStringLiteral("Lot"), QStringLiteral(" ")));
        auto* valor = blanco->findChild<QLabel*>(QStringLiteral("valorFila"));
        auto* etiqueta = blanco->findChild<QLabel*>(QStringLiteral("etiquetaFila"));
        QVERIFY(valor && etiqueta);
        QCOMPARE(valor->text(), QStringLiteral(" "));
        // The label column has a fixed width, which makes the values line up from row to row.
        QCOMPARE(etiqueta->width(), 130);
        QVERIFY(blanco->sizeHint().height() > 10);
    }

    // The search field of the list tabs: the clear button only while there is text; it empties it.
    void campoDeBusqueda() {
        QWidget caja;
        auto* campo = new CampoBusqueda(QStringLiteral("busquedaX"), QStringLiteral("Search..."), &caja);
        caja.show();
        QCOMPARE(campo->objectName(), QStringLiteral("busquedaX"));
        QCOMPARE(campo->placeholderText(), QStringLiteral("Search..."));
        // isVisibleTo asks whether the button itself is hidden, without depending on the window
        // having appeared yet.
        QVERIFY(!campo->botonBorrar()->isVisibleTo(&caja));
        QStringList vistos;
        connect(campo, &QLineEdit::textChanged, [&](const QString& t) { vistos << t; });
        QTest::keyClicks(campo, QStringLiteral("ab"));
        QVERIFY(campo->botonBorrar()->isVisibleTo(&caja));
        QTest::mouseClick(campo->botonBorrar(), Qt::LeftButton);
        QCOMPARE(campo->text(), QString());
        QVERIFY(!campo->botonBorrar()->isVisibleTo(&caja));
        // One signal for each change: "a", "ab" and a single empty text for the clear button, so a
        // list that filters on this signal refreshes once when it is emptied.
        QCOMPARE(vistos, (QStringList{QStringLiteral("a"), QStringLiteral("ab"), QString()}));
    }

    // The filter chips: counts in the chips' texts when given, only the chosen chip checked, and a
    // click tells the owner which filter was chosen.
    void filaDeChips() {
        const QStringList filtros{QStringLiteral("All"), QStringLiteral("Pending"), QStringLiteral("Running"),
                                  QStringLiteral("Completed"), QStringLiteral("Canceled")};
        FilaChips fila(QStringLiteral("chipsX"), filtros);
        QVERIFY(fila.findChild<QWidget*>(QStringLiteral("chipsX")));
        QCOMPARE(fila.chips().size(), 5);
        // Puts the chips' texts in one list with "*" after the checked ones, so one comparison
        // covers texts, order and selection.
        const auto textos = [&] {
            QStringList r;
            for (QPushButton* b : fila.chips())
                r << b->text() + (b->isChecked() ? QStringLiteral("*") : QString());
            return r;
        };
        // Counts are matched to filters by position, so 4 goes to "Running", the third. A count of
        // zero is shown as well.
        fila.mostrar(QStringLiteral("Running"), {7, 2, 4, 1, 0});
        QCOMPARE(textos(), (QStringList{QStringLiteral("All (7)"), QStringLiteral("Pending (2)"),
                                        QStringLiteral("Running (4)*"), QStringLiteral("Completed (1)"),
                                        QStringLiteral("Canceled (0)")}));
        QStringList elegidos;
        connect(&fila, &FilaChips::elegido, [&](const QString& f) { elegidos << f; });
        fila.chips().at(1)->click();
        // The signal carries the plain filter name and not the chip's text "Pending (2)", so the
        // owner can compare it directly.
        QCOMPARE(elegidos, QStringList{QStringLiteral("Pending")});
        // The owner answers a choice by calling mostrar again. The old counts must be replaced and
        // not added to, giving "Pending (3)".
        fila.mostrar(QStringLiteral("Pending"), {8, 3, 4, 1, 0});
        QCOMPARE(textos(), (QStringList{QStringLiteral("All (8)"), QStringLiteral("Pending (3)*"),
                                        QStringLiteral("Running (4)"), QStringLiteral("Completed (1)"),
                                        QStringLiteral("Canceled (0)")}));
        // Without counts the chips keep their texts; a filter no chip has checks none.
        FilaChips simple(QStringLiteral("chipsY"), filtros);
        simple.mostrar(QStringLiteral("Other"));
        QStringList sinCuentas;
        for (QPushButton* b : simple.chips()) {
            QVERIFY(!b->isChecked());
            sinCuentas << b->text();
        }
        QCOMPARE(sinCuentas, filtros);
    }

    void tirasDeFotos_data() {
        QTest::addColumn<int>("fotos");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("agregar");
        QTest::addColumn<bool>("sinFotos");
        // A strip holds up to three photos: the add tile is there while it is editable and has
        // fewer. The "no photos" text is for an empty read-only strip, since an empty editable one
        // shows the tile instead.
        for (int n = 0; n <= 3; ++n) {
            QTest::addRow("%d editable", n) << n << true << (n < 3) << false;
            QTest::addRow("%d read-only", n) << n << false << false << (n == 0);
        }
    }
    void tirasDeFotos() {
        QFETCH(int, fotos);
        QFETCH(bool, editable);
        QFETCH(bool, agregar);
        QFETCH(bool, sinFotos);
        idiomaActual = QStringLiteral("es");
        auto lista = std::make_shared<QList<QByteArray>>();
        for (int i = 0; i < fotos; ++i) lista->append(png(100 + i, 60));
        int agregados = 0;
        // The strip reports a wish to add and leaves the work to its owner, so one click means one
        // call and an unchanged list.
        SeccionFotos tira(lista, editable, [&] { ++agregados; }, [](int) {});
        QCOMPARE(tira.findChildren<QToolButton*>(QStringLiteral("miniaturaFoto")).size(), fotos);
        auto* tile = tira.findChild<QPushButton*>(QStringLiteral("agregarFoto"));
        QCOMPARE(tile != nullptr, agregar);
        auto* texto = tira.findChild<QLabel*>(QStringLiteral("sinFotos"));
        QCOMPARE(texto != nullptr, sinFotos);
        if (texto) QCOMPARE(texto->text(), QStringLiteral("Sin fotos"));
        if (tile) {
            tile->click();
            QCOMPARE(agregados, 1);
        }
        QCOMPARE(lista->size(), fotos); // the strip never changes the list
    }

    void visorQuitaSuFoto_data() {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("cambio");
        // The index the owner is asked to remove, or -1 when it must not be asked at all.
        QTest::addColumn<int>("quitada");
        QTest::newRow("unchanged") << true << "none" << 1;
        // The second photo is open, at index 1. With the one before it gone it moves to index 0,
        // so the request must say 0; the old index would remove the blue photo instead.
        QTest::newRow("earlier photo removed") << true << "earlier" << 0;
        // When the open photo has left the list, the blue one slides into index 1. Asking to
        // remove index 1 would then delete a photo the user never saw.
        QTest::newRow("photo itself gone") << true << "gone" << -1;
        QTest::newRow("list emptied") << true << "empty" << -1;
        QTest::newRow("read-only") << false << "none" << -1;
    }
    void visorQuitaSuFoto() {
        QFETCH(bool, editable);
        QFETCH(QString, cambio);
        QFETCH(int, quitada);
        empresaIdActual = QStringLiteral("planta");
        MyApp* raiz = abrirVentana();
        QVERIFY(raiz);
        // Three pictures with different bytes, so that the viewer's photo can still be recognised
        // after the list shifts. The list is shared with the strip, so changes made by the test
        // are seen there.
        auto lista = std::make_shared<QList<QByteArray>>(
            QList<QByteArray>{png(10, 10, Qt::red), png(12, 12, Qt::green), png(14, 14, Qt::blue)});
        QList<int> pedidos;
        // Records the requests without carrying them out; the final comparison thus checks the
        // number of calls as well as the index.
        auto* tira = new SeccionFotos(lista, editable, [] {}, [&](int i) { pedidos.append(i); });
        auto* pantalla = new QWidget;
        auto* l = new QVBoxLayout(pantalla);
        l->addWidget(tira);
        l->addWidget(new SeccionFotos(std::make_shared<QList<QByteArray>>(), true, [] {}, [](int) {}));
        l->addWidget(partes::_fila(QStringLiteral("Supplier"), QStringLiteral("Resinas del Bajío, a long value that wraps onto a second line when the window is narrow enough to need it")));
        l->addStretch(1);
        navegador()->push(RutaAnimada(pantalla));
        tira->findChildren<QToolButton*>(QStringLiteral("miniaturaFoto")).at(1)->click();
        QTRY_COMPARE(raiz->capaDialogos()->abiertos().size(), 1);
        Dialogo* visor = raiz->capaDialogos()->abiertos().constFirst();
        QVERIFY(visor->findChild<QLabel*>(QStringLiteral("fotoVisor")));
        auto* quitar = visor->findChild<QPushButton*>(QStringLiteral("quitarFoto"));
        QCOMPARE(quitar != nullptr, editable);
        // One row is enough for the picture. The wait lets the window finish drawing before it is
        // grabbed.
        if (QByteArray(QTest::currentDataTag()) == "unchanged") {
            QTest::qWait(400);
            QDir().mkpath(QStringLiteral(DRAVONT_ARTIFACTS));
            m_ventana->grab().save(QStringLiteral(DRAVONT_ARTIFACTS "/visor.png"));
        }
        // These changes happen while the viewer is open, so an index remembered when it opened is
        // out of date.
        if (cambio == QLatin1String("earlier")) lista->removeAt(0);
        if (cambio == QLatin1String("gone")) lista->removeAt(1);
        if (cambio == QLatin1String("empty")) lista->clear();
        if (quitar) quitar->click();
        else QTest::keyClick(visor, Qt::Key_Escape);
        QTRY_VERIFY(raiz->capaDialogos()->abiertos().isEmpty());
        // Leaves time for a request that comes after the dialog has closed, so that a late or
        // second one would be caught.
        QTest::qWait(10);
        QCOMPARE(pedidos, quitada >= 0 ? QList<int>{quitada} : QList<int>{});
    }

    // ---- printed blocks

    void bloquesPdf_data() {
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("no company name") << "" << "DRAVONT MATERIALS";
        QTest::newRow("company name") << " Plásticos Norte " << "PLÁSTICOS NORTE";
    }
    void bloquesPdf() {
        QFETCH(QString, empresa);
        QFETCH(QString, titulo);
        // The banner takes the company title from this global, so it has to be set before the
        // blocks are built.
        nombreEmpresaActual = empresa;
        pdf::Documento doc(QStringLiteral("Production sheet"));
        doc.agregar(pdf::_bannerPdf(QStringLiteral("PRODUCTION SHEET")));
        doc.agregar(pdf::_campoPdf(QStringLiteral("Machine"), QStringLiteral("INY-07")));
        doc.agregar(pdf::_campoPdf(QStringLiteral("Order"), QStringLiteral("4471")));
        // Unlike a detail row on screen, a printed field with an empty value keeps its label.
        doc.agregar(pdf::_campoPdf(QStringLiteral("Empty"), QString()));
        const QByteArray bytes = doc.terminar();
        QVERIFY(bytes.startsWith("%PDF"));
        const QString texto = pdfATexto(bytes, m_dir.path());
        const QStringList partes{titulo, QStringLiteral("PRODUCTION SHEET"), QStringLiteral("Machine"),
                                 QStringLiteral("INY-07"), QStringLiteral("Order"), QStringLiteral("4471"),
                                 QStringLiteral("Empty")};
        // Each search starts after the end of the previous match, so the texts must come in this
        // order and one piece of text cannot serve two of them.
        qsizetype desde = 0;
        for (const QString& p : partes) {
            const qsizetype i = texto.indexOf(p, desde);
            QVERIFY2(i >= 0, qPrintable(p + QStringLiteral(" missing or out of order in:\n") + texto));
            desde = i + p.size();
        }
        // Label and value stand on one line.
        QVERIFY(texto.contains(QRegularExpression(QStringLiteral("Machine\\s+INY-07"))));
        QDir().mkpath(QStringLiteral(DRAVONT_ARTIFACTS));
        QFile f(QStringLiteral(DRAVONT_ARTIFACTS "/bloques.pdf"));
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }

    // Rows that do not fit on a page go on to a new one; a few rows stay on one page.
    void unaPaginaNuevaCuandoNoCabe_data() {
        QTest::addColumn<int>("filas");
        // Just a lower bound for long documents, as how many rows fit on a page depends on fonts
        // and margins.
        QTest::addColumn<int>("paginas"); // at least
        QTest::newRow("3 rows") << 3 << 1;
        QTest::newRow("60 rows") << 60 << 2;
    }
    void unaPaginaNuevaCuandoNoCabe() {
        QFETCH(int, filas);
        QFETCH(int, paginas);
        pdf::Documento doc;
        for (int i = 0; i < filas; ++i) doc.agregar(pdf::_campoPdf(QStringLiteral("Row"), QString::number(i)));
        const QByteArray bytes = doc.terminar();
        const int contadas = paginasPdf(bytes, m_dir.path());
        // A short document must have exactly one page, so a blank page added at the end would
        // fail. A count of 0, from an unreadable PDF, fails in both branches.
        if (paginas == 1) QCOMPARE(contadas, 1);
        else QVERIFY2(contadas >= paginas, qPrintable(QString::number(contadas)));
        // The last row made it, on the last page.
        const QStringList hojas = pdfATexto(bytes, m_dir.path()).split(QChar('\f'), Qt::SkipEmptyParts);
        // pdftotext ends each page with a form feed, so the last piece is the last page. For 60
        // rows it must hold "59", which shows that the break lost no rows at the end.
        QVERIFY(!hojas.isEmpty() && hojas.constLast().contains(QString::number(filas - 1)));
    }
};

int ejecutarPruebasEmpresa(int argc, char** argv);
int ejecutarPruebasEmpresaServidor(int argc, char** argv);

int main(int argc, char** argv) {
    // Must exist before any widget, and there can be just one in a process, so it is made here and
    // not in the test runners.
    QApplication app(argc, argv);
    TestShell shell;
    int r = QTest::qExec(&shell, argc, argv);
    // Joined with |= so that all three run even after a failure and the exit code is zero when
    // each returned zero. It is no longer a count of failures: 1 and 2 give 3, but 1 and 1 give 1.
    r |= ejecutarPruebasEmpresa(argc, argv);
    r |= ejecutarPruebasEmpresaServidor(argc, argv);
    return r;
}
#include "test_shell.moc"

