// The backup and import actions from the main screen's top bar, with the scripted file dialogs.

#include <app/usuarios/entorno.h>

#include <materials/accionesarchivo.h>
#include <materials/importar.h>
#include <materials/respaldo.h>
#include <shell/idioma.h>
#include <top/inventario.h>

#include <services/filedialogs.h>

#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

using prueba::Entorno;

namespace {

// Decodes the literal as UTF-8, so expected texts with accents, such as "Polipropileno
// Homopolímero", compare by character.
QString S(const char* s) { return QString::fromUtf8(s); }

// A fixture that can't be opened comes back as an empty array, so the test fails later on the
// import's result and not here.
QByteArray fixture(const char* nombre) {
    QFile f(qEnvironmentVariable("DRAVONT_FIXTURES") + S("/importar/") + S(nombre));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A null dialog or a missing label gives an empty string, so the caller's comparison fails and
// nothing is dereferenced.
QString titulo(Dialogo* d) {
    const auto* t = d ? d->findChild<QLabel*>(S("tituloDialogo")) : nullptr;
    return t ? t->text() : QString();
}

// Notes every dialog of that name that is shown.
class VistoDialogo : public QObject {
public:
    explicit VistoDialogo(QString nombre)
        : m_nombre(std::move(nombre)) {
        // A filter on the application object sees the events of the widgets too, so the dialog can
        // be caught without having a pointer to it beforehand.
        qApp->installEventFilter(this);
    }
    ~VistoDialogo() override { qApp->removeEventFilter(this); }
    int veces = 0;
    // Optional; runs after each matching Show event.
    std::function<void()> alVer;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Matching is by objectName at the moment of showing, so a dialog named after it is shown
        // would not be counted.
        if (e->type() == QEvent::Show && o->objectName() == m_nombre) {
            ++veces;
            // The zero timer puts the callback off until control is back in the event loop, when
            // the Show event has been handled. The timer holds its own copy of the callback, so it
            // does not need this object to be alive by then.
            if (alVer) QTimer::singleShot(0, qApp, alVer);
        }
        // Returning false lets the event go on to its receiver; the filter watches and does not
        // consume.
        return false;
    }

private:
    QString m_nombre;
};

} // namespace

class TestAccionesArchivo : public QObject {
    Q_OBJECT

    Entorno m_e;
    // The same object is given to the service registry: a test puts the answers in before clicking
    // and reads the recorded requests afterwards.
    std::shared_ptr<services::ScriptedFileDialogs> m_dialogos;
    QList<bool> m_enLote; // per recorded write: part of a batch
    // Turns null if the screen is deleted, which pulsar checks before searching it for a button.
    QPointer<PantallaInventario> m_pantalla;

    // Finds the button by object name and clicks it as a user would. A failed check returns from
    // this helper, not from the calling test, which goes on with the failure already recorded.
    void pulsar(const char* accion) {
        QVERIFY(m_pantalla);
        auto* b = m_pantalla->findChild<QToolButton*>(S(accion));
        QVERIFY2(b, accion);
        b->click();
    }
    // Grabs the whole window, not just the dialog. The result of the save is not checked, so a
    // picture that can't be written does not fail a test.
    void guardarCaptura(const QString& nombre) {
        QDir().mkpath(S(DRAVONT_ARTIFACTS));
        m_e.ventana->grab().save(S(DRAVONT_ARTIFACTS) + u'/' + nombre);
    }
    // Searches the in-memory list, not the store, and gives null for an unknown code; init polls
    // it to learn when the seeded material has arrived.
    static std::shared_ptr<MaterialDravont> porCodigo(const QString& codigo) {
        for (const auto& m : materiales)
            if (m->codigo == codigo) return m;
        return nullptr;
    }
    // Reads the import's final notice. The text "(no message)" tells a dialog that did not appear
    // from one that has no message label, which gives an empty string.
    QString mensaje() {
        Dialogo* d = m_e.esperarDialogo(S("avisoImportacion"));
        if (!d) return S("(no message)");
        const auto* l = d->findChild<QLabel*>(S("mensajeImportacion"));
        return l ? l->text() : QString();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_e.dir.isValid());
        QVERIFY(m_e.abrir());
        // Installed once for the whole suite; init empties both lists before each test. Each write
        // adds one entry to both, so the same index in escrituras and m_enLote means the same
        // write.
        m_e.store->setWriteObserver([this](const docstore::WriteRecord& w) {
            // Builds a sign, the last part of the collection path and the document id: writing
            // RA-1 into a collection ending in /materiales gives "+materiales/RA-1", and a delete
            // would start with "-".
            m_e.escrituras << (w.kind == docstore::WriteKind::Delete ? S("-") : S("+")) +
                                  w.ref.collectionPath().section(u'/', -1) + u'/' + w.ref.id();
            m_enLote << w.inBatch;
        });
    }
    void init() {
        m_e.reiniciar();
        // Set before the screen is built, since the tests compare English texts unless they switch
        // language themselves.
        idiomaActual = S("en");
        // A new object per test, so that neither unused answers nor recorded requests carry over.
        m_dialogos = std::make_shared<services::ScriptedFileDialogs>();
        services::registry().registerFileDialogs(m_dialogos);
        services::registry().preferences()->setTruth(S("muestra_ofrecida_") + empresaIdActual, true);
        QVERIFY(Entorno::esperarCargaDeEntrada());
        MaterialDravont m;
        m.codigo = S("PP/9");
        m.nombre = S("Other");
        m.grado = S("Z");
        // The code has a slash, so the document id is made by _idSeguro: PP/9 is stored as PP-9,
        // the id importarCsv later finds taken.
        QVERIFY(m_e.poner("materiales", Nube::_idSeguro(m.codigo), Nube::_matMap(m)));
        m_pantalla = new PantallaInventario(prueba::cuenta(S("ana"), S("Editor")));
        navegador()->replaceAll(m_pantalla);
        // The seed was written to the store, and the import looks for duplicates in the in-memory
        // list, so the test must not start until it has arrived there.
        QTRY_VERIFY(porCodigo(S("PP/9")));
        // Emptied last, so that what seeding wrote is not counted among the test's own writes.
        m_e.escrituras.clear();
        m_enLote.clear();
    }
    void cleanup() {
        cerrarTodosLosDialogos();
        m_e.terminar();
        m_dialogos.reset();
    }

    void respaldoGuardado() {
        const QString ruta = m_e.dir.filePath(S("respaldo.csv"));
        // The scripted answer stands for the path the user picks in the save dialog.
        m_dialogos->saveAnswers = {ruta};
        pulsar("accionRespaldo");
        QTRY_COMPARE(m_e.aviso(), S("Backup saved as a file"));
        QCOMPARE(m_dialogos->saveRequests.size(), 1);
        const auto& pedido = m_dialogos->saveRequests.constFirst();
        QCOMPARE(pedido.suggestedName, S("respaldo-dravont.csv"));
        QCOMPARE(pedido.extensions, QStringList{S("csv")});
        QCOMPARE(pedido.fileType, S("application/octet-stream"));
        // The text is built again for the comparison; the two agree because nothing changes the
        // materials in between.
        QCOMPARE(pedido.bytes, textoRespaldo().toUtf8());
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The request holds the bytes handed over, the file what reached the disk; both are
        // checked.
        QCOMPARE(f.readAll(), pedido.bytes);
        QVERIFY(pedido.bytes.contains("\"PP/9\",\"Other\",\"Z\""));
        // The dialog with the text to copy is for backups that were not saved, so it must not
        // appear here.
        QVERIFY(!m_e.dialogo());
    }

    // Cancelled or failed: the text to copy, in the screen's language.
    void respaldoSinGuardar_data() {
        QTest::addColumn<QString>("idioma");
        QTest::addColumn<bool>("fallaEscritura");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("cerrar");
        QTest::newRow("cancelled") << S("en") << false << S("Download backup (CSV)") << S("Close");
        QTest::newRow("write fails, Spanish") << S("es") << true << S("Descargar respaldo (CSV)") << S("Cerrar");
    }
    void respaldoSinGuardar() {
        QFETCH(QString, idioma);
        QFETCH(bool, fallaEscritura);
        QFETCH(QString, titulo);
        QFETCH(QString, cerrar);
        idiomaActual = idioma;
        // The screen from init was built in English; after the language switch a new one takes its
        // place.
        m_pantalla = new PantallaInventario(prueba::cuenta(S("ana"), S("Editor")));
        navegador()->replaceAll(m_pantalla);
        // An empty answer is a cancelled dialog. A path inside folders that don't exist is a
        // confirmed one whose write then fails.
        m_dialogos->saveAnswers = {fallaEscritura ? std::optional<QString>(m_e.dir.filePath(S("no/such/dir/x.csv")))
                                                  : std::nullopt};
        pulsar("accionRespaldo");
        Dialogo* d = m_e.esperarDialogo(S("dialogoRespaldo"));
        QVERIFY(d);
        // The leading colons are needed because the fetched column titulo hides the function of
        // that name.
        QCOMPARE(::titulo(d), titulo);
        auto* texto = d->findChild<QPlainTextEdit*>(S("textoRespaldo"));
        QVERIFY(texto);
        QCOMPARE(texto->toPlainText(), textoRespaldo());
        QVERIFY(texto->isReadOnly());
        QCOMPARE(texto->font().pointSize(), 11);
        // Neither outcome may leave a notice behind: the dialog is the whole reply.
        QCOMPARE(m_e.aviso(), QString());
        guardarCaptura(S("respaldo-texto-") + idioma + S(".png"));
        // The button is found by its text, so this also checks its translation.
        QVERIFY(Entorno::pulsar(d, cerrar));
        QTRY_VERIFY(!m_e.dialogo());
    }

    // The fixture through the main screen: one batch with the four new materials, the summary.
    void importarCsv() {
        m_dialogos->openAnswers = {services::OpenedFile{S("materiales.csv"), fixture("materiales.csv")}};
        pulsar("accionImportar");
        // The fixture has a header and seven data rows: four are imported and three skipped.
        QCOMPARE(mensaje(), S("Imported 4 materials.\nSkipped 3 rows (duplicates or empty)."));
        QCOMPARE(::titulo(m_e.dialogo()), S("Import materials"));
        QCOMPARE(m_dialogos->openRequests, (QList<QStringList>{QStringList{S("xlsx"), S("csv")}}));
        guardarCaptura(S("importacion-resumen.png"));
        // The message can appear before the writes have been recorded, so they are waited for
        // before counting.
        m_e.esperarEscrituras();
        // The order is that of the file's rows. The codes RE0001 to RE0003 were generated for rows
        // without a usable code of their own.
        QCOMPARE(m_e.escrituras, (QStringList{S("+materiales/RA-1"), S("+materiales/RE0001"),
                                              S("+materiales/RE0002"), S("+materiales/RE0003")}));
        QCOMPARE(m_enLote.mid(0, 4), QList<bool>(4, true));
        const std::optional<docstore::Map> doc = m_e.doc("materiales", S("RE0003"));
        QVERIFY(doc);
        const MaterialDravont guardado = Nube::_matDe(*doc);
        QCOMPARE(guardado.nombre, S("Resin D"));
        QCOMPARE(guardado.cantidad, 1000.0);
        QCOMPARE(guardado.creadoPor, S("ana"));
        QCOMPARE(guardado.fecha, S("2024-03-05"));
        // The document PP-9 belongs to the seeded PP/9. A row asking for that id got RE0003
        // instead, so the old name must still be there.
        QCOMPARE(Nube::_matDe(*m_e.doc("materiales", S("PP-9"))).nombre, S("Other")); // not overwritten
        QVERIFY(Entorno::pulsar(m_e.dialogo(), S("OK")));
        QTRY_VERIFY(!m_e.dialogo());
        // The seeded material plus the four imported ones.
        QCOMPARE(m_pantalla->listaMateriales()->model()->rowCount(), 5);
    }

    // A workbook saved by LibreOffice: numeric code, formula's cached value, a boolean cell.
    void importarXlsx() {
        QFile f(qEnvironmentVariable("DRAVONT_FIXTURES") + S("/xlsx/materiales-libreoffice.xlsx"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The extension is in capitals on purpose: the file type must be recognised whatever the
        // case.
        m_dialogos->openAnswers = {services::OpenedFile{S("Materiales.XLSX"), f.readAll()}};
        pulsar("accionImportar");
        QCOMPARE(mensaje(), S("Imported 3 materials.\nSkipped 0 rows (duplicates or empty)."));
        const auto pp = porCodigo(S("PP-0001"));
        QVERIFY(pp);
        QCOMPARE(pp->nombre, S("Polipropileno Homopolímero"));
        QCOMPARE(pp->cantidad, 1250.5);
        QCOMPARE(pp->stockMinimo, 300.0);
        QCOMPARE(pp->tempSecado, std::optional<double>(80));
        QCOMPARE(pp->nota, S("Bolsa de 25 kg, gris"));
        // The numeric code cell must come out as plain "1001", with no decimals.
        QVERIFY(porCodigo(S("1001")));
        QCOMPARE(porCodigo(S("1001"))->nombre, S("ABS natural"));
        const auto ny = porCodigo(S("NY0001"));
        QVERIFY(ny);
        QCOMPARE(ny->stockMinimo, 2501.0);
        QCOMPARE(ny->tempSecado, std::optional<double>(85.5));
        m_e.esperarEscrituras();
        QCOMPARE(m_e.escrituras.size(), 3);
    }

    // Each row ends in a message and no change. The last one uses a file that importarCsv imports,
    // so the store's state alone stops it.
    void importarSinResultado_data() {
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("nubeLista");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("invalid UTF-8") << S("materiales.csv") << fixture("materiales-latin1.csv") << true
                                       << mensajeImportacion::archivoIlegible;
        QTest::newRow("not a workbook") << S("libro.xlsx") << QByteArray("PK junk") << true
                                        << mensajeImportacion::archivoIlegible;
        // A header with no data row gets the same message as bytes that can't be decoded.
        QTest::newRow("header only") << S("a.csv") << QByteArray("Name,Grade\n") << true
                                     << mensajeImportacion::archivoIlegible;
        // The data row is needed here: without it the file would be refused as unreadable before
        // its columns mattered.
        QTest::newRow("no name column") << S("a.csv") << QByteArray("Code,Grade\nX,Y\n") << true
                                        << mensajeImportacion::sinNombre;
        QTest::newRow("store not answered") << S("materiales.csv") << fixture("materiales.csv") << false
                                            << mensajeImportacion::sinNube;
    }
    void importarSinResultado() {
        QFETCH(QString, archivo);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, nubeLista);
        QFETCH(QString, mensaje);
        if (!nubeLista) {
            Nube::dejarDeEscuchar(); // no snapshot answers for the store meanwhile
            ::nubeLista = false;
        }
        const qsizetype antes = materiales.size();
        m_dialogos->openAnswers = {services::OpenedFile{archivo, bytes}};
        pulsar("accionImportar");
        QCOMPARE(this->mensaje(), mensaje);
        QCOMPARE(materiales.size(), antes);
        // Waits first, so that a late write would still be caught by the empty list.
        m_e.esperarEscrituras();
        QCOMPARE(m_e.escrituras, QStringList());
    }

    void importarIlegibleDelDisco() {
        services::OpenedFile ilegible{S("materiales.csv"), {}};
        // The flag stands for a file that was chosen but could not be read, as opposed to one that
        // was read and is empty.
        ilegible.unreadable = true;
        m_dialogos->openAnswers = {ilegible};
        pulsar("accionImportar");
        QCOMPARE(mensaje(), S("Could not read the selected file."));
        QCOMPARE(materiales.size(), 1);
    }

    void importarCancelado() {
        m_dialogos->openAnswers = {std::nullopt};
        pulsar("accionImportar");
        QTRY_COMPARE(m_dialogos->openRequests.size(), 1);
        // Nothing signals that no dialog will come, so the test gives a wrong one 50 ms to appear.
        QTest::qWait(50);
        QVERIFY(!m_e.dialogo());
    }

    // A large file is read with a progress dialog, then every row lands in one batch.
    void importarGrande() {
        QByteArray csv("code,name,grade,stock\n");
        const int n = 6000;
        // The quantity is quoted because it has a comma. Padding to three digits keeps the
        // thousands group valid: row 7 gives "1,007.5", where "1,7.5" would be refused. The fifth
        // cell has no header and adds size.
        for (int i = 0; i < n; ++i)
            csv += QStringLiteral("G%1,Resin %1,GR,\"1,%2.5\",padding padding padding\n")
                       .arg(i)
                       .arg(i % 1000, 3, 10, QChar(u'0'))
                       .toUtf8();
        // Guards the test itself: the rows come to about 320 KB, and below the threshold the
        // progress dialog would not be tested.
        QVERIFY(csv.size() >= kImportacionGrande);
        // Must exist before the click, or the dialog could be shown unseen.
        VistoDialogo progreso(S("progresoImportacion"));
        progreso.alVer = [this] { guardarCaptura(S("importacion-progreso.png")); };
        m_dialogos->openAnswers = {services::OpenedFile{S("big.csv"), csv}};
        pulsar("accionImportar");
        QCOMPARE(mensaje(), S("Imported 6000 materials.\nSkipped 0 rows (duplicates or empty)."));
        QCOMPARE(progreso.veces, 1);
        QCOMPARE(m_e.dialogo()->objectName(), S("avisoImportacion")); // the progress dialog is gone
        // 5999 % 1000 is 999, so the last row holds "1,999.5".
        QCOMPARE(porCodigo(S("G5999"))->cantidad, 1999.5);
        m_e.esperarEscrituras();
        QCOMPARE(m_e.escrituras.size(), n);
        QVERIFY(!m_enLote.mid(0, n).contains(false));
    }
};

int ejecutarPruebasAccionesArchivo(int argc, char** argv) {
    TestAccionesArchivo t;
    // qExec returns zero when nothing failed, which lets main join the results with a bitwise or.
    return QTest::qExec(&t, argc, argv);
}

#include "test_acciones.moc"
