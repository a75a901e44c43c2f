/*
 * Drives the help screen as a user would: it is built for a role, its chips are clicked, and the
 * manual it prints is read back as text. The printing service in the registry is a scripted one
 * that keeps its jobs, so a test can take the PDF bytes from it. Those bytes go through a file in
 * a temporary directory to the poppler tools, whose output the tests compare. The interface
 * language is a global, set before a screen is built, and the application state and registry are
 * reset around each test.
 */
#include <top/app.h>
#include <general/ayuda.h>
#include <shell/idioma.h>
#include <shell/myapp.h>
#include <shell/navegador.h>

#include <services/printing.h>
#include <services/registry.h>

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// Returns what the program printed, or an empty string when it cannot be started, so a missing
// tool shows up later as zero pages or absent text. The wait ends after 20 seconds.
QString ejecutar(const QString& programa, const QStringList& args) {
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF's text and its page count, through poppler.
struct Pdf {
    QString texto;
    int paginas = 0;
    // The page size as pdfinfo words it, in points and up to the end of its line.
    QString tamano;
};
Pdf leerPdf(const QByteArray& bytes, const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bytes);
    // Closing flushes the bytes to disk before the other programs open the same path.
    f.close();
    Pdf r;
    r.texto = ejecutar(S("pdftotext"), {ruta, S("-")});
    const QString info = ejecutar(S("pdfinfo"), {ruta});
    // With no match the captured text is empty and toInt gives 0, which the callers' page checks
    // reject.
    r.paginas = QRegularExpression(S("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    r.tamano = QRegularExpression(S("Page size:\\s+([^\\n]+)")).match(info).captured(1).trimmed();
    return r;
}

// What a button shows of its text: "&&" is one "&", a lone "&" marks a shortcut and is not drawn.
QString textoVisible(const QString& t) {
    QString r;
    for (int i = 0; i < t.size(); ++i) {
        // Skips the marker and keeps what follows it: in "Viewer && Materials" the first "&" is
        // dropped and the second kept. A "&" at the very end has nothing to mark and stays.
        if (t.at(i) == u'&' && i + 1 < t.size()) ++i;
        r += t.at(i);
    }
    return r;
}

Usuario conRol(const QString& rol) {
    Usuario u;
    u.nombre = S("ana");
    u.rol = rol;
    return u;
}

} // namespace

class TestPantallaAyuda : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Shared with the registry, so the test reads the jobs from the same object that the screen
    // prints to.
    std::shared_ptr<services::ScriptedPrinting> m_impresora;

private Q_SLOTS:
    void init() {
        app::reiniciarEstado();
        services::registry().clear();
        m_impresora = std::make_shared<services::ScriptedPrinting>();
        services::registry().registerPrinting(m_impresora);
    }
    void cleanup() {
        app::reiniciarEstado();
        services::registry().clear();
    }

    void manualDelRol_data() {
        QTest::addColumn<QString>("rol"); // "-" for no user
        QTest::addColumn<QString>("titulo");
        QTest::newRow("no user") << S("-") << S("Main manual");
        QTest::newRow("Material Handler") << S("Material Handler") << S("Viewer & Materials");
        QTest::newRow("Super Admin") << S("Super Admin") << S("Administrator");
        QTest::newRow("unknown role") << S("Jefe") << S("Main manual");
        QTest::newRow("empty role") << S("") << S("Main manual");
    }
    void manualDelRol() {
        QFETCH(QString, rol);
        QFETCH(QString, titulo);
        // "-" gives a null user and "" a user whose role is empty; the two reach the fallback to
        // the main manual by different ways.
        PantallaAyuda p(rol == QLatin1String("-") ? nullptr : std::make_shared<Usuario>(conRol(rol)));
        QCOMPARE(p.findChild<QLabel*>(S("tituloManual"))->text(), titulo);
        QStringList elegidos;
        for (QPushButton* c : p.findChildren<QPushButton*>(S("chipManual")))
            if (c->isChecked()) elegidos << textoVisible(c->text());
        // Comparing the list of checked chips, rather than looking for one, also fails when a
        // second chip stays checked.
        QCOMPARE(elegidos, QStringList{titulo});
        QCOMPARE(p.findChildren<QPushButton*>(S("chipManual")).size(), 7);
    }

    // Another chip, in Spanish: the screen and the printed manual follow it, under the
    // English banner.
    void chipEImpresionEnEspanol() {
        idiomaActual = S("es");
        PantallaAyuda p(std::make_shared<Usuario>(conRol(S("Operator"))));
        QCOMPARE(p.findChild<QLabel*>(S("tituloManual"))->text(), S("Operador"));
        QPushButton* chip = nullptr;
        for (QPushButton* c : p.findChildren<QPushButton*>(S("chipManual")))
            if (c->property("clave").toString() == QLatin1String("mecanico")) chip = c;
        QVERIFY(chip);
        QCOMPARE(textoVisible(chip->text()), S("Mecánico"));
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(p.estado().clave, S("mecanico"));
        QCOMPARE(p.findChild<QLabel*>(S("tituloManual"))->text(), S("Mecánico"));
        // The mechanic's manual has 3 steps in its first section and 4 in its second, numbered on
        // screen as 7 labels.
        QCOMPARE(p.findChildren<QLabel*>(S("numeroPaso")).size(), 7);
        auto* imprimir = p.findChild<QToolButton*>(S("botonImprimir"));
        QCOMPARE(imprimir->toolTip(), S("Imprimir / Guardar como PDF"));
        QTest::mouseClick(imprimir, Qt::LeftButton);
        // The job may arrive after the click has returned, so the test waits for it before reading
        // the list.
        QTRY_COMPARE(m_impresora->jobs.size(), 1);
        const Pdf pdf = leerPdf(m_impresora->jobs[0].pdf, m_dir.filePath(S("m.pdf")));
        QCOMPARE(pdf.paginas, 1);
        // 612 x 792 points, at 72 to the inch, is 8.5 x 11 inches: US Letter.
        QVERIFY2(pdf.tamano.startsWith(S("612 x 792")), qPrintable(pdf.tamano));
        const QString t = pdf.texto;
        QVERIFY(t.contains(S("DRAVONT MATERIALS")));
        QVERIFY(t.contains(S("USER MANUAL")));
        QVERIFY(t.indexOf(S("USER MANUAL")) < t.indexOf(S("Mecánico")));
        for (const char* s : {"Máquinas y moldes", "Cambio rápido de estado del molde", "1. Abre el molde",
                              "Sí puedes", "No puedes", "- Cambiar el estado de los moldes."})
            QVERIFY2(t.contains(S(s)), s);
        // The Spanish headings are there, so an English one would mean that the two languages were
        // printed together.
        QVERIFY(!t.contains(S("You can")));
        QDir().mkpath(S(DRAVONT_ARTIFACTS));
        QFile::copy(m_dir.filePath(S("m.pdf")), S(DRAVONT_ARTIFACTS "/manual-mecanico.pdf"));
    }

    // Every chip shows its whole title, "&" included, and the chosen one has room for its
    // bold label.
    void chipsMuestranSuTitulo_data() {
        QTest::addColumn<QString>("idioma");
        QTest::addColumn<QString>("rol");
        QTest::newRow("en, Viewer & Materials chosen") << S("en") << S("Viewer");
        QTest::newRow("en, Operator chosen") << S("en") << S("Operator");
        QTest::newRow("es, Administrador chosen") << S("es") << S("Admin");
    }
    void chipsMuestranSuTitulo() {
        QFETCH(QString, idioma);
        QFETCH(QString, rol);
        idiomaActual = idioma;
        // The theme goes first because the widths measured below depend on the fonts and style it
        // sets.
        MyApp::aplicarTema();
        QMainWindow ventana;
        auto* p = new PantallaAyuda(std::make_shared<Usuario>(conRol(rol)));
        // The window takes ownership of the screen, which goes with it at the end of the test.
        ventana.setCentralWidget(p);
        ventana.resize(1400, 700);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        int elegidos = 0;
        for (QPushButton* c : p->findChildren<QPushButton*>(S("chipManual"))) {
            const ManualM& m = manualPorClave(c->property("clave").toString());
            const QString titulo = textoIdioma(m.tituloEn, m.tituloEs);
            QCOMPARE(textoVisible(c->text()), titulo);
            QFont f = c->font();
            f.setBold(c->isChecked()); // the chosen chip's label is bold
            elegidos += c->isChecked();
            // The width of the title in the font it is drawn with, plus 14 pixels on each side.
            const int necesario = QFontMetrics(f).horizontalAdvance(titulo) + 2 * 14;
            QVERIFY2(c->width() >= necesario, qPrintable(S("%1: %2 < %3").arg(titulo).arg(c->width()).arg(necesario)));
            QVERIFY(c->height() >= QFontMetrics(f).height());
            // Wholly inside the strip, top to bottom.
            QWidget* vista = p->findChild<QScrollArea*>(S("tiraChips"))->viewport();
            // The chip's rectangle in the coordinates of the visible strip; a chip that is cut off
            // or scrolled out is not contained in it.
            const QRect enTira(c->mapTo(vista, QPoint(0, 0)), c->size());
            QVERIFY2(vista->rect().contains(enTira), qPrintable(titulo));
        }
        // Each checked chip added 1 to the sum, so this fails for none as well as for two.
        QCOMPARE(elegidos, 1);
        QDir().mkpath(S(DRAVONT_ARTIFACTS));
        // Language and role are part of the name, so the rows do not overwrite each other's
        // picture.
        ventana.grab().save(S(DRAVONT_ARTIFACTS "/ayuda-chips-%1-%2.png").arg(idioma, rol));
    }

    // A long manual flows over further pages with nothing lost.
    void manualLargoFluye() {
        // A copy, so the steps added below do not reach the shared table of manuals.
        ManualM m = manualPorClave(S("principal"));
        for (int i = 0; i < 80; ++i)
            m.secciones[1].pasos.append(PasoM{S("Extra step number %1.").arg(i), S("Paso extra %1.").arg(i)});
        const Pdf pdf = leerPdf(pdfManualAyuda(m), m_dir.filePath(S("l.pdf")));
        QVERIFY2(pdf.paginas >= 2, qPrintable(QString::number(pdf.paginas)));
        // The second section starts with 6 steps; 80 more make 86, and the last one added carries
        // the number 79, since the loop counts from 0.
        QVERIFY(pdf.texto.contains(S("86. Extra step number 79.")));
        // A text of the manual itself, to show that the added steps have not pushed out its own
        // content.
        QVERIFY(pdf.texto.contains(S("This main manual does not replace your role manual")));
    }
};

int correrPantalla(int argc, char** argv) {
    TestPantallaAyuda t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_pantalla.moc"
