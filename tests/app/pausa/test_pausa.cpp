// The short pause of a machine in use and the waiting state of a machine that is not running,
// driven through the machine detail screen: what each dialog stores, what it refuses, the lock
// of automatic machines, and that no other field of the machine changes.

#include <app/login/entorno.h>

#include <machines/accionesmaquina.h>
#include <machines/detallemaquina.h>
#include <machines/pausa.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

using prueba::boton;
using prueba::dialogoAbierto;
using prueba::Entorno;

namespace {

// Decodes as UTF-8, so the byte order mark and the no-break space written as escapes in the data
// rows reach the dialogs as single characters. An empty literal gives an empty string, which
// compares equal to a field that was not set.
QString S(const char* s) {
    return QString::fromUtf8(s);
}

// The stored keys whose values differ between two forms of a machine.
QStringList cambiados(const Maquina& antes, const Maquina& despues) {
    // Both machines are compared in the form the store receives, so a difference shows up here
    // when it reaches a stored key. A member that _maqMap leaves out would go unnoticed.
    const docstore::Map a = Nube::_maqMap(antes);
    const docstore::Map d = Nube::_maqMap(despues);
    QStringList r;
    // The result keeps the order of keys(), and QCOMPARE on lists is sensitive to order. That is
    // why the cases expect pausaCorta, pausaCortaMotivo, pausaCortaDesde, which is not
    // alphabetical.
    for (const QString& k : d.keys())
        if (!a.contains(k) || a.value(k) != d.value(k)) r << k;
    // Keys that disappeared are added last; without this loop an action that drops a key from the
    // stored form would pass as no change.
    for (const QString& k : a.keys())
        if (!d.contains(k)) r << k;
    return r;
}

// A machine in use with a run, an operator and leftovers of every other state.
std::shared_ptr<Maquina> enUso(const QString& nombre) {
    // The operator "luis" matters beyond filling the field: the candado rows compare the signed-in
    // name with it to decide who counts as the watcher.
    auto m =
        std::make_shared<Maquina>(prueba::maquinaEnUso(nombre, false, S("luis"), S("2024-03-05T06:00:00")));
    m->usoCliente = S("ACME");
    m->usoPiezas = 1000;
    m->usoDesde = S("2024-03-04 08:00 AM");
    // A reason, note and time of waiting on a running machine are stale on purpose. They are in
    // place before a case takes its copy, so a pause that cleared or rewrote them would appear in
    // cambiados.
    m->esperaMotivo = S("No operator");
    m->esperaNota = S("left over");
    m->esperaDesde = S("2024-03-01 07:00 AM");
    // The list and the returned pointer share one object, so the case sees through its own pointer
    // what the screen does to the machine.
    listaMaquinas.append(m);
    return m;
}

// A machine that is not running, with leftovers of a stop and of a short pause.
std::shared_ptr<Maquina> parada(const QString& nombre, const QString& motivo, const QString& nota) {
    // enUso keeps its default here, which is what makes the detail screen offer the waiting button
    // instead of the pause tile.
    auto m = std::make_shared<Maquina>();
    m->nombre = nombre;
    m->operadorAutorizado = S("eva");
    m->pausaMotivo = S("Mold damaged");
    m->pausaCortaMotivo = S("Lunch break");
    m->esperaMotivo = motivo;
    m->esperaNota = nota;
    // A time goes with a reason, so a machine without a reason starts with an empty esperaDesde.
    // The value is the same text as "antes" in espera_data, where the Cancel row expects it back.
    if (!motivo.isEmpty()) m->esperaDesde = S("2024-03-01 07:00 AM");
    listaMaquinas.append(m);
    return m;
}

// Times are stored as text in this 12-hour form, so a case recognises a fresh save by comparing
// the field with this string.
const QString kAhora = S("2024-03-05 10:00 AM"); // the fixed clock of every case

} // namespace

// Each case follows one path: a builder puts a machine in listaMaquinas, a copy of it is kept,
// abrir shows its detail screen, a real click on the action opens a dialog, and the dialog is
// found by object name and answered. The outcome is then read in two places: cambiados tells which
// stored keys differ from the copy, and m_e.escrituras lists the writes as "+collection/id". The
// clock, the language and the global lists are shared, so init resets the environment before every
// row.
class TestPausa : public QObject {
    Q_OBJECT

    Entorno m_e;
    // Created by the first abrir of a case and destroyed in cleanup; a second abrir in the same
    // case reuses it and pushes its screen above the earlier one.
    std::unique_ptr<QMainWindow> m_ventana;

    // The screen pushed above a plain screen, once it is shown.
    PantallaDetalleMaquina* abrir(std::shared_ptr<Maquina> m, const QString& nombre, const QString& rol) {
        if (!m_ventana && !prueba::abrirVentanaApp(m_ventana, 900, 1400)) return nullptr;
        // The pointer is moved into the screen, but callers pass a copy, so their own pointer
        // still refers to the same machine. A null result means that the window or the screen did
        // not appear, which is why the cases check it first.
        auto* p = new PantallaDetalleMaquina(std::move(m), prueba::cuenta(nombre, rol));
        return prueba::empujarPantalla(p) ? p : nullptr;
    }
    static Dialogo* esperarDialogo(const char* nombre) { return prueba::esperarDialogo(nombre); }
    // Buttons are found by their visible text, so the cases depend on the English set in init.
    static void pulsar(Dialogo* d, const QString& texto) { prueba::clic(d, texto); }

private Q_SLOTS:
    void initTestCase() {
        // Both start screens become empty widgets, so opening the window brings up no real start
        // screen. This has to be in place before the first abrir.
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
        MyApp::aplicarTema();
        // A failure here makes Qt Test skip the cases, which could not run without the
        // environment.
        QVERIFY(m_e.abrir());
    }
    void init() {
        m_e.reiniciar();
        nubeLista = true;
        idiomaActual = S("en");
    }
    void cleanup() {
        // The window goes first: it takes the screens and a dialog left open by a failed case with
        // it, while the environment they use is still up.
        m_ventana.reset();
        m_e.terminar();
    }
    void cleanupTestCase() { m_e.store.reset(); }

    // ---- the short pause

    void pausaCorta_data() {
        QTest::addColumn<int>("eleccion");     // index in the drop-down
        QTest::addColumn<QString>("escrito");  // the typed cause
        QTest::addColumn<QString>("guardado"); // the stored reason; empty: refused, then cancelled
        QTest::newRow("first reason as it opens") << 0 << S("") << S("Lunch break");
        QTest::newRow("another reason") << 3 << S("") << S("Short break");
        // Index 2 has a reason of its own, yet the typed text is the one stored: what is typed
        // wins over the choice, after its blanks and the tab are cut.
        QTest::newRow("typed over a reason") << 2 << S("  Mould change \t") << S("Mould change");
        QTest::newRow("typed with Other") << 4 << S(" Belt jammed ") << S("Belt jammed");
        // The byte order mark is not a space for QString::trimmed, so this row needs a wider trim
        // than that; the no-break space at the end has to go as well.
        QTest::newRow("typed cause with a BOM") << 1 << S("\uFEFFNozzle\u00A0") << S("Nozzle");
        // Index 4 is "Other", which is not a reason in itself. A no-break space counts as blank,
        // so nothing is left to store and the dialog refuses.
        QTest::newRow("Other with blanks only") << 4 << S("  \u00A0 ") << S("");
        QTest::newRow("Other with nothing typed") << 4 << S("") << S("");
    }
    void pausaCorta() {
        QFETCH(int, eleccion);
        QFETCH(QString, escrito);
        QFETCH(QString, guardado);
        auto m = enUso(S("M1"));
        // A copy by value, taken after the builder has set the leftovers and before the screen can
        // touch the machine.
        const Maquina antes = *m;
        PantallaDetalleMaquina* p = abrir(m, S("ana"), S("Editor"));
        // boton gives null for an action the screen does not offer, so this checks that exactly
        // one of the two opposite tiles is there.
        QVERIFY(p && p->boton(AccionMaquina::Pausar) && !p->boton(AccionMaquina::Reanudar));
        QTest::mouseClick(p->boton(AccionMaquina::Pausar), Qt::LeftButton);
        Dialogo* d = esperarDialogo("dialogoPausaCorta");
        QVERIFY(d);
        QCOMPARE(d->findChild<QLabel*>(S("tituloDialogo"))->text(), S("Pause M1"));
        auto* lista = d->findChild<QComboBox*>(S("listaMotivoPausa"));
        QCOMPARE(lista->currentText(), S("Lunch break"));
        // Five entries make index 4 the last one; the row numbers in the data rest on this count
        // and order.
        QCOMPARE(lista->count(), 5);
        lista->setCurrentIndex(eleccion);
        d->findChild<QLineEdit*>(S("campoCausaPausa"))->setText(escrito);
        pulsar(d, S("Pause"));

        if (guardado.isEmpty()) {
            QCOMPARE(d->error(), S("Write the cause, or pick one from the list"));
            // The same dialog object is still open, so the refusal kept what was typed instead of
            // closing and opening again.
            QCOMPARE(dialogoAbierto(S("dialogoPausaCorta")), d);
            pulsar(d, S("Cancel"));
            QTRY_VERIFY(!dialogoAbierto(S("dialogoPausaCorta")));
            // Leaves the event loop 20 ms for whatever the closed dialog might still resume;
            // without the pause a late change or write would come after the checks.
            QTest::qWait(20);
            QCOMPARE(cambiados(antes, *m), QStringList());
            QVERIFY(m_e.escrituras.isEmpty());
            return;
        }
        QTRY_VERIFY(m->pausaCorta);
        QVERIFY(!dialogoAbierto(S("dialogoPausaCorta")));
        QCOMPARE(m->pausaCortaMotivo, guardado);
        QCOMPARE(m->pausaCortaDesde, kAhora);
        QCOMPARE(cambiados(antes, *m),
                 (QStringList{S("pausaCorta"), S("pausaCortaMotivo"), S("pausaCortaDesde")}));
        // Compared before esperarEscrituras, because that call leaves a marker entry of its own in
        // the list. One pause is expected to write one document, once.
        QCOMPARE(m_e.escrituras, QStringList{S("+maquinas/M1")});
        m_e.esperarEscrituras();
        // Read back from the store, so the reason is known to have arrived there and not just in
        // memory.
        const auto doc = m_e.doc("maquinas", S("M1"));
        QVERIFY(doc);
        QCOMPARE(doc->value(S("pausaCortaMotivo")).toString(), guardado);
        // Redrawn: the tile now resumes it.
        QTRY_VERIFY(p->boton(AccionMaquina::Reanudar) && !p->boton(AccionMaquina::Pausar));
    }

    // Dismissed, or the screen gone while the dialog was open: nothing changes.
    void pausaCortaSinCambio_data() {
        QTest::addColumn<bool>("pantallaCerrada");
        QTest::newRow("dismissed") << false;
        QTest::newRow("screen closed meanwhile") << true;
    }
    void pausaCortaSinCambio() {
        QFETCH(bool, pantallaCerrada);
        auto m = enUso(S("M1"));
        const Maquina antes = *m;
        PantallaDetalleMaquina* p = abrir(m, S("ana"), S("Admin"));
        QVERIFY(p);
        QTest::mouseClick(p->boton(AccionMaquina::Pausar), Qt::LeftButton);
        Dialogo* d = esperarDialogo("dialogoPausaCorta");
        QVERIFY(d);
        if (pantallaCerrada) {
            // The detail screen is replaced while its dialog stays open. Pressing "Pause" then
            // answers with a valid reason, and still nothing may be stored, since the screen that
            // asked is no longer shown.
            navegador()->replaceAll(new QWidget);
            QTRY_VERIFY(!estaMostrada(p));
            pulsar(d, S("Pause"));
        } else {
            // The key goes to the dialog's parent widget, since dismissing with Escape is handled
            // there and not by the dialog's own fields.
            QTest::keyClick(d->parentWidget(), Qt::Key_Escape);
        }
        QTRY_VERIFY(!dialogoAbierto(S("dialogoPausaCorta")));
        QTest::qWait(20);
        QCOMPARE(cambiados(antes, *m), QStringList());
        QVERIFY(m_e.escrituras.isEmpty());
    }

    // Ending the short pause asks nothing. "Resume machine" ends it while the machine is not
    // stopped; on a machine both stopped and on a short pause the stop stays.
    void terminarPausaCorta_data() {
        QTest::addColumn<bool>("detenida");
        QTest::newRow("short pause only, from the tile") << false;
        QTest::newRow("also stopped") << true;
    }
    void terminarPausaCorta() {
        QFETCH(bool, detenida);
        auto m = enUso(S("M1"));
        // Started before the copy is taken, so ending it shows as a change in all three keys, from
        // their set values back to false and empty.
        iniciarPausaCorta(*m, S("Lunch break"), S("2024-03-05 09:00 AM"));
        if (detenida) {
            // The four fields of a stop are part of the copy as well. The expected list of changes
            // names none of them, which is how the case proves that the stop survives.
            m->pausada = true;
            m->pausaMotivo = S("Mold damaged");
            m->pausaDetalle = S("cracked");
            m->pausaDesde = S("2024-03-05 09:30 AM");
        }
        const Maquina antes = *m;
        PantallaDetalleMaquina* p = abrir(m, S("ana"), S("Editor"));
        QVERIFY(p && p->boton(AccionMaquina::Reanudar) && !p->boton(AccionMaquina::Pausar));
        // With a stop present the action is called directly, so that row checks what the method
        // itself does to a stopped machine; the other row goes through the tile as a user would.
        if (detenida)
            p->estado()._pausaRapida(m);
        else
            QTest::mouseClick(p->boton(AccionMaquina::Reanudar), Qt::LeftButton);
        QTRY_VERIFY(!m->pausaCorta);
        QVERIFY(m->pausaCortaMotivo.isEmpty() && m->pausaCortaDesde.isEmpty());
        QVERIFY(!dialogoAbierto(S("dialogoPausaCorta")));
        QCOMPARE(cambiados(antes, *m),
                 (QStringList{S("pausaCorta"), S("pausaCortaMotivo"), S("pausaCortaDesde")}));
        QCOMPARE(m_e.escrituras, QStringList{S("+maquinas/M1")});
        // The tile turns back into "Pausar" once the short pause is gone. The stopped row leaves
        // this out because its machine is still stopped.
        if (!detenida) QTRY_VERIFY(p->boton(AccionMaquina::Pausar) && !p->boton(AccionMaquina::Reanudar));
    }

    // An automatic machine: only its watcher (names compared trimmed, in any case) or an
    // administrator may start or end the short pause; anyone else sees the lock and nothing changes.
    void candado_data() {
        QTest::addColumn<bool>("enPausa");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("pasa");
        QTest::newRow("start, not the watcher") << false << S("ana") << false;
        QTest::newRow("end, not the watcher") << true << S("ana") << false;
        // " LUIS " matches the stored "luis" once the blanks are cut and case is ignored; the row
        // for the other direction uses "Luis".
        QTest::newRow("start, the watcher") << false << S(" LUIS ") << true;
        QTest::newRow("end, the watcher") << true << S("Luis") << true;
    }
    void candado() {
        QFETCH(bool, enPausa);
        QFETCH(QString, nombre);
        QFETCH(bool, pasa);
        auto m = enUso(S("M1"));
        m->modoTrabajo = S("automatica");
        if (enPausa) iniciarPausaCorta(*m, S("Short break"), S("2024-03-05 09:00 AM"));
        const Maquina antes = *m;
        PantallaDetalleMaquina* p = abrir(m, nombre, S("Editor"));
        QVERIFY(p);
        // The tile is offered to someone who may not use it too; the lock answers the tap instead
        // of hiding the action.
        QTest::mouseClick(p->boton(enPausa ? AccionMaquina::Reanudar : AccionMaquina::Pausar),
                          Qt::LeftButton);
        if (!pasa) {
            Dialogo* c = esperarDialogo("candadoAutomatica");
            QVERIFY(c);
            QVERIFY(!dialogoAbierto(S("dialogoPausaCorta")));
            pulsar(c, S("OK"));
            QTRY_VERIFY(!dialogoAbierto(S("candadoAutomatica")));
            QTest::qWait(20);
            // Accepting the lock must not lead on to the pause dialog, so its absence is checked
            // again after the wait.
            QVERIFY(!dialogoAbierto(S("dialogoPausaCorta")));
            QCOMPARE(cambiados(antes, *m), QStringList());
            QVERIFY(m_e.escrituras.isEmpty());
            return;
        }
        // Starting asks for a reason and is answered with the one preselected; ending has no
        // dialog to answer.
        if (!enPausa) pulsar(esperarDialogo("dialogoPausaCorta"), S("Pause"));
        QTRY_COMPARE(m->pausaCorta, !enPausa);
        QVERIFY(!dialogoAbierto(S("candadoAutomatica")));
        QCOMPARE(m_e.escrituras, QStringList{S("+maquinas/M1")});
    }

    // ---- the waiting state

    void espera_data() {
        QTest::addColumn<QString>("motivoGuardado");
        QTest::addColumn<QString>("notaGuardada");
        QTest::addColumn<QString>("abreCon"); // the reason chosen as the dialog opens
        QTest::addColumn<int>("eleccion");    // -1: left as it opens
        QTest::addColumn<QString>("nota");    // typed over the stored note; "=": left as it opens
        QTest::addColumn<QString>("pulsado");
        QTest::addColumn<QString>("motivo"); // stored afterwards
        QTest::addColumn<QString>("notaFinal");
        QTest::addColumn<QString>("desde");
        QTest::addColumn<QStringList>("cambia");
        const QStringList tres{S("esperaMotivo"), S("esperaNota"), S("esperaDesde")};
        const QString antes = S("2024-03-01 07:00 AM");
        QTest::newRow("set, note trimmed")
            << S("") << S("") << S("Waiting for order") << 2 << S("  boxes\u00A0") << S("Save")
            << S("Waiting for packaging") << S("boxes") << kAhora << tres;
        // The note was empty and stays empty, so its key is missing from the expected changes
        // while the reason and the time are there.
        QTest::newRow("set with an empty note")
            << S("") << S("") << S("Waiting for order") << -1 << S("=") << S("Save") << S("Waiting for order")
            << S("") << kAhora << QStringList{S("esperaMotivo"), S("esperaDesde")};
        QTest::newRow("note emptied")
            << S("No operator") << S("ask HR") << S("No operator") << -1 << S("   ") << S("Save")
            << S("No operator") << S("") << kAhora << QStringList{S("esperaNota"), S("esperaDesde")};
        // Saving without touching a field still restarts the time: from 2024-03-01 07:00 AM to the
        // fixed clock, as the one key that changes.
        QTest::newRow("known reason kept, note kept")
            << S("Machine under repair") << S("pump") << S("Machine under repair") << -1 << S("=")
            << S("Save") << S("Machine under repair") << S("pump") << kAhora << QStringList{S("esperaDesde")};
        // A stored reason that is not in the drop-down cannot be selected, so the dialog opens on
        // the first entry. Save stores that entry, although the user chose nothing.
        QTest::newRow("unknown stored reason replaced by Save")
            << S("Waiting for the boss") << S("n1") << S("Waiting for order") << -1 << S("=") << S("Save")
            << S("Waiting for order") << S("n1") << kAhora
            << QStringList{S("esperaMotivo"), S("esperaDesde")};
        QTest::newRow("unknown stored reason kept by Cancel")
            << S("Waiting for the boss") << S("n1") << S("Waiting for order") << 3 << S("x") << S("Cancel")
            << S("Waiting for the boss") << S("n1") << antes << QStringList();
        // The choice of index 1 and the typed "x" are pending when "Clear status" is pressed; both
        // are dropped and the three fields end empty.
        QTest::newRow("cleared") << S("Other") << S("mould trial") << S("Other") << 1 << S("x")
                                 << S("Clear status") << S("") << S("") << S("") << tres;
    }
    void espera() {
        QFETCH(QString, motivoGuardado);
        QFETCH(QString, notaGuardada);
        QFETCH(QString, abreCon);
        QFETCH(int, eleccion);
        QFETCH(QString, nota);
        QFETCH(QString, pulsado);
        QFETCH(QString, motivo);
        QFETCH(QString, notaFinal);
        QFETCH(QString, desde);
        QFETCH(QStringList, cambia);
        auto m = parada(S("M2"), motivoGuardado, notaGuardada);
        const Maquina antes = *m;
        PantallaDetalleMaquina* p = abrir(m, S("mario"), S("Mechanic"));
        QVERIFY(p && p->boton(AccionMaquina::Espera));
        QCOMPARE(p->boton(AccionMaquina::Espera)->text(),
                 motivoGuardado.isEmpty() ? S("Set waiting status") : S("Change waiting status"));
        QTest::mouseClick(p->boton(AccionMaquina::Espera), Qt::LeftButton);
        Dialogo* d = esperarDialogo("dialogoEspera");
        QVERIFY(d);
        QCOMPARE(d->findChild<QLabel*>(S("textoEspera"))->text(),
                 S("M2 is not running. What is it waiting for?"));
        auto* lista = d->findChild<QComboBox*>(S("listaMotivoEspera"));
        QCOMPARE(lista->count(), 6);
        QCOMPARE(lista->currentText(), abreCon);
        auto* campoNota = d->findChild<QLineEdit*>(S("campoNotaEspera"));
        QCOMPARE(campoNota->text(), notaGuardada);
        // "Clear status" only while the machine has a reason.
        QCOMPARE(boton(d, S("Clear status")) != nullptr, !motivoGuardado.isEmpty());
        // -1 is skipped and not passed on, because setCurrentIndex(-1) would empty the selection,
        // which is a different case covered by listaSinEleccion.
        if (eleccion >= 0) lista->setCurrentIndex(eleccion);
        // "=" stands for an untouched field, since an empty or blank note is itself something to
        // type.
        if (nota != S("=")) campoNota->setText(nota);
        pulsar(d, pulsado);
        QTRY_VERIFY(!dialogoAbierto(S("dialogoEspera")));
        QTest::qWait(20);
        QCOMPARE(m->esperaMotivo, motivo);
        QCOMPARE(m->esperaNota, notaFinal);
        QCOMPARE(m->esperaDesde, desde);
        QCOMPARE(cambiados(antes, *m), cambia);
        // Clearing counts as a save with one write; Cancel writes nothing.
        QCOMPARE(m_e.escrituras, pulsado == S("Cancel") ? QStringList() : QStringList{S("+maquinas/M2")});
        // Redrawn: the button follows the reason.
        QTRY_COMPARE(p->boton(AccionMaquina::Espera)->text(),
                     motivo.isEmpty() ? S("Set waiting status") : S("Change waiting status"));
    }

    // Saved twice with the same reason: the time is the second save's.
    void esperaGuardadaDosVeces() {
        auto m = parada(S("M3"), S(""), S(""));
        PantallaDetalleMaquina* p = abrir(m, S("ana"), S("Editor"));
        QVERIFY(p);
        for (const QString& cuando : {kAhora, S("2024-03-05 01:25 PM")}) {
            QTest::mouseClick(p->boton(AccionMaquina::Espera), Qt::LeftButton);
            Dialogo* d = esperarDialogo("dialogoEspera");
            QVERIFY(d);
            d->findChild<QComboBox*>(S("listaMotivoEspera"))->setCurrentIndex(1);
            pulsar(d, S("Save"));
            QTRY_COMPARE(m->esperaDesde, cuando);
            QCOMPARE(m->esperaMotivo, S("Waiting for material"));
            // Moves the clock 3 h 25 min, 12,300,000 ms, after a save: 10:00 AM becomes the 01:25
            // PM expected in the second round.
            reloj::avanzarPrueba((3 * 60 + 25) * 60 * 1000);
        }
        QCOMPARE(m_e.escrituras, (QStringList{S("+maquinas/M3"), S("+maquinas/M3")}));
    }

    // A drop-down left without a choice keeps the last one: the first reason for the short
    // pause, the current choice for the waiting state.
    void listaSinEleccion() {
        auto m = enUso(S("M1"));
        PantallaDetalleMaquina* p = abrir(m, S("ana"), S("Editor"));
        QVERIFY(p);
        QTest::mouseClick(p->boton(AccionMaquina::Pausar), Qt::LeftButton);
        Dialogo* d = esperarDialogo("dialogoPausaCorta");
        QVERIFY(d);
        d->findChild<QComboBox*>(S("listaMotivoPausa"))->setCurrentIndex(4);
        // Index 4 is chosen before the choice is removed, so the two fallbacks can be told apart:
        // here the result is entry 0, while the waiting dialog below keeps entry 4, "No operator".
        d->findChild<QComboBox*>(S("listaMotivoPausa"))->setCurrentIndex(-1);
        pulsar(d, S("Pause"));
        QTRY_COMPARE(m->pausaCortaMotivo, S("Lunch break"));

        auto libre = parada(S("M2"), S(""), S(""));
        // The second screen goes above the first in the same window; p and d are pointed at the
        // new screen and dialog before they are used again.
        p = abrir(libre, S("ana"), S("Editor"));
        QVERIFY(p);
        QTest::mouseClick(p->boton(AccionMaquina::Espera), Qt::LeftButton);
        d = esperarDialogo("dialogoEspera");
        QVERIFY(d);
        d->findChild<QComboBox*>(S("listaMotivoEspera"))->setCurrentIndex(4);
        d->findChild<QComboBox*>(S("listaMotivoEspera"))->setCurrentIndex(-1);
        pulsar(d, S("Save"));
        QTRY_COMPARE(libre->esperaMotivo, S("No operator"));
    }
};

// Runs the cases under a QApplication, which the widgets need. The .moc include after it is
// required because the class with Q_OBJECT is defined in a .cpp.
QTEST_MAIN(TestPausa)
#include "test_pausa.moc"
