/*
 * Checks the machine rules around operators: which shift an hour belongs to, how an operator is
 * registered and released, when a paused machine resumes, and what the picker offers. A case fills
 * the global lists that the functions under test read, calls them, and then compares the objects
 * in memory with the writes recorded in m_e.escrituras. Cases that read documents back from the
 * store first wait with esperarEscrituras. The picker is tested twice, first through the function
 * that groups the machines and then through the real dialog in a shown window.
 */
#include <app/login/entorno.h>

#include <machines/operadores.h>
#include <machines/selectormaquina.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/myapp.h>
#include <shell/snackbar.h>

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

using prueba::Entorno;

namespace {
// Decodes as UTF-8, which the middle dot in the expected "Previous operator" label needs.
QString S(const char* s) { return QString::fromUtf8(s); }
// Day 5 stands for today, so iso(23, 0, 4) is eleven at night on the day before and hora(2, 0) is
// three hours later.
FechaHora hora(int h, int m, int dia = 5) { return FechaHora::local(2024, 3, dia, h, m); }
QString iso(int h, int m, int dia = 5) { return escribirIso(hora(h, m, dia)); }
QStringList nombres(const QList<std::shared_ptr<Maquina>>& l) {
    QStringList r;
    for (const auto& m : l) r << m->nombre;
    return r;
}
} // namespace

// One Entorno serves the whole class: initTestCase opens it, init and cleanup run around each data
// row, and cleanupTestCase drops its store.
class TestMachines : public QObject {
    Q_OBJECT
    Entorno m_e;

    // Returns the same object that the list holds, so a case can go on changing the machine and
    // the code under test sees the change.
    std::shared_ptr<Maquina> agregar(Maquina m) {
        auto p = std::make_shared<Maquina>(std::move(m));
        listaMaquinas.append(p);
        return p;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_e.abrir()); }
    void init() {
        m_e.reiniciar();
        nubeLista = true; // the store has answered: writers write
    }
    void cleanup() { m_e.terminar(); }
    void cleanupTestCase() { m_e.store.reset(); }

    // Three shifts cover the day: 1st from 06:00, 2nd from 14:00, and 3rd from 22:30 across
    // midnight until 06:00. The rows sit on both sides of these boundaries.
    void turno_data() {
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::addColumn<QString>("turno");
        QTest::newRow("05:59") << 5 << 59 << "3rd";
        QTest::newRow("06:00") << 6 << 0 << "1st";
        QTest::newRow("13:59") << 13 << 59 << "1st";
        QTest::newRow("14:00") << 14 << 0 << "2nd";
        QTest::newRow("22:29") << 22 << 29 << "2nd";
        QTest::newRow("22:30") << 22 << 30 << "3rd";
        QTest::newRow("00:00") << 0 << 0 << "3rd";
    }
    void turno() {
        QFETCH(int, h);
        QFETCH(int, m);
        QFETCH(QString, turno);
        // The 59 seconds move each row to the end of its minute: 05:59:59 must still be 3rd, so a
        // shift starts exactly on the full minute.
        QCOMPARE(turnoSegunHora(FechaHora::local(2024, 3, 5, h, m, 59)), turno);
    }

    // The shifts are compared, not the dates. 07:00 yesterday and 08:00 today are both 1st, so the
    // answer is false, while 13:00 is 1st and 15:00 is 2nd. A start that is empty or can't be read
    // never counts as another shift.
    void otroTurno_data() {
        QTest::addColumn<QString>("desde");
        QTest::addColumn<int>("horaAhora");
        QTest::addColumn<bool>("otro");
        QTest::newRow("empty") << S("") << 20 << false;
        QTest::newRow("unreadable") << S("ayer") << 20 << false;
        QTest::newRow("23:00 and 02:00 next night") << iso(23, 0, 4) << 2 << false;
        QTest::newRow("07:00 yesterday, 08:00 today") << iso(7, 0, 4) << 8 << false;
        QTest::newRow("13:00 and 15:00") << iso(13, 0) << 15 << true;
    }
    void otroTurno() {
        QFETCH(QString, desde);
        QFETCH(int, horaAhora);
        QFETCH(bool, otro);
        Maquina m = prueba::maquinaEnUso(S("M1"), false, S("op"), desde);
        QCOMPARE(operadorEsDeOtroTurno72(m, hora(horaAhora, 0)), otro);
    }

    // Events go to the head of the list and to the store; the end of a run logs "fin" only with
    // an operator.
    void eventosYFinDeOperador() {
        auto m = agregar(prueba::maquinaEnUso(S("M1"), false, S("ana"), iso(8, 0)));
        // An authorisation is set as well, to show that closing clears it together with the
        // operator.
        m->operadorAutorizado = S("luis");
        m->operadorAutorizadoPor = S("admin");
        registrarEventoOperador(*m, S("registro"), S("ana"), S("ana"));
        cerrarOperadorMaquina(*m, S("jefe"));
        QVERIFY(m->operadorActual.isEmpty() && m->operadorDesde.isEmpty() && m->operadorAutorizado.isEmpty() &&
                m->operadorAutorizadoPor.isEmpty());
        QCOMPARE(listaEventosOperador.size(), 2);
        QCOMPARE(listaEventosOperador[0]->evento, S("fin"));
        QCOMPARE(listaEventosOperador[0]->operador, S("ana"));
        QCOMPARE(listaEventosOperador[0]->hechoPor, S("jefe"));
        // Equality holds only while the clock stands still between the closing and this reading.
        QCOMPARE(listaEventosOperador[0]->fechaHora, FechaHora::ahora());
        cerrarOperadorMaquina(*m, S("jefe")); // nobody registered: no event
        QCOMPARE(listaEventosOperador.size(), 2);
        m_e.esperarEscrituras();
        QCOMPARE(m_e.leer("eventosOperador").size(), 2);
        QVERIFY(!m_e.escrituras.contains(S("+maquinas/M1"))); // the caller writes the machine
    }

    // Only a real change is saved: the machine already remembered and an empty one write nothing,
    // while M2 replaces M1 with a single write of the user.
    void ultimaMaquina() {
        Usuario u = prueba::usuario(S("ana"), S("x"), S("Operator"), S("M1"));
        recordarUltimaMaquina(u, S("M1"));
        recordarUltimaMaquina(u, S(""));
        QVERIFY(m_e.escrituras.isEmpty());
        recordarUltimaMaquina(u, S("M2"));
        QCOMPARE(u.ultimaMaquina, S("M2"));
        // There is no wait before this check, so the write has to be on record when the call
        // returns.
        QCOMPARE(m_e.escrituras, QStringList{S("+usuarios/ana")});
    }

    // A paused machine resumes in two situations: its reason is "Mold damaged", even with the
    // mould in the rack or not found, or its mould is in Maintenance. destino is "On machine" only
    // when a mould is released from maintenance.
    void reactivacion_data() {
        QTest::addColumn<bool>("pausada");
        QTest::addColumn<bool>("corta");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("estadoMolde"); // "" no such mould
        QTest::addColumn<bool>("reactiva");
        QTest::addColumn<QString>("destino");
        QTest::newRow("mold damaged, mould in rack") << true << false << S("Mold damaged") << S("In rack") << true << S("");
        QTest::newRow("mold damaged, no mould") << true << true << S("Mold damaged") << S("") << true << S("");
        QTest::newRow("other reason, mould in maintenance") << true << false << S("No material") << S("Maintenance") << true << S("On machine");
        QTest::newRow("other reason, mould in rack") << true << false << S("No material") << S("In rack") << false << S("");
        // A short pause alone does not count as paused, even with the reason and the mould state
        // that would otherwise resume the machine.
        QTest::newRow("short pause only") << false << true << S("Mold damaged") << S("Maintenance") << false << S("");
        QTest::newRow("waiting only") << false << false << S("") << S("Maintenance") << false << S("");
    }
    void reactivacion() {
        QFETCH(bool, pausada);
        QFETCH(bool, corta);
        QFETCH(QString, motivo);
        QFETCH(QString, estadoMolde);
        QFETCH(bool, reactiva);
        QFETCH(QString, destino);
        auto m = agregar(prueba::maquinaEnUso(S("M1")));
        m->pausada = pausada;
        m->pausaMotivo = motivo;
        m->pausaDetalle = S("d");
        m->pausaDesde = S("2024-03-05 09:00 AM");
        m->pausaCorta = corta;
        m->pausaCortaMotivo = corta ? S("Break") : QString();
        m->esperaMotivo = S("Mechanic");
        auto molde = std::make_shared<Molde>();
        // Without a state the only mould in the list has another code and is in Maintenance, so it
        // must not be taken for the mould of M1.
        molde->codigo = estadoMolde.isEmpty() ? S("OTRO") : m->usoMoldeCodigo;
        molde->estado = estadoMolde.isEmpty() ? S("Maintenance") : estadoMolde;
        // Machine and rack start with values foreign to M1, which shows what a release touches:
        // the machine becomes M1 and the rack stays R1.
        molde->maquina = S("M9");
        molde->rack = S("R1");
        listaMoldes.append(molde);
        // The question has to come before the action, because reactivating clears the pause that
        // the answer rests on.
        QCOMPARE(pausaPorReparacionDeMolde79(*m), reactiva);
        QCOMPARE(reactivarSiMoldeReparado79(*m, S("ana")), reactiva);
        if (!reactiva) {
            QCOMPARE(m->pausada, pausada);
            QVERIFY(m_e.escrituras.isEmpty());
            return;
        }
        QVERIFY(!m->pausada && !m->pausaCorta && m->pausaMotivo.isEmpty() && m->pausaDetalle.isEmpty() &&
                m->pausaDesde.isEmpty() && m->pausaCortaMotivo.isEmpty());
        QCOMPARE(m->esperaMotivo, S("Mechanic")); // waiting stays
        const bool liberado = destino == QLatin1String("On machine");
        QCOMPARE(molde->estado, liberado ? S("On machine") : (estadoMolde.isEmpty() ? S("Maintenance") : estadoMolde));
        QCOMPARE(molde->maquina, liberado ? S("M1") : S("M9"));
        QCOMPARE(molde->rack, S("R1"));
        m_e.esperarEscrituras();
        QStringList orden = m_e.escrituras.mid(0, m_e.escrituras.size() - 1); // without the marker
        // Order matters here: the machine is written first, then the mould if it was released, and
        // the event last. That makes three writes with a release and two without.
        QCOMPARE(orden.size(), liberado ? 3 : 2);
        QCOMPARE(orden.first(), S("+maquinas/M1"));
        if (liberado) QCOMPARE(orden[1], S("+moldes/MO0001"));
        QVERIFY(orden.last().startsWith(S("+eventosMaquina/")));
        const auto eventos = m_e.leer("eventosMaquina");
        QCOMPARE(eventos.size(), 1);
        const docstore::Map& e = eventos[0].data;
        QCOMPARE(e.value(S("evento")).toString(), S("reactivacion_registro"));
        QCOMPARE(e.value(S("moldeDestino")).toString(), destino);
        QCOMPARE(e.value(S("orden")).toString(), S("100"));
        QCOMPARE(e.value(S("usuario")).toString(), S("ana"));
        // The text names the old reason only when no mould was released; both rows that get there
        // were paused for "Mold damaged".
        QCOMPARE(e.value(S("motivo")).toString(),
                 liberado ? S("Mold released from repair; machine reactivated on operator registration")
                          : S("Machine reactivated on operator registration (was paused: Mold damaged)"));
    }

    // Which machines the picker offers, in its two groups, each by name.
    void gruposDelSelector() {
        // Sorting tells capitals from small letters: b-op comes after D-parada, although b
        // precedes d in the alphabet.
        agregar(prueba::maquinaEnUso(S("b-op")));
        // luis began at 20:00, in the 2nd shift, and the picker is asked at 10:00, in the 1st, so
        // his machine is offered again.
        agregar(prueba::maquinaEnUso(S("A-op"), false, S("luis"), iso(20, 0, 4))); // other shift
        agregar(prueba::maquinaEnUso(S("Z-auto"), true));
        // The operator's name is only blanks: the machine is still offered, and the dialog shows
        // no previous operator for it.
        agregar(prueba::maquinaEnUso(S("C-auto"), true, S("  "), S("")));
        // Left out, because 07:00 on the 1st is also in the 1st shift: days later the operator
        // still counts as present.
        agregar(prueba::maquinaEnUso(S("mismo-turno"), false, S("luis"), iso(7, 0, 1)));
        // When the start is missing or can't be read, as here and in the next machine, no change
        // of shift can be told and the operator keeps the machine.
        agregar(prueba::maquinaEnUso(S("sin-hora"), false, S("luis"), S("")));
        agregar(prueba::maquinaEnUso(S("mala-hora"), false, S("luis"), S("xx")));
        auto sinMaterial = agregar(prueba::maquinaEnUso(S("sin-material")));
        // A blank code is no material, so this machine drops out. B-nombre below has no code but
        // does have a material name, and that is enough.
        sinMaterial->usoMaterialCodigo = S(" ");
        auto soloNombre = agregar(prueba::maquinaEnUso(S("B-nombre")));
        soloNombre->usoMaterialCodigo.clear();
        soloNombre->usoMaterial = S("PP H");
        auto sinMolde = agregar(prueba::maquinaEnUso(S("sin-molde")));
        sinMolde->usoMoldeCodigo = S(" ");
        // A machine that is not in use is left out, while D-parada shows that a pause does not
        // take a machine off the list.
        auto libre = agregar(prueba::maquinaEnUso(S("libre")));
        libre->enUso = false;
        auto parada = agregar(prueba::maquinaEnUso(S("D-parada")));
        parada->pausada = true;
        const MaquinasDelSelector s = maquinasDelSelector(hora(10, 0));
        QCOMPARE(nombres(s.operador), (QStringList{S("A-op"), S("B-nombre"), S("D-parada"), S("b-op")}));
        QCOMPARE(nombres(s.automaticas), (QStringList{S("C-auto"), S("Z-auto")}));

        // The dialog: rows in that order, the heading, the previous operator; Esc does not close it.
        QMainWindow ventana;
        ventana.setCentralWidget(new MyApp);
        ventana.resize(800, 900);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        bool listo = false;
        std::optional<QString> elegida;
        // A coroutine lambda reaches its captures through the lambda object, so correr is a named
        // local and not a temporary: it has to live until the task ends.
        auto correr = [&]() -> QCoro::Task<void> {
            elegida = co_await elegirMaquinaOperador();
            listo = true;
        };
        // The task is not awaited. It runs as far as the open dialog and suspends there, which
        // leaves this function free to press keys and click.
        correr();
        QTRY_COMPARE(capaDialogosKey->abiertos().size(), 1);
        Dialogo* d = capaDialogosKey->abiertos().constFirst();
        QStringList filas;
        for (QPushButton* b : d->findChildren<QPushButton*>(S("filaMaquina"))) filas << b->property("maquina").toString();
        QCOMPARE(filas, (QStringList{S("A-op"), S("B-nombre"), S("D-parada"), S("b-op"), S("C-auto"), S("Z-auto")}));
        QVERIFY(d->findChild<QLabel*>(S("tituloAutomaticas")));
        // A-op is the one offered machine with an operator from another shift, hence a single
        // label.
        const auto anteriores = d->findChildren<QLabel*>(S("operadorAnterior"));
        QCOMPARE(anteriores.size(), 1);
        QCOMPARE(anteriores[0]->text(), S("Previous operator: luis · Shift change"));
        QTest::keyClick(capaDialogosKey->focusWidget(), Qt::Key_Escape);
        // Gives the event loop time to act on Esc; checked at once, listo could be false even with
        // the dialog about to close.
        QTest::qWait(50);
        QVERIFY(!listo);
        QTest::mouseClick(d->findChildren<QPushButton*>(S("filaMaquina")).at(1), Qt::LeftButton);
        QTRY_VERIFY(listo);
        QCOMPARE(elegida, std::optional<QString>(S("B-nombre")));
    }

    // The event is "cambio" only when somebody else held the machine. Registering again after
    // one's own earlier shift gives "registro", as on a free machine.
    void registroDesdeSelector_data() {
        QTest::addColumn<QString>("rol");
        QTest::addColumn<bool>("automatica");
        QTest::addColumn<QString>("antes"); // operator before
        QTest::addColumn<QString>("evento"); // "" nothing happens
        QTest::newRow("free machine") << S("Operator") << false << S("") << S("registro");
        QTest::newRow("from another operator") << S("Operator") << false << S("luis") << S("cambio");
        QTest::newRow("himself, earlier shift") << S("Operator") << false << S("ana") << S("registro");
        QTest::newRow("automatic") << S("Operator") << true << S("") << S("registro");
        QTest::newRow("not an operator") << S("Admin") << false << S("") << S("");
    }
    void registroDesdeSelector() {
        QFETCH(QString, rol);
        QFETCH(bool, automatica);
        QFETCH(QString, antes);
        QFETCH(QString, evento);
        auto m = agregar(prueba::maquinaEnUso(S("M1"), automatica, antes, antes.isEmpty() ? S("") : iso(20, 0, 4)));
        auto u = std::make_shared<Usuario>(prueba::usuario(S("ana"), S("x"), rol, S("M0")));
        // The result tells whether a paused machine was resumed, not whether the operator was
        // registered. Nothing is paused here, so it is false in every row.
        QVERIFY(!registrarOperadorDesdePicker76(*m, *u));
        if (evento.isEmpty()) {
            QCOMPARE(m->operadorActual, antes);
            QVERIFY(listaEventosOperador.isEmpty());
            QVERIFY(m_e.escrituras.isEmpty());
            return;
        }
        QCOMPARE(m->operadorActual, S("ana"));
        QCOMPARE(m->operadorDesde, escribirIso(FechaHora::ahora()));
        QCOMPARE(listaEventosOperador.size(), 1);
        QCOMPARE(listaEventosOperador[0]->evento, evento);
        QCOMPARE(listaEventosOperador[0]->hechoPor, S("ana"));
        // An automatic machine is not remembered as the user's last one: M0 stays and no write of
        // the user is expected.
        QCOMPARE(u->ultimaMaquina, automatica ? S("M0") : S("M1"));
        QStringList esperadas{S("+maquinas/M1"), S("+eventosOperador/")};
        if (!automatica) esperadas << S("+usuarios/ana");
        QCOMPARE(m_e.escrituras.size(), esperadas.size());
        // Compared by beginning, since the event's id after the slash is not known beforehand.
        for (int i = 0; i < esperadas.size(); ++i) QVERIFY(m_e.escrituras[i].startsWith(esperadas[i]));
    }

    // No mould is added: the reason "Mold damaged" is enough to resume the machine, and the call
    // then returns true.
    void registroReactiva() {
        auto m = agregar(prueba::maquinaEnUso(S("M1")));
        m->pausada = true;
        m->pausaMotivo = S("Mold damaged");
        auto u = prueba::cuenta(S("ana"), S("Operator"));
        QVERIFY(registrarOperadorDesdePicker76(*m, *u));
        QVERIFY(!m->pausada);
    }
};

// Supplies a main with a QApplication, which the dialog needs. The include after it is required
// because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestMachines)
#include "test_machines.moc"
