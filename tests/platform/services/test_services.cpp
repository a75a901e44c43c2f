/*
 * Drives the service layer through its own functions and compares results with known inputs:
 * deployment settings, preferences, the service registry, picture preparation, saving files and
 * PDF output. The slots share one temporary directory, and initTestCase points the XDG variables
 * into it before the first slot looks up a default path. Inputs are built in memory or written
 * there by small helpers, then read back from disk or decoded again. Dialogs are replaced by
 * scripted ones with their answers queued beforehand, and QCoro::waitFor runs each coroutine to
 * its end inside the slot. The default deployment file is the one piece of state whose order
 * matters: badSettings expects it absent, and firstStartCreatesDefaultFile creates it and later
 * removes it.
 */
#include <services/deployment.h>
#include <services/filedialogs.h>
#include <services/imagepicker.h>
#include <services/nativeimagepicker.h>
#include <services/nativeprinting.h>
#include <services/preferences.h>
#include <services/printing.h>
#include <services/registry.h>
#include <services/storeservice.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using services::DeploymentSettings;

namespace {

// The buffer writes into b, so the encoded bytes are there when save returns, with no file
// involved.
QByteArray encoded(const QImage& img, const char* format) {
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return b;
}

// Builds the PDF in memory. Painting starts on a first page that already exists, so newPage is
// called only before the later ones: 3 pages take 2 calls.
QByteArray pdfOfPages(int pages) {
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    // At 72 dots per inch one painter unit is one PDF point, so the text position below is in
    // points.
    w.setResolution(72);
    QPainter p(&w);
    for (int i = 0; i < pages; ++i) {
        if (i > 0) w.newPage();
        p.drawText(QPointF(40, 60), QStringLiteral("Page %1").arg(i + 1));
    }
    // Ending the painter writes the closing parts of the document. It has to come before b is
    // returned, or the PDF would be incomplete.
    p.end();
    return b;
}

// Counts pages with the external pdfinfo tool, so the result does not depend on the code that
// wrote the PDF. Without a "Pages:" line, as when the tool is not installed, the answer is -1,
// which matches no expected count.
int pdfPageCount(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(20000);
    // A line such as "Pages:   3" loses its first 6 characters, is trimmed to "3" and becomes the
    // number 3.
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

// QTest runs the private slots in the order they are declared, and a slot with a _data twin once
// per row. One object serves the whole run, so files in m_home outlast the slot that wrote them;
// the directory goes when the object is destroyed.
class TestServices : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    // Returns the full path, or an empty string if the file can't be opened. Truncating lets
    // several data rows reuse one name without old text remaining. The file is closed on return,
    // so the caller's next read finds the text flushed.
    QString writeFile(const QString& name, const QByteArray& text) {
        const QString path = m_home.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        f.write(text);
        return path;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        // On Linux, Qt's standard config and data locations follow these two variables. They must
        // be set before a default path is asked for, so that tests stay away from the user's own
        // files.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
    }

    void settingsFromNamedFile() {
        const QString path = writeFile(QStringLiteral("pg.conf"),
                                       "[store]\nbackend=postgresql\nuri=postgresql://u@127.0.0.1:5/db\n"
                                       "[accounts]\nadmin_initial_password=1111\nsuperadmin_initial_password=2222\n");
        // The empty environment keeps variables of the shell that started the tests from
        // overriding the file.
        const auto r = services::loadDeploymentSettings({QStringLiteral("app"), QStringLiteral("--config"), path},
                                                        QProcessEnvironment());
        QVERIFY2(r.settings, qPrintable(r.error));
        QCOMPARE(r.settings->backend, DeploymentSettings::Backend::Postgres);
        QCOMPARE(r.settings->postgresUri, QStringLiteral("postgresql://u@127.0.0.1:5/db"));
        QCOMPARE(r.settings->adminInitialPassword, QStringLiteral("1111"));
        QCOMPARE(r.settings->superAdminInitialPassword, QStringLiteral("2222"));
        // A file that names no SQLite file still yields the default path, even with the PostgreSQL
        // backend chosen.
        QCOMPARE(r.settings->sqliteFile, services::defaultSqliteFile());
    }

    // Overriding works key by key: 9999 replaces the file's 1111, while the super admin password
    // is absent from the environment and stays 2222. The path is given as one "--config=" argument
    // here, where settingsFromNamedFile passes it as two.
    void environmentOverridesFile() {
        const QString path = writeFile(QStringLiteral("sq.conf"),
                                       "[store]\nbackend=postgresql\nuri=postgresql://x/y\n"
                                       "[accounts]\nadmin_initial_password=1111\nsuperadmin_initial_password=2222\n");
        QProcessEnvironment env;
        env.insert(QStringLiteral("DRAVONT_STORE_BACKEND"), QStringLiteral("sqlite"));
        env.insert(QStringLiteral("DRAVONT_STORE_FILE"), QStringLiteral("/tmp/elsewhere.sqlite"));
        env.insert(QStringLiteral("DRAVONT_ADMIN_INITIAL_PASSWORD"), QStringLiteral("9999"));
        const auto r = services::loadDeploymentSettings({QStringLiteral("app"), QStringLiteral("--config=") + path}, env);
        QVERIFY2(r.settings, qPrintable(r.error));
        QCOMPARE(r.settings->backend, DeploymentSettings::Backend::Sqlite);
        QCOMPARE(r.settings->sqliteFile, QStringLiteral("/tmp/elsewhere.sqlite"));
        QCOMPARE(r.settings->adminInitialPassword, QStringLiteral("9999"));
        QCOMPARE(r.settings->superAdminInitialPassword, QStringLiteral("2222"));
    }

    // Each text has one thing wrong. The backend rows carry both passwords, and the row without
    // passwords names a backend that needs no URI, so the error can only concern the intended
    // fault.
    void badSettings_data() {
        QTest::addColumn<QByteArray>("text");   // empty: the named file does not exist
        QTest::addColumn<QString>("mentions");  // a piece of the error sentence
        QTest::newRow("unknown backend") << QByteArray("[store]\nbackend=mongo\n[accounts]\nadmin_initial_password=1\n"
                                                       "superadmin_initial_password=2\n")
                                         << QStringLiteral("Unknown store backend \"mongo\"");
        QTest::newRow("postgresql without uri") << QByteArray("[store]\nbackend=postgresql\n[accounts]\n"
                                                              "admin_initial_password=1\nsuperadmin_initial_password=2\n")
                                                << QStringLiteral("connection URI");
        QTest::newRow("no initial passwords") << QByteArray("[store]\nbackend=sqlite\n")
                                              << QStringLiteral("initial passwords");
        QTest::newRow("missing file") << QByteArray() << QStringLiteral("does not exist");
    }

    void badSettings() {
        QFETCH(QByteArray, text);
        QFETCH(QString, mentions);
        const QString path = text.isEmpty() ? m_home.filePath(QStringLiteral("absent.conf"))
                                            : writeFile(QStringLiteral("bad.conf"), text);
        const QByteArray before = text;
        const auto r = services::loadDeploymentSettings({QStringLiteral("app"), QStringLiteral("--config"), path},
                                                        QProcessEnvironment());
        QVERIFY(!r.settings);
        QVERIFY2(r.error.contains(mentions), qPrintable(r.error));
        // The error has to stay on one line.
        QVERIFY(!r.error.contains(QLatin1String("\n")));
        // Nothing is written: a missing file stays missing, a bad one unchanged.
        if (text.isEmpty()) {
            QVERIFY(!QFile::exists(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
        // A named file that fails must not lead to the default file being created instead. This
        // check also needs that file to be absent beforehand, so a slot placed earlier must not
        // leave one.
        QVERIFY(!QFile::exists(services::defaultDeploymentFile()));
    }

    void unreadableFile() {
        // Permission bits don't stop root from reading, so the load would succeed and the test
        // would fail for no good reason.
        if (geteuid() == 0) QSKIP("root reads every file");
        const QString path = writeFile(QStringLiteral("locked.conf"), "[store]\nbackend=sqlite\n");
        // The file exists but its owner may only write it, so the error must differ from the one
        // for a missing file.
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        const auto r = services::loadDeploymentSettings({QStringLiteral("app"), QStringLiteral("--config"), path},
                                                        QProcessEnvironment());
        QVERIFY(!r.settings);
        QVERIFY2(r.error.contains(QLatin1String("cannot be read")), qPrintable(r.error));
    }

    // Follows one settings file through its life: created on the first start, read unchanged on
    // the second, stripped of its passwords once the store holds the accounts, then loaded twice
    // in that state. Each stage depends on the file left by the one before.
    void firstStartCreatesDefaultFile() {
        const QString path = services::defaultDeploymentFile();
        // Without a file at this path the load below counts as a first start.
        QFile::remove(path);
        const auto r = services::loadDeploymentSettings({QStringLiteral("app")}, QProcessEnvironment());
        QVERIFY2(r.settings, qPrintable(r.error));
        QCOMPARE(r.settings->sourceFile, path);
        QCOMPARE(r.settings->backend, DeploymentSettings::Backend::Sqlite);
        // Four groups of four from 31 typeable characters without look-alikes: 79 bits.
        const QRegularExpression forma(QStringLiteral("^[a-hjkmnp-z2-9]{4}(-[a-hjkmnp-z2-9]{4}){3}$"));
        QVERIFY2(forma.match(r.settings->adminInitialPassword).hasMatch(), qPrintable(r.settings->adminInitialPassword));
        QVERIFY(forma.match(r.settings->superAdminInitialPassword).hasMatch());
        QVERIFY(r.settings->adminInitialPassword != r.settings->superAdminInitialPassword);
        QVERIFY(r.settings->createdOnThisStart);
        QVERIFY(!r.settings->accountsHeldByStore);
        QVERIFY2(r.notice.contains(path) && r.notice.contains(QLatin1String("first to start the company")) &&
                     r.notice.contains(QLatin1String("copies one settings file to all its devices")),
                 qPrintable(r.notice));
        // The file holds passwords, so group and others may not read it. Masking keeps just those
        // two bits: mode 0600 leaves none, while 0644 would leave both and fail.
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        // The second start reads the same values back.
        const auto again = services::loadDeploymentSettings({QStringLiteral("app")}, QProcessEnvironment());
        QVERIFY(again.settings);
        QCOMPARE(again.settings->adminInitialPassword, r.settings->adminInitialPassword);
        // The flag and the notice belong to the start that created the file; later starts stay
        // quiet.
        QVERIFY(!again.settings->createdOnThisStart);
        QVERIFY(again.notice.isEmpty());

        // The store already held the accounts: the passwords give way to a note saying so.
        QVERIFY(services::noteAccountsHeldByStore(path));
        // The raw text is examined, because the loader still supplies passwords for such a file
        // and would not show whether the old ones are gone from disk.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        QVERIFY(!texto.contains(r.settings->adminInitialPassword));
        QVERIFY(!texto.contains(r.settings->superAdminInitialPassword));
        // Both key names end in this text, so one check covers the admin and the super admin
        // entry.
        QVERIFY(!texto.contains(QLatin1String("_initial_password")));
        QVERIFY(texto.contains(QLatin1String("the passwords of the device that first")));
        QVERIFY(texto.contains(QLatin1String("backend=sqlite")));
        // Rewriting a file can replace it with one that has default permissions, so they are
        // checked a second time.
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        const auto held = services::loadDeploymentSettings({QStringLiteral("app")}, QProcessEnvironment());
        QVERIFY2(held.settings, qPrintable(held.error));
        // The load succeeds although the password keys are gone, unlike the "no initial passwords"
        // row of badSettings: the note left in the file makes the difference.
        QVERIFY(held.settings->accountsHeldByStore);
        // In memory, passwords nobody knows, new on every start.
        const auto heldAgain = services::loadDeploymentSettings({QStringLiteral("app")}, QProcessEnvironment());
        // Four groups of 4 characters and 3 hyphens make 19, the same shape as the passwords
        // written on a first start.
        QCOMPARE(held.settings->adminInitialPassword.size(), 19);
        QVERIFY(held.settings->adminInitialPassword != heldAgain.settings->adminInitialPassword);
        QVERIFY(held.settings->adminInitialPassword != r.settings->adminInitialPassword);
        QFile::remove(path);
    }

    // A set drops duplicates, so its size reaches 2000 only if no value repeats. With 79 bits per
    // password a repeat by chance is practically impossible, and one would point to a poor random
    // source.
    void initialPasswordsDiffer() {
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i) seen.insert(services::randomInitialPassword());
        QCOMPARE(seen.size(), 2000);
    }

    void preferencesRoundTrip() {
        const QString file = m_home.filePath(QStringLiteral("prefs.ini"));
        {
            // This object lives in its own block, so it is destroyed, and its values are on disk,
            // before a second one opens the same file.
            services::SettingsPreferences p(file);
            QVERIFY(!p.contains(QStringLiteral("empresaId")));
            // A missing key reads as empty text or false, without an error.
            QCOMPARE(p.text(QStringLiteral("empresaId")), QString());
            QCOMPARE(p.truth(QStringLiteral("muestra_ofrecida_x")), false);
            p.setText(QStringLiteral("empresaId"), QStringLiteral("Planta Norte/2 ñ"));
            // The key itself holds a space, a slash and a non-ASCII letter. An ini file has to
            // escape such characters, and QSettings takes a slash as a group separator, so the
            // round trip covers keys as well as values.
            p.setTruth(QStringLiteral("muestra_ofrecida_Planta Norte/2 ñ"), true);
            // A stored false and a missing key both read as false; only contains tells them apart,
            // as checked below.
            p.setTruth(QStringLiteral("other"), false);
        }
        services::SettingsPreferences again(file);
        QCOMPARE(again.text(QStringLiteral("empresaId")), QStringLiteral("Planta Norte/2 ñ"));
        QCOMPARE(again.truth(QStringLiteral("muestra_ofrecida_Planta Norte/2 ñ")), true);
        QVERIFY(again.contains(QStringLiteral("other")));
        QCOMPARE(again.truth(QStringLiteral("other")), false);
        again.remove(QStringLiteral("other"));
        QVERIFY(!again.contains(QStringLiteral("other")));
    }

    void registryKeepsOrder() {
        class Store final : public services::DocumentStoreService, public services::StoreCore {
        public:
            // The test looks only at which services are registered, so no real store is needed.
            std::shared_ptr<docstore::Store> store() const override { return nullptr; }
            QCoro::Task<QString> initialize() override { co_return QString(); }
        };
        services::Registry r;
        auto store = std::make_shared<Store>();
        r.registerDocumentStore(store);
        r.registerFileDialogs(std::make_shared<services::ScriptedFileDialogs>());
        r.registerImagePicker(std::make_shared<services::ScriptedImagePicker>());
        // The same object is registered again under its second interface. It counts as a separate
        // entry, placed where this call stands and not beside the first.
        r.registerStoreCore(store);
        r.registerPrinting(std::make_shared<services::ScriptedPrinting>());
        r.registerPreferences(std::make_shared<services::SettingsPreferences>(m_home.filePath(QStringLiteral("p.ini"))));
        using K = services::ServiceKind;
        QCOMPARE(r.registrationOrder(),
                 (QList<K>{K::DocumentStore, K::FileDialogs, K::ImagePicker, K::StoreCore, K::Printing, K::Preferences}));
        QVERIFY(r.documentStore() && r.fileDialogs() && r.imagePicker() && r.storeCore() && r.printing() &&
                r.preferences());
        // Clearing must drop both the order list and the services themselves.
        r.clear();
        QVERIFY(r.registrationOrder().isEmpty());
        QVERIFY(!r.preferences());
    }

    // The height follows the width: 2000 to 512 is a factor of 0.256, which turns 1000 into 256.
    // Smaller pictures keep their size, and a maximum width of 0 means no limit.
    void prepareImage_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("scaled down") << QSize(2000, 1000) << 512 << QSize(512, 256);
        QTest::newRow("never up") << QSize(300, 200) << 1280 << QSize(300, 200);
        QTest::newRow("exact width") << QSize(512, 100) << 512 << QSize(512, 100);
        QTest::newRow("no limit") << QSize(900, 30) << 0 << QSize(900, 30);
    }
    void prepareImage() {
        QFETCH(QSize, size);
        QFETCH(int, maxWidth);
        QFETCH(QSize, expected);
        QImage img(size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        // The left half turns blue and the right half stays transparent. The temporary painter is
        // destroyed at the end of this statement, so painting is finished before the image is
        // encoded.
        QPainter(&img).fillRect(0, 0, size.width() / 2, size.height(), Qt::blue);
        const QByteArray out = services::prepareImage(encoded(img, "PNG"), 70, maxWidth);
        QVERIFY(out.startsWith("\xFF\xD8")); // JPEG
        const QImage back = QImage::fromData(out, "JPEG");
        QCOMPARE(back.size(), expected);
        // Transparent parts come out white, not black.
        const QColor right = back.pixelColor(back.width() - 2, back.height() / 2);
        // JPEG is lossy, so white may come back slightly off; a threshold of 240 allows for that
        // and still rejects black.
        QVERIFY2(right.lightness() > 240, qPrintable(right.name()));
    }

    void prepareImageQuality() {
        QImage img(800, 600, QImage::Format_RGB32);
        // A busy pattern makes the quality setting show in the byte count; a flat colour would
        // compress to nearly the same size at both settings.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x % 256, (x * y) % 256, y % 256));
        const QByteArray png = encoded(img, "PNG");
        // The picture is 800 wide, under the limit of 1280, so neither call scales it and only the
        // quality differs.
        QVERIFY(services::prepareImage(png, 30, 1280).size() < services::prepareImage(png, 90, 1280).size());
        // Bytes that can't be decoded and empty input both give an empty result.
        QVERIFY(services::prepareImage(QByteArray("not a picture"), 70, 512).isEmpty());
        QVERIFY(services::prepareImage(QByteArray(), 70, 512).isEmpty());
    }

    // Tells three outcomes apart: no value when the dialog is cancelled, an empty array when the
    // chosen file is no picture, and JPEG bytes otherwise. The dialogs object is shared with the
    // picker, so its recorded requests can be inspected afterwards.
    void imagePickerUsesTheOpenDialog() {
        auto dialogs = std::make_shared<services::ScriptedFileDialogs>();
        // The answers are used up in this order, one per pickImage call.
        dialogs->openAnswers = {std::nullopt, services::OpenedFile{QStringLiteral("x.png"), QByteArray("junk")},
                                services::OpenedFile{QStringLiteral("big.png"),
                                                     encoded(QImage(2000, 1500, QImage::Format_RGB32), "PNG")}};
        services::NativeImagePicker picker(dialogs);
        QVERIFY(!QCoro::waitFor(picker.pickImage(78, 1280))); // cancelled
        const auto junk = QCoro::waitFor(picker.pickImage(78, 1280));
        QVERIFY(junk && junk->isEmpty()); // picked, but no picture
        const auto big = QCoro::waitFor(picker.pickImage(70, 512));
        QVERIFY(big);
        QCOMPARE(QImage::fromData(*big, "JPEG").width(), 512);
        // The cancelled call is recorded too, so three picks make three requests.
        QCOMPARE(dialogs->openRequests.size(), 3);
        QVERIFY(dialogs->openRequests.constFirst().contains(QStringLiteral("png")));
        QVERIFY(dialogs->openRequests.constFirst().contains(QStringLiteral("jpg")));
    }

    // The save dialog replaces a file only with a complete copy: a write that fails half-way
    // (here the process's file size limit) leaves the file that was there.
    void saveReplacesAFileOnlyWhenTheWriteSucceeds() {
        const QString path = m_home.filePath(QStringLiteral("backup.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old backup\n");
        }
        services::ScriptedFileDialogs dialogs;
        // Two saves go to the same path: the first has to fail, the second to succeed.
        dialogs.saveAnswers = {path, path};
        const QByteArray big(64 * 1024, 'x');
        rlimit before{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. When it is
        // ignored, the write fails with an error that the save code can handle.
        void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        // Only the soft limit is lowered to 4096 bytes, far below the 64 KiB to be written. An
        // unprivileged process can raise it again up to the hard limit, but could not undo a
        // lowered hard limit.
        small.rlim_cur = 4096;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        const auto failed = QCoro::waitFor(dialogs.saveFile(QStringLiteral("b.csv"), {QStringLiteral("csv")},
                                                           QStringLiteral("text/csv"), big));
        // The limit and the handler are put back before the result is checked, because a failing
        // QVERIFY returns at once and would leave later slots under the 4096-byte limit.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!failed);
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old backup\n"));
        // Closing here makes the later open go by path again, so it reads whichever file then has
        // that name.
        kept.close();
        // Hidden files are listed as well, so a leftover whose name begins with a dot would show
        // up.
        QCOMPARE(QDir(m_home.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("backup")),
                 QStringList{QStringLiteral("backup.csv")}); // no temporary file left behind

        const auto saved = QCoro::waitFor(dialogs.saveFile(QStringLiteral("b.csv"), {QStringLiteral("csv")},
                                                          QStringLiteral("text/csv"), big));
        QCOMPARE(saved, std::optional<QString>(path));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), big);
    }

    // When the printer's target is a PDF file, the original bytes must arrive. Comparing them in
    // full catches a document that was drawn anew, which a page count would miss.
    void printToFileSavesThePdfAsItIs() {
        const QByteArray pdf = pdfOfPages(2);
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = m_home.filePath(QStringLiteral("saved.pdf"));
        printer.setOutputFileName(path);
        QVERIFY(services::deliverPdf(pdf, printer));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), pdf);
    }

    // Printing into a PDF file makes the result countable without a real printer. Both printers
    // still exist when their files are read, so renderPdf must have finished the output before it
    // returns.
    void renderPdfPutsEveryPageOnThePrinter() {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = m_home.filePath(QStringLiteral("rendered.pdf"));
        printer.setOutputFileName(path);
        QVERIFY(services::renderPdf(pdfOfPages(3), printer));
        QCOMPARE(pdfPageCount(path), 3);

        QPrinter range;
        range.setOutputFormat(QPrinter::PdfFormat);
        const QString part = m_home.filePath(QStringLiteral("range.pdf"));
        range.setOutputFileName(part);
        range.setPrintRange(QPrinter::PageRange);
        // Pages count from 1 and both ends are included, so 2 to 3 out of 3 pages gives 2.
        range.setFromTo(2, 3);
        QVERIFY(services::renderPdf(pdfOfPages(3), range));
        QCOMPARE(pdfPageCount(part), 2);

    }
};

// The picker and printing services need the GUI (pictures, printers).
QTEST_MAIN(TestServices)
#include "test_services.moc"
