/*
 * Tests marking a machine in use at two levels: the reading and loading functions called directly,
 * and the whole flow driven through its dialogs in a window. Direct tests fill a form, read it
 * with leerMarcarEnUso and pass the result, with a decision, to cargarMarcarEnUso. Dialog tests
 * start the flow as a coroutine, click through the questions, then wait for its end flag before
 * looking at results. Both kinds judge the outcome by the shared global lists and by the ordered
 * list of writes that Entorno records. That state is reset before each test, so no test may rely
 * on data left by another.
 */
#include <app/login/entorno.h>

#include <machines/accionesmaquina.h>
#include <machines/detallemaquina.h>
#include <machines/marcarenuso.h>
#include <machines/reglasenuso.h>
#include <materials/corrida.h>
#include <materials/reglasstock.h>
#include <model/busquedas.h>
#include <model/formato.h>
#include <model/idorden.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>

#include <cmath>

using prueba::clic;
using prueba::Entorno;
using prueba::escribir;
using prueba::maquina;

namespace {
QString S(const char* s) {
    return QString::fromUtf8(s);
}

// Stored orders start with an old release reason, so that a test can tell whether loading the
// order cleared it.
std::shared_ptr<OrdenProduccion> orden(const QString& numero, const QString& estado) {
    auto o = prueba::orden(numero, estado);
    o->liberadaMotivo = S("old release");
    return o;
}

// The mould starts with a rack and a position, which gives the later checks something to see
// emptied once it is on the machine.
std::shared_ptr<Molde> molde(const QString& codigo, const QString& estado = S("In rack"),
                             const QString& enMaquina = {}) {
    return prueba::molde(codigo, estado, enMaquina, S("R1"), S("3"));
}

// The written documents with the generated ids of added documents left out.
QStringList escrituras(const QStringList& e) {
    QStringList r;
    for (const QString& w : e)
        r << (w.startsWith(S("+eventosOperador/")) ? w.section(u'/', 0, 0) : w);
    return r;
}
} // namespace

class TestEnUso : public QObject {
    Q_OBJECT
    Entorno m_e;
    // Made anew for each test; its user name is what loaded orders and operator events must carry
    // as the one who did it.
    std::shared_ptr<Usuario> m_usuario;
    // Stays null in the tests that call the functions directly; only tests that need dialogs or
    // screens open it.
    std::unique_ptr<QMainWindow> m_ventana;

    void abrirVentana() { QVERIFY(prueba::abrirVentanaApp(m_ventana, 800, 1000)); }
    static Dialogo* dialogo(const char* nombre) { return prueba::esperarDialogo(nombre); }
    void elegirFila(int fila) {
        Dialogo* p = dialogo("selectorBusqueda");
        QVERIFY(p);
        auto* lista = p->findChild<QListView*>(S("listaSelector"));
        // The row's rectangle is only meaningful once the list is laid out, so the click waits
        // until the list is visible.
        QTRY_VERIFY(lista->isVisible());
        // Row rectangles are in viewport coordinates, so the click goes to the viewport and not to
        // the list itself.
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {},
                          lista->visualRect(lista->model()->index(fila, 0)).center());
        QTRY_VERIFY(!prueba::dialogoAbierto(S("selectorBusqueda")));
    }
    // Starts mark in use on the machine; `*listo` once the whole flow has ended.
    std::shared_ptr<bool> enCurso(std::shared_ptr<Maquina> m, std::shared_ptr<bool> mostrada = {}) {
        auto listo = std::make_shared<bool>(false);
        if (!mostrada) mostrada = std::make_shared<bool>(true);
        // The coroutine takes what it needs as parameters because these are copied into its frame.
        // Captures would live in the lambda object, which is destroyed when enCurso returns, while
        // the flow is still waiting on a dialog.
        auto correr = [](std::shared_ptr<bool> l, std::shared_ptr<Maquina> maq, std::shared_ptr<Usuario> u,
                         std::shared_ptr<bool> v) -> QCoro::Task<void> {
            // Shares the flag with the caller, so a test can turn it false in the middle of the
            // flow to act as a screen that has gone.
            std::function<bool()> sigue = [v] { return *v; };
            QCoro::Task<void> flujo = marcarMaquinaEnUso(maq, u, sigue);
            co_await std::move(flujo);
            *l = true;
        };
        correr(listo, m, m_usuario, mostrada);
        return listo;
    }

    // New order ids end in this number. The exact comparisons hold only while the clock gives the
    // same millisecond to the code under test and to the test.
    qint64 msAhora() const { return reloj::ahoraMicros() / 1000; }

private Q_SLOTS:
    void initTestCase() {
        // Plain empty widgets stand in for the start screens, so opening the app window brings in
        // no real ones.
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
        MyApp::aplicarTema();
        QVERIFY(m_e.abrir());
    }
    void init() {
        m_e.reiniciar();
        nubeLista = true;
        // Buttons and messages are found by their English text, so the language must be set before
        // any dialog opens.
        idiomaActual = S("en");
        m_usuario = std::make_shared<Usuario>(prueba::usuario(S("ana"), S("k"), S("Editor")));
    }
    void cleanup() {
        // The window goes first, so that its widgets are destroyed while the environment they use
        // is still up.
        m_ventana.reset();
        m_e.terminar();
    }
    void cleanupTestCase() { m_e.store.reset(); }

    // ---- the run state after a confirmed mark in use, with the writes in order

    void estadoCorrida_data() {
        QTest::addColumn<QString>("tecleado");   // the order number as typed
        QTest::addColumn<QString>("existente");  // state of a stored order "A-100"; empty: none
        QTest::addColumn<QString>("otraMaquina"); // another machine running it; empty: none
        QTest::addColumn<QString>("vigilante");  // watcher of an automatic machine; empty: operator mode
        QTest::addColumn<QString>("usoOrden");
        QTest::addColumn<QString>("maquinaOrden");
        QTest::addColumn<QStringList>("escrito");
        // A placeholder: the rows are built before the test runs, so the time in the id is put in
        // later by estadoCorrida.
        const QString nueva = S("+ordenes/NEW"); // the id made now
        QTest::newRow("new order")
            << S("A-100") << S("") << S("") << S("") << S("A-100") << S("M1")
            << QStringList{S("+moldes/MO1"), S("+maquinas/M1"), nueva};
        QTest::newRow("pending order typed in lower case")
            << S("  a-100 ") << S("Pending") << S("") << S("") << S("A-100") << S("M1")
            << QStringList{S("+moldes/MO1"), S("+maquinas/M1"), S("+ordenes/ORD-A-100")};
        // The expected machine is M2: a shared order keeps the machine it already had, although M1
        // now runs it too.
        QTest::newRow("shared order authorised")
            << S("A-100") << S("Running") << S("M2") << S("") << S("A-100") << S("M2")
            << QStringList{S("+moldes/MO1"), S("+maquinas/M1"), S("+ordenes/ORD-A-100")};
        QTest::newRow("automatic machine with watcher")
            << S("A-100") << S("") << S("") << S("op") << S("A-100") << S("M1")
            << QStringList{S("+moldes/MO1"), S("+maquinas/M1"), S("+eventosOperador"), nueva};
    }
    void estadoCorrida() {
        QFETCH(QString, tecleado);
        QFETCH(QString, existente);
        QFETCH(QString, otraMaquina);
        QFETCH(QString, vigilante);
        QFETCH(QString, usoOrden);
        QFETCH(QString, maquinaOrden);
        QFETCH(QStringList, escrito);
        auto m = maquina(S("M1"));
        // Values from before the run. The authorised operator and the waiting reason must be
        // cleared, while the current operator stays unless a watcher replaces him.
        m->operadorActual = S("luis");
        m->operadorAutorizado = S("eva");
        m->esperaMotivo = S("No material");
        if (!vigilante.isEmpty()) m->modoTrabajo = S("automatica");
        std::shared_ptr<OrdenProduccion> o;
        if (!existente.isEmpty()) {
            o = orden(S("A-100"), existente);
            if (!otraMaquina.isEmpty()) o->maquina = otraMaquina;
        }
        if (!otraMaquina.isEmpty()) maquina(otraMaquina, true, S("A-100"));
        auto mo = molde(S("MO1"));

        FormularioMarcarEnUso f;
        f.orden = tecleado;
        f.piezas = S("1000");
        f.disparo = S("25 g");
        f.cliente = S(" ACME ");
        f.nota = S(" first run ");
        // The spaces around the order number, client and note are put in on purpose; the checks
        // below expect them trimmed.
        const DatosMarcarEnUso d = leerMarcarEnUso(f, QString());
        DecisionMontaje decision;
        decision.orden = ordenPorNumero(d.orden);
        // With no stored order both sides are null. In the lower case row, "  a-100 " must lead to
        // the stored "A-100" and not to a new order.
        QCOMPARE(decision.orden, o);
        QVERIFY(!ordenCerrada(decision.orden.get()));
        // The machine's own name is passed so that its own use of the order does not count as
        // sharing. The decision is then filled in as the dialogs would after an authorisation.
        if (const auto otra = ordenEnOtraMaquina(usoOrden, m->nombre)) {
            QCOMPARE(*otra, otraMaquina);
            decision.otraMaquina = *otra;
            decision.compartida = true;
            decision.autorizador = S("Boss");
        } else {
            QVERIFY(otraMaquina.isEmpty());
        }
        if (!vigilante.isEmpty()) decision.vigilante = vigilante;
        // The null argument is the material, which is why both material fields of the machine are
        // expected empty.
        cargarMarcarEnUso(*m, *m_usuario, nullptr, mo, d, decision);

        escrito.replaceInStrings(S("+ordenes/NEW"), S("+ordenes/ORD-") + QString::number(msAhora()));
        // The comparison is sensitive to order: mould, machine, operator event if there is one,
        // and the production order last.
        QCOMPARE(escrituras(m_e.escrituras), escrito);
        QVERIFY(m->enUso && m->usoManual);
        QCOMPARE(m->usoOrden, usoOrden);
        QCOMPARE(m->usoCliente, S("ACME"));
        QCOMPARE(m->usoNota, S("first run"));
        QCOMPARE(m->usoDisparo, S("25 g"));
        // The required amount was left blank in the form, so the machine shows 0 even though the
        // order gets a computed weight.
        QCOMPARE(m->usoRequerido, 0.0);
        QVERIFY(m->usoMaterial.isEmpty() && m->usoMaterialCodigo.isEmpty());
        QCOMPARE(m->usoMoldeCodigo, S("MO1"));
        QVERIFY(m->esperaMotivo.isEmpty());
        QVERIFY(m->operadorAutorizado.isEmpty());
        // A watcher takes over as current operator; in operator mode the one already there
        // remains.
        QCOMPARE(m->operadorActual, vigilante.isEmpty() ? S("luis") : vigilante);
        QCOMPARE(m->usoOrdenCompartida, !otraMaquina.isEmpty());
        QCOMPARE(m->usoOrdenAutorizadaPor, otraMaquina.isEmpty() ? QString() : S("Boss"));
        QCOMPARE(mo->estado, S("On machine"));
        QCOMPARE(mo->maquina, S("M1"));
        QVERIFY(mo->rack.isEmpty() && mo->posicion.isEmpty());
        QCOMPARE(listaEventosOperador.size(), vigilante.isEmpty() ? 0 : 1);
        if (!vigilante.isEmpty()) {
            QCOMPARE(listaEventosOperador.first()->operador, vigilante);
            QCOMPARE(listaEventosOperador.first()->hechoPor, S("ana"));
        }

        // One order in every row: a stored one is updated in place, and a new one is added only
        // when none was found.
        QCOMPARE(listaOrdenes.size(), 1);
        const OrdenProduccion& r = *listaOrdenes.first();
        QCOMPARE(r.estado, S("Running"));
        QCOMPARE(r.numeroOrden, usoOrden);
        QCOMPARE(r.maquina, maquinaOrden);
        QCOMPARE(r.cargadaPor, S("ana"));
        QCOMPARE(r.cargadaEn, escribirIso(FechaHora::ahora()));
        QVERIFY(r.liberadaMotivo.isEmpty());
        QCOMPARE(r.disparoGramos, 25.0);
        // 1000 pieces of 25 g make 25,000 g; divided by 453.592 g per pound, that is about 55.116
        // lb. The tolerance allows for floating point rounding.
        QVERIFY(std::abs(r.requeridoLb - 1000 * 25 / 453.592) < 1e-9);
    }

    // A completed or cancelled order is never loaded again.
    void ordenCerradaNoSeCarga() {
        orden(S("A-100"), S("Completed"));
        orden(S("B-7"), S("Canceled"));
        orden(S("C-1"), S("Pending"));
        QVERIFY(ordenCerrada(ordenPorNumero(S(" a-100")).get()));
        QVERIFY(ordenCerrada(ordenPorNumero(S("b-7")).get()));
        QVERIFY(!ordenCerrada(ordenPorNumero(S("C-1")).get()));
        // An unknown number gives a null order, which counts as not closed; otherwise a new order
        // could not be started.
        QVERIFY(!ordenCerrada(ordenPorNumero(S("new")).get()));
    }

    // The shot weight of a new order is read in grams, its unit included.
    void disparoDeOrdenNueva() {
        auto m = maquina(S("M1"));
        FormularioMarcarEnUso f;
        f.orden = S("9");
        f.piezas = S("10");
        f.disparo = S("0.05 lb");
        // No mould, no material and a default decision: the least a run can be loaded with. The
        // expected writes therefore hold just the machine and the new order.
        cargarMarcarEnUso(*m, *m_usuario, nullptr, nullptr, leerMarcarEnUso(f, QString()), {});
        QCOMPARE(escrituras(m_e.escrituras),
                 (QStringList{S("+maquinas/M1"), S("+ordenes/ORD-") + QString::number(msAhora())}));
        // 0.05 lb times 453.592 is 22.6796 g. The order keeps the converted weight, while the
        // machine keeps the text as typed.
        QVERIFY(std::abs(listaOrdenes.first()->disparoGramos - 22.6796) < 1e-9);
        QCOMPARE(m->usoDisparo, S("0.05 lb"));
        QVERIFY(m->usoMoldeCodigo.isEmpty());
    }

    // Picking an order fills the form, its mould (last match) and its material.
    void llenarDesdeOrdenElegida() {
        auto a = molde(S("MO1"));
        // Two moulds share a code so that the test can tell which one wins; the later one is
        // expected.
        auto b = molde(S("MO1"));
        auto mat = std::make_shared<MaterialDravont>();
        mat->codigo = S("PP1");
        mat->nombre = S("PP");
        mat->grado = S("H1");
        materiales.append(mat);
        auto o = orden(S("A-1"), S("Pending"));
        o->cliente = S("ACME");
        o->moldeCodigo = S("MO1");
        // The order has no material code, so the material must be found by its name and grade
        // joined with a space, "PP" and "H1".
        o->materialNombre = S("PP H1");
        o->disparoGramos = 12.5;
        o->requeridoLb = 30;
        FormularioMarcarEnUso f;
        f.nota = S("keep");
        f.workCenter = S("WC");
        f.piezas = S("5");
        EleccionDesdeOrden e = llenarMarcarDesdeOrden(f, *o);
        QCOMPARE(f.orden, S("A-1"));
        QCOMPARE(f.cliente, S("ACME"));
        // The order has no piece count, so the "5" typed earlier must be emptied and not left to
        // look like the order's own figure.
        QVERIFY(f.piezas.isEmpty() && f.cavidades.isEmpty());
        QCOMPARE(f.disparo, S("12.5 g"));
        QCOMPARE(f.requerido, S("30"));
        // Note and work center do not come from the order, so picking one leaves them as typed.
        QCOMPARE(f.nota, S("keep"));
        QCOMPARE(f.workCenter, S("WC"));
        QCOMPARE(e.molde, b);
        QCOMPARE(e.material, mat);
        // Unlike order numbers, mould codes are matched by exact case, so "mo1" finds nothing. "PP
        // X" shows that a right name with a wrong grade is no match either.
        o->moldeCodigo = S("mo1");
        o->materialNombre = S("PP X");
        e = llenarMarcarDesdeOrden(f, *o);
        QVERIFY(!e.molde && !e.material);
        Q_UNUSED(a);
    }

    // ---- the dialog

    // A picked order fills the dialog; the run is loaded with its mould and material.
    void dialogoDesdeOrdenElegida() {
        abrirVentana();
        auto m = maquina(S("M1"));
        molde(S("MO0"));
        auto mo = molde(S("MO1"));
        auto mat = std::make_shared<MaterialDravont>();
        mat->codigo = S("PP1");
        mat->nombre = S("PP");
        materiales.append(mat);
        auto o = orden(S("A-1"), S("Pending"));
        o->cliente = S("ACME");
        o->moldeCodigo = S("MO1");
        o->materialCodigo = S("PP1");
        o->cantidadPiezas = 500;
        auto listo = enCurso(m);
        Dialogo* d = dialogo("dialogoMarcarEnUso");
        QVERIFY(d);
        // Typed before the order is picked, to show that filling the form from the order does not
        // wipe it.
        escribir(d, "campoNota", S("night run"));
        QTest::mouseClick(d->findChild<QWidget*>(S("botonBuscarOrden")), Qt::LeftButton);
        elegirFila(0);
        // The form is filled after the picker has closed, when the flow resumes, so the first
        // field is waited for; the others can then be read at once.
        QTRY_COMPARE(d->findChild<QLineEdit*>(S("campoOrden"))->text(), S("A-1"));
        // Two entries stand ahead of MO1 although only one other mould is stored, so a position in
        // this list is not an index into the moulds.
        QCOMPARE(d->findChild<QComboBox*>(S("listaMoldeMarcar"))->currentIndex(), 2);
        QCOMPARE(d->findChild<QLineEdit*>(S("campoMaterial"))->text(), S("PP1 - PP"));
        QCOMPARE(d->findChild<QLineEdit*>(S("campoPiezas"))->text(), S("500"));
        QCOMPARE(d->findChild<QLineEdit*>(S("campoNota"))->text(), S("night run"));
        QDir().mkpath(S(DRAVONT_ARTIFACTS));
        // Lets pending layout and paint events run, so the saved picture shows the filled form.
        QCoreApplication::processEvents();
        m_ventana->grab().save(S(DRAVONT_ARTIFACTS "/marcar_en_uso.png"));
        clic(d, S("Mark in use"));
        QTRY_VERIFY(*listo);
        QCOMPARE(escrituras(m_e.escrituras),
                 (QStringList{S("+moldes/MO1"), S("+maquinas/M1"), S("+ordenes/ORD-A-1")}));
        QCOMPARE(m->usoMaterialCodigo, S("PP1"));
        QCOMPARE(m->usoNota, S("night run"));
        QCOMPARE(o->estado, S("Running"));
    }

    // Stops without a write: empty number (dialog stays), completed order, shared order not
    // authorised, no watcher for an automatic machine, the screen gone.
    void dialogoSinEscritura_data() {
        QTest::addColumn<QString>("caso");
        QTest::newRow("completed order") << S("cerrada");
        QTest::newRow("shared order cancelled") << S("compartida");
        QTest::newRow("automatic machine without watcher") << S("vigilante");
        QTest::newRow("screen closed while open") << S("pantalla");
    }
    void dialogoSinEscritura() {
        QFETCH(QString, caso);
        abrirVentana();
        listaUsuarios << std::make_shared<Usuario>(prueba::usuario(S("op"), S("k"), S("Operator")));
        auto m = maquina(S("M1"));
        auto o = orden(S("A-1"), caso == S("cerrada") ? S("Completed") : S("Pending"));
        if (caso == S("compartida")) maquina(S("M2"), true, S("A-1"));
        if (caso == S("vigilante")) m->modoTrabajo = S("automatica");
        auto mostrada = std::make_shared<bool>(true);
        auto listo = enCurso(m, mostrada);
        Dialogo* d = dialogo("dialogoMarcarEnUso");
        // The first confirmation is made with an empty order number in every case, and must show
        // the error and leave the dialog open for the second try.
        clic(d, S("Mark in use"));
        bool error = false;
        for (QLabel* l : d->findChildren<QLabel*>())
            error = error || (l->isVisible() && l->text() == S("Order # is required"));
        QVERIFY(error);
        QVERIFY(prueba::dialogoAbierto(S("dialogoMarcarEnUso")));
        // Lower case and spaces must still find A-1; taken as a new number, it would get past the
        // closed and shared order questions.
        escribir(d, "campoOrden", S(" a-1 "));
        // Set before confirming, so the flow finds its screen gone when it resumes and must end
        // without a further question.
        if (caso == S("pantalla")) *mostrada = false;
        clic(d, S("Mark in use"));
        if (caso == S("cerrada")) clic(dialogo("dialogoOrdenCerrada"), S("OK"));
        if (caso == S("compartida")) clic(dialogo("dialogoOrdenCompartida"), S("Cancel"));
        if (caso == S("vigilante")) clic(dialogo("dialogoVigilante"), S("Cancel"));
        QTRY_VERIFY(*listo);
        QVERIFY(m_e.escrituras.isEmpty());
        QVERIFY(!m->enUso);
        QCOMPARE(o->estado, caso == S("cerrada") ? S("Completed") : S("Pending"));
        // Still one order: giving up must not leave a new one behind.
        QCOMPARE(listaOrdenes.size(), 1);
    }

    // The questions took time: another device put the machine in use, or closed the order,
    // meanwhile. The user is told and nothing is written.
    void dialogoRevisaAntesDeEscribir() {
        abrirVentana();
        listaUsuarios << std::make_shared<Usuario>(prueba::usuario(S("op"), S("k"), S("Operator")));
        auto m = maquina(S("M1"));
        m->modoTrabajo = S("automatica");
        auto listo = enCurso(m);
        Dialogo* d = dialogo("dialogoMarcarEnUso");
        escribir(d, "campoOrden", S("500"));
        clic(d, S("Mark in use"));
        Dialogo* v = dialogo("dialogoVigilante");
        QVERIFY(v);
        // Changes the shared machine object while the watcher question is open, as an update from
        // elsewhere would. The checks made before the question are now out of date.
        m->enUso = true;
        m->usoOrden = S("77");
        QTest::mouseClick(v->findChildren<QPushButton*>(S("filaVigilante")).at(0), Qt::LeftButton);
        Dialogo* aviso = nullptr;
        // The notice is taken as the topmost open dialog. Waiting for the watcher dialog to close
        // matters, since until then the topmost one could be that dialog itself.
        QTRY_VERIFY(
            (aviso = capaDialogosKey->abiertos().isEmpty() ? nullptr : capaDialogosKey->abiertos().last()) &&
            !prueba::dialogoAbierto(S("dialogoVigilante")));
        clic(aviso, S("OK"));
        QTRY_VERIFY(*listo);
        QVERIFY(m_e.escrituras.isEmpty());
        // The other run's order stays; 500 must not replace it.
        QCOMPARE(m->usoOrden, S("77"));
        QVERIFY(listaOrdenes.isEmpty() && listaEventosOperador.isEmpty());

        // Frees the machine for the second round, where the order is what changes.
        m->enUso = false;
        listo = enCurso(m);
        d = dialogo("dialogoMarcarEnUso");
        escribir(d, "campoOrden", S("600"));
        clic(d, S("Mark in use"));
        v = dialogo("dialogoVigilante");
        // Order 600 did not exist when the form was confirmed, so only a new lookup after the
        // watcher is chosen can find it closed.
        orden(S("600"), S("Completed"));
        QTest::mouseClick(v->findChildren<QPushButton*>(S("filaVigilante")).at(0), Qt::LeftButton);
        clic(dialogo("dialogoOrdenCerrada"), S("OK"));
        QTRY_VERIFY(*listo);
        QVERIFY(m_e.escrituras.isEmpty());
        QVERIFY(!m->enUso);
    }

    // The screen's tile starts it; once the run is loaded the screen shows the machine in use.
    void desdePantalla() {
        abrirVentana();
        auto m = maquina(S("M1"));
        // Puts an empty screen at the bottom, so the detail screen is pushed on top of another
        // one.
        navegador()->replaceAll(new QWidget);
        auto* p = new PantallaDetalleMaquina(m, m_usuario);
        navegador()->push(RutaAnimada(p));
        // The push is animated; a click before the screen is current and shown could miss the
        // tile.
        QTRY_VERIFY(navegador()->actual() == p && estaMostrada(p));
        QVERIFY(p->boton(AccionMaquina::MarcarEnUso));
        QTest::mouseClick(p->boton(AccionMaquina::MarcarEnUso), Qt::LeftButton);
        Dialogo* d = dialogo("dialogoMarcarEnUso");
        escribir(d, "campoOrden", S("A-9"));
        clic(d, S("Mark in use"));
        // The screen started the flow, so there is no end flag to wait on; the machine's own state
        // is watched instead.
        QTRY_VERIFY(m->enUso);
        // The tile goes away when the screen redraws itself for a machine in use, which may come a
        // little after the state changes.
        QTRY_VERIFY(!p->boton(AccionMaquina::MarcarEnUso));
        QCOMPARE(m->usoOrden, S("A-9"));
        QCOMPARE(listaOrdenes.size(), 1);
    }
};

QTEST_MAIN(TestEnUso)
#include "test_enuso.moc"
