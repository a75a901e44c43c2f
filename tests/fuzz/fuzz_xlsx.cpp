// Fuzz target of the workbook reader. An input that starts as a zip ("PK") is read as the
// workbook itself; any other input is the XML of a workbook's parts, separated by the byte
// 0x01 (sheet, shared strings, workbook), stored into a zip, so that the fuzzer reaches the
// XML readers without having to forge deflate streams and zip checksums.

#include <comun/zipparts.h>
#include <materials/leerexcel.h>
#include <xlsx/workbook.h>

#include <cstddef>
#include <cstdint>

namespace {

const QByteArray kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QByteArray workbookOf(const QByteArray& input) {
    const QList<QByteArray> pieces = input.split('\x01');
    const QByteArray workbook =
        pieces.size() > 2 ? pieces[2]
                          : "<workbook xmlns:r=\"" + kRel + "\"><sheets><sheet r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray rels = "<Relationships><Relationship Id=\"rId1\" Type=\"" + kRel +
                            "/worksheet\" Target=\"worksheets/sheet2.xml\"/><Relationship Id=\"rId2\" Type=\"" +
                            kRel + "/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/></Relationships>";
    ZipParts parts{{"xl/workbook.xml", workbook},
                   {"xl/_rels/workbook.xml.rels", rels},
                   {"xl/worksheets/sheet2.xml", pieces[0]}};
    if (pieces.size() > 1) parts.append({"xl/sharedStrings.xml", pieces[1]});
    return zipOf(parts, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray bytes = input.startsWith("PK") ? input : workbookOf(input);
    xlsx::Limits limits;  // small, so that each input is quick
    limits.maxPartBytes = 4 * 1024 * 1024;
    limits.maxCells = 100'000;
    try {
        qsizetype total = 0;
        for (const auto& row : xlsx::readFirstSheet(bytes, limits))
            for (const auto& cell : row) total += xlsx::cellText(cell).size();
        (void)total;
    } catch (const xlsx::Error&) {
    }
    if (input.startsWith("PK")) {
        try {
            (void)_leerExcel(bytes);
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
