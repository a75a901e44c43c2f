// The rules over shift production records: the square check and its per-machine count, and
// the log of corrections (who may correct, a machine's entries, the summary of an entry).

#include <machines/cuadre.h>
#include <machines/edicionesturno.h>
#include <model/listas.h>

#include <QTest>

// Lets a whole record travel as a column of a QTest table, which resumen_data relies on.
Q_DECLARE_METATYPE(RegistroProduccion)

namespace {

// Decodes as UTF-8 because the expected summaries contain the non-ASCII separator "·".
QString S(const char* s) { return QString::fromUtf8(s); }

// Fills only the fields that the square check and the per-machine count depend on; the rest keep
// their defaults.
RegistroProduccion registro(const char* maquina, const char* orden, qint64 shots, qint64 cavidades, double piezas,
                            double scrap) {
    RegistroProduccion r;
    r.maquina = S(maquina);
    r.orden = S(orden);
    r.shots = shots;
    r.cavidades = cavidades;
    r.piezas = piezas;
    r.scrap = scrap;
    return r;
}

// Appends a copy to the shared list produccion, so the caller may pass a temporary.
void agregar(const RegistroProduccion& r) { produccion.append(std::make_shared<RegistroProduccion>(r)); }

// Name and current order are the two values that tie records to a machine in these tests.
Maquina maquina(const char* nombre, const char* orden) {
    Maquina m;
    m.nombre = S(nombre);
    m.usoOrden = S(orden);
    return m;
}

// A corrected record: every compared field set, so that one change shows alone.
RegistroProduccion base() {
    // These figures square, 195 + 5 = 100 x 2, and every summary row starts from them.
    RegistroProduccion r = registro("M1", "100", 100, 2, 195, 5);
    r.fechaHora = FechaHora::local(2025, 3, 9, 14, 5);
    r.turno = S("2nd");
    r.operador = S("ana");
    r.razonScrap = S("Flash");
    r.disparoGramos = 12.5;
    r.horaInicio = S("14:05");
    r.horaFin = S("22:00");
    r.consumidoLb = 3;
    r.usuario = S("jefe");
    return r;
}

} // namespace

// QTest runs the private slots; a slot ending in _data fills the table for the slot of the same
// name without the suffix, which then runs once per row.
class TestTurnos : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row. The cases append to shared lists and
    // compare exact counts, so they depend on starting from a reset model.
    void init() { reiniciarModelo(); }

    void noCuadra_data() {
        QTest::addColumn<qint64>("shots");
        QTest::addColumn<qint64>("cavidades");
        QTest::addColumn<double>("piezas");
        QTest::addColumn<double>("scrap");
        QTest::addColumn<bool>("noCuadra");
        QTest::newRow("195 + 5 = 100 x 2") << qint64(100) << qint64(2) << 195.0 << 5.0 << false;
        // 194.998 + 5 = 199.998 misses 200 by 0.002 and is reported, while the next row misses by
        // 0.0005 and passes, so the tolerance lies between the two.
        QTest::newRow("0.002 short") << qint64(100) << qint64(2) << 194.998 << 5.0 << true;
        QTest::newRow("0.0005 short") << qint64(100) << qint64(2) << 199.9995 << 0.0 << false;
        // An excess counts like a shortage: 38 + 5 = 43 against 10 x 4 = 40.
        QTest::newRow("more than made") << qint64(10) << qint64(4) << 38.0 << 5.0 << true;
        // Without a positive cavity count there is no total to compare with, so this row and the
        // negative one are never reported, whatever the pieces and scrap.
        QTest::newRow("no cavities") << qint64(100) << qint64(0) << 7.0 << 1.0 << false;
        QTest::newRow("negative cavities") << qint64(100) << qint64(-2) << 7.0 << 1.0 << false;
        // Zero pieces and zero scrap do not exempt a record: 5 x 1 = 5 were due and 0 are
        // accounted for.
        QTest::newRow("nothing made, shots given") << qint64(5) << qint64(1) << 0.0 << 0.0 << true;
    }
    void noCuadra() {
        QFETCH(qint64, shots);
        QFETCH(qint64, cavidades);
        QFETCH(double, piezas);
        QFETCH(double, scrap);
        QFETCH(bool, noCuadra);
        QCOMPARE(produccionNoCuadra(registro("M1", "1", shots, cavidades, piezas, scrap)), noCuadra);
    }

    // Only records of the machine's current order count (exact texts); the one-pass count of
    // the whole plant gives the same number for every machine.
    void alertasPorMaquina() {
        // 190 + 5 = 195 against 200, so this one counts for M1.
        agregar(registro("M1", "100", 100, 2, 190, 5));  // to review
        agregar(registro("M1", "100", 100, 2, 195, 5));  // squares
        agregar(registro("M1", "100", 10, 1, 1, 0));     // to review
        agregar(registro("M1", "99", 100, 2, 1, 0));     // earlier order
        agregar(registro("m1", "100", 100, 2, 1, 0));    // other case: another machine
        agregar(registro("M1", "100 ", 100, 2, 1, 0));   // order with a blank
        agregar(registro("M2", "", 100, 2, 1, 0));       // no order
        agregar(registro("M2", "", 100, 2, 200, 0));     // squares
        agregar(registro("M2", "7", 100, 2, 1, 0));      // an order M2 no longer runs
        const QList<Maquina> maquinas{maquina("M1", "100"), maquina("M2", ""), maquina("m1", "100"),
                                      maquina("M3", "100")};
        // M1 gets 2 from its first and third records. M2 has an empty order, so its record without
        // an order counts and the one for order 7 does not. M3 shares order 100 but has no records
        // of its own.
        const QList<int> esperadas{2, 1, 1, 0};
        // Taken once, after all the records are appended, and then asked for each machine.
        const AlertasProduccion todas = AlertasProduccion::contar();
        for (int i = 0; i < maquinas.size(); ++i) {
            QCOMPARE(alertasProduccion(maquinas[i]), esperadas[i]);
            QCOMPARE(todas.de(maquinas[i]), esperadas[i]);
        }
    }

    void resumen_data() {
        QTest::addColumn<RegistroProduccion>("despues");
        QTest::addColumn<QString>("resumen");
        const RegistroProduccion a = base();
        QTest::newRow("nothing changed") << a << S("no field changes");
        RegistroProduccion r = a;
        r.scrap = 7;
        r.razonScrap = S("Short shot");
        QTest::newRow("scrap and its cause") << r << S("scrap 5 -> 7 · reason \"Flash\" -> \"Short shot\"");
        // Each row starts again from the base record, so that changes from the previous row do not
        // leak into this one.
        r = a;
        // The start time is left out of the comparison although the stop time is part of it, as
        // the next row shows.
        r.horaInicio = S("09:07");
        r.consumidoLb = 9;
        r.usuario = S("otro");
        r.maquina = S("M9");
        r.orden = S("101");
        r.moldeCodigo = S("MO1");
        r.materialCodigo = S("PP");
        r.registradoEn = FechaHora::local(2025, 3, 10);
        QTest::newRow("fields not compared") << r << S("no field changes");
        r = a;
        // The 30 seconds do not appear in the expected text, which stops at the minute.
        r.fechaHora = FechaHora::local(2025, 3, 9, 9, 7, 30);
        r.turno = S("1st");
        r.operador = S("luis");
        r.shots = 120;
        // A fraction is kept, 230.5, while whole amounts print without decimals, as in 195.
        r.piezas = 230.5;
        r.scrap = 0;
        // A cleared reason still shows as an empty pair of quotes, so its removal stays visible in
        // the summary.
        r.razonScrap.clear();
        r.disparoGramos = 13;
        r.cavidades = 4;
        r.horaFin = S("13:59");
        QTest::newRow("every field, in order")
            << r
            << S("date/time 2025-03-09 14:05 -> 2025-03-09 09:07 · shift 2nd -> 1st · operator ana -> luis · "
                 "shots 100 -> 120 · accepted 195 -> 230.5 · scrap 5 -> 0 · reason \"Flash\" -> \"\" · "
                 "shot weight 12.5 g -> 13 g · cavities 2 -> 4 · stop 22:00 -> 13:59");
        r = a;
        r.fechaHora = FechaHora::local(2025, 3, 9, 14, 5, 1); // one second later: another instant
        // The comparison uses the full instant and the text only the minute, so a change can be
        // listed with the same text on both sides.
        QTest::newRow("same minute, another instant")
            << r << S("date/time 2025-03-09 14:05 -> 2025-03-09 14:05");
    }
    void resumen() {
        QFETCH(RegistroProduccion, despues);
        QFETCH(QString, resumen);
        EdicionTurno e;
        // The earlier state is the same for all rows; only the corrected one comes from the table.
        e.antes = base();
        e.despues = despues;
        QCOMPARE(resumenCambiosEdicion(e), resumen);
    }

    void fechaYDigitos() {
        QCOMPARE(edicion::fh(FechaHora::local(2025, 3, 9, 14, 5)), S("2025-03-09 14:05"));
        QCOMPARE(edicion::fh(FechaHora::local(2025, 11, 30, 0, 0)), S("2025-11-30 00:00"));
        QCOMPARE(edicion::dos(7), S("07"));
        // Two digits are a minimum width, not a limit: 7 is padded to 07 and 123 is not cut.
        QCOMPARE(edicion::dos(123), S("123"));
        QCOMPARE(edicion::dos(0), S("00"));
    }

    // Exact names, in the log's order.
    void edicionesDeUnaMaquina() {
        const QStringList nombres{S("M1"), S("m1"), S("M2"), S("M1"), S("M1 ")};
        for (int i = 0; i < nombres.size(); ++i) {
            auto e = std::make_shared<EdicionTurno>();
            e->maquina = nombres[i];
            // The position in the list serves as the id, so the result shows both which entries
            // were picked and in what order.
            e->docId = QString::number(i);
            edicionesTurnos.append(e);
        }
        QStringList ids;
        for (const auto& e : edicionesDeMaquina(maquina("M1", ""))) ids << e->docId;
        // Positions 0 and 3 are the exact "M1"; "m1" and "M1 " with its trailing blank belong to
        // other machines.
        QCOMPARE(ids, (QStringList{S("0"), S("3")}));
        QVERIFY(edicionesDeMaquina(maquina("m2", "")).isEmpty());
    }

    void quienCorrige_data() {
        QTest::addColumn<QString>("rol");
        QTest::addColumn<bool>("puede");
        for (const char* r : {"Admin", "Super Admin", "Editor"}) QTest::newRow(r) << S(r) << true;
        // Roles match by exact text, so lower-case "admin" and an empty role are refused.
        for (const char* r : {"QC", "Viewer", "Operator", "Material Handler", "Mechanic", "admin", ""})
            QTest::newRow(r) << S(r) << false;
    }
    void quienCorrige() {
        QFETCH(QString, rol);
        QFETCH(bool, puede);
        Usuario u;
        u.rol = rol;
        QCOMPARE(puedeEditarTurno(u), puede);
    }
};

QTEST_GUILESS_MAIN(TestTurnos)
#include "test_turnos.moc"
