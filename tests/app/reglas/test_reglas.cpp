/*
 * Qt Test class for the rules behind mould codes, record pickers, order authorisation, machine
 * transfers and the loading of an existing order. A case fills the application's shared lists,
 * such as listaMoldes or listaOrdenes, then calls a free function or starts a coroutine that opens
 * a dialog, and compares what comes back. Dialog cases need abrirVentana() first; they drive the
 * widgets with simulated clicks and keys, then wait until the coroutine has stored its answer.
 * Cases about writers also look at the paths recorded in m_e.escrituras and, once the writes are
 * done, at the stored document. init() and cleanup() run around every case and data row, so the
 * lists start afresh and one row does not depend on another.
 */
#include <app/login/entorno.h>

#include <materials/configselector.h>
#include <materials/contadorcodigo.h>
#include <materials/reglascorrida.h>
#include <materials/selectores.h>
#include <model/contrasena.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <cmath>
#include <limits>

using prueba::boton;
using prueba::Entorno;
using prueba::maquina;

namespace {
// Literals are decoded as UTF-8 because many expected texts hold accents, the middle dot or the
// check mark; a Latin-1 conversion would garble them and the comparisons would fail.
QString S(const char* s) {
    return QString::fromUtf8(s);
}

// The defaults give a mould in the rack with no machine, so a code alone is enough for the cases
// that look at codes. Inside this function the parameter maquina hides the helper of the same
// name.
std::shared_ptr<Molde> molde(const QString& codigo, const QString& nombre = {}, const QString& numero = {},
                             const QString& estado = S("In rack"), const QString& maquina = {},
                             const QString& rack = {}, const QString& posicion = {}) {
    auto m = std::make_shared<Molde>();
    m->codigo = codigo;
    m->nombre = nombre;
    m->numeroMolde = numero;
    m->estado = estado;
    m->maquina = maquina;
    m->rack = rack;
    m->posicion = posicion;
    // All moulds share this customer, which lets the picker row that searches for "acme" show that
    // the customer is not a searched field.
    m->cliente = S("ACME");
    return m;
}

std::shared_ptr<MaterialDravont> material(const QString& codigo, const QString& nombre, const QString& grado,
                                          const QString& lote, double cantidad) {
    auto m = std::make_shared<MaterialDravont>();
    m->codigo = codigo;
    m->nombre = nombre;
    m->grado = grado;
    m->lote = lote;
    m->cantidad = cantidad;
    return m;
}

std::shared_ptr<OrdenProduccion> orden(const QString& numero, const QString& cliente, const QString& parte,
                                       const QString& estado) {
    auto o = std::make_shared<OrdenProduccion>();
    // The id is the document name in the store: number 77 gives ORD-77, and the loading case
    // expects its write at ordenes/ORD-77.
    o->id = S("ORD-") + numero;
    o->numeroOrden = numero;
    o->cliente = cliente;
    o->parteNumero = parte;
    o->estado = estado;
    return o;
}

// The rows of a picker for a search: "title | subtitle", with " ✓" for a checked row.
template <typename T>
QStringList filas(const ConfigSelector<T>& c, const QString& busqueda, const QString& actualCodigo) {
    // The caller's choice: a record whose code is exactly the one given.
    T elegido;
    // For orders the assignment is discarded at compile time, so their type needs no codigo
    // member. The order rows all leave actualCodigo empty, so this blank record is not passed on
    // for them.
    if constexpr (!std::is_same_v<T, OrdenProduccion>) elegido.codigo = actualCodigo;
    QStringList r;
    // Rows keep the order that the filter gives, so the expected lists check order as well as
    // content. An empty actualCodigo becomes a null pointer, meaning that nothing is chosen yet,
    // rather than a record with an empty code.
    for (const auto& x : filtrarSelector(c, busqueda))
        r << c.tituloFila(*x) + S(" | ") + c.subtituloFila(*x) +
                 (filaMarcada(c, *x, actualCodigo.isEmpty() ? nullptr : &elegido) ? S(" ✓") : QString());
    return r;
}

// What a dialog task started by a test has given so far.
template <typename T> struct EnCurso {
    // The coroutines set this after valor, so a test that has seen it true can read the result. A
    // state still false means that the dialog has not answered.
    bool listo = false;
    T valor{};
};
} // namespace

// The private slots are the cases; Qt Test pairs a slot with the one named the same plus _data and
// runs it once for each row. The environment m_e is shared by all cases and put back between them.
class TestReglas : public QObject {
    Q_OBJECT
    Entorno m_e;
    // Null unless the running case called abrirVentana(); foto() needs it, since it grabs this
    // window.
    std::unique_ptr<QMainWindow> m_ventana;

    void abrirVentana() { QVERIFY(prueba::abrirVentanaApp(m_ventana, 800, 900)); }
    static Dialogo* dialogo(const char* nombre) { return prueba::esperarDialogo(nombre); }
    // Clicks the parent of the dialog opened last, close to its corner, where the dialog itself is
    // not expected to lie. A dialog must already be open, because constLast() has no valid result
    // on an empty list; call dialogo() first.
    void clicFuera() {
        QWidget* barrera = capaDialogosKey->abiertos().constLast()->parentWidget();
        QTest::mouseClick(barrera, Qt::LeftButton, {}, QPoint(3, 3));
    }
    // Saves a picture of the whole window for people to look at. The result of save() is not
    // checked, so a picture that cannot be written does not fail a case. The macro must be a
    // string literal, as it is joined to "/" by the compiler.
    void foto(const QString& nombre) {
        QDir().mkpath(S(DRAVONT_ARTIFACTS));
        m_ventana->grab().save(S(DRAVONT_ARTIFACTS "/") + nombre);
    }

private Q_SLOTS:
    void initTestCase() {
        // The dialogs open over a plain screen: the sign-in screen would load and listen to
        // the store, and its late answers would refill the lists of the next cases.
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
        MyApp::aplicarTema();
        // The environment is opened once for the whole class; init() then only resets it, and
        // cleanupTestCase() lets the store go.
        QVERIFY(m_e.abrir());
    }
    // Runs before each data row too, not just before each slot, so rows can append to the shared
    // lists without seeing the records of the row before.
    void init() {
        m_e.reiniciar();
        nubeLista = true; // the store has answered: writers write
    }
    void cleanup() {
        // The window goes first, so its widgets and any dialog still open in it are gone before
        // the environment is wound down. Qt Test calls this after a failed case as well.
        m_ventana.reset();
        m_e.terminar();
    }
    void cleanupTestCase() { m_e.store.reset(); }

    // ---- mould codes

    void siguienteCodigoMolde_data() {
        // The columns are the typed name, the codes already in the catalogue and the code
        // expected. The prefix comes from the first two plain letters in capitals, followed by a
        // number of at least four digits.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("existentes");
        QTest::addColumn<QString>("codigo");
        // The typed 2 plays no part: "cover 2" gives the prefix CO, 0001 is taken and 0002 is the
        // first gap, although 0003 is in use.
        QTest::newRow("cover 2, lowest free")
            << S("cover 2") << QStringList{S("CO0001"), S("CO0003")} << S("CO0002");
        QTest::newRow("first") << S("  cover") << QStringList{} << S("CO0001");
        // Without a single letter the prefix falls back to MO. CO0001 does not count against it,
        // since numbers are looked up per prefix.
        QTest::newRow("digits and signs") << S("12-34") << QStringList{S("CO0001")} << S("MO0001");
        QTest::newRow("empty") << S("") << QStringList{S("MO0001")} << S("MO0002");
        // One letter is a complete prefix; it is not padded to two.
        QTest::newRow("one letter") << S("x") << QStringList{} << S("X0001");
        // The Ñ is skipped and not turned into N: the letters left start with a and n, which gives
        // AN. Folding the accent would have given NA.
        QTest::newRow("accents dropped") << S("Ñandú") << QStringList{} << S("AN0001");
        // Lower case, three digits, five digits and a hyphen all make different codes, so CO0001
        // is still free.
        QTest::newRow("other forms never collide")
            << S("cover") << QStringList{S("co0001"), S("CO001"), S("CO00001"), S("CO-0001")} << S("CO0001");
        // A stored code with blanks around it names the same document as the generated one.
        QTest::newRow("taken document id")
            << S("cover") << QStringList{S("CO0001 "), S(" CO0002")} << S("CO0003");
        // The search starts from 1 and not from the highest number in use, so a lone 9999 leaves
        // 0001 free.
        QTest::newRow("after 9999") << S("co") << QStringList{S("CO9999")} << S("CO0001");
    }
    void siguienteCodigoMolde() {
        QFETCH(QString, texto);
        QFETCH(QStringList, existentes);
        QFETCH(QString, codigo);
        // The codes go in exactly as given, blanks included, because the rows about blanks depend
        // on the stored form.
        for (const QString& c : existentes)
            listaMoldes.append(molde(c));
        QCOMPARE(_siguienteCodigoMolde(texto), codigo);
        QVERIFY(listaMoldes.size() == existentes.size()); // nothing added
    }

    // The shared counter: from any start, past every taken document id, never wrapping.
    void codigoLibre_data() {
        QTest::addColumn<qint64>("desde");
        QTest::addColumn<QStringList>("existentes");
        QTest::addColumn<QString>("codigo");
        // The search starts at the given counter: 12 is free, so it is used at once and the lower
        // numbers are not looked at.
        QTest::newRow("from 12") << qint64(12) << QStringList{S("PO0011")} << S("PO0012");
        // Both a plain blank and a no-break space are stripped before comparing, so 12 and 13 are
        // taken and 14 is the answer.
        QTest::newRow("taken with blanks")
            << qint64(12) << QStringList{S("PO0012 "), S("\u00A0PO0013")} << S("PO0014");
        QTest::newRow("a slash names another document")
            << qint64(5) << QStringList{S("PO/0005")} << S("PO0005");
        // Four is the least number of digits, not the most; a larger counter is written in full.
        QTest::newRow("five digits") << qint64(10000) << QStringList{} << S("PO10000");
        // The start is the largest value of a signed 64-bit integer. It is free, so it must come
        // back as it is; adding one to it would overflow.
        QTest::newRow("the largest counter")
            << std::numeric_limits<qint64>::max() << QStringList{S("PO0001")} << S("PO9223372036854775807");
    }
    void codigoLibre() {
        QFETCH(qint64, desde);
        QFETCH(QStringList, existentes);
        QFETCH(QString, codigo);
        // The codes are first turned into document ids, so what counts as taken is decided by the
        // id and not by the raw text.
        QCOMPARE(primerCodigoLibre(S("PO"), desde, idsDeCodigos(existentes)), codigo);
    }

    // A full range of four digits goes on to five; thousands of moulds stay quick.
    void siguienteCodigoMoldeLleno() {
        for (int i = 1; i <= 9999; ++i)
            listaMoldes.append(molde(QStringLiteral("CO%1").arg(i, 4, 10, QLatin1Char('0'))));
        QCOMPARE(_siguienteCodigoMolde(S("Cover")), S("CO10000"));
    }

    // ---- pickers

    void selectores_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("idioma");
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QStringList>("esperado");
        // Stock is shown without needless decimals: 12.0 becomes 12 and 12.5 stays as it is. An
        // empty grade leaves no trailing blank in the title, and an empty lot is shown as a
        // hyphen.
        const QString pp = S("PP0001 - PP H1 | Lot: L-7  ·  Stock: 12 lb");
        const QString pe = S("PE0001 - PE | Lot: -  ·  Stock: 12.5 lb");
        const QString ab = S("AB0001 - ABS X | Lot: L-9  ·  Stock: 0 lb");
        QTest::newRow("material, all, check mark")
            << S("material") << S("en") << S("") << S("PE0001") << QStringList{pp, pe + S(" ✓"), ab};
        // The search text is trimmed and compared without regard to case, so "  l-7 " finds lot
        // L-7.
        QTest::newRow("material, by lot, blanks and capitals")
            << S("material") << S("en") << S("  l-7 ") << S("") << QStringList{pp};
        // A match may start anywhere in a field; 0001 is the end of all three codes.
        QTest::newRow("material, inside a field")
            << S("material") << S("en") << S("0001") << S("") << QStringList{pp, pe, ab};
        // The text runs across the border between name and grade, "PP" and "H1", so it can match
        // only when the two are searched as one joined text.
        QTest::newRow("material, by full name")
            << S("material") << S("en") << S("p h1") << S("") << QStringList{pp};
        // Searching ignores case but marking does not: "pe" finds the row, while "pe0001" is not
        // the code PE0001 and leaves it unmarked.
        QTest::newRow("material, check needs the exact code")
            << S("material") << S("en") << S("pe") << S("pe0001") << QStringList{pe};
        QTest::newRow("material, Spanish")
            << S("material") << S("es") << S("abs") << S("")
            << QStringList{S("AB0001 - ABS X | Lote: L-9  ·  Existencia: 0 lb")};
        QTest::newRow("material, none") << S("material") << S("en") << S("zzz") << S("") << QStringList{};

        // An order without a part number drops that piece together with its separator. An empty
        // client keeps its place, which is why the third row has a separator right after the bar.
        const QString o1 = S("Order #100 | ACME  ·  Part #P-1  ·  Running");
        const QString o2 = S("Order #101 | ACME  ·  Completed");
        const QString o3 = S("Order #102 |   ·  Part #Q-5  ·  Canceled");
        // Completed and canceled orders are listed too; the picker itself does not filter by
        // state.
        QTest::newRow("order, every state")
            << S("orden") << S("en") << S("") << S("") << QStringList{o1, o2, o3};
        QTest::newRow("order, by client")
            << S("orden") << S("en") << S(" acme") << S("") << QStringList{o1, o2};
        QTest::newRow("order, by part") << S("orden") << S("en") << S("q-5") << S("") << QStringList{o3};
        // The title is translated but the state stays in its stored English form.
        QTest::newRow("order, Spanish") << S("orden") << S("es") << S("101") << S("")
                                        << QStringList{S("Orden #101 | ACME  ·  Completed")};

        // The state decides which place is shown. The first mould is in the rack, so its machine
        // M9 is left out; the second is on M1, so its rack R9 is left out. With no machine name,
        // the third falls back to the plain state and its rack.
        const QString m1 = S("MO0001 - Tapa (Mold # 7) | In rack · Rack R2 · P4");
        const QString m2 = S("MO0002 - Base | On machine: M1");
        const QString m3 = S("MO0003 - Aro | On machine · Rack R1");
        const QString m4 = S("MO0004 - Caja | Maintenance");
        QTest::newRow("mould, all, check mark")
            << S("molde") << S("en") << S("") << S("MO0004") << QStringList{m1, m2, m3, m4 + S(" ✓")};
        // The 7 is found in the mould number; none of the four codes contains that digit.
        QTest::newRow("mould, by number") << S("molde") << S("en") << S("7") << S("") << QStringList{m1};
        QTest::newRow("mould, customer alone does not match")
            << S("molde") << S("en") << S("acme") << S("") << QStringList{};
        // As with materials, the mark asks for the exact code, so "mo0002" finds its mould by name
        // but does not mark it.
        QTest::newRow("mould, case of the chosen code")
            << S("molde") << S("en") << S("base") << S("mo0002") << QStringList{m2};
        QTest::newRow("mould, Spanish") << S("molde") << S("es") << S("base") << S("")
                                        << QStringList{S("MO0002 - Base | En máquina: M1")};
    }
    void selectores() {
        QFETCH(QString, tipo);
        QFETCH(QString, idioma);
        QFETCH(QString, busqueda);
        QFETCH(QString, actual);
        QFETCH(QStringList, esperado);
        // Set before any picker is built, because the row texts follow this global language.
        idiomaActual = idioma;
        // All three lists are filled whatever the picker under test, so a picker that read the
        // wrong list would give visibly wrong rows. The order of insertion is the order that the
        // expected rows use.
        materiales << material(S("PP0001"), S("PP"), S("H1"), S("L-7"), 12.0)
                   << material(S("PE0001"), S("PE"), S(""), S(""), 12.5)
                   << material(S("AB0001"), S("ABS"), S("X"), S("L-9"), 0);
        listaOrdenes << orden(S("100"), S("ACME"), S("P-1"), S("Running"))
                     << orden(S("101"), S("ACME"), S(""), S("Completed"))
                     << orden(S("102"), S(""), S("Q-5"), S("Canceled"));
        listaMoldes << molde(S("MO0001"), S("Tapa"), S("7"), S("In rack"), S("M9"), S("R2"), S("P4"))
                    << molde(S("MO0002"), S("Base"), S(""), S("On machine"), S("M1"), S("R9"))
                    << molde(S("MO0003"), S("Aro"), S(""), S("On machine"), S(""), S("R1"))
                    << molde(S("MO0004"), S("Caja"), S(""), S("Maintenance"));
        QStringList r;
        if (tipo == QLatin1String("material"))
            r = filas(selectorMateriales(), busqueda, actual);
        else if (tipo == QLatin1String("orden"))
            r = filas(selectorOrdenes(), busqueda, actual);
        else
            r = filas(selectorMoldes(), busqueda, actual);
        // The whole list is compared, so an extra row, a missing mark or a changed order fails the
        // row.
        QCOMPARE(r, esperado);
    }

    // The dialog: the list's own record on a tap, none on Cancel or a click outside; the
    // no-match text also for an empty list.
    void selectorDialogo() {
        abrirVentana();
        listaOrdenes << orden(S("100"), S("ACME"), S("P-1"), S("Running"))
                     << orden(S("101"), S("ACME"), S(""), S("Completed"));
        // The state is shared between the test and the coroutine, so it stays valid for whichever
        // of the two ends last.
        auto elegida = std::make_shared<EnCurso<std::shared_ptr<OrdenProduccion>>>();
        // The state comes in as a parameter and not as a capture: parameters are copied into the
        // coroutine frame, while captures live in the lambda object and would have to outlive the
        // dialog.
        auto correr = [](auto estado) -> QCoro::Task<void> {
            estado->valor = co_await elegirOrdenExistente();
            estado->listo = true;
        };
        // The task begins running in this call and comes back once the dialog makes it wait. The
        // returned Task is dropped, and the coroutine still carries on when the dialog closes.
        correr(elegida);
        Dialogo* d = dialogo("selectorBusqueda");
        auto* busqueda = d->findChild<QLineEdit*>(S("busquedaSelector"));
        auto* lista = d->findChild<QListView*>(S("listaSelector"));
        auto* vacio = d->findChild<QLabel*>(S("sinCoincidencias"));
        // Focus arrives through the event loop, so it is waited for. It also shows that a user can
        // type at once, without clicking the field.
        QTRY_VERIFY(busqueda->hasFocus());
        QCOMPARE(lista->model()->rowCount(), 2);
        QTest::keyClicks(busqueda, S("zz"));
        QVERIFY(vacio->isVisible() && !lista->isVisible());
        QCOMPARE(vacio->text(), S("No order matches that search"));
        // Cleared first, since typing adds to the text and "zz101" would match nothing.
        busqueda->clear();
        QTest::keyClicks(busqueda, S("101"));
        QVERIFY(lista->isVisible());
        QCOMPARE(lista->model()->rowCount(), 1);
        foto(S("selector-ordenes.png"));
        // A refill while the picker is open does not move its rows.
        const std::shared_ptr<OrdenProduccion> o101 = listaOrdenes[1];
        // The local o101 already holds the record, so it stays alive after the list is emptied and
        // its address can be compared safely further down.
        listaOrdenes.clear();
        // Item views take mouse events on their viewport, and visualRect() uses the same
        // coordinates; a click sent to the view itself would not select the row.
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {},
                          lista->visualRect(lista->model()->index(0, 0)).center());
        QTRY_VERIFY(elegida->listo);
        QCOMPARE(elegida->valor.get(), o101.get()); // the very record of the list

        // Cancel and a click outside give none.
        auto molde1 = std::make_shared<EnCurso<std::shared_ptr<Molde>>>();
        auto correrMolde = [](auto estado) -> QCoro::Task<void> {
            estado->valor = co_await elegirMoldeCatalogo();
            estado->listo = true;
        };
        correrMolde(molde1);
        d = dialogo("selectorBusqueda");
        vacio = d->findChild<QLabel*>(S("sinCoincidencias"));
        QVERIFY(vacio->isVisible()); // an empty list, nothing typed
        QCOMPARE(vacio->text(), S("No mold matches that search"));
        QTest::mouseClick(boton(d, S("Cancel")), Qt::LeftButton);
        QTRY_VERIFY(molde1->listo);
        QVERIFY(!molde1->valor);

        // The record must be in the list before the coroutine starts, because its body passes
        // materiales[0] as the current choice.
        materiales << material(S("PP0001"), S("PP"), S("H1"), S("L-7"), 12.0);
        auto mat = std::make_shared<EnCurso<std::shared_ptr<MaterialDravont>>>();
        auto correrMat = [](auto estado) -> QCoro::Task<void> {
            estado->valor = co_await elegirMaterialCatalogo(materiales[0]);
            estado->listo = true;
        };
        correrMat(mat);
        d = dialogo("selectorBusqueda");
        // The model gives the check mark under this role; it is true here because the record
        // passed as current is the one in the first row.
        QVERIFY(d->findChild<QListView*>(S("listaSelector"))
                    ->model()
                    ->index(0, 0)
                    .data(Qt::UserRole + 2)
                    .toBool());
        foto(S("selector-materiales.png"));
        clicFuera();
        QTRY_VERIFY(mat->listo);
        // A closed picker gives null even though a current record was passed in, so callers must
        // read null as no change and not as a cleared choice.
        QVERIFY(!mat->valor);
    }

    // ---- shared-order authorisation

    void autorizacion_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("admin"); // "" refused
        // Pepe and PEPE are the same name once case is ignored, and both have k1. The first
        // account that matches name and password decides, and it is an Editor, so the Admin behind
        // it is not reached.
        QTest::newRow("Editor first, Admin second, same password") << S("pepe") << S("k1") << S("");
        // The name is trimmed and compared without case, yet the answer is the name as stored, not
        // as typed.
        QTest::newRow("capitals and blanks, stored name returned") << S("  JEFE ") << S("k2") << S("jefe");
        // Unlike the name, the password is taken literally: the extra blank makes it wrong.
        QTest::newRow("extra blank in the password") << S("jefe") << S("k2 ") << S("");
        // The account luis has k3, so the search goes on to Luis, whose password is k4. A wrong
        // password on the first matching name does not end the search.
        QTest::newRow("first name match has another password") << S("luis") << S("k4") << S("Luis");
        QTest::newRow("super admin") << S("root") << S("k5") << S("root");
        QTest::newRow("plain stored password") << S("viejo") << S("k6") << S("viejo");
        QTest::newRow("operator") << S("op") << S("k7") << S("");
        QTest::newRow("unknown") << S("nadie") << S("k1") << S("");
        QTest::newRow("empty") << S("") << S("") << S("");
    }
    void autorizacion() {
        QFETCH(QString, nombre);
        QFETCH(QString, clave);
        QFETCH(QString, admin);
        // The order of the accounts matters: Pepe must stand before PEPE, and luis before Luis,
        // for the rows about repeated names to mean anything.
        listaUsuarios << prueba::cuentaConClave(S("Pepe"), S("k1"), S("Editor"))
                      << prueba::cuentaConClave(S("PEPE"), S("k1"), S("Admin"))
                      << prueba::cuentaConClave(S("jefe"), S("k2"), S("Admin"))
                      << prueba::cuentaConClave(S("luis"), S("k3"), S("Admin"))
                      << prueba::cuentaConClave(S("Luis"), S("k4"), S("Admin"))
                      << prueba::cuentaConClave(S("root"), S("k5"), S("Super Admin"))
                      << prueba::cuentaConClave(S("op"), S("k7"), S("Operator"));
        // Made with the other helper, for the row about a password that is stored as plain text.
        auto viejo = std::make_shared<Usuario>(prueba::usuario(S("viejo"), S("k6"), S("Admin")));
        listaUsuarios << viejo;
        const std::optional<QString> r = administradorQueAutoriza(nombre, clave);
        QCOMPARE(r.value_or(QString()), admin);
        // value_or() makes a refusal and an empty name look alike, so this second check makes sure
        // that a refusal is really an empty optional.
        QCOMPARE(r.has_value(), !admin.isEmpty());
    }

    // The dialog keeps its red line after a refusal, gives the stored name once right, and
    // gives none after a click outside.
    void autorizacionDialogo() {
        abrirVentana();
        listaUsuarios << prueba::cuentaConClave(S("jefe"), S("k2"), S("Admin"));
        auto r = std::make_shared<EnCurso<std::optional<QString>>>();
        auto correr = [](auto estado) -> QCoro::Task<void> {
            estado->valor = co_await autorizarOrdenCompartida(S("55"), S("M2"));
            estado->listo = true;
        };
        correr(r);
        Dialogo* d = dialogo("dialogoOrdenCompartida");
        QVERIFY(d->findChildren<QLabel*>().size() > 0);
        bool hayTexto = false;
        // All labels are looked through because the message has no object name to search for. Its
        // text must carry both the order number and the machine passed in.
        for (QLabel* l : d->findChildren<QLabel*>())
            hayTexto |=
                l->text() == S("Order #55 is already running on M2. Only a supervisor or administrator can "
                               "authorize running it on two machines at the same time.");
        QVERIFY(hayTexto);
        auto* usuarioCampo = d->findChild<QLineEdit*>(S("campoUsuario"));
        auto* claveCampo = d->findChild<QLineEdit*>(S("campoContrasena"));
        QCOMPARE(claveCampo->echoMode(), QLineEdit::Password);
        QTest::keyClicks(usuarioCampo, S("JEFE"));
        QTest::keyClicks(claveCampo, S("mal"));
        QPushButton* autorizar = boton(d, S("Authorize and continue"));
        QVERIFY(autorizar);
        QTest::mouseClick(autorizar, Qt::LeftButton);
        QCOMPARE(d->error(), S("Wrong user or password, or that user is not an administrator"));
        foto(S("autorizacion.png"));
        // Lets pending events run, so that a coroutine resumed by the refused attempt would have
        // had time to set listo before the next check.
        QTest::qWait(20);
        QVERIFY(!r->listo);
        // Only the password is typed again. The name is still "JEFE" from the first attempt, and
        // the result is the stored "jefe".
        claveCampo->clear();
        QTest::keyClicks(claveCampo, S("k2"));
        QTest::mouseClick(autorizar, Qt::LeftButton);
        QTRY_VERIFY(r->listo);
        QCOMPARE(r->valor, std::optional<QString>(S("jefe")));

        auto r2 = std::make_shared<EnCurso<std::optional<QString>>>();
        correr(r2);
        // Waits for the second dialog to be there, since clicFuera() takes whichever dialog was
        // opened last.
        dialogo("dialogoOrdenCompartida");
        clicFuera();
        QTRY_VERIFY(r2->listo);
        QVERIFY(!r2->valor);
    }

    // ---- the other machine, the closed order, the mould transfer

    void ordenEnOtraMaquina_data() {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("esta");
        QTest::addColumn<QString>("otra"); // "" none
        // M2 has the order but is not in use, so M3 is the first hit; its stored "AB-1 " is
        // trimmed too. M4 would also match but comes later.
        QTest::newRow("found, trimmed and case-folded") << S(" ab-1 ") << S("M1") << S("M3");
        // A blank number counts as no order, so it cannot match a machine whose order is empty.
        QTest::newRow("only spaces") << S("   ") << S("M1") << S("");
        // X-9 does run, but on M1 itself, and " m1 " is recognised as that machine after trimming
        // and folding case.
        QTest::newRow("this machine in other case is skipped") << S("X-9") << S(" m1 ") << S("");
        QTest::newRow("not in use is not reported") << S("Z-2") << S("M1") << S("");
    }
    void ordenEnOtraMaquina() {
        QFETCH(QString, numero);
        QFETCH(QString, esta);
        QFETCH(QString, otra);
        maquina(S("M1"), true, S("X-9"));
        maquina(S("M2"), false, S("AB-1"));
        maquina(S("M2b"), false, S("Z-2"));
        maquina(S("M3"), true, S("AB-1 "));
        maquina(S("M4"), true, S("ab-1"));
        // The leading colons are needed: within the class, the plain name would mean this test
        // slot and not the function under test.
        QCOMPARE(::ordenEnOtraMaquina(numero, esta).value_or(QString()), otra);
    }

    void textos_data() {
        QTest::addColumn<QString>("idioma");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("cerrada");
        QTest::addColumn<QString>("transferir");
        // English puts the stored state into the sentence as it is; the Spanish rows below expect
        // a translated word that agrees with "orden", such as "cancelada".
        QTest::newRow("en")
            << S("en") << S("Completed")
            << S("Order #7 is Completed and cannot be loaded again. Nothing was saved. Create a new "
                 "order if this work has to run again.")
            << S("Mold MO0001 is already on machine M1. Transfer it to machine M2?");
        QTest::newRow("es completed")
            << S("es") << S("Completed")
            << S("La orden #7 está completada y no se puede cargar otra vez. No se guardó "
                 "nada. Crea una orden nueva si este trabajo tiene que correr de nuevo.")
            << S("El molde MO0001 ya está en la máquina M1. ¿Transferirlo a la máquina M2?");
        QTest::newRow("es canceled")
            << S("es") << S("Canceled")
            << S("La orden #7 está cancelada y no se puede cargar otra vez. No se guardó "
                 "nada. Crea una orden nueva si este trabajo tiene que correr de nuevo.")
            << S("El molde MO0001 ya está en la máquina M1. ¿Transferirlo a la máquina M2?");
    }
    void textos() {
        QFETCH(QString, idioma);
        QFETCH(QString, estado);
        QFETCH(QString, cerrada);
        QFETCH(QString, transferir);
        idiomaActual = idioma;
        QCOMPARE(textoOrdenCerrada(*orden(S("7"), S(""), S(""), estado)), cerrada);
        QCOMPARE(textoMoldeEnUso(*molde(S("MO0001"), S(""), S(""), S("On machine"), S("M1")), S("M2")),
                 transferir);
    }

    void moldeEnOtraMaquina_data() {
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("enMaquina");
        QTest::addColumn<bool>("pregunta");
        QTest::newRow("on another machine") << S("On machine") << S("M1") << true;
        // The state rules over the machine field: M1 is still written on this mould, but a mould
        // in the rack needs no transfer.
        QTest::newRow("in rack") << S("In rack") << S("M1") << false;
        QTest::newRow("maintenance") << S("Maintenance") << S("M1") << false;
        QTest::newRow("on machine, no machine") << S("On machine") << S("") << false;
        // Machine names are trimmed and compared without case, so " m2" is the receiving machine
        // M2 and there is nothing to ask.
        QTest::newRow("the receiving one in another case") << S("On machine") << S(" m2") << false;
        // States, in contrast to machine names, must match exactly.
        QTest::newRow("state in other case") << S("on machine") << S("M1") << false;
    }
    void moldeEnOtraMaquina() {
        QFETCH(QString, estado);
        QFETCH(QString, enMaquina);
        QFETCH(bool, pregunta);
        QCOMPARE(::moldeEnOtraMaquina(molde(S("MO1"), S(""), S(""), estado, enMaquina).get(), S("M2")),
                 pregunta);
        // No mould chosen is a valid input and means that there is nothing to ask.
        QVERIFY(!::moldeEnOtraMaquina(nullptr, S("M2")));
    }

    // No dialog unless the mould is on another machine; then the answer of the user.
    void transferenciaYOrdenCerrada() {
        abrirVentana();
        auto r = std::make_shared<EnCurso<bool>>();
        auto correr = [](auto estado, std::shared_ptr<Molde> m) -> QCoro::Task<void> {
            estado->valor = co_await confirmarTransferenciaMolde70(m, S("M2"));
            estado->listo = true;
        };
        correr(r, molde(S("MO1"), S(""), S(""), S("In rack"), S("M1")));
        // No events are handled between the call and this line, so listo can be true only if the
        // coroutine ran through without waiting for a dialog.
        QVERIFY(r->listo && r->valor); // at once

        auto enOtra = molde(S("MO1"), S(""), S(""), S("On machine"), S("M1"));
        auto si = std::make_shared<EnCurso<bool>>();
        correr(si, enOtra);
        Dialogo* d = dialogo("dialogoTransferirMolde");
        QTest::mouseClick(boton(d, S("Transfer mold to machine M2")), Qt::LeftButton);
        QTRY_VERIFY(si->listo);
        QVERIFY(si->valor);
        QCOMPARE(enOtra->maquina, S("M1")); // nothing changed

        auto no = std::make_shared<EnCurso<bool>>();
        // Starts as true so that the false checked below must have come from the dialog and not
        // from the default value.
        no->valor = true;
        correr(no, enOtra);
        d = dialogo("dialogoTransferirMolde");
        clicFuera();
        QTRY_VERIFY(no->listo);
        QVERIFY(!no->valor);

        bool cerrada = false;
        // This coroutine uses captures, so both the lambda and the flag have to stay in scope
        // until the notice is closed; the final wait of this case sees to that.
        auto aviso = [&cerrada]() -> QCoro::Task<void> {
            co_await avisarOrdenCerrada70(orden(S("7"), S(""), S(""), S("Canceled")));
            cerrada = true;
        };
        aviso();
        d = dialogo("dialogoOrdenCerrada");
        QTest::mouseClick(boton(d, S("OK")), Qt::LeftButton);
        QTRY_VERIFY(cerrada);
    }

    // ---- the watcher

    void vigilante() {
        // The role must be exactly "Operator": ana has it in lower case, eva has a blank before it
        // and Al is an Admin, so three names remain. They come back sorted, with zoe last although
        // she was added first.
        listaUsuarios << prueba::cuentaConClave(S("zoe"), S("k"), S("Operator"))
                      << prueba::cuentaConClave(S("Bob"), S("k"), S("Operator"))
                      << prueba::cuentaConClave(S("ana"), S("k"), S("operator"))
                      << prueba::cuentaConClave(S("Zed"), S("k"), S("Operator"))
                      << prueba::cuentaConClave(S("eva"), S("k"), S(" Operator"))
                      << prueba::cuentaConClave(S("Al"), S("k"), S("Admin"));
        QStringList nombres;
        for (const auto& u : candidatosVigilante())
            nombres << u->nombre;
        QCOMPARE(nombres, (QStringList{S("Bob"), S("Zed"), S("zoe")}));

        abrirVentana();
        auto r = std::make_shared<EnCurso<std::optional<QString>>>();
        auto correr = [](auto estado) -> QCoro::Task<void> {
            estado->valor = co_await elegirVigilante78();
            estado->listo = true;
        };
        correr(r);
        Dialogo* d = dialogo("dialogoVigilante");
        QStringList filasDialogo;
        // The buttons share one object name, so the account is read from their property. The
        // dialog must show the same names in the same order as candidatosVigilante().
        for (QPushButton* b : d->findChildren<QPushButton*>(S("filaVigilante")))
            filasDialogo << b->property("usuario").toString();
        QCOMPARE(filasDialogo, nombres);
        foto(S("vigilante.png"));
        clicFuera();
        // The key goes to the widget that holds the focus in the dialog layer, as a real Escape
        // would.
        QTest::keyClick(capaDialogosKey->focusWidget(), Qt::Key_Escape);
        QTest::qWait(30);
        QVERIFY(!r->listo); // only its own buttons close it
        // Index 1 is the second sorted name, Zed; choosing a row other than the first shows that
        // the button's own account is returned.
        QTest::mouseClick(d->findChildren<QPushButton*>(S("filaVigilante")).at(1), Qt::LeftButton);
        QTRY_VERIFY(r->listo);
        QCOMPARE(r->valor, std::optional<QString>(S("Zed")));
    }

    void vigilanteSinCandidatos() {
        // The single account has its role in lower case, so the list of users is not empty but the
        // list of candidates is.
        listaUsuarios << prueba::cuentaConClave(S("ana"), S("k"), S("operator"));
        abrirVentana();
        auto r = std::make_shared<EnCurso<std::optional<QString>>>();
        auto correr = [](auto estado) -> QCoro::Task<void> {
            estado->valor = co_await elegirVigilante78();
            estado->listo = true;
        };
        correr(r);
        Dialogo* d = dialogo("dialogoVigilante");
        QVERIFY(d->findChild<QLabel*>(S("sinVigilantes")));
        QCOMPARE(d->findChild<QLabel*>(S("sinVigilantes"))->text(),
                 S("There are no users with the Operator role to watch it."));
        QVERIFY(d->findChildren<QPushButton*>(S("filaVigilante")).isEmpty());
        QTest::mouseClick(boton(d, S("Cancel")), Qt::LeftButton);
        QTRY_VERIFY(r->listo);
        // Leaving without a choice gives an empty optional, which a caller can tell apart from a
        // chosen name.
        QVERIFY(!r->valor);
    }

    // ---- clearing

    void limpiarPausaYEspera() {
        // A local machine outside the shared list is enough, since the function changes just the
        // object it is given.
        Maquina m;
        m.enUso = true;
        m.usoOrden = S("9");
        // Every field to be cleared is first given a value, otherwise a field that the function
        // forgot would look cleared.
        m.pausada = m.pausaCorta = true;
        m.pausaMotivo = m.pausaDetalle = m.pausaDesde = S("a");
        m.pausaCortaMotivo = m.pausaCortaDesde = S("b");
        m.esperaMotivo = m.esperaNota = m.esperaDesde = S("c");
        m.operadorActual = S("ana");
        ::limpiarPausaYEspera70(m);
        QVERIFY(!m.pausada && !m.pausaCorta);
        for (const QString* s : {&m.pausaMotivo, &m.pausaDetalle, &m.pausaDesde, &m.pausaCortaMotivo,
                                 &m.pausaCortaDesde, &m.esperaMotivo, &m.esperaNota, &m.esperaDesde})
            QVERIFY(s->isEmpty());
        // Clearing the pause and the wait must not end the run: use, order and operator stay as
        // they were.
        QVERIFY(m.enUso && m.usoOrden == S("9") && m.operadorActual == S("ana"));
        QVERIFY(m_e.escrituras.isEmpty()); // the caller writes
    }

    void limpiarMoldeDeOtrasMaquinas() {
        // Four machines separate the conditions: the machine that keeps the mould, another with
        // the same code, one whose code differs in case, and one that is not in use but still
        // names the mould.
        auto propia = maquina(S("M1"), true, S("1"), S("MO7"));
        auto otra = maquina(S("M2"), true, S("2"), S("MO7"));
        auto otroCaso = maquina(S("M3"), true, S("3"), S("mo7"));
        auto libre = maquina(S("M4"), false, S(""), S("MO7"));
        ::limpiarMoldeDeOtrasMaquinas70(*molde(S("MO7")), S(" m1 "));
        // " m1 " stands for M1 after trimming and folding case, so that machine keeps its mould.
        QCOMPARE(propia->usoMoldeCodigo, S("MO7"));
        // Mould codes are compared exactly, so "mo7" is another mould and is left alone.
        QCOMPARE(otroCaso->usoMoldeCodigo, S("mo7"));
        QVERIFY(otra->usoMoldeCodigo.isEmpty() && libre->usoMoldeCodigo.isEmpty());
        QVERIFY(otra->enUso && otra->usoOrden == S("2")); // the run stays
        // Just the two changed machines are written, in list order; the untouched ones must not
        // cause a write.
        QCOMPARE(m_e.escrituras, (QStringList{S("+maquinas/M2"), S("+maquinas/M4")}));
        // Writes end later than the call that starts them, so the stored document may be read only
        // after this wait.
        m_e.esperarEscrituras();
        const auto doc = m_e.doc("maquinas", S("M2"));
        QVERIFY(doc);
        QCOMPARE(doc->value(S("usoMoldeCodigo")).toString(), S(""));
        QCOMPARE(doc->value(S("usoOrden")).toString(), S("2"));

        // Before the store has answered the change stays in memory.
        m_e.escrituras.clear();
        // The recorded writes were emptied just before, so the last check of this case concerns
        // the second call alone.
        nubeLista = false;
        propia->usoMoldeCodigo = S("MO8");
        otra->usoMoldeCodigo = S("MO8");
        ::limpiarMoldeDeOtrasMaquinas70(*molde(S("MO8")), S("M1"));
        QVERIFY(otra->usoMoldeCodigo.isEmpty());
        QVERIFY(m_e.escrituras.isEmpty());
    }

    // ---- an existing order takes over the run

    void sincronizar_data() {
        QTest::addColumn<bool>("compartida");
        // maquinaAntes is the machine already on the order, otra the other one running it, and the
        // last three columns are the machine, shot weight and pounds expected afterwards. Where a
        // row expects 3 grams or 7 pounds, the value stored before must have been kept.
        QTest::addColumn<QString>("maquinaAntes");
        QTest::addColumn<QString>("otra");
        QTest::addColumn<qint64>("piezas");
        QTest::addColumn<QString>("disparo");
        QTest::addColumn<double>("requerido");
        QTest::addColumn<QString>("maquina");
        QTest::addColumn<double>("gramos");
        QTest::addColumn<double>("lb");
        const double inf = std::numeric_limits<double>::infinity();
        // The pounds are pieces times grams divided by 453.592: 1000 × 45.3592 = 45359.2, which
        // gives 100. The order is not shared, so the loading machine M1 replaces M9.
        QTest::newRow("required from pieces and grams")
            << false << S("M9") << S("") << qint64(1000) << S("45.3592 g") << 0.0 << S("M1") << 45.3592
            << 100.0;
        QTest::newRow("nothing to work out: kept")
            << false << S("") << S("") << qint64(0) << S("") << 0.0 << S("M1") << 3.0 << 7.0;
        // A given amount wins over the calculation, which would have come to about 22 pounds here.
        QTest::newRow("required given")
            << false << S("") << S("") << qint64(1000) << S("10 g") << 55.5 << S("M1") << 10.0 << 55.5;
        // One digit after the comma makes it a decimal sign. With no pieces the pounds cannot be
        // worked out, so 7 stays.
        QTest::newRow("decimal comma")
            << false << S("") << S("") << qint64(0) << S("12,5 g") << 0.0 << S("M1") << 12.5 << 7.0;
        // Three digits after the comma make it a thousands separator: 1,250 is 1250 grams and not
        // 1.25.
        QTest::newRow("thousands") << false << S("") << S("") << qint64(0) << S("1,250 g") << 0.0 << S("M1")
                                   << 1250.0 << 7.0;
        // The unit is read from the text and turned into grams: 0.5 × 453.592 = 226.796.
        QTest::newRow("pounds") << false << S("") << S("") << qint64(0) << S("0.5 lb") << 0.0 << S("M1")
                                << 226.796 << 7.0;
        // An infinite amount is treated as not given, so the calculation steps in and gives 100
        // again.
        QTest::newRow("required not finite") << false << S("") << S("") << qint64(1000) << S("45.3592 g")
                                             << inf << S("M1") << 45.3592 << 100.0;
        // The text is a 1 with 300 zeros, or 1e300 grams, which a double can hold. Times about
        // 9.2e18 pieces it goes past the largest double, so the pounds stay at 7 while the shot
        // weight is still taken.
        QTest::newRow("product too large: kept")
            << false << S("") << S("") << std::numeric_limits<qint64>::max()
            << S("1") + QString(300, u'0') + S(" g") << 0.0 << S("M1") << 1e300 << 7.0;
        // Neither the given value nor a calculation is usable, so the stored pounds stay and NaN
        // does not reach the order.
        QTest::newRow("required nan")
            << false << S("") << S("") << qint64(0) << S("") << std::nan("") << S("M1") << 3.0 << 7.0;
        // When the run is shared, an order that names no machine takes the one already running it;
        // the two rows after this show the fallback to M1 and that a machine already set is kept.
        QTest::newRow("shared, empty machine takes the other")
            << true << S("") << S("M2") << qint64(0) << S("") << 0.0 << S("M2") << 3.0 << 7.0;
        QTest::newRow("shared, no other: this one")
            << true << S("") << S("") << qint64(0) << S("") << 0.0 << S("M1") << 3.0 << 7.0;
        QTest::newRow("shared, machine kept")
            << true << S("M9") << S("M2") << qint64(0) << S("") << 0.0 << S("M9") << 3.0 << 7.0;
    }
    void sincronizar() {
        QFETCH(bool, compartida);
        QFETCH(QString, maquinaAntes);
        QFETCH(QString, otra);
        QFETCH(qint64, piezas);
        QFETCH(QString, disparo);
        QFETCH(double, requerido);
        QFETCH(QString, maquina);
        QFETCH(double, gramos);
        QFETCH(double, lb);
        auto o = orden(S("77"), S("ACME"), S("P-1"), S("Completed"));
        o->maquina = maquinaAntes;
        // These are the values that the rows marked as kept expect to find again.
        o->disparoGramos = 3;
        o->requeridoLb = 7;
        o->cantidadPiezas = 5;
        o->cavidades = 2;
        o->lote = S("L-OLD");
        o->creadaPor = S("eva");
        o->fechaCreacion = S("2024-01-01T08:00:00.000");
        // Filled in so that clearing can be seen: an order that runs again must lose the marks of
        // its earlier completion and release.
        o->completadaEn = o->completadaPor = o->completadaMotivo = S("x");
        o->liberadaEn = o->liberadaPor = o->liberadaMotivo = S("y");
        listaOrdenes << o;
        // The lot and the cavities are deliberately left unset here, so the checks below can show
        // that missing values do not overwrite the stored ones.
        CorridaACargar c;
        c.estaMaquina = S("M1");
        c.otraMaquina = otra;
        c.compartida = compartida;
        c.moldeCodigo = S("MO3");
        c.cliente = S("");
        c.parteNombre = S("Tapa");
        c.piezas = piezas;
        c.disparo = disparo;
        c.requerido = requerido;
        c.usuario = S("ana");
        sincronizarOrdenExistente70(*o, c);
        QCOMPARE(o->maquina, maquina);
        QCOMPARE(o->moldeCodigo, S("MO3"));
        QCOMPARE(o->cliente, S("ACME")); // an empty value keeps the stored one
        QCOMPARE(o->lote, S("L-OLD"));
        QCOMPARE(o->parteNombre, S("Tapa"));
        // Zero pieces means not given, so the stored 5 stays; a positive number replaces it.
        QCOMPARE(o->cantidadPiezas, piezas > 0 ? piezas : qint64(5));
        QCOMPARE(o->cavidades, qint64(2));
        // The tolerance grows with the value, since an absolute 1e-9 would be far below the
        // precision of a double near 1e300. For small weights it stays at 1e-9.
        QVERIFY2(std::abs(o->disparoGramos - gramos) <= 1e-9 * std::max(1.0, gramos),
                 qPrintable(QString::number(o->disparoGramos)));
        QVERIFY2(std::abs(o->requeridoLb - lb) < 1e-9, qPrintable(QString::number(o->requeridoLb)));
        QCOMPARE(o->estado, S("Running"));
        QCOMPARE(o->cargadaEn, escribirIso(FechaHora::ahora()));
        QCOMPARE(o->cargadaPor, S("ana"));
        for (const TextoCompartido* s : {&o->completadaEn, &o->completadaPor, &o->completadaMotivo,
                                         &o->liberadaEn, &o->liberadaPor, &o->liberadaMotivo})
            QVERIFY(s->isEmpty());
        // The identity of the order and its creator must survive the load; a changed id would send
        // the write to another document.
        QCOMPARE(o->id, S("ORD-77"));
        QCOMPARE(o->numeroOrden, S("77"));
        QCOMPARE(o->creadaPor, S("eva"));
        // The whole update must reach the store as a single write.
        QCOMPARE(m_e.escrituras, QStringList{S("+ordenes/ORD-77")});
        m_e.esperarEscrituras();
        const auto doc = m_e.doc("ordenes", S("ORD-77"));
        QVERIFY(doc);
        QCOMPARE(doc->value(S("estado")).toString(), S("Running"));
    }
};

// Creates the QApplication that widgets need and runs the slots. The moc include after it is
// needed because a class with Q_OBJECT is defined in a source file; without it the class's
// meta-object code would be missing at link time.
QTEST_MAIN(TestReglas)
#include "test_reglas.moc"
