/*
 * Checks a machine's work order in its two forms, the screen and the one-page PDF, both filled
 * from the run data held in the machine. init builds one machine with a complete run, and the
 * tests alter single values of it before or after opening the screen. PDFs are taken from the test
 * printer or made directly, saved to the artifacts folder and read back with the Poppler
 * command-line tools, which must be installed. The remaining tests cover the way in from the
 * machine's detail screen and a printer that fails.
 */
#include <app/login/entorno.h>

#include <machines/accionesmaquina.h>
#include <machines/detallemaquina.h>
#include <model/listas.h>
#include <orders/ordenmaquina.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/sesion.h>
#include <shell/snackbar.h>

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>
#include <stdexcept>

using prueba::Entorno;

namespace {
QString S(const char* s) {
    return QString::fromUtf8(s);
}

// Returns what the tool printed, or an empty string when it cannot start or runs past 30 seconds.
// The exit code and error output are not looked at, so a failure shows up in the caller's check of
// the text.
QString poppler(const QString& programa, const QStringList& args) {
    QProcess p;
    p.start(programa, args);
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Gives back the full path, or an empty string if the file cannot be opened. The file closes on
// return, so its bytes are on disk before an outside tool reads them.
QString guardar(const QByteArray& bytes, const QString& nombre) {
    QDir().mkpath(S(DRAVONT_ARTIFACTS));
    const QString ruta = S(DRAVONT_ARTIFACTS "/") + nombre + S(".pdf");
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bytes);
    return ruta;
}

// A print dialog that breaks down.
class ImpresoraRota final : public services::Printing {
public:
    // The co_return after the throw is not reached, but it makes the function a coroutine. The
    // error therefore travels in the task and comes out where the caller awaits it, as with a real
    // dialog that fails midway.
    QCoro::Task<bool> printPdf(QByteArray, QString) override {
        throw std::runtime_error("no printer");
        co_return false;
    }
};
} // namespace

class TestOrdenMaquina : public QObject {
    Q_OBJECT
    Entorno m_e;
    std::unique_ptr<QMainWindow> m_ventana;
    // The screen shares this object, so a change made after opening is visible to whatever reads
    // the machine later, such as the print button.
    std::shared_ptr<Maquina> m_maquina;

    // A null mould is allowed and stands for a run whose mould has no record. The result is null
    // when the window or the screen does not come up, so callers check it first.
    PantallaOrdenMaquina* abrirPantalla(std::shared_ptr<Molde> molde) {
        if (!prueba::abrirVentanaApp(m_ventana, 700, 900)) return nullptr;
        auto* p = new PantallaOrdenMaquina(m_maquina, std::move(molde));
        if (!prueba::empujarPantalla(p)) return nullptr;
        return p;
    }
    // Collects label and value pairs in the order the field widgets are found, which lets a test
    // compare the whole page, sequence included, in one go.
    static QList<std::pair<QString, QString>> filas(QWidget* p) {
        QList<std::pair<QString, QString>> r;
        for (QWidget* c : p->findChildren<QWidget*>(S("campoOrdenMaquina")))
            r.append({c->findChild<QLabel*>(S("etiquetaCampo"))->text(),
                      c->findChild<QLabel*>(S("valorCampo"))->text()});
        return r;
    }

private Q_SLOTS:
    void initTestCase() {
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
        MyApp::aplicarTema();
        QVERIFY(m_e.abrir());
    }
    void init() {
        m_e.reiniciar();
        idiomaActual = S("en");
        usuarioActual = S("ana");
        m_maquina = std::make_shared<Maquina>();
        // A complete run in which the mould code M-9 differs from the mould number 45 used below,
        // so a mix-up of the two shows.
        Maquina& m = *m_maquina;
        m.nombre = S("INY-07");
        m.enUso = true;
        m.usoDesde = S("04/03/2024 08:15");
        m.usoLote = S("FG-2291");
        m.usoWorkCenter = S("WC-3");
        m.usoCliente = S("Acme Caps");
        m.usoParteNumero = S("P-100");
        m.usoParteNombre = S("Cap 38 mm");
        m.usoPiezas = 5000;
        m.usoMoldeCodigo = S("M-9");
        m.usoCiclo = S("18 s");
        m.usoCavidades = 8;
        m.usoPO = S("PO-77");
        m.usoOrden = S("1042");
        m.usoDisparo = S("42 g");
        m.usoMaterial = S("Polypropylene H1500");
        m.usoRequerido = 123.456;
        m.usoNota = S("Check gate vestige");
    }
    void cleanup() {
        // The window is destroyed before the environment ends, so the screens in it go while their
        // data is still there.
        m_ventana.reset();
        m_e.terminar();
    }
    // Lets go of the store after the last test, while the application object still exists.
    void cleanupTestCase() { m_e.store.reset(); }

    // The page's fields in order, with the values of the run.
    void filasPantalla() {
        auto molde = std::make_shared<Molde>();
        molde->codigo = S("M-9");
        molde->numeroMolde = S("45");
        PantallaOrdenMaquina* p = abrirPantalla(molde);
        QVERIFY(p);
        // The mould field shows the record's number 45 and not the run's code. The three entries
        // without a label are the comment lines: the note takes the first and the other two stay
        // blank for writing.
        const QList<std::pair<QString, QString>> esperadas{{S("FG LOT NUMBER"), S("FG-2291")},
                                                           {S("WORK CENTER"), S("WC-3")},
                                                           {S("CUSTOMER"), S("Acme Caps")},
                                                           {S("PART NUMBER"), S("P-100")},
                                                           {S("PART DESCRIPTION"), S("Cap 38 mm")},
                                                           {S("QUANTITY"), S("5000")},
                                                           {S("MOLD #"), S("45")},
                                                           {S("CYCLE TIME"), S("18 s")},
                                                           {S("CAVITIES"), S("8")},
                                                           {S("PO #"), S("PO-77")},
                                                           {S("ORDER #"), S("1042")},
                                                           {S("SHOT WT"), S("42 g")},
                                                           {S("MATL GRADE & DESC"), S("Polypropylene H1500")},
                                                           {S("LBS REQUIRED"), S("123.456")},
                                                           {QString(), S("Check gate vestige")},
                                                           {QString(), QString()},
                                                           {QString(), QString()}};
        QCOMPARE(filas(p), esperadas);
        QCOMPARE(p->findChild<QLabel*>(S("fechaOrdenMaquina"))->text(), S("DATE: 04/03/2024 08:15"));
        QCOMPARE(p->findChild<QLabel*>(S("maquinaOrdenMaquina"))->text(), S("MACHINE: INY-07"));
        QCOMPARE(p->findChild<QLabel*>(S("tituloOrdenMaquina"))->text(), S("INJECTION WORK ORDER"));
        QCOMPARE(p->findChild<QLabel*>(S("empresaOrdenMaquina"))->text(), S("DRAVONT MATERIALS"));
        QDir().mkpath(S(DRAVONT_ARTIFACTS));
        QTest::qWait(500); // the slide-in, for the picture only
        p->grab().save(S(DRAVONT_ARTIFACTS "/ordenmaquina_pantalla.png"));
    }

    // Values that show empty or come from elsewhere.
    void valores_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QString>("valor");
        QTest::newRow("mould number") << S("numero") << S("MOLD #") << S("45");
        // The record's code M-9b differs on purpose from the run's M-9, so this row tells which of
        // them is used when the number is empty.
        QTest::newRow("mould without number") << S("sinNumero") << S("MOLD #") << S("M-9b");
        // With no record at all the run's own code is what remains to show.
        QTest::newRow("no mould record") << S("sinMolde") << S("MOLD #") << S("M-9");
        QTest::newRow("no pieces") << S("sinPiezas") << S("QUANTITY") << QString();
        // The cavities are set to -1 here, so a negative count shows empty just as zero pieces do.
        QTest::newRow("no cavities") << S("sinCavidades") << S("CAVITIES") << QString();
        // A whole number of pounds appears without decimals, while 123.456 keeps its three.
        QTest::newRow("whole pounds") << S("libras") << S("LBS REQUIRED") << S("250");
        QTest::newRow("no pounds") << S("sinLibras") << S("LBS REQUIRED") << QString();
    }
    void valores() {
        QFETCH(QString, caso);
        QFETCH(QString, etiqueta);
        QFETCH(QString, valor);
        Molde molde;
        molde.codigo = S("M-9b");
        if (caso == S("numero")) molde.numeroMolde = S("45");
        if (caso == S("sinPiezas")) m_maquina->usoPiezas = 0;
        if (caso == S("sinCavidades")) m_maquina->usoCavidades = -1;
        if (caso == S("libras")) m_maquina->usoRequerido = 250;
        if (caso == S("sinLibras")) m_maquina->usoRequerido = 0;
        // No window is needed: the data function feeds the fields, and a null mould is passed for
        // the case without a record.
        const DatosOrdenMaquina d = datosOrdenMaquina(*m_maquina, caso == S("sinMolde") ? nullptr : &molde);
        // Starts with a text no field holds, so a label that is absent fails even in the rows that
        // expect an empty value.
        QString hallado = S("<missing>");
        for (const CampoOrden& c : d.campos + d.material)
            if (c.etiqueta == etiqueta) hallado = c.valor;
        QCOMPARE(hallado, valor);
    }

    // Print: one Letter page built from the fields at the moment of pressing.
    void imprimir() {
        PantallaOrdenMaquina* p = abrirPantalla(nullptr);
        QVERIFY(p);
        // Changed after the screen was built: the PDF must show Acme Closures, which it could not
        // if it were made from the values on display.
        m_maquina->usoCliente = S("Acme Closures");
        m_maquina->usoNota.clear();
        auto* boton = p->findChild<QToolButton*>(S("botonImprimirOrden"));
        QVERIFY(boton);
        QCOMPARE(boton->toolTip(), S("Print order"));
        QTest::mouseClick(boton, Qt::LeftButton);
        // The job arrives after the click returns, so the test waits for it before reading the
        // name and the bytes.
        QTRY_COMPARE(m_e.impresora->jobs.size(), 1);
        QCOMPARE(m_e.impresora->jobs[0].jobName, S("work-order-INY-07"));
        const QString ruta = guardar(m_e.impresora->jobs[0].pdf, S("ordenmaquina"));
        const QString info = poppler(S("pdfinfo"), {ruta});
        QVERIFY2(info.contains(QRegularExpression(S("Pages:\\s+1\\n"))), qPrintable(info));
        // 612 x 792 points is 8.5 x 11 inches at 72 points to the inch.
        QVERIFY2(info.contains(QRegularExpression(S("Page size:\\s+612 x 792 pts"))), qPrintable(info));
        const QString texto = poppler(S("pdftotext"), {S("-layout"), ruta, S("-")});
        // The layout option keeps label and value on one line with a run of blanks between, which
        // " +" matches. The line end after M-9 makes sure nothing follows the code.
        for (const char* patron :
             {"DRAVONT MATERIALS", "INJECTION WORK ORDER", "DATE: 04/03/2024 08:15 +MACHINE: INY-07",
              "FG LOT NUMBER +FG-2291", "CUSTOMER +Acme Closures", "QUANTITY +5000", "MOLD # +M-9\\n",
              "CAVITIES +8", "ORDER # +1042", "SHOT WT +42 g", "MATERIAL INFORMATION",
              "MATL GRADE & DESC +Polypropylene H1500", "LBS REQUIRED +123.456", "COMMENTS"})
            QVERIFY2(texto.contains(QRegularExpression(S(patron))),
                     qPrintable(S(patron) + S(" in:\n") + texto));
        // The positions in the text confirm the order of the sections: run fields, then material,
        // then comments.
        QVERIFY(texto.indexOf(S("SHOT WT")) < texto.indexOf(S("MATERIAL INFORMATION")));
        QVERIFY(texto.indexOf(S("LBS REQUIRED")) < texto.indexOf(S("COMMENTS")));
        // With -singlefile the tool adds no page number, and chopped(4) drops ".pdf", so the
        // picture lands beside the PDF with the same name.
        poppler(S("pdftoppm"), {S("-png"), S("-r"), S("72"), S("-singlefile"), ruta, ruta.chopped(4)});
        QVERIFY(QFile::exists(ruta.chopped(4) + S(".png")));
    }

    // A note longer than the page wraps inside its field and is cut with "…" on the one page.
    void notaLarga() {
        // Begins with a word too long for a line, 100 letters without a break at its end, so
        // wrapping at blanks alone would run off the page.
        QString nota = S("Purge-the-barrel-before-starting-and-again-after-every-colour-change-") +
                       QString(100, u'x') + S(" ");
        for (int i = 0; i < 400; ++i)
            nota += S("word%1 ").arg(i);
        // Stands at the very end of the note, so its absence from the PDF proves the text was cut.
        nota += S("LASTWORD");
        m_maquina->usoNota = nota;
        const QString ruta = guardar(pdfOrdenMaquina(*m_maquina, nullptr), S("ordenmaquina_nota"));
        const QString info = poppler(S("pdfinfo"), {ruta});
        QVERIFY2(info.contains(QRegularExpression(S("Pages:\\s+1\\n"))), qPrintable(info));
        const QString texto = poppler(S("pdftotext"), {S("-layout"), ruta, S("-")});
        QVERIFY2(texto.contains(S("word0 word1")), qPrintable(texto));
        QVERIFY2(texto.contains(S("…")), qPrintable(texto));
        QVERIFY(!texto.contains(S("LASTWORD")));
        // Nothing runs past the right margin, the long word included.
        const QString cajas = poppler(S("pdftotext"), {S("-bbox"), ruta, S("-")});
        // The bbox output gives the right edge of each word in points, counted from the left of
        // the page.
        const QRegularExpression xMax(S("xMax=\"([0-9.]+)\""));
        for (auto it = xMax.globalMatch(cajas); it.hasNext();) {
            const double x = it.next().captured(1).toDouble();
            // The limit is 577: the page width of 612 less a 36-point margin, plus one point of
            // tolerance for rounding.
            QVERIFY2(x <= 612 - 36 + 1, qPrintable(QString::number(x)));
        }
        poppler(S("pdftoppm"), {S("-png"), S("-r"), S("72"), S("-singlefile"), ruta, ruta.chopped(4)});
    }

    // The detail's tile opens the order of its machine with the mould of the run's code; back
    // returns to the detail.
    void desdeDetalle() {
        QVERIFY(prueba::abrirVentanaApp(m_ventana, 700, 900));
        listaMaquinas << m_maquina;
        auto molde = std::make_shared<Molde>();
        // Lower case and a trailing blank, against the run's M-9: the mould must be found by a
        // comparison that ignores both.
        molde->codigo = S("m-9 ");
        molde->numeroMolde = S("45");
        listaMoldes << molde;
        auto usuario = std::make_shared<Usuario>(prueba::usuario(S("ana"), S("k"), S("Admin")));
        auto* detalle = new PantallaDetalleMaquina(m_maquina, usuario);
        QVERIFY(prueba::empujarPantalla(detalle));
        QVERIFY(detalle->boton(AccionMaquina::ImprimirOrden));
        QTest::mouseClick(detalle->boton(AccionMaquina::ImprimirOrden), Qt::LeftButton);
        QPointer<PantallaOrdenMaquina> orden;
        // The order screen arrives after the click, so the wait covers its creation and its being
        // shown before anything is read from it.
        QTRY_VERIFY((orden = qobject_cast<PantallaOrdenMaquina*>(navegador()->actual())) &&
                    estaMostrada(orden));
        QCOMPARE(orden->maquina, m_maquina);
        QCOMPARE(orden->molde, molde);
        // Row 6 is the mould field; 45 there shows that the mould found was used for the page and
        // not just stored.
        QCOMPARE(filas(orden).value(6).second, S("45"));
        navegador()->pop();
        QTRY_VERIFY(navegador()->actual() == detalle && estaMostrada(detalle));
    }

    // A print dialog that fails is told in the snack bar; the screen stays.
    void falloImpresion() {
        PantallaOrdenMaquina* p = abrirPantalla(nullptr);
        QVERIFY(p);
        // Registered after the screen is open, so the failure is met only if the button looks up
        // the printing service when it is pressed.
        services::registry().registerPrinting(std::make_shared<ImpresoraRota>());
        QTest::mouseClick(p->findChild<QToolButton*>(S("botonImprimirOrden")), Qt::LeftButton);
        // The key can still be null before the bar exists, so it is tested first on each try of
        // the wait.
        QTRY_VERIFY(barraAvisosKey && barraAvisosKey->tiene(S("The work order could not be printed")));
        QVERIFY(estaMostrada(p));
        QCOMPARE(filas(p).value(0).second, S("FG-2291"));
    }
};

QTEST_MAIN(TestOrdenMaquina)
#include "test_ordenmaquina.moc"
