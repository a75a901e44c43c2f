// The correction of a saved shift record: the checks of the typed values and the record they
// give, the form by role, the confirmed update with its edit log entry, the form held open while
// the update runs, and the log entry written when the screen is gone before the store answers.

#include <app/login/entorno.h>

#include <machines/correccionturno.h>
#include <machines/detallemaquina.h>
#include <machines/formulariocorreccion.h>
#include <model/formato.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>

#include <QCoro/QCoroTimer>

using prueba::dialogoAbierto;
using prueba::Entorno;

namespace {

QString S(const char* s) {
    return QString::fromUtf8(s);
}

// The figures square: 100 shots x 2 cavities = 200 = 195 accepted + 5 scrap. Rows that change one
// value therefore fail for that value alone. The document id lets the form open without anything
// saved in the store.
RegistroProduccion registroBase() {
    RegistroProduccion r;
    r.fechaHora = FechaHora::local(2024, 3, 5, 6, 0);
    r.maquina = S("M-7");
    r.orden = S("100");
    r.moldeCodigo = S("MO0001");
    r.materialCodigo = S("PP-1");
    r.shots = 100;
    r.disparoGramos = 45.36;
    r.cavidades = 2;
    r.piezas = 195;
    r.scrap = 5;
    r.usuario = S("ana");
    r.turno = S("1st");
    r.registradoEn = FechaHora::local(2024, 3, 5, 14, 0);
    r.operador = S("ana");
    r.razonScrap = S("flash");
    r.horaInicio = S("06:00");
    r.horaFin = S("14:00");
    r.docId = S("reg-1");
    return r;
}

// Starts from the inputs as the form prefills them and overwrites the named ones, so a row lists
// just its differences. "shots=;piezas=" empties two inputs; an empty text changes nothing.
EntradaCorreccion conCambio(const QString& campo) {
    EntradaCorreccion e = entradaDeRegistro(registroBase());
    // The map points into e, so it is good only inside this function. A new input has to be added
    // here before a row can name it.
    const QMap<QString, QString*> campos{
        {S("turno"), &e.turno},       {S("fecha"), &e.fecha},   {S("inicio"), &e.inicio},
        {S("fin"), &e.fin},           {S("operador"), &e.operador}, {S("shots"), &e.shots},
        {S("piezas"), &e.piezas},     {S("scrap"), &e.scrap},   {S("razon"), &e.razonScrap},
        {S("disparo"), &e.disparo},   {S("cavidades"), &e.cavidades},
    };
    for (const QString& par : campo.split(u';')) {
        const QString nombre = par.section(u'=', 0, 0);
        // A name missing from the map is skipped without a failure, so a misspelt row would test
        // the prefilled inputs. The value is all that follows the first "=".
        if (campos.contains(nombre)) *campos.value(nombre) = par.section(u'=', 1);
    }
    return e;
}

// Looked up again on every call and null when the form is not open, so the tests can wait for it
// to appear or go without holding a pointer to a deleted dialog.
Dialogo* formulario() {
    return dialogoAbierto(S("formularioCorreccion"));
}
// Gives null without a form. The tests use the result directly, so they wait for formulario()
// first.
QLineEdit* campo(const char* nombre) {
    return formulario() ? formulario()->findChild<QLineEdit*>(S(nombre)) : nullptr;
}
QPushButton* boton(Dialogo* d, const char* nombre) {
    return d ? d->findChild<QPushButton*>(S(nombre)) : nullptr;
}

} // namespace

// Drives the correction from the typed values to the stored document. The tests share one store
// environment and one window; init() and cleanup() put the lists, the dialogs and the read-back
// hook back between tests. Tests of the form start editarTurnoProduccion(), work the dialogs by
// object name while the task is suspended, and then wait for its result: true when corrected,
// false when not.
class TestCorreccion : public QObject {
    Q_OBJECT

    Entorno m_e;
    // Built by the first init() and kept for the whole run; each test gets an empty screen in it
    // instead of a new window.
    std::unique_ptr<QMainWindow> m_ventana;
    bool m_retener = false; // the update's read-back waits while set
    // Counts the read-backs begun, so a test can tell that the update has reached the point where
    // it is held.
    int m_lecturas = 0;

    bool abrirVentana() { return prueba::abrirVentanaApp(m_ventana, 900, 1400); }
    std::shared_ptr<Usuario> usuario(const QString& rol) { return prueba::cuenta(S("jefe"), rol); }
    // The record saved in the store and held in the list, as a registration leaves it.
    std::shared_ptr<RegistroProduccion> guardado() {
        auto r = std::make_shared<RegistroProduccion>(registroBase());
        // Without an id the record is saved as a new one, and the save leaves the new document id
        // in r, which the tests then use to find it in the store.
        r->docId.clear();
        if (!QCoro::waitFor(Nube::guardarProduccionVerificado(r))) return nullptr;
        // The list holds this very object, not a copy. That is how a test can tell whether the
        // correction replaced the record or changed it in place.
        produccion.append(r);
        // Forgets the writes of the preparation, so that a test counts just those of the
        // correction.
        m_e.escrituras.clear();
        return r;
    }
    // Holds the update's read-back until m_retener is cleared.
    void retenerLecturas() {
        m_retener = true;
        // The wait is a repeated short sleep in a coroutine, so the event loop keeps running and
        // the form can still receive clicks and keys. The lambda reads m_retener through this, so
        // a test clears the flag and lets the update finish before cleanup() removes the hook.
        Nube::_antesDeLeerPrueba = [this](int) -> QCoro::Task<> {
            ++m_lecturas;
            while (m_retener) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        };
    }
    // DRAVONT_ARTIFACTS has to be a string literal, as it is joined to "/" at compile time. A
    // failed save marks the test as failed but returns from this helper alone; the caller goes on.
    void captura(QWidget* w, const QString& nombre) {
        QDir().mkpath(S(DRAVONT_ARTIFACTS));
        QVERIFY(w->grab().save(S(DRAVONT_ARTIFACTS "/") + nombre));
    }

private Q_SLOTS:
    void initTestCase() {
        // A failure here makes Qt Test skip all the tests, which could not run without the store.
        QVERIFY(m_e.abrir());
        MyApp::aplicarTema();
        // Empty widgets stand in for the start screens, so moving to the start does not build the
        // real ones.
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
    }
    void init() {
        m_e.reiniciar();
        // The tests compare messages and button texts in English.
        idiomaActual = S("en");
        nubeLista = true;
        m_retener = false;
        m_lecturas = 0;
        QVERIFY(m_ventana || abrirVentana());
        // Drops whatever screen the previous test left in the shared window.
        navegador()->replaceAll(new QWidget);
    }
    // Runs after a failed test too, so it takes nothing for granted. The hold is released first,
    // since an update still waiting could not end; then the dialogs close, and the event loop gets
    // a turn to finish what that started before the environment is ended.
    void cleanup() {
        m_retener = false;
        Nube::_antesDeLeerPrueba = nullptr;
        cerrarTodosLosDialogos();
        QTest::qWait(0);
        m_e.terminar();
    }
    void cleanupTestCase() { m_ventana.reset(); }

    // ---- the checks, in their order, and the record they give

    void comprobaciones_data() {
        // An empty error means the input is accepted, and then the third column is compared. The
        // row names say which rule each one covers.
        QTest::addColumn<QString>("cambios"); // name=value;name=value
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("fecha");   // the corrected fechaHora, when accepted
        QTest::newRow("as prefilled") << S("") << S("") << S("2024-03-05 06:00");
        QTest::newRow("shots empty") << S("shots=") << S("Enter the shots of the shift") << S("");
        QTest::newRow("shots zero") << S("shots=0") << S("Enter the shots of the shift") << S("");
        QTest::newRow("shots not whole") << S("shots=1.5") << S("Enter the shots of the shift") << S("");
        // With two wrong inputs the message must be about the first one checked, so moving the
        // checks around in corregirRegistro() breaks this row.
        QTest::newRow("shots and pieces bad: shots first")
            << S("shots=;piezas=") << S("Enter the shots of the shift") << S("");
        // Empty and zero are different for accepted pieces: a shift may have produced none, but
        // the input has to say so. For shots zero is refused as well.
        QTest::newRow("accepted cleared") << S("piezas=") << S("Enter the accepted pieces") << S("");
        QTest::newRow("accepted 0") << S("piezas=0") << S("") << S("2024-03-05 06:00");
        QTest::newRow("scrap unreadable") << S("scrap=x") << S("Enter the scrap pieces") << S("");
        // The base record has 5 scrap pieces, so a cause is required, and blanks do not count as
        // one. With scrap 0 in the next row the empty cause passes.
        QTest::newRow("scrap without cause") << S("razon=  ") << S("Enter the reason for the scrap") << S("");
        QTest::newRow("no scrap, no cause") << S("scrap=0;razon=") << S("") << S("2024-03-05 06:00");
        QTest::newRow("negative weight")
            << S("disparo=-1") << S("Shot weight and cavities cannot be negative") << S("");
        QTest::newRow("negative cavities")
            << S("cavidades=-2") << S("Shot weight and cavities cannot be negative") << S("");
        QTest::newRow("date with slashes") << S("fecha=2025/02/10") << S("Enter the shift date (YYYY-MM-DD)") << S("");
        QTest::newRow("date of two parts") << S("fecha=2025-02") << S("Enter the shift date (YYYY-MM-DD)") << S("");
        // The form of the date is checked, but a day past the end of the month is carried over:
        // February 2025 has 28 days, so day 30 becomes 2 March.
        QTest::newRow("30 February carries over") << S("fecha=2025-02-30") << S("") << S("2025-03-02 06:00");
        // Months carry over in the same way: month 13 of 2024 is January 2025.
        QTest::newRow("month 13") << S("fecha=2024-13-01") << S("") << S("2025-01-01 06:00");
        QTest::newRow("29 February, leap year") << S("fecha=2024-02-29") << S("") << S("2024-02-29 06:00");
        // Hours end at 23 and minutes at 59. Unlike the date, the time does not carry over.
        QTest::newRow("start 24:00") << S("inicio=24:00") << S("Enter the start time (HH:MM)") << S("");
        QTest::newRow("start 10:60") << S("inicio=10:60") << S("Enter the start time (HH:MM)") << S("");
        QTest::newRow("start without colon") << S("inicio=0730") << S("Enter the start time (HH:MM)") << S("");
        // Blanks around the time are ignored, and the start typed becomes the time of fechaHora,
        // which moves from 06:00 to 07:30.
        QTest::newRow("start 07:30") << S("inicio= 07:30 ") << S("") << S("2024-03-05 07:30");
    }
    void comprobaciones() {
        QFETCH(QString, cambios);
        QFETCH(QString, error);
        QFETCH(QString, fecha);
        const ResultadoCorreccion r = corregirRegistro(registroBase(), conCambio(cambios));
        QCOMPARE(r.error, error);
        // There is either an error or a record, not both and not neither. The form can rely on
        // that when it decides whether to save.
        QCOMPARE(r.registro.has_value(), error.isEmpty());
        if (!r.registro) return;
        const CamposFecha f = camposDe(r.registro->fechaHora);
        // Padded to two digits by hand, so month 3 reads "03" as in the rows.
        QCOMPARE(QStringLiteral("%1-%2-%3 %4:%5")
                     .arg(f.anio)
                     .arg(f.mes, 2, 10, QLatin1Char('0'))
                     .arg(f.dia, 2, 10, QLatin1Char('0'))
                     .arg(f.hora, 2, 10, QLatin1Char('0'))
                     .arg(f.minuto, 2, 10, QLatin1Char('0')),
                 fecha);
    }

    // What the corrected record takes from the inputs and what it keeps of the original.
    void registroCorregido() {
        const RegistroProduccion o = registroBase();
        EntradaCorreccion e = entradaDeRegistro(o);
        e.turno = S("2nd");
        e.operador = S("  ");
        e.shots = S("120");
        e.piezas = S("230.5");
        e.scrap = S("7");
        e.razonScrap = S(" short shot ");
        // An empty weight or cavities is accepted and saved as 0, unlike shots and pieces. Without
        // a weight the consumption is 0 as well.
        e.disparo = S("");
        e.cavidades = S("");
        e.fin = S(" 15:00 ");
        const ResultadoCorreccion r = corregirRegistro(o, e);
        QVERIFY(r.registro);
        const RegistroProduccion& c = *r.registro;
        QCOMPARE(c.shots, 120);
        QCOMPARE(c.piezas, 230.5);
        QCOMPARE(c.scrap, 7.0);
        QCOMPARE(c.disparoGramos, 0.0);
        QCOMPARE(c.cavidades, 0);
        QCOMPARE(c.consumidoLb, 0.0);
        QCOMPARE(c.turno, S("2nd"));
        QCOMPARE(c.operador, QString()); // cleared: no fallback to the signed-in user
        QCOMPARE(c.razonScrap, S("short shot"));
        QCOMPARE(c.horaFin, S("15:00"));
        // From here on, what the form does not offer: the identity of the record, who registered
        // it and when, and its machine, order, mold and material stay as they were.
        QCOMPARE(c.docId, o.docId);
        QCOMPARE(c.usuario, o.usuario);
        QCOMPARE(c.registradoEn, o.registradoEn);
        QCOMPARE(c.maquina, o.maquina);
        QCOMPARE(c.orden, o.orden);
        QCOMPARE(c.moldeCodigo, o.moldeCodigo);
        QCOMPARE(c.materialCodigo, o.materialCodigo);
        e.disparo = S("45.3592");
        // Consumption is worked out again from the inputs: 120 shots x 45.3592 g = 5443.104 g, and
        // at 453.592 g to the pound that is 12 lb.
        QCOMPARE(corregirRegistro(o, e).registro->consumidoLb, 12.0);
    }

    void prefijadoTotalesYAviso() {
        RegistroProduccion o = registroBase();
        o.turno.clear();
        o.horaInicio.clear();
        o.disparoGramos = 0;
        o.cavidades = 0;
        o.fechaHora = FechaHora::local(2024, 3, 5, 6, 5);
        EntradaCorreccion e = entradaDeRegistro(o);
        // A record saved without a shift or a start still gives a filled form: the shift reads 1st
        // and the start comes from fechaHora, 06:05. Zero weight and cavities appear as empty
        // inputs, not as "0".
        QCOMPARE(e.turno, S("1st"));
        QCOMPARE(e.fecha, S("2024-03-05"));
        QCOMPARE(e.inicio, S("06:05"));
        QCOMPARE(e.disparo, QString());
        QCOMPARE(e.cavidades, QString());
        QCOMPARE(e.piezas, S("195"));
        QCOMPARE(avisoDescuadreCorreccion(e), QString()); // no cavities: always squares

        e.shots = S("100");
        e.cavidades = S("2");
        e.piezas = S("190");
        e.scrap = S("5");
        e.disparo = S("45.3592");
        // 100 shots x 45.3592 g = 4535.92 g, which is 10.00 lb.
        QCOMPARE(lineaTotalesCorreccion(e), S("= 190 good pieces - 10.00 lb of material"));
        // 190 + 5 = 195 against 100 x 2 = 200. It is a warning and not an error: the correction
        // can still be saved.
        QCOMPARE(avisoDescuadreCorreccion(e),
                 S("⚠ Accepted + scrap (195) do not match shots x cavities (200). It will be saved as written, "
                   "with the review alert."));
        e.piezas = S("195");
        QCOMPARE(avisoDescuadreCorreccion(e), QString());
        // The totals line is worked out while the user types, so shots that cannot be read count
        // as zero there. Refusing them is left to corregirRegistro().
        e.shots = S("abc");
        QCOMPARE(lineaTotalesCorreccion(e), S("= 195 good pieces - 0.00 lb of material"));
    }

    // ---- the form

    void turnoYFechaPorRol_data() {
        QTest::addColumn<QString>("rol");
        QTest::addColumn<bool>("cambia");
        QTest::newRow("Super Admin") << S("Super Admin") << true;
        QTest::newRow("Admin") << S("Admin") << true;
        QTest::newRow("Editor") << S("Editor") << false;
    }
    // Checks the rule and the form together: the role decides whether shift and date can be
    // changed, while the start time stays open to all three. The note that explains the lock
    // appears just for the role that is locked out.
    void turnoYFechaPorRol() {
        QFETCH(QString, rol);
        QFETCH(bool, cambia);
        QCOMPARE(puedeCambiarTurnoYFecha(*usuario(rol)), cambia);
        auto r = std::make_shared<RegistroProduccion>(registroBase());
        // The task is suspended while the form is open. It has to be kept and waited for at the
        // end, which also shows that Cancel gives false.
        auto tarea = editarTurnoProduccion(m_ventana.get(), usuario(rol), r);
        QTRY_VERIFY(formulario());
        QCOMPARE(formulario()->findChild<QComboBox*>(S("selectorTurno"))->isEnabled(), cambia);
        QCOMPARE(campo("campoFecha")->isEnabled(), cambia);
        QVERIFY(campo("campoInicio")->isEnabled());
        QCOMPARE(formulario()->findChild<QLabel*>(S("notaTurnoFecha")) != nullptr, !cambia);
        if (!cambia) captura(m_ventana.get(), S("correccion-editor.png"));
        boton(formulario(), "botonCancelar")->click();
        QVERIFY(!QCoro::waitFor(std::move(tarea)));
    }

    // No right: false at once; no document id: the message, false; nothing written.
    void sinDerechoOSinNube() {
        auto r = std::make_shared<RegistroProduccion>(registroBase());
        QVERIFY(!QCoro::waitFor(editarTurnoProduccion(m_ventana.get(), usuario(S("Operator")), r)));
        // The refusal for lack of rights shows no message, unlike the one for a missing document
        // id that follows.
        QVERIFY(capaDialogosKey->abiertos().isEmpty());
        r->docId.clear();
        auto tarea = editarTurnoProduccion(m_ventana.get(), usuario(S("Editor")), r);
        QTRY_VERIFY(dialogoAbierto(S("turnoSinNube")));
        boton(dialogoAbierto(S("turnoSinNube")), "")->click();
        QVERIFY(!QCoro::waitFor(std::move(tarea)));
        QVERIFY(m_e.escrituras.isEmpty());
    }

    // An editor moves the start from 06:00 to 07:30: the stored record is updated in place and
    // confirmed, the list holds the new record, and the log entry carries both records.
    void actualizacionYEntradaDelRegistro() {
        const std::shared_ptr<RegistroProduccion> r = guardado();
        QVERIFY(r);
        // Changed in memory after the save, so the record in the list has no shift while the
        // stored document says 1st. The form prefills 1st, and the corrected record gets it.
        r->turno.clear(); // saved with 1st
        auto tarea = editarTurnoProduccion(m_ventana.get(), usuario(S("Editor")), r);
        QTRY_VERIFY(formulario());
        campo("campoInicio")->setText(S("07:30"));
        campo("campoScrap")->setText(S("abc"));
        boton(formulario(), "botonGuardar")->click();
        // Compared right after the click, without waiting: the inputs are checked before anything
        // is sent, so the error is already there and no write was made.
        QCOMPARE(formulario()->error(), S("Enter the scrap pieces"));
        QVERIFY(m_e.escrituras.isEmpty());
        campo("campoScrap")->setText(S("5"));
        boton(formulario(), "botonGuardar")->click();
        QTRY_VERIFY(dialogoAbierto(S("turnoCorregido")));
        QStringList lineas;
        // The labels are collected in no particular order; the checks ask for whole lines and not
        // for their position.
        for (QLabel* l : dialogoAbierto(S("turnoCorregido"))->findChildren<QLabel*>()) lineas << l->text();
        QVERIFY(lineas.contains(S("Machine: M-7")));
        QVERIFY(lineas.contains(S("Shift: 1st")));
        QVERIFY(lineas.contains(S("Shots: 100")));
        QVERIFY(lineas.contains(S("Good pieces: 195")));
        boton(dialogoAbierto(S("turnoCorregido")), "")->click();
        QVERIFY(QCoro::waitFor(std::move(tarea)));

        // The record passed in is untouched; the list holds the corrected one in its place.
        QCOMPARE(r->horaInicio, S("06:00"));
        QCOMPARE(produccion.size(), 1);
        const std::shared_ptr<RegistroProduccion> c = produccion.first();
        // The correction puts a new object in the list. Anyone still holding the old pointer keeps
        // the values from before, which the log entry needs.
        QVERIFY(c != r);
        QCOMPARE(c->docId, r->docId);
        QCOMPARE(c->horaInicio, S("07:30"));
        QCOMPARE(c->fechaHora, FechaHora::local(2024, 3, 5, 7, 30));
        QCOMPARE(c->turno, S("1st"));

        // The writes may still be on their way when the task ends, so they are waited for before
        // they are counted.
        m_e.esperarEscrituras();
        QCOMPARE(m_e.escrituras.size(), 3);
        // The record is written first and its log entry second. An entry written before the record
        // was confirmed could describe a correction that did not happen. The third write is
        // counted but not looked into.
        QCOMPARE(m_e.escrituras.at(0), S("+produccion/") + r->docId);
        QVERIFY(m_e.escrituras.at(1).startsWith(S("+edicionesProduccion/")));
        const std::optional<docstore::Map> doc = m_e.doc("produccion", r->docId);
        QVERIFY(doc);
        QCOMPARE(doc->value(S("horaInicio")).toString(), S("07:30"));
        QCOMPARE(doc->value(S("turno")).toString(), S("1st"));

        QCOMPARE(edicionesTurnos.size(), 1);
        const EdicionTurno& e = *edicionesTurnos.first();
        QCOMPARE(e.docId, r->docId);
        QCOMPARE(e.maquina, S("M-7"));
        QCOMPARE(e.orden, S("100"));
        QCOMPARE(e.editadoPor, S("jefe"));
        // This exact comparison needs ahora() to give the same instant now as when the entry was
        // made.
        QCOMPARE(e.editadoEn, FechaHora::ahora());
        QCOMPARE(e.antes.horaInicio, S("06:00"));
        QCOMPARE(e.despues.horaInicio, S("07:30"));
        const QList<docstore::DocumentSnapshot> log = m_e.leer("edicionesProduccion");
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().data.value(S("editadoPor")).toString(), S("jefe"));
        QCOMPARE(log.first().data.value(S("docId")).toString(), r->docId);
        // The stored entry has both records complete, in the same form as the production
        // documents. r is compared as it stands now, with its shift cleared, so "antes" is the
        // record passed in and not the stored document.
        QCOMPARE(log.first().data.value(S("antes")).toMap(), Nube::_prodMap(*r));
        QCOMPARE(log.first().data.value(S("despues")).toMap(), Nube::_prodMap(*c));
    }

    // An update the store does not confirm: the cloud line, the inputs kept, nothing logged.
    void actualizacionNoConfirmada() {
        const std::shared_ptr<RegistroProduccion> r = guardado();
        QVERIFY(r);
        // Deletes the document directly in the store, while the list still has the record. The
        // update then has nothing to confirm against.
        QVERIFY(QCoro::waitFor(m_e.store->remove(docstore::Store::doc(m_e.col("produccion"), r->docId))).ok());
        auto tarea = editarTurnoProduccion(m_ventana.get(), usuario(S("Admin")), r);
        QTRY_VERIFY(formulario());
        campo("campoShots")->setText(S("120"));
        boton(formulario(), "botonGuardar")->click();
        QTRY_VERIFY(formulario()->error().startsWith(S("The save could NOT be confirmed in the cloud.")));
        QCOMPARE(campo("campoShots")->text(), S("120"));
        // The form has to leave its saving state after a failure, so that the user can try again
        // with the same inputs.
        QVERIFY(boton(formulario(), "botonGuardar")->isEnabled());
        QCOMPARE(boton(formulario(), "botonGuardar")->text(), S("Save shift"));
        // The same object as before, not an equal one: the list is not touched until the store
        // confirms.
        QCOMPARE(produccion.first(), r);
        QVERIFY(edicionesTurnos.isEmpty());
        boton(formulario(), "botonCancelar")->click();
        QVERIFY(!QCoro::waitFor(std::move(tarea)));
    }

    // Beside the form or Esc closes it, except while the update runs.
    void formularioRetenidoMientrasGuarda() {
        const std::shared_ptr<RegistroProduccion> r = guardado();
        QVERIFY(r);
        {
            // In its own block so that this first task is finished and gone before the second form
            // opens. It shows that Esc does close the form when no update is running; without
            // that, the check further down would prove little.
            auto tarea = editarTurnoProduccion(m_ventana.get(), usuario(S("Admin")), r);
            QTRY_VERIFY(formulario());
            QTest::keyClick(formulario()->parentWidget(), Qt::Key_Escape);
            QTRY_VERIFY(!formulario());
            QVERIFY(!QCoro::waitFor(std::move(tarea)));
        }
        // Set after guardado(), so that the hold and the count concern the update and not the save
        // that prepares the record.
        retenerLecturas();
        auto tarea = editarTurnoProduccion(m_ventana.get(), usuario(S("Admin")), r);
        QTRY_VERIFY(formulario());
        campo("campoShots")->setText(S("110"));
        boton(formulario(), "botonGuardar")->click();
        // From here the update is known to be under way and unable to finish, so the checks below
        // do not depend on timing.
        QTRY_VERIFY(m_lecturas > 0);
        QPushButton* guardar = boton(formulario(), "botonGuardar");
        QCOMPARE(guardar->text(), S("Saving..."));
        QVERIFY(!guardar->isEnabled());
        QVERIFY(!boton(formulario(), "botonCancelar")->isEnabled());
        QWidget* barrera = formulario()->parentWidget();
        // The form's parent covers the area around it, and a point near its corner falls beside
        // the form, where a click would normally close it.
        QTest::mouseClick(barrera, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClick(barrera, Qt::Key_Escape);
        // Gives a wrong closing time to take effect; checking at once could pass before the dialog
        // had gone.
        QTest::qWait(50);
        QVERIFY(formulario());
        captura(m_ventana.get(), S("correccion-guardando.png"));
        m_retener = false;
        QTRY_VERIFY(dialogoAbierto(S("turnoCorregido")));
        QVERIFY(!formulario());
        boton(dialogoAbierto(S("turnoCorregido")), "")->click();
        QVERIFY(QCoro::waitFor(std::move(tarea)));
        QCOMPARE(edicionesTurnos.size(), 1);
    }

    // From the machine screen's shift line; the screen and its dialogs are gone before the store
    // confirms: the list and the log still get the correction.
    void entradaTrasCerrarLaPantalla() {
        const std::shared_ptr<RegistroProduccion> r = guardado();
        QVERIFY(r);
        auto m = std::make_shared<Maquina>(prueba::maquinaEnUso(S("M-7")));
        listaMaquinas.append(m);
        auto* p = new PantallaDetalleMaquina(m, usuario(S("Editor")));
        navegador()->push(RutaAnimada(p));
        QTRY_VERIFY(navegador()->actual() == p && estaMostrada(p));
        // Turns null when the screen is deleted, so the test can wait for the real deletion and
        // not just for the screen to be out of sight.
        QPointer<PantallaDetalleMaquina> pantalla(p);
        const auto botones = p->findChildren<QToolButton*>(S("editarTurno"));
        // One saved record gives one shift line and so one edit button.
        QCOMPARE(botones.size(), 1);
        retenerLecturas();
        botones.first()->click();
        QTRY_VERIFY(formulario());
        campo("campoPiezas")->setText(S("180"));
        boton(formulario(), "botonGuardar")->click();
        // Closing has to come after the update was sent and before it is confirmed. Any earlier
        // and there would be no correction to finish.
        QTRY_VERIFY(m_lecturas > 0);
        cerrarTodosLosDialogos(); // as signing out does
        navegador()->replaceAll(new QWidget);
        QTRY_VERIFY(!pantalla);
        // Nothing is logged while the store has yet to answer, even though the screen is already
        // gone.
        QVERIFY(edicionesTurnos.isEmpty());
        m_retener = false;
        // After the release the correction ends by itself, so what remains of it must not use the
        // deleted screen. The test waits for the entry, as there is no task to wait for here: the
        // screen started it.
        QTRY_COMPARE(edicionesTurnos.size(), 1);
        QCOMPARE(edicionesTurnos.first()->despues.piezas, 180.0);
        QCOMPARE(produccion.first()->piezas, 180.0);
        QTRY_COMPARE(m_e.leer("edicionesProduccion").size(), 1);
        // With no screen left to show it on, the confirmation is left out, though the list and the
        // log are up to date.
        QVERIFY(!dialogoAbierto(S("turnoCorregido")));
    }
};

// This main creates a widget application, which the window and the dialogs need. The moc include
// after it is required because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestCorreccion)
#include "test_correccion.moc"
