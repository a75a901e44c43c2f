// Shift production registration: the shift and production date of the moment the form opens,
// the reading of the figures and the five checks, the totals line, the record built, and the
// form on the machine detail screen with its verified save.

#include <app/login/entorno.h>

#include <machines/detallemaquina.h>
#include <machines/reglasturno.h>
#include <model/formato.h>
#include <model/listas.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace {

// Decodes as UTF-8; the long dash in the message below and the texts compared with it depend on
// that.
QString S(const char* s) { return QString::fromUtf8(s); }

// The exact text shown when a save is not confirmed. guardadoVerificado waits for it as the sign
// that the attempt has given up.
const QString kNube = S("The save could NOT be confirmed in the cloud. Check the connection and tap Save shift again "
                        "— your data is still in the form.");

// Gives null when the form has no such field, so callers use names the form is known to have.
QLineEdit* entrada(QWidget* d, const char* nombre) { return d->findChild<QLineEdit*>(S(nombre)); }
// A label that is missing gives a marker text, so the comparison fails with a readable message
// instead of following a null pointer.
QString texto(QWidget* d, const char* nombre) {
    const QLabel* l = d->findChild<QLabel*>(S(nombre));
    return l ? l->text() : S("<none>");
}

} // namespace

// The first group of tests drives the real form through its named widgets, with the store, clock
// and read-back under control. The table tests after it call the rules directly and need no
// window. State shared with the application, such as the machine list, the production list and the
// clocks, is prepared in init and put away in cleanup.
class TestTurno : public QObject {
    Q_OBJECT

    prueba::Entorno m_e;
    std::unique_ptr<QMainWindow> m_ventana;

    // The window is made on the first call of a test and reused by later ones, so a second call
    // pushes another detail screen on top, as candadoAutomatica does. A null result means that the
    // window or the screen did not open.
    PantallaDetalleMaquina* abrir(std::shared_ptr<Maquina> m, std::shared_ptr<Usuario> u) {
        if (!m_ventana && !prueba::abrirVentanaApp(m_ventana, 700, 1100)) return nullptr;
        auto* p = new PantallaDetalleMaquina(std::move(m), std::move(u));
        return prueba::empujarPantalla(p) ? p : nullptr;
    }
    // A machine whose order fixes the shot weight but not the cavities. 0.5 LB is 0.5 x 453.592 =
    // 226.796 grams, which the form shows locked. The 0 in cavities means not given, so the form
    // offers 1 and leaves it open to editing. The machine also joins the global list.
    static std::shared_ptr<Maquina> maquina() {
        auto m = std::make_shared<Maquina>(prueba::maquinaEnUso(S("M-1")));
        m->usoOrden = S("500");
        m->usoParteNombre = S("Lid");
        m->usoDisparo = S("0.5 LB");
        m->usoCavidades = 0;
        listaMaquinas.append(m);
        return m;
    }
    static std::shared_ptr<Usuario> usuario(const char* nombre, const char* rol) {
        return prueba::cuenta(S(nombre), S(rol));
    }
    // The form of the machine, opened by ana (an operator) from its detail screen.
    Dialogo* abrirFormulario(std::shared_ptr<Maquina> m, PantallaDetalleMaquina*& p) {
        // The screen is handed back through p because one test has to watch it close. Registration
        // is started by calling the method on the screen's state, so no button has to be found.
        // Null means that the form did not open, for instance because the lock notice appeared.
        p = abrir(m, usuario("ana", "Operator"));
        if (!p) return nullptr;
        p->estado()._registrarTurno(m);
        return prueba::dialogoAbierto(S("registroTurno"));
    }
    // Esc and a click on the barrier outside the card.
    static void descartar(Dialogo* d) {
        // The dialog's parent is the barrier that covers the window. The point 3, 3 lies in its
        // corner, away from the card, so the click counts as one outside.
        QWidget* barrera = d->parentWidget();
        QTest::keyClick(barrera, Qt::Key_Escape);
        QTest::mouseClick(barrera, Qt::LeftButton, {}, QPoint(3, 3));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_e.abrir());
        MyApp::aplicarTema();
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
    }
    // The monotonic clock starts from 0 in each test, so a wait measured with it depends on what
    // the test itself advances.
    void init() {
        m_e.reiniciar();
        idiomaActual = S("en");
        nubeLista = true;
        reloj::fijarMonotonicoPrueba(0);
    }
    void cleanup() {
        // The hook goes first: the tests install lambdas that hold references to their local
        // variables, and those no longer exist once the test function has returned.
        Nube::_antesDeLeerPrueba = nullptr;
        m_ventana.reset();
        m_e.terminar();
    }

    // Opened at 03:00 on 1 March of a leap year; a write that never confirms, then a retry
    // whose read-back appears late. The form cannot be dismissed while a save runs; the
    // record joins the list once, after the confirmed attempt, under one document.
    void guardadoVerificado() {
        // 03:00 belongs to the night shift that began the evening before, so the production date
        // is 29 February and not 1 March.
        reloj::fijarAhoraPrueba(FechaHora::local(2024, 3, 1, 3, 0).micros);
        PantallaDetalleMaquina* p = nullptr;
        Dialogo* d = abrirFormulario(maquina(), p);
        QVERIFY(d);
        QCOMPARE(texto(d, "turnoTurno"), S("3rd shift"));
        QCOMPARE(texto(d, "fechaTurno"), S("2024-02-29"));
        QCOMPARE(texto(d, "ordenTurno"), S("Order 500 - Lid"));
        QCOMPARE(entrada(d, "disparo")->text(), S("226.796"));
        QVERIFY(!entrada(d, "disparo")->isEnabled());
        QCOMPARE(entrada(d, "cavidades")->text(), S("1"));
        QVERIFY(entrada(d, "cavidades")->isEnabled());
        QCOMPARE(entrada(d, "operador")->text(), S("ana"));
        QCOMPARE(texto(d, "totalesTurno"), S("= 0 good pieces - 0.0 lb of material"));

        // 1000 shots with 1 cavity make 1000 pieces, so a scrap of 1001 is the smallest that is
        // too large. The warning shows while typing; the error appears when saving is tried.
        entrada(d, "shots")->setText(S("1000"));
        entrada(d, "scrap")->setText(S("1001"));
        QVERIFY(d->findChild<QLabel*>(S("avisoScrap"))->isVisibleTo(d));
        auto* guardar = d->findChild<QPushButton*>(S("guardarTurno"));
        guardar->click();
        QCOMPARE(d->error(), S("Scrap must be between 0 and shots x cavities"));
        entrada(d, "scrap")->setText(S("0"));
        // Left blank on purpose: the saved record must fall back to the signed-in user, which the
        // check of r.operador confirms at the end.
        entrada(d, "operador")->clear();
        QVERIFY(!d->findChild<QLabel*>(S("avisoScrap"))->isVisibleTo(d));
        // 1000 x 226.796 / 453.592 = 500.0 pounds. The totals follow the fields without a save.
        QCOMPARE(texto(d, "totalesTurno"), S("= 1000 good pieces - 500.0 lb of material"));
        QDir().mkpath(S(DRAVONT_ARTIFACTS));
        QVERIFY(m_ventana->grab().save(S(DRAVONT_ARTIFACTS "/registro_turno.png")));

        // Another program holds the file's write lock: the write never confirms.
        QSqlDatabase bloqueo = QSqlDatabase::addDatabase(S("QSQLITE"), S("bloqueo"));
        // A second connection to the very file the store uses, under its own name so that it does
        // not replace the default connection.
        bloqueo.setDatabaseName(m_e.dir.filePath(S("s.sqlite")));
        QVERIFY(bloqueo.open());
        {
            // The inner block ends the query's life before the connection is closed and removed.
            // Qt requires that no query or handle still uses a connection when removeDatabase is
            // called.
            QSqlQuery q(bloqueo);
            QVERIFY(q.exec(S("BEGIN EXCLUSIVE")));
            // The checks right after the click run without a turn of the event loop, so the button
            // must change its text and be disabled before the save first waits. That is what stops
            // a second click from starting another save.
            guardar->click();
            QCOMPARE(guardar->text(), S("Saving..."));
            QVERIFY(!guardar->isEnabled());
            QVERIFY(!d->findChild<QPushButton*>(S("cancelarTurno"))->isEnabled());
            descartar(d);
            // A dismissal could take effect a little later, so the event loop runs for a moment
            // before the form is declared still open.
            QTest::qWait(50);
            QVERIFY2(prueba::dialogoAbierto(S("registroTurno")), "dismissed while saving");
            // Moves the test clock past the time a save waits for confirmation, so the attempt
            // gives up without ten real seconds passing.
            reloj::avanzarPrueba(10001);
            QTRY_COMPARE(d->error(), kNube);
            QVERIFY(guardar->isEnabled());
            QCOMPARE(guardar->text(), S("Save shift"));
            // A failed attempt leaves the form ready for a retry: the figures are kept, the button
            // works again and the list has gained nothing.
            QCOMPARE(entrada(d, "shots")->text(), S("1000"));
            QVERIFY(produccion.isEmpty());
            // Frees the file. The write of the first attempt was given up by the form but is still
            // pending, so it can now go through.
            QVERIFY(q.exec(S("ROLLBACK")));
        }
        bloqueo.close();
        // This variable is itself a handle on the connection, so it is emptied before the
        // connection is removed by name.
        bloqueo = QSqlDatabase();
        QSqlDatabase::removeDatabase(S("bloqueo"));
        // The first write reaches the store late.
        QTRY_COMPARE(m_e.leer("produccion").size(), 1);
        // The id of the late document. The retry has to write under this same id; a new one would
        // register the shift twice.
        const QString id = m_e.leer("produccion").constFirst().id;

        // The retry: its server copy is missing at the first read and appears at the second.
        docstore::Completion<bool> compuerta;
        // Holds the document while it is away from the store, so the hook can put back exactly
        // what the retry wrote.
        std::optional<docstore::Map> guardado;
        int lecturas = 0;
        // Runs before each read-back, with n as the number of the read. Before the first, the
        // document is copied and removed, then the save is held at the gate. Before the second it
        // is put back, so the first read finds nothing and the second finds it. The captured
        // locals must outlive the save, which the test ensures by waiting for the confirmation.
        Nube::_antesDeLeerPrueba = [&](int n) -> QCoro::Task<> {
            lecturas = n;
            if (n == 1) {
                guardado = m_e.doc("produccion", id);
                co_await m_e.store->remove(docstore::Store::doc(m_e.col("produccion"), id));
                co_await compuerta;
            }
            if (n == 2 && guardado) co_await m_e.store->set(docstore::Store::doc(m_e.col("produccion"), id), *guardado);
        };
        guardar->click();
        // From here the retry is held at the gate, which gives a steady moment to try to dismiss
        // the form and to see that nothing has joined the list yet.
        QTRY_COMPARE(lecturas, 1);
        descartar(d);
        QTest::qWait(50);
        QVERIFY2(prueba::dialogoAbierto(S("registroTurno")), "dismissed while saving");
        QVERIFY(produccion.isEmpty());
        compuerta.complete(true);
        QTRY_VERIFY(prueba::dialogoAbierto(S("turnoGuardado")));
        // Two reads and no more: one that misses, one that confirms.
        QCOMPARE(lecturas, 2);
        QVERIFY(!prueba::dialogoAbierto(S("registroTurno")));
        QCOMPARE(texto(prueba::dialogoAbierto(S("turnoGuardado")), "textoGuardado"),
                 S("Machine: M-1\nShift: 3rd\nShots: 1000\nGood pieces: 1000"));
        // Two attempts were made, but the record joins the list once, because only the confirmed
        // one adds it.
        QCOMPARE(produccion.size(), 1);
        const RegistroProduccion& r = *produccion.constFirst();
        QCOMPARE(r.docId, id);
        QCOMPARE(r.operador, S("ana"));
        QCOMPARE(r.turno, S("3rd"));
        // The record's date is the start of the shift on the production date, not the moment of
        // saving at 03:00 on 1 March.
        QCOMPARE(escribirIso(r.fechaHora), S("2024-02-29T22:00:00.000"));
        QCOMPARE(r.consumidoLb, 500.0);
        QCOMPARE(m_e.leer("produccion").size(), 1);
        QCOMPARE(m_e.leer("produccion").constFirst().id, id);
        prueba::dialogoAbierto(S("turnoGuardado"))->findChild<QPushButton*>()->click();
        QTRY_VERIFY(!prueba::dialogoAbierto(S("turnoGuardado")));
    }

    // The detail screen closed while the save runs: the record is stored, but the form adds
    // nothing to the list and shows nothing; the form goes with the screen.
    void pantallaCerradaAlGuardar() {
        PantallaDetalleMaquina* p = nullptr;
        Dialogo* d = abrirFormulario(maquina(), p);
        QVERIFY(d);
        entrada(d, "shots")->setText(S("10"));
        docstore::Completion<bool> compuerta;
        // Holds the save before its read-back, so the screen can be closed while the save is
        // certainly still running.
        Nube::_antesDeLeerPrueba = [&](int) -> QCoro::Task<> { co_await compuerta; };
        d->findChild<QPushButton*>(S("guardarTurno"))->click();
        navegador()->replaceAll(new QWidget);
        QTRY_VERIFY(!estaMostrada(p));
        // The running save keeps the form open even though its screen is gone; it closes when the
        // save ends.
        QVERIFY(prueba::dialogoAbierto(S("registroTurno")));
        compuerta.complete(true);
        QTRY_VERIFY(!prueba::dialogoAbierto(S("registroTurno")));
        // Leaves time for a confirmation dialog to appear, since its absence could otherwise just
        // mean that it was late.
        QTest::qWait(50);
        QVERIFY(!prueba::dialogoAbierto(S("turnoGuardado")));
        QVERIFY(produccion.isEmpty());
        QCOMPARE(m_e.leer("produccion").size(), 1);
    }

    // Without a save running, Esc and a click outside close the form; nothing is written.
    void descartadoSinGuardar() {
        // The reverse of the usual machine: the order gives 4 cavities and no shot weight, so now
        // the cavities are locked and the weight has to be typed.
        auto m = maquina();
        m->usoCavidades = 4;
        m->usoDisparo.clear();
        PantallaDetalleMaquina* p = abrir(m, usuario("ana", "Operator"));
        QVERIFY(p);
        p->estado()._registrarTurno(m);
        Dialogo* d = prueba::dialogoAbierto(S("registroTurno"));
        QVERIFY(d);
        // This test sets no time itself, so the shift and date follow from the clock as init
        // leaves it.
        QCOMPARE(texto(d, "turnoTurno"), S("1st shift"));
        QCOMPARE(texto(d, "fechaTurno"), S("2024-03-05"));
        QVERIFY(entrada(d, "disparo")->isEnabled());
        QVERIFY(entrada(d, "disparo")->text().isEmpty());
        QCOMPARE(entrada(d, "cavidades")->text(), S("4"));
        QVERIFY(!entrada(d, "cavidades")->isEnabled());
        entrada(d, "shots")->setText(S("10"));
        // The empty weight stops the save before it starts. The form is therefore not in its
        // saving state, and the Esc that follows can close it.
        d->findChild<QPushButton*>(S("guardarTurno"))->click();
        QCOMPARE(d->error(), S("Enter the shot weight in grams"));
        QTest::keyClick(d->parentWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!prueba::dialogoAbierto(S("registroTurno")));
        // The form is opened again on the same screen, because Esc and the click outside each need
        // an open form to close.
        p->estado()._registrarTurno(m);
        d = prueba::dialogoAbierto(S("registroTurno"));
        QVERIFY(d);
        QTest::mouseClick(d->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(!prueba::dialogoAbierto(S("registroTurno")));
        QVERIFY(produccion.isEmpty());
        QVERIFY(m_e.leer("produccion").isEmpty());
    }

    // On an automatic machine only its watcher or an administrator may register.
    void candadoAutomatica() {
        // ana is an operator and not the watcher, so she meets the lock notice in place of the
        // form.
        auto m = maquina();
        m->modoTrabajo = S("automatica");
        m->operadorActual = S("Luis");
        PantallaDetalleMaquina* p = abrir(m, usuario("ana", "Operator"));
        QVERIFY(p);
        p->estado()._registrarTurno(m);
        Dialogo* d = prueba::dialogoAbierto(S("candadoTurno"));
        QVERIFY(d);
        QStringList textos;
        for (const QLabel* l : d->findChildren<QLabel*>())
            textos << l->text();
        QVERIFY2(textos.contains(S("Only the watcher of this automatic machine (Luis) or an administrator can "
                                   "register its production.")),
                 qPrintable(textos.join(u'|')));
        QVERIFY(!prueba::dialogoAbierto(S("registroTurno")));
        d->findChild<QPushButton*>()->click();
        QTRY_VERIFY(!prueba::dialogoAbierto(S("candadoTurno")));
        // The same role with the watcher's name in lower case and with blanks around it. The form
        // opens, so names are compared trimmed and without regard to case.
        p = abrir(m, usuario(" luis ", "Operator"));
        QVERIFY(p);
        p->estado()._registrarTurno(m);
        QVERIFY(prueba::dialogoAbierto(S("registroTurno")));
    }
    void turnoYFecha_data() {
        // Each row gives a moment and the shift it falls in, with the production date, the start
        // as a date and time, and the start as text. After midnight the night shift belongs to the
        // day before, so the rows cross the ends of months and years.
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
        // 2100 is divisible by 100 but not by 400, so February has 28 days. 05:59 is also the last
        // minute of the night shift; the row for 06:00 is already in the first.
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
        // 22:29 is still the second shift and 22:45 the third, so the change falls between them.
        // The third shift is nevertheless recorded as starting at 22:00.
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
        // Compared as ISO text, so a mismatch prints both dates in readable form.
        QCOMPARE(escribirIso(t.fechaHora), escribirIso(fechaHora));
        QTEST(t.horaInicio, "horaInicio");
    }

    // In the two order columns 0 means that the order gives no value and the typed text is used. A
    // value above 0 locks the field. An empty error means that the figures are accepted.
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
        // 500 shots x 4 cavities = 2000 pieces, and all of them may be scrap. The row with 2001 is
        // the first value refused.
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
        // The field is empty, which would fail by itself, but the order's 226.796 grams take its
        // place.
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
        // Shots, weight, cavities and scrap are all wrong here, and just the shots are reported.
        // The order of the checks is therefore part of the rule, and the form shows one error at a
        // time.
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
        // Reading and judging are separate steps: the texts and locks become figures first, then
        // the figures are checked. The cause is passed on its own because it is text and not one
        // of the figures.
        const CifrasTurno c = leerCifrasTurno(e, CandadosTurno{gramosOrden, cavidadesOrden});
        QTEST(errorTurno(c, e.razon), "error");
    }

    void totalesYAviso() {
        // An entry with nothing typed counts as zeros for the totals and raises no scrap warning,
        // so a newly opened form shows neither an error nor an empty line.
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
        // 500 x 4 = 2000, so 2001 exceeds the pieces made and 2000 does not. The warning uses the
        // same limit as the check on saving.
        QVERIFY(scrapExcedeTurno(e));
        e.scrap = S("2000");
        QVERIFY(!scrapExcedeTurno(e));
    }

    void registroConstruido() {
        Maquina m;
        m.nombre = S("M-1");
        m.usoOrden = S("500");
        m.usoMoldeCodigo = S("MO1");
        // The material comes from the latest OUT movement of this order on this machine. This one
        // qualifies but is a day older than the next, so its code must lose.
        auto viejo = std::make_shared<Movimiento>();
        viejo->tipo = S("OUT");
        viejo->orden = S("500");
        viejo->maquina = S("M-1");
        viejo->codigo = S("OLD");
        viejo->fechaHora = FechaHora::local(2027, 1, 1);
        auto nuevo = std::make_shared<Movimiento>(*viejo);
        // The machine is named in the other field, maquinaId, and the movement must still match.
        nuevo->maquina.clear();
        nuevo->maquinaId = S("M-1");
        nuevo->codigo = S("NEW");
        nuevo->fechaHora = FechaHora::local(2027, 1, 2);
        // This movement and the next are dated a month later than the right one. Each fails a
        // single condition, the order here and the type there, so picking by date alone would give
        // a wrong code.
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
        // A blank operator falls back to the signed-in user, while the cause and the end time are
        // trimmed. The end time is kept as text and is not read as a time of day.
        e.operador = S("  ");
        e.razon = S(" flash ");
        e.horaFin = S(" 99:99 ");
        // Shots, grams per shot, cavities and scrap, in that order. Good pieces are 500 x 4 - 12 =
        // 1988. Material is 500 x 10 / 453.592, about 11.02 pounds: the weight is that of a whole
        // shot, so cavities do not multiply it, and scrap is not subtracted.
        const CifrasTurno c{500, 10, 4, 12};
        const TurnoDeProduccion t = turnoDeProduccion(FechaHora::local(2027, 3, 1, 3));
        // Five minutes after the moment that fixed the shift, so the test can tell the time of
        // registration from the time of opening the form.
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
        // The record is built without an id; the builder does not store it.
        QVERIFY(r.docId.isEmpty());
        // Without a movement to take it from, the material code stays empty and the record is
        // still built.
        movimientos.clear();
        QVERIFY(registroDeTurno(m, t, c, e, S("ana"), ahora).materialCodigo.isEmpty());
    }
};

QTEST_MAIN(TestTurno)
#include "test_turno.moc"
