// The material detail screen: the colours of the "At M" lines, the usage history, the actions
// by role, what the screen shows, the deletion with an administrator's confirmation and its
// writes, and another device's change of the drying temperature while the screen is open.

#include <app/login/entorno.h>
#include <comun/imagen.h>

#include <materials/pantalladetalle.h>
#include <materials/reglasdetalle.h>
#include <model/contrasena.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/snackbar.h>
#include <top/inventario.h>

#include <services/imagepicker.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRandomGenerator>
#include <QToolButton>

using prueba::dialogoAbierto;
using prueba::Entorno;
using prueba::fotoEnorme;
using prueba::png;

namespace {

// Takes a plain char pointer, so adjacent literals can be joined before the call, as foto does
// with the artifacts macro and a slash.
QString S(const char* s) { return QString::fromUtf8(s); }

// Builds a movement without adding it anywhere; a test that wants the screen to see it must put it
// in movimientos itself. All dates fall in March 2024 at 08:00 local time, so dia alone decides
// which movement is newer.
std::shared_ptr<Movimiento> mov(const QString& tipo, double lb, const QString& maquina, const QString& molde,
                                const QString& orden, int dia, const QString& codigo = S("PP-1")) {
    auto m = std::make_shared<Movimiento>();
    m->codigo = codigo;
    m->tipo = tipo;
    m->cantidad = lb;
    m->maquina = maquina;
    m->moldeCodigo = molde;
    m->orden = orden;
    m->fechaHora = FechaHora::local(2024, 3, dia, 8, 0);
    return m;
}

} // namespace

// Qt Test runs the private slots as test cases, with init before and cleanup after every case and
// every data row, and a slot ending in _data supplies the rows of its namesake. The cases work on
// global lists such as materiales and movimientos: they fill them first and then call abrir, so
// the screen is built from finished data.
class TestDetalleMaterial : public QObject {
    Q_OBJECT

    Entorno m_e;
    // Made by the first abrir of a case and reused by later calls in the same case, as pantalla
    // does for its second screen; cleanup drops it.
    std::unique_ptr<QMainWindow> m_ventana;
    // Shared with the service registry, so a test can script the answers here and read back the
    // requests the screen made.
    std::shared_ptr<services::ScriptedImagePicker> m_picker;

    // The screen pushed above an empty screen, or above the main screen (whose change callback
    // then follows the store).
    PantallaDetalle* abrir(std::shared_ptr<MaterialDravont> m, const QString& rol,
                           bool sobrePrincipal = false) {
        // QVERIFY cannot be used here because it expands to a bare return; failure is reported as
        // a null pointer, which callers must check.
        if (!m_ventana && !prueba::abrirVentanaApp(m_ventana, 900, 1600)) return nullptr;
        const std::shared_ptr<Usuario> u = prueba::cuenta(S("ana"), rol);
        QWidget* debajo = sobrePrincipal ? new PantallaInventario(u) : nullptr;
        auto* p = new PantallaDetalle(std::move(m), u);
        return prueba::empujarPantalla(p, debajo) ? p : nullptr;
    }
    // The new material joins the global list, and the screen gets the same shared object, so a
    // test can watch changes through its own pointer. Stock equals the minimum, 50 against 50,
    // which is the edge at which the low-stock label must still appear.
    static std::shared_ptr<MaterialDravont> material(const QString& codigo = S("PP-1")) {
        auto m = std::make_shared<MaterialDravont>();
        m->codigo = codigo;
        m->nombre = S("Polypropylene");
        m->grado = S("H110");
        m->cantidad = 50;
        m->stockMinimo = 50;
        materiales.append(m);
        return m;
    }
    void foto(QWidget* w, const QString& nombre) {
        QDir().mkpath(S(DRAVONT_ARTIFACTS));
        // The grab has to wait until the route's entry animation is over, or the picture would
        // show a screen in mid-slide. The extra 100 ms is a margin.
        QTest::qWait(RutaAnimada::duracionIdaMs + 100);
        // A failed save marks the running test as failed but returns from this helper alone; the
        // caller goes on.
        QVERIFY(w->grab().save(S(DRAVONT_ARTIFACTS "/") + nombre));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_e.abrir());
        MyApp::aplicarTema();
        // Both start screens become empty widgets, so a case that lands on one does not depend on
        // its content.
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
    }
    void init() {
        m_e.reiniciar();
        // The expected texts in the cases are English, so the language is fixed before any screen
        // is built.
        idiomaActual = S("en");
        nubeLista = true;
        fotosRecibidas = true;
        // A new picker for every case makes its request count start at zero; fotos relies on exact
        // counts.
        m_picker = std::make_shared<services::ScriptedImagePicker>();
        services::registry().registerImagePicker(m_picker);
    }
    void cleanup() {
        // The window goes first, so that its widgets are destroyed while the environment is still
        // up.
        m_ventana.reset();
        m_e.terminar();
    }

    // ---- rules

    void colores_data() {
        QTest::addColumn<double>("libras");
        QTest::addColumn<double>("requerido");
        QTest::addColumn<int>("nivel");
        // The levels travel through the table as int, which needs no metatype registration and
        // prints readably when a comparison fails.
        const int R = int(NivelEnMaquina::Rojo), A = int(NivelEnMaquina::Ambar), V = int(NivelEnMaquina::Verde);
        // Zero or negative pounds are red whatever the requirement. Otherwise the ratio of pounds
        // to requirement decides, and both limits belong to the lower colour: 10/200 = 0.05 is
        // still red, 10.5/200 = 0.0525 is amber, 100/200 = 0.5 is still amber and 101/200 = 0.505
        // is green.
        QTest::newRow("nothing left") << 0.0 << 200.0 << R;
        QTest::newRow("negative, no requirement") << -3.0 << 0.0 << R;
        QTest::newRow("ratio 0.025") << 5.0 << 200.0 << R;
        QTest::newRow("ratio 0.05 exactly") << 10.0 << 200.0 << R;
        QTest::newRow("ratio just above 0.05") << 10.5 << 200.0 << A;
        QTest::newRow("ratio 0.5 exactly") << 100.0 << 200.0 << A;
        QTest::newRow("ratio above 0.5") << 101.0 << 200.0 << V;
        // With a requirement of zero or less there is no usable ratio, so the pounds themselves
        // decide: 20 is still amber and 25 is green.
        QTest::newRow("no requirement, 5 lb") << 5.0 << 0.0 << A;
        QTest::newRow("no requirement, 20 lb") << 20.0 << 0.0 << A;
        QTest::newRow("no requirement, 25 lb") << 25.0 << 0.0 << V;
        QTest::newRow("negative requirement, 25 lb") << 25.0 << -4.0 << V;
    }
    void colores() {
        QFETCH(double, libras);
        QFETCH(double, requerido);
        QFETCH(int, nivel);
        QCOMPARE(int(nivelEnMaquina(libras, requerido)), nivel);
    }

    // Only OUT movements that name a machine count as use. They are grouped by machine, mold and
    // order, the newest of each group is kept, and the result runs from newest to oldest. The free
    // function is called with a leading :: because this slot has the same name and would hide it.
    void historialUso() {
        auto viejo = mov(S("OUT"), 10, S("M1"), S("MO1"), S("500"), 1);
        auto nuevo = mov(S("OUT"), 10, S("M1"), S("MO1"), S("500"), 4);
        auto otraOrden = mov(S("OUT"), 10, S("M1"), S("MO1"), S("501"), 2);
        auto porId = mov(S("OUT"), 10, S("old name"), S("MO1"), S("500"), 3);
        porId->maquinaId = S("M1"); // the id wins over the name: same key as `nuevo`
        auto sinMaquina = mov(S("OUT"), 10, S(""), S("MO1"), S("500"), 5);
        auto entrada = mov(S("IN"), 10, S("M1"), S("MO1"), S("500"), 6);
        auto transfer = mov(S("TRANSFER"), 10, S("M1"), S("MO1"), S("500"), 6);
        // List order is not date order: the newest of each key stays.
        const Movimientos r = ::historialUso({viejo, otraOrden, nuevo, porId, sinMaquina, entrada, transfer});
        // viejo (day 1), porId (day 3) and nuevo (day 4) share the key M1|MO1|500, so nuevo stands
        // for all three; otraOrden (day 2) has order 501 and follows. sinMaquina, entrada and
        // transfer are newer still, yet they are left out. The comparison is of pointers, so the
        // very same objects must come back.
        QCOMPARE(r, Movimientos({nuevo, otraOrden}));
        QCOMPARE(claveUso(*porId), S("M1|MO1|500"));
        // Parts holding the separator: one key when they join to the same text.
        auto a = mov(S("OUT"), 10, S("A|B"), S("C"), S("500"), 2);
        // Both a and b join to A|B|C|500, and a wins with day 2 over day 1. The empty mold of c
        // still leaves its separator, giving A|B|C||500, a key of its own; with day 3 it comes
        // first.
        auto b = mov(S("OUT"), 10, S("A"), S("B|C"), S("500"), 1);
        auto c = mov(S("OUT"), 10, S("A|B|C"), S(""), S("500"), 3);
        QCOMPARE(::historialUso({a, b, c}), Movimientos({c, a}));
    }

    void derechos_data() {
        QTest::addColumn<QString>("rol");
        QTest::addColumn<bool>("editar");
        QTest::addColumn<bool>("borrar");
        QTest::newRow("Super Admin") << S("Super Admin") << true << true;
        QTest::newRow("Admin") << S("Admin") << true << true;
        QTest::newRow("Editor") << S("Editor") << true << false;
        QTest::newRow("Material Handler") << S("Material Handler") << true << false;
        QTest::newRow("Operator") << S("Operator") << false << false;
        QTest::newRow("Mechanic") << S("Mechanic") << false << false;
        QTest::newRow("QC") << S("QC") << false << false;
        QTest::newRow("Viewer") << S("Viewer") << false << false;
        // Role names are matched with their exact case, so this one gets no rights at all.
        QTest::newRow("admin in lower case") << S("admin") << false << false;
    }
    void derechos() {
        QFETCH(QString, rol);
        QFETCH(bool, editar);
        QFETCH(bool, borrar);
        // The rule functions and the screen are checked against the same row, so a button that
        // stops following its rule shows up here. Printing and the three histories are there for
        // every role in the table.
        QCOMPARE(puedeEditarDetalle(rol), editar);
        QCOMPARE(puedeEliminarMaterial(rol), borrar);
        PantallaDetalle* p = abrir(material(), rol);
        QVERIFY(p);
        QVERIFY(p->findChild<QToolButton*>(S("imprimirEtiqueta")));
        // findChild also finds hidden widgets, so a false here means the button was never created
        // for that role, not merely hidden or disabled.
        QCOMPARE(bool(p->findChild<QToolButton*>(S("eliminarMaterial"))), borrar);
        QCOMPARE(bool(p->findChild<QToolButton*>(S("editarMaterial"))), editar);
        for (const char* b : {"botonTemperatura", "botonEntrada", "botonSalida"})
            QCOMPARE(bool(p->findChild<QPushButton*>(S(b))), editar);
        for (const char* t : {"historial_IN", "historial_OUT", "historial_TRANSFER"})
            QVERIFY(p->findChild<QToolButton*>(S(t)));
    }

    // ---- what the screen shows

    void pantalla() {
        auto m = material();
        m->tempSecado = 175;
        auto maq = std::make_shared<Maquina>();
        maq->nombre = S("M1");
        maq->enUso = true;
        // The machine's order and material match the OUT movement below, which ties its 30 lb to
        // this machine.
        maq->usoOrden = S("500");
        maq->usoRequerido = 200;
        maq->usoMaterialCodigo = S("PP-1");
        listaMaquinas.append(maq);
        // The list is given newest first, so the transfer is at index 0, where its destination is
        // filled in next; mov has no argument for it.
        movimientos = {mov(S("TRANSFER"), 4, S(""), S(""), S(""), 3), mov(S("OUT"), 30, S("M1"), S("MO1"), S("500"), 2),
                       mov(S("IN"), 100, S(""), S(""), S(""), 1)};
        movimientos.at(0)->destino = S("Plant 2");
        PantallaDetalle* p = abrir(m, S("Admin"));
        QVERIFY(p);
        QVERIFY(p->findChild<QLabel*>(S("stockBajo")));
        QCOMPARE(p->findChild<QLabel*>(S("lineaStock"))->text(), S("50 lb in stock"));
        const QList<QLabel*> lineas = p->findChildren<QLabel*>(S("enMaquina"));
        QCOMPARE(lineas.size(), 1);
        QCOMPARE(lineas.first()->text(), S("At M1: 30.0 lb"));
        // 50 lb in stock plus the 30 lb at M1.
        QCOMPARE(p->findChild<QLabel*>(S("totalDisponible"))->text(), S("Total available: 80 lb"));
        QCOMPARE(p->findChild<QPushButton*>(S("botonTemperatura"))->text(), S("Drying temp: 175 F - investigate"));
        QCOMPARE(p->findChild<QToolButton*>(S("historial_TRANSFER"))->text(), S("Transfer\n1"));
        QCOMPARE(p->findChild<QToolButton*>(S("historial_IN"))->text(), S("Stock In\n1"));
        // Of the three movements, the one OUT with a machine counts as use; the transfer and the
        // entry do not.
        QCOMPARE(p->listaUso()->model()->rowCount(), 1);
        QVERIFY(!p->findChild<QLabel*>(S("sinUso")));
        foto(m_ventana.get(), S("detalle-material.png"));
        // The transfer's history: one card, then the dialog closes.
        QTest::mouseClick(p->findChild<QToolButton*>(S("historial_TRANSFER")), Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("historial_TRANSFER")));
        auto* lista = dialogoAbierto(S("historial_TRANSFER"))->findChild<QListView*>(S("movimientos"));
        QVERIFY(lista);
        QCOMPARE(lista->model()->rowCount(), 1);
        // The cards are painted from model data instead of being widgets, so their text is read
        // through the model's role.
        const QStringList filas = lista->model()->index(0, 0).data(ModeloTarjetasMovimiento::rolFilas).toStringList();
        QVERIFY(filas.contains(S("Transferred to")) && filas.contains(S("Plant 2")));
        foto(m_ventana.get(), S("detalle-material-historial.png"));
        cerrarTodosLosDialogos();

        // Minimum 0 is never low; no machine: no total; nothing used.
        auto libre = material(S("PP-2"));
        // With 0 in stock and a minimum of 0, a plain "stock at or below minimum" test would
        // report low stock; a zero minimum must switch the warning off.
        libre->stockMinimo = 0;
        libre->cantidad = 0;
        PantallaDetalle* q = abrir(libre, S("Viewer"));
        QVERIFY(q);
        QVERIFY(!q->findChild<QLabel*>(S("stockBajo")));
        QVERIFY(!q->findChild<QLabel*>(S("totalDisponible")));
        // The movements and the machine of PP-1 are still in the global lists, so this also proves
        // that the screen filters by material code.
        QVERIFY(q->findChild<QLabel*>(S("sinUso")));
        foto(m_ventana.get(), S("detalle-material-lector.png"));
    }

    // ---- photos

    void fotos() {
        auto m = material();
        PantallaDetalle* p = abrir(m, S("Editor"));
        QVERIFY(p);
        // Opening the screen may have caused writes; clearing here leaves just those of the photo
        // steps.
        m_e.escrituras.clear();
        // Nothing picked: nothing changes.
        p->estado()._agregarFoto();
        // The picker has no scripted answer, which plays a user who cancels. The request arrives
        // through the event loop, hence the retrying check.
        QTRY_COMPARE(m_picker->requests.size(), 1);
        QCOMPARE(m_picker->requests.first().quality, 78);
        QCOMPARE(m_picker->requests.first().maxWidth, 1280);
        QVERIFY(m->fotos->isEmpty());
        // A photo: kept, shown in the header, written.
        m_picker->answers = {png(Qt::green)};
        p->estado()._agregarFoto();
        QTRY_COMPARE(m->fotos->size(), 1);
        QTRY_VERIFY(p->findChild<QToolButton*>(S("cabeceraFoto")));
        m_e.esperarEscrituras();
        // In this log a plus marks a write and a minus a deletion. The key is built from the
        // material code and the photo's index, here 0 for the first.
        QVERIFY(m_e.escrituras.contains(S("+fotos/mat_PP-1_0")));
        // Still too large to store after the picker's scaling: refused, not kept on this device.
        m_e.escrituras.clear();
        m_picker->answers = {fotoEnorme()};
        p->estado()._agregarFoto();
        // Third request of the case, after the cancelled one and the green photo.
        QTRY_COMPARE(m_picker->requests.size(), 3);
        QTRY_VERIFY(barraAvisosKey && barraAvisosKey->textoActual().contains(S("too large")));
        QCOMPARE(m->fotos->size(), 1);
        m_e.esperarEscrituras();
        // The exact list matters: neither the photo nor the material may have been written after
        // the refusal.
        QCOMPARE(m_e.escrituras, QStringList{S("+config/marca")});
        foto(m_ventana.get(), S("detalle-material-foto.png"));
    }

    // A redraw while the photo viewer is open (a change from the store) leaves its Remove working.
    void quitarFotoTrasRedibujar() {
        auto m = material();
        *m->fotos = {png(Qt::red), png(Qt::blue)};
        PantallaDetalle* p = abrir(m, S("Editor"));
        QVERIFY(p);
        QTest::mouseClick(p->findChildren<QToolButton*>(S("miniaturaFoto")).at(1), Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("visorFoto")));
        // QPointer turns null when its widget is destroyed, so it must be taken before refrescar
        // to show that the old strip has really gone.
        QPointer<QWidget> seccion = p->findChild<QWidget*>(S("fotosMaterial"));
        p->refrescar();
        QTRY_VERIFY(!seccion); // the strip the viewer was opened from is gone
        QTest::mouseClick(dialogoAbierto(S("visorFoto"))->findChild<QPushButton*>(S("quitarFoto")), Qt::LeftButton);
        // The viewer was opened on index 1, the blue photo, so red must remain. Then the redrawn
        // strip must follow with one thumbnail.
        QTRY_COMPARE(*m->fotos, QList<QByteArray>{png(Qt::red)});
        QTRY_COMPARE(p->findChildren<QToolButton*>(S("miniaturaFoto")).size(), 1);
    }

    // ---- deletion

    void eliminar() {
        auto jefa = std::make_shared<Usuario>(prueba::usuario(S("Jefa"), S(""), S("Super Admin")));
        QVERIFY(fijarContrasena(*jefa, S("clave-jefa")));
        auto ed = std::make_shared<Usuario>(prueba::usuario(S("ed"), S(""), S("Editor")));
        QVERIFY(fijarContrasena(*ed, S("clave-ed")));
        listaUsuarios = {ed, jefa};
        auto m = material();
        *m->fotos = {png(Qt::red)};
        // Movements in the store and in the list; one of another material stays.
        auto a = mov(S("IN"), 5, S(""), S(""), S(""), 1);
        auto b = mov(S("OUT"), 5, S("M1"), S(""), S(""), 2);
        auto otro = mov(S("IN"), 5, S(""), S(""), S(""), 3, S("PP-9"));
        movimientos = {a, b, otro};
        // The store needs the same documents as the lists, or the deletion below would have
        // nothing to remove there. Waiting for these writes before the log is cleared keeps them
        // out of the expected sequence.
        for (const auto& x : {a, b, otro}) Nube::guardarMovimiento(*x);
        Nube::guardarMaterial(*m);
        m_e.esperarEscrituras();
        PantallaDetalle* p = abrir(m, S("Admin"));
        QVERIFY(p);
        // The screen under the detail; returning to it is the sign that the deletion went through.
        QWidget* debajo = navegador()->pantallas().first();
        m_e.escrituras.clear();

        QTest::mouseClick(p->findChild<QToolButton*>(S("eliminarMaterial")), Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("confirmarEliminarMaterial")));
        QTest::mouseClick(dialogoAbierto(S("confirmarEliminarMaterial"))->findChild<QPushButton*>(S("eliminar")),
                          Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("dialogoAdministrador")));
        Dialogo* d = dialogoAbierto(S("dialogoAdministrador"));
        auto* nombre = d->findChild<QLineEdit*>(S("campoUsuarioAdmin"));
        auto* clave = d->findChild<QLineEdit*>(S("campoClaveAdmin"));
        auto* confirmar = d->findChild<QPushButton*>(S("confirmarEliminacion"));
        // An Editor's right password is refused.
        nombre->setText(S("ed"));
        clave->setText(S("clave-ed"));
        QTest::mouseClick(confirmar, Qt::LeftButton);
        // The refusal is set during the click, so no retry is needed. The dialog stays open and
        // the same fields serve the second attempt.
        QCOMPARE(d->error(), S("Wrong administrator user or password"));
        QVERIFY(materiales.contains(m));
        QCOMPARE(movimientos.size(), 3);
        // A Super Admin typed in capitals between blanks is accepted.
        nombre->setText(S("  JEFA "));
        clave->setText(S("clave-jefa"));
        QTest::mouseClick(confirmar, Qt::LeftButton);
        QTRY_VERIFY(navegador()->actual() == debajo);
        QVERIFY(!materiales.contains(m));
        QCOMPARE(movimientos, Movimientos({otro})); // at once
        // In the store: the material, its photos, then the movements' batch.
        QTRY_COMPARE(m_e.leer("movimientos").size(), 1);
        m_e.esperarEscrituras();
        const QStringList w = m_e.escrituras;
        QCOMPARE(w.value(0), S("-materiales/PP-1"));
        // Three photo slots are deleted although the material had one photo, so the deletion does
        // not depend on the photo count.
        QCOMPARE(w.mid(1, 3), QStringList({S("-fotos/mat_PP-1_0"), S("-fotos/mat_PP-1_1"), S("-fotos/mat_PP-1_2")}));
        // The two movement deletions may come in either order, so they are counted and not
        // compared by position.
        QCOMPARE(w.mid(4, 2).filter(S("-movimientos/")).size(), 2);
        // One material, three photos and two movements make six; exactly one more write follows
        // them.
        QCOMPARE(w.size(), 7);
    }

    // ---- another device writes the drying temperature while the screen is open

    void temperaturaDeOtroDispositivo() {
        auto m = material();
        m->cantidad = 100;
        Nube::guardarMaterial(*m);
        m_e.esperarEscrituras();
        PantallaDetalle* p = abrir(m, S("Material Handler"), true);
        QVERIFY(p);
        // The other device must not write until this one is listening, since the case is about a
        // change that arrives while the screen is open.
        QTRY_VERIFY(escuchando);
        // A second client on the same directory plays the other device.
        const std::shared_ptr<docstore::Store> otro = prueba::abrirCliente(m_e.dir);
        QVERIFY(otro);
        const auto ref = docstore::Store::doc(m_e.col("materiales"), S("PP-1"));
        // The update names tempSecado alone, so the stored amount stays at 100.
        QVERIFY(
            QCoro::waitFor(otro->update(ref, docstore::Map{{S("tempSecado"), docstore::Value(180.0)}})).ok());
        // The main screen's change callback redraws the screen on top.
        QTRY_COMPARE(p->findChild<QPushButton*>(S("botonTemperatura"))->text(),
                     S("Drying temp: 180 F - investigate"));
        // The screen must hold the object now in the list, not an older copy; a save from a stale
        // copy would put the old temperature back.
        QCOMPARE(p->material, materiales.first());
        QCOMPARE(p->material->tempSecado, std::optional<double>(180.0));
        // A transfer out from this screen keeps the temperature in the store.
        QTest::mouseClick(p->findChild<QPushButton*>(S("botonSalida")), Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("dialogoSalida")));
        Dialogo* d = dialogoAbierto(S("dialogoSalida"));
        QTest::mouseClick(d->findChild<QPushButton*>(S("segmentoTransferencia")), Qt::LeftButton);
        // The Save button is found by its label, which depends on the English set in init.
        const auto botones = d->findChildren<QPushButton*>();
        d->findChild<QLineEdit*>(S("campoCantidad"))->setText(S("10"));
        d->findChild<QLineEdit*>(S("campoDestino"))->setText(S("Plant 2"));
        d->findChild<QLineEdit*>(S("campoOrden"))->setText(S("500"));
        d->findChild<QLineEdit*>(S("campoRequiere"))->setText(S("0"));
        for (QPushButton* b : botones)
            if (b->text() == S("Save")) QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY2(!dialogoAbierto(S("dialogoSalida")), qPrintable(d->error()));
        m_e.esperarEscrituras();
        const auto doc = m_e.doc("materiales", S("PP-1"));
        QVERIFY(doc);
        // 100 in stock less the 10 transferred.
        QCOMPARE(doc->value(S("cantidad")).toDouble(), 90.0);
        QCOMPARE(doc->value(S("tempSecado")).toDouble(), 180.0);
        QTRY_COMPARE(p->findChild<QPushButton*>(S("botonTemperatura"))->text(), S("Drying temp: 180 F - investigate"));
    }
};

// The class is declared in this source file, so its generated moc code has to be included below
// for Q_OBJECT to link.
QTEST_MAIN(TestDetalleMaterial)
#include "test_detallematerial.moc"
