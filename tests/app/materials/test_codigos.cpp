/*
 * Checks how a material gets its code and how the typed form becomes a material, without opening
 * the dialog. The cases fill the global list materiales, call _siguienteCodigo or
 * aplicarFormularioMaterial, and compare the result. Model and clock are global state, so cleanup
 * resets both after each data row.
 */
#include <materials/codigos.h>

#include <model/listas.h>
#include <model/reloj.h>

#include <QTest>

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

void ponerCodigos(const QStringList& codigos) {
    reiniciarModelo();
    for (const QString& c : codigos) {
        auto m = std::make_shared<MaterialDravont>();
        m->codigo = c;
        m->nombre = S("M");
        materiales.append(m);
    }
}

} // namespace

class TestCodigos : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() {
        reiniciarModelo();
        reloj::reiniciarReloj();
    }

    // The prefix is the first two characters of the trimmed name in capitals, filled up with X.
    // The number is the highest one found under that prefix plus one: of PO0003, po0011 and PO12
    // the last is too short to count, so 11 leads to PO0012.
    void siguienteCodigo_data() {
        QTest::addColumn<QStringList>("codigos");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("no materials") << QStringList{} << S("polypropylene") << S("PO0001");
        QTest::newRow("short codes out, any case counts")
            << QStringList{S("PO0003"), S("po0011"), S("PO12")} << S("polypropylene") << S("PO0012");
        // Four digits are a minimum width, not a limit.
        QTest::newRow("past four digits") << QStringList{S("PO9999")} << S("polo") << S("PO10000");
        QTest::newRow("other prefix ignored") << QStringList{S("PP0040")} << S("polo") << S("PO0001");
        QTest::newRow("one letter padded") << QStringList{} << S(" a ") << S("AX0001");
        QTest::newRow("empty name") << QStringList{S("XX0002")} << QString() << S("XX0003");
        QTest::newRow("letters in the rest count 0") << QStringList{S("PO12AB")} << S("polo") << S("PO0001");
        QTest::newRow("signed rest counts 0") << QStringList{S("PO-0005")} << S("polo") << S("PO0001");
        QTest::newRow("plus sign counts 0") << QStringList{S("PO+0042")} << S("polo") << S("PO0001");
        QTest::newRow("blank in the rest counts 0") << QStringList{S("PO 0042")} << S("polo") << S("PO0001");
        // Twenty nines do not fit in 64 bits, so that code is passed over and 7 stays the highest.
        // The next row holds the largest signed 64-bit value, where adding one must not wrap
        // round.
        QTest::newRow("rest past 64 bits skipped")
            << QStringList{S("PO0007"), S("PO99999999999999999999")} << S("polo") << S("PO0008");
        QTest::newRow("largest 64-bit rest, no overflow")
            << QStringList{S("PO9223372036854775807")} << S("polo") << S("PO9223372036854775808");
        // The document id has to be free too. "PP0010 " counts as 0 because of its blank, which
        // makes 9 the highest, but PP0010 would share its document, so the result is PP0011.
        QTest::newRow("id taken by a code with a blank")
            << QStringList{S("PP0009"), S("PP0010 ")} << S("pp") << S("PP0011");
        // A slash becomes a hyphen in the id, so P/0001 occupies the document P-0001.
        QTest::newRow("id taken by a code with a slash")
            << QStringList{S("P/0001")} << S("p-a") << S("P-0002");
        // The search starts at 2, finds 2 and 3 held by the codes with blanks, and goes on to 4.
        QTest::newRow("several taken in a row")
            << QStringList{S("PP0001"), S(" PP0002"), S("PP0003 ")} << S("pp") << S("PP0004");
    }
    void siguienteCodigo() {
        QFETCH(QStringList, codigos);
        QFETCH(QString, nombre);
        QFETCH(QString, esperado);
        ponerCodigos(codigos);
        QCOMPARE(_siguienteCodigo(nombre), esperado);
        QCOMPARE(materiales.size(), codigos.size()); // reads only
    }

    // Typed numbers: the C locale, a comma unreadable, non-finite values unreadable.
    void numerosDelFormulario_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<bool>("conSecado");
        QTest::newRow("decimal point") << S(" 12.5 ") << 12.5 << true;
        QTest::newRow("decimal comma") << S("12,5") << 0.0 << false;
        QTest::newRow("empty") << QString() << 0.0 << false;
        QTest::newRow("exponent") << S("1e3") << 1000.0 << true;
        QTest::newRow("negative") << S("-4") << -4.0 << true;
        QTest::newRow("inf") << S("inf") << 0.0 << false;
        QTest::newRow("-infinity") << S("-infinity") << 0.0 << false;
        QTest::newRow("nan") << S("nan") << 0.0 << false;
        QTest::newRow("overflowing") << S("1e999") << 0.0 << false;
        QTest::newRow("letters") << S("abc") << 0.0 << false;
    }
    void numerosDelFormulario() {
        QFETCH(QString, texto);
        QFETCH(double, cantidad);
        QFETCH(bool, conSecado);
        reiniciarModelo();
        FormularioMaterial f;
        f.nombre = S("Poly");
        f.grado = S("H1");
        f.cantidad = texto;
        f.stockMinimo = texto;
        f.tempSecado = texto;
        const auto m = aplicarFormularioMaterial(f, nullptr, S("ana"));
        QCOMPARE(m->cantidad, cantidad);
        QCOMPARE(m->stockMinimo, cantidad);
        // Unreadable text becomes 0 in the two quantities but leaves the drying temperature
        // without a value, so unknown stays distinct from 0.
        QCOMPARE(m->tempSecado.has_value(), conSecado);
        if (conSecado) QCOMPARE(*m->tempSecado, cantidad);
    }

    // A new material: trimmed and upper-cased code and name, the other texts trimmed, dated
    // today, added by the user, at the end of the list; an empty code is generated.
    void materialNuevo() {
        reiniciarModelo();
        // Fixed before ponerCodigos, whose model reset must leave the clock alone for the date
        // check to hold.
        reloj::fijarAhoraPrueba(FechaHora::local(2025, 3, 7, 9, 30).micros);
        ponerCodigos({S("PO0004")});
        // Filled by position: the values are all strings, so a changed field order would still
        // compile and put them in the wrong fields.
        FormularioMaterial f{S(" ab-12 "), S(" poly pro "), S(" H1 "), S(" L7 "), S(" PP "), S(" ACME "),
                             S(" bag "),   S(" black "),    S(" A-3 "), S("25"),  S("5"),   S(""),
                             S(" keep dry ")};
        auto m = aplicarFormularioMaterial(f, nullptr, S("ana"));
        QCOMPARE(m->codigo, S("AB-12"));
        QCOMPARE(m->nombre, S("POLY PRO"));
        QCOMPARE(QStringList({m->grado, m->lote, m->categoria, m->proveedor, m->presentacion, m->color,
                              m->ubicacion, m->nota}),
                 QStringList({S("H1"), S("L7"), S("PP"), S("ACME"), S("bag"), S("black"), S("A-3"), S("keep dry")}));
        QCOMPARE(m->fecha, S("2025-03-07"));
        QCOMPARE(m->creadoPor, S("ana"));
        QCOMPARE(materiales.constLast(), m);

        // A code of blanks counts as empty. AB-12 has another prefix, so PO0004 is still the
        // highest and PO0005 follows.
        f.codigo = S("  ");
        f.grado = S("H2");
        m = aplicarFormularioMaterial(f, nullptr, S("ana"));
        QCOMPARE(m->codigo, S("PO0005"));
    }
};

int ejecutarPruebasCodigos(int argc, char** argv) {
    TestCodigos t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_codigos.moc"
