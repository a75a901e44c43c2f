// Shift production registration: the shift and production date of the moment the form opens,
// the reading of the figures and the five checks, the totals line, the record built, and the
// form on the machine detail screen with its verified save.

#include <machines/reglasturno.h>
#include <model/formato.h>
#include <model/listas.h>

#include <QTest>

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

} // namespace

class TestTurno : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void turnoYFecha_data() {
        QTest::addColumn<FechaHora>("momento");
        QTest::addColumn<QString>("turno");
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<FechaHora>("fechaHora");
        QTest::addColumn<QString>("horaInicio");
        QTest::newRow("03:00 on 1 March, common year")
            << FechaHora::local(2027, 3, 1, 3, 0) << S("3rd") << S("2027-02-28") << FechaHora::local(2027, 2, 28, 22)
            << S("22:00");
        QTest::newRow("03:00 on 1 March, leap year")
            << FechaHora::local(2028, 3, 1, 3, 0) << S("3rd") << S("2028-02-29") << FechaHora::local(2028, 2, 29, 22)
            << S("22:00");
        QTest::newRow("century not a leap year")
            << FechaHora::local(2100, 3, 1, 5, 59) << S("3rd") << S("2100-02-28") << FechaHora::local(2100, 2, 28, 22)
            << S("22:00");
        QTest::newRow("05:00 on 1 January: the year before")
            << FechaHora::local(2027, 1, 1, 5, 0) << S("3rd") << S("2026-12-31") << FechaHora::local(2026, 12, 31, 22)
            << S("22:00");
        QTest::newRow("00:10 on 1 May") << FechaHora::local(2027, 5, 1, 0, 10) << S("3rd") << S("2027-04-30")
                                        << FechaHora::local(2027, 4, 30, 22) << S("22:00");
        QTest::newRow("22:45") << FechaHora::local(2027, 3, 1, 22, 45) << S("3rd") << S("2027-03-01")
                               << FechaHora::local(2027, 3, 1, 22) << S("22:00");
        QTest::newRow("22:29") << FechaHora::local(2027, 3, 1, 22, 29) << S("2nd") << S("2027-03-01")
                               << FechaHora::local(2027, 3, 1, 14) << S("14:00");
        QTest::newRow("06:00") << FechaHora::local(2027, 3, 1, 6, 0) << S("1st") << S("2027-03-01")
                               << FechaHora::local(2027, 3, 1, 6) << S("06:00");
        QTest::newRow("13:59") << FechaHora::local(2027, 7, 9, 13, 59) << S("1st") << S("2027-07-09")
                               << FechaHora::local(2027, 7, 9, 6) << S("06:00");
    }
    void turnoYFecha() {
        QFETCH(FechaHora, momento);
        const TurnoDeProduccion t = turnoDeProduccion(momento);
        QTEST(t.turno, "turno");
        QTEST(t.fecha, "fecha");
        QFETCH(FechaHora, fechaHora);
        QCOMPARE(escribirIso(t.fechaHora), escribirIso(fechaHora));
        QTEST(t.horaInicio, "horaInicio");
    }

    void comprobaciones_data() {
        QTest::addColumn<QString>("shots");
        QTest::addColumn<QString>("disparo");
        QTest::addColumn<QString>("cavidades");
        QTest::addColumn<QString>("scrap");
        QTest::addColumn<QString>("razon");
        QTest::addColumn<double>("gramosOrden");
        QTest::addColumn<qint64>("cavidadesOrden");
        QTest::addColumn<QString>("error");
        const QString ok;
        QTest::newRow("scrap with a cause") << S("500") << S("10") << S("4") << S("12") << S("flash") << 0.0
                                            << qint64(0) << ok;
        QTest::newRow("scrap 0, no cause") << S("500") << S("10") << S("4") << S("0") << S("") << 0.0 << qint64(0)
                                           << ok;
        QTest::newRow("scrap equal to shots x cavities")
            << S("500") << S("10") << S("4") << S("2000") << S("all bad") << 0.0 << qint64(0) << ok;
        QTest::newRow("shots empty") << S("") << S("10") << S("4") << S("0") << S("") << 0.0 << qint64(0)
                                     << S("Enter the shots of the shift");
        QTest::newRow("shots 12.5") << S("12.5") << S("10") << S("4") << S("0") << S("") << 0.0 << qint64(0)
                                    << S("Enter the shots of the shift");
        QTest::newRow("shots negative") << S("-3") << S("10") << S("4") << S("0") << S("") << 0.0 << qint64(0)
                                        << S("Enter the shots of the shift");
        QTest::newRow("shot weight empty") << S("500") << S("") << S("4") << S("0") << S("") << 0.0 << qint64(0)
                                           << S("Enter the shot weight in grams");
        QTest::newRow("shot weight unreadable") << S("500") << S("ten") << S("4") << S("0") << S("") << 0.0
                                                << qint64(0) << S("Enter the shot weight in grams");
        QTest::newRow("shot weight locked ignores the input")
            << S("500") << S("") << S("4") << S("0") << S("") << 226.796 << qint64(0) << ok;
        QTest::newRow("cavities 0") << S("500") << S("10") << S("0") << S("0") << S("") << 0.0 << qint64(0)
                                    << S("Enter the cavities");
        QTest::newRow("cavities 1.5") << S("500") << S("10") << S("1.5") << S("0") << S("") << 0.0 << qint64(0)
                                      << S("Enter the cavities");
        QTest::newRow("cavities locked ignore the input")
            << S("500") << S("10") << S("") << S("0") << S("") << 0.0 << qint64(4) << ok;
        QTest::newRow("scrap above") << S("500") << S("10") << S("4") << S("2001") << S("x") << 0.0 << qint64(0)
                                     << S("Scrap must be between 0 and shots x cavities");
        QTest::newRow("scrap negative") << S("500") << S("10") << S("4") << S("-1") << S("x") << 0.0 << qint64(0)
                                        << S("Scrap must be between 0 and shots x cavities");
        QTest::newRow("scrap without a cause") << S("500") << S("10") << S("4") << S("12") << S("  ") << 0.0
                                               << qint64(0) << S("Enter the reason for the scrap");
        QTest::newRow("first failure wins") << S("0") << S("") << S("0") << S("-1") << S("") << 0.0 << qint64(0)
                                            << S("Enter the shots of the shift");
    }
    void comprobaciones() {
        EntradaTurno e;
        QFETCH(QString, shots);
        QFETCH(QString, disparo);
        QFETCH(QString, cavidades);
        QFETCH(QString, scrap);
        QFETCH(QString, razon);
        QFETCH(double, gramosOrden);
        QFETCH(qint64, cavidadesOrden);
        e.shots = shots;
        e.disparo = disparo;
        e.cavidades = cavidades;
        e.scrap = scrap;
        e.razon = razon;
        const CifrasTurno c = leerCifrasTurno(e, CandadosTurno{gramosOrden, cavidadesOrden});
        QTEST(errorTurno(c, e.razon), "error");
    }

    void totalesYAviso() {
        EntradaTurno e;
        QCOMPARE(lineaTotalesTurno(e), S("= 0 good pieces - 0.0 lb of material"));
        QVERIFY(!scrapExcedeTurno(e));
        e.shots = S("1000");
        e.disparo = S("226.796");
        e.cavidades = S("1");
        QCOMPARE(lineaTotalesTurno(e), S("= 1000 good pieces - 500.0 lb of material"));
        e.shots = S("500");
        e.cavidades = S("4");
        e.scrap = S("2001");
        QVERIFY(scrapExcedeTurno(e));
        e.scrap = S("2000");
        QVERIFY(!scrapExcedeTurno(e));
    }

    void registroConstruido() {
        Maquina m;
        m.nombre = S("M-1");
        m.usoOrden = S("500");
        m.usoMoldeCodigo = S("MO1");
        auto viejo = std::make_shared<Movimiento>();
        viejo->tipo = S("OUT");
        viejo->orden = S("500");
        viejo->maquina = S("M-1");
        viejo->codigo = S("OLD");
        viejo->fechaHora = FechaHora::local(2027, 1, 1);
        auto nuevo = std::make_shared<Movimiento>(*viejo);
        nuevo->maquina.clear();
        nuevo->maquinaId = S("M-1");
        nuevo->codigo = S("NEW");
        nuevo->fechaHora = FechaHora::local(2027, 1, 2);
        auto otraOrden = std::make_shared<Movimiento>(*viejo);
        otraOrden->orden = S("501");
        otraOrden->codigo = S("X");
        otraOrden->fechaHora = FechaHora::local(2027, 2, 1);
        auto entrada = std::make_shared<Movimiento>(*viejo);
        entrada->tipo = S("IN");
        entrada->codigo = S("Y");
        entrada->fechaHora = FechaHora::local(2027, 2, 1);
        movimientos = {viejo, otraOrden, nuevo, entrada};
        EntradaTurno e;
        e.operador = S("  ");
        e.razon = S(" flash ");
        e.horaFin = S(" 99:99 ");
        const CifrasTurno c{500, 10, 4, 12};
        const TurnoDeProduccion t = turnoDeProduccion(FechaHora::local(2027, 3, 1, 3));
        const FechaHora ahora = FechaHora::local(2027, 3, 1, 3, 5);
        const RegistroProduccion r = registroDeTurno(m, t, c, e, S("ana"), ahora);
        QCOMPARE(r.materialCodigo, S("NEW"));
        QCOMPARE(r.piezas, 1988.0);
        QCOMPARE(r.consumidoLb, 500 * 10 / 453.592);
        QCOMPARE(r.operador, S("ana"));
        QCOMPARE(r.usuario, S("ana"));
        QCOMPARE(r.razonScrap, S("flash"));
        QCOMPARE(r.horaFin, S("99:99"));
        QCOMPARE(r.turno, S("3rd"));
        QCOMPARE(r.horaInicio, S("22:00"));
        QCOMPARE(escribirIso(r.fechaHora), S("2027-02-28T22:00:00.000"));
        QVERIFY(r.registradoEn && *r.registradoEn == ahora);
        QVERIFY(r.docId.isEmpty());
        movimientos.clear();
        QVERIFY(registroDeTurno(m, t, c, e, S("ana"), ahora).materialCodigo.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTurno)
#include "test_turno.moc"
