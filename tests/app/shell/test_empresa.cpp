// Company name and logo against a real store (SQLite in a temporary folder).
#include <top/app.h>
#include <cloud/nube.h>
#include <model/listas.h>
#include <model/reloj.h>
#include <shell/dialogos.h>
#include <shell/empresa.h>
#include <shell/idioma.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/partes.h>
#include <shell/sesion.h>
#include <shell/snackbar.h>
#include <shell/cuentasiniciales.h>
#include <cloud/plazo.h>
#include <cloud/sync.h>

#include <docstore/completion.h>

#include <comun/imagen.h>

#include <docstore/storeprovider.h>
#include <services/imagepicker.h>
#include <services/preferences.h>
#include <services/registry.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QPointer>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using docstore::Map;
using docstore::Value;

namespace {

using prueba::png;

// A readable picture of exactly n bytes (a PNG with padding after its end).
QByteArray pictureOfSize(qsizetype n) {
    // The real picture comes first and zero bytes fill the rest. A PNG reader stops at the
    // picture's end chunk, so the padding changes the size and not the image. n must be at least
    // the size of the 8x8 picture: below that the padding is empty and the result is longer than
    // n.
    QByteArray b = png(8, 8);
    b.append(QByteArray(n - b.size(), '\0'));
    return b;
}

// Gives an empty text for null or for a widget that is not a QLabel, so a header of another type
// shows up as a failed comparison and not as a crash.
QString textOf(QWidget* w) {
    auto* l = qobject_cast<QLabel*>(w);
    return l ? l->text() : QString();
}

// The image picker while the person still has the file dialog open: it answers when told.
class PickerEnEspera final : public services::ImagePicker {
public:
    // The test completes this member while pickImage waits on its own copy, so the two must stand
    // for the same completion. The copy lives in the coroutine, which therefore doesn't go back to
    // the picker object after it is suspended.
    docstore::Completion<std::optional<QByteArray>> respuesta;
    // Raised before the wait starts. A QCoro task runs at once up to its first suspension, so a
    // test can check for 1 right after starting the upload, without running the event loop.
    int pedidos = 0;
    QCoro::Task<std::optional<QByteArray>> pickImage(int, int) override {
        ++pedidos;
        const docstore::Completion<std::optional<QByteArray>> r = respuesta;
        co_return co_await r;
    }
};

// Another program holding the store's write lock, so that writes wait for it.
class BloqueoAlmacen {
public:
    // Qt keeps its database connections in one list by name. The object's address in the name
    // keeps this connection apart from the store's own and from another lock alive at the same
    // time.
    explicit BloqueoAlmacen(const QString& archivo) : m_nombre(QStringLiteral("bloqueo%1").arg(quintptr(this))) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nombre);
        db.setDatabaseName(archivo);
        // BEGIN EXCLUSIVE takes the lock right here, where a plain BEGIN would wait for the first
        // statement that needs it. ok() is true only if both the opening and the lock succeeded,
        // so a test checks it before relying on writes being held up.
        m_ok = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~BloqueoAlmacen() { soltar(); }
    bool ok() const { return m_ok; }
    // Can be called more than once: the name is emptied at the end, and an empty name means there
    // is nothing left to release. A test can therefore let go early and the destructor still runs
    // without harm.
    void soltar() {
        if (m_nombre.isEmpty()) return;
        {
            // The inner block makes this handle go out of scope before removeDatabase. Qt warns
            // that the connection is still in use if a QSqlDatabase or a query on it is alive at
            // that moment.
            QSqlDatabase db = QSqlDatabase::database(m_nombre);
            QSqlQuery(db).exec(QStringLiteral("COMMIT"));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_nombre);
        m_nombre.clear();
    }

private:
    QString m_nombre;
    bool m_ok = false;
};

} // namespace

// Runs each data row against its own store. init() builds the provider, the picker and the
// preferences and puts them in the service registry; a case then writes documents directly with
// escribir(), drives the widgets or the logo section, and checks both the notice on screen and
// what leer() finds stored. Cases that need a session open the real window first; the others
// create the header widgets alone. cleanup() takes it all down in the opposite direction, widgets
// before store.
class TestEmpresa : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<docstore::StoreProvider> m_provider;
    std::shared_ptr<services::ScriptedImagePicker> m_picker;
    std::unique_ptr<QMainWindow> m_ventana;
    // Owned by m_ventana, which takes it as its central widget. It is only valid while the window
    // lives, so cleanup() sets it to null together with the window.
    MyApp* m_raiz = nullptr;
    // Raised by init(), which runs before each data row and not just once per function, so every
    // row starts on a store file of its own. Other file names of a case are built from the same
    // number.
    int m_caso = 0;
    std::shared_ptr<Usuario> m_jefa; // the signed-in "Super Admin"

    std::shared_ptr<docstore::Store> store() { return m_provider->store(); }
    // Dereferenced without a check, so Nube::col must give a value here. The cases that test
    // having no company write their documents first and only then clear empresaIdActual.
    QString col(const QString& nombre) { return *Nube::col(nombre); }
    docstore::DocumentRef perfil() { return docstore::Store::doc(col(QStringLiteral("config")), idPerfilEmpresa()); }
    docstore::DocumentRef logo() { return docstore::Store::doc(col(QStringLiteral("fotos")), idLogoEmpresa()); }

    // With merge left false the map replaces the whole document. The wait ends when the store has
    // answered, so a widget created afterwards starts with the document already stored. A failed
    // check in here returns from this helper only: the case is marked as failed but goes on with
    // its next line.
    void escribir(const docstore::DocumentRef& ref, const Map& m, bool merge = false) {
        const docstore::Error e = QCoro::waitFor(store()->set(ref, m, docstore::SetOptions{merge}));
        QVERIFY2(e.ok(), qPrintable(e.message));
    }
    docstore::DocumentSnapshot leer(const docstore::DocumentRef& ref) {
        return QCoro::waitFor(store()->get(ref, docstore::Source::Server)).doc;
    }

    // The real window with a "Super Admin" signed in.
    void abrirVentana() {
        m_ventana = std::make_unique<QMainWindow>();
        m_raiz = new MyApp;
        m_ventana->setCentralWidget(m_raiz);
        m_ventana->resize(900, 700);
        m_ventana->show();
        // The list and m_jefa share one object, so a change made to the listed user is seen
        // through m_jefa too. The user is in the list and named in usuarioActual before the
        // session starts.
        m_jefa = std::make_shared<Usuario>();
        m_jefa->nombre = QStringLiteral("jefa");
        m_jefa->rol = QStringLiteral("Super Admin");
        listaUsuarios.append(m_jefa);
        usuarioActual = m_jefa->nombre;
        Sesion::iniciar();
    }
    // The logo section on a screen of the real window.
    SeccionLogoEmpresa* seccionEnVentana() {
        // Has to come first, because it creates m_jefa, which the section receives. The section is
        // a child of the screen, so the pointer returned is only borrowed and ends with the
        // window.
        abrirVentana();
        auto* pantalla = new QWidget;
        auto* s = new SeccionLogoEmpresa(m_jefa, pantalla);
        navegador()->push(RutaAnimada(pantalla));
        return s;
    }
    QList<Dialogo*> dialogos() const { return m_raiz->capaDialogos()->abiertos(); }
    QString avisoActual() const { return m_raiz ? m_raiz->barraAvisos()->textoActual() : QString(); }

private Q_SLOTS:
    void init() {
        app::reiniciarEstado();
        auto& r = services::registry();
        r.clear();
        services::DeploymentSettings d;
        // The number gives each row an empty store. The preferences file further down has a fixed
        // name instead, so its path is the same for all the cases.
        d.sqliteFile = m_dir.filePath(QStringLiteral("store%1.sqlite").arg(++m_caso));
        m_provider = std::make_shared<docstore::StoreProvider>(d);
        // The same provider is registered in both roles, so the code under test and the helpers
        // here work on one store.
        r.registerDocumentStore(m_provider);
        r.registerStoreCore(m_provider);
        m_picker = std::make_shared<services::ScriptedImagePicker>();
        r.registerImagePicker(m_picker);
        r.registerPreferences(std::make_shared<services::SettingsPreferences>(m_dir.filePath(QStringLiteral("p.ini"))));
        // An empty text means success. The store has to be open before a case runs, since
        // escribir() and leer() use it straight away.
        const QString error = QCoro::waitFor(m_provider->initialize());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        empresaIdActual = QStringLiteral("planta");
    }

    void cleanup() {
        // This limit is a global that some cases lower to 400 or 100 ms. Without putting it back,
        // a later case could see a slow but good write reported as failed.
        plazo::esperaEscrituraMs = 15000;
        m_jefa.reset();
        // The widgets go before the store they read from. Objects passed to deleteLater() are only
        // destroyed by an event loop, so their deferred deletions are sent by hand below, while
        // the provider is still open and the registry still filled.
        m_ventana.reset();
        m_raiz = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_provider->close();
        services::registry().clear();
        app::reiniciarEstado();
        reloj::reiniciarReloj();
    }

    // The rows fix the order of preference: the profile's name unless it is empty, then the local
    // name, then the built-in one. Only a truly empty name is passed over, so three blanks in the
    // profile win over "Norte".
    void nombreEnEncabezado_data() {
        QTest::addColumn<bool>("conEmpresa");
        QTest::addColumn<bool>("conPerfil");
        QTest::addColumn<QString>("cliente"); // "#42": the integer 42
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("no company, nothing") << false << false << "" << "" << "Dravont Materials";
        QTest::newRow("no company, local name") << false << false << "" << "Norte" << "Norte";
        QTest::newRow("no profile") << true << false << "" << "" << "Dravont Materials";
        QTest::newRow("profile name") << true << true << "Acme Moldeo" << "Norte" << "Acme Moldeo";
        QTest::newRow("empty profile name") << true << true << "" << "Norte" << "Norte";
        QTest::newRow("empty everywhere") << true << true << "" << "" << "Dravont Materials";
        QTest::newRow("blanks shown as they are") << true << true << "   " << "Norte" << "   ";
        QTest::newRow("a number read as text") << true << true << "#42" << "" << "42";
    }
    void nombreEnEncabezado() {
        QFETCH(bool, conEmpresa);
        QFETCH(bool, conPerfil);
        QFETCH(QString, cliente);
        QFETCH(QString, local);
        QFETCH(QString, esperado);
        nombreEmpresaActual = local;
        if (conPerfil) {
            // Lets a text column carry an integer: "#42" loses its first character, "42" is
            // converted to the number 42 and stored as an integer, and the header must still show
            // "42". Any other text is stored as it is.
            const Value v = cliente.startsWith(QLatin1Char('#')) ? Value(cliente.mid(1).toLongLong()) : Value(cliente);
            escribir(perfil(), Map{{QStringLiteral("cliente"), v}});
        }
        // Cleared after the profile was written, because the document's path needs the company id,
        // and before the header is created, because that is the situation being tested.
        if (!conEmpresa) empresaIdActual.clear();
        std::unique_ptr<QWidget> nombre(nombreEmpresa85(QFont(), Qt::white));
        // Polled because the profile can reach the header after it has been created; until then
        // another name may be showing.
        QTRY_COMPARE(textOf(nombre.get()), esperado);
        QTest::qWait(50); // later snapshots do not change it
        QCOMPARE(textOf(nombre.get()), esperado);
        // The printed title never reads the profile.
        QCOMPARE(nombreEmpresaTitulo(), local.isEmpty() ? QStringLiteral("DRAVONT MATERIALS") : local.toUpper());
    }

    void nombreSigueAlPerfil() {
        nombreEmpresaActual = QStringLiteral("Norte");
        std::unique_ptr<QWidget> nombre(nombreEmpresa85(QFont(), Qt::white));
        // Compared without running the event loop: the local name has to be there from the moment
        // the header is created, before any profile is known.
        QCOMPARE(textOf(nombre.get()), QStringLiteral("Norte"));
        escribir(perfil(), Map{{QStringLiteral("cliente"), QStringLiteral("Plásticos Sur")}});
        QTRY_COMPARE(textOf(nombre.get()), QStringLiteral("Plásticos Sur"));
        // The field stays in the document with an empty text, which must count the same as having
        // no name: the header goes back from the profile's name to the local one.
        escribir(perfil(), Map{{QStringLiteral("cliente"), QString()}});
        QTRY_COMPARE(textOf(nombre.get()), QStringLiteral("Norte"));
    }

    void logoEnEncabezadoYVistaPrevia() {
        std::unique_ptr<QWidget> cabecera(logoEncabezado85(logoBytes(), 30));
        std::unique_ptr<QWidget> vista(imagenLogoEmpresa());
        // A widget that never had the property gives false, so this reads "not the company's own"
        // without a special case. The height helper below does need a QLabel, since it uses the
        // cast without checking it.
        auto propio = [](QWidget* w) { return w->property("logoPropio").toBool(); };
        auto alto = [](QWidget* w) { return qobject_cast<QLabel*>(w)->pixmap().height(); };
        QVERIFY(!propio(cabecera.get()));
        QCOMPARE(alto(cabecera.get()), 30); // the built-in picture, no plate
        // A maximum size of 0 by 0 is how the preview takes no room when there is no logo of the
        // company's own. The same check returns below whenever the logo is missing.
        QCOMPARE(vista->maximumSize(), QSize(0, 0));

        // A logoId without its document: still the built-in picture, no preview.
        escribir(perfil(), Map{{QStringLiteral("cliente"), QStringLiteral("Acme")},
                               {QStringLiteral("logoId"), idLogoEmpresa()}});
        // Nothing is expected to change, so there is no condition to poll for. The pause gives the
        // new document time to arrive, and the checks after it show that it had no effect. The
        // same applies to the other fixed waits of this case.
        QTest::qWait(100);
        QVERIFY(!propio(cabecera.get()));
        QCOMPARE(vista->maximumSize(), QSize(0, 0));

        // Text that is not base64: as if there were none.
        escribir(logo(), Map{{QStringLiteral("datos"), QStringLiteral("@@not base64@@")}});
        QTest::qWait(100);
        QVERIFY(!propio(cabecera.get()));

        escribir(logo(), Map{{QStringLiteral("tipo"), QStringLiteral("logo")},
                             {QStringLiteral("datos"), QString::fromLatin1(png(200, 100).toBase64())}});
        // By now the profile has its logoId and the document has readable data, and only both
        // together bring up the company's logo. The plate adds 4 to the height asked for: 30
        // becomes 34 in the header and 54 becomes 58 in the preview.
        QTRY_VERIFY(propio(cabecera.get()));
        QCOMPARE(alto(cabecera.get()), 30 + 4); // on its white plate
        QTRY_VERIFY(propio(vista.get()));
        QCOMPARE(alto(vista.get()), 54 + 4);

        // Only the picture goes; the profile keeps its logoId. The widgets already on screen must
        // return to the built-in logo and the empty preview by themselves.
        QVERIFY(QCoro::waitFor(store()->remove(logo())).ok());
        QTRY_VERIFY(!propio(cabecera.get()));
        QCOMPARE(alto(cabecera.get()), 30);
        QTRY_COMPARE(vista->maximumSize(), QSize(0, 0));
    }

    void sinEmpresaNoSeLeeNada() {
        // Both documents are complete and readable, so the empty company id is the only reason
        // left for showing the built-in logo. A height of exactly 76, with no 4 added for a plate,
        // confirms which picture it is.
        escribir(perfil(), Map{{QStringLiteral("cliente"), QStringLiteral("Acme")},
                               {QStringLiteral("logoId"), idLogoEmpresa()}});
        escribir(logo(), Map{{QStringLiteral("datos"), QString::fromLatin1(png(20, 20).toBase64())}});
        empresaIdActual.clear();
        std::unique_ptr<QWidget> cabecera(logoEncabezado85(logoLoginBytes(), 76));
        std::unique_ptr<QWidget> nombre(nombreEmpresa85(QFont(), Qt::white));
        QTest::qWait(100);
        QVERIFY(!cabecera->property("logoPropio").toBool());
        QCOMPARE(qobject_cast<QLabel*>(cabecera.get())->pixmap().height(), 76);
        QCOMPARE(textOf(nombre.get()), QStringLiteral("Dravont Materials"));
    }

    void imagenesIncorporadas() {
        const QImage a = QImage::fromData(logoBytes(), "PNG");
        QCOMPARE(a.size(), QSize(512, 515));
        QVERIFY(!a.hasAlphaChannel());
        const QImage b = QImage::fromData(logoLoginBytes(), "JPEG");
        QCOMPARE(b.size(), QSize(1600, 760));
    }

    void subirLogo_data() {
        QTest::addColumn<int>("bytes"); // -1: the picker is cancelled; -2: not a picture
        QTest::addColumn<bool>("guardado");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("cancelled") << -1 << false << "";
        QTest::newRow("not a picture") << -2 << false << "That image could not be read; pick another one";
        QTest::newRow("no bytes") << 0 << false << "That image could not be read; pick another one";
        // Base64 writes 4 characters for every 3 bytes, rounded up to a whole group. 712,500 bytes
        // are 237,500 groups, or 950,000 characters, which is still accepted; one byte more starts
        // another group and gives 950,004, which is refused.
        QTest::newRow("exactly 950,000 characters") << 712500 << true << "Logo saved";
        QTest::newRow("950,004 characters") << 712501 << false << "That image is too large; pick a smaller one";
    }
    void subirLogo() {
        QFETCH(int, bytes);
        QFETCH(bool, guardado);
        QFETCH(QString, aviso);
        escribir(perfil(), Map{{QStringLiteral("cliente"), QStringLiteral("Acme")}});
        SeccionLogoEmpresa* s = seccionEnVentana();
        // No answer and an empty answer are different things: nullopt is a cancelled picker and
        // must end without a notice, while a QByteArray with no bytes is a picked file that can't
        // be read and must be reported.
        if (bytes == -1) m_picker->answers = {std::nullopt};
        else if (bytes == -2) m_picker->answers = {QByteArray("GIF89a but not really")};
        else if (bytes == 0) m_picker->answers = {QByteArray()};
        else m_picker->answers = {pictureOfSize(bytes)};
        // Returns when the whole upload has ended, including its writes, so the checks below need
        // no polling.
        QCoro::waitFor(s->_subirLogo85());
        QCOMPARE(m_picker->requests.size(), 1);
        QCOMPARE(m_picker->requests.constFirst().quality, 70);
        QCOMPARE(m_picker->requests.constFirst().maxWidth, 512);
        QCOMPARE(avisoActual(), aviso);
        const docstore::DocumentSnapshot foto = leer(logo());
        const docstore::DocumentSnapshot p = leer(perfil());
        // One flag covers both documents: the photo exists exactly when the profile points at it,
        // so a refused picture leaves neither. The profile's name must survive in both outcomes,
        // which shows that the upload adds its field without replacing the document.
        QCOMPARE(foto.exists, guardado);
        QCOMPARE(p.data.contains(QStringLiteral("logoId")), guardado);
        QCOMPARE(p.data.value(QStringLiteral("cliente")).toString(), QStringLiteral("Acme"));
        if (guardado) {
            // The comparison covers the order of the keys as well as their names.
            QCOMPARE(foto.data.keys(), (QStringList{"tipo", "codigo", "indice", "datos"}));
            QCOMPARE(foto.data.value(QStringLiteral("tipo")).toString(), QStringLiteral("logo"));
            QCOMPARE(foto.data.value(QStringLiteral("codigo")).toString(), QStringLiteral("empresa"));
            QVERIFY(foto.data.value(QStringLiteral("indice")).isInt());
            QCOMPARE(foto.data.value(QStringLiteral("datos")).toString().size(), 950000);
            QCOMPARE(p.data.value(QStringLiteral("logoId")).toString(), idLogoEmpresa());
        }
    }

    void quitarLogo() {
        escribir(perfil(), Map{{QStringLiteral("cliente"), QStringLiteral("Acme")},
                               {QStringLiteral("logoId"), idLogoEmpresa()}});
        escribir(logo(), Map{{QStringLiteral("datos"), QString::fromLatin1(png(20, 20).toBase64())}});
        idiomaActual = QStringLiteral("es");
        SeccionLogoEmpresa* s = seccionEnVentana();
        // Removing has two effects to check: the photo document is gone, and the profile loses its
        // logoId field but keeps the name next to it.
        QCoro::waitFor(s->_quitarLogo85());
        QCOMPARE(avisoActual(), QStringLiteral("Logo quitado"));
        QVERIFY(!leer(logo()).exists);
        const docstore::DocumentSnapshot p = leer(perfil());
        QVERIFY(!p.data.contains(QStringLiteral("logoId")));
        QCOMPARE(p.data.value(QStringLiteral("cliente")).toString(), QStringLiteral("Acme"));
    }

    void sinAlmacenSeAvisaElFallo() {
        SeccionLogoEmpresa* s = seccionEnVentana();
        // Closed only after the window and the section exist, so the failure happens in the writes
        // of the upload and the removal and not while the screen is built.
        m_provider->close();
        m_picker->answers = {png(10, 10)};
        QCoro::waitFor(s->_subirLogo85());
        QCOMPARE(avisoActual(), QStringLiteral("Could not save the logo. Check the connection."));
        mostrarSnackBar(QString(), 1); // let the queue run dry
        QCoro::waitFor(s->_quitarLogo85());
        // Polled because this notice may still have to wait for the one shown before it.
        QTRY_COMPARE(avisoActual(), QStringLiteral("Could not remove the logo. Check the connection."));
    }

    // A name saved in the settings reaches the headers already on screen at once.
    void nombreGuardadoLlegaALasBarras() {
        nombreEmpresaActual = QStringLiteral("Norte");
        std::unique_ptr<QWidget> nombre(nombreEmpresa85(QFont(), Qt::white));
        empresaIdActual.clear();
        std::unique_ptr<QWidget> sinEmpresa(nombreEmpresa85(QFont(), Qt::white));
        // The blanks around the name are trimmed. Both headers, one created with a company and one
        // without, are compared at once with no event loop in between, so the change has to reach
        // them inside this call.
        fijarNombreEmpresa(QStringLiteral(" Plásticos Sur "));
        QCOMPARE(textOf(nombre.get()), QStringLiteral("Plásticos Sur"));
        QCOMPARE(textOf(sinEmpresa.get()), QStringLiteral("Plásticos Sur"));
        // The profile's own name still comes first.
        empresaIdActual = QStringLiteral("planta");
        escribir(perfil(), Map{{QStringLiteral("cliente"), QStringLiteral("Acme")}});
        QTRY_COMPARE(textOf(nombre.get()), QStringLiteral("Acme"));
        // With a name in the profile, a new local name must not replace it in the header.
        fijarNombreEmpresa(QStringLiteral("Otra"));
        QCOMPARE(textOf(nombre.get()), QStringLiteral("Acme"));
    }

    // The chip's pill: amber, corners of radius 20 (as round as its height allows).
    void chipDeUsuario() {
        QWidget fondo; // on a blue bar, to tell the pill from what is behind it
        fondo.setAutoFillBackground(true);
        QPalette p = fondo.palette();
        p.setColor(QPalette::Window, Qt::blue);
        fondo.setPalette(p);
        auto* l = new QHBoxLayout(&fondo);
        l->setContentsMargins(0, 0, 0, 0);
        QWidget* chip = chipUsuarioActual(QStringLiteral("Ana"));
        l->addWidget(chip);
        fondo.adjustSize();
        QCOMPARE(chip->property("radioEsquinas").toReal(), 20.0);
        // Grabs the bar and not the chip, so the blue shows wherever the pill doesn't paint. As an
        // example for the point at 6, 1 checked below: in a chip 30 high the end is an arc of
        // radius 15 around 15, 15, and that point is about 16.6 away from the centre, so it is
        // blue; with a corner of radius 6 it would be amber.
        const QImage img = fondo.grab(chip->geometry()).toImage();
        const QRgb ambar = QColor(0xFF, 0xB3, 0x00).rgb();
        QCOMPARE(img.pixelColor(img.width() / 2, 1).rgb(), ambar);
        QCOMPARE(img.pixelColor(0, 0).rgb(), QColor(Qt::blue).rgb());
        QCOMPARE(img.pixelColor(img.width() - 1, img.height() - 1).rgb(), QColor(Qt::blue).rgb());
        // Just inside the top edge, 6 from the left: inside a corner of radius 6, but
        // outside the round end of the pill.
        QCOMPARE(img.pixelColor(6, 1).rgb(), QColor(Qt::blue).rgb());
        QCOMPARE(img.pixelColor(img.height() / 2, img.height() / 2).rgb(), ambar);
    }

    // Signed out (the idle end) while the picker was open: the later pick writes nothing,
    // and neither does one made after someone else has signed in.
    void subidaTrasCerrarLaSesion_data() {
        QTest::addColumn<bool>("otraSesion");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in again") << true;
    }
    void subidaTrasCerrarLaSesion() {
        QFETCH(bool, otraSesion);
        auto picker = std::make_shared<PickerEnEspera>();
        // Replaces the scripted picker from init() before the upload starts, so that the upload
        // stops in the middle and the session can change during the wait.
        services::registry().registerImagePicker(picker);
        SeccionLogoEmpresa* s = seccionEnVentana();
        QCoro::Task<void> subida = s->_subirLogo85();
        QCOMPARE(picker->pedidos, 1);
        Sesion::cerrar();
        // The same user signs in again, so comparing names would not notice the change. The upload
        // has to be tied to the session it began in.
        if (otraSesion) {
            usuarioActual = m_jefa->nombre;
            Sesion::iniciar();
        }
        // Resumes the upload with a good picture, so nothing but the ended session can stop it.
        // The short wait after it gives a stray write time to land before the store is read.
        picker->respuesta.complete(png(10, 10));
        QCoro::waitFor(std::move(subida));
        QTest::qWait(50);
        QVERIFY(!leer(logo()).exists);
        QVERIFY(!leer(perfil()).data.contains(QStringLiteral("logoId")));
        QCOMPARE(avisoActual(), QString());
    }

    // The dialog closed while the picker was open: the upload goes on in the same session
    // and its outcome is told in the window's snack bar.
    void subidaConElDialogoCerrado() {
        auto picker = std::make_shared<PickerEnEspera>();
        services::registry().registerImagePicker(picker);
        abrirVentana();
        QCoro::Task<void> ajustes = dialogoAjustesEmpresa(m_jefa);
        QTRY_COMPARE(dialogos().size(), 1);
        // A QPointer turns null when its object is destroyed. That is how the case makes sure,
        // further down, that the section is really gone before the picker answers.
        QPointer<SeccionLogoEmpresa> s = dialogos().constFirst()->findChild<SeccionLogoEmpresa*>();
        QVERIFY(s);
        // Started through the button, so there is no task here to wait for: the outcome is found
        // by polling the notice, which belongs to the window and outlives the dialog.
        s->findChild<QPushButton*>(QStringLiteral("subirLogo"))->click();
        QCOMPARE(picker->pedidos, 1);
        QTest::keyClick(dialogos().constFirst(), Qt::Key_Escape);
        QCoro::waitFor(std::move(ajustes));
        QTRY_VERIFY(!s);
        picker->respuesta.complete(png(10, 10));
        QTRY_COMPARE(avisoActual(), QStringLiteral("Logo saved"));
        QVERIFY(leer(logo()).exists);
        QCOMPARE(leer(perfil()).data.value(QStringLiteral("logoId")).toString(), idLogoEmpresa());
    }

    // The store does not answer (another program holds its lock): after the bounded wait
    // the failure is told; the write that lands afterwards changes nothing else.
    void escrituraSinRespuestaSeDaPorFallida() {
        // Set before the upload, which would otherwise wait for the usual 15 seconds. The 5
        // seconds allowed below lie between the two values, so passing shows that the short limit
        // was the one applied.
        plazo::esperaEscrituraMs = 400;
        SeccionLogoEmpresa* s = seccionEnVentana();
        m_picker->answers = {png(10, 10)};
        // Opens the very file init() gave to the store, by building the same name. The lock is
        // taken once the window is ready, so it only holds up the upload.
        BloqueoAlmacen bloqueo(m_dir.filePath(QStringLiteral("store%1.sqlite").arg(m_caso)));
        QVERIFY(bloqueo.ok());
        QElapsedTimer t;
        t.start();
        QCoro::waitFor(s->_subirLogo85());
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(avisoActual(), QStringLiteral("Could not save the logo. Check the connection."));
        bloqueo.soltar();
        // The photo write was only late: it lands, and the profile was never pointed at it.
        QTRY_VERIFY_WITH_TIMEOUT(leer(logo()).exists, 20000);
        // The photo is written first and the profile only after the photo is confirmed in time.
        // Since that confirmation came too late, the profile must stay without a logoId even
        // though the photo is now stored.
        QVERIFY(!leer(perfil()).data.contains(QStringLiteral("logoId")));
        QCOMPARE(avisoActual(), QStringLiteral("Could not save the logo. Check the connection."));
    }

    // The bounded wait on its own: in time it gives the write's outcome; late, a failure,
    // and the late outcome is ignored.
    void esperaAcotada() {
        plazo::esperaEscrituraMs = 100;
        docstore::WriteHandle pronto;
        const docstore::WriteHandle a = plazo::conPlazo(pronto);
        // Completes the original handle after it was wrapped. The wrapper must be done at once,
        // with no event loop run, and must pass on the same error code and not one of its own.
        pronto.complete(docstore::Error::make(docstore::ErrorCode::NotFound, QStringLiteral("x")));
        QVERIFY(a.isDone());
        QCOMPARE(a.result().code, docstore::ErrorCode::NotFound);
        docstore::WriteHandle tarde;
        const docstore::WriteHandle b = plazo::conPlazo(tarde);
        QVERIFY(!b.isDone());
        // Nobody completes this handle, so only the 100 ms timer can end the wait, and it does so
        // with Unavailable. The success that comes afterwards must not overwrite the result
        // already given.
        QTRY_VERIFY(b.isDone());
        QCOMPARE(b.result().code, docstore::ErrorCode::Unavailable);
        tarde.complete(docstore::Error{});
        QCOMPARE(b.result().code, docstore::ErrorCode::Unavailable);
        QVERIFY(plazo::conPlazo(docstore::WriteHandle::ready(docstore::Error{})).result().ok());
    }

    // Demoted to "Admin" on another device: the open settings refuse their next write, and
    // they do not open again.
    void degradadoEnOtroEquipo() {
        QCoro::waitFor(Nube::cargarTodo());
        abrirVentana();
        // The user added by hand is taken out and written to the store instead, so that the next
        // load brings it in as a stored account that the listener can update.
        listaUsuarios.removeOne(m_jefa);
        escribir(docstore::Store::doc(col(QStringLiteral("usuarios")), QStringLiteral("jefa")),
                 Nube::_usuarioMap(*m_jefa));
        QCoro::waitFor(Nube::cargarTodo());
        Nube::escuchar([] {});
        // Points m_jefa at the object that was loaded. The listener changes the role in that
        // object, so the dialog opened with it below sees the demotion while it is open.
        for (const auto& u : listaUsuarios)
            if (u->nombre == QLatin1String("jefa")) m_jefa = u;
        QCOMPARE(m_jefa->rol, QStringLiteral("Super Admin"));
        QCoro::Task<void> ajustes = dialogoAjustesEmpresa(m_jefa);
        QTRY_COMPARE(dialogos().size(), 1);
        Dialogo* d = dialogos().constFirst();
        auto* s = d->findChild<SeccionLogoEmpresa*>();

        Map degradada = Nube::_usuarioMap(*m_jefa);
        // The map holds the full user, so replacing the document changes nothing but the role, as
        // a change made on another device would.
        degradada.insert(QStringLiteral("rol"), QStringLiteral("Admin"));
        escribir(docstore::Store::doc(col(QStringLiteral("usuarios")), QStringLiteral("jefa")), degradada);
        QTRY_COMPARE(m_jefa->rol, QStringLiteral("Admin"));

        const QString sinDerecho = QStringLiteral("Only a Super Admin can change the company settings");
        m_picker->answers = {png(10, 10)};
        QCoro::waitFor(s->_subirLogo85());
        QCOMPARE(avisoActual(), sinDerecho);
        // The refusal has to come before the picker is asked: an empty request list shows that
        // nobody was made to choose a picture that would then be rejected.
        QVERIFY(m_picker->requests.isEmpty());
        QVERIFY(!leer(logo()).exists);
        mostrarSnackBar(QString(), 1); // let the queue run dry
        QCoro::waitFor(s->_quitarLogo85());
        QTRY_COMPARE(avisoActual(), sinDerecho);
        d->findChild<QLineEdit*>(QStringLiteral("campoNombreEmpresa"))->setText(QStringLiteral("Otra"));
        d->findChild<QPushButton*>(QStringLiteral("guardarNombreEmpresa"))->click();
        QVERIFY(nombreEmpresaActual.isEmpty());
        QTest::keyClick(d, Qt::Key_Escape);
        QCoro::waitFor(std::move(ajustes));

        // Returns without a key press only because no dialog is opened for this role; with one
        // open, this wait would last until it was closed.
        QCoro::waitFor(dialogoAjustesEmpresa(m_jefa));
        QVERIFY(dialogos().isEmpty());
        // Ends the subscription before cleanup() closes the store and resets the lists it updates.
        Nube::dejarDeEscuchar();
    }

    // A settings file made on this start whose store already holds the company's accounts
    // is rewritten to say so; next to an empty store it keeps its passwords.
    void archivoDeAjustesConCuentasEnElAlmacen_data() {
        QTest::addColumn<bool>("conCuentas");
        QTest::newRow("accounts in the store") << true;
        QTest::newRow("a new company") << false;
    }
    void archivoDeAjustesConCuentasEnElAlmacen() {
        QFETCH(bool, conCuentas);
        const QString archivo = m_dir.filePath(QStringLiteral("deployment%1.conf").arg(m_caso));
        QFile::remove(archivo);
        QFile f(archivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[store]\nbackend=sqlite\n\n[accounts]\nadmin_initial_password=abcd-efgh-jkmn-pqrs\n"
                "superadmin_initial_password=tuvw-xyz2-3456-789a\n");
        f.close();
        services::DeploymentSettings d = services::registry().deployment();
        // The deployment from init() did not come from a file. These two fields make it look like
        // one read from this file and created on this start, which is the situation the check is
        // about.
        d.sourceFile = archivo;
        d.createdOnThisStart = true;
        services::registry().setDeployment(d);
        if (conCuentas)
            escribir(docstore::Store::doc(col(QStringLiteral("usuarios")), QStringLiteral("ana")),
                     Map{{QStringLiteral("nombre"), QStringLiteral("ana")}});
        QCoro::waitFor(revisarCuentasIniciales());
        // Reads the file back through the ordinary loader, so the rewritten text also has to be
        // valid. The empty environment keeps variables of the machine running the test from
        // changing the result.
        const auto r = services::loadDeploymentSettings({QStringLiteral("app"), QStringLiteral("--config"), archivo},
                                                        QProcessEnvironment());
        QVERIFY2(r.settings, qPrintable(r.error));
        QCOMPARE(r.settings->accountsHeldByStore, conCuentas);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray texto = f.readAll();
        // The passwords are gone exactly when the store has accounts, and the explanatory text is
        // there in that same case only. The store setting has to survive in both, so a rewrite may
        // not drop the rest of the file.
        QCOMPARE(texto.contains("abcd-efgh-jkmn-pqrs"), !conCuentas);
        QCOMPARE(texto.contains("the passwords of the device that first"), conCuentas);
        QVERIFY(texto.contains("backend=sqlite"));
    }

    void ajustesDeLaEmpresa() {
        escribir(perfil(), Map{{QStringLiteral("cliente"), QStringLiteral("Acme")},
                               {QStringLiteral("logoId"), idLogoEmpresa()}});
        escribir(logo(), Map{{QStringLiteral("datos"), QString::fromLatin1(logoLoginBytes().toBase64())}});
        seccionEnVentana();
        // The screen that was just pushed. The chip and the header logo placed on it are there for
        // the picture saved at the end.
        auto* pantalla = navegador()->actual();
        auto* l = new QVBoxLayout(pantalla);
        l->addWidget(chipUsuarioActual(QStringLiteral("Ana Beltrán de la Fuente")), 0, Qt::AlignLeft);
        l->addWidget(logoEncabezado85(logoBytes(), 30), 0, Qt::AlignLeft);
        l->addStretch(1);
        auto ajustes = dialogoAjustesEmpresa(m_jefa);
        QTRY_COMPARE(m_raiz->capaDialogos()->abiertos().size(), 1);
        Dialogo* d = m_raiz->capaDialogos()->abiertos().constFirst();
        // The identifier, to compare with other devices, and not to be changed here.
        auto* id = d->findChild<QLabel*>(QStringLiteral("campoIdEmpresa"));
        QVERIFY(id);
        QCOMPARE(id->text(), QStringLiteral("planta"));
        QVERIFY(!(id->textInteractionFlags() & Qt::TextEditable));
        QVERIFY(id->textInteractionFlags() & Qt::TextSelectableByMouse);
        auto* campo = d->findChild<QLineEdit*>(QStringLiteral("campoNombreEmpresa"));
        QVERIFY(campo && d->findChild<SeccionLogoEmpresa*>());
        // The blanks are typed on purpose: the name must come out trimmed, and the same trimmed
        // text must be both in memory and in the preferences.
        campo->setText(QStringLiteral("  Plásticos Norte "));
        d->findChild<QPushButton*>(QStringLiteral("guardarNombreEmpresa"))->click();
        QCOMPARE(nombreEmpresaActual, QStringLiteral("Plásticos Norte"));
        QCOMPARE(services::registry().preferences()->text(QStringLiteral("nombreEmpresa")), nombreEmpresaActual);
        QTRY_VERIFY(d->findChild<QLabel*>(QStringLiteral("vistaLogoEmpresa"))->property("logoPropio").toBool());
        QTest::qWait(400);
        // QPixmap::save does not create folders, so the target folder has to exist first.
        // DRAVONT_ARTIFACTS must be defined as a string literal at build time, because it is
        // joined to the file name by the compiler.
        QDir().mkpath(QStringLiteral(DRAVONT_ARTIFACTS));
        m_ventana->grab().save(QStringLiteral(DRAVONT_ARTIFACTS "/ajustes.png"));
        QTest::keyClick(d, Qt::Key_Escape);
        QCoro::waitFor(std::move(ajustes));
        QVERIFY(m_raiz->capaDialogos()->abiertos().isEmpty());
    }
};

// Takes the place of a main function for this class, so a caller can run it along with others.
// QTest::qExec creates no application object: the caller must already have a QApplication, since
// the cases use widgets. The result is 0 when all the cases pass.
int ejecutarPruebasEmpresa(int argc, char** argv) {
    TestEmpresa t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_empresa.moc"
