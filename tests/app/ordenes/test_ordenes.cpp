// The orders register: its search and state chips, the cards, the new-order dialog's figures
// and checks, and the write of a new order; the look-up of an order's material by code.

#include <comun/azar.h>
#include <app/login/entorno.h>

#include <machines/reglasenuso.h>
#include <model/busquedas.h>
#include <model/cambios.h>
#include <model/texto.h>
#include <orders/detalleorden.h>
#include <orders/nuevaorden.h>
#include <orders/pestanaordenes.h>
#include <orders/reglasordenes.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <top/pestanas.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QToolButton>

using prueba::boton;
using prueba::dialogoAbierto;
using prueba::Entorno;

namespace {

// Literals are decoded as UTF-8, so accented letters and signs written in this source reach the
// widgets and comparisons unchanged.
QString S(const char* s) { return QString::fromUtf8(s); }

// Turns orders into their numbers in the same sequence, so one comparison checks both which orders
// a view holds and how they are sorted.
QStringList numeros(const QList<std::shared_ptr<OrdenProduccion>>& l) {
    QStringList r;
    for (const auto& o : l) r << o->numeroOrden;
    return r;
}

// The order joins listaOrdenes at the end through prueba::orden, so the calls in a test must run
// from newest to oldest to match the register's order. Each one carries the lot LOT-ZETA, which
// lets a search for "zeta" show that the lot is left out of the search.
std::shared_ptr<OrdenProduccion> ordenCon(const char* numero, const char* estado, const char* cliente,
                                          const char* parte, const char* po, const char* maquina) {
    auto o = prueba::orden(S(numero), S(estado));
    o->cliente = S(cliente);
    o->parteNumero = S(parte);
    o->po = S(po);
    o->maquina = S(maquina);
    o->lote = S("LOT-ZETA");
    return o;
}

// Registers the record in the global materiales, where the dialog's material selector and
// materialPorCodigo find it; the returned pointer is the same shared object, so tests can compare
// by identity.
std::shared_ptr<MaterialDravont> material(const QString& codigo, const QString& nombre, const QString& grado) {
    auto m = std::make_shared<MaterialDravont>();
    m->codigo = codigo;
    m->nombre = nombre;
    m->grado = grado;
    materiales.append(m);
    return m;
}

// The states random orders take (one as another device might write it, in lower case).
const QStringList& estadosAzar() {
    // The last entry differs from the first just by its case. State matching is exact, so such an
    // order counts under All and under no state chip.
    static const QStringList e{S("Pending"), S("Running"), S("Completed"), S("Canceled"), S("pending")};
    return e;
}

// An order of the given id whose listed fields are random texts shorter than `largo`, in a random state.
std::shared_ptr<OrdenProduccion> ordenAzar(QRandomGenerator& azar, const QString& letras, int id,
                                           std::initializer_list<TextoCompartido OrdenProduccion::*> campos,
                                           int largo) {
    // The order is not put in listaOrdenes here; the caller decides where it goes and whether the
    // change is told. The caller must also pass a fresh id, because the random texts can repeat
    // and the id is then what tells two orders apart.
    auto o = std::make_shared<OrdenProduccion>();
    o->id = QString::number(id);
    // bounded(largo) excludes its argument: with largo 4 the lengths run from 0 to 3, so empty
    // fields occur too.
    for (TextoCompartido OrdenProduccion::*c : campos)
        (*o).*c = prueba::textoAzar(azar, letras, azar.bounded(largo));
    o->estado = estadosAzar().at(azar.bounded(int(estadosAzar().size())));
    return o;
}

} // namespace

// Drives the register as a user would, by typing and clicking in real widgets inside a window, and
// then checks the shared list, the tab's rows and chips, and the documents written to the store.
// The random tests skip the widgets and compare the view functions with a simpler calculation.
// Orders, materials and language are global state, so init resets them before each test and the
// tests do not depend on one another.
class TestOrdenes : public QObject {
    Q_OBJECT

    Entorno m_e;
    // Holds the window of the current test; init fills it and cleanup empties it, so no widget
    // outlives the environment's data.
    std::unique_ptr<QMainWindow> m_ventana;

    // The navigator takes over the new tab and deletes it when another screen replaces it, so the
    // returned pointer is valid just until the next replaceAll.
    PestanaOrdenes* abrirPestana(const QString& rol) {
        auto* t = new PestanaOrdenes(prueba::cuenta(S("ana"), rol));
        navegador()->replaceAll(t);
        return t;
    }
    static QStringList chips(PestanaOrdenes* t) {
        QStringList r;
        for (QPushButton* b : t->chips()) r << b->text();
        return r;
    }
    // When the empty text is showing, the result is empty whatever the model holds, because the
    // user then sees that text instead of cards. Otherwise the rows are read in model order.
    static QStringList filas(PestanaOrdenes* t) {
        QStringList r;
        if (!t->textoVacio().isEmpty()) return r;
        for (int i = 0; i < t->modelo()->rowCount(); ++i) r << t->modelo()->orden(i)->numeroOrden;
        return r;
    }
    // Keeps the last path segment of the writes under "ordenes/", which is the order's id, in the
    // order they were made. Call m_e.esperarEscrituras first, or writes still under way will be
    // absent.
    QStringList escriturasOrdenes() const {
        QStringList r;
        for (const QString& e : m_e.escrituras)
            if (e.contains(S("ordenes/"))) r << e.section(u'/', -1);
        return r;
    }
    // Opens the new-order dialog from the tab.
    static Dialogo* abrirNueva(PestanaOrdenes* t) {
        // A role without the button gives null here, as does a dialog that fails to show within
        // the wait, so callers check the result before typing.
        if (!t->botonNuevo()) return nullptr;
        QTest::mouseClick(t->botonNuevo(), Qt::LeftButton);
        Dialogo* d = nullptr;
        // The lambda both stores and tests the dialog, so d is already set when the wait succeeds.
        if (!QTest::qWaitFor([&] { return (d = dialogoAbierto(S("dialogoNuevaOrden"))) != nullptr; })) return nullptr;
        return d;
    }
    static void escribir(Dialogo* d, const char* campo, const QString& texto) { prueba::escribir(d, campo, texto); }
    // Fills just the three fields the dialog insists on. The pieces stay untouched, so a test that
    // expects the order to be created must also type a count above 0.
    static void llenarObligatorios(Dialogo* d, const QString& numero = S("5001")) {
        escribir(d, "campoNumeroOrden", numero);
        escribir(d, "campoCliente", S("Acme"));
        escribir(d, "campoParteNumero", S("P-9"));
    }
    void guardarImagen(const QString& nombre) {
        QDir().mkpath(QStringLiteral(DRAVONT_ARTIFACTS));
        // QVERIFY returns from this helper alone: a picture that cannot be saved marks the test as
        // failed, but the calling test goes on.
        QVERIFY(m_ventana->grab().save(QStringLiteral(DRAVONT_ARTIFACTS "/") + nombre));
    }
    // Reads the label straight away without a null check, so the dialog must be open and hold a
    // label of this name.
    static QString lineaRequerido(Dialogo* d) { return d->findChild<QLabel*>(S("materialRequerido"))->text(); }

private Q_SLOTS:
    void initTestCase() {
        // Runs once for the whole class; init then resets the contents of the opened environment
        // before each test.
        QVERIFY(m_e.abrir());
        MyApp::aplicarTema();
        // Plain widgets stand in for the two start screens, so navigation in these tests does not
        // build the real ones.
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
    }
    void init() {
        m_e.reiniciar();
        // The expected texts below are English, so the language is set before any widget is built.
        idiomaActual = S("en");
        nubeLista = true;
        QVERIFY(prueba::abrirVentanaApp(m_ventana, 700, 800));
    }
    void cleanup() {
        // The window goes first, so the tab and any dialog in it are destroyed while the
        // environment they read from is still up.
        m_ventana.reset();
        m_e.terminar();
    }

    // ---- the list

    void filtros_data() {
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QStringList>("listados");
        // Order 099 is missing from this row because filtros adds it to the expected list when the
        // chip is All and the search is empty.
        QTest::newRow("all, list order") << S("") << S("All") << QStringList{S("104"), S("103"), S("102"), S("101"), S("100")};
        QTest::newRow("state, exact") << S("") << S("Pending") << QStringList{S("104"), S("101")};
        QTest::newRow("running") << S("") << S("Running") << QStringList{S("102")};
        QTest::newRow("canceled") << S("") << S("Canceled") << QStringList{S("100")};
        // Blanks trim to an empty search, which matches every order of the chip's state.
        QTest::newRow("blanks list the whole state") << S("   ") << S("Pending") << QStringList{S("104"), S("101")};
        QTest::newRow("order number, trimmed") << S(" 103 ") << S("All") << QStringList{S("103")};
        // Both sides are compared without case: "ACME" finds "Acme Corp" (104) and "acme" (102),
        // and a part of the field is enough.
        QTest::newRow("client, any case") << S("ACME") << S("All") << QStringList{S("104"), S("102")};
        QTest::newRow("part") << S("tapa-7") << S("All") << QStringList{S("101")};
        QTest::newRow("po") << S("po-55") << S("All") << QStringList{S("103")};
        QTest::newRow("machine") << S("engel") << S("All") << QStringList{S("102"), S("100")};
        // Search and chip must both hold: 102 also matches "acme" but is Running, so 104 alone
        // remains.
        QTest::newRow("search within the state") << S("acme") << S("Pending") << QStringList{S("104")};
        QTest::newRow("lot is not searched") << S("zeta") << S("All") << QStringList{};
    }
    void filtros() {
        QFETCH(QString, busqueda);
        QFETCH(QString, filtro);
        QFETCH(QStringList, listados);
        // listaOrdenes holds the newest first.
        ordenCon("104", "Pending", "Acme Corp", "", "", "");
        ordenCon("103", "Completed", "Bolt", "", "PO-55", "");
        ordenCon("102", "Running", "acme", "", "", "Engel 2");
        ordenCon("101", "Pending", "Cobre", "TAPA-7", "", "");
        ordenCon("100", "Canceled", "Dax", "", "", "ENGEL 1");
        ordenCon("099", "pending", "Eco", "", "", ""); // another device's word: only under All
        if (filtro == S("All") && busqueda.isEmpty()) listados << S("099");

        PestanaOrdenes* t = abrirPestana(S("Viewer"));
        t->campoBusqueda()->setText(busqueda);
        // A chip's text is its state plus a count, such as "Pending (2)". Matching on the name
        // followed by a blank finds the chip without knowing the count.
        for (QPushButton* b : t->chips())
            if (b->text().startsWith(filtro + u' ')) QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(t->estado().filtro, filtro);
        // The view's own list and the rows on screen are checked separately, so a right
        // calculation with a stale model would still fail.
        QCOMPARE(numeros(t->estado().filtradas()), listados);
        QCOMPARE(filas(t), listados);
        // The counts are the states' over the whole list, whatever the search.
        QCOMPARE(chips(t), (QStringList{S("All (6)"), S("Pending (2)"), S("Running (1)"), S("Completed (1)"),
                                        S("Canceled (1)")}));
        // This text belongs to a search or chip with no hits; a register without orders shows "No
        // orders yet" instead, as vacia checks.
        QCOMPARE(t->textoVacio(), listados.isEmpty() ? S("No orders found") : QString());
        // The untrimmed text decides here: a search of three blanks filters nothing, yet the clear
        // button shows because there is something to clear.
        QCOMPARE(t->botonBorrarBusqueda()->isVisible(), !busqueda.isEmpty());
    }

    // A field changed in place (a live refill) is searched by its new text at the next redraw.
    void busquedaTrasUnCambio() {
        // If the view keeps a prepared copy of the searched text, that copy has to be renewed when
        // the field changes. The order stays the same object, so its identity alone cannot reveal
        // the change.
        auto o = ordenCon("200", "Pending", "Acme", "", "", "");
        PestanaOrdenes* t = abrirPestana(S("Viewer"));
        t->campoBusqueda()->setText(S("acme"));
        QCOMPARE(filas(t), QStringList{S("200")});
        o->cliente = S("Bolt");
        t->refrescar();
        QCOMPARE(t->textoVacio(), S("No orders found"));
        t->campoBusqueda()->setText(S("BOLT"));
        QCOMPARE(filas(t), QStringList{S("200")});
    }

    // The listed orders and the chips' counts against a plain walk of the list, over random
    // search texts (blanks around them, letters typed and deleted, the field cleared), state
    // chips, and edits of the list (a searched field or the state written in place, orders put
    // in and taken out).
    void busquedaComoBusquedaSimple() {
        // A handful of characters makes hits frequent. Upper and lower case, an accented pair and
        // a blank exercise the case folding and the trimming.
        const QString letras = S("acAC\u00c1\u00e1- 1");
        // The fixed seed replays the same steps on each run, so the step number in a failure
        // message is enough to get back to the same state.
        QRandomGenerator azar(31);
        const auto texto = [&](int largo) { return prueba::textoAzar(azar, letras, largo); };
        const QStringList& estados = estadosAzar();
        // Counts the orders made and not those listed, so an id is not used again after its order
        // is taken out.
        int hechas = 0;
        const auto nueva = [&] {
            return ordenAzar(azar, letras, hechas++,
                             {&OrdenProduccion::numeroOrden, &OrdenProduccion::cliente, &OrdenProduccion::parteNumero,
                              &OrdenProduccion::parteNombre, &OrdenProduccion::po, &OrdenProduccion::maquina,
                              &OrdenProduccion::lote},
                             4);
        };
        // Starting with 30 orders gives the first steps something to find and edit.
        for (int i = 0; i < 30; ++i)
            listaOrdenes.append(nueva());
        QString busqueda;
        for (int paso = 0; paso < 3000; ++paso) {
            // One draw picks the kind of step: below 45 a letter is typed, below 60 one is
            // deleted, below 64 the search is cleared, below 84 an order is edited, below 92 one
            // is inserted, and the rest remove one. For example 70 edits an order and 88 inserts
            // one.
            const int que = azar.bounded(100);
            if (que < 45)
                busqueda += texto(1);
            else if (que < 60)
                busqueda.chop(1);
            else if (que < 64)
                busqueda.clear();
            else if (que < 84) {
                // The list cannot be empty here, because the removal step leaves at least one
                // order; bounded and at therefore get a usable range.
                OrdenProduccion& o = *listaOrdenes.at(azar.bounded(int(listaOrdenes.size())));
                TextoCompartido* campos[] = {&o.numeroOrden, &o.cliente, &o.parteNumero, &o.parteNombre,
                                             &o.po,          &o.maquina, &o.lote,        &o.estado};
                // A reference into the order itself, so the assignment below changes it in place
                // and no list operation gives the change away.
                TextoCompartido& campo = *campos[azar.bounded(8)];
                // The address tells the state from the free texts. It takes one of the known
                // words, since random letters would almost never match a chip.
                if (&campo == &o.estado)
                    campo = estados.at(azar.bounded(int(estados.size())));
                else if (que % 2)
                    campo = texto(azar.bounded(4));
                else
                    campo = campo + texto(1); // grown by a character
            } else if (que < 92)
                listaOrdenes.insert(azar.bounded(int(listaOrdenes.size()) + 1), nueva());
            else if (listaOrdenes.size() > 1)
                listaOrdenes.removeAt(azar.bounded(int(listaOrdenes.size())));
            // Past four characters the search shrinks to its last two. Without this it would grow
            // until nothing matched and the comparison would be between empty lists.
            if (busqueda.size() > 4) busqueda = busqueda.right(2);
            // Six steps in seven keep All, so most searches run over the whole list; the seventh
            // draws a chip value and tests search and state together.
            const QString filtro = paso % 7 ? S("All") : (filtrosOrdenes() + estados).at(azar.bounded(9));

            QStringList esperadas;
            // Slot 0 is the total and the other slots follow filtrosOrdenes, the order in which
            // the chips stand.
            QList<int> conteos(filtrosOrdenes().size(), 0);
            // The search is trimmed and then folded to lower case once; the fields are folded
            // below but not trimmed.
            const QString q = busqueda.trimmed().toLower();
            for (const auto& o : std::as_const(listaOrdenes)) {
                ++conteos[0];
                // Counting comes before the chip and the search are looked at, so those cannot
                // change the counts. The state "pending" gives index -1 and adds to the total
                // alone; e > 0 also keeps slot 0 from being counted twice.
                if (const qsizetype e = filtrosOrdenes().indexOf(o->estado); e > 0) ++conteos[e];
                if (filtro != S("All") && o->estado != filtro) continue;
                bool hallada = q.isEmpty();
                // These six fields are the ones searched. The lot gets random text in this test
                // too but is absent here, so a view that matched on it would list extra orders and
                // fail.
                for (const TextoCompartido* c :
                     {&o->numeroOrden, &o->cliente, &o->parteNumero, &o->parteNombre, &o->po, &o->maquina})
                    hallada = hallada || c->texto().toLower().contains(q);
                if (hallada) esperadas << o->id;
            }
            const VistaOrdenes v = vistaOrdenes(busqueda, filtro);
            QStringList vistas;
            for (const auto& o : v.filtradas)
                vistas << o->id;
            // Ids are compared in sequence, so a right set in the wrong order fails as well.
            if (vistas != esperadas || v.conteos != conteos)
                QFAIL(qPrintable(S("step %1, search '%2', chip %3").arg(paso).arg(busqueda, filtro)));
        }
    }

    // The view kept and brought up to the orders' told changes against the view worked out
    // whole, over random steps: a searched field, the state or a card's line written in place
    // and told, orders put in or taken out, the search text or the chip changed.
    void vistaVivaComoEntera() {
        const QString letras = S("acAC 1");
        QRandomGenerator azar(37);
        const auto texto = [&](int largo) { return prueba::textoAzar(azar, letras, largo); };
        const QStringList& estados = estadosAzar();
        int hechas = 0;
        const auto nueva = [&] {
            // Short texts in four fields keep matches common, and the fields left out stay empty
            // for the whole run.
            return ordenAzar(azar, letras, hechas++,
                             {&OrdenProduccion::numeroOrden, &OrdenProduccion::cliente, &OrdenProduccion::parteNumero,
                              &OrdenProduccion::maquina},
                             3);
        };
        for (int i = 0; i < 40; ++i)
            listaOrdenes.append(nueva());
        // Lives through the whole loop, so an error in one update carries into later steps, where
        // the comparison can catch it.
        VistaOrdenesViva viva;
        QString busqueda, filtro = S("All");
        int seguidas = 0;
        for (int paso = 0; paso < 3000; ++paso) {
            const int que = azar.bounded(100);
            // Taken before the step changes the list, because anotar is told the size before and
            // the size after.
            const qsizetype n = listaOrdenes.size();
            if (que < 60) {
                const auto& o = listaOrdenes.at(azar.bounded(int(n)));
                TextoCompartido* campos[] = {&o->numeroOrden, &o->cliente, &o->parteNumero, &o->maquina,
                                             &o->estado};
                // Values 0 to 3 pick a searched text, 4 the state and 5 the pieces. The array has
                // five entries, so 5 has to be handled before anything is indexed with it.
                const int cual = azar.bounded(6);
                // The pieces become 0 or 100. A card has no pieces line at 0 and has one at 100,
                // so this changes the number of lines on the card without touching search or
                // state.
                if (cual == 5)
                    o->cantidadPiezas = azar.bounded(2) * 100;
                else if (cual == 4)
                    o->estado = estados.at(azar.bounded(int(estados.size())));
                else
                    *campos[cual] = texto(azar.bounded(3));
                // Equal sizes with one changed order describe an edit in place. The note must come
                // after the write and before seguir, which relies on it to know what to look at
                // again.
                cambiosOrdenes.anotar(n, n, {o}, {});
                ++seguidas;
            } else if (que < 66) {
                const auto o = nueva();
                // The upper bound is one more than the size, so the new order can also land at the
                // very end.
                listaOrdenes.insert(azar.bounded(int(n) + 1), o);
                cambiosOrdenes.anotar(n, n + 1, {o}, {});
            } else if (que < 70 && n > 1) {
                // With one order left this branch is skipped and the step changes the search
                // instead, so the list stays non-empty for the draws above.
                const auto o = listaOrdenes.takeAt(azar.bounded(int(n)));
                cambiosOrdenes.anotar(n, n - 1, {}, {o});
            } else if (que < 85) {
                // A third of these steps clear the search; the others set a new one of one or two
                // characters.
                busqueda = azar.bounded(3) ? texto(1 + azar.bounded(2)) : QString();
            } else if (que < 95) {
                filtro = (filtrosOrdenes() + estados).at(azar.bounded(9));
            }
            // Draws from 95 up change nothing, so seguir is also asked twice for the same view and
            // must give the same answer.
            const VistaOrdenes v = viva.seguir(busqueda, filtro);
            const VistaOrdenes e = vistaOrdenes(busqueda, filtro);
            // Besides the orders and the chip counts this compares lineas, which a change of
            // pieces can alter while the listed orders stay the same.
            if (v.filtradas != e.filtradas || v.lineas != e.lineas || v.conteos != e.conteos)
                QFAIL(qPrintable(
                    S("step %1 (%2), search '%3', chip %4").arg(paso).arg(que).arg(busqueda, filtro)));
        }
        // Guards the test itself: about 60 steps in 100 edit in place, near 1800 of the 3000. Far
        // fewer would mean the incremental path was hardly exercised.
        QVERIFY(seguidas > 1000);
    }

    // An empty register has its own text, the total chip still shows a zero, and a Viewer gets no
    // button for creating orders.
    void vacia() {
        PestanaOrdenes* t = abrirPestana(S("Viewer"));
        QCOMPARE(t->textoVacio(), S("No orders yet"));
        QCOMPARE(chips(t).constFirst(), S("All (0)"));
        QVERIFY(!t->botonNuevo());
    }

    void tarjeta_data() {
        QTest::addColumn<QString>("parteNumero");
        QTest::addColumn<QString>("parteNombre");
        QTest::addColumn<QString>("maquina");
        QTest::addColumn<qint64>("piezas");
        QTest::addColumn<QStringList>("lineas");
        QTest::newRow("all lines") << S("P-1") << S("Tapa") << S("Engel") << qint64(12000)
                                   << QStringList{S("Acme"), S("P-1 - Tapa"), S("Machine Engel"), S("12000 pieces"),
                                                  S("Created 2024-03-05 10:00 AM")};
        // The part line depends on the part number, so a name without one is dropped. An empty
        // machine still gets a line, "Not assigned", while zero pieces get none.
        QTest::newRow("a part name alone shows no part line")
            << S("") << S("Tapa") << S("") << qint64(0)
            << QStringList{S("Acme"), S("Not assigned"), S("Created 2024-03-05 10:00 AM")};
        // A part number without a name shows without the dash, and a negative count is treated
        // like zero.
        QTest::newRow("part number alone") << S("P-1") << S("") << S("") << qint64(-5)
                                           << QStringList{S("Acme"), S("P-1"), S("Not assigned"),
                                                          S("Created 2024-03-05 10:00 AM")};
    }
    void tarjeta() {
        QFETCH(QString, parteNumero);
        QFETCH(QString, parteNombre);
        QFETCH(QString, maquina);
        QFETCH(qint64, piezas);
        QFETCH(QStringList, lineas);
        OrdenProduccion o;
        o.numeroOrden = S("77");
        o.cliente = S("Acme");
        o.parteNumero = parteNumero;
        o.parteNombre = parteNombre;
        o.maquina = maquina;
        o.cantidadPiezas = piezas;
        // The stored ISO text comes out on the card as date and twelve-hour time, without the
        // seconds.
        o.fechaCreacion = S("2024-03-05T10:00:00.000");
        QCOMPARE(tituloTarjetaOrden(o), S("Order #77"));
        QCOMPARE(lineasTarjetaOrden(o), lineas);
        // The count comes from a function of its own and must agree with the lines really
        // produced, so a change to one has to be made in the other.
        QCOMPARE(cuantasLineasTarjetaOrden(o), int(lineas.size()));
    }

    void colores() {
        // The numbers are in ARGB order with an opaque FF first; Canceled is instead white at
        // alpha 97, which lets the background through.
        QCOMPARE(_colorEstadoOrden(S("Running")).rgba(), 0xFFF0564Cu);
        QCOMPARE(_colorEstadoOrden(S("Completed")).rgba(), 0xFF4CAF50u);
        QCOMPARE(_colorEstadoOrden(S("Canceled")), QColor(255, 255, 255, 97));
        QCOMPARE(_colorEstadoOrden(S("Pending")).rgba(), 0xFFFFA000u);
        // Matching is exact here too: "running" falls back to the colour that Pending has.
        QCOMPARE(_colorEstadoOrden(S("running")).rgba(), 0xFFFFA000u);
    }

    // A card opens the order's detail screen for any role; the tab redraws when it closes.
    void abrirOrden() {
        auto o = prueba::orden(S("300"), S("Pending"));
        PestanaOrdenes* t = abrirPestana(S("Viewer"));
        // The cards have a usable position once the tab is shown and laid out, and the click below
        // is aimed with visualRect.
        QTRY_VERIFY(estaMostrada(t));
        // Cards are rows of a list view and not widgets, so the click goes to the viewport at the
        // centre of the first row.
        QTest::mouseClick(t->lista()->viewport(), Qt::LeftButton, {},
                          t->lista()->visualRect(t->modelo()->index(0)).center());
        PantallaDetalleOrden* p = nullptr;
        QTRY_VERIFY((p = qobject_cast<PantallaDetalleOrden*>(navegador()->actual())) != nullptr);
        // The screen holds the very same order object, which is why a change made there reaches
        // the register without copying.
        QCOMPARE(p->orden, o);
        o->estado = S("Canceled"); // changed on the detail screen
        navegador()->pop();
        // Index 4 is the Canceled chip. No refresh is called here, so the new count shows that the
        // return from the detail screen redrew the tab.
        QTRY_COMPARE(chips(t).value(4), S("Canceled (1)"));
    }

    void pestanaDeLaPantallaPrincipal() {
        // The created tab has no parent and is not given to the navigator, so the unique_ptr
        // deletes it.
        std::unique_ptr<QWidget> w(crearPestanaOrdenes(prueba::cuenta(S("ana"), S("Editor"))));
        auto* t = qobject_cast<PestanaOrdenes*>(w.get());
        QVERIFY(t);
        QVERIFY(t->botonNuevo());
    }

    // ---- the new-order dialog

    void dialogo_data() {
        QTest::addColumn<QString>("piezas");
        QTest::addColumn<QString>("disparo");
        QTest::addColumn<bool>("obligatorios");
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("error");
        QTest::addColumn<double>("gramos");
        const QString sinPiezas = S("Pieces must be greater than 0");
        const QString faltan = S("Order #, client and part # are required");
        // Pounds are pieces times grams over 453.592: 10000 x 45.3592 = 453592 g, which gives 1000
        // lb, shown without decimals.
        QTest::newRow("exact 1000 lb") << S("10000") << S("45.3592") << true << S("Material required: 1000 lb")
                                       << QString() << 45.3592;
        // The same shot with 1000 pieces falls just above 100 in binary floating point. The line
        // shows the digits as they are, so any rounding added to it would fail here.
        QTest::newRow("a hair above 100 lb")
            << S("1000") << S("45.3592") << true << S("Material required: 100.00000000000001 lb") << QString()
            << 45.3592;
        // Blanks around the pieces are accepted, and "12,5" reads as 12.5: 100 x 12.5 / 453.592
        // gives the 2.7557... expected.
        QTest::newRow("decimal comma is a decimal") << S(" 100 ") << S("12,5") << true
                                                    << S("Material required: 2.755780525229722 lb") << QString()
                                                    << 12.5;
        QTest::newRow("grams with a unit") << S("100") << S("12.5 g") << true
                                           << S("Material required: 2.755780525229722 lb") << QString() << 12.5;
        // The shot weight is optional: an empty one counts as 0 g and the order is still created,
        // needing 0 lb.
        QTest::newRow("no shot weight") << S("100") << S("") << true << S("Material required: 0 lb") << QString()
                                        << 0.0;
        // A count with decimals is refused and not cut to 12, and the line then works with 0
        // pieces. The grouped "1,000" in the next row goes the same way.
        QTest::newRow("decimal pieces") << S("12.5") << S("10") << true << S("Material required: 0 lb") << sinPiezas
                                        << 10.0;
        QTest::newRow("grouped pieces") << S("1,000") << S("10") << true << S("Material required: 0 lb") << sinPiezas
                                        << 10.0;
        // A negative count does parse, so the line shows -3 x 10 / 453.592; it is stopped when the
        // order is to be created.
        QTest::newRow("negative pieces") << S("-3") << S("10") << true
                                         << S("Material required: -0.06613873260551333 lb") << sinPiezas << 10.0;
        // Both checks would fail in this row, so it fixes which message comes first.
        QTest::newRow("required fields first") << S("0") << S("") << false << S("Material required: 0 lb") << faltan
                                               << 0.0;
    }
    void dialogo() {
        QFETCH(QString, piezas);
        QFETCH(QString, disparo);
        QFETCH(bool, obligatorios);
        QFETCH(QString, linea);
        QFETCH(QString, error);
        QFETCH(double, gramos);
        PestanaOrdenes* t = abrirPestana(S("Editor"));
        Dialogo* d = abrirNueva(t);
        QVERIFY(d);
        if (obligatorios) llenarObligatorios(d);
        else escribir(d, "campoCliente", S("   "));
        escribir(d, "campoPiezas", piezas);
        escribir(d, "campoDisparo", disparo);
        // Read before the button is pressed: the figure follows the typing and does not wait for
        // the order to be created.
        QCOMPARE(lineaRequerido(d), linea);
        QTest::mouseClick(boton(d, S("Create order")), Qt::LeftButton);
        // A refused order leaves the dialog open with its message and adds nothing to the list, so
        // the user can correct the entry.
        if (!error.isEmpty()) {
            QCOMPARE(d->error(), error);
            QVERIFY(dialogoAbierto(S("dialogoNuevaOrden")));
            QVERIFY(listaOrdenes.isEmpty());
            return;
        }
        QTRY_VERIFY(!dialogoAbierto(S("dialogoNuevaOrden")));
        QTRY_COMPARE(listaOrdenes.size(), 1);
        const auto o = listaOrdenes.constFirst();
        QCOMPARE(o->cantidadPiezas, leerEntero(piezas).value());
        QCOMPARE(o->disparoGramos, gramos);
        // QCOMPARE allows a tiny tolerance between doubles, so this checks the formula, while the
        // exact digits are held by the line's text above.
        QCOMPARE(o->requeridoLb, double(o->cantidadPiezas) * gramos / 453.592);
    }

    // The order written: every field, at the head of the list, counted at once; a machine it
    // names is left as it was; a second order of the same number in the same millisecond gets
    // its own id.
    void nuevaOrden() {
        // Order 1 already occupies the machine, so the end of the test can tell whether naming
        // that machine in a new order disturbs its run.
        prueba::orden(S("1"), S("Running"));
        auto m = prueba::maquina(S("Engel 3"), true, S("1"));
        prueba::molde(S("MO7"));
        material(S("PP-1"), S("Polipropileno"), S("H"));
        PestanaOrdenes* t = abrirPestana(S("Editor"));
        for (int vez = 0; vez < 2; ++vez) {
            Dialogo* d = abrirNueva(t);
            QVERIFY(d);
            // The blanks around these texts must be gone from the written document, as the
            // comparisons at the end require.
            escribir(d, "campoNumeroOrden", S("  5001 "));
            escribir(d, "campoCliente", S(" Acme "));
            escribir(d, "campoParteNumero", S(" P-9 "));
            escribir(d, "campoParteNombre", S(" Tapa "));
            escribir(d, "campoPO", S(" PO-1 "));
            escribir(d, "campoLote", S(" L-2 "));
            escribir(d, "campoPiezas", S("2000"));
            escribir(d, "campoCiclo", S(" 12 s "));
            escribir(d, "campoCavidades", S(" 4 "));
            escribir(d, "campoDisparo", S("45.3592"));
            // Index 1 is the single record set up for each selector; the entry at index 0 stands
            // before the records.
            d->findChild<QComboBox*>(S("selectorMaquina"))->setCurrentIndex(1);
            d->findChild<QComboBox*>(S("selectorMolde"))->setCurrentIndex(1);
            auto* mat = d->findChild<QComboBox*>(S("selectorMaterial"));
            QCOMPARE(mat->itemText(1), S("PP-1 - Polipropileno H"));
            mat->setCurrentIndex(1);
            if (vez == 0) guardarImagen(S("nueva-orden.png"));
            QTest::mouseClick(boton(d, S("Create order")), Qt::LeftButton);
            // The list starts with one order, so it must reach 2 after the first round and 3 after
            // the second before the next dialog is opened.
            QTRY_COMPARE(listaOrdenes.size(), 2 + vez);
        }
        QTRY_VERIFY(!dialogoAbierto(S("dialogoNuevaOrden")));
        // New orders go in at the front, so the first entry is the second order made and the entry
        // at 1 is the first.
        const auto o = listaOrdenes.constFirst();
        const auto primera = listaOrdenes.at(1);
        QCOMPARE(o->numeroOrden, S("5001"));
        QCOMPARE(primera->numeroOrden, S("5001"));
        QVERIFY(o->id.startsWith(S("ORD-")));
        QVERIFY(o->id != primera->id);
        QCOMPARE(filas(t).constFirst(), S("5001"));
        guardarImagen(S("pestana-ordenes.png"));
        QCOMPARE(chips(t).mid(0, 2), (QStringList{S("All (3)"), S("Pending (2)")}));
        // The machine still belongs to order 1: creating an order that names it does not start a
        // run on it.
        QVERIFY(m->enUso);
        QCOMPARE(m->usoOrden, S("1"));

        m_e.esperarEscrituras();
        // The writes keep the order of creation, the reverse of the list. Order 1 was set up
        // directly and has no write among these two.
        QCOMPARE(escriturasOrdenes().mid(0, 2), (QStringList{primera->id, o->id}));
        const std::optional<docstore::Map> doc = m_e.doc("ordenes", o->id);
        QVERIFY(doc);
        // The checks below read the stored document back through Nube::_ordenDe, so a field lost
        // in writing or in reading fails even though the object in memory is right.
        const OrdenProduccion g = Nube::_ordenDe(o->id, *doc);
        QCOMPARE(g.cliente, S("Acme"));
        QCOMPARE(g.parteNumero, S("P-9"));
        QCOMPARE(g.parteNombre, S("Tapa"));
        QCOMPARE(g.po, S("PO-1"));
        QCOMPARE(g.lote, S("L-2"));
        QCOMPARE(g.cantidadPiezas, qint64(2000));
        QCOMPARE(g.maquina, S("Engel 3"));
        QCOMPARE(g.moldeCodigo, S("MO7"));
        QCOMPARE(g.materialCodigo, S("PP-1"));
        // The order keeps the material's name and grade joined by a blank, the form
        // materialDeOrden can match when an order has no code.
        QCOMPARE(g.materialNombre, S("Polipropileno H"));
        QCOMPARE(g.ciclo, S("12 s"));
        QCOMPARE(g.cavidades, qint64(4));
        QCOMPARE(g.disparoGramos, 45.3592);
        // 2000 x 45.3592 / 453.592 = 200 lb.
        QCOMPARE(g.requeridoLb, 200.0);
        QCOMPARE(g.estado, S("Pending"));
        QCOMPARE(g.creadaPor, S("ana"));
        // Sixteen characters reach the minutes, so seconds and milliseconds are left out of the
        // check.
        QCOMPARE(g.fechaCreacion.texto().left(16), S("2024-03-05T10:00"));
        QVERIFY(g.cargadaEn.isEmpty() && g.completadaPor.isEmpty() && g.liberadaEn.isEmpty());
    }

    // An order created after the tab went away (the main screen replaced) is still kept and written.
    void nuevaOrdenSinPestana() {
        PestanaOrdenes* t = abrirPestana(S("Admin"));
        Dialogo* d = abrirNueva(t);
        QVERIFY(d);
        llenarObligatorios(d);
        escribir(d, "campoPiezas", S("10"));
        // The QPointer turns null when the tab is deleted. Waiting for that proves the tab is
        // really gone before the order is created, so the dialog's work must not lean on it.
        QPointer<PestanaOrdenes> pestana(t);
        navegador()->replaceAll(new QWidget);
        QTRY_VERIFY(!pestana);
        QVERIFY(dialogoAbierto(S("dialogoNuevaOrden")));
        QTest::mouseClick(boton(d, S("Create order")), Qt::LeftButton);
        QTRY_COMPARE(listaOrdenes.size(), 1);
        m_e.esperarEscrituras();
        QCOMPARE(escriturasOrdenes(), QStringList{listaOrdenes.constFirst()->id});
    }

    void cancelar() {
        PestanaOrdenes* t = abrirPestana(S("Editor"));
        Dialogo* d = abrirNueva(t);
        QVERIFY(d);
        // The form is filled with values that would be accepted, so nothing but the Cancel button
        // keeps the order from being made.
        llenarObligatorios(d);
        escribir(d, "campoPiezas", S("10"));
        QTest::mouseClick(boton(d, S("Cancel")), Qt::LeftButton);
        QTRY_VERIFY(!dialogoAbierto(S("dialogoNuevaOrden")));
        // Waiting first gives a write begun by mistake the time to appear in the record.
        m_e.esperarEscrituras();
        QVERIFY(listaOrdenes.isEmpty());
        QCOMPARE(escriturasOrdenes(), QStringList{});
        QCOMPARE(t->textoVacio(), S("No orders yet"));
    }

    // ---- an order's material

    void materialPorCodigoVacio() {
        // A record with an empty code really exists here, so a plain comparison of codes would
        // return it for every order without a material.
        material(S(""), S("Sin codigo"), S(""));
        auto pp = material(S("PP-1"), S("Polipropileno"), S("H"));
        QCOMPARE(materialPorCodigo(S("")), std::shared_ptr<MaterialDravont>());
        QCOMPARE(materialPorCodigo(S("PP-1")), pp);
        // Codes are compared with their case, so "pp-1" does not find PP-1.
        QCOMPARE(materialPorCodigo(S("pp-1")), std::shared_ptr<MaterialDravont>());
        OrdenProduccion o;
        // With neither code nor name there is nothing to match, and the record with the empty code
        // must not turn up.
        QCOMPARE(materialDeOrden(o), std::shared_ptr<MaterialDravont>());
        // Without a code the search falls back on the name with its grade: "Polipropileno" and "H"
        // joined give the text of the order.
        o.materialNombre = S("Polipropileno H");
        QCOMPARE(materialDeOrden(o), pp);
    }
};

// Supplies main with a QApplication. The class is declared in a source file, so its moc output has
// to be included after it for the slots to link.
QTEST_MAIN(TestOrdenes)
#include "test_ordenes.moc"
