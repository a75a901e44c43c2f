// The file rules without screens: CSV rows, the backup text, the import's numbers and row steps.

#include <materials/codigos.h>
#include <materials/csv.h>
#include <materials/importar.h>
#include <materials/respaldo.h>

#include <cloud/sync.h>
#include <model/listas.h>
#include <model/reloj.h>

#include <QFile>
#include <QTest>

namespace {

// Literals are read as UTF-8, which also lets a test spell a byte order mark as its three bytes.
QString S(const char* s) { return QString::fromUtf8(s); }

// Gives an empty array when the file can't be opened; the checks on row counts then fail.
QByteArray fixture(const char* nombre) {
    QFile f(qEnvironmentVariable("DRAVONT_FIXTURES") + S("/importar/") + S(nombre));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

using Filas = QList<QStringList>;

// Calls the functions directly, with no window or store. The importer and the backup work on
// global lists, so tests fill these by hand and every test starts and ends with them reset.
class TestCsv : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        reiniciarModelo();
        reiniciarNube();
        // Fixes the clock at 10:00 on 5 March 2024, so no result depends on the day of the run.
        reloj::fijarAhoraPrueba(FechaHora::local(2024, 3, 5, 10, 0).micros);
    }
    // Resets again after the test, because the suite that main runs next shares these globals and
    // the clock.
    void cleanup() {
        reiniciarModelo();
        reiniciarNube();
        reloj::reiniciarReloj();
    }

    void filas_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<Filas>("filas");
        QTest::newRow("empty") << QString() << Filas{};
        QTest::newRow("final line feed adds no row") << S("a,b\n") << Filas{{S("a"), S("b")}};
        QTest::newRow("no final line feed") << S("a,b\nc") << Filas{{S("a"), S("b")}, {S("c")}};
        // CR followed by LF is one break, not two: the text has three breaks and gives three rows,
        // with no empty one between.
        QTest::newRow("CRLF and lone CR") << S("a\r\nb\rc\r\n") << Filas{{S("a")}, {S("b")}, {S("c")}};
        // An empty line is a row with one empty cell, not a row without cells.
        QTest::newRow("empty middle line") << S("a\n\nb\n") << Filas{{S("a")}, {QString()}, {S("b")}};
        // The comma opens a second cell, which counts although nothing follows it.
        QTest::newRow("trailing comma") << S("a,\n") << Filas{{S("a"), QString()}};
        QTest::newRow("quoted comma and doubled quote")
            << S("\"x,y\",\"say \"\"hi\"\"\"\n") << Filas{{S("x,y"), S("say \"hi\"")}};
        QTest::newRow("line breaks inside quotes, CRLF read as LF")
            << S("\"a\r\nb\rc\",d\n") << Filas{{S("a\nb\nc"), S("d")}};
        // The quote after ab opens a quoted stretch in mid-cell: its comma is kept as text, both
        // quotes are dropped, and the cell becomes abc,de.
        QTest::newRow("a quote anywhere outside opens quotes") << S("ab\"c,d\"e,f") << Filas{{S("abc,de"), S("f")}};
        QTest::newRow("unclosed quote runs to the end") << S("\"a,b\nc") << Filas{{S("a,b\nc")}};
        QTest::newRow("cells not trimmed, rows of any length")
            << S(" a ,b\nc\n") << Filas{{S(" a "), S("b")}, {S("c")}};
        // At the end of the text a last row is added only if it holds something; an empty quoted
        // cell does not count, while in the next case the line feed closes the row anyway.
        QTest::newRow("an empty quoted cell alone adds no row") << S("\"\"") << Filas{};
        QTest::newRow("an empty quoted cell and a line feed") << S("\"\"\n") << Filas{{QString()}};
    }
    void filas() {
        QFETCH(QString, texto);
        QFETCH(Filas, filas);
        QCOMPARE(_parseCsv(texto), filas);
    }

    void utf8Estricto_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("legible");
        QTest::newRow("ascii") << QByteArray("a,b") << true;
        // The literals are split because C and d are hex digits: written in one piece, they would
        // be read as part of the escape before them.
        QTest::newRow("accents and BOM") << QByteArray("\xEF\xBB\xBF" "C\xC3\xB3" "digo") << true;
        // F3 is ó in Latin-1. In UTF-8 it opens a longer sequence, and the d after it can't
        // continue one.
        QTest::newRow("latin-1 byte") << QByteArray("C\xF3" "digo") << false;
        // C3 announces a second byte that never comes; a lenient decoder would put a replacement
        // character there.
        QTest::newRow("truncated sequence at the end") << QByteArray("ab\xC3") << false;
        // Two bytes for a slash, which UTF-8 must write as the single byte 2F.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false;
        // These bytes spell U+D800, half of a surrogate pair, which is not a character in UTF-8.
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << false;
    }
    void utf8Estricto() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, legible);
        QCOMPARE(decodificarUtf8Estricto(bytes).has_value(), legible);
    }

    // Quantities read commas only as thousands groups; blanks go; non-finite is unreadable.
    void cantidad_data() {
        QTest::addColumn<QString>("celda");
        QTest::addColumn<std::optional<double>>("valor");
        // The empty optional, for cells that can't be read as a quantity.
        const std::optional<double> no;
        QTest::newRow("thousands and fraction") << S("1,250.5") << std::optional<double>(1250.5);
        // A group after a comma needs three digits. Dropping the comma would turn 12.5 into 125,
        // so the cell is refused.
        QTest::newRow("decimal comma") << S("12,5") << no;
        QTest::newRow("two groups") << S("12,345,678") << std::optional<double>(12345678);
        QTest::newRow("signed") << S("-1,000") << std::optional<double>(-1000);
        // Blanks inside the number go too, not just those at the ends.
        QTest::newRow("blanks removed") << S(" 1 000 ") << std::optional<double>(1000);
        QTest::newRow("group too long") << S("1,0000") << no;
        QTest::newRow("leading comma") << S(",100") << no;
        // A comma after the decimal point can't separate thousands, so the form with point and
        // comma swapped is refused, not misread.
        QTest::newRow("comma in the fraction") << S("1.250,5") << no;
        QTest::newRow("plain") << S("7.25") << std::optional<double>(7.25);
        QTest::newRow("infinity") << S("inf") << no;
        // Too large for a double; it is treated as unreadable and not stored as infinity.
        QTest::newRow("overflow") << S("1e999") << no;
        QTest::newRow("nan") << S("nan") << no;
        // No value, as opposed to zero. It is the importer that later puts 0 in the quantity.
        QTest::newRow("empty") << QString() << no;
    }
    void cantidad() {
        QFETCH(QString, celda);
        QFETCH(std::optional<double>, valor);
        QCOMPARE(leerCantidadImportada(celda), valor);
    }

    // Header cells are trimmed and lower-cased, accents kept; the first synonym wins, then the
    // leftmost cell.
    void columnas() {
        const ColumnasImportacion c = columnasImportacion(
            {S("\xEF\xBB\xBF Name"), S("Unique Name"), S("CÓDIGO"), S("code"), S("Ubicación"), S("LOCATION"),
             S("id"), S("unique name"), S("Min Stock"), S("Minimum Stock")});
        // Positions count from 0. "Unique Name" stands at 1 and again at 7 in lower case, and the
        // leftmost is taken.
        QCOMPARE(c.nombre, std::optional<qsizetype>(1));
        // The plain "code" at 3 is taken, not the accented "CÓDIGO" at 2: accents are not stripped
        // to make a match.
        QCOMPARE(c.codigo, std::optional<qsizetype>(3));
        QCOMPARE(c.ubicacion, std::optional<qsizetype>(5));
        // "Min Stock" stands further left, at 8, so position alone does not decide.
        QCOMPARE(c.stockMinimo, std::optional<qsizetype>(9));
        // A header that is absent leaves its column empty, which is how the importer can tell it
        // from column 0.
        QVERIFY(!c.grado);
        QVERIFY(!c.tempSecado);
    }

    // The backup text, byte for byte.
    void respaldoExacto() {
        auto m1 = std::make_shared<MaterialDravont>();
        m1->codigo = S("PP-1");
        m1->nombre = S("=1+1");
        m1->grado = S("H");
        m1->cantidad = 12.5;
        // In binary this sum is not exactly 0.3. The backup must write 0.30000000000000004, enough
        // digits to read the same double back.
        m1->stockMinimo = 0.1 + 0.2;
        m1->fecha = S("2024-01-02");
        m1->nota = S("say \"hi\"\nline 2");
        m1->creadoPor = S("luis");
        auto m2 = std::make_shared<MaterialDravont>();
        m2->codigo = S("AB-2");
        m2->nombre = S("ABS");
        m2->lote = S("+L7");
        m2->cantidad = 1500;
        // Zero is a real temperature and is written as 0, while the first material has none set
        // and gets an empty cell.
        m2->tempSecado = 0;
        // PP-1 comes before AB-2 here and in the expected text, so the backup keeps the list's
        // order and does not sort by code.
        materiales = {m1, m2};
        auto v = std::make_shared<Movimiento>();
        v->fechaHora = FechaHora::local(2024, 3, 5, 14, 7);
        v->codigo = S("PP-1");
        v->material = S("=1+1 H");
        v->tipo = S("OUT");
        v->cantidad = 25;
        v->usuario = S("ana");
        v->maquina = S("M-01");
        v->orden = S("O-7");
        v->ordenRequiere = 300;
        // This value must not turn up in the text: the expected row has the machine's name and
        // model but not its id.
        v->maquinaId = S("hidden");
        v->maquinaModelo = S("E1");
        // The leading minus earns an apostrophe; the tab further in is kept as it is.
        v->nota = S("-5 lb\tleft");
        movimientos = {v};
        auto q1 = std::make_shared<Maquina>();
        q1->nombre = S("M-01");
        q1->marca = S("Engel");
        auto q2 = std::make_shared<Maquina>();
        q2->nombre = S("M-02");
        q2->capacidadToneladas = 150.5;
        q2->anio = 2019;
        // Shown as "In use" with the order, mold and material beside it; the first machine, left
        // at its default, is "Available".
        q2->enUso = true;
        q2->usoOrden = S("O-7");
        q2->usoMoldeCodigo = S("MO-1");
        q2->usoMaterial = S("=1+1 H");
        q2->notas = S("@home");
        listaMaquinas = {q1, q2};

        // Three sections, parted by blank lines. Text cells are quoted even when empty, whereas
        // numbers, missing numbers and the machine status are bare. Whole numbers have no
        // decimals: 1500, not 1500.0.
        const QByteArray esperado =
            "CODE,NAME,GRADE,BATCH,CATEGORY,SUPPLIER,PRESENTATION,COLOR,LOCATION,STOCK (lb),MIN STOCK (lb),"
            "DRYING TEMP (F),ENTRY DATE,NOTES\n"
            "\"PP-1\",\"'=1+1\",\"H\",\"\",\"\",\"\",\"\",\"\",\"\",12.5,0.30000000000000004,,\"2024-01-02\","
            "\"say \"\"hi\"\"\nline 2\"\n"
            "\"AB-2\",\"ABS\",\"\",\"'+L7\",\"\",\"\",\"\",\"\",\"\",1500,0,0,\"\",\"\"\n"
            "\n"
            "DATE/TIME,CODE,MATERIAL,TYPE,QTY (lb),USER,MACHINE,TRANSFERRED TO,ORDER,ORDER REQUIRES (lb),MOLD,"
            "MACHINE MODEL,MACHINE CAPACITY (t),NOTES\n"
            "\"2024-03-05 02:07 PM\",\"PP-1\",\"'=1+1 H\",\"OUT\",25,\"ana\",\"M-01\",\"\",\"O-7\",300,\"\","
            "\"E1\",,\"'-5 lb\tleft\"\n"
            "\n"
            "MACHINES\n"
            "NAME,BRAND,MODEL,CAPACITY (t),YEAR,SERIAL,STATUS,ORDER,MOLD,RUNNING,NOTES\n"
            "\"M-01\",\"Engel\",\"\",,,\"\",Available,\"\",\"\",\"\",\"\"\n"
            "\"M-02\",\"\",\"\",150.5,2019,\"\",In use,\"O-7\",\"MO-1\",\"'=1+1 H\",\"'@home\"\n";
        QCOMPARE(textoRespaldo().toUtf8(), esperado);
    }

    void respaldoVacio() {
        // Two headers each followed by a blank line make four line feeds; the MACHINES title and
        // its header make six.
        QCOMPARE(textoRespaldo().count(u'\n'), 6);
        QVERIFY(textoRespaldo().endsWith(S("\nMACHINES\nNAME,BRAND,MODEL,CAPACITY (t),YEAR,SERIAL,STATUS,ORDER,MOLD,"
                                            "RUNNING,NOTES\n")));
        QVERIFY(textoRespaldo().startsWith(S("CODE,NAME,")));
    }

    // Spreadsheets may run a cell that starts with one of these characters as a formula. An
    // apostrophe in front makes it plain text, and it goes inside the quotes.
    void formulaNeutralizada_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("celda");
        QTest::newRow("equals") << S("=SUM(A1)") << S("\"'=SUM(A1)\"");
        QTest::newRow("plus") << S("+1") << S("\"'+1\"");
        QTest::newRow("minus") << S("-1") << S("\"'-1\"");
        QTest::newRow("at") << S("@x") << S("\"'@x\"");
        QTest::newRow("tab") << S("\tx") << S("\"'\tx\"");
        QTest::newRow("carriage return") << S("\rx") << S("\"'\rx\"");
        // The first character decides; the same signs later in the text change nothing.
        QTest::newRow("inside only") << S("a=b-c") << S("\"a=b-c\"");
        // The text starts with a quote, not with the equals sign, so no apostrophe is added. Both
        // of its quotes are doubled and the cell is wrapped in another pair.
        QTest::newRow("quote first") << S("\"=x\"") << S("\"\"\"=x\"\"\"");
        QTest::newRow("empty") << QString() << S("\"\"");
    }
    void formulaNeutralizada() {
        QFETCH(QString, texto);
        QFETCH(QString, celda);
        QCOMPARE(celdaCsvTexto(texto), celda);
    }

    // The fixture file through every row step: BOM, CRLF, quoted comma, doubled quote, a line
    // break in quotes, an empty line, duplicates by case and blanks, a code taken by an earlier
    // row and one naming the document of a material already there, the accented header.
    void filasDelArchivo() {
        // importarFilas refuses to work while this is false, and the reset in init does not set it
        // here.
        nubeLista = true;
        auto existente = std::make_shared<MaterialDravont>();
        existente->codigo = S("PP/9");
        existente->nombre = S("Other");
        existente->grado = S("Z");
        materiales = {existente};

        // The capitals in the extension check that its case does not matter.
        const std::optional<Filas> filas = filasDeArchivo(S("materiales.CSV"), fixture("materiales.csv"));
        QVERIFY(filas);
        // The header, four rows to import and three to skip.
        QCOMPARE(filas->size(), 8);
        const ResultadoImportacion r = importarFilas(*filas, S("ana"), S("2024-03-05"));
        QVERIFY(!r.error);
        QCOMPARE(r.nuevos.size(), 4);
        QCOMPARE(r.omitidos, 3);
        QCOMPARE(materiales.size(), 5);
        // The new materials follow the existing one, in file order. Comparing shared pointers
        // compares addresses, so the list must hold the very objects that the result reports.
        QCOMPARE(materiales.mid(1), r.nuevos);

        const auto a = r.nuevos.at(0);
        QCOMPARE(a->codigo, S("RA-1"));
        QCOMPARE(a->nombre, S("Resin A"));
        QCOMPARE(a->cantidad, 1250.5);
        QCOMPARE(a->stockMinimo, 10.0);
        QCOMPARE(a->tempSecado, std::optional<double>(180));
        QCOMPARE(a->nota, S("quoted, comma"));
        QCOMPARE(a->ubicacion, QString()); // "Ubicación" is no synonym
        QCOMPARE(a->fecha, S("2024-03-05"));
        QCOMPARE(a->creadoPor, S("ana"));

        const auto b = r.nuevos.at(1);
        QCOMPARE(b->codigo, S("RE0001"));
        // The reader gives no value for this cell, and the importer stores 0 in its place.
        QCOMPARE(b->cantidad, 0.0);    // "12,5" is not 125
        // The minimum stock does not follow the quantity's thousands rule: a comma makes the cell
        // unreadable and 0 is stored.
        QCOMPARE(b->stockMinimo, 0.0); // "1,000"
        QVERIFY(!b->tempSecado);
        QCOMPARE(b->nota, S("say \"hi\""));

        const auto c = r.nuevos.at(2);
        QCOMPARE(c->nombre, S("Resin C"));
        QCOMPARE(c->codigo, S("RE0002")); // RA-1 was taken by the first row
        QVERIFY(!c->tempSecado);          // "inf"
        QCOMPARE(c->nota, S("two\nlines"));

        const auto d = r.nuevos.at(3);
        // Codes are compared by the document they would be stored under, so PP-9 counts as taken
        // although no material has exactly that code.
        QCOMPARE(d->codigo, S("RE0003")); // "PP-9" is the document of "PP/9"
        QCOMPARE(d->cantidad, 1000.0);
        // A cell with 0 is kept as a set temperature, unlike the two rows above that leave it
        // unset.
        QCOMPARE(d->tempSecado, std::optional<double>(0));
        QCOMPARE(existente->nombre, S("Other"));
    }

    // The import's running code generator gives what _siguienteCodigo gives after each append.
    void codigosEnSerie() {
        // Awkward codes on purpose: lower case, a short number, a trailing blank, a slash, no
        // number at all, and more digits than a 32-bit int can hold. Both generators must treat
        // them alike.
        for (const char* c : {"re0009", "RE12", "RE0003 ", "re/0010", "SS0041", "X", "AB99999999999999999999"}) {
            auto m = std::make_shared<MaterialDravont>();
            m->codigo = S(c);
            materiales.append(m);
        }
        SiguientesCodigos serie;
        for (const char* nombre : {"Resin", "resina", "ßeta", "  a", "", "Resin", "ab", "Ab", "SS", "re"}) {
            // Worked out before the new material is appended, so both generators answer from the
            // same set of codes.
            const QString esperado = _siguienteCodigo(S(nombre));
            QCOMPARE(serie.siguiente(S(nombre)), esperado);
            auto m = std::make_shared<MaterialDravont>();
            m->codigo = esperado;
            materiales.append(m);
            // The list informs _siguienteCodigo and this call informs the running generator; both
            // then start the next round knowing the same codes.
            serie.anotar(esperado);
        }
        QCOMPARE(materiales.last()->codigo, S("RE0013"));
    }

    void archivosIlegibles() {
        QVERIFY(!filasDeArchivo(S("materiales.csv"), fixture("materiales-latin1.csv")));
        QVERIFY(!filasDeArchivo(S("libro.xlsx"), QByteArray("not a zip")));
        // With no extension and no bytes there is nothing to read as rows, and the result is empty
        // rather than a list of no rows.
        QVERIFY(!filasDeArchivo(S("sin-extension"), QByteArray()));
        // Set so that the errors below come from the rows and not from the store.
        nubeLista = true;
        QCOMPARE(importarFilas({{S("Name")}}, S("ana"), S("2024-03-05")).error,
                 std::optional<QString>(mensajeImportacion::archivoIlegible));
        // "Nombre del material" is not accepted as a name header, and without that column no row
        // can be imported.
        QCOMPARE(importarFilas({{S("Nombre del material"), S("code")}, {S("x"), S("y")}}, S("ana"), S("d")).error,
                 std::optional<QString>(mensajeImportacion::sinNombre));
        QVERIFY(materiales.isEmpty());
    }

    // Before the store has answered nothing is imported, not even in memory.
    void sinRespuestaDelAlmacen() {
        nubeLista = false;
        // These rows are valid, so the missing answer from the store is the sole reason to refuse
        // them.
        const ResultadoImportacion r = importarFilas({{S("Name")}, {S("X")}}, S("ana"), S("d"));
        QCOMPARE(r.error, std::optional<QString>(mensajeImportacion::sinNube));
        QVERIFY(r.nuevos.isEmpty());
        QVERIFY(materiales.isEmpty());
    }
};

// Called by main before the screen tests; the result is zero when no test failed.
int ejecutarPruebasCsv(int argc, char** argv) {
    TestCsv t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_csv.moc"
