/*
 * Follows the production sheet from the records in the global list produccion to the three places
 * it ends up: a PDF, a print job and a screen. modeloHoja picks the records of one machine's run
 * and turns them into rows, totals and header fields; the early cases check that model alone and
 * the later ones its output. PDF cases write the bytes to a temporary file and read them back with
 * the poppler command-line tools, which must be on the path. The record list and the service
 * registry are shared by the whole process, so they are emptied around every case.
 */
#include <orders/hojaproduccion.h>
#include <orders/modelohoja.h>

#include <model/formato.h>
#include <model/listas.h>
#include <shell/snackbar.h>

#include <services/printing.h>
#include <services/registry.h>

#include <QLabel>
#include <QProcess>
#include <QToolButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

// Runs a poppler tool and gives its standard output.
QString poppler(const QString& programa, const QStringList& args) {
    // A tool that can't start or runs past 30 seconds gives an empty string, so the caller fails
    // on its content check. The exit code and the error output are not looked at.
    QProcess p;
    p.start(programa, args);
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Shift and operator are the same for every record, and start time, stop time, cavities and
// consumed material keep their defaults. A case that needs them sets them afterwards through
// produccion.at(i).
std::shared_ptr<RegistroProduccion> registro(const FechaHora& f, const QString& maquina, const QString& orden,
                                              double piezas, qint64 shots = 0, double scrap = 0) {
    auto r = std::make_shared<RegistroProduccion>();
    r->fechaHora = f;
    r->maquina = maquina;
    r->orden = orden;
    r->piezas = piezas;
    r->shots = shots;
    r->scrap = scrap;
    r->turno = S("1st");
    r->operador = S("Ana");
    return r;
}

// With a null order, modeloHoja takes order number, quantity and work center from these fields, so
// the machine alone describes the run.
std::shared_ptr<Maquina> maquinaEnOrden(const QString& nombre, const QString& orden, qint64 piezas) {
    auto m = std::make_shared<Maquina>();
    m->nombre = nombre;
    m->enUso = true;
    m->usoOrden = orden;
    m->usoPiezas = piezas;
    m->usoWorkCenter = S("WC-7");
    return m;
}

// A printing service whose dialog fails.
class ImpresionRota final : public services::Printing {
public:
    // The co_return after the throw can't be reached, but it makes this function a coroutine. The
    // exception is therefore kept in the task and comes out when the task is awaited, not at the
    // call.
    QCoro::Task<bool> printPdf(QByteArray, QString) override {
        throw std::runtime_error("no printer");
        co_return false;
    }
};

struct Pdf {
    // dir must stay declared before ruta: members are initialised in declaration order and ruta is
    // built from dir.filePath. The directory and what was written there go away with the Pdf
    // object.
    QTemporaryDir dir;
    QString ruta;
    explicit Pdf(const QByteArray& bytes) : ruta(dir.filePath(S("hoja.pdf"))) {
        QFile f(ruta);
        // The file is closed when f leaves the constructor, so the bytes are on disk before a
        // poppler tool opens the path.
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
    QString info() const { return poppler(S("pdfinfo"), {ruta}); }
    QString texto(const QStringList& extra = {}) const {
        // Options in extra go before the file name, and the final "-" sends the text to standard
        // output, where poppler() collects it.
        return poppler(S("pdftotext"), QStringList{S("-layout")} + extra + QStringList{ruta, S("-")});
    }
};

// The words of a pdftotext -bbox page list: text, xMax and the page it is on.
struct Palabra {
    QString texto;
    double xMin, xMax;
    int pagina;
};
// The pattern matches either a page tag or a whole word element, in document order. Each page tag
// raises the counter, so words get page numbers starting at 1. Text is taken as it stands in the
// markup, with entities left undecoded.
QList<Palabra> palabras(const QString& ruta) {
    const QString html = poppler(S("pdftotext"), {S("-bbox"), ruta, S("-")});
    QList<Palabra> r;
    int pagina = 0;
    static const QRegularExpression re(
        S("<page |<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(S("<page"))) {
            ++pagina;
            continue;
        }
        r.append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble(), pagina});
    }
    return r;
}
} // namespace

class TestHoja : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Emptied before each case because modeloHoja reads the global list: a leftover record for
    // INY-1 and OP-1 would join the next run and shift its balances.
    void init() {
        produccion.clear();
        listaMaquinas.clear();
        listaOrdenes.clear();
    }
    void cleanup() {
        produccion.clear();
        // Drops the printing service a case registered, so that the next case can't print into an
        // old one.
        services::registry().clear();
    }

    // Balances and totals from the quantity, records listed oldest first whatever the stored order.
    void balancesYTotales() {
        // The run is INY-1 with OP-1. Two records of 999 pieces differ in order or in machine, and
        // either one would spoil the balance if it were let in. The other two are stored newest
        // first: 1000 - 300 leaves 700 on the older row, then 700 - 250.5 leaves 449.5.
        const auto m = maquinaEnOrden(S("INY-1"), S("OP-1"), 1000);
        produccion << registro(FechaHora::local(2024, 3, 6, 7, 5), S("INY-1"), S("OP-1"), 250.5, 130, -3)
                   << registro(FechaHora::local(2024, 3, 5, 14, 30), S("INY-1"), S("OP-1"), 300, 160, 2.5)
                   << registro(FechaHora::local(2024, 3, 5, 9, 0), S("INY-1"), S("OTRA"), 999)
                   << registro(FechaHora::local(2024, 3, 5, 9, 0), S("INY-2"), S("OP-1"), 999);
        produccion.at(1)->consumidoLb = 10.25;
        produccion.at(0)->consumidoLb = 4;
        produccion.at(1)->horaInicio = S("06:00");
        produccion.at(1)->horaFin = S("14:00");
        const ModeloHoja h = modeloHoja(*m, nullptr);
        QCOMPARE(h.filas.size(), 2);
        QCOMPARE(h.filas.at(0).celdas,
                 (QStringList{S("2024-03-05"), S("1st"), S("06:00"), S("14:00"), S("160"), S("2.5"), S("300"),
                              S("700"), S("Ana")}));
        // No start time: the record's own hour and minute; no stop: "-"; negative scrap shows 0.
        QCOMPARE(h.filas.at(1).celdas,
                 (QStringList{S("2024-03-06"), S("1st"), S("07:05"), S("-"), S("130"), S("0"), S("250.5"),
                              S("449.5"), S("Ana")}));
        // The scrap total adds the stored values, not the ones shown: 2.5 + (-3) = -0.5, although
        // the second row prints 0. Shots are 160 + 130 = 290, and the last cell repeats the
        // closing balance.
        QCOMPARE(h.celdasTotales(), (QStringList{S("290"), fmtNum(-0.5), S("550.5"), S("449.5")}));
        QCOMPARE(h.materialLb, 14.25);
        QCOMPARE(h.campo(S("QUANTITY")), S("1000"));
        QCOMPARE(h.campo(S("WORK CENTER")), S("WC-7"));
    }

    // Without a quantity the balance runs below zero; without records the totals are zeros.
    void sinCantidadYSinRegistros() {
        // With quantity 0 the QUANTITY field reads as empty, not as "0". Cell 7 is the balance, so
        // 40 pieces against nothing give 0 - 40 = -40.
        const auto m = maquinaEnOrden(S("INY-1"), S("OP-1"), 0);
        ModeloHoja h = modeloHoja(*m, nullptr);
        QVERIFY(h.filas.isEmpty());
        QCOMPARE(h.celdasTotales(), (QStringList{S("0"), S("0"), S("0"), S("0")}));
        QCOMPARE(h.campo(S("QUANTITY")), QString());
        produccion << registro(FechaHora::local(2024, 3, 5, 9, 0), S("INY-1"), S("OP-1"), 40);
        h = modeloHoja(*m, nullptr);
        QCOMPARE(h.filas.at(0).celdas.at(7), S("-40"));
    }

    // With an order: its header values and only the records made on this exact machine name.
    void conOrden() {
        // The machine claims another order and a quantity of 5 to show that a given order wins:
        // OP-9 selects the records and 500 - 100 leaves 400. The work center still comes from the
        // machine. The names "iny-1" and "INY-1 " differ in case or by a trailing blank, so their
        // records stay out.
        const auto m = maquinaEnOrden(S("INY-1"), S("OTRA-ORDEN"), 5);
        OrdenProduccion o;
        o.numeroOrden = S("OP-9");
        o.cliente = S("Acme");
        o.cantidadPiezas = 500;
        o.disparoGramos = 12.5;
        o.requeridoLb = 20;
        produccion << registro(FechaHora::local(2024, 3, 5, 9, 0), S("INY-1"), S("OP-9"), 100)
                   << registro(FechaHora::local(2024, 3, 5, 10, 0), S("iny-1"), S("OP-9"), 50)
                   << registro(FechaHora::local(2024, 3, 5, 11, 0), S("INY-1 "), S("OP-9"), 50);
        const ModeloHoja h = modeloHoja(*m, &o);
        QCOMPARE(h.filas.size(), 1);
        QCOMPARE(h.filas.at(0).celdas.at(7), S("400"));
        QCOMPARE(h.campo(S("CUSTOMER")), S("Acme"));
        QCOMPARE(h.campo(S("SHOT WEIGHT")), S("12.5 g"));
        QCOMPARE(h.campo(S("LBS REQUIRED")), S("20.0"));
        QCOMPARE(h.campo(S("ORDER #")), S("OP-9"));
        QCOMPARE(h.campo(S("WORK CENTER")), S("WC-7"));
    }

    void nota_data() {
        QTest::addColumn<QString>("razon");
        QTest::addColumn<qint64>("cavidades");
        QTest::addColumn<QString>("enPantalla");
        QTest::addColumn<QString>("enPapel");
        // On paper the warning sign is dropped but the two blanks before it stay, so the expected
        // texts differ by the sign and the one blank after it.
        QTest::newRow("reason, does not square") << S("Flash") << qint64(2) << S("Reason: Flash  ⚠ DOES NOT SQUARE")
                                                 << S("Reason: Flash  DOES NOT SQUARE");
        // Zero cavities switches the check off: 100 x 0 = 0 is far from 195 and still no warning
        // is expected.
        QTest::newRow("no cavities squares") << S("Flash") << qint64(0) << S("Reason: Flash") << S("Reason: Flash");
        // When the count does not square, the "Reason:" label is printed even though nothing
        // follows it. With neither a reason nor a mismatch the note is empty.
        QTest::newRow("no reason, does not square") << QString() << qint64(2) << S("Reason:   ⚠ DOES NOT SQUARE")
                                                    << S("Reason:   DOES NOT SQUARE");
        QTest::newRow("no reason, squares") << QString() << qint64(0) << QString() << QString();
    }
    // 100 shots x 2 cavities against 190 good and 5 scrap.
    void nota() {
        QFETCH(QString, razon);
        QFETCH(qint64, cavidades);
        QFETCH(QString, enPantalla);
        QFETCH(QString, enPapel);
        // With two cavities 200 pieces are expected and 190 + 5 = 195 are accounted for, so the
        // count does not square.
        const auto m = maquinaEnOrden(S("INY-1"), S("OP-1"), 0);
        auto r = registro(FechaHora::local(2024, 3, 5, 9, 0), S("INY-1"), S("OP-1"), 190, 100, 5);
        r->cavidades = cavidades;
        r->razonScrap = razon;
        produccion << r;
        const ModeloHoja h = modeloHoja(*m, nullptr);
        QCOMPARE(h.filas.at(0).nota(true), enPantalla);
        QCOMPARE(h.filas.at(0).nota(false), enPapel);
    }

    // One landscape Letter page: rows as laid out, numbers flush with their column's right edge.
    void pdfUnaPagina() {
        const auto m = maquinaEnOrden(S("INY-1"), S("OP-1"), 1000);
        produccion << registro(FechaHora::local(2024, 3, 5, 14, 30), S("INY-1"), S("OP-1"), 300, 160, 2.5)
                   << registro(FechaHora::local(2024, 3, 6, 7, 5), S("INY-1"), S("OP-1"), 250.5, 13, 0);
        produccion.at(1)->razonScrap = S("Short shots");
        // Cavities are set on the second record alone: 13 x 2 = 26 against 250.5 pieces brings the
        // warning. The first record keeps the default and gets none.
        produccion.at(1)->cavidades = 2;
        const Pdf pdf(pdfHojaProduccion(modeloHoja(*m, nullptr), FechaHora::local(2024, 3, 6, 8, 0)));
        const QString info = pdf.info();
        QVERIFY2(info.contains(QRegularExpression(S("Pages:\\s+1\\n"))), qPrintable(info));
        // 792 x 612 points are 11 x 8.5 inches at 72 points to the inch, which is Letter turned on
        // its side.
        QVERIFY2(info.contains(QRegularExpression(S("Page size:\\s+792 x 612 pts"))), qPrintable(info));
        const QString t = pdf.texto();
        // Each entry is a regular expression with \s+ between cells, because pdftotext pads
        // columns with a varying number of blanks. Shots total 160 + 13 = 173.
        for (const char* r : {"PRODUCTION SHEET - F0005", "MACHINE\\s+INY-1", "QUANTITY\\s+1000",
                              "DATE\\s+SHIFT\\s+START\\s+STOP\\s+SHOTS\\s+SCRAP\\s+ACCEPTED\\s+BALANCE\\s+OPERATOR",
                              "2024-03-05\\s+1st\\s+14:30\\s+-\\s+160\\s+2.5\\s+300\\s+700\\s+Ana",
                              "2024-03-06\\s+1st\\s+07:05\\s+-\\s+13\\s+0\\s+250.5\\s+449.5\\s+Ana",
                              "Reason: Short shots\\s+DOES NOT SQUARE", "TOTALS\\s+173\\s+2.5\\s+550.5\\s+449.5",
                              "Total material used: 0.0 lb", "Generated from the warehouse system - "})
            QVERIFY2(t.contains(QRegularExpression(S(r))), qPrintable(S(r) + S(" in:\n") + t));
        // The model does carry the work center, WC-7 here, but the PDF leaves that field out; the
        // screen shows it.
        QVERIFY(!t.contains(S("WORK CENTER")));

        // Right-aligned columns end at their share of the 736 pt between the margins.
        const QList<Palabra> ps = palabras(pdf.ruta);
        // Starts at the left margin of 28 points; 792 - 2 x 28 gives the 736 shared by the
        // columns. Widths are parts of 120, so a first column with flex 15 would end at 28 + 736 x
        // 15 / 120 = 120.
        double borde = 28;
        QHash<QString, double> bordes;
        for (const ColumnaHoja& c : columnasHoja()) {
            borde += 736.0 * c.flex / 120;
            bordes.insert(c.nombre, borde);
        }
        for (const auto& [palabra, columna] : QList<std::pair<QString, QString>>{
                 {S("SHOTS"), S("SHOTS")}, {S("160"), S("SHOTS")}, {S("173"), S("SHOTS")},
                 {S("ACCEPTED"), S("ACCEPTED")}, {S("550.5"), S("ACCEPTED")}, {S("700"), S("BALANCE")},
                 {S("BALANCE"), S("BALANCE")}}) {
            // Without this flag a word missing from the page would pass, since the loop would have
            // nothing to compare. Every occurrence of the word has to end within one point of the
            // edge.
            bool visto = false;
            for (const Palabra& p : ps)
                if (p.texto == palabra) {
                    visto = true;
                    QVERIFY2(qAbs(p.xMax - bordes.value(columna)) <= 1,
                             qPrintable(palabra + S(" ends at ") + QString::number(p.xMax)));
                }
            QVERIFY2(visto, qPrintable(palabra));
        }
        const QString png = pdf.dir.filePath(S("hoja"));
        // With -singlefile the tool adds ".png" to the given root and no page number, which is the
        // name checked next.
        poppler(S("pdftoppm"), {S("-png"), S("-r"), S("72"), S("-singlefile"), pdf.ruta, png});
        QVERIFY(QFile::exists(png + S(".png")));
        if (qEnvironmentVariableIsSet("HOJA_PNG")) QFile::copy(png + S(".png"), qEnvironmentVariable("HOJA_PNG"));
    }

    // A long run flows onto more pages between record blocks; nothing of the head repeats.
    void pdfVariasPaginas() {
        const auto m = maquinaEnOrden(S("INY-1"), S("OP-1"), 10000);
        const qint64 desde = FechaHora::local(2024, 3, 1, 0, 0).micros;
        // One record an hour, so each start time ends in ":00" and the count at the end can match
        // on that. The cast makes the product 64 bits wide: 3600 x 1000000 microseconds is already
        // more than a 32-bit int holds.
        for (int i = 0; i < 60; ++i)
            produccion << registro(FechaHora::desdeMicros(desde + qint64(i) * 3600 * 1000000), S("INY-1"), S("OP-1"),
                                   10, 5);
        const Pdf pdf(pdfHojaProduccion(modeloHoja(*m, nullptr), FechaHora::local(2024, 3, 6, 8, 0)));
        if (qEnvironmentVariableIsSet("HOJA_PNG2"))
            poppler(S("pdftoppm"), {S("-png"), S("-r"), S("72"), pdf.ruta, qEnvironmentVariable("HOJA_PNG2")});
        const QString info = pdf.info();
        QVERIFY2(info.contains(QRegularExpression(S("Pages:\\s+3\\n"))), qPrintable(info));
        // Reads pages 2 and 3 alone, so the words of the head, which do belong on page 1, can be
        // required to be absent here.
        const QString dos = poppler(S("pdftotext"), {S("-layout"), S("-f"), S("2"), S("-l"), S("3"), pdf.ruta, S("-")});
        for (const char* no : {"PRODUCTION SHEET", "DRAVONT", "DATE", "MACHINE", "OPERATOR", "Page"})
            QVERIFY2(!dos.contains(S(no)), qPrintable(S(no) + S(" after page 1:\n") + dos));
        // 60 records of 5 shots and 10 pieces give 300 and 600, and 10000 - 600 leaves 9400.
        // Finding the line here also shows that the totals come after the first page.
        QVERIFY2(dos.contains(QRegularExpression(S("TOTALS\\s+300\\s+0\\s+600\\s+9400"))), qPrintable(dos));
        // Every record exactly once over the two pages.
        const QString todo = pdf.texto();
        QCOMPARE(todo.count(QRegularExpression(S("\\d\\d:00\\s+-\\s+5\\s+0\\s+10\\s"))), 60);
    }

    // The print action hands the sheet to the dialog under the machine's job name.
    void imprimir() {
        // The service is registered before the call and records the jobs it is handed. The run has
        // no records, and the sheet is printed all the same.
        auto impresora = std::make_shared<services::ScriptedPrinting>();
        services::registry().registerPrinting(impresora);
        const auto m = maquinaEnOrden(S("INY-1"), S("OP-1"), 10);
        QCoro::waitFor(imprimirHojaProduccion(m, nullptr));
        QCOMPARE(impresora->jobs.size(), 1);
        QCOMPARE(impresora->jobs.at(0).jobName, S("production-sheet-INY-1"));
        QVERIFY(impresora->jobs.at(0).pdf.startsWith("%PDF"));
    }

    // The screen: the no-records text on an empty run, the rows otherwise, and its print button.
    void pantalla() {
        auto impresora = std::make_shared<services::ScriptedPrinting>();
        services::registry().registerPrinting(impresora);
        const auto m = maquinaEnOrden(S("INY-1"), S("OP-1"), 1000);
        {
            // The inner scope destroys this screen before a record exists, so the screen built
            // below starts from the filled list.
            PantallaHojaProduccion vacia(m, nullptr);
            QVERIFY(vacia.findChild<QLabel*>(S("sinTurnosHoja")));
        }
        produccion << registro(FechaHora::local(2024, 3, 5, 14, 30), S("INY-1"), S("OP-1"), 300, 150, 2);
        // 150 x 2 = 300 expected against 300 good and 2 scrap, so the note must carry the warning.
        produccion.at(0)->cavidades = 2;
        produccion.at(0)->razonScrap = S("Flash");
        PantallaHojaProduccion p(m, nullptr);
        p.resize(1000, 700);
        p.show();
        QVERIFY(!p.findChild<QLabel*>(S("sinTurnosHoja")));
        QStringList textos;
        for (const QLabel* l : p.findChildren<QLabel*>()) textos << l->text();
        for (const QString& t : {S("Production sheet - INY-1"), S("700"), S("Reason: Flash  ⚠ DOES NOT SQUARE"),
                                 S("WC-7"), S("Total material used: 0.0 lb")})
            QVERIFY2(textos.contains(t), qPrintable(t));
        if (qEnvironmentVariableIsSet("HOJA_PANTALLA")) p.grab().save(qEnvironmentVariable("HOJA_PANTALLA"));
        auto* imprimir = p.findChild<QToolButton*>(S("botonImprimirHoja"));
        QVERIFY(imprimir);
        imprimir->click();
        // The click returns before the print coroutine has to be done, so the job is waited for
        // rather than read at once.
        QTRY_COMPARE(impresora->jobs.size(), 1);
        QCOMPARE(impresora->jobs.at(0).jobName, S("production-sheet-INY-1"));
    }

    // A failing dialog is told in the snack bar instead of escaping.
    void falloAlImprimir() {
        QWidget ventana;
        auto* avisos = new BarraAvisos(&ventana);
        // The snack bar is reached through this global pointer. It is set before printing and put
        // back to null at the end because the bar is a child of ventana and is destroyed with it.
        barraAvisosKey = avisos;
        services::registry().registerPrinting(std::make_shared<ImpresionRota>());
        const auto m = maquinaEnOrden(S("INY-1"), S("OP-1"), 10);
        // An exception that left the coroutine would come out of waitFor and break the case here.
        QCoro::waitFor(imprimirHojaProduccion(m, nullptr));
        QVERIFY(avisos->tiene(S("Could not print the production sheet")));
        barraAvisosKey = nullptr;
    }
};

QTEST_MAIN(TestHoja)
#include "test_hoja.moc"
