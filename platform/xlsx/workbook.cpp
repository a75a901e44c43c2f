/*
 * Reads the first sheet of an .xlsx workbook into rows of typed cells, and turns such cells back
 * into text. readFirstSheet follows the relationships from the package root to the workbook, then
 * to the sheet and the shared strings, which are loaded before the sheet because its cells refer
 * to them by index. Every part goes through PartXml, which inflates and parses in step and
 * enforces the limits. The parts share one QuaZip whose current entry each lookup moves, so one
 * part is done with before the next is opened. Failures surface as Error.
 */
#include "workbook.h"

#include <QBuffer>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <charconv>
#include <cmath>
#include <optional>

namespace xlsx {

Error::Error(const QString& why)
    : std::runtime_error(why.toStdString()) {}

namespace {

// The bounds of the xlsx format itself: the last cell of a sheet is XFD1048576.
constexpr int kMaxRows = 1'048'576;
constexpr int kMaxColumns = 16'384;
constexpr qint64 kChunk = 64 * 1024;

// The XML of one zip entry, parsed as it is inflated, so that no part is held whole. Every
// token passes the checks: no document type declaration, the depth and the byte count within
// the limits, well-formed XML to the end.
class PartXml {
public:
    PartXml(QuaZip& zip, const QString& name, const Limits& limits)
        : name_(name)
        , limits_(limits)
        , file_(&zip) {
        // file_ reads whatever entry is current in the zip, so the entry is selected first and
        // must stay selected until file_ is open.
        if (!zip.setCurrentFile(name, QuaZip::csInsensitive)) throw Error(name + QStringLiteral(": missing"));
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) throw Error(name + QStringLiteral(": unreadable entry"));
        // Bit 0 of a zip entry's flags marks it as encrypted.
        if (info.flags & 1) throw Error(name + QStringLiteral(": encrypted"));
        // This refuses an oversized entry by its declared size before anything is inflated; feed()
        // counts the bytes that really come out.
        if (info.uncompressedSize > quint64(limits.maxPartBytes))
            throw Error(name + QStringLiteral(": too large"));
        if (!file_.open(QIODevice::ReadOnly)) throw Error(name + QStringLiteral(": cannot be opened"));
    }

    QXmlStreamReader::TokenType next() {
        for (;;) {
            const auto token = xml_.readNext();
            if (xml_.hasError()) {
                // A premature end only means that the parser has used up its input. It can be
                // resumed, so another chunk is added and the token is tried again. Once feed() has
                // met the end of the entry, the same error means truncated XML and is thrown.
                if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError && !atEnd_) {
                    feed();
                    continue;
                }
                throw Error(name_ + QStringLiteral(": ") + xml_.errorString());
            }
            switch (token) {
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                throw Error(name_ + QStringLiteral(": document type declarations are not accepted"));
            case QXmlStreamReader::StartElement:
                if (++depth_ > limits_.maxDepth) throw Error(name_ + QStringLiteral(": nested too deep"));
                break;
            case QXmlStreamReader::EndElement:
                // Lowered before the caller sees the token: an element that starts at depth 3 ends
                // with depth() at 2. The readers below count on this when they compare depths.
                --depth_;
                break;
            default:
                break;
            }
            return token;
        }
    }

    const QXmlStreamReader& xml() const { return xml_; }
    int depth() const { return depth_; }
    const QString& name() const { return name_; }

    // The value of the attribute with this local name, in no namespace; valid until the
    // next token.
    QStringView attribute(QStringView local) const {
        // An absent attribute gives an empty view, just as an empty value does.
        for (const auto& a : xml_.attributes())
            if (a.name() == local && a.namespaceUri().isEmpty()) return a.value();
        return {};
    }

private:
    void feed() {
        QByteArray chunk(kChunk, Qt::Uninitialized);
        const qint64 n = file_.read(chunk.data(), kChunk);
        if (n < 0) throw Error(name_ + QStringLiteral(": damaged compressed data"));
        if (n == 0) {
            // With atEnd_ set, next() no longer asks for more, which ends its retry loop.
            atEnd_ = true;
            return;
        }
        read_ += n;
        // Checked before the chunk reaches the parser, so no more than maxPartBytes are ever
        // parsed.
        if (read_ > limits_.maxPartBytes) throw Error(name_ + QStringLiteral(": too large"));
        chunk.truncate(n);
        xml_.addData(chunk);
    }

    QString name_;
    // Held by reference, so the Limits must outlive this reader.
    const Limits& limits_;
    QuaZipFile file_;
    QXmlStreamReader xml_;
    qint64 read_ = 0;
    int depth_ = 0;
    bool atEnd_ = false;
};

// A hit also makes the entry the zip's current one. The empty name, which stands for an external
// or unknown target, counts as missing.
bool hasEntry(QuaZip& zip, const QString& name) {
    return !name.isEmpty() && zip.setCurrentFile(name, QuaZip::csInsensitive);
}

struct Relationship {
    QString id;
    QString type;
    QString target; // resolved to an entry name; empty for an external target
};

// "xl/workbook.xml" gives "xl/" with its slash; a name without a slash gives the empty folder.
QString folderOf(const QString& part) {
    const auto slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// The entry name a relationship's target names, from the folder of the part it belongs to.
QString resolveTarget(const QString& folder, const QString& target) {
    // A leading slash counts from the package root. "xl/" with "../media/./a.xml" gives
    // "media/a.xml", and a ".." that would climb above the root is dropped.
    const QString path = target.startsWith(u'/') ? target.mid(1) : folder + target;
    QStringList out;
    for (const auto& segment : path.split(u'/')) {
        if (segment.isEmpty() || segment == u".") continue;
        if (segment == u"..") {
            if (!out.isEmpty()) out.removeLast();
            continue;
        }
        out << segment;
    }
    return out.join(u'/');
}

// The relationships of a part: "<folder>/_rels/<file>.rels"; none when that entry is missing.
QList<Relationship> readRelationships(QuaZip& zip, const QString& part, const Limits& limits) {
    // The empty part stands for the package itself and gives "_rels/.rels"; "xl/workbook.xml"
    // gives "xl/_rels/workbook.xml.rels".
    const QString folder = folderOf(part);
    const QString rels =
        folder + QStringLiteral("_rels/") + part.mid(folder.size()) + QStringLiteral(".rels");
    QList<Relationship> found;
    if (!hasEntry(zip, rels)) return found;
    PartXml xml(zip, rels, limits);
    while (xml.next() != QXmlStreamReader::EndDocument) {
        if (!xml.xml().isStartElement() || xml.xml().name() != u"Relationship") continue;
        Relationship r{xml.attribute(u"Id").toString(), xml.attribute(u"Type").toString(), {}};
        if (xml.attribute(u"TargetMode").compare(u"External", Qt::CaseInsensitive) != 0)
            r.target = resolveTarget(folder, xml.attribute(u"Target").toString());
        found << r;
        if (found.size() > limits.maxEntries) throw Error(rels + QStringLiteral(": too many relationships"));
    }
    return found;
}

// Only the end of the type is compared, because the transitional and strict variants of the format
// put different prefixes before the same ending. The first match with an internal target wins.
QString targetOfType(const QList<Relationship>& rels, QStringView typeEnd) {
    for (const auto& r : rels)
        if (r.type.endsWith(typeEnd) && !r.target.isEmpty()) return r.target;
    return {};
}

// The relationship id of the first sheet workbook.xml lists; empty when it lists none.
QString firstSheetId(QuaZip& zip, const QString& workbook, const Limits& limits) {
    PartXml xml(zip, workbook, limits);
    while (xml.next() != QXmlStreamReader::EndDocument) {
        if (!xml.xml().isStartElement() || xml.xml().name() != u"sheet") continue;
        // The link to the sheet's part is the namespaced id attribute (usually written r:id),
        // matched by local name so that the prefix does not matter. Returning here leaves the rest
        // of the workbook part unparsed.
        for (const auto& a : xml.xml().attributes())
            if (a.name() == u"id" && !a.namespaceUri().isEmpty()) return a.value().toString();
        throw Error(workbook + QStringLiteral(": a sheet without a relationship"));
    }
    return {};
}

// Text escaped as "_xHHHH_" (characters XML cannot hold, and "_x005F_" for "_") made plain.
QString unescapeText(const QString& text) {
    if (!text.contains(QStringLiteral("_x"))) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape takes seven characters, so i + 6 must still lie inside the text.
        // "_x005F_x000D_" becomes the literal "_x000D_": the first seven characters yield "_", and
        // the scan goes on behind them without looking at that "_" again. Anything that is not
        // four hex digits is copied as it stands.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const auto code = QStringView(text).mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Collects the text of a string item (<si> or <is>): its <t> and the <t> of its runs, not
// the phonetic readings (<rPh>). Call at the item's start element; returns at its end.
QString readStringItem(PartXml& xml) {
    const int itemDepth = xml.depth();
    QString text;
    int phoneticDepth = 0; // depth of an open <rPh>, 0 when none
    int textDepth = 0;     // depth of an open <t>, 0 when none
    for (;;) {
        const auto token = xml.next();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.xml().name() == u"rPh" && !phoneticDepth)
                phoneticDepth = xml.depth();
            else if (xml.xml().name() == u"t" && !phoneticDepth && !textDepth)
                textDepth = xml.depth();
        } else if (token == QXmlStreamReader::EndElement) {
            // The depth has already dropped when an end token arrives, so the element just closed
            // was at depth() + 1. For an <si> at depth 2, its <t> opens at 3 and closes with the
            // depth at 2; </si> then leaves 1, which is below itemDepth and ends the item.
            if (xml.depth() + 1 == textDepth) textDepth = 0;
            if (xml.depth() + 1 == phoneticDepth) phoneticDepth = 0;
            // Unescaping waits for the joined text, since the parser may deliver one <t> in
            // several pieces and split an escape between them.
            if (xml.depth() < itemDepth) return unescapeText(text);
        } else if (token == QXmlStreamReader::Characters && textDepth) {
            text += xml.xml().text();
        } else if (token == QXmlStreamReader::EndDocument) {
            throw Error(xml.name() + QStringLiteral(": ends inside a string"));
        }
    }
}

QStringList readSharedStrings(QuaZip& zip, const QString& part, const Limits& limits) {
    QStringList strings;
    PartXml xml(zip, part, limits);
    while (xml.next() != QXmlStreamReader::EndDocument) {
        if (!xml.xml().isStartElement() || xml.xml().name() != u"si") continue;
        if (strings.size() >= limits.maxCells) throw Error(part + QStringLiteral(": too many strings"));
        // Empty items are added too, because cells address the strings by position and a skipped
        // one would shift all that follow.
        strings << readStringItem(xml);
    }
    return strings;
}

// "C12" as (row 11, column 2); none when it is not a cell reference within the sheet's
// bounds.
std::optional<std::pair<int, int>> parseReference(QStringView ref) {
    qsizetype i = 0;
    int column = 0;
    while (i < ref.size() && ref[i].isUpper() && ref[i] <= u'Z') {
        // The letters form a base-26 number in which A is 1: "AA" gives 1 * 26 + 1 = 27, hence
        // column index 26. The bound is tested after each letter, so a long run of letters cannot
        // overflow the int; the row digits below are treated alike.
        column = column * 26 + (ref[i].unicode() - u'A' + 1);
        if (column > kMaxColumns) return std::nullopt;
        ++i;
    }
    // Letters and digits must both be present: "12" and "C" are refused.
    if (i == 0 || i == ref.size()) return std::nullopt;
    int row = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < u'0' || ref[i] > u'9') return std::nullopt;
        row = row * 10 + (ref[i].unicode() - u'0');
        if (row > kMaxRows) return std::nullopt;
    }
    // Rows count from 1, so "A0" is no cell.
    if (row == 0) return std::nullopt;
    return std::pair{row - 1, column - 1};
}

// A row number "12" as index 11; none when it is not one within the sheet's bounds.
std::optional<int> parseRowNumber(QStringView text) {
    bool ok = false;
    const int row = text.toInt(&ok);
    if (!ok || row < 1 || row > kMaxRows) return std::nullopt;
    return row - 1;
}

// An optional sign and at least one digit: "-12" passes, while "12.0", "1e3", "-" and the empty
// text do not. makeCell uses this to tell 12 from 12.0.
bool isWholeLiteral(QStringView text) {
    qsizetype i = (text.startsWith(u'-') || text.startsWith(u'+')) ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9') return false;
    return true;
}

Cell textCell(const QString& text) {
    Cell c;
    c.type = CellType::Text;
    c.text = text;
    return c;
}

// A cell's type attribute; an unknown one is read as a number.
enum class Kind { Number, Shared, Inline, Formula, Boolean, Error, Date };

Kind kindOf(QStringView type) {
    if (type == u"s") return Kind::Shared;
    if (type == u"inlineStr") return Kind::Inline;
    if (type == u"str") return Kind::Formula;
    if (type == u"b") return Kind::Boolean;
    if (type == u"e") return Kind::Error;
    if (type == u"d") return Kind::Date;
    return Kind::Number;
}

// The cell of a value as written in the sheet, by the cell's type attribute.
Cell makeCell(Kind kind, const QString& value, const std::optional<QString>& inlineText,
              const QStringList& shared, const QString& part) {
    Cell c;
    if (kind == Kind::Inline) {
        // An <is> element wins over <v>, and even an empty one makes a Text cell; a cell with
        // neither stays Empty.
        if (inlineText) return textCell(*inlineText);
        return value.isEmpty() ? c : textCell(value);
    }
    // A cell without a value, such as one that only carries a style or a formula with no cached
    // result, stays Empty whatever its kind.
    if (value.isEmpty()) return c;
    if (kind == Kind::Shared) {
        bool ok = false;
        const qsizetype index = value.trimmed().toLongLong(&ok);
        // With three shared strings, index 3 is already out of range. The whole read fails here
        // instead of leaving a gap in the sheet.
        if (!ok || index < 0 || index >= shared.size())
            throw Error(part + QStringLiteral(": a shared string out of range"));
        return textCell(shared[index]);
    }
    if (kind == Kind::Formula || kind == Kind::Date) return textCell(value);
    if (kind == Kind::Error) {
        c.type = CellType::Error;
        c.text = value;
        return c;
    }
    if (kind == Kind::Boolean) {
        const QString v = value.trimmed();
        // The spelling is exact: "TRUE" is none of the four accepted forms and is kept as Text.
        if (v == u"1" || v == u"true")
            c.boolean = true;
        else if (v != u"0" && v != u"false")
            return textCell(value);
        c.type = CellType::Boolean;
        return c;
    }
    // A number (type "n" or none). One that cannot be read keeps its text.
    const QString v = value.trimmed();
    bool ok = false;
    // Whole literals go through qint64 to stay exact: 9007199254740993 keeps its last digit in
    // c.integer, while a double would round it. A literal too long for 64 bits falls through to
    // the double below.
    if (isWholeLiteral(v)) {
        const qint64 whole = v.toLongLong(&ok);
        if (ok) {
            c.type = CellType::Number;
            c.integral = true;
            c.integer = whole;
            c.number = double(whole);
            return c;
        }
    }
    const double number = v.toDouble(&ok);
    if (!ok || !std::isfinite(number)) return textCell(value);
    c.type = CellType::Number;
    c.number = number;
    return c;
}

// Walks one sheet's XML and places each cell by its reference, or right after the previous cell
// when it has none. row_ and column_ hold the last position and start at -1, so that the first
// step lands on 0. Rows, counters and position are not reset, so an object reads one sheet only.
// The shared strings and limits are held by reference and must outlive it.
class SheetReader {
public:
    SheetReader(const QStringList& shared, const Limits& limits)
        : shared_(shared)
        , limits_(limits) {}

    QList<Row> read(QuaZip& zip, const QString& part) {
        PartXml xml(zip, part, limits_);
        int sheetDataDepth = 0;
        for (;;) {
            const auto token = xml.next();
            if (token == QXmlStreamReader::EndDocument) break;
            if (token == QXmlStreamReader::EndElement && sheetDataDepth && xml.depth() < sheetDataDepth)
                break; // nothing after the cells is needed
            if (token != QXmlStreamReader::StartElement) continue;
            const auto name = xml.xml().name();
            // Rows count only as children of <sheetData> and cells only as its grandchildren, so
            // elements of the same name at other depths are passed over.
            if (!sheetDataDepth) {
                if (name == u"sheetData") sheetDataDepth = xml.depth();
            } else if (name == u"row" && xml.depth() == sheetDataDepth + 1) {
                startRow(xml);
            } else if (name == u"c" && xml.depth() == sheetDataDepth + 2) {
                // Consumes the tokens through the cell's end tag, so the loop goes on with
                // whatever follows the cell.
                readCell(xml);
            }
        }
        return rows_;
    }

private:
    void startRow(PartXml& xml) {
        const QStringView r = xml.attribute(u"r");
        if (r.isEmpty()) {
            // An unnumbered row follows the previous one: after row 5 (index 4) it gets index 5.
            row_ += 1;
            if (row_ >= kMaxRows) throw Error(xml.name() + QStringLiteral(": too many rows"));
        } else {
            const auto index = parseRowNumber(r);
            if (!index) throw Error(xml.name() + QStringLiteral(": a bad row number"));
            row_ = *index;
        }
        // Makes the row's first cell without a reference land in column A.
        column_ = -1;
    }

    void readCell(PartXml& xml) {
        if (row_ < 0) row_ = 0; // cells outside any row: the first row
        const QStringView ref = xml.attribute(u"r");
        int row = row_;
        int column = column_ + 1;
        if (!ref.isEmpty()) {
            const auto place = parseReference(ref);
            if (!place) throw Error(xml.name() + QStringLiteral(": a bad cell reference"));
            // The reference overrides the row around it for this cell only, as row_ stays
            // unchanged while column_ moves on. After a C7 inside row 5, a cell without a
            // reference goes to D5.
            std::tie(row, column) = *place;
        }
        if (column >= kMaxColumns) throw Error(xml.name() + QStringLiteral(": too many columns"));
        column_ = column;
        // Read before the loop, because attribute views last only until the next token.
        const Kind kind = kindOf(xml.attribute(u"t"));

        const int cellDepth = xml.depth();
        QString& value = value_;
        // Unlike clear(), this keeps the allocated buffer for the next value when no cell shares
        // it.
        value.resize(0);
        std::optional<QString> inlineText;
        int valueDepth = 0;
        for (;;) {
            const auto token = xml.next();
            if (token == QXmlStreamReader::EndElement && xml.depth() < cellDepth) break;
            // Only direct children of the cell are looked at. The text of a formula's <f> is
            // passed over because valueDepth is 0 there, which leaves its cached <v>. In a <c> at
            // depth 4, <v> opens at 5 and closes with the depth at 4, and </c> then brings 3 and
            // ends the loop.
            if (token == QXmlStreamReader::StartElement && xml.depth() == cellDepth + 1) {
                if (xml.xml().name() == u"v")
                    valueDepth = xml.depth();
                else if (xml.xml().name() == u"is")
                    inlineText = readStringItem(xml);
            } else if (token == QXmlStreamReader::EndElement && xml.depth() + 1 == valueDepth) {
                valueDepth = 0;
            } else if (token == QXmlStreamReader::Characters && valueDepth) {
                value += xml.xml().text();
            }
        }
        Cell cell = makeCell(kind, value, inlineText, shared_, xml.name());
        // Empty cells are not placed, so trailing blanks neither lengthen a row nor count towards
        // the limit.
        if (cell.type != CellType::Empty) place(row, column, std::move(cell), xml.name());
    }

    void place(int row, int column, Cell cell, const QString& part) {
        // Counts the places this cell would add, one per new row and one per new slot in its own
        // row. A lone C5 in an empty sheet adds 5 rows and 3 slots, 8 in all. A cell that falls
        // within existing space adds nothing.
        const qint64 newRows = std::max<qint64>(0, row + 1 - rows_.size());
        const qint64 newCells =
            std::max<qint64>(0, column + 1 - (row < rows_.size() ? rows_[row].size() : 0));
        places_ += newRows + newCells;
        // Tested before either resize, so a far-off reference cannot force a large allocation past
        // the limit. A1048576 alone costs 1048577 places, which the default limit still allows.
        if (places_ > limits_.maxCells) throw Error(part + QStringLiteral(": too many cells"));
        if (newRows) rows_.resize(row + 1);
        Row& r = rows_[row];
        if (newCells) r.resize(column + 1);
        // Cells may come in any order; a second one for the same place replaces the first.
        r[column] = std::move(cell);
    }

    const QStringList& shared_;
    const Limits& limits_;
    QList<Row> rows_;
    QString value_; // the value of the cell being read, its buffer reused
    qint64 places_ = 0;
    int row_ = -1;
    int column_ = -1;
};

} // namespace

QList<Row> readFirstSheet(const QByteArray& bytes, const Limits& limits) {
    QBuffer buffer;
    buffer.setData(bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) throw Error(QStringLiteral("not a zip file"));
    if (zip.getEntriesCount() > limits.maxEntries) throw Error(QStringLiteral("too many entries"));

    // The empty part name asks for the package's own relationships. When they name no workbook,
    // the conventional path is tried.
    QString workbook = targetOfType(readRelationships(zip, QString(), limits), u"/officeDocument");
    if (workbook.isEmpty()) workbook = QStringLiteral("xl/workbook.xml");
    if (!hasEntry(zip, workbook)) throw Error(QStringLiteral("no workbook part"));

    const QString sheetId = firstSheetId(zip, workbook, limits);
    if (sheetId.isEmpty()) return {};
    const auto rels = readRelationships(zip, workbook, limits);
    QString sheet;
    for (const auto& r : rels)
        if (r.id == sheetId) sheet = r.target;
    // An id without a relationship, or with an external one, leaves the name empty, which counts
    // as missing.
    if (!hasEntry(zip, sheet)) return {};

    QString strings = targetOfType(rels, u"/sharedStrings");
    if (strings.isEmpty()) strings = folderOf(workbook) + QStringLiteral("sharedStrings.xml");
    // A missing part gives an empty list, which is fine until a cell refers to a shared string;
    // makeCell then throws.
    const QStringList shared =
        hasEntry(zip, strings) ? readSharedStrings(zip, strings, limits) : QStringList();

    return SheetReader(shared, limits).read(zip, sheet);
}

QString numberText(const Cell& cell) {
    if (cell.integral) return QString::number(cell.integer);
    // The shortest digits that read back as the same number, and their exponent.
    char buffer[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // whatever the locale. The longest result, such as "-1.7976931348623157e+308", takes 24
    // characters.
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, cell.number, std::chars_format::scientific).ptr;
    const QString scientific = QString::fromLatin1(buffer, end - buffer); // "-1.25e+03"
    const auto e = scientific.indexOf(u'e');
    const int exponent = QStringView(scientific).mid(e + 1).toInt();
    const bool negative = scientific.startsWith(u'-');
    // Sign and point are dropped to leave bare digits, and the point is set anew below: 1250
    // arrives as "1.25e+03" and gives digits "125" and exponent 3.
    QString digits = scientific.left(e).remove(u'-').remove(u'.');
    const double magnitude = std::fabs(cell.number);
    // Zero is excluded because it would pass the test for tiny numbers; it comes out as "0.0". The
    // exponent is rewritten without padding, so "1e-07" becomes "1e-7", and the sign is still in
    // the part before the "e".
    if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
        QString text =
            scientific.left(e) + u'e' + (exponent < 0 ? u'-' : u'+') + QString::number(std::abs(exponent));
        return text;
    }
    // Plain decimal form with at least one digit after the point.
    const int point = exponent + 1; // digits before the point
    QString text;
    // Three cases by where the point falls. 0.05 has digits "5" and point -1, so one zero goes in
    // front: "0.05". 1250 has digits "125" and point 4, so one zero is appended: "1250.0". 12.5
    // has digits "125" and point 2, so they are split: "12.5".
    if (point <= 0) {
        text = QStringLiteral("0.") + QString(-point, u'0') + digits;
    } else if (point >= digits.size()) {
        text = digits + QString(point - digits.size(), u'0') + QStringLiteral(".0");
    } else {
        text = digits.left(point) + u'.' + digits.mid(point);
    }
    return negative ? u'-' + text : text;
}

// The text follows how a number was written only as far as whole or not: "12" stays "12", while
// "1e3" comes out as "1000.0".
QString cellText(const Cell& cell) {
    switch (cell.type) {
    case CellType::Empty:
        return {};
    case CellType::Text:
    case CellType::Error:
        return cell.text;
    case CellType::Number:
        return numberText(cell);
    case CellType::Boolean:
        return cell.boolean ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

} // namespace xlsx
