/*
 * Tests the stock-in, the stock-out and the machine set-up at two levels. The first tests call the
 * rules directly: revisarSalida turns a form into an error, a question or checked values,
 * aplicarSalida turns the values into a movement, and leerMarcarEnUso with aplicarMontaje puts a
 * machine to work. The later ones open a window, start a dialog as a coroutine and press its
 * buttons through small helpers. Both levels judge the outcome by the global lists and by
 * m_e.escrituras, a log whose order is compared too. The expected figures start from the 100 lb
 * that init gives the material.
 */
#include <app/login/entorno.h>

#include <materials/configuracionsalida.h>
#include <materials/dialogosstock.h>
#include <materials/montajesalida.h>
#include <materials/reglasstock.h>
#include <model/formato.h>
#include <model/idorden.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

using prueba::boton;
using prueba::clic;
using prueba::Entorno;
using prueba::escribir;
using prueba::orden;

namespace {
QString S(const char* s) {
    return QString::fromUtf8(s);
}

// The mould goes into the global listaMoldes, where the rules look it up, without showing up in
// m_e.escrituras. The rack is R1 whatever the state, so tests can see whether a placement emptied
// it.
std::shared_ptr<Molde> molde(const QString& codigo, const QString& numero = {},
                             const QString& estado = S("In rack"), const QString& maquina = {}) {
    auto m = prueba::molde(codigo, estado, maquina, S("R1"));
    m->numeroMolde = numero;
    return m;
}

// An idle machine by default. The model "X-" plus the name and the capacity of 250 are there to be
// found again in a movement, which copies both from a registered machine.
std::shared_ptr<Maquina> maquina(const QString& nombre, bool enUso = false, const QString& orden = {},
                                 const QString& moldeCodigo = {}) {
    auto m = prueba::maquina(nombre, enUso, orden, moldeCodigo);
    m->modelo = S("X-") + nombre;
    m->capacidadToneladas = 250;
    return m;
}

// The written documents with the generated ids of added documents left out.
QStringList escrituras(const QStringList& e) {
    // Added movements and operator events are cut at the first slash, so "+movimientos/abc"
    // becomes "+movimientos". Other entries, such as "+moldes/MO1", keep their id, because the
    // tests predict those ids.
    QStringList r;
    for (const QString& w : e)
        r << (w.startsWith(S("+movimientos/")) || w.startsWith(S("+eventosOperador/")) ? w.section(u'/', 0, 0)
                                                                                       : w);
    return r;
}

// Builds a form as typed, all text. The type is left at its default, which the checks treat as a
// stock-out to a machine; transfer tests set tipo and destino afterwards. A requirement of "0"
// keeps the question about the order's requirement out of the way.
FormularioSalida salida(const QString& cantidad, const QString& maquina, const QString& molde,
                        const QString& orden = S("500"), const QString& requiere = S("0")) {
    FormularioSalida f;
    f.cantidad = cantidad;
    f.maquina = maquina;
    f.molde = molde;
    f.orden = orden;
    f.requiere = requiere;
    return f;
}

// State shared between a running coroutine and the test that waits for it. Both hold it through a
// shared_ptr, so it lives as long as either needs it. valor is filled by the running-or-paused
// question alone.
struct EnCurso {
    bool listo = false;
    bool valor = false;
};
} // namespace

// Qt Test runs the private slots without parameters as tests and calls init and cleanup around
// every data row, not just around every function. Rows therefore start from fresh data and can't
// lean on one another.
class TestStock : public QObject {
    Q_OBJECT
    Entorno m_e;
    // Stays null in the tests that call the rules directly; the dialog tests create it through
    // abrirVentana.
    std::unique_ptr<QMainWindow> m_ventana;
    // The same object is handed to the dialogs and kept here, so a test reads the new stock
    // straight from it after a save.
    std::shared_ptr<MaterialDravont> m_material;
    std::shared_ptr<Usuario> m_usuario;

    void abrirVentana() { QVERIFY(prueba::abrirVentanaApp(m_ventana, 800, 1000)); }
    // Waits for a dialog with this object name instead of expecting it at once, since dialogs open
    // from coroutines that go on in the event loop. Callers check the pointer before using it.
    static Dialogo* dialogo(const char* nombre) { return prueba::esperarDialogo(nombre); }
    void foto(const QString& nombre) {
        // DRAVONT_ARTIFACTS has to be a string literal, because it is joined to "/" at compile
        // time further down. The pictures are for looking at: no test compares them, and a failed
        // save does not fail the test.
        QDir().mkpath(S(DRAVONT_ARTIFACTS));
        QCoreApplication::processEvents(); // pending layout adjustments
        m_ventana->grab().save(S(DRAVONT_ARTIFACTS "/") + nombre);
    }
    // Starts the stock-out of the material; `r->listo` once its whole flow has ended.
    std::shared_ptr<EnCurso> salidaEnCurso() {
        auto r = std::make_shared<EnCurso>();
        // The lambda captures nothing and takes its shared pointers by value. Parameters are
        // copied into the coroutine frame and survive each suspension, while captures would live
        // in the lambda object, which is gone once this function returns.
        auto correr = [](std::shared_ptr<EnCurso> estado, std::shared_ptr<MaterialDravont> m,
                         std::shared_ptr<Usuario> u) -> QCoro::Task<void> {
            co_await dialogoSalida(m, u);
            estado->listo = true;
        };
        // The coroutine runs at once up to its first wait, so the dialog is already on its way
        // when this returns. The task is not kept; the end of the flow is seen through listo.
        correr(r, m_material, m_usuario);
        return r;
    }
    // The stock-out dialog filled for a machine and saved.
    void guardarSalida(const QString& cantidad, const QString& maq, const QString& mol, const QString& ord,
                       const QString& req) {
        Dialogo* d = dialogo("dialogoSalida");
        // A failed QVERIFY leaves this helper but not the test that called it, so the callers
        // check the dialog they expect next on their own.
        QVERIFY(d);
        escribir(d, "campoCantidad", cantidad);
        escribir(d, "campoMaquina", maq);
        escribir(d, "campoMolde", mol);
        escribir(d, "campoOrden", ord);
        escribir(d, "campoRequiere", req);
        // Save may lead to an error, a question, the set-up or the end of the flow. The helper
        // does not wait for any of them; that is up to the caller.
        clic(d, S("Save"));
    }
    // Milliseconds cut down from the microseconds of the program's clock, the same value new order
    // ids are built from. Tests compare it exactly with ids made earlier, which needs a clock that
    // stands still during a test.
    qint64 msAhora() const { return reloj::ahoraMicros() / 1000; }

private Q_SLOTS:
    void initTestCase() {
        // Both factories hand out bare widgets; no test in this class looks at what they show.
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
        MyApp::aplicarTema();
        QVERIFY(m_e.abrir());
    }
    void init() {
        // The environment is reset before the material is added to the global list. Tests count on
        // lists holding just their own data, for example movimientos.size() being 1 after one
        // save.
        m_e.reiniciar();
        nubeLista = true;
        idiomaActual = S("en");
        m_material = std::make_shared<MaterialDravont>();
        m_material->codigo = S("PP0001");
        m_material->nombre = S("PP");
        m_material->grado = S("H1");
        // The stock that the low-stock messages and the results are worked out from: 150 lb asked
        // is more than 100, and 20 lb taken leaves 80.
        m_material->cantidad = 100;
        materiales.append(m_material);
        m_usuario = std::make_shared<Usuario>(prueba::usuario(S("ana"), S("k"), S("Warehouse")));
    }
    void cleanup() {
        // The window goes first, with any dialogs still in it, and the environment they work on is
        // shut down after it.
        m_ventana.reset();
        m_e.terminar();
        idiomaActual = S("en");
    }
    // The store is opened once in initTestCase and shared by all tests, so it is let go here and
    // not in cleanup.
    void cleanupTestCase() { m_e.store.reset(); }

    // ---- reading the inputs

    void cantidades_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valida");
        QTest::addColumn<double>("valor");
        QTest::newRow("zero") << S("0") << false << 0.0;
        QTest::newRow("negative") << S("-1") << false << 0.0;
        QTest::newRow("no number") << S("abc") << false << 0.0;
        // A comma is refused instead of being read as a decimal point or a thousands mark, so
        // "12,5" can become neither 12.5 nor 125.
        QTest::newRow("decimal comma") << S("12,5") << false << 0.0;
        QTest::newRow("empty") << S("") << false << 0.0;
        QTest::newRow("blanks around") << S(" 12.5 ") << true << 12.5;
        QTest::newRow("infinity") << S("inf") << false << 0.0;
        QTest::newRow("not a number") << S("nan") << false << 0.0;
        // Beyond the range of a double, so it would read as infinity; it must be refused like
        // "inf".
        QTest::newRow("too large") << S("1e999") << false << 0.0;
        QTest::newRow("exponent") << S("2e1") << true << 20.0;
    }
    // The same reading for the stock-in, the stock-out and the transfer; the order
    // requirement refuses what does not read as a finite number with its own message.
    void cantidades() {
        QFETCH(QString, texto);
        QFETCH(bool, valida);
        QFETCH(double, valor);
        // An empty optional means the text is no usable quantity. Zero is refused in the same way,
        // so callers need no separate check for it.
        const std::optional<double> q = leerCantidadStock(texto);
        QCOMPARE(q.has_value(), valida);
        if (valida) QCOMPARE(*q, valor);

        // The valid rows, 12.5 and 20, lie below the 100 lb in stock. No low-stock question can
        // come up, and a row ends in either an error or values.
        for (const QString& tipo : {S("OUT"), S("TRANSFER")}) {
            FormularioSalida f = salida(texto, S("M1"), S("MO1"));
            f.tipo = tipo;
            f.destino = S("Plant 2");
            const RevisionSalida r = revisarSalida(f, {}, *m_material);
            QCOMPARE(r.error, valida ? QString() : S("Enter a valid quantity"));
            QCOMPARE(r.valores.has_value(), valida);

            // As the order requirement: zero and negatives pass, the rest is refused.
            f.cantidad = S("1");
            f.requiere = texto;
            // "0" and "-1" are invalid as a quantity but pass as a requirement, while "abc", "inf"
            // or an empty text fail in both places. The loop shows that a transfer refuses an
            // unreadable requirement too, although it asks nothing about its size.
            const bool requiereValida = texto == S("0") || texto == S("-1") || valida;
            const RevisionSalida rq = revisarSalida(f, {}, *m_material);
            QCOMPARE(rq.error, requiereValida ? QString() : S("Order requires (lb) is required"));
        }
    }

    // ---- checks of Save

    // A low-stock answer covers the quantity it was given for and any smaller one; a larger
    // quantity asks again. The same for the order's requirement.
    void stockBajo() {
        // The answers given so far. revisarSalida does not change them: it returns a question
        // whose siAcepta holds the answers as they would be after a yes, and the caller passes
        // those to the next check.
        ConfirmacionesSalida c;
        RevisionSalida r = revisarSalida(salida(S("150"), S("M1"), S("MO1")), c, *m_material);
        QVERIFY(r.pregunta);
        QCOMPARE(r.pregunta->titulo, S("Low stock"));
        QCOMPARE(r.pregunta->mensaje,
                 S("You are taking out 150 lb but only 100 lb are in stock. Continue anyway?"));
        QCOMPARE(r.pregunta->confirmar, S("Continue anyway"));
        QCOMPARE(r.pregunta->rechazo, S("Not enough stock"));
        // Accepting 150 lb records that quantity as the limit: 150 and 120 pass without a
        // question, 151 is above it and asks again.
        c = r.pregunta->siAcepta;
        QVERIFY(revisarSalida(salida(S("150"), S("M1"), S("MO1")), c, *m_material).valores);
        QVERIFY(revisarSalida(salida(S("120"), S("M1"), S("MO1")), c, *m_material).valores);
        r = revisarSalida(salida(S("151"), S("M1"), S("MO1")), c, *m_material);
        QVERIFY(r.pregunta);
        QCOMPARE(r.pregunta->mensaje,
                 S("You are taking out 151 lb but only 100 lb are in stock. Continue anyway?"));

        // Starting from no answers, 10 lb is well covered by the stock, so the question comes from
        // the requirement alone: 130.5 - 100 = 30.5 lb short. After a yes, 130.5 passes and 140
        // asks again.
        c = {};
        r = revisarSalida(salida(S("10"), S("M1"), S("MO1"), S("500"), S("130.5")), c, *m_material);
        QVERIFY(r.pregunta);
        QCOMPARE(r.pregunta->titulo, S("Low stock for this order"));
        QCOMPARE(r.pregunta->mensaje,
                 S("This order requires 130.5 lb but only 100 lb are in stock (30.5 lb short). "
                   "Continue anyway?"));
        QCOMPARE(r.pregunta->rechazo, S("Order requires more than the stock available"));
        c = r.pregunta->siAcepta;
        QVERIFY(
            revisarSalida(salida(S("10"), S("M1"), S("MO1"), S("500"), S("130.5")), c, *m_material).valores);
        QVERIFY(
            revisarSalida(salida(S("10"), S("M1"), S("MO1"), S("500"), S("140")), c, *m_material).pregunta);

        // A transfer never asks about the order's requirement, nor needs machine or mould.
        FormularioSalida t = salida(S("10"), S(""), S(""), S("500"), S("900"));
        // The requirement of 900 lb is far above the stock and still brings no question, because
        // of this type. The destination comes back trimmed.
        t.tipo = S("TRANSFER");
        t.destino = S(" Plant 2 ");
        r = revisarSalida(t, {}, *m_material);
        QVERIFY(r.valores);
        QCOMPARE(r.valores->destino, S("Plant 2"));
    }

    void refusals_data() {
        QTest::addColumn<QString>("idioma");
        QTest::addColumn<QString>("ocupada");
        QTest::addColumn<QString>("completada");
        QTest::addColumn<QString>("cancelada");
        QTest::newRow("en")
            << S("en")
            << S("Machine M2 is running order #77. Material cannot be delivered for order #500 until "
                 "that run is completed or the machine is released first.")
            << S("Order #600 is Completed and cannot receive material. Create a new order if this "
                 "work has to run again.")
            << S("Order #700 is Canceled and cannot receive material. Create a new order if this "
                 "work has to run again.");
        QTest::newRow("es")
            << S("es")
            << S("La máquina M2 corre la orden #77. No se puede entregar material para la orden #500 "
                 "sin completar esa corrida o liberar la máquina primero.")
            << S("La orden #600 está completada y no puede recibir material. Crea una orden nueva si "
                 "este trabajo tiene que correr de nuevo.")
            << S("La orden #700 está cancelada y no puede recibir material. Crea una orden nueva si "
                 "este trabajo tiene que correr de nuevo.");
    }
    // The two refusals with a Spanish form; the other messages stay English.
    void refusals() {
        QFETCH(QString, idioma);
        QFETCH(QString, ocupada);
        QFETCH(QString, completada);
        QFETCH(QString, cancelada);
        // Set before the checks run, because the message text is made in the current language at
        // that moment. cleanup puts it back to English for the next row.
        idiomaActual = idioma;
        // M2 runs an order other than the 500 being delivered, so it blocks the delivery. M3 runs
        // the same order, stored with blanks around it, so it must not.
        maquina(S("M2"), true, S("77"));
        maquina(S("M3"), true, S(" 500 "));
        orden(S("600"), S("Completed"));
        orden(S("700"), S("Canceled"));
        // The machine is typed as "m2" but the message says M2: the lookup ignores case and the
        // text uses the stored name.
        QCOMPARE(revisarSalida(salida(S("1"), S("m2"), S("MO1")), {}, *m_material).error, ocupada);
        // The same order number (trimmed, any case) passes.
        QVERIFY(revisarSalida(salida(S("1"), S("M3"), S("MO1"), S("500")), {}, *m_material).valores);
        // M9 is not a registered machine, which is allowed. That lets the check go on to the state
        // of the order, which is what refuses here.
        QCOMPARE(revisarSalida(salida(S("1"), S("M9"), S("MO1"), S("600")), {}, *m_material).error,
                 completada);
        QCOMPARE(revisarSalida(salida(S("1"), S("M9"), S("MO1"), S("700")), {}, *m_material).error,
                 cancelada);
        QCOMPARE(revisarSalida(salida(S("1"), S(""), S("MO1")), {}, *m_material).error,
                 S("Machine is required"));
        QCOMPARE(revisarSalida(salida(S("1"), S("M9"), S(" ")), {}, *m_material).error,
                 S("Mold is required for stock out to a machine"));
        QCOMPARE(revisarSalida(salida(S("1"), S("M9"), S("MO1"), S("")), {}, *m_material).error,
                 S("Order number is required"));
        // No destination is set, so the transfer is refused for that and not for its empty machine
        // and mould, which would stop a stock-out.
        FormularioSalida t = salida(S("1"), S(""), S(""));
        t.tipo = S("TRANSFER");
        QCOMPARE(revisarSalida(t, {}, *m_material).error, S("Transferred to is required"));
    }

    // The transfer answer holds for the mould, the machine it is on and the machine it goes
    // to; changing any of them asks again, and the note names the machines of the answer.
    void transferencia() {
        molde(S("MO1"), S("7"), S("On machine"), S("M1"));
        // The second mould sits on a third machine, so the question for it differs from the first
        // one in both the mould and the machine it comes from.
        auto mo2 = molde(S("MO2"), S(""), S("On machine"), S("M3"));
        ConfirmacionesSalida c;
        // The mould is typed by its number "7" and the machine with blanks around it; the question
        // already uses the resolved names MO1 and M2.
        RevisionSalida r = revisarSalida(salida(S("5"), S(" M2 "), S("7")), c, *m_material);
        QVERIFY(r.pregunta);
        QCOMPARE(r.pregunta->titulo, S("Mold already in use"));
        QCOMPARE(r.pregunta->mensaje, S("Mold MO1 is already on machine M1. Transfer it to machine M2?"));
        QCOMPARE(r.pregunta->confirmar, S("Transfer mold to machine M2"));
        QCOMPARE(r.pregunta->rechazo, S("Mold MO1 is on machine M1"));
        // From here c holds a yes for MO1 going from M1 to M2. The same choice typed in lower case
        // passes, because the answer is compared with the resolved mould and machine and not with
        // the typed text.
        c = r.pregunta->siAcepta;
        QVERIFY(revisarSalida(salida(S("5"), S("m2"), S("mo1")), c, *m_material).valores);

        // Another mould in use elsewhere: asked again, for that mould.
        r = revisarSalida(salida(S("5"), S("M2"), S("MO2")), c, *m_material);
        QVERIFY(r.pregunta);
        QCOMPARE(r.pregunta->mensaje, S("Mold MO2 is already on machine M3. Transfer it to machine M2?"));
        // Another receiving machine: asked again.
        QVERIFY(revisarSalida(salida(S("5"), S("M4"), S("MO1")), c, *m_material).pregunta);
        // The mould moved to another machine meanwhile: asked again.
        listaMoldes.first()->maquina = S("M5");
        QVERIFY(revisarSalida(salida(S("5"), S("M2"), S("MO1")), c, *m_material).pregunta);
        // Back on M1 the old answer fits again, which the save at the end of this test relies on.
        listaMoldes.first()->maquina = S("M1");
        // A mould on the receiving machine itself (any case) is not in use elsewhere.
        mo2->maquina = S("m2");
        QVERIFY(revisarSalida(salida(S("5"), S("M2"), S("MO2")), {}, *m_material).valores);

        // Saved with the answer: the note names where the mould came from.
        const RevisionSalida ok = revisarSalida(salida(S("5"), S("M2"), S("MO1")), c, *m_material);
        QVERIFY(ok.valores);
        // The answers go in along with the values, since the note about the confirmed transfer is
        // made from them. M2 is not registered here, so the mould is placed at once: it takes the
        // new machine and loses its rack.
        const SalidaHecha h = aplicarSalida(*m_material, *m_usuario, *ok.valores, c, FechaHora::ahora());
        QCOMPARE(h.movimiento->nota,
                 S("[Mold transferred from machine M1 to machine M2 \u2014 confirmed by the user.]"));
        QCOMPARE(listaMoldes.first()->maquina, S("M2"));
        QVERIFY(listaMoldes.first()->rack.isEmpty());
    }

    void buscarYFiltrarMoldes() {
        // The number of this mould equals the code of the next one, and it comes first in the
        // list. A search that took the first match on either field would return the wrong mould.
        auto a = molde(S("MO1"), S("MO2"));
        auto b = molde(S("MO2"), S("9"));
        QCOMPARE(buscarMolde(S(" mo2 ")), b); // a code anywhere wins over a number
        QCOMPARE(buscarMolde(S("9")), b);
        // A blank text finds no mould, whereas a blank filter further down keeps all of them: the
        // search has to point at one mould, the filter just narrows a list.
        QCOMPARE(buscarMolde(S("  ")), nullptr);
        QCOMPARE(filtrarMoldes(S("tapa")).size(), 2);
        QCOMPARE(filtrarMoldes(S("9")), (QList<std::shared_ptr<Molde>>{b}));
        QCOMPARE(filtrarMoldes(S("")).size(), 2);
    }

    // ---- what a saved movement changes and writes

    void destinos_data() {
        // The expected writes are listed in order: the machine that loses the mould, the mould,
        // the machine that receives it, the material and last the movement. A step that has
        // nothing to change leaves no entry.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("transfer") << S("transfer") << QStringList{S("+materiales/PP0001"), S("+movimientos")};
        // A typed name that matches no mould creates one, here with the code NU0001 for "Nuevo",
        // and it is written before the movement that refers to it.
        QTest::newRow("unregistered machine, new mould")
            << S("no registrada")
            << QStringList{S("+moldes/NU0001"), S("+materiales/PP0001"), S("+movimientos")};
        // M7 is written because its own record names MO1. The mould itself says "In rack", so it
        // is the machine's record that decides this entry.
        QTest::newRow("unregistered machine, mould from a machine")
            << S("no registrada, molde")
            << QStringList{S("+maquinas/M7"), S("+moldes/MO1"), S("+materiales/PP0001"), S("+movimientos")};
        QTest::newRow("machine in use") << S("en uso")
                                        << QStringList{S("+maquinas/M7"), S("+moldes/MO1"), S("+maquinas/M2"),
                                                       S("+materiales/PP0001"), S("+movimientos")};
        // Neither the machine nor the mould is written yet: for an idle registered machine that is
        // left to the set-up, which the user may still cancel.
        QTest::newRow("idle registered machine")
            << S("libre") << QStringList{S("+materiales/PP0001"), S("+movimientos")};
    }
    void destinos() {
        QFETCH(QString, caso);
        QFETCH(QStringList, esperado);
        auto mo = molde(S("MO1"), S(""), S("In rack"));
        // M2 already runs order 500 with MO0, a code no mould in the list has, so replacing it
        // adds no write for the old mould.
        auto enUso = maquina(S("M2"), true, S("500"), S("MO0"));
        auto libre = maquina(S("M3"));
        auto otra = maquina(S("M7"), true, S("9"), S("MO1"));
        // A time far from the present shows that the movement takes the moment passed in and not
        // the moment of saving.
        const FechaHora abierto = FechaHora::local(2024, 3, 5, 9, 58);
        ValoresSalida v{S("OUT"), 30, S("X1"), S("Nuevo"), S(""), S("500"), 40};
        // Machine and mould are filled in on purpose: the checks below expect a transfer to ignore
        // both, leaving them out of the movement and untouched.
        if (caso == S("transfer"))
            v = ValoresSalida{S("TRANSFER"), 30, S("M2"), S("MO1"), S("Plant 2"), S("500"), 40};
        if (caso == S("no registrada, molde")) v.molde = S("mo1");
        // The comma joins both assignments into one statement, so both depend on the if. The codes
        // are typed in lower or upper case to show that aplicarSalida finds the stored records
        // itself.
        if (caso == S("en uso")) v.maquina = S("m2"), v.molde = S("MO1");
        if (caso == S("libre")) v.maquina = S("M3"), v.molde = S("Nuevo");

        const SalidaHecha h = aplicarSalida(*m_material, *m_usuario, v, {}, abierto);
        QCOMPARE(escrituras(m_e.escrituras), esperado);
        QCOMPARE(m_material->cantidad, 70.0);
        QCOMPARE(movimientos.size(), 1);
        const Movimiento& mv = *movimientos.first();
        QCOMPARE(mv.fechaHora, abierto);
        QCOMPARE(mv.codigo, S("PP0001"));
        QCOMPARE(mv.material, S("PP H1"));
        QCOMPARE(mv.cantidad, 30.0);
        QCOMPARE(mv.usuario, S("ana"));
        QCOMPARE(mv.orden, S("500"));
        QCOMPARE(mv.ordenRequiere, std::optional<double>(40));
        // No answers were passed in, so there is no note, even in the cases where the mould leaves
        // M7.
        QVERIFY(mv.nota.isEmpty());
        if (caso == S("transfer")) {
            QCOMPARE(mv.tipo, S("TRANSFER"));
            QCOMPARE(mv.destino, S("Plant 2"));
            QVERIFY(mv.maquina.isEmpty() && mv.moldeCodigo.isEmpty() && mv.maquinaId.isEmpty());
            QCOMPARE(mo->estado, S("In rack")); // nothing of the machine or mould is touched
            QVERIFY(!h.maquinaPorConfigurar);
            return;
        }
        QCOMPARE(mv.tipo, S("OUT"));
        QVERIFY(mv.destino.isEmpty());
        if (caso.startsWith(S("no registrada"))) {
            QCOMPARE(mv.maquina, S("X1"));
            // An unregistered machine exists as a typed name only, so the movement has no id,
            // model or capacity to copy and keeps empty text and zero.
            QVERIFY(mv.maquinaId.isEmpty() && mv.maquinaModelo.isEmpty());
            QCOMPARE(mv.maquinaCapacidad, 0.0);
            const auto placed = buscarMolde(mv.moldeCodigo);
            QVERIFY(placed);
            QCOMPARE(placed->maquina, S("X1"));
            QCOMPARE(placed->estado, S("On machine"));
            if (caso == S("no registrada")) {
                QCOMPARE(placed->nombre, S("Nuevo"));
                // The typed text becomes both the name and the number of the new mould, so typing
                // "Nuevo" again would find it by its number.
                QCOMPARE(placed->numeroMolde, S("Nuevo"));
                QCOMPARE(placed->creadoPor, S("ana"));
                QCOMPARE(listaMoldes.last(), placed);
            } else {
                QVERIFY(otra->usoMoldeCodigo.isEmpty());
            }
        } else if (caso == S("en uso")) {
            QCOMPARE(mv.maquinaId, S("M2"));
            QCOMPARE(mv.maquinaModelo, S("X-M2"));
            QCOMPARE(mv.maquinaCapacidad, 250.0);
            QCOMPARE(enUso->usoMaterial, S("PP H1"));
            QCOMPARE(enUso->usoMaterialCodigo, S("PP0001"));
            QCOMPARE(enUso->usoMoldeCodigo, S("MO1"));
            QCOMPARE(enUso->usoOrden, S("500"));
            QVERIFY(!h.maquinaPorConfigurar);
        } else {
            // The caller learns from maquinaPorConfigurar that the set-up has to follow; in the
            // other cases it stays null.
            QCOMPARE(h.maquinaPorConfigurar, libre);
            QVERIFY(!h.molde);
            QCOMPARE(mv.moldeCodigo, S("Nuevo")); // the set-up creates it afterwards
            QCOMPARE(listaMoldes.size(), 1);
            QVERIFY(!libre->enUso);
        }
    }

    // ---- order ids

    void idOrden() {
        const qint64 ms = msAhora();
        QCOMPARE(nuevoIdOrden(), S("ORD-") + QString::number(ms));
        // The id made from the current millisecond is now taken, and the next line takes the one
        // after it. The generator has to step forward until it finds a free one, here ms + 2.
        orden(QString::number(ms), S("Running")); // id "ORD-<ms>"
        orden(QString::number(ms + 1), S("Running"));
        QCOMPARE(nuevoIdOrden(), S("ORD-") + QString::number(ms + 2));
    }

    // ---- the set-up's steps

    void montaje_data() {
        QTest::addColumn<QString>("piezas");
        QTest::addColumn<QString>("disparo");
        QTest::addColumn<QString>("requerido");
        QTest::addColumn<qint64>("piezasLeidas");
        QTest::addColumn<double>("gramos");
        QTest::addColumn<double>("requeridoOrden");
        QTest::addColumn<double>("requeridoMaquina");
        // 1000 pieces of 45.3592 g make 45359.2 g, and divided by 453.592 g per pound that is 100
        // lb. The machine keeps 0, because it records a typed requirement and not a computed one.
        QTest::newRow("from pieces and shot")
            << S("1000") << S("45.3592 g") << S("") << qint64(1000) << 45.3592 << 100.0 << 0.0;
        // The computed value would be 100 lb again, but the typed 250 replaces it in the order and
        // is also what the machine records.
        QTest::newRow("typed requirement wins")
            << S("1000") << S("45.3592 g") << S("250") << qint64(1000) << 45.3592 << 250.0 << 250.0;
        // "1,000" does not read as a whole number and counts as 0 pieces, so the computed
        // requirement is 0 too. The shot weight does accept such a comma, as the last row shows.
        QTest::newRow("thousands comma in pieces")
            << S("1,000") << S("45.3592 g") << S("") << qint64(0) << 45.3592 << 0.0 << 0.0;
        // The shot weight is read as everywhere else: in pounds when it says so.
        QTest::newRow("shot weight in pounds")
            << S("10") << S("0.5 lb") << S("") << qint64(10) << 226.796 << 5.0 << 0.0;
        QTest::newRow("shot weight with thousands")
            << S("1") << S("1,250 g") << S("") << qint64(1) << 1250.0 << 1250.0 / 453.592 << 0.0;
    }
    void montaje() {
        QFETCH(QString, piezas);
        QFETCH(QString, disparo);
        QFETCH(QString, requerido);
        QFETCH(qint64, piezasLeidas);
        QFETCH(double, gramos);
        QFETCH(double, requeridoOrden);
        QFETCH(double, requeridoMaquina);
        auto m = maquina(S("M1"));
        // The paused mark, the current operator and the allowed operator are left from an earlier
        // run, so the checks can tell which of them a new set-up clears.
        m->pausada = true;
        m->operadorActual = S("luis");
        m->operadorAutorizado = S("eva");
        auto otra = maquina(S("M2"), true, S("1"), S("MO1"));
        auto mo = molde(S("MO1"));
        FormularioMarcarEnUso f;
        // The order comes from the second argument of leerMarcarEnUso, trimmed, and this text must
        // not show up anywhere.
        f.orden = S("ignored");
        f.piezas = piezas;
        f.disparo = S(" ") + disparo;
        f.requerido = requerido;
        f.cliente = S(" ACME ");
        f.cavidades = S("4");
        const DatosMarcarEnUso d = leerMarcarEnUso(f, S(" 500 "));
        QCOMPARE(d.orden, S("500"));
        QCOMPARE(d.piezas, piezasLeidas);
        aplicarMontaje(*m, *m_usuario, *m_material, mo, {}, d, {});
        // M2 is written first because it still names MO1: it gives the mould up before M1 takes
        // it. The order comes last, with an id built from the clock since none existed.
        QCOMPARE(escrituras(m_e.escrituras),
                 (QStringList{S("+maquinas/M2"), S("+moldes/MO1"), S("+maquinas/M1"),
                              S("+ordenes/ORD-") + QString::number(msAhora())}));
        QVERIFY(m->enUso && m->usoManual && !m->pausada);
        QCOMPARE(m->usoOrden, S("500"));
        QCOMPARE(m->usoCliente, S("ACME"));
        QCOMPARE(m->usoDisparo, disparo);
        QCOMPARE(m->usoRequerido, requeridoMaquina);
        QCOMPARE(m->usoMoldeCodigo, S("MO1"));
        QCOMPARE(m->usoDesde, fmtFechaHora(FechaHora::ahora()));
        QCOMPARE(m->operadorActual, S("luis")); // no watcher: the operator stays
        QVERIFY(m->operadorAutorizado.isEmpty());
        QVERIFY(otra->usoMoldeCodigo.isEmpty());
        QCOMPARE(mo->maquina, S("M1"));
        QVERIFY(mo->rack.isEmpty());
        QCOMPARE(listaOrdenes.size(), 1);
        const OrdenProduccion& o = *listaOrdenes.first();
        QCOMPARE(o.estado, S("Running"));
        QCOMPARE(o.maquina, S("M1"));
        QCOMPARE(o.cavidades, qint64(4));
        QCOMPARE(o.cantidadPiezas, piezasLeidas);
        // The sums are made in floating point, so they are compared within a small margin instead
        // of exactly.
        QVERIFY(std::abs(o.disparoGramos - gramos) < 1e-9);
        QVERIFY(std::abs(o.requeridoLb - requeridoOrden) < 1e-9);
        QCOMPARE(o.creadaPor, S("ana"));
        QCOMPARE(o.materialNombre, S("PP H1"));
    }

    // A shared run: the machine records who allowed it and when; the existing order keeps
    // the machine it has, and a watcher takes the machine with its event.
    void montajeCompartido() {
        auto m = maquina(S("M1"));
        auto o = orden(S("W-9"), S("Running"));
        // The order already runs on M2, which is what makes this a shared run. The check below
        // that it still says M2 shows that the second machine does not take the order over.
        o->maquina = S("M2");
        DecisionMontaje decision;
        decision.orden = o;
        decision.otraMaquina = S("M2");
        decision.compartida = true;
        decision.autorizador = S("Boss");
        decision.vigilante = S("op");
        FormularioMarcarEnUso f;
        f.piezas = S("10");
        // With no mould and an empty name nothing is written for moulds, and the machine ends up
        // with an empty mould code.
        aplicarMontaje(*m, *m_usuario, *m_material, nullptr, S(""), leerMarcarEnUso(f, S("W-9")), decision);
        // The watcher adds the operator event between the machine and the order. The order is
        // updated under its existing id; its pieces go to 10.
        QCOMPARE(escrituras(m_e.escrituras),
                 (QStringList{S("+maquinas/M1"), S("+eventosOperador"), S("+ordenes/ORD-W-9")}));
        QVERIFY(m->usoOrdenCompartida);
        QCOMPARE(m->usoOrdenAutorizadaPor, S("Boss"));
        QCOMPARE(m->usoOrdenAutorizadaEn, escribirIso(FechaHora::ahora()));
        QCOMPARE(m->operadorActual, S("op"));
        QCOMPARE(m->operadorDesde, escribirIso(FechaHora::ahora()));
        QVERIFY(m->usoMoldeCodigo.isEmpty());
        QCOMPARE(o->maquina, S("M2"));
        QCOMPARE(o->cantidadPiezas, qint64(10));
        QCOMPARE(listaOrdenes.size(), 1);
    }

    // ---- the dialogs

    void entrada() {
        abrirVentana();
        bool listo = false;
        auto correr = [](bool* l, std::shared_ptr<MaterialDravont> m,
                         std::shared_ptr<Usuario> u) -> QCoro::Task<void> {
            co_await dialogoEntrada(m, u);
            *l = true;
        };
        correr(&listo, m_material, m_usuario);
        Dialogo* d = dialogo("dialogoEntrada");
        QVERIFY(d);
        QCOMPARE(d->findChild<QLabel*>(S("lineaStockActual"))->text(), S("Current stock: 100 lb"));
        // A refused quantity shows its error and leaves the dialog open, so the same dialog can be
        // corrected and saved afterwards.
        escribir(d, "campoCantidad", S("nan"));
        clic(d, S("Save"));
        QCOMPARE(d->error(), S("Enter a valid quantity"));
        escribir(d, "campoCantidad", S(" 12.5 "));
        foto(S("entrada.png"));
        clic(d, S("Save"));
        QTRY_VERIFY(listo);
        QCOMPARE(m_material->cantidad, 112.5);
        QCOMPARE(movimientos.first()->tipo, S("IN"));
        QCOMPARE(movimientos.first()->fechaHora, FechaHora::ahora());
        // The outer parentheses are needed: without them the preprocessor would take the comma
        // inside the braces as the start of another argument of QCOMPARE.
        QCOMPARE(escrituras(m_e.escrituras), (QStringList{S("+materiales/PP0001"), S("+movimientos")}));
    }

    // Through the dialogs: the stock-out to an idle registered machine, the set-up with a
    // new mould and a new order, then "Paused".
    void salidaConMontaje() {
        abrirVentana();
        auto m = maquina(S("M1"));
        auto r = salidaEnCurso();
        guardarSalida(S("20"), S(" m1 "), S("Cover"), S("w-9"), S("30"));
        Dialogo* d = dialogo("dialogoMarcarEnUso");
        QVERIFY(d);
        // The stock-out is already written when the set-up opens. The two are separate steps, so
        // what happens in the set-up can't take the delivery back.
        QCOMPARE(escrituras(m_e.escrituras), (QStringList{S("+materiales/PP0001"), S("+movimientos")}));
        // The movement keeps the typed "Cover", as the mould does not exist yet. It gets its code
        // CO0001 when the set-up is accepted.
        QCOMPARE(movimientos.first()->moldeCodigo, S("Cover"));
        QVERIFY(d->findChild<QLabel*>(S("textoMoldeNuevo")));
        QCOMPARE(d->findChild<QLineEdit*>(S("campoRequerido"))->text(), S("30"));
        escribir(d, "campoPiezas", S("1000"));
        escribir(d, "campoDisparo", S("45.3592 g"));
        // The field came filled with the 30 lb given in the stock-out. Once emptied, the order
        // gets the computed value, 1000 x 45.3592 g = 100 lb, and the machine gets 0.
        escribir(d, "campoRequerido", S(""));
        foto(S("marcar-en-uso.png"));
        clic(d, S("Mark in use"));
        Dialogo* q = dialogo("dialogoCorriendoOPausa");
        QVERIFY(q);
        QCOMPARE(escrituras(m_e.escrituras),
                 (QStringList{S("+materiales/PP0001"), S("+movimientos"), S("+moldes/CO0001"),
                              S("+maquinas/M1"), S("+ordenes/ORD-") + QString::number(msAhora())}));
        // The machine was written as running before this question opened, so "Paused" adds one
        // more write of the same machine with the reason.
        clic(q, S("Paused"));
        QTRY_VERIFY(r->listo);
        QCOMPARE(escrituras(m_e.escrituras).last(), S("+maquinas/M1"));
        QVERIFY(m->enUso && m->pausada);
        QCOMPARE(m->pausaMotivo, S("No operator"));
        // No stored order matches, so the number stays as typed, in lower case.
        QCOMPARE(m->usoOrden, S("w-9"));
        QCOMPARE(m->usoMoldeCodigo, S("CO0001"));
        QCOMPARE(listaOrdenes.first()->requeridoLb, 100.0);
        QCOMPARE(m->usoRequerido, 0.0);
    }

    // The set-up cancelled: the stock-out stays saved, the machine idle, the mould in place.
    void montajeCancelado() {
        abrirVentana();
        auto m = maquina(S("M1"));
        auto mo = molde(S("MO1"));
        auto r = salidaEnCurso();
        guardarSalida(S("20"), S("M1"), S("MO1"), S("500"), S("0"));
        Dialogo* d = dialogo("dialogoMarcarEnUso");
        QVERIFY(d);
        // The label about a new mould is shown for an unknown name; MO1 is in the list, so it must
        // be absent.
        QVERIFY(!d->findChild<QLabel*>(S("textoMoldeNuevo")));
        clic(d, S("Cancel"));
        QTRY_VERIFY(r->listo);
        QVERIFY(!prueba::dialogoAbierto(S("dialogoCorriendoOPausa")));
        QCOMPARE(escrituras(m_e.escrituras), (QStringList{S("+materiales/PP0001"), S("+movimientos")}));
        QCOMPARE(m_material->cantidad, 80.0);
        QVERIFY(!m->enUso);
        QCOMPARE(mo->estado, S("In rack"));
        QCOMPARE(mo->rack, S("R1"));
        QVERIFY(listaOrdenes.isEmpty());
    }

    // In the dialog: a transfer answered for one mould does not cover the next one, and the
    // set-up does not ask again for the mould that was answered.
    void transferenciaEnDialogo() {
        abrirVentana();
        auto m = maquina(S("M1"));
        auto otra = maquina(S("M8"), true, S("3"), S("MO1"));
        molde(S("MO1"), S(""), S("On machine"), S("M8"));
        molde(S("MO2"), S(""), S("On machine"), S("M9"));
        auto r = salidaEnCurso();
        guardarSalida(S("20"), S("M1"), S("MO1"), S("500"), S("0"));
        Dialogo* c = dialogo("dialogoConfirmarSalida");
        QVERIFY(c);
        foto(S("transferencia.png"));
        // Cancelling the question returns to the stock-out dialog, which shows the refusal text as
        // its error and keeps the inputs. Save can be pressed again and asks again, since no yes
        // was recorded.
        clic(c, S("Cancel"));
        Dialogo* d = dialogo("dialogoSalida");
        QTRY_COMPARE(d->error(), S("Mold MO1 is on machine M8"));
        clic(d, S("Save"));
        c = dialogo("dialogoConfirmarSalida");
        clic(c, S("Transfer mold to machine M1"));
        QTRY_VERIFY(prueba::dialogoAbierto(S("dialogoMarcarEnUso")));
        // Cancelling the set-up leaves MO1 on M8, although the movement's note already tells of
        // the transfer. That is why the second stock-out below starts with the same question.
        clic(prueba::dialogoAbierto(S("dialogoMarcarEnUso")), S("Cancel"));
        QTRY_VERIFY(r->listo);
        QCOMPARE(movimientos.first()->nota,
                 S("[Mold transferred from machine M8 to machine M1 \u2014 confirmed by the user.]"));

        // A second stock-out: the answer for MO1, then the mould input changed to MO2.
        m_e.escrituras.clear();
        r = salidaEnCurso();
        guardarSalida(S("5"), S("M1"), S("MO1"), S("500"), S("0"));
        c = dialogo("dialogoConfirmarSalida");
        QVERIFY(c);
        clic(c, S("Transfer mold to machine M1"));
        d = prueba::dialogoAbierto(S("dialogoMarcarEnUso"));
        // QTRY_VERIFY evaluates its expression anew at every try, so the assignment inside it
        // looks the dialog up again until it is open.
        QTRY_VERIFY((d = prueba::dialogoAbierto(S("dialogoMarcarEnUso"))) != nullptr);
        clic(d, S("Mark in use"));
        // The set-up does not ask again about MO1.
        Dialogo* q = dialogo("dialogoCorriendoOPausa");
        QVERIFY(q);
        QVERIFY(!prueba::dialogoAbierto(S("dialogoTransferirMolde")));
        clic(q, S("Running"));
        QTRY_VERIFY(r->listo);
        QVERIFY(m->enUso && !m->pausada);
        // The set-up was accepted this time, so M8 has given the mould up. MO1 is on M1 from here
        // on, which the next question relies on.
        QVERIFY(otra->usoMoldeCodigo.isEmpty());

        // In one dialog: MO1's transfer answered, then a refusal (another device changed the
        // machine's order meanwhile); the mould input changes to MO2: asked again, for MO2.
        auto m5 = maquina(S("M5"), true, S("500"), S("MO0"));
        r = salidaEnCurso();
        Dialogo* s = dialogo("dialogoSalida");
        escribir(s, "campoCantidad", S("5"));
        escribir(s, "campoMaquina", S("M5"));
        escribir(s, "campoMolde", S("MO1"));
        escribir(s, "campoOrden", S("500"));
        escribir(s, "campoRequiere", S("0"));
        clic(s, S("Save"));
        c = dialogo("dialogoConfirmarSalida");
        QCOMPARE(c->findChild<QLabel*>(S("mensajeConfirmar"))->text(),
                 S("Mold MO1 is already on machine M1. Transfer it to machine M5?"));
        // The machine's order changes while the question is open. The whole check has to run again
        // after the answer, or material for order 500 would go to a machine running 77.
        m5->usoOrden = S("77");
        clic(c, S("Transfer mold to machine M5"));
        QTRY_VERIFY(s->error().startsWith(S("Machine M5 is running order #77.")));
        m5->usoOrden = S("500");
        // The yes given for MO1 is still held by this dialog; it must not cover MO2, which comes
        // from a different machine.
        escribir(s, "campoMolde", S("MO2"));
        clic(s, S("Save"));
        c = dialogo("dialogoConfirmarSalida");
        QVERIFY(c);
        QCOMPARE(c->findChild<QLabel*>(S("mensajeConfirmar"))->text(),
                 S("Mold MO2 is already on machine M9. Transfer it to machine M5?"));
        clic(c, S("Transfer mold to machine M5"));
        // M5 was already in use, so the flow ends with the save and no set-up opens.
        QTRY_VERIFY(r->listo);
        // New movements go to the front of the list, so first() is the third stock-out here and
        // not the one from the start of the test.
        QCOMPARE(movimientos.first()->nota,
                 S("[Mold transferred from machine M9 to machine M5 \u2014 confirmed by the user.]"));
        QCOMPARE(m5->usoMoldeCodigo, S("MO2"));
    }

    // What the stock-out shows for a machine and a typed mould, and for a transfer.
    void salidaVista() {
        abrirVentana();
        maquina(S("M1"));
        maquina(S("M2"), true, S("77"), S("MO2"));
        molde(S("MO1"), S("7"), S("On machine"), S("M2"));
        molde(S("MO2"), S(""), S("In rack"));
        auto r = salidaEnCurso();
        Dialogo* d = dialogo("dialogoSalida");
        escribir(d, "campoMaquina", S("M1"));
        QCOMPARE(d->findChild<QLabel*>(S("estadoMaquina"))->text(), S("Available"));
        // The beginning of a code is not a match: "mo" fits two moulds in the list below but is
        // the code or number of neither, so it counts as a new mould.
        escribir(d, "campoMolde", S("mo"));
        QCOMPARE(d->findChild<QLabel*>(S("estadoMolde"))->text(),
                 S("New mold: it will be created in Molds, already On machine."));
        escribir(d, "campoMolde", S("7"));
        QCOMPARE(d->findChild<QLabel*>(S("estadoMolde"))->text(), S("Already in use on machine M2"));
        escribir(d, "campoMolde", S("MO"));
        clic(d, S("Machine list"));
        foto(S("salida.png"));
        auto* lista = d->findChild<QListView*>(S("listaMoldesSalida"));
        QCOMPARE(lista->model()->rowCount(), 2);
        QCOMPARE(lista->model()->index(0, 0).data().toString(),
                 S("MO1 - Tapa MO1 (Mold # 7)\nAlready in use on machine M2"));
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {},
                          lista->visualRect(lista->model()->index(1, 0)).center());
        // Clicking a row puts the mould's code into the input, so the choice goes through the same
        // text that could have been typed.
        QTRY_COMPARE(d->findChild<QLineEdit*>(S("campoMolde"))->text(), S("MO2"));
        QCOMPARE(d->findChild<QLabel*>(S("estadoMolde"))->text(), S("Selected: MO2 - Tapa MO2"));
        // A plant's catalogue: each keystroke filters and redraws without a widget per row.
        for (int i = 0; i < 5000; ++i)
            molde(QStringLiteral("MX%1").arg(i, 4, 10, QLatin1Char('0')));
        QElapsedTimer t;
        t.start();
        // The key is added to the "MO2" already in the input, and "MO2X" matches nothing, so the
        // list must be empty.
        QTest::keyClicks(d->findChild<QLineEdit*>(S("campoMolde")), S("X"));
        // The times are printed for reading and no limit is checked, so a slow computer does not
        // fail the test.
        qInfo("mould list at 5002 moulds: %lld ms for one keystroke", qint64(t.elapsed()));
        QCOMPARE(lista->model()->rowCount(), 0);
        t.restart();
        escribir(d, "campoMolde", S("mx"));
        qInfo("mould list at 5002 moulds: %lld ms to show 5000 rows", qint64(t.elapsed()));
        QCOMPARE(lista->model()->rowCount(), 5000);
        escribir(d, "campoMaquina", S("M2"));
        // M2 was created second, hence index 1. The dialog is expected to show the machine's own
        // text about its use, word for word.
        QCOMPARE(d->findChild<QLabel*>(S("estadoMaquina"))->text(), listaMaquinas.at(1)->textoUso());
        clic(d, S("Transfer"));
        QVERIFY(!d->findChild<QWidget*>(S("cajaSalida"))->isVisible());
        QVERIFY(d->findChild<QWidget*>(S("cajaTransferencia"))->isVisible());
        foto(S("salida-transferencia.png"));
        clic(d, S("Cancel"));
        QTRY_VERIFY(r->listo);
        // Typing, picking a mould and switching to a transfer are all undone by Cancel: none of it
        // may have written anything.
        QVERIFY(m_e.escrituras.isEmpty());
    }

    // Picks row `fila` of the open search picker.
    void elegirFila(int fila) {
        Dialogo* p = dialogo("selectorBusqueda");
        QVERIFY(p);
        auto* lista = p->findChild<QListView*>(S("listaSelector"));
        QTRY_VERIFY(lista->isVisible());
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {},
                          lista->visualRect(lista->model()->index(fila, 0)).center());
        // Waits until the picker has closed, so the caller does not look at the sheet or open the
        // picker again too early.
        QTRY_VERIFY(!prueba::dialogoAbierto(S("selectorBusqueda")));
    }

    // The order typed in lower case finds the stored one: the search fills the sheet from it
    // (a different order is refused), the machine takes the stored number, the order is
    // brought up to date; an automatic machine records its watcher.
    void montajeOrdenExistente() {
        abrirVentana();
        listaUsuarios << std::make_shared<Usuario>(prueba::usuario(S("op"), S("k"), S("Operator")));
        auto m = maquina(S("M1"));
        // In this mode the set-up asks who watches the machine, which leads to the
        // dialogoVigilante step below.
        m->modoTrabajo = S("automatica");
        auto otraOrden = orden(S("X-1"), S("Running"));
        auto o = orden(S("W-9"), S("Pending"));
        o->cliente = S("ACME");
        // Zero stands for pieces not known yet; the sheet must leave that input empty instead of
        // showing 0.
        o->cantidadPiezas = 0;
        o->cavidades = 4;
        o->disparoGramos = 12.5;
        molde(S("MO1"));
        auto r = salidaEnCurso();
        guardarSalida(S("20"), S("M1"), S("MO1"), S("w-9"), S("0"));
        Dialogo* d = dialogo("dialogoMarcarEnUso");
        QVERIFY(d);
        QTest::mouseClick(d->findChild<QToolButton*>(S("botonBuscarOrden")), Qt::LeftButton);
        // X-1 was created first and is in the first row. It differs from the delivered w-9, so the
        // sheet must stay as it was, with the client still empty.
        elegirFila(0);
        QTRY_COMPARE(d->error(),
                     S("That is not the order delivered in the stock out (#w-9). The delivered order, "
                       "material and mold are locked."));
        QVERIFY(d->findChild<QLineEdit*>(S("campoCliente"))->text().isEmpty());
        QTest::mouseClick(d->findChild<QToolButton*>(S("botonBuscarOrden")), Qt::LeftButton);
        elegirFila(1); // W-9
        QTRY_COMPARE(d->findChild<QLineEdit*>(S("campoCliente"))->text(), S("ACME"));
        QCOMPARE(d->findChild<QLineEdit*>(S("campoOrden"))->text(), S("W-9"));
        QVERIFY(d->findChild<QLineEdit*>(S("campoPiezas"))->text().isEmpty());
        QCOMPARE(d->findChild<QLineEdit*>(S("campoCavidades"))->text(), S("4"));
        QCOMPARE(d->findChild<QLineEdit*>(S("campoDisparo"))->text(), S("12.5 g"));
        clic(d, S("Mark in use"));
        Dialogo* v = dialogo("dialogoVigilante");
        QVERIFY(v);
        // The watcher is picked before anything of the set-up is written. The choice later shows
        // as the machine's operator and as an event of type "registro" done by the signed-in user.
        QTest::mouseClick(v->findChildren<QPushButton*>(S("filaVigilante")).at(0), Qt::LeftButton);
        clic(dialogo("dialogoCorriendoOPausa"), S("Running"));
        QTRY_VERIFY(r->listo);
        // MO1 came from the rack and no machine names it, so there is no write for a machine
        // giving it up. The stored order is written under its own id.
        QCOMPARE(escrituras(m_e.escrituras),
                 (QStringList{S("+materiales/PP0001"), S("+movimientos"), S("+moldes/MO1"), S("+maquinas/M1"),
                              S("+eventosOperador"), S("+ordenes/ORD-W-9")}));
        QCOMPARE(m->usoOrden, S("W-9"));
        QCOMPARE(m->operadorActual, S("op"));
        QCOMPARE(listaEventosOperador.first()->evento, S("registro"));
        QCOMPARE(listaEventosOperador.first()->hechoPor, S("ana"));
        QCOMPARE(o->estado, S("Running"));
        QCOMPARE(o->maquina, S("M1"));
        QCOMPARE(listaOrdenes.size(), 2); // no new order
        QCOMPARE(otraOrden->estado, S("Running"));
    }

    // The running-or-paused question in Spanish; dismissing it counts as "Running".
    void corriendoOPausa() {
        abrirVentana();
        idiomaActual = S("es");
        auto m = maquina(S("M1"));
        auto r = std::make_shared<EnCurso>();
        auto correr = [](std::shared_ptr<EnCurso> estado, std::shared_ptr<Maquina> maq) -> QCoro::Task<void> {
            // True means running and false means paused, as the two halves of this test show.
            estado->valor = co_await preguntarCorriendoOPausa(maq);
            estado->listo = true;
        };
        correr(r, m);
        Dialogo* d = dialogo("dialogoCorriendoOPausa");
        QVERIFY(d);
        QVERIFY(boton(d, S("En pausa")) && boton(d, S("Corriendo")));
        QVERIFY(d->findChild<QLabel*>());
        // The newest dialog is the last in the list, and its parent covers the area around it. A
        // click near that parent's corner lands outside the dialog and dismisses it.
        QWidget* barrera = capaDialogosKey->abiertos().constLast()->parentWidget();
        QTest::mouseClick(barrera, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(r->listo);
        QVERIFY(r->valor);
        r = std::make_shared<EnCurso>();
        correr(r, m);
        clic(dialogo("dialogoCorriendoOPausa"), S("En pausa"));
        QTRY_VERIFY(r->listo);
        QVERIFY(!r->valor);
    }

    // A material deleted on another device while a stock dialog is open is not written back.
    void materialBorradoMientrasAbierto() {
        abrirVentana();
        QVERIFY(m_e.poner("materiales", S("PP0001"), Nube::_matMap(*m_material)));
        // Listening starts before the document is removed, and the wait for _retirado further down
        // makes sure that the removal has arrived before Save is pressed. Without that wait the
        // test could save while the material still counts as present.
        Nube::escuchar([] {});
        bool listo = false;
        auto correr = [](bool* l, std::shared_ptr<MaterialDravont> m,
                         std::shared_ptr<Usuario> u) -> QCoro::Task<void> {
            co_await dialogoEntrada(m, u);
            *l = true;
        };
        correr(&listo, m_material, m_usuario);
        Dialogo* d = dialogo("dialogoEntrada");
        QVERIFY(
            QCoro::waitFor(m_e.store->remove(docstore::Store::doc(m_e.col("materiales"), S("PP0001")))).ok());
        QTRY_VERIFY(Nube::_retirado(m_material.get()));
        // Drops what was logged while preparing the test, so the final list shows just what
        // follows the click on Save.
        m_e.escrituras.clear();
        escribir(d, "campoCantidad", S("5"));
        clic(d, S("Save"));
        QTRY_VERIFY(listo);
        QVERIFY(movimientos.isEmpty());
        m_e.esperarEscrituras();
        // The writes are waited for first, because a late write of the material would otherwise be
        // missed. No material and no movement may be among them.
        QCOMPARE(escrituras(m_e.escrituras), QStringList{S("+config/marca")});
    }

    // Sign-out closes every dialog while a question of Save is open: everything ends quietly.
    void ventanaCerradaDuranteSalida() {
        abrirVentana();
        molde(S("MO1"), S(""), S("On machine"), S("M8"));
        auto r = salidaEnCurso();
        guardarSalida(S("20"), S("M1"), S("MO1"), S("500"), S("0"));
        QVERIFY(dialogo("dialogoConfirmarSalida"));
        // Closes the question and the stock-out beneath it together. The coroutine must still run
        // to its end, which listo shows, with the stock at 100 and nothing written.
        cerrarTodosLosDialogos();
        QTRY_VERIFY(r->listo);
        QCOMPARE(m_material->cantidad, 100.0);
        QVERIFY(m_e.escrituras.isEmpty());
    }

    // Another device loads the machine, or closes the order, while the set-up's questions
    // are open: the user is told and nothing of the set-up is changed.
    void montajeRevisaAntesDeEscribir() {
        abrirVentana();
        listaUsuarios << std::make_shared<Usuario>(prueba::usuario(S("op"), S("k"), S("Operator")));
        auto m = maquina(S("M1"));
        m->modoTrabajo = S("automatica");

        auto r = salidaEnCurso();
        guardarSalida(S("20"), S("M1"), S("MO1"), S("500"), S("0"));
        clic(dialogo("dialogoMarcarEnUso"), S("Mark in use"));
        Dialogo* v = dialogo("dialogoVigilante");
        QVERIFY(v);
        // The machine was idle when the stock-out was saved and when the sheet was accepted, so
        // just a check made after the watcher's answer can notice this change.
        m->enUso = true; // put in use elsewhere meanwhile
        m->usoOrden = S("77");
        QTest::mouseClick(v->findChildren<QPushButton*>(S("filaVigilante")).at(0), Qt::LeftButton);
        Dialogo* aviso = nullptr;
        // The notice is found as the last open dialog, as no name is used for it. Requiring that
        // the watcher dialog has closed keeps that one from being taken for the notice.
        QTRY_VERIFY(
            (aviso = capaDialogosKey->abiertos().isEmpty() ? nullptr : capaDialogosKey->abiertos().last()) &&
            !prueba::dialogoAbierto(S("dialogoVigilante")));
        clic(aviso, S("OK"));
        QTRY_VERIFY(r->listo);
        // The delivery had been saved before the set-up began and stays. M1 keeps order 77, and no
        // order or event is created.
        QCOMPARE(escrituras(m_e.escrituras), (QStringList{S("+materiales/PP0001"), S("+movimientos")}));
        QCOMPARE(m->usoOrden, S("77"));
        QVERIFY(listaOrdenes.isEmpty() && listaEventosOperador.isEmpty());

        // The order closed meanwhile.
        m->enUso = false;
        // The machine still carries order 77 in its record, but an idle machine does not block a
        // delivery, so the second round gets past Save.
        m_e.escrituras.clear();
        r = salidaEnCurso();
        guardarSalida(S("20"), S("M1"), S("MO1"), S("600"), S("0"));
        clic(dialogo("dialogoMarcarEnUso"), S("Mark in use"));
        v = dialogo("dialogoVigilante");
        // The closed order is added after Save on purpose: had it existed before, the stock-out
        // itself would have been refused and the set-up would not have opened.
        orden(S("600"), S("Completed"));
        QTest::mouseClick(v->findChildren<QPushButton*>(S("filaVigilante")).at(0), Qt::LeftButton);
        clic(dialogo("dialogoOrdenCerrada"), S("OK"));
        QTRY_VERIFY(r->listo);
        QCOMPARE(escrituras(m_e.escrituras), (QStringList{S("+materiales/PP0001"), S("+movimientos")}));
        // The closed order stops the set-up before its first write, so the machine stays idle and
        // the order keeps its state instead of going to Running.
        QVERIFY(!m->enUso);
        QCOMPARE(listaOrdenes.first()->estado, S("Completed"));
    }
};

// The class with Q_OBJECT is declared in this .cpp, so the generated .moc has to be included below
// it; without that include the meta-object code is missing and the program does not link.
QTEST_MAIN(TestStock)
#include "test_stock.moc"
