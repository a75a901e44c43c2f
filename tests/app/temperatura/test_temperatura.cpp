/*
 * Exercises the drying temperature flow and the dryer label against a test store, a printer that
 * records its jobs and a clock the tests can move. Table tests feed the plain rules: what a record
 * lacks, how typed text becomes a temperature and how a note is extended. The flow tests open a
 * window, start the request coroutine without waiting for it, press the dialog's buttons, then
 * poll a shared state, the notice bar and the stored documents. The label tests write the PDF to
 * the artifacts folder and read it back with poppler's tools. The material and user are rebuilt
 * before each test, so a test may alter them freely.
 */
#include <app/login/entorno.h>

#include <materials/etiqueta.h>
#include <materials/temperatura.h>
#include <model/fechahora.h>
#include <model/formato.h>
#include <shell/dialogos.h>
#include <shell/empresa.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/sesion.h>
#include <shell/snackbar.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

using prueba::boton;
using prueba::clic;
using prueba::Entorno;

// QTest keeps the values of a data column in a QVariant, so the optional needs a metatype before
// etiquetaPdf_data can declare a column of it. The macro has to stand outside the anonymous
// namespace.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// Decodes as UTF-8, which the accented notices, the no-break space and the byte order mark used in
// the tables depend on.
QString S(const char* s) {
    return QString::fromUtf8(s);
}

// Shared by a test and the coroutine it started. The coroutine sets listo last, so once a test
// sees listo the value of cambiado is final.
struct EnCurso {
    bool listo = false;
    bool cambiado = false;
};

// Runs a poppler tool on the file and gives its standard output.
QString poppler(const QString& programa, const QStringList& args) {
    // A program that does not start, or runs past 30 seconds, yields an empty string instead of an
    // error. The callers then fail on the first text they expect to find, or on the file that
    // should exist.
    QProcess p;
    p.start(programa, args);
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class TestTemperatura : public QObject {
    Q_OBJECT
    Entorno m_e;
    // Owned here and released in cleanup, so each test that needs a window builds its own.
    std::unique_ptr<QMainWindow> m_ventana;
    // The screen handed to the flow. A QPointer turns null when the navigator deletes the widget,
    // so it cannot dangle after a screen is replaced.
    QPointer<QWidget> m_pantalla;
    // The same object that init puts in the materiales list, so a change made by the flow is
    // visible here without reading the list again.
    std::shared_ptr<MaterialDravont> m_material;
    std::shared_ptr<Usuario> m_usuario;

    // Puts a bare widget in place of the start screen and waits until it is shown. The flow is
    // tied to that widget: pantallaCerrada relies on a screen no longer shown stopping the change.
    void abrirVentana() {
        QVERIFY(prueba::abrirVentanaApp(m_ventana, 700, 900));
        m_pantalla = new QWidget;
        navegador()->replaceAll(m_pantalla);
        QVERIFY(estaMostrada(m_pantalla));
    }
    static Dialogo* dialogo(const char* nombre) { return prueba::esperarDialogo(nombre); }
    // Starts the flow and returns at once, because the dialog it opens must be answered by the
    // same test. The caller clicks the buttons and then waits for listo with QTRY_VERIFY, which
    // keeps the event loop turning so that the coroutine can resume.
    std::shared_ptr<EnCurso> investigar() {
        auto r = std::make_shared<EnCurso>();
        // The lambda captures nothing and takes its state as parameters. Parameters are copied
        // into the coroutine frame, whereas captures would live in the closure, which is gone when
        // investigar returns while the coroutine is still suspended.
        auto correr = [](std::shared_ptr<EnCurso> estado, QWidget* p, std::shared_ptr<MaterialDravont> m,
                         std::shared_ptr<Usuario> u) -> QCoro::Task<void> {
            QCoro::Task<bool> t = _investigarTemperatura(p, m, u);
            estado->cambiado = co_await std::move(t);
            estado->listo = true;
        };
        correr(r, m_pantalla, m_material, m_usuario);
        return r;
    }
    QList<docstore::DocumentSnapshot> solicitudes() { return m_e.leer("solicitudes"); }
    // Pending layout and paint events are processed first, otherwise the picture could show the
    // window before a dialog or text had settled. The pictures are artifacts to look at; the tests
    // compare nothing with them.
    void foto(QWidget* w, const QString& nombre) {
        QDir().mkpath(S(DRAVONT_ARTIFACTS));
        QCoreApplication::processEvents();
        w->grab().save(S(DRAVONT_ARTIFACTS "/") + nombre);
    }

private Q_SLOTS:
    void initTestCase() {
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
        MyApp::aplicarTema();
        QVERIFY(m_e.abrir());
    }
    // Builds a record with nothing lacking: photo, name, grade and supplier are present, and tests
    // remove what they want missing. The slash in the code is deliberate input, since document ids
    // must come out as PP-01. The drying temperature stays unset, which pantallaCerrada checks at
    // its end.
    void init() {
        m_e.reiniciar();
        nubeLista = true;
        idiomaActual = S("en");
        m_material = std::make_shared<MaterialDravont>();
        m_material->codigo = S("PP/01");
        m_material->nombre = S("Polypropylene");
        m_material->grado = S("H1500");
        m_material->proveedor = S("Resinas Norte");
        m_material->lote = S("L-778");
        m_material->ubicacion = S("Rack 4");
        m_material->cantidad = 1250.5;
        m_material->fotos->append(QByteArray("jpeg"));
        materiales.append(m_material);
        m_usuario = std::make_shared<Usuario>(prueba::usuario(S("ana"), S("k"), S("Warehouse")));
    }
    // The window goes first, while the environment its screens work with still stands. The
    // language is put back because solicitudNoEnviada ends in Spanish.
    void cleanup() {
        m_ventana.reset();
        m_e.terminar();
        idiomaActual = S("en");
    }
    void cleanupTestCase() { m_e.store.reset(); }

    // ---- rules

    void faltantes_data() {
        QTest::addColumn<bool>("foto");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("grado");
        QTest::addColumn<QString>("proveedor");
        QTest::addColumn<QStringList>("faltan");
        QTest::newRow("complete") << true << S("PP") << S("H1") << S("Prov") << QStringList{};
        QTest::newRow("grade blank, no supplier")
            << true << S("PP") << S("   ") << S("") << QStringList{S("the grade"), S("the supplier / manufacturer")};
        // A no-break space and a lone byte order mark count as blank, just like an empty string.
        // The expected list also fixes the order of the report: photo, name, grade, supplier.
        QTest::newRow("nothing") << false << S("\u00a0") << S("") << S("\ufeff")
                                 << QStringList{S("a photo of the material / bag"), S("the material name"),
                                                S("the grade"), S("the supplier / manufacturer")};
    }
    void faltantes() {
        QFETCH(bool, foto);
        QFETCH(QString, nombre);
        QFETCH(QString, grado);
        QFETCH(QString, proveedor);
        QFETCH(QStringList, faltan);
        MaterialDravont m;
        // One arbitrary byte is enough: the rule asks whether a photo is there, not whether it can
        // be decoded.
        if (foto) m.fotos->append(QByteArray("x"));
        m.nombre = nombre;
        m.grado = grado;
        m.proveedor = proveedor;
        QCOMPARE(faltantesInvestigacion(m), faltan);
    }

    void temperaturaLeida_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("valor"); // 0: refused
        QTest::newRow("zero") << S("0") << 0.0;
        QTest::newRow("negative") << S("-5") << 0.0;
        QTest::newRow("text") << S("hot") << 0.0;
        QTest::newRow("empty") << S("  ") << 0.0;
        QTest::newRow("nan") << S("nan") << 0.0;
        // 1e999 is beyond the range of a double, so it has to be refused like the text nan and not
        // taken as a huge temperature.
        QTest::newRow("infinite") << S("1e999") << 0.0;
        QTest::newRow("blanks around") << S(" 175 ") << 175.0;
        QTest::newRow("decimal") << S("180.5") << 180.5;
        QTest::newRow("no upper bound") << S("900") << 900.0;
    }
    void temperaturaLeida() {
        QFETCH(QString, texto);
        QFETCH(double, valor);
        const std::optional<double> t = leerTemperaturaManual(texto);
        // The 0 of the table stands for an empty optional, so presence is compared first and the
        // number is compared when there is one.
        QCOMPARE(t.has_value(), valor > 0);
        if (t) QCOMPARE(*t, valor);
    }

    // The sentence goes on its own line after the trimmed note, and a blank note leaves no empty
    // line before it. It is Spanish even though init selects English, because it is stored data
    // and not interface text. 175.0 is written as 175, while 180.5 keeps its decimal.
    void lineaDeNota_data() {
        QTest::addColumn<QString>("nota");
        QTest::addColumn<double>("temperatura");
        QTest::addColumn<QString>("esperada");
        const QString l175 = S("Temperatura de secado investigada: 175 F (hoja de datos oficial).");
        QTest::newRow("note with blanks") << S("  dry 4 h  ") << 175.0 << S("dry 4 h\n") + l175;
        QTest::newRow("no note") << S("") << 175.0 << l175;
        QTest::newRow("blank note") << S(" \n ") << 175.0 << l175;
        QTest::newRow("decimal") << S("") << 180.5
                                 << S("Temperatura de secado investigada: 180.5 F (hoja de datos oficial).");
    }
    void lineaDeNota() {
        QFETCH(QString, nota);
        QFETCH(double, temperatura);
        QFETCH(QString, esperada);
        QCOMPARE(notaConTemperatura(nota, temperatura), esperada);
    }

    // ---- the request

    // Nothing lacking: the dialog, then the request document with every key in order, under
    // the safe id and the fixed clock's milliseconds; "Request sent" once the store took it.
    void solicitudEscrita() {
        abrirVentana();
        auto r = investigar();
        Dialogo* d = dialogo("dialogoInvestigar");
        QVERIFY(d);
        foto(m_ventana.get(), S("temperatura_dialogo.png"));
        clic(d, S("Send request to KAV"));
        QTRY_VERIFY(r->listo);
        QVERIFY(!r->cambiado);
        QTRY_COMPARE(barraAvisosKey->textoActual(),
                     S("Request sent. KAV will investigate and the temperature will appear here."));
        // The clock counts microseconds and the id carries milliseconds. It stands still unless a
        // test moves it, so the value taken here, after the request, equals the one used in the
        // id.
        const qint64 ms = reloj::ahoraMicros() / 1000;
        const QList<docstore::DocumentSnapshot> docs = solicitudes();
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs[0].id, S("temp_PP-01_") + QString::number(ms));
        const docstore::Map& m = docs[0].data;
        QCOMPARE(m.keys(), (QStringList{S("tipo"), S("codigo"), S("material"), S("grado"), S("proveedor"), S("estado"),
                                        S("fechaSolicitud"), S("solicitadoPor"), S("resultadoTemperatura"),
                                        S("resultadoFuente"), S("fechaResolucion"), S("notaResultado")}));
        QCOMPARE(m.value(S("tipo")).toString(), S("temperatura"));
        QCOMPARE(m.value(S("codigo")).toString(), S("PP/01"));
        QCOMPARE(m.value(S("material")).toString(), S("Polypropylene")); // the plain name
        QCOMPARE(m.value(S("grado")).toString(), S("H1500"));
        QCOMPARE(m.value(S("proveedor")).toString(), S("Resinas Norte"));
        QCOMPARE(m.value(S("estado")).toString(), S("pendiente"));
        QCOMPARE(m.value(S("fechaSolicitud")).toString(), escribirIso(FechaHora::desdeMicros(reloj::ahoraMicros())));
        QCOMPARE(m.value(S("solicitadoPor")).toString(), S("ana"));
        // The key list above already proved that the key exists, so this is a stored null, meaning
        // no result yet, and not a missing field.
        QVERIFY(m.value(S("resultadoTemperatura")).isNull());
        QCOMPARE(m.value(S("resultadoFuente")).toString(), QString());
        QCOMPARE(m.value(S("notaResultado")).toString(), QString());

        // A moment later: a second document.
        reloj::avanzarPrueba(7);
        // The clock is now 7 ms further, so the id ends in ms + 7. Within the same millisecond
        // both requests would have the same id, and the count would not reach 2.
        auto r2 = investigar();
        clic(dialogo("dialogoInvestigar"), S("Send request to KAV"));
        QTRY_VERIFY(r2->listo);
        QCOMPARE(solicitudes().size(), 2);
        QVERIFY(m_e.doc("solicitudes", S("temp_PP-01_") + QString::number(ms + 7)));
    }

    // A request the store did not take is not reported as sent.
    void solicitudNoEnviada() {
        abrirVentana();
        nubeLista = false; // the store has not answered: the writer sends nothing
        auto r = investigar();
        clic(dialogo("dialogoInvestigar"), S("Send request to KAV"));
        QTRY_VERIFY(r->listo);
        // Just the opening of the notice is compared, because the reason follows it. No notice may
        // be waiting behind it, which rules out a "Request sent" queued after the failure.
        QTRY_VERIFY(barraAvisosKey->textoActual().startsWith(S("The request was not sent: ")));
        QCOMPARE(barraAvisosKey->pendientes(), 0);
        nubeLista = true;
        QVERIFY(solicitudes().isEmpty());

        idiomaActual = S("es");
        nubeLista = false;
        auto r2 = investigar();
        clic(dialogo("dialogoInvestigar"), S("Send request to KAV"));
        QTRY_VERIFY(r2->listo);
        // The English notice may still be on the bar at this point, so the wait covers both
        // conditions: the Spanish text is current and nothing is queued.
        QTRY_VERIFY(barraAvisosKey->pendientes() == 0 &&
                    barraAvisosKey->textoActual().startsWith(S("La solicitud no se envió: ")));
    }

    // A record lacking grade and supplier gets the notice, no dialog and no request.
    void faltanDatos() {
        abrirVentana();
        m_material->grado = S("   ");
        m_material->proveedor.clear();
        auto r = investigar();
        Dialogo* aviso = nullptr;
        // The notice is taken as the last dialog opened. The assignment sits inside the polled
        // condition, so aviso is set on the try that succeeds; the extra parentheses keep it a
        // single macro argument.
        QTRY_VERIFY((aviso = capaDialogosKey->abiertos().isEmpty() ? nullptr : capaDialogosKey->abiertos().last()));
        QVERIFY(!prueba::dialogoAbierto(S("dialogoInvestigar")));
        QString textos;
        for (QLabel* l : aviso->findChildren<QLabel*>()) textos += l->text() + u'|';
        QVERIFY2(textos.contains(S("Faltan datos para investigar")), qPrintable(textos));
        // The fragment runs from the end of one sentence to the start of the next, which pins the
        // blank lines around the list as well as the order of its items.
        QVERIFY2(textos.contains(S("this record is missing:\n\n- the grade\n- the supplier / manufacturer\n\nAdd what")),
                 qPrintable(textos));
        clic(aviso, S("OK"));
        QTRY_VERIFY(r->listo);
        QVERIFY(solicitudes().isEmpty());
    }

    // ---- the manual temperature

    void manual() {
        abrirVentana();
        // A current value and a padded note, so the test can tell replacement from addition: 170
        // must become 175, while the note is trimmed and gains a line.
        m_material->tempSecado = 170;
        m_material->nota = S("  keep sealed  ");
        auto r = investigar();
        clic(dialogo("dialogoInvestigar"), S("Enter it manually"));
        Dialogo* d = dialogo("dialogoTemperaturaManual");
        QVERIFY(d);
        auto* campo = d->findChild<QLineEdit*>(S("campoTemperatura"));
        QVERIFY(campo);
        QCOMPARE(campo->text(), S("170")); // starts with the current value
        // Zero, a negative number and text each leave the dialog open with the error, so the same
        // dialog can be used again for the next try.
        for (const char* malo : {"0", "-3", "abc"}) {
            campo->setText(S(malo));
            clic(d, S("Save temperature"));
            QCOMPARE(d->error(), S("Enter the verified temperature"));
            QVERIFY(prueba::dialogoAbierto(S("dialogoTemperaturaManual")));
        }
        QCOMPARE(*m_material->tempSecado, 170.0);
        campo->setText(S(" 175 "));
        foto(m_ventana.get(), S("temperatura_manual.png"));
        clic(d, S("Save temperature"));
        QTRY_VERIFY(r->listo);
        QVERIFY(r->cambiado);
        QCOMPARE(*m_material->tempSecado, 175.0);
        const QString nota = S("keep sealed\nTemperatura de secado investigada: 175 F (hoja de datos oficial).");
        QCOMPARE(m_material->nota, nota);
        // The write may still be in progress when the flow ends, so the document is read after the
        // pending writes have finished.
        m_e.esperarEscrituras();
        const std::optional<docstore::Map> guardado = m_e.doc("materiales", S("PP-01"));
        QVERIFY(guardado);
        QCOMPARE(guardado->value(S("tempSecado")).toDouble(), 175.0);
        QCOMPARE(guardado->value(S("nota")).toString(), nota);
        QVERIFY(solicitudes().isEmpty());
    }

    // The screen closed while the dialog was open: nothing is changed or written.
    void pantallaCerrada() {
        abrirVentana();
        // A second screen is pushed and the flow is started from it, so popping it leaves the
        // first one in place. The dialog stays open through the pop, which makes it possible to
        // save after its screen is gone.
        auto* otra = new QWidget;
        navegador()->push(RutaAnimada(otra));
        QPointer<QWidget> abajo = m_pantalla;
        m_pantalla = otra;
        auto r = investigar();
        clic(dialogo("dialogoInvestigar"), S("Enter it manually"));
        Dialogo* d = dialogo("dialogoTemperaturaManual");
        QVERIFY(d);
        d->findChild<QLineEdit*>(S("campoTemperatura"))->setText(S("175"));
        navegador()->pop();
        // Leaving the screen can take some turns of the event loop. Saving earlier would test the
        // case where the screen is still shown.
        QTRY_VERIFY(!estaMostrada(otra));
        clic(d, S("Save temperature"));
        QTRY_VERIFY(r->listo);
        QVERIFY(!r->cambiado);
        QVERIFY(!m_material->tempSecado);
        m_e.esperarEscrituras();
        QVERIFY(!m_e.doc("materiales", S("PP-01")));
        QVERIFY(abajo);
    }

    // ---- the dryer label

    void etiquetaPdf_data() {
        QTest::addColumn<std::optional<double>>("temperatura");
        QTest::addColumn<QStringList>("esta");
        QTest::addColumn<QStringList>("noEsta");
        QTest::newRow("175") << std::optional<double>(175) << QStringList{S("DRYING TEMP: 175 F")}
                             << QStringList{S("175.0")};
        QTest::newRow("375.5") << std::optional<double>(375.5) << QStringList{S("DRYING TEMP: 375.5 F")}
                               << QStringList{};
        // Zero is printed and an empty optional drops the line, so the label must test for
        // presence and not for a value above zero.
        QTest::newRow("zero") << std::optional<double>(0) << QStringList{S("DRYING TEMP: 0 F")} << QStringList{};
        QTest::newRow("none") << std::optional<double>() << QStringList{} << QStringList{S("DRYING TEMP")};
    }
    // One 306 x 520 pt page through the print service, built when Print is pressed.
    void etiquetaPdf() {
        QFETCH(std::optional<double>, temperatura);
        QFETCH(QStringList, esta);
        QFETCH(QStringList, noEsta);
        abrirVentana();
        usuarioActual = S("ana");
        m_material->tempSecado = temperatura;
        auto* pantalla = new PantallaEtiqueta(m_material);
        navegador()->replaceAll(pantalla); // at once, for the screenshot
        QTRY_VERIFY(estaMostrada(pantalla));
        if (QString(QTest::currentDataTag()) == S("175")) foto(m_ventana.get(), S("etiqueta_pantalla.png"));
        // The quantity changes after the screen was built, so a label prepared in advance would
        // show 1250.5 instead. A negative stock is printed with its sign.
        m_material->cantidad = -20; // the values at the moment Print is pressed
        auto* imprimir = pantalla->findChild<QToolButton*>(S("botonImprimirEtiqueta"));
        QVERIFY(imprimir);
        QTest::mouseClick(imprimir, Qt::LeftButton);
        QTRY_COMPARE(m_e.impresora->jobs.size(), 1);
        QCOMPARE(m_e.impresora->jobs[0].jobName, QString());

        QDir().mkpath(S(DRAVONT_ARTIFACTS));
        // The tag 375.5 gives etiqueta_375_5, so the sole dot in the file name is the one before
        // the extension.
        const QString ruta = S(DRAVONT_ARTIFACTS "/etiqueta_") + QString(QTest::currentDataTag()).replace(u'.', u'_');
        QFile f(ruta + S(".pdf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(m_e.impresora->jobs[0].pdf);
        // Closed before the tools run, because they are separate processes and read what has
        // reached the disk.
        f.close();
        const QString info = poppler(S("pdfinfo"), {f.fileName()});
        QVERIFY2(info.contains(QRegularExpression(S("Pages:\\s+1\\n"))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(S("Page size:\\s+306 x 520 pts"))), qPrintable(info));
        // The layout option keeps pieces printed side by side on one text line, so a caption and
        // its value can be found as one string. The final dash sends the text to standard output.
        const QString texto = poppler(S("pdftotext"), {S("-layout"), f.fileName(), S("-")});
        for (const QString& s : QStringList{S("Polypropylene"), S("H1500"), S("BATCH: L-778"), S("LOCATION: Rack 4"),
                                            S("STOCK: -20 lb"), S("DRAVONT MATERIALS")} + esta)
            QVERIFY2(texto.contains(s), qPrintable(s + S(" in:\n") + texto));
        for (const QString& s : noEsta) QVERIFY2(!texto.contains(s), qPrintable(s + S(" in:\n") + texto));
        // 144 dots per inch is twice the 72 points of an inch, so the 306 x 520 page becomes 612 x
        // 1040 pixels. The tool adds the extension itself, hence the path without one; its output
        // is a file, so success is judged by that file.
        poppler(S("pdftoppm"), {S("-png"), S("-r"), S("144"), S("-singlefile"), f.fileName(), ruta});
        QVERIFY(QFile::exists(ruta + S(".png")));
    }

    // Empty grade, lot and location: the name, then an empty location line and the stock.
    void etiquetaMinima() {
        // pdfEtiqueta is called directly here, without a window or the print service, since just
        // the content of the page matters.
        m_material->grado.clear();
        m_material->lote.clear();
        m_material->ubicacion.clear();
        const QByteArray bytes = pdfEtiqueta(*m_material);
        QDir().mkpath(S(DRAVONT_ARTIFACTS));
        QFile f(S(DRAVONT_ARTIFACTS "/etiqueta_minima.pdf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const QString texto = poppler(S("pdftotext"), {f.fileName(), S("-")});
        QVERIFY2(texto.contains(S("LOCATION:")), qPrintable(texto));
        QVERIFY(!texto.contains(S("BATCH")));
        QVERIFY(!texto.contains(S("H1500")));
        QVERIFY(texto.indexOf(S("Polypropylene")) < texto.indexOf(S("LOCATION:")));
        QVERIFY(texto.contains(S("DRAVONT MATERIALS"))); // no company name
        QVERIFY2(texto.indexOf(S("LOCATION:")) < texto.indexOf(S("STOCK: ") + fmtNum(1250.5) + S(" lb")), qPrintable(texto));

        // The company's name, trimmed and in capitals, heads the label.
        fijarNombreEmpresa(S(" Plásticos Sur "));
        QFile g(S(DRAVONT_ARTIFACTS "/etiqueta_empresa.pdf"));
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(pdfEtiqueta(*m_material));
        g.close();
        // Cleared before the text is checked: a failed check returns from the test at once, and
        // the name would stay set for the tests after it.
        fijarNombreEmpresa(QString());
        const QString conEmpresa = poppler(S("pdftotext"), {g.fileName(), S("-")});
        QVERIFY2(conEmpresa.contains(S("PLÁSTICOS SUR")), qPrintable(conEmpresa));
    }
};

// The class is declared in a source file, so the moc output has to be included at the end for its
// slots to be found and run.
QTEST_MAIN(TestTemperatura)
#include "test_temperatura.moc"
