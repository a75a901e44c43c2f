/*
 * Checks the conversion between the model's records and their stored documents, along with the
 * addressing of collections and the memory of what was read. Fixed rows pin down single rules for
 * ids, numbers, texts and dates; seeded random data then compares pairs of routes that must agree,
 * such as decoding from stored text against decoding from a map. Expected times rest on shared
 * state: the Chicago time zone set once at the start, and the clock pinned to kAhora before each
 * test. The last test sends an order through a real SQLite file, so value types and key order are
 * checked outside memory too.
 */
#ifndef Q_MOC_RUN // moc stumbles over the standard library these pull in
#include <cloud/leidos.h>
#include <cloud/relleno.h>
#endif
#include <cloud/nube.h>

#include <docstore/json.h>

#include <model/fechahora.h>
#include <model/listas.h>
#include <model/reloj.h>

#include <services/registry.h>

#include <docstore/store.h>

#include <QCoro/QCoroTask>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

using docstore::Map;
using docstore::Value;

// QTest keeps the cells of a data table as QVariant, so Value must be a known metatype before
// addColumn<Value> and QFETCH can carry it.
Q_DECLARE_METATYPE(docstore::Value)

namespace {

// Reads the bytes as UTF-8, so rows can hold accents and escaped bytes whatever the default for
// plain literals is.
QString S(const char* s) { return QString::fromUtf8(s); }

// "key:T" for every key in order; T is N(ull), B(ool), I(nt), D(ouble), S(tring) or M(ap).
QStringList tipos(const Map& m) {
    // Keeps the map's own order, so comparing two of these lists checks key order and value types
    // together.
    QStringList out;
    for (const auto& [k, v] : m) {
        // Indexed by the numeric value of v.type(), so the letters must stay in the order of that
        // enum; a type added in the middle would shift the later letters, and one past the last
        // letter would read outside the array.
        static const char* letra[] = {"N", "B", "I", "D", "S", "M", "X"};
        out << k + u':' + QLatin1String(letra[int(v.type())]);
    }
    return out;
}

// Skipping empty parts lets the long key lists be split over several literals, where a doubled or
// trailing blank must not become a key.
QStringList lista(const char* espacioSeparado) { return S(espacioSeparado).split(u' ', Qt::SkipEmptyParts); }

// Microseconds since the epoch. Tests add to it in that unit: +250 forces six decimals in the
// written time, +60000000 is one minute.
const qint64 kAhora = 1741205373000000LL; // 2025-03-05T20:09:33Z, 14:09:33 in Chicago

// A value of any kind a stored field may hold, by another device or by hand: every type, texts
// of numbers and dates, unicode, escapes, nested maps, huge and non-finite numbers.
Value valorCualquiera(QRandomGenerator& rng, int hondo = 0) {
    // Built once and shared by all calls; only the choice among the texts draws from rng.
    static const QStringList textos{
        QString(), QStringLiteral(" 12 "), QStringLiteral("0x1F"), QStringLiteral("-3.5e2"), QStringLiteral("1e999"),
        QStringLiteral("99999999999999999999"), QStringLiteral("abc"), QStringLiteral("se\u00f1al \U0001F600 \"x\"\n"),
        QStringLiteral("2026-03-01T10:00:00.000"), QStringLiteral("2026-03-08T02:30:00"), QStringLiteral("2026-03-01T10:00:00Z"),
        QStringLiteral("2026-13-45T99:00"), QStringLiteral("true"), QStringLiteral("NaN"), QStringLiteral("Infinity"),
        QStringLiteral("Pending"), QStringLiteral("automatica"), QStringLiteral("\u00a012\uFEFF"), QStringLiteral("PP-1")};
    // Case 9, the nested map, can come up only while hondo is below 2, so the recursion ends: a
    // top value (0) may hold a map of values (1), those may hold maps of values (2), and there
    // bounded(9) stops at 8. Draws 5 to 8 have no case and fall to the texts, which makes texts
    // the commonest kind.
    switch (rng.bounded(hondo < 2 ? 10 : 9)) {
    case 0: return Value();
    case 1: return Value(rng.bounded(2) == 0);
    // Gives -1000 to 999, so negative counts turn up as well.
    case 2: return Value(qint64(rng.bounded(2000)) - 1000);
    case 3: {
        // Edge values for reading a real as a whole number or as text: a signed zero, the smallest
        // positive double, the non-finite ones, and 9.3e18, which lies just above the largest
        // qint64 (about 9.22e18).
        static const double reales[] = {0.0, -0.0, 1500.0, 0.1, -12.75, 1e300, 5e-324,
                                        std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::quiet_NaN(), 9.3e18};
        return Value(reales[rng.bounded(int(std::size(reales)))]);
    }
    // The lowest qint64 or the one above it, where negating or subtracting would overflow.
    case 4: return Value(std::numeric_limits<qint64>::min() + qint64(rng.bounded(2)));
    case 9: {
        // Up to three entries drawn from k0, k1 and k2, so the map may be empty and the same key
        // may be drawn twice.
        Map m;
        for (int i = 0, n = int(rng.bounded(4)); i < n; ++i)
            m.insert(QStringLiteral("k%1").arg(rng.bounded(3)), valorCualquiera(rng, hondo + 1));
        return Value(m);
    }
    default: return Value(textos.at(rng.bounded(int(textos.size()))));
    }
}

// A document of a kind: its own keys in any order, some left out, with values of any kind, and
// keys of its own; as stored text sometimes with a key written twice (the last counts) and
// spaces.
QByteArray documentoCualquiera(QRandomGenerator& rng, const QStringList& claves, const QStringList& anidadas = {},
                               const QStringList& clavesDentro = {}) {
    // The keys are copied and shuffled from the end, each place swapped with one at or before it,
    // so a decoder that counted on the encoder's key order would be caught.
    QStringList orden = claves;
    for (qsizetype i = orden.size() - 1; i > 0; --i) orden.swapItemsAt(i, rng.bounded(int(i + 1)));
    Map m;
    for (const QString& k : std::as_const(orden)) {
        // Leaves out about one key in six, so the defaults for absent fields are exercised.
        if (rng.bounded(6) == 0) continue;
        // Three times in four a nested key gets a map built from clavesDentro; otherwise it falls
        // through to any value, so decoders also meet a number or text where they expect a map.
        // The inner call passes no nested keys of its own, which limits this recursion to one
        // level.
        if (anidadas.contains(k) && rng.bounded(4) != 0) {
            // The inner document goes through text and back, so a key written twice in it is
            // already settled here; a text that did not decode would count as an empty map.
            m.insert(k, Value(docstore::decodeJson(QByteArrayView(documentoCualquiera(rng, clavesDentro))).value_or(Map())));
            continue;
        }
        m.insert(k, valorCualquiera(rng));
    }
    // A key that no record has, with a non-ASCII letter, which both decoding routes must pass over
    // alike.
    if (rng.bounded(3) == 0) m.insert(QStringLiteral("otra\u00e9"), valorCualquiera(rng));
    QByteArray texto = docstore::encodeJson(m).toUtf8();
    // An empty map is excluded: it has no key to pick, and the text added below begins with a
    // comma, which needs an entry before it.
    if (!m.isEmpty() && rng.bounded(4) == 0) {
        const QString k = m.keys().at(rng.bounded(int(m.size())));
        // Drops the closing brace so that one more entry can be appended; the brace is put back at
        // the end of the next statement.
        texto.chop(1);
        // Borrows the encoder to write a bare value: encoding {x: 12} gives {"x":12}, mid(5) cuts
        // the five characters {"x": and chopped(1) the last brace, leaving 12. This needs an
        // encoder that writes no blanks. The key is pasted in unescaped, which works while keys
        // hold no quotes or backslashes.
        texto += " , \"" + k.toUtf8() + "\" : " +
                 docstore::encodeJson(Map{{QStringLiteral("x"), valorCualquiera(rng)}}).toUtf8().mid(5).chopped(1) + " }";
    }
    return texto;
}

// Records of one kind decoded from stored texts, once through the map the store gives and once
// straight from the text, written back to compare every field.
template <typename R, typename De, typename A>
void comoMapa(QRandomGenerator& rng, De de, A aMapa, const QStringList& anidadas = {},
              const QStringList& clavesDentro = {}) {
    // The keys come from encoding an empty record, so a field added to a record and its encoder
    // enters the random documents without a change here.
    const QStringList claves = aMapa(R()).keys();
    relleno::Reglas<R> reglas;
    // Hands the map decoder to the rules, so both routes share the same de; the id goes along
    // because some records take it from the document rather than from a key.
    reglas.decodificar = [de](R& r, const QString& id, const Map& m) { r = de(id, m); };
    // Many small documents instead of a few large ones, as the rare cases (a repeated key, a
    // lowest integer) depend on chance.
    for (int i = 0; i < 1500; ++i) {
        docstore::DocumentSnapshot crudo;
        crudo.id = QStringLiteral("d%1").arg(i);
        crudo.exists = true;
        // Fills json and leaves the snapshot's data empty, so a decoder that looked at the map
        // instead of the text would return defaults and fail the comparison.
        crudo.json = documentoCualquiera(rng, claves, anidadas, clavesDentro);
        const std::optional<Map> mapa = docstore::decodeJson(QByteArrayView(crudo.json));
        // The generator must yield readable text, otherwise there is nothing to compare with. A
        // failed check here returns from this helper alone, so crudoComoMapa goes on to its next
        // kind.
        QVERIFY2(mapa, crudo.json.constData());
        R desdeTexto;
        relleno::decodificarUno(desdeTexto, crudo, reglas);
        // Unreadable dates decode to the current time, and the two decodes happen one after the
        // other; they can match only because init has pinned the clock.
        const R desdeMapa = de(crudo.id, *mapa);
        // Compares the encoded texts, not the values: two NaN fields are never equal under ==,
        // while their texts are. On failure the document itself is printed, which is enough to
        // repeat the case.
        QVERIFY2(docstore::encodeJson(aMapa(desdeTexto)) == docstore::encodeJson(aMapa(desdeMapa)),
                 crudo.json.constData());
    }
}

} // namespace

// QTest runs the private slots in the order they are declared; a slot ending in _data fills the
// rows for the slot of the same name, which then runs once per row with init and cleanup around
// it. Tests therefore must not count on what an earlier row left in the model or the clock.
class TestCloud : public QObject {
    Q_OBJECT

private:
    // Shared by the row for production records and by the two records nested in an edit, so all
    // three are held to the same keys, order and types.
    static constexpr const char* kProd =
        "fechaHora:S maquina:S orden:S moldeCodigo:S materialCodigo:S shots:I disparoGramos:D cavidades:I piezas:D "
        "scrap:D consumidoLb:D usuario:S turno:S registradoEn:S operador:S razonScrap:S horaInicio:S horaFin:S";

private Q_SLOTS:
    // Runs once before any init. TZ is set first and tzset makes the C library read it again;
    // without it the expected local times would hold only on machines in that zone. The deployment
    // settings are in the registry before reiniciarModelo is called for the first time.
    void initTestCase() {
        qputenv("TZ", "America/Chicago");
        tzset();
        services::DeploymentSettings d;
        d.adminInitialPassword = QStringLiteral("1111");
        d.superAdminInitialPassword = QStringLiteral("2222");
        services::registry().setDeployment(d);
    }
    // Runs before every row. The pinned clock lets fechas and edicion expect exactly kAhora for a
    // date that cannot be read.
    void init() {
        reiniciarModelo();
        reloj::fijarAhoraPrueba(kAhora);
    }
    // QTest calls this after a failed test too, so a pinned clock does not outlive the test that
    // needed it.
    void cleanup() { reloj::reiniciarReloj(); }

    // ---- paths and ids ----

    void idSeguro_data() {
        // An id becomes one segment of a document path, so a slash inside it would open another
        // level. Slashes turn into dashes one by one, the blanks at both ends go, and inner
        // blanks, case and accents stay: " A/B 12  " gives "A-B 12".
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("barra y blancos") << " A/B 12  " << "A-B 12";
        QTest::newRow("dos barras") << "a//b" << "a--b";
        QTest::newRow("bom y tab") << S("\xEF\xBB\xBF\tMx-1\n") << "Mx-1";
        QTest::newRow("resto igual") << "aB  c.é" << S("aB  c.é");
        // Blanks alone leave an empty id; no substitute name is made up.
        QTest::newRow("vacio") << "  " << "";
    }
    void idSeguro() {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(Nube::_idSeguro(texto), esperado);
    }

    void col() {
        QVERIFY(!Nube::col(QStringLiteral("materiales"))); // no company yet: nothing is addressed
        // A company id of nothing but blanks counts as none, which keeps a path with an empty
        // segment from being built.
        empresaIdActual = QStringLiteral(" \t");
        QVERIFY(!Nube::col(QStringLiteral("materiales")));
        empresaIdActual = QStringLiteral("acme");
        QCOMPARE(*Nube::col(QStringLiteral("materiales")), QStringLiteral("empresas/acme/materiales"));
        // Only the listed names get a path; an unknown one, or a known one with a sub-path
        // attached, gives nothing.
        QVERIFY(!Nube::col(QStringLiteral("otra")));
        QVERIFY(!Nube::col(QStringLiteral("materiales/x")));
        // The exact count makes adding or removing a collection a deliberate change in this test
        // as well.
        QCOMPARE(Nube::colecciones().size(), 14);
        for (const QString& c : Nube::colecciones()) QVERIFY(Nube::col(c));
        // Read at every call; a company id cannot open a sub-path.
        empresaIdActual = QStringLiteral(" planta/2 ");
        QCOMPARE(*Nube::col(QStringLiteral("usuarios")), QStringLiteral("empresas/planta-2/usuarios"));
    }

    // ---- number rules ----

    void numI_data() {
        // Fractions are cut toward zero, so -1500.9 gives -1500 and not -1501. Finite values
        // outside 64 bits stop at the nearer limit instead of wrapping, and a text must be a
        // number as a whole once its outer blanks are gone.
        QTest::addColumn<Value>("v");
        QTest::addColumn<QString>("esperado"); // "none" or the digits
        QTest::newRow("nulo") << Value() << "none";
        QTest::newRow("entero") << Value(qint64(1500)) << "1500";
        QTest::newRow("real") << Value(1500.9) << "1500";
        QTest::newRow("real negativo") << Value(-1500.9) << "-1500";
        QTest::newRow("texto") << Value(QStringLiteral("1500")) << "1500";
        QTest::newRow("texto con blancos") << Value(QStringLiteral(" +42 ")) << "42";
        // A comma is not taken as a thousands mark, and the digits before it are not used either:
        // the result is none, not 1.
        QTest::newRow("texto con coma") << Value(QStringLiteral("1,500")) << "none";
        QTest::newRow("texto real") << Value(QStringLiteral("12.7")) << "12";
        QTest::newRow("texto real negativo") << Value(QStringLiteral("-12.7")) << "-12";
        QTest::newRow("exponente") << Value(QStringLiteral("1e3")) << "1000";
        QTest::newRow("hex") << Value(QStringLiteral("0x1F")) << "31";
        QTest::newRow("hex negativo") << Value(QStringLiteral("-0x10")) << "-16";
        // Eighteen F digits are 72 bits, so hexadecimal texts must stop at the limit as decimal
        // ones do.
        QTest::newRow("hex enorme") << Value(QStringLiteral("0xFFFFFFFFFFFFFFFFFF")) << "9223372036854775807";
        QTest::newRow("max") << Value(QStringLiteral("9223372036854775807")) << "9223372036854775807";
        // One above the limit: wrapping would turn it into the lowest negative number.
        QTest::newRow("max+1") << Value(QStringLiteral("9223372036854775808")) << "9223372036854775807";
        QTest::newRow("min") << Value(QStringLiteral("-9223372036854775808")) << "-9223372036854775808";
        QTest::newRow("real enorme") << Value(1e30) << "9223372036854775807";
        QTest::newRow("texto -1e30") << Value(QStringLiteral("-1e30")) << "-9223372036854775808";
        // Integer texts too long for a double still saturate like shorter ones.
        QTest::newRow("309 cifras") << Value(QString(309, u'9')) << "9223372036854775807";
        QTest::newRow("-400 cifras") << Value(u'-' + QString(400, u'9')) << "-9223372036854775808";
        // Length alone must not trigger the limit: the text has to be digits to its end before it
        // counts as a huge number.
        QTest::newRow("400 cifras y letra") << Value(QString(400, u'9') + u'x') << "none";
        // Neither NaN nor the text Infinity has a whole part or a limit to stop at, unlike 1e30,
        // which is finite and does saturate.
        QTest::newRow("NaN") << Value(std::nan("")) << "none";
        QTest::newRow("texto Infinity") << Value(QStringLiteral("Infinity")) << "none";
        QTest::newRow("palabra") << Value(QStringLiteral("abc")) << "none";
        QTest::newRow("verdad") << Value(true) << "none";
        QTest::newRow("vacio") << Value(QString()) << "none";
        // Digits from other scripts do not count as a number, even though Unicode classes them as
        // digits.
        QTest::newRow("cifras arabes") << Value(S("\xD9\xA1\xD9\xA2")) << "none";
    }
    void numI() {
        QFETCH(Value, v);
        QFETCH(QString, esperado);
        const auto r = Nube::_numI(v);
        // Comparing as text lets one column hold both the missing result and the 64-bit limits.
        QCOMPARE(r ? QString::number(*r) : QStringLiteral("none"), esperado);
    }

    // The rules for reals part from the whole-number ones in three ways: the exact spellings NaN,
    // Infinity and -Infinity are accepted, hexadecimal is not, and overflow gives an infinity
    // instead of a limit.
    void numD_data() {
        QTest::addColumn<Value>("v");
        QTest::addColumn<QString>("esperado"); // "none" or the value with %.17g
        QTest::newRow("nulo") << Value() << "none";
        QTest::newRow("entero") << Value(qint64(3)) << "3";
        QTest::newRow("real") << Value(2.5) << "2.5";
        QTest::newRow("texto") << Value(QStringLiteral("185")) << "185";
        QTest::newRow("texto exponente") << Value(QStringLiteral(" 2.5E3 ")) << "2500";
        QTest::newRow("punto al principio") << Value(QStringLiteral(".5")) << "0.5";
        QTest::newRow("punto al final") << Value(QStringLiteral("-5.")) << "-5";
        QTest::newRow("NaN") << Value(QStringLiteral("NaN")) << "nan";
        QTest::newRow("Infinity") << Value(QStringLiteral("Infinity")) << "inf";
        QTest::newRow("-Infinity") << Value(QStringLiteral("-Infinity")) << "-inf";
        QTest::newRow("desborde") << Value(QStringLiteral("1e400")) << "inf";
        // Too small for a double, so it becomes zero but keeps its sign; the printed form -0 shows
        // what a comparison of doubles would hide.
        QTest::newRow("desborde por abajo") << Value(QStringLiteral("-1e-400")) << "-0";
        QTest::newRow("palabra") << Value(QStringLiteral("abc")) << "none";
        // The accepted words are matched exactly, although strtod and similar readers would take
        // this spelling.
        QTest::newRow("inf minusculas") << Value(QStringLiteral("inf")) << "none";
        QTest::newRow("hex") << Value(QStringLiteral("0x10")) << "none";
        QTest::newRow("coma") << Value(QStringLiteral("1,5")) << "none";
        QTest::newRow("solo punto") << Value(QStringLiteral(".")) << "none";
        QTest::newRow("exponente sin cifras") << Value(QStringLiteral("1e")) << "none";
        QTest::newRow("verdad") << Value(true) << "none";
    }
    void numD() {
        QFETCH(Value, v);
        QFETCH(QString, esperado);
        const auto r = Nube::_numD(v);
        // Starts as none and is overwritten only when there is a number. Seventeen significant
        // digits tell any two finite doubles apart, and the printed form also allows checks on nan
        // and -0.
        char buf[64] = "none";
        if (r) std::snprintf(buf, sizeof buf, "%.17g", *r);
        QCOMPARE(QString::fromLatin1(buf), esperado);
    }

    // Any present value reads as text in its text form.
    void textos_data() {
        QTest::addColumn<Value>("v");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("texto") << Value(QStringLiteral(" a ")) << " a ";
        QTest::newRow("entero") << Value(qint64(1234)) << "1234";
        // A whole real keeps its .0, so an order number stored as 4512.0 does not read the same as
        // one stored as the integer 4512.
        QTest::newRow("real entero") << Value(4512.0) << "4512.0";
        QTest::newRow("real") << Value(2.5) << "2.5";
        QTest::newRow("real pequeño") << Value(1e-7) << "1e-7";
        QTest::newRow("real grande") << Value(1e21) << "1e+21";
        QTest::newRow("verdad") << Value(true) << "true";
        QTest::newRow("falso") << Value(false) << "false";
        // Null is the one value that reads as empty text, just like an absent key.
        QTest::newRow("nulo") << Value() << "";
        QTest::newRow("mapa") << Value(Map{{QStringLiteral("a"), Value(qint64(1))}}) << "{a: 1}";
    }
    void textos() {
        QFETCH(Value, v);
        QFETCH(QString, esperado);
        // A password or an order number stored as a number reads back as its digits.
        QCOMPARE(Nube::_usuarioDe(QStringLiteral("u"), Map{{QStringLiteral("contrasena"), v}}).contrasena, esperado);
        QCOMPARE(Nube::_ordenDe(QStringLiteral("o"), Map{{QStringLiteral("numeroOrden"), v}}).numeroOrden, esperado);
    }

    // ---- decoders ----

    void material() {
        // Builds a material whose drying temperature is the given value, so absent, null, numeric
        // text and plain text can be told apart.
        auto doc = [](Value t) { return Map{{QStringLiteral("codigo"), Value(QStringLiteral("M1"))}, {QStringLiteral("tempSecado"), t}}; };
        QVERIFY(!Nube::_matDe(Map{{QStringLiteral("codigo"), Value(QStringLiteral("M1"))}}).tempSecado);
        QVERIFY(!Nube::_matDe(doc(Value())).tempSecado);
        QCOMPARE(Nube::_matDe(doc(Value(QStringLiteral("185")))).tempSecado, std::optional<double>(185.0));
        const MaterialDravont abc = Nube::_matDe(doc(Value(QStringLiteral("abc"))));
        QVERIFY(!abc.tempSecado);
        // An unreadable temperature becomes none and is written back as null. The contains check
        // that follows rules out an encoder that simply left the key out.
        QVERIFY(Nube::_matMap(abc).value(QStringLiteral("tempSecado")).isNull());
        QVERIFY(Nube::_matMap(abc).contains(QStringLiteral("tempSecado")));
        QVERIFY(abc.fotos && abc.fotos->isEmpty());
        QCOMPARE(abc.cantidad, 0.0);
    }

    void maquinaNumeros_data() {
        // These counters cannot be empty, so where _numI yields none the machine gets 0: "1,500"
        // becomes 0, not 1 or 1500.
        QTest::addColumn<Value>("piezas");
        QTest::addColumn<qint64>("esperado");
        QTest::newRow("texto") << Value(QStringLiteral("1500")) << qint64(1500);
        QTest::newRow("real") << Value(1500.9) << qint64(1500);
        QTest::newRow("texto con coma") << Value(QStringLiteral("1,500")) << qint64(0);
        QTest::newRow("ausente") << Value() << qint64(0);
    }
    void maquinaNumeros() {
        QFETCH(Value, piezas);
        QFETCH(qint64, esperado);
        QCOMPARE(Nube::_maqDe(Map{{QStringLiteral("usoPiezas"), piezas}}).usoPiezas, esperado);
    }

    void maquinaVerdades_data() {
        // Only a stored boolean true counts as true. The text true and the number 1 both read as
        // false, with no conversion from other types.
        QTest::addColumn<Value>("v");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("true") << Value(true) << true;
        QTest::newRow("false") << Value(false) << false;
        QTest::newRow("texto true") << Value(QStringLiteral("true")) << false;
        QTest::newRow("uno") << Value(qint64(1)) << false;
        QTest::newRow("ausente") << Value() << false;
    }
    void maquinaVerdades() {
        QFETCH(Value, v);
        QFETCH(bool, esperado);
        const Maquina m = Nube::_maqDe(Map{{QStringLiteral("enUso"), v}, {QStringLiteral("pausada"), v}});
        QCOMPARE(m.enUso, esperado);
        QCOMPARE(m.pausada, esperado);
    }

    void modoTrabajo_data() {
        // The value must match automatica exactly, in case and without blanks; anything else,
        // absent included, falls back to operador.
        QTest::addColumn<Value>("v");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("automatica") << Value(QStringLiteral("automatica")) << "automatica";
        QTest::newRow("mayusculas") << Value(QStringLiteral("AUTOMATICA")) << "operador";
        QTest::newRow("con blanco") << Value(QStringLiteral("automatica ")) << "operador";
        QTest::newRow("vacio") << Value(QString()) << "operador";
        QTest::newRow("otra") << Value(QStringLiteral("manual")) << "operador";
        QTest::newRow("ausente") << Value() << "operador";
    }
    void modoTrabajo() {
        QFETCH(Value, v);
        QFETCH(QString, esperado);
        QCOMPARE(Nube::_maqDe(Map{{QStringLiteral("modoTrabajo"), v}}).modoTrabajo, esperado);
    }

    // Defaults apply only to absent keys: a present empty text stays empty.
    void valoresPorDefecto() {
        QCOMPARE(Nube::_ordenDe(QStringLiteral("ORD-1"), Map{}).estado, QStringLiteral("Pending"));
        // A null value counts as absent and gets the default as well.
        QCOMPARE(Nube::_ordenDe(QStringLiteral("ORD-1"), Map{{QStringLiteral("estado"), Value()}}).estado,
                 QStringLiteral("Pending"));
        QCOMPARE(Nube::_ordenDe(QStringLiteral("ORD-1"), Map{{QStringLiteral("estado"), Value(QString())}}).estado,
                 QString());
        QCOMPARE(Nube::_ordenDe(QStringLiteral("ORD-1"), Map{}).id, QStringLiteral("ORD-1"));
        QCOMPARE(Nube::_moldeDe(Map{}).estado, QStringLiteral("In rack"));
        QCOMPARE(Nube::_moldeDe(Map{{QStringLiteral("estado"), Value(QString())}}).estado, QString());

        // Without any fields the document's id serves as the name, and the role is Viewer.
        const Usuario u = Nube::_usuarioDe(QStringLiteral("operador1"), Map{});
        QCOMPARE(u.nombre, QStringLiteral("operador1"));
        QCOMPARE(u.rol, QStringLiteral("Viewer"));
        QCOMPARE(u.idioma, QStringLiteral("en"));
        QCOMPARE(u.contrasena, QString());
        QCOMPARE(u.ultimaMaquina, QString());
        const Usuario v = Nube::_usuarioDe(QStringLiteral("x"), Map{{QStringLiteral("nombre"), Value(QString())},
                                                                    {QStringLiteral("rol"), Value(QString())}});
        QCOMPARE(v.nombre, QString());
        QCOMPARE(v.rol, QString());
    }

    void fechas_data() {
        QTest::addColumn<Value>("v");
        QTest::addColumn<QString>("esperado"); // the stored form it reads to
        // Month 13 is not refused but carried over: month 13 of 2025 is January 2026.
        QTest::newRow("mes 13") << Value(QStringLiteral("2025-13-01T08:00:00")) << "2026-01-01T08:00:00.000";
        // The written form has three decimals, and six when the microseconds do not fit in whole
        // milliseconds.
        QTest::newRow("micro") << Value(QStringLiteral("2025-03-05T14:09:33.000250")) << "2025-03-05T14:09:33.000250";
        // A time with a zone is turned into local time: in July Chicago is five hours behind UTC,
        // so 12:00Z becomes 07:00.
        QTest::newRow("zona") << Value(QStringLiteral("2025-07-01T12:00:00Z")) << "2025-07-01T07:00:00.000";
        // Unreadable or absent: the time of decoding, so it sorts as the newest.
        QTest::newRow("ausente") << Value() << "2025-03-05T14:09:33.000";
        QTest::newRow("palabra") << Value(QStringLiteral("ayer")) << "2025-03-05T14:09:33.000";
        // A number is not taken for a date, however much its digits look like one.
        QTest::newRow("numero") << Value(qint64(20250101)) << "2025-03-05T14:09:33.000";
        QTest::newRow("mapa") << Value(Map{{QStringLiteral("seconds"), Value(qint64(1))}}) << "2025-03-05T14:09:33.000";
    }
    void fechas() {
        QFETCH(Value, v);
        QFETCH(QString, esperado);
        // One document carries the value under both date keys, so four decoders are held to the
        // same rule by a single row.
        const Map doc{{QStringLiteral("fechaHora"), v}, {QStringLiteral("editadoEn"), v}};
        QCOMPARE(escribirIso(Nube::_movDe(doc).fechaHora), esperado);
        QCOMPARE(escribirIso(Nube::_eventoDe(doc).fechaHora), esperado);
        QCOMPARE(escribirIso(Nube::_prodDe(doc, QStringLiteral("p")).fechaHora), esperado);
        QCOMPARE(escribirIso(Nube::_edicionDe(doc).editadoEn), esperado);
    }

    // Unlike fechaHora, this date has no fallback to the current time: empty or unreadable text
    // leaves it unset, and unset is written back as empty text, so a record without it does not
    // gain a date by being read and saved.
    void registradoEn() {
        const RegistroProduccion vacio =
            Nube::_prodDe(Map{{QStringLiteral("registradoEn"), Value(QString())}}, QStringLiteral("P-9"));
        QVERIFY(!vacio.registradoEn);
        QCOMPARE(vacio.docId, QStringLiteral("P-9"));
        QCOMPARE(Nube::_prodMap(vacio).value(QStringLiteral("registradoEn")), Value(QString()));
        QVERIFY(!Nube::_prodDe(Map{{QStringLiteral("registradoEn"), Value(QStringLiteral("x"))}}, {}).registradoEn);
        const auto leido =
            Nube::_prodDe(Map{{QStringLiteral("registradoEn"), Value(QStringLiteral("2025-03-05T14:09:33.000"))}}, {});
        QVERIFY(leido.registradoEn);
        QCOMPARE(Nube::_prodMap(leido).value(QStringLiteral("registradoEn")),
                 Value(QStringLiteral("2025-03-05T14:09:33.000")));
    }

    void edicion() {
        // No before-record: zeros and empty texts, dated at decoding; a non-map after likewise.
        const EdicionTurno e = Nube::_edicionDe(Map{{QStringLiteral("docId"), Value(QStringLiteral("R1"))},
                                                    {QStringLiteral("despues"), Value(QStringLiteral("x"))}});
        // The id is not stored inside the two nested records; the edit's docId is copied into
        // both, even when one is absent or is not a map.
        for (const RegistroProduccion* r : {&e.antes, &e.despues}) {
            QCOMPARE(r->docId, QStringLiteral("R1"));
            QCOMPARE(r->fechaHora.micros, kAhora);
            QCOMPARE(r->shots, qint64(0));
            QCOMPARE(r->piezas, 0.0);
            QVERIFY(r->maquina.isEmpty() && r->turno.isEmpty());
            QVERIFY(!r->registradoEn);
        }
        // Only two fields are given, one of them a number stored as text, to show that the nested
        // record goes through the same number rules.
        const Map despues{{QStringLiteral("shots"), Value(qint64(40))}, {QStringLiteral("piezas"), Value(QStringLiteral("79.5"))}};
        const EdicionTurno f = Nube::_edicionDe(Map{{QStringLiteral("docId"), Value(QStringLiteral("R2"))},
                                                    {QStringLiteral("despues"), Value(despues)}});
        QCOMPARE(f.despues.shots, qint64(40));
        QCOMPARE(f.despues.piezas, 79.5);
        QCOMPARE(f.despues.docId, QStringLiteral("R2"));
    }

    // ---- encoders: every key, in order, with its value type ----

    void codificadores_data() {
        // The lists are compared in order, so a new field must be added at the place where the
        // encoder writes it. N appears where an unset number is written as null (tempSecado,
        // ordenRequiere); an unset registradoEn shows as S, since it is written as empty text.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("materiales") << "mat"
                                    << lista("codigo:S nombre:S grado:S lote:S categoria:S proveedor:S presentacion:S "
                                             "color:S ubicacion:S cantidad:D stockMinimo:D tempSecado:N nota:S fecha:S "
                                             "creadoPor:S");
        QTest::newRow("movimientos") << "mov"
                                     << lista("fechaHora:S codigo:S material:S tipo:S cantidad:D usuario:S maquina:S "
                                              "destino:S orden:S ordenRequiere:N maquinaId:S maquinaModelo:S "
                                              "maquinaCapacidad:D moldeCodigo:S nota:S");
        QTest::newRow("maquinas")
            << "maq"
            << lista("nombre:S marca:S modelo:S capacidadToneladas:D anio:I numeroSerie:S notas:S creadoPor:S enUso:B "
                     "usoOrden:S usoMoldeCodigo:S usoMaterial:S usoMaterialCodigo:S usoNota:S usoDesde:S usoManual:B "
                     "usoParteNumero:S usoParteNombre:S usoCliente:S usoPO:S usoLote:S usoPiezas:I usoCiclo:S "
                     "usoCavidades:I usoDisparo:S usoRequerido:D usoWorkCenter:S usoOrdenCompartida:B "
                     "usoOrdenAutorizadaPor:S usoOrdenAutorizadaEn:S pausada:B pausaCorta:B pausaCortaMotivo:S "
                     "pausaCortaDesde:S pausaMotivo:S pausaDetalle:S pausaDesde:S esperaMotivo:S esperaNota:S "
                     "esperaDesde:S operadorActual:S operadorDesde:S operadorAutorizado:S operadorAutorizadoPor:S "
                     "modoTrabajo:S");
        QTest::newRow("moldes") << "mol"
                                << lista("codigo:S nombre:S numeroMolde:S cliente:S maquina:S cavidades:I rack:S "
                                         "posicion:S estado:S notas:S creadoPor:S");
        QTest::newRow("ordenes") << "ord"
                                 << lista("numeroOrden:S cliente:S parteNumero:S parteNombre:S po:S lote:S "
                                          "cantidadPiezas:I maquina:S moldeCodigo:S materialCodigo:S materialNombre:S "
                                          "ciclo:S cavidades:I disparoGramos:D requeridoLb:D estado:S creadaPor:S "
                                          "fechaCreacion:S cargadaEn:S cargadaPor:S completadaEn:S completadaPor:S "
                                          "completadaMotivo:S liberadaMotivo:S liberadaPor:S liberadaEn:S");
        QTest::newRow("produccion") << "prod" << lista(kProd);
        QTest::newRow("edicionesProduccion")
            << "edi" << lista("docId:S maquina:S orden:S editadoPor:S editadoEn:S antes:M despues:M");
        QTest::newRow("eventosOperador") << "evt" << lista("maquina:S operador:S evento:S fechaHora:S hechoPor:S");
        QTest::newRow("usuarios") << "usr" << lista("nombre:S contrasena:S rol:S idioma:S ultimaMaquina:S");
    }
    void codificadores() {
        QFETCH(QString, tipo);
        QFETCH(QStringList, esperado);
        // Empty records: every key is still written, reals as reals.
        const Map m = tipo == u"mat"    ? Nube::_matMap(MaterialDravont{})
                      : tipo == u"mov"  ? Nube::_movMap(Movimiento{})
                      : tipo == u"maq"  ? Nube::_maqMap(Maquina{})
                      : tipo == u"mol"  ? Nube::_moldeMap(Molde{})
                      : tipo == u"ord"  ? Nube::_ordenMap(OrdenProduccion{})
                      : tipo == u"prod" ? Nube::_prodMap(RegistroProduccion{})
                      : tipo == u"edi"  ? Nube::_edicionMap(EdicionTurno{})
                      : tipo == u"evt"  ? Nube::_eventoMap(EventoOperador{})
                                        : Nube::_usuarioMap(Usuario{});
        QCOMPARE(tipos(m), esperado);
        // In the outer list a nested record is just M, so its own keys need a check of their own.
        if (tipo == u"edi") {
            QCOMPARE(tipos(m.value(QStringLiteral("antes")).toMap()), lista(kProd));
            QCOMPARE(tipos(m.value(QStringLiteral("despues")).toMap()), lista(kProd));
        }
    }

    // Whole reals stay reals; none values; a full record survives encode, decode, encode.
    // Every long list's record kind reads the same from the stored text as from its map, field
    // by field, whatever the document holds.
    void crudoComoMapa() {
        // The fixed seed makes each run produce the same documents. One generator passes through
        // all the calls, so adding, removing or reordering a call changes the documents of those
        // after it.
        QRandomGenerator rng(2026);
        comoMapa<Movimiento>(rng, [](const QString&, const Map& m) { return Nube::_movDe(m); }, &Nube::_movMap);
        comoMapa<RegistroProduccion>(rng, [](const QString& id, const Map& m) { return Nube::_prodDe(m, id); },
                                     &Nube::_prodMap);
        // The order's encoder leaves the id out, so it is added here to have it compared too. As
        // the random documents take their keys from this map, some also hold a key named id, and
        // both routes must treat it alike.
        comoMapa<OrdenProduccion>(rng, [](const QString& id, const Map& m) { return Nube::_ordenDe(id, m); },
                                  [](const OrdenProduccion& o) {
                                      Map m = Nube::_ordenMap(o);
                                      m.insert(QStringLiteral("id"), Value(o.id));
                                      return m;
                                  });
        comoMapa<EventoOperador>(rng, [](const QString&, const Map& m) { return Nube::_eventoDe(m); },
                                 &Nube::_eventoMap);
        // antes and despues are filled mostly with maps that use the production keys, so the
        // nested records get random fields and not just their defaults.
        comoMapa<EdicionTurno>(rng, [](const QString&, const Map& m) { return Nube::_edicionDe(m); },
                               &Nube::_edicionMap, {QStringLiteral("antes"), QStringLiteral("despues")},
                               Nube::_prodMap(RegistroProduccion()).keys());
    }

    // What was read of a collection, handed in three steps (the copy made aside), answers and
    // writes exactly as when it is taken at once, whatever changes while the copy is made:
    // writes of records, listener changes, forgetting; a later read or forgetting all makes the
    // copy stale.
    void leidosHechosAparte_data() {
        QTest::addColumn<int>("semilla");
        for (int i = 0; i < 6; ++i) QTest::newRow(qPrintable(QString::number(i))) << i;
    }
    void leidosHechosAparte() {
        QFETCH(int, semilla);
        // The row number is the seed, so a failing row can be run again alone with the same steps.
        QRandomGenerator rng{quint32(semilla)};
        const QString col = QStringLiteral("empresas/e/produccion");
        const nube::Destino d{nullptr, col};
        const QStringList ids{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                              QStringLiteral("e"), QStringLiteral("f")};
        // Both fields depend on n, so equal numbers give equal documents and different numbers
        // differ in both.
        auto doc = [&](int n) {
            return Map{{QStringLiteral("n"), Value(n)}, {QStringLiteral("t"), Value(QStringLiteral("\u00e9%1").arg(n))}};
        };
        // Leaves out about one id in four, so ids missing from a read are covered. The base tells
        // where a value came from when a trace differs: 0 to 2 the first read, 10 to 12 the read
        // under test, 20 to 22 writes, 30 the listener, 40 to 42 a later read.
        auto lectura = [&](int base, bool texto) {
            QList<docstore::DocumentSnapshot> docs;
            for (const QString& id : ids) {
                if (rng.bounded(4) == 0) continue;
                docstore::DocumentSnapshot s{id, doc(base + int(rng.bounded(3))), true, 1};
                // Moves the document into its text form and leaves data empty, as exchange returns
                // the old map and puts an empty one in its place.
                if (texto) s.json = docstore::encodeJson(std::exchange(s.data, Map())).toUtf8();
                docs.append(s);
            }
            return docs;
        };
        for (int ronda = 0; ronda < 40; ++ronda) {
            // Each mode reseeds the generator with this number, so both draw the same reads and
            // steps. That holds only while both make the same draws: a call to rng in one branch
            // of modo alone would make the traces differ for no real reason.
            const quint32 sem = rng.generate();
            // The same steps twice: the read taken at once, then made aside.
            QStringList visto[2];
            for (int modo = 0; modo < 2; ++modo) {
                // Each mode must start with nothing remembered, or the second would see what the
                // first left behind.
                nube::olvidarLeidos();
                rng.seed(sem);
                nube::anotarLeidos(col, lectura(0, false));
                const QList<docstore::DocumentSnapshot> leida = lectura(10, true);
                quint64 marca = 0;
                // Mode 0 takes the read in full right away and sets the expected trace. Mode 1
                // only announces it here and gets a mark, which ponerLeidos needs at the end.
                if (modo == 0) nube::anotarLeidos(col, leida);
                else marca = nube::empezarLeidos(col, std::make_shared<const QList<docstore::DocumentSnapshot>>(leida));
                for (int paso = 0, pasos = int(rng.bounded(8)); paso < pasos; ++paso) {
                    const QString id = ids.at(rng.bounded(int(ids.size())));
                    switch (rng.bounded(4)) {
                    case 0: {
                        // The trace keeps the data and whether the write is whole, so a write that
                        // differs in just one of them is noticed; a dash stands for no result.
                        const auto e = nube::prepararRegistro(d, id, doc(20 + int(rng.bounded(3))));
                        visto[modo] << (e ? docstore::encodeJson(e->datos) + (e->entera ? u'W' : u'U') : u"-"_qs);
                        break;
                    }
                    case 1: {
                        docstore::QuerySnapshot s;
                        s.changedIds = {id};
                        // Half of the time the changed id comes without its document, so both
                        // forms of a listener change are tried.
                        if (rng.bounded(2)) s.docs = {docstore::DocumentSnapshot{id, doc(30), true, 2}};
                        nube::anotarCambios(col, s, false);
                        break;
                    }
                    case 2: nube::olvidarLeido(col, id); break;
                    // In mode 1 this read overtakes the announced one, so the mark is out of date
                    // and the copy must be dropped; putting it in place would bring back values
                    // from 10 to 12 over those from 40 to 42.
                    default: nube::anotarLeidos(col, lectura(40, false)); // a later read: the copy is stale
                    }
                    // Asks for every id after each step, so mode 1 must answer correctly while its
                    // copy is still pending, not just once it is in place.
                    for (const QString& id : ids) {
                        const std::optional<Map> l = nube::leido(col, id);
                        visto[modo] << id + u'=' + (l ? docstore::encodeJson(*l) : u"none"_qs);
                    }
                }
                // The copy is built from the read as it was before the steps, so putting it in
                // place must not undo the writes, listener changes and forgetting that came
                // meanwhile; the final answers below check that.
                if (modo == 1) nube::ponerLeidos(col, nube::hacerLeidos(leida), marca);
                for (const QString& id : ids) {
                    const std::optional<Map> l = nube::leido(col, id);
                    visto[modo] << id + u'=' + (l ? docstore::encodeJson(*l) : u"none"_qs);
                }
            }
            QCOMPARE(visto[1], visto[0]);
        }
        // Forgetting everything while the copy is made: nothing comes back.
        const QList<docstore::DocumentSnapshot> leida = lectura(50, true);
        const quint64 marca =
            nube::empezarLeidos(col, std::make_shared<const QList<docstore::DocumentSnapshot>>(leida));
        // Falls between the start and the end of the same read, so the mark no longer holds and
        // the finished copy must be ignored.
        nube::olvidarLeidos();
        nube::ponerLeidos(col, nube::hacerLeidos(leida), marca);
        for (const QString& id : ids) QVERIFY(!nube::leido(col, id));
        // What was read is kept for the whole process, so it is emptied again for the tests that
        // follow.
        nube::olvidarLeidos();
    }

    // Each record is encoded, decoded and encoded again, and the two maps are compared, so a field
    // that either direction drops or changes shows up. A field left at its default can hide such a
    // loss, which is why the telling ones get values.
    void idaYVuelta() {
        MaterialDravont mat;
        mat.codigo = QStringLiteral("PP-1");
        mat.cantidad = 1500;
        mat.tempSecado = 180;
        const Map mm = Nube::_matMap(mat);
        // Whole amounts given as integers must still come out as reals, or the stored type would
        // vary with the number.
        QCOMPARE(mm.value(QStringLiteral("cantidad")), Value(1500.0));
        QCOMPARE(mm.value(QStringLiteral("tempSecado")), Value(180.0));
        QCOMPARE(Nube::_matMap(Nube::_matDe(mm)), mm);

        Maquina q;
        q.nombre = QStringLiteral("M/1");
        q.capacidadToneladas = 150;
        q.anio = 2019;
        q.enUso = true;
        q.usoPiezas = 5000;
        q.usoRequerido = 12.5;
        q.pausaCorta = true;
        q.modoTrabajo = QStringLiteral("automatica");
        q.usoDesde = QStringLiteral("2025-03-05 02:09 PM");
        const Map qm = Nube::_maqMap(q);
        QCOMPARE(qm.value(QStringLiteral("anio")), Value(qint64(2019)));
        QCOMPARE(Nube::_maqMap(Nube::_maqDe(qm)), qm);

        Movimiento mv;
        // The extra 250 microseconds would be lost by an encoder that stops at milliseconds.
        mv.fechaHora = FechaHora{kAhora + 250, false};
        mv.cantidad = 25;
        mv.ordenRequiere = 300;
        mv.maquinaCapacidad = 90;
        const Map mvm = Nube::_movMap(mv);
        QCOMPARE(mvm.value(QStringLiteral("fechaHora")), Value(QStringLiteral("2025-03-05T14:09:33.000250")));
        QCOMPARE(mvm.value(QStringLiteral("ordenRequiere")), Value(300.0));
        QCOMPARE(Nube::_movMap(Nube::_movDe(mvm)), mvm);

        OrdenProduccion o;
        o.id = QStringLiteral("ORD-1741205373000");
        o.numeroOrden = QStringLiteral("4411");
        o.cantidadPiezas = 10000;
        o.disparoGramos = 35;
        const Map om = Nube::_ordenMap(o);
        // The id is the name of the document and is not repeated in its fields, so decoding must
        // be given it separately.
        QVERIFY(!om.contains(QStringLiteral("id")));
        QCOMPARE(Nube::_ordenMap(Nube::_ordenDe(o.id, om)), om);
        QCOMPARE(Nube::_ordenDe(o.id, om).id, o.id);

        RegistroProduccion p;
        p.fechaHora = FechaHora{kAhora, false};
        p.shots = 100;
        p.piezas = 396;
        p.registradoEn = FechaHora{kAhora + 60000000, false};
        p.docId = QStringLiteral("abc");
        EdicionTurno e;
        e.docId = p.docId;
        e.editadoEn = FechaHora{kAhora, false};
        e.antes = p;
        e.despues = p;
        // Makes the two nested records differ, so that mixing up antes and despues on the way
        // would show.
        e.despues.piezas = 400;
        const Map em = Nube::_edicionMap(e);
        // The nested records leave their id out; the edit's own docId restores it when read.
        QVERIFY(!em.value(QStringLiteral("antes")).toMap().contains(QStringLiteral("docId")));
        QCOMPARE(Nube::_edicionMap(Nube::_edicionDe(em)), em);
        QCOMPARE(Nube::_edicionDe(em).despues.piezas, 400.0);

        Molde mo;
        mo.codigo = QStringLiteral("EJ1");
        mo.cavidades = 4;
        mo.estado = QStringLiteral("On machine");
        QCOMPARE(Nube::_moldeMap(Nube::_moldeDe(Nube::_moldeMap(mo))), Nube::_moldeMap(mo));

        EventoOperador ev{QStringLiteral("M1"), QStringLiteral("ana"), QStringLiteral("registro"),
                          FechaHora{kAhora, false}, QStringLiteral("ana")};
        QCOMPARE(Nube::_eventoMap(Nube::_eventoDe(Nube::_eventoMap(ev))), Nube::_eventoMap(ev));

        // Takes the first user that the model holds after init, so the list must not be empty
        // here.
        const Usuario u = *listaUsuarios.first();
        QCOMPARE(Nube::_usuarioMap(Nube::_usuarioDe(QStringLiteral("admin"), Nube::_usuarioMap(u))),
                 Nube::_usuarioMap(u));
    }

    // Whole reals stay reals, and every key keeps its place, through a real store file.
    void idaYVueltaPorElAlmacen() {
        // Declared before the store, so it is destroyed after it: the database is closed before
        // its directory is removed.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const docstore::OpenResult abierto = QCoro::waitFor(docstore::Store::open(
            docstore::StoreOptions{docstore::Backend::Sqlite, dir.filePath(QStringLiteral("store.sqlite"))}));
        QVERIFY2(abierto.store, qPrintable(abierto.error));
        // Must come before the call to col below, whose result is dereferenced without a check and
        // is empty while there is no company.
        empresaIdActual = QStringLiteral("planta");
        OrdenProduccion orden;
        orden.id = QStringLiteral("ORD-1");
        orden.numeroOrden = QStringLiteral("4512");
        orden.requeridoLb = 1500.0;
        orden.disparoGramos = 12.0;
        const Map escrito = Nube::_ordenMap(orden);
        const docstore::DocumentRef ref(*Nube::col(QStringLiteral("ordenes")), orden.id);
        // The result of set is an error, so an empty one means that the write succeeded. waitFor
        // runs the event loop until the coroutine ends.
        QVERIFY(!QCoro::waitFor(abierto.store->set(ref, escrito)));
        const docstore::DocumentResult leido = QCoro::waitFor(abierto.store->get(ref, docstore::Source::Server));
        QVERIFY(!leido.error);
        QVERIFY(leido.doc.exists);
        // Checked ahead of the full comparison because it fails with the key and type that differ,
        // where the QVERIFY below reports only that the maps are not equal.
        QCOMPARE(tipos(leido.doc.data), tipos(escrito));
        QVERIFY(leido.doc.data == escrito);
        QVERIFY(leido.doc.data.value(QStringLiteral("requeridoLb")).isDouble());
        const OrdenProduccion vuelta = Nube::_ordenDe(orden.id, leido.doc.data);
        QCOMPARE(vuelta.requeridoLb, 1500.0);
        QCOMPARE(vuelta.numeroOrden, QStringLiteral("4512"));
    }
};

// Runs with a core application and no window system, which is enough for the event loop that
// waitFor needs. The moc include after it is required because the class with Q_OBJECT is defined
// in a source file.
QTEST_GUILESS_MAIN(TestCloud)
#include "test_cloud.moc"
