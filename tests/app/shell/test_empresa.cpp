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
#include <shell/snackbar.h>

#include <docstore/storeprovider.h>
#include <services/imagepicker.h>
#include <services/preferences.h>
#include <services/registry.h>

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using docstore::Map;
using docstore::Value;

namespace {

QByteArray png(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// A readable picture of exactly n bytes (a PNG with padding after its end).
QByteArray pictureOfSize(qsizetype n) {
    QByteArray b = png(8, 8);
    b.append(QByteArray(n - b.size(), '\0'));
    return b;
}

QString textOf(QWidget* w) {
    auto* l = qobject_cast<QLabel*>(w);
    return l ? l->text() : QString();
}

} // namespace

class TestEmpresa : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<docstore::StoreProvider> m_provider;
    std::shared_ptr<services::ScriptedImagePicker> m_picker;
    std::unique_ptr<QMainWindow> m_ventana;
    MyApp* m_raiz = nullptr;
    int m_caso = 0;

    std::shared_ptr<docstore::Store> store() { return m_provider->store(); }
    QString col(const QString& nombre) { return *Nube::col(nombre); }
    docstore::DocumentRef perfil() { return docstore::Store::doc(col(QStringLiteral("config")), idPerfilEmpresa()); }
    docstore::DocumentRef logo() { return docstore::Store::doc(col(QStringLiteral("fotos")), idLogoEmpresa()); }

    void escribir(const docstore::DocumentRef& ref, const Map& m, bool merge = false) {
        const docstore::Error e = QCoro::waitFor(store()->set(ref, m, docstore::SetOptions{merge}));
        QVERIFY2(e.ok(), qPrintable(e.message));
    }
    docstore::DocumentSnapshot leer(const docstore::DocumentRef& ref) {
        return QCoro::waitFor(store()->get(ref, docstore::Source::Server)).doc;
    }

    // The logo section on a screen of the real window.
    SeccionLogoEmpresa* seccionEnVentana() {
        m_ventana = std::make_unique<QMainWindow>();
        m_raiz = new MyApp;
        m_ventana->setCentralWidget(m_raiz);
        m_ventana->resize(900, 700);
        m_ventana->show();
        auto* pantalla = new QWidget;
        auto* s = new SeccionLogoEmpresa(pantalla);
        navegador()->push(RutaAnimada(pantalla));
        return s;
    }
    QString avisoActual() const { return m_raiz ? m_raiz->barraAvisos()->textoActual() : QString(); }

private Q_SLOTS:
    void init() {
        app::reiniciarEstado();
        auto& r = services::registry();
        r.clear();
        services::DeploymentSettings d;
        d.sqliteFile = m_dir.filePath(QStringLiteral("store%1.sqlite").arg(++m_caso));
        m_provider = std::make_shared<docstore::StoreProvider>(d);
        r.registerDocumentStore(m_provider);
        r.registerStoreCore(m_provider);
        m_picker = std::make_shared<services::ScriptedImagePicker>();
        r.registerImagePicker(m_picker);
        r.registerPreferences(std::make_shared<services::SettingsPreferences>(m_dir.filePath(QStringLiteral("p.ini"))));
        const QString error = QCoro::waitFor(m_provider->initialize());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        empresaIdActual = QStringLiteral("planta");
    }

    void cleanup() {
        m_ventana.reset();
        m_raiz = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_provider->close();
        services::registry().clear();
        app::reiniciarEstado();
        reloj::reiniciarReloj();
    }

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
            const Value v = cliente.startsWith(QLatin1Char('#')) ? Value(cliente.mid(1).toLongLong()) : Value(cliente);
            escribir(perfil(), Map{{QStringLiteral("cliente"), v}});
        }
        if (!conEmpresa) empresaIdActual.clear();
        std::unique_ptr<QWidget> nombre(nombreEmpresa85(QFont(), Qt::white));
        QTRY_COMPARE(textOf(nombre.get()), esperado);
        QTest::qWait(50); // later snapshots do not change it
        QCOMPARE(textOf(nombre.get()), esperado);
        // The printed title never reads the profile.
        QCOMPARE(nombreEmpresaTitulo(), local.isEmpty() ? QStringLiteral("DRAVONT MATERIALS") : local.toUpper());
    }

    void nombreSigueAlPerfil() {
        nombreEmpresaActual = QStringLiteral("Norte");
        std::unique_ptr<QWidget> nombre(nombreEmpresa85(QFont(), Qt::white));
        QCOMPARE(textOf(nombre.get()), QStringLiteral("Norte"));
        escribir(perfil(), Map{{QStringLiteral("cliente"), QStringLiteral("Plásticos Sur")}});
        QTRY_COMPARE(textOf(nombre.get()), QStringLiteral("Plásticos Sur"));
        escribir(perfil(), Map{{QStringLiteral("cliente"), QString()}});
        QTRY_COMPARE(textOf(nombre.get()), QStringLiteral("Norte"));
    }

    void logoEnEncabezadoYVistaPrevia() {
        std::unique_ptr<QWidget> cabecera(logoEncabezado85(logoBytes(), 30));
        std::unique_ptr<QWidget> vista(imagenLogoEmpresa());
        auto propio = [](QWidget* w) { return w->property("logoPropio").toBool(); };
        auto alto = [](QWidget* w) { return qobject_cast<QLabel*>(w)->pixmap().height(); };
        QVERIFY(!propio(cabecera.get()));
        QCOMPARE(alto(cabecera.get()), 30); // the built-in picture, no plate
        QCOMPARE(vista->maximumSize(), QSize(0, 0));

        // A logoId without its document: still the built-in picture, no preview.
        escribir(perfil(), Map{{QStringLiteral("cliente"), QStringLiteral("Acme")},
                               {QStringLiteral("logoId"), idLogoEmpresa()}});
        QTest::qWait(100);
        QVERIFY(!propio(cabecera.get()));
        QCOMPARE(vista->maximumSize(), QSize(0, 0));

        // Text that is not base64: as if there were none.
        escribir(logo(), Map{{QStringLiteral("datos"), QStringLiteral("@@not base64@@")}});
        QTest::qWait(100);
        QVERIFY(!propio(cabecera.get()));

        escribir(logo(), Map{{QStringLiteral("tipo"), QStringLiteral("logo")},
                             {QStringLiteral("datos"), QString::fromLatin1(png(200, 100).toBase64())}});
        QTRY_VERIFY(propio(cabecera.get()));
        QCOMPARE(alto(cabecera.get()), 30 + 4); // on its white plate
        QTRY_VERIFY(propio(vista.get()));
        QCOMPARE(alto(vista.get()), 54 + 4);

        QVERIFY(QCoro::waitFor(store()->remove(logo())).ok());
        QTRY_VERIFY(!propio(cabecera.get()));
        QCOMPARE(alto(cabecera.get()), 30);
        QTRY_COMPARE(vista->maximumSize(), QSize(0, 0));
    }

    void sinEmpresaNoSeLeeNada() {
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
        QTest::newRow("exactly 950,000 characters") << 712500 << true << "Logo saved";
        QTest::newRow("950,004 characters") << 712501 << false << "That image is too large; pick a smaller one";
    }
    void subirLogo() {
        QFETCH(int, bytes);
        QFETCH(bool, guardado);
        QFETCH(QString, aviso);
        escribir(perfil(), Map{{QStringLiteral("cliente"), QStringLiteral("Acme")}});
        SeccionLogoEmpresa* s = seccionEnVentana();
        if (bytes == -1) m_picker->answers = {std::nullopt};
        else if (bytes == -2) m_picker->answers = {QByteArray("GIF89a but not really")};
        else if (bytes == 0) m_picker->answers = {QByteArray()};
        else m_picker->answers = {pictureOfSize(bytes)};
        QCoro::waitFor(s->_subirLogo85());
        QCOMPARE(m_picker->requests.size(), 1);
        QCOMPARE(m_picker->requests.constFirst().quality, 70);
        QCOMPARE(m_picker->requests.constFirst().maxWidth, 512);
        QCOMPARE(avisoActual(), aviso);
        const docstore::DocumentSnapshot foto = leer(logo());
        const docstore::DocumentSnapshot p = leer(perfil());
        QCOMPARE(foto.exists, guardado);
        QCOMPARE(p.data.contains(QStringLiteral("logoId")), guardado);
        QCOMPARE(p.data.value(QStringLiteral("cliente")).toString(), QStringLiteral("Acme"));
        if (guardado) {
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
        QCoro::waitFor(s->_quitarLogo85());
        QCOMPARE(avisoActual(), QStringLiteral("Logo quitado"));
        QVERIFY(!leer(logo()).exists);
        const docstore::DocumentSnapshot p = leer(perfil());
        QVERIFY(!p.data.contains(QStringLiteral("logoId")));
        QCOMPARE(p.data.value(QStringLiteral("cliente")).toString(), QStringLiteral("Acme"));
    }

    void sinAlmacenSeAvisaElFallo() {
        SeccionLogoEmpresa* s = seccionEnVentana();
        m_provider->close();
        m_picker->answers = {png(10, 10)};
        QCoro::waitFor(s->_subirLogo85());
        QCOMPARE(avisoActual(), QStringLiteral("Could not save the logo. Check the connection."));
        mostrarSnackBar(QString(), 1); // let the queue run dry
        QCoro::waitFor(s->_quitarLogo85());
        QTRY_COMPARE(avisoActual(), QStringLiteral("Could not remove the logo. Check the connection."));
    }

    void ajustesDeLaEmpresa() {
        escribir(perfil(), Map{{QStringLiteral("cliente"), QStringLiteral("Acme")},
                               {QStringLiteral("logoId"), idLogoEmpresa()}});
        escribir(logo(), Map{{QStringLiteral("datos"), QString::fromLatin1(logoLoginBytes().toBase64())}});
        seccionEnVentana();
        auto* pantalla = navegador()->actual();
        auto* l = new QVBoxLayout(pantalla);
        l->addWidget(chipUsuarioActual(QStringLiteral("Ana Beltrán de la Fuente")), 0, Qt::AlignLeft);
        l->addWidget(logoEncabezado85(logoBytes(), 30), 0, Qt::AlignLeft);
        l->addStretch(1);
        auto ajustes = dialogoAjustesEmpresa();
        QTRY_COMPARE(m_raiz->capaDialogos()->abiertos().size(), 1);
        Dialogo* d = m_raiz->capaDialogos()->abiertos().constFirst();
        auto* campo = d->findChild<QLineEdit*>(QStringLiteral("campoNombreEmpresa"));
        QVERIFY(campo && d->findChild<SeccionLogoEmpresa*>());
        campo->setText(QStringLiteral("  Plásticos Norte "));
        d->findChild<QPushButton*>(QStringLiteral("guardarNombreEmpresa"))->click();
        QCOMPARE(nombreEmpresaActual, QStringLiteral("Plásticos Norte"));
        QCOMPARE(services::registry().preferences()->text(QStringLiteral("nombreEmpresa")), nombreEmpresaActual);
        QTRY_VERIFY(d->findChild<QLabel*>(QStringLiteral("vistaLogoEmpresa"))->property("logoPropio").toBool());
        QTest::qWait(400);
        QDir().mkpath(QStringLiteral(DRAVONT_ARTIFACTS));
        m_ventana->grab().save(QStringLiteral(DRAVONT_ARTIFACTS "/ajustes.png"));
        QTest::keyClick(d, Qt::Key_Escape);
        QCoro::waitFor(std::move(ajustes));
        QVERIFY(m_raiz->capaDialogos()->abiertos().isEmpty());
    }
};

int ejecutarPruebasEmpresa(int argc, char** argv) {
    TestEmpresa t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_empresa.moc"
