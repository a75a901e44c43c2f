// The workbook reader and the rows the material import takes from it.

#include <comun/zipparts.h>
#include <materials/leerexcel.h>
#include <xlsx/workbook.h>

#include <QFile>
#include <QtTest>

namespace {

// Namespace of the workbook, worksheet and shared string parts. kRel does two jobs: it is bound to
// the r: prefix and it is the stem of each relationship type, as in kRel + "/worksheet". kPkg is
// the namespace of the .rels parts themselves.
const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const QByteArray kPkg = "http://schemas.openxmlformats.org/package/2006/relationships";

// Points from the package root to the workbook. The target is relative to that root, so it names
// xl/workbook.xml in full.
QByteArray rootRels() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + kPkg +
           "\"><Relationship Id=\"rId1\" Type=\"" + kRel +
           "/officeDocument\" Target=\"xl/workbook.xml\"/>"
           "</Relationships>";
}

// Binds the r: prefix on the root element, so the sheet elements passed in can use r:id without
// declaring it themselves.
QByteArray workbookOf(const QByteArray& sheets) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
           "\"><sheets>" + sheets + "</sheets></workbook>";
}

QByteArray workbookRels(const QByteArray& rels) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + kPkg + "\">" + rels +
           "</Relationships>";
}

// Places dimension and mergeCells around the rows, so the reader has to pass over siblings of
// sheetData. The dimension is fixed at A1:H9 whatever the rows hold, so no expected result may
// depend on it.
QByteArray sheetOf(const QByteArray& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + kMain +
           "\"><dimension ref=\"A1:H9\"/><sheetData>" + rows +
           "</sheetData><mergeCells count=\"0\"/></worksheet>";
}

QByteArray stringsOf(const QByteArray& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + kMain + "\">" + items + "</sst>";
}

// A workbook with one sheet stored as xl/worksheets/sheet1.xml and its shared strings.
ZipParts oneSheet(const QByteArray& rows, const QByteArray& strings = {}) {
    // Tests replace or remove parts by index, so this order must hold: 0 package relationships, 1
    // workbook, 2 workbook relationships, 3 sheet, 4 shared strings.
    return {{"_rels/.rels", rootRels()},
            {"xl/workbook.xml", workbookOf("<sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/>")},
            {"xl/_rels/workbook.xml.rels",
             workbookRels("<Relationship Id=\"rId1\" Type=\"" + kRel +
                          "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                          "<Relationship Id=\"rId2\" Type=\"" +
                          kRel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>")},
            {"xl/worksheets/sheet1.xml", sheetOf(rows)},
            {"xl/sharedStrings.xml", stringsOf(strings)}};
}

// Reads a file below the directory named by DRAVONT_FIXTURES. A file that cannot be opened gives
// empty bytes, so the caller has to check for that.
QByteArray fixture(const QString& name) {
    QFile f(qEnvironmentVariable("DRAVONT_FIXTURES") + u'/' + name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Sets every recorded uncompressed size of the entry `name` to `size`, as a forged zip does.
void forgeUncompressedSize(QByteArray& zip, const QByteArray& name, quint32 size) {
    // Zip fields are little endian. The quint8 casts keep a byte of 0x80 or more from being
    // sign-extended and spoiling the sum.
    auto le16 = [&](qsizetype at) { return quint8(zip[at]) | quint8(zip[at + 1]) << 8; };
    // Overwrites four bytes in place, lowest first: 1000 is 0x3E8 and is written as E8 03 00 00.
    // The archive keeps its length, so the offsets stored in it still hold.
    auto put32 = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((size >> (8 * i)) & 0xff);
    };
    // Local headers: the name length is at 26, the name starts at 30 and the uncompressed size is
    // at 22. Stepping on by 4 moves past the signature just found, or indexOf would return it
    // again.
    for (qsizetype at = 0; (at = zip.indexOf("PK\x03\x04", at)) >= 0; at += 4)
        if (zip.mid(at + 30, le16(at + 26)) == name) put32(at + 22);
    // The central directory repeats the size with other offsets: name length at 28, name at 46,
    // size at 24. Both copies are changed so that they agree with each other.
    for (qsizetype at = 0; (at = zip.indexOf("PK\x01\x02", at)) >= 0; at += 4)
        if (zip.mid(at + 46, le16(at + 28)) == name) put32(at + 24);
}

} // namespace

// Each test builds a zip in memory from the helpers above, or loads a fixture, then compares what
// comes back. _leerExcel gives rows of plain text, while xlsx::readFirstSheet gives typed cells
// and accepts limits. The slots ending in _data supply the rows for the test of the same name.
class TestXlsx : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first sheet is the one workbook.xml lists first, wherever its part lies; shared
    // strings are found through the relationships; every kind of cell gives its text.
    void builtWorkbookGivesTheFirstSheetsRows() {
        // The sheet listed first has the higher sheetId, comes second in the relationships and is
        // stored as sheet2.xml, so choosing by id, relationship order or file name would give
        // "wrong sheet". Its target contains ./ and ../ and must resolve to
        // xl/worksheets/sheet2.xml. The strings target starts with a slash, so it counts from the
        // package root and not from xl/.
        const ZipParts parts{
            {"[Content_Types].xml",
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
            {"_rels/.rels", rootRels()},
            {"xl/workbook.xml", workbookOf("<sheet name=\"Materiales\" sheetId=\"7\" r:id=\"rId9\"/>"
                                           "<sheet name=\"Otra\" sheetId=\"1\" r:id=\"rId1\"/>")},
            {"xl/_rels/workbook.xml.rels",
             workbookRels("<Relationship Id=\"rId1\" Type=\"" + kRel +
                          "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                          "<Relationship Id=\"rId9\" Type=\"" +
                          kRel +
                          "/worksheet\" Target=\"./worksheets/../worksheets/sheet2.xml\"/>"
                          "<Relationship Id=\"rId3\" Type=\"" +
                          kRel + "/sharedStrings\" Target=\"/xl/cadenas.xml\"/>")},
            {"xl/worksheets/sheet1.xml",
             sheetOf("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>wrong sheet</t></is></c></row>")},
            {"xl/cadenas.xml",
             stringsOf("<si><t>Code</t></si>"
                       "<si><t xml:space=\"preserve\"> Name </t></si>"
                       "<si><r><rPr><b/></rPr><t>Poli</t></r><r><t xml:space=\"preserve\">propileno </t></r>"
                       "<r><rPr><i/></rPr><t>H</t></r><rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh></si>"
                       "<si><t>line_x000D_break _x005F_x</t></si>")},
            {"xl/worksheets/sheet2.xml",
             sheetOf(
                 "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                 "<row r=\"2\"><c r=\"A2\"><v>1001</v></c><c r=\"B2\" t=\"s\" s=\"3\"><v>2</v></c>"
                 "<c r=\"C2\" t=\"b\"><v>1</v></c><c r=\"D2\"><f>A2*2.5</f><v>2502.5</v></c>"
                 "<c r=\"E2\" t=\"str\"><f>\"A\"&amp;\"B\"</f><v>AB</v></c><c r=\"F2\"><f>Z9</f></c>"
                 "<c r=\"G2\" t=\"b\"><f>FALSE()</f><v>0</v></c></row>"
                 "<row r=\"4\"><c r=\"B4\" t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c>"
                 "<c r=\"E4\"><v>12.0</v></c><c r=\"F4\"/><c r=\"H4\" t=\"e\"><v>#N/A</v></c></row>"
                 "<row><c><v>0.30000000000000004</v></c><c t=\"s\"><v>3</v></c><c/><c><v>1E3</v></c></row>")},
        };
        // Rows and cells stay at their positions: row 3 is absent and becomes an empty list, and
        // B4 gets an empty cell before it. The last row has no numbers, so it follows row 4 and
        // its cells count from A. Formatted runs are joined ("Poli", "propileno ", "H") and
        // phonetic text is dropped. _x000D_ becomes a carriage return, and _x005F_ stands for an
        // underscore, so _x005F_x reads "_x". F2 has a formula but no cached value and stays
        // empty.
        const QList<QStringList> expected{
            {"Code", " Name "},
            {"1001", "Polipropileno H", "true", "2502.5", "AB", "", "false"},
            {},
            {"", "inline", "", "", "12.0", "", "", "#N/A"},
            {"0.30000000000000004", "line\rbreak _x", "", "1000.0"},
        };
        // Repeats the checks with uncompressed and with strongly compressed entries, since the
        // rows must not depend on how the parts are packed.
        for (int level : {0, 9}) {
            const QByteArray bytes = zipOf(parts, level);
            QCOMPARE(_leerExcel(bytes), expected);

            // The text alone does not show the cell type. 1001 is integral, but 12.0 is not,
            // although its value is whole: the way the number is written decides, which is why its
            // text stays "12.0".
            const auto rows = xlsx::readFirstSheet(bytes);
            QCOMPARE(rows[1][0].type, xlsx::CellType::Number);
            QVERIFY(rows[1][0].integral);
            QCOMPARE(rows[1][2].type, xlsx::CellType::Boolean);
            QCOMPARE(rows[1][5].type, xlsx::CellType::Empty);
            QCOMPARE(rows[3][0].type, xlsx::CellType::Empty);
            QCOMPARE(rows[3][7].type, xlsx::CellType::Error);
            QCOMPARE(rows[3][4].number, 12.0);
            QVERIFY(!rows[3][4].integral);
        }
    }

    // A workbook as LibreOffice writes it: numbers, a formula's cached value, a boolean,
    // accented shared strings, empty cells kept in place.
    void libreOfficeWorkbook() {
        const QByteArray bytes = fixture("xlsx/materiales-libreoffice.xlsx");
        // Stops here when the fixture could not be read. Otherwise the empty bytes would reach the
        // reader and surface as its exception.
        QVERIFY(!bytes.isEmpty());
        // Empty cells between filled ones are kept, but a row is not padded to the header's width:
        // the third row ends after six cells. Code that takes columns by index has to allow for
        // short rows.
        const QList<QStringList> expected{
            {"Code", "Name", "Grade", "Lot", "Stock", "Min stock", "Drying temp", "Notes"},
            {"PP-0001", "Polipropileno Homopolímero", "H110", "L-77", "1250.5", "300", "80",
             "Bolsa de 25 kg, gris"},
            {"1001", "ABS natural", "GP-22", "", "40", "0"},
            {"", "Nylon 66", "", "", "12.25", "2501", "85.5", "true"},
        };
        QCOMPARE(_leerExcel(bytes), expected);
    }

    void cellTexts_data() {
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << QByteArray("<c><v>-42</v></c>") << "-42";
        QTest::newRow("whole, plus sign") << QByteArray("<c><v>+7</v></c>") << "7";
        QTest::newRow("whole real") << QByteArray("<c><v>300.0</v></c>") << "300.0";
        QTest::newRow("fraction") << QByteArray("<c><v>1250.5</v></c>") << "1250.5";
        // Small and large reals switch to an exponent: 0.000001 is still written out, 1.5E-7 is
        // not. At the upper end, 1E21 is the case that takes the exponent.
        QTest::newRow("exponent") << QByteArray("<c><v>1.5E-7</v></c>") << "1.5e-7";
        QTest::newRow("large") << QByteArray("<c><v>1E21</v></c>") << "1e+21";
        // The number has 21 digits and a signed 64-bit integer holds at most 19, so it is read as
        // a double. The text shows the shortest digits that identify that double, padded with
        // zeros, and ".0" marks it as a real.
        QTest::newRow("beyond 64 bits")
            << QByteArray("<c><v>123456789012345678901</v></c>") << "123456789012345680000.0";
        QTest::newRow("small") << QByteArray("<c><v>0.000001</v></c>") << "0.000001";
        QTest::newRow("zero real") << QByteArray("<c><v>0.0</v></c>") << "0.0";
        QTest::newRow("negative zero") << QByteArray("<c><v>-0.0</v></c>") << "-0.0";
        // A decimal comma is no number in the file format. The cell keeps its characters instead
        // of failing or turning into 12.
        QTest::newRow("unreadable number keeps its text") << QByteArray("<c><v>12,5</v></c>") << "12,5";
        QTest::newRow("not finite keeps its text") << QByteArray("<c><v>inf</v></c>") << "inf";
        QTest::newRow("boolean true") << QByteArray("<c t=\"b\"><v>true</v></c>") << "true";
        QTest::newRow("date as text") << QByteArray("<c t=\"d\"><v>2026-01-02</v></c>") << "2026-01-02";
        // A shared string cell without an index is empty. It must not be looked up as string 0,
        // which would be out of range here because the table has no items.
        QTest::newRow("no value") << QByteArray("<c t=\"s\"/>") << "";
        QTest::newRow("entities") << QByteArray("<c t=\"inlineStr\"><is><t>a&amp;b&lt;&#233;</t></is></c>")
                                  << "a&b<é";
    }
    void cellTexts() {
        QFETCH(QByteArray, cell);
        QFETCH(QString, text);
        const auto rows = _leerExcel(zipOf(oneSheet("<row r=\"1\">" + cell + "</row>")));
        // value() gives an empty string for an absent row or cell, so the "no value" case accepts
        // a missing cell as well as an empty one.
        QCOMPARE(rows.value(0).value(0), text);
        QCOMPARE(_valorCelda(nullptr), QString());
    }

    // A workbook that lists no sheet, or whose first sheet's part is missing, has no rows.
    void noSheetNoRows() {
        ZipParts parts = oneSheet("<row r=\"1\"><c><v>1</v></c></row>");
        // Index 1 is the workbook part; the sheet itself is still in the package but no longer
        // listed.
        parts[1].second = workbookOf("");
        QCOMPARE(_leerExcel(zipOf(parts)), QList<QStringList>());
        parts = oneSheet("<row r=\"1\"><c><v>1</v></c></row>");
        // Removes the sheet part while the workbook and its relationships still point to it.
        parts.removeAt(3);
        QCOMPARE(_leerExcel(zipOf(parts)), QList<QStringList>());
        // without the package relationships the workbook is looked for where it usually lies
        parts = oneSheet("<row r=\"1\"><c><v>1</v></c></row>");
        parts.removeAt(0);
        QCOMPARE(_leerExcel(zipOf(parts)), QList<QStringList>{{"1"}});
    }

    // Damaged or hostile files fail with the reader's error, promptly: never a crash, a hang
    // or memory without bound.
    void hostileFilesFail_data() {
        // Each row carries its own limits, so a case can lower one of them and leave the others at
        // their defaults.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("maxPartBytes");
        QTest::addColumn<qint64>("maxCells");
        QTest::addColumn<int>("maxEntries");
        // Taken from a default Limits, so the rows follow any change to the defaults and the test
        // can recognise rows that use them.
        const qint64 part = xlsx::Limits{}.maxPartBytes;
        const qint64 cells = xlsx::Limits{}.maxCells;
        const int entries = xlsx::Limits{}.maxEntries;
        const QByteArray good = zipOf(oneSheet("<row r=\"1\"><c><v>1</v></c></row>"));
        const QByteArray cell = "<c t=\"inlineStr\"><is><t>x</t></is></c>";

        QTest::newRow("no bytes") << QByteArray() << part << cells << entries;
        QTest::newRow("not a zip") << QByteArray("Code,Name\n1,ABS\n") << part << cells << entries;
        // A zip is read from the record at its end, which this cut removes.
        QTest::newRow("zip cut short") << good.left(good.size() / 2) << part << cells << entries;
        QTest::newRow("no workbook") << zipOf({{"hello.txt", "hi"}}) << part << cells << entries;
        ZipParts parts = oneSheet("");
        // The sheets element is never closed, so the end tag of workbook does not match.
        parts[1].second = "<workbook><sheets><sheet r:id=\"rId1\"/></workbook>";
        QTest::newRow("malformed workbook") << zipOf(parts) << part << cells << entries;
        QTest::newRow("malformed sheet")
            << zipOf(oneSheet("<row r=\"1\"><c><v>1</c></row>")) << part << cells << entries;
        // What is there is well formed, but the part ends with worksheet, sheetData and row still
        // open. Rows read up to that point must not be returned as a result.
        QTest::newRow("unfinished sheet")
            << zipOf({oneSheet("")[0],
                      oneSheet("")[1],
                      oneSheet("")[2],
                      {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row><c><v>1</v></c>"}})
            << part << cells << entries;
        // lol3 expands to 10 times 10 times "lol", only 300 characters. That is too little to
        // matter for size, so these cases ask for the DTD itself to be refused.
        const QByteArray laughs =
            "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
            "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
            "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>";
        parts = oneSheet("");
        parts[3].second =
            laughs +
            "<worksheet><sheetData><row><c t=\"str\"><v>&lol3;</v></c></row></sheetData></worksheet>";
        QTest::newRow("DTD in the sheet") << zipOf(parts) << part << cells << entries;
        parts = oneSheet("<row><c t=\"s\"><v>0</v></c></row>");
        parts[4].second = laughs + "<sst><si><t>&lol3;</t></si></sst>";
        QTest::newRow("DTD in the strings") << zipOf(parts) << part << cells << entries;
        parts = oneSheet("");
        // The XML declaration is 38 characters long and may stand only at the very start of a
        // document. It is cut off so that the DOCTYPE is the only thing to object to.
        parts[1].second = "<!DOCTYPE w SYSTEM \"file:///etc/passwd\">" + parts[1].second.mid(38);
        QTest::newRow("DTD in the workbook") << zipOf(parts) << part << cells << entries;
        // The 100 tags are balanced and the XML is well formed, so only the depth can make this
        // fail.
        QTest::newRow("nested too deep")
            << zipOf(oneSheet("<row><c><v>1</v>" + QByteArray("<x>").repeated(100) +
                              QByteArray("</x>").repeated(100) + "</c></row>"))
            << part << cells << entries;
        // Row numbers start at 1, so A0 names no cell.
        QTest::newRow("bad cell reference")
            << zipOf(oneSheet("<row><c r=\"A0\"><v>1</v></c></row>")) << part << cells << entries;
        // XFD is column 16384, the last one a sheet has: 24 * 676 + 6 * 26 + 4. XFE is the next.
        QTest::newRow("column beyond XFD")
            << zipOf(oneSheet("<row><c r=\"XFE1\"><v>1</v></c></row>")) << part << cells << entries;
        // A sheet has 1048576 rows, and this is one more.
        QTest::newRow("row beyond the sheet")
            << zipOf(oneSheet("<row r=\"1048577\"><c><v>1</v></c></row>")) << part << cells << entries;
        // Indexes count from 0, so a table with one string has only index 0.
        QTest::newRow("shared string out of range")
            << zipOf(oneSheet("<row><c t=\"s\"><v>1</v></c></row>", "<si><t>a</t></si>")) << part << cells
            << entries;
        QTest::newRow("too many cells")
            << zipOf(oneSheet("<row>" + cell.repeated(1001) + "</row>")) << part << qint64(1000) << entries;
        // Only one cell is written, but the places before it count too. Its own row makes 16384,
        // still under the limit of 100000, so the skipped rows above have to be counted as well.
        QTest::newRow("one far cell places too many")
            << zipOf(oneSheet("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>")) << part
            << qint64(100'000) << entries;
        // The sheet is empty here: shared strings are held to maxCells too, and 1001 of them
        // exceed 1000.
        QTest::newRow("too many strings")
            << zipOf(oneSheet("", QByteArray("<si><t>a</t></si>").repeated(1001))) << part << qint64(1000)
            << entries;
        // 20000 times 6 bytes makes 120000, over the limit of 100000. The rows hold no cells, so
        // the cell limit plays no part.
        QTest::newRow("part too large")
            << zipOf(oneSheet(QByteArray("<row/>").repeated(20'000))) << qint64(100'000) << cells << entries;
        // The good workbook has five parts, and the limit is set to 3.
        QTest::newRow("too many entries") << good << part << cells << 3;

        // 512 MiB of blanks inside a sheet, deflated to well under a megabyte
        QByteArray bomb;
        {
            QBuffer buffer(&bomb);
            QuaZip zip(&buffer);
            zip.open(QuaZip::mdCreate);
            for (const auto& [name, data] : oneSheet("")) {
                QuaZipFile file(&zip);
                // The 8 selects deflate and the 9 its strongest level, which is what shrinks the
                // blanks so far.
                file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, 8, 9);
                if (name.endsWith(u"sheet1.xml")) {
                    file.write("<worksheet><sheetData>");
                    const QByteArray blanks(1 << 20, ' ');
                    // Writes one block of 1 MiB 512 times, so the test never holds the unpacked
                    // part in memory.
                    for (int i = 0; i < 512; ++i)
                        file.write(blanks);
                }
                file.write(data);
                file.close();
            }
            zip.close();
        }
        // Makes sure that the input is small on its own, so that its packed size gives no hint of
        // what it unpacks to.
        QVERIFY(bomb.size() < 1024 * 1024);
        QTest::newRow("zip bomb") << bomb << part << cells << entries;
        QByteArray forged = bomb;
        // Claims 1000 bytes for a part of over 512 MiB. A limit checked only against the recorded
        // size would let it through, so the bytes have to be counted while unpacking.
        forgeUncompressedSize(forged, "xl/worksheets/sheet1.xml", 1000);
        QTest::newRow("zip bomb with forged sizes") << forged << part << cells << entries;
        forged = bomb;
        // The opposite claim, almost 4 GiB. It stays below 0xffffffff, which in a zip means that
        // the real size is in a zip64 field. Reserving memory by this number would be ruinous.
        forgeUncompressedSize(forged, "xl/worksheets/sheet1.xml", 0xffff'fff0u);
        QTest::newRow("zip bomb with forged sizes, small limit") << forged << part << cells << entries;
    }
    void hostileFilesFail() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, maxPartBytes);
        QFETCH(qint64, maxCells);
        QFETCH(int, maxEntries);
        xlsx::Limits limits;
        limits.maxPartBytes = maxPartBytes;
        limits.maxCells = maxCells;
        limits.maxEntries = maxEntries;
        QElapsedTimer clock;
        // Started right before the read, so building the input does not count towards the 20
        // seconds.
        clock.start();
        QVERIFY_THROWS_EXCEPTION(xlsx::Error, xlsx::readFirstSheet(bytes, limits));
        QVERIFY2(clock.elapsed() < 20'000, qPrintable(QString::number(clock.elapsed())));
        // _leerExcel is called without limits, so a row that fails only because of a lowered limit
        // would not have to fail there. Only rows with all three defaults are tried, and the error
        // is expected as a std::runtime_error.
        if (limits.maxCells == xlsx::Limits{}.maxCells &&
            limits.maxPartBytes == xlsx::Limits{}.maxPartBytes &&
            limits.maxEntries == xlsx::Limits{}.maxEntries)
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, _leerExcel(bytes));
    }

    // Within the limits a large sheet reads whole.
    void limitsLeaveRoomForRealSheets() {
        xlsx::Limits limits;
        limits.maxCells = 1000;
        const QByteArray cell = "<c t=\"inlineStr\"><is><t>x</t></is></c>";
        // 90 rows of 10 cells make 900, just under the limit of 1000. They also reach beyond the
        // A1:H9 given as dimension, and none may be cut off.
        const auto rows = xlsx::readFirstSheet(
            zipOf(oneSheet(("<row>" + cell.repeated(10) + "</row>").repeated(90))), limits);
        QCOMPARE(rows.size(), 90);
        QCOMPARE(rows.last().size(), 10);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestXlsx)
#include "test_xlsx.moc"
