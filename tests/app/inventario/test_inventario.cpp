/*
 * Drives the main screen as a user would, against a local document store. A case writes documents
 * with the poner helpers, opens the screen for a role with abrir, then clicks or types and checks
 * lists, tabs, dialogs and the screen on top of the navigator. Stored changes reach the global
 * lists through listeners at some later moment, so most checks on them poll with QTRY macros.
 * Later cases open a second client on the same directory to play another device. The environment
 * is opened once and reset before each case, and the window is destroyed before the environment is
 * wound up.
 */
#include <app/login/entorno.h>

#include <general/ayuda.h>
#include <general/usuarios.h>
#include <machines/detallemaquina.h>
#include <materials/pantalladetalle.h>
#include <materials/pestanaresumen.h>
#include <materials/pormaquina.h>
#include <orders/detallemolde.h>
#include <orders/detalleorden.h>
#include <shell/dialogos.h>
#include <shell/empresa.h>
#include <shell/idioma.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/sesion.h>
#include <shell/snackbar.h>
#include <shell/tema.h>
#include <top/inventario.h>
#include <top/muestra.h>
#include <top/pestanas.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using prueba::dialogoAbierto;
using prueba::Entorno;

namespace {

QString S(const char* s) {
    return QString::fromUtf8(s);
}

// The supplier is the same for every material, which lets the search cases prove that typing it
// finds nothing. Stock is 100 unless a case depends on the amount.
MaterialDravont material(const char* codigo, const char* nombre, const char* grado, const char* lote,
                         const char* ubicacion, const char* categoria, const char* color,
                         double cantidad = 100) {
    MaterialDravont m;
    m.codigo = S(codigo);
    m.nombre = S(nombre);
    m.grado = S(grado);
    m.lote = S(lote);
    m.ubicacion = S(ubicacion);
    m.categoria = S(categoria);
    m.color = S(color);
    m.proveedor = S("ACME");
    m.cantidad = cantidad;
    return m;
}

// Gives the displayed text of the rows in list order, or an empty list while the no-materials
// notice is up. Visibility is asked relative to the screen, so the answer also holds when another
// screen covers it.
QStringList nombresMostrados(PantallaInventario* p) {
    QStringList r;
    const auto* modelo = p->listaMateriales()->model();
    if (p->sinMateriales()->isVisibleTo(p)) return r;
    for (int i = 0; i < modelo->rowCount(); ++i)
        r << modelo->index(i, 0).data().toString();
    return r;
}

} // namespace

class TestInventario : public QObject {
    Q_OBJECT

    Entorno m_e;
    // Owns the window and, through Qt parenting, the app widget inside it. A second call of abrir
    // within a case replaces the window and destroys the earlier one.
    std::unique_ptr<QMainWindow> m_ventana;

    // A window whose only screen is the main screen for a user of that role.
    PantallaInventario* abrir(const QString& rol, const QString& nombre = S("ana")) {
        // The app widget is installed and the window exposed before navegador() is used to put the
        // screen in place. A window that doesn't appear gives null, which is why callers verify
        // the result before going on.
        m_ventana = std::make_unique<QMainWindow>();
        m_ventana->setCentralWidget(new MyApp);
        m_ventana->resize(1000, 720);
        m_ventana->show();
        if (!QTest::qWaitForWindowExposed(m_ventana.get())) return nullptr;
        auto u = std::make_shared<Usuario>(prueba::usuario(nombre, S("x"), rol));
        auto* p = new PantallaInventario(u);
        navegador()->replaceAll(p);
        return p;
    }
    // Null when there is no navigator or when the screen on top is of another type, so a null
    // result also serves as proof that the main screen has been left.
    PantallaInventario* actual() const {
        return navegador() ? qobject_cast<PantallaInventario*>(navegador()->actual()) : nullptr;
    }
    void poner(const MaterialDravont& m) {
        // QVERIFY in a helper returns from the helper alone: a failed write marks the case as
        // failed, but the case itself runs on.
        QVERIFY(m_e.poner("materiales", Nube::_idSeguro(m.codigo), Nube::_matMap(m)));
    }
    void poner(const Maquina& m) {
        QVERIFY(m_e.poner("maquinas", Nube::_idSeguro(m.nombre), Nube::_maqMap(m)));
    }
    // The caller chooses the id, so a new id arrives as one more movement, while a repeated one
    // would overwrite the earlier document.
    void ponerMovimiento(const char* id, const char* tipo) {
        Movimiento mv;
        mv.codigo = S("PP-1");
        mv.tipo = S(tipo);
        mv.cantidad = 5;
        mv.fechaHora = FechaHora::ahora();
        QVERIFY(m_e.poner("movimientos", S(id), Nube::_movMap(mv)));
    }
    // A material far below what the machine's order still needs.
    void plantaPorReponer() {
        // 10 lb in stock against 1000 lb required by the machine using it. Both documents are
        // needed, since the reminder text joins the material with the order on the machine.
        poner(material("PP-1", "POLI", "H1", "L1", "A1", "PP", "NEGRO", 10));
        Maquina m = prueba::maquinaEnUso(S("M1"));
        m.usoMaterial = S("PP-1");
        m.usoRequerido = 1000;
        poner(m);
    }

private Q_SLOTS:
    void initTestCase() {
        // The store is opened and the theme applied once for the whole class; init then only
        // resets the state.
        QVERIFY(m_e.dir.isValid());
        QVERIFY(m_e.abrir());
        MyApp::aplicarTema();
    }
    void init() {
        // The reset comes first, so that the language and the preference set below hold for the
        // case. English is fixed because the expected texts are in English; the language case
        // changes it for itself.
        m_e.reiniciar();
        idiomaActual = S("en");
        // The sample-data offer was made on this device (its own case below says otherwise).
        services::registry().preferences()->setTruth(claveMuestraOfrecida(empresaIdActual), true);
    }
    void cleanup() {
        // The window goes first: its screens stop their listeners on closing and need the
        // environment to be there still.
        m_ventana.reset();
        m_e.terminar();
    }

    // Tabs, first tab, top-bar actions and the floating button by role.
    void porRol_data() {
        // The expected first tab is an index into the role's own tabs, not into the full set.
        // Machines is 5 for QC, which sees six tabs, but 1 for Mechanic, which sees two.
        QTest::addColumn<QString>("rol");
        QTest::addColumn<QStringList>("pestanas");
        QTest::addColumn<int>("primera");
        QTest::addColumn<QStringList>("acciones");
        QTest::addColumn<bool>("flotante");
        const QStringList todas{S("Materials"), S("Summary"), S("By Machine"),
                                S("Molds"),     S("Orders"),  S("Machines")};
        // The lists are built by putting actions in front of the shorter list, and their order is
        // compared too. Admin thus expects users, import, backup, help, language, sign-out, and
        // Super Admin has the company settings right after users.
        const QStringList comunes{S("accionAyuda"), S("accionIdioma"), S("accionSalir")};
        const QStringList lector = QStringList{S("accionRespaldo")} + comunes;
        const QStringList editor = QStringList{S("accionImportar")} + lector;
        const QStringList admin = QStringList{S("accionUsuarios")} + editor;
        QTest::newRow("Super Admin") << S("Super Admin") << todas << 0
                                     << QStringList{S("accionUsuarios"), S("accionAjustesEmpresa")} + editor
                                     << true;
        QTest::newRow("Admin") << S("Admin") << todas << 0 << admin << true;
        QTest::newRow("Editor") << S("Editor") << todas << 0 << editor << true;
        QTest::newRow("Material Handler") << S("Material Handler") << todas << 0 << editor << true;
        QTest::newRow("Viewer") << S("Viewer") << todas << 0 << lector << false;
        QTest::newRow("QC") << S("QC") << todas << 5 << lector << false;
        QTest::newRow("Mechanic") << S("Mechanic") << QStringList{S("Molds"), S("Machines")} << 1 << comunes
                                  << false;
        QTest::newRow("Operator") << S("Operator") << QStringList{S("Machines")} << 0 << comunes << false;
        // A role that isn't recognised keeps all the tabs but gets the Viewer's actions and no
        // floating button. Role names are matched with their case, so "admin" falls into the same
        // group.
        QTest::newRow("unknown role") << S("Foreman") << todas << 0 << lector << false;
        QTest::newRow("role in other case") << S("admin") << todas << 0 << lector << false;
    }
    void porRol() {
        QFETCH(QString, rol);
        QFETCH(QStringList, pestanas);
        QFETCH(int, primera);
        QFETCH(QStringList, acciones);
        QFETCH(bool, flotante);
        PantallaInventario* p = abrir(rol);
        QVERIFY(p);
        QStringList vistas;
        for (int i = 0; i < p->pestanas()->count(); ++i)
            vistas << p->pestanas()->tabText(i);
        QCOMPARE(vistas, pestanas);
        QCOMPARE(p->pestanas()->currentIndex(), primera);
        QStringList nombres;
        // The bar may hold actions that are hidden for this role, so just those visible within the
        // screen are collected.
        for (QWidget* a : p->acciones())
            if (a->isVisibleTo(p)) nombres << a->objectName();
        QCOMPARE(nombres, acciones);
        QCOMPARE(p->findChild<QLabel*>(S("franjaUsuario"))->text(), S("ana - ") + rol);
        QCOMPARE(usuarioActual, S("ana"));

        QCOMPARE(p->botonNuevoMaterial() != nullptr, flotante);
        // Roles without the button stop here, because the pointer is null for them. Those that go
        // on have all six tabs, which makes the indexes 1 and 5 used below valid.
        if (!flotante) return;
        // The floating button follows the selected tab.
        QVERIFY(p->botonNuevoMaterial()->isVisible());
        p->pestanas()->setCurrentIndex(1);
        QVERIFY(!p->botonNuevoMaterial()->isVisible());
        p->pestanas()->setCurrentIndex(5);
        QVERIFY(!p->botonNuevoMaterial()->isVisible());
        p->pestanas()->setCurrentIndex(0);
        QVERIFY(p->botonNuevoMaterial()->isVisible());
        // It opens the material dialog.
        QTest::mouseClick(p->botonNuevoMaterial(), Qt::LeftButton);
        // The dialog opens after the click is handled, so it is waited for.
        QTRY_VERIFY(dialogoAbierto(S("dialogoMaterial")));
    }

    void busqueda_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("esperados");
        const QString abs = S("EJEMPLO ABS GP-22"), pc = S("EJEMPLO POLICARBONATO PC-110"),
                      nylon = S("EJEMPLO NYLON PA66-GF30");
        // The rows show which fields are searched, ignoring case: name, grade, code, location and
        // lot. Colour, supplier and category are not, so "nylon6" finds nothing although the third
        // material has that category.
        QTest::newRow("empty: all, in list order") << QString() << QStringList{abs, pc, nylon};
        QTest::newRow("grade in lower case") << S("pa66-gf30") << QStringList{nylon};
        QTest::newRow("name part") << S("Policarb") << QStringList{pc};
        QTest::newRow("code") << S("ej000") << QStringList{abs, pc, nylon};
        QTest::newRow("location") << S("a2") << QStringList{pc};
        QTest::newRow("lot") << S("EJ-003") << QStringList{nylon};
        // Each field is searched by itself. The card reads "EJEMPLO ABS GP-22", where this text
        // with its closing blank would fit, but the name ends at "ABS" and the grade starts after
        // it. A blank inside the name, as in the rows below, does match.
        QTest::newRow("blank after the last word of a field") << S("EJEMPLO ABS ") << QStringList{};
        QTest::newRow("blank inside a field") << S("EJEMPLO ABS") << QStringList{abs};
        QTest::newRow("leading blank not trimmed") << S(" abs") << QStringList{abs};
        QTest::newRow("colour only") << S("natural") << QStringList{};
        QTest::newRow("supplier only") << S("acme") << QStringList{};
        QTest::newRow("category only") << S("nylon6") << QStringList{};
    }
    void busqueda() {
        QFETCH(QString, texto);
        QFETCH(QStringList, esperados);
        poner(material("EJ0001", "EJEMPLO ABS", "GP-22", "EJ-001", "A1", "ABS", "NATURAL"));
        poner(
            material("EJ0002", "EJEMPLO POLICARBONATO", "PC-110", "EJ-002", "A2", "POLICARBONATO", "CLEAR"));
        poner(material("EJ0003", "EJEMPLO NYLON", "PA66-GF30", "EJ-003", "A3", "NYLON6", "BLACK"));
        PantallaInventario* p = abrir(S("Viewer"));
        QVERIFY(p);
        // The materials come in through the listener. Typing before they are loaded would compare
        // against an empty list.
        QTRY_COMPARE(materiales.size(), 3);
        // Keys are sent one by one, so the filter runs on every character as it would for a user.
        // An empty text sends nothing and leaves the full list.
        QTest::keyClicks(p->campoBusqueda(), texto);
        QCOMPARE(p->estado().busqueda, texto);
        QCOMPARE(nombresMostrados(p), esperados);
        QCOMPARE(p->sinMateriales()->isVisibleTo(p), esperados.isEmpty());
        QCOMPARE(p->botonBorrarBusqueda()->isVisibleTo(p), !texto.isEmpty());
        // With no search typed there is nothing to keep or to clear, so the rest is skipped.
        if (texto.isEmpty()) return;
        // A change arriving keeps the search.
        poner(material("XX9", "OTRO", "X", "L", "B1", "PP", "RED"));
        QTRY_COMPARE(materiales.size(), 4);
        QCOMPARE(nombresMostrados(p), esperados);
        QTest::mouseClick(p->botonBorrarBusqueda(), Qt::LeftButton);
        QCOMPARE(p->estado().busqueda, QString());
        QVERIFY(p->campoBusqueda()->text().isEmpty());
        QCOMPARE(nombresMostrados(p), (QStringList{S("EJEMPLO ABS GP-22"), S("EJEMPLO POLICARBONATO PC-110"),
                                                   S("EJEMPLO NYLON PA66-GF30"), S("OTRO X")}));
        QVERIFY(!p->botonBorrarBusqueda()->isVisibleTo(p));
    }

    // A card opens the material's detail screen; the main screen redraws when it returns.
    void tarjetaAbreDetalle() {
        poner(material("EJ0001", "EJEMPLO ABS", "GP-22", "EJ-001", "A1", "ABS", "NATURAL"));
        PantallaInventario* p = abrir(S("Editor"));
        QVERIFY(p);
        QTRY_COMPARE(p->listaMateriales()->model()->rowCount(), 1);
        QListView* lista = p->listaMateriales();
        QTRY_VERIFY(lista->isVisible());
        // Rows are painted by the list and are not widgets, so the click goes to the viewport at
        // the centre of the first row. That place is known only once the list is laid out and
        // visible, hence the waits above.
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {},
                          lista->visualRect(lista->model()->index(0, 0)).center());
        QTRY_VERIFY(qobject_cast<PantallaDetalle*>(navegador()->actual()));
        QCOMPARE(qobject_cast<PantallaDetalle*>(navegador()->actual())->material->nombreCompleto(),
                 S("EJEMPLO ABS GP-22"));
        navegador()->pop();
        QTRY_COMPARE(navegador()->actual(), static_cast<QWidget*>(p));
        // Opening and closing the detail screen must not have stopped the main screen's listeners.
        QVERIFY(escuchando);
    }

    // The switch replaces the screen in the other language; the listeners stay and the next
    // change reaches the new screen; the user's language is written.
    void cambioDeIdioma() {
        nubeLista = true;
        idiomaActual = S("es");
        // A guarded pointer, because the switch destroys this screen: it turns null by itself and
        // can be tested for that below.
        QPointer<PantallaInventario> p = abrir(S("Editor"));
        QVERIFY(p);
        auto* toggle = p->findChild<QToolButton*>(S("accionIdioma"));
        // The button shows the language it switches to, so it reads EN while the screen is in
        // Spanish and ES afterwards.
        QCOMPARE(toggle->text(), S("EN"));
        QCOMPARE(p->pestanas()->tabText(0), S("Materiales"));
        QTRY_VERIFY(escuchando);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(idiomaActual, S("en"));
        // The old screen can still be read right after the click, since it is destroyed later,
        // once events run. The new screen must hold the same user object and not a copy.
        QCOMPARE(p->usuario->idioma, S("en"));
        PantallaInventario* nueva = actual();
        QVERIFY(nueva && nueva != p);
        QCOMPARE(nueva->usuario, p->usuario);
        QCOMPARE(nueva->findChild<QToolButton*>(S("accionIdioma"))->text(), S("ES"));
        QCOMPARE(nueva->pestanas()->tabText(0), S("Materials"));
        QTRY_VERIFY(!p); // the old screen is gone
        // Asked after the old screen is gone: its closing must not stop the listeners or clear the
        // callback that now serves the new screen.
        QVERIFY(escuchando);
        QVERIFY(alCambiar);
        // Another device adds a material.
        poner(material("EJ0009", "LLEGADO", "", "L", "A9", "PP", "RED"));
        QTRY_COMPARE(nombresMostrados(nueva), QStringList{S("LLEGADO")});
        // The language is written in the background, so the document is read after pending writes
        // have finished.
        m_e.esperarEscrituras();
        const std::optional<docstore::Map> u = m_e.doc("usuarios", S("ana"));
        QVERIFY(u);
        QCOMPARE(u->value(S("idioma")).toString(), S("en"));
    }

    // Sign-out closes the last main screen: every listener stops.
    void salirCancelaLosListeners() {
        PantallaInventario* p = abrir(S("Viewer"));
        QVERIFY(p);
        QTRY_VERIFY(escuchando);
        QTest::mouseClick(p->findChild<QToolButton*>(S("accionSalir")), Qt::LeftButton);
        // Sign-out has already changed the screen when the click returns, so these checks need no
        // waiting. An empty subscription list shows that no single listener was left behind.
        QVERIFY(!actual());
        QVERIFY(!escuchando);
        QVERIFY(Nube::_subs.isEmpty());
        // A later subscriber's callback is left alone by a closing screen.
        PantallaInventario* q = abrir(S("Viewer"));
        QVERIFY(q);
        bool otro = false;
        // This replaces the callback while the screen is still open. When the screen closes it
        // must notice that the current callback is not its own and leave it, or the new subscriber
        // would go silent.
        Nube::escuchar([&otro] { otro = true; });
        navegador()->replaceAll(new QWidget);
        QVERIFY(escuchando);
        QVERIFY(alCambiar);
        // Stopped by hand because no screen owns this subscription and the callback refers to a
        // local variable of this case.
        Nube::dejarDeEscuchar();
    }

    // The reminder: not before the first movement, once per screen, again on a new screen.
    void recordatorioDeReposicion() {
        plantaPorReponer();
        PantallaInventario* p = abrir(S("Material Handler"));
        QVERIFY(p);
        QTRY_COMPARE(listaMaquinas.size(), 1);
        QTRY_COMPARE(materiales.size(), 1);
        // That a dialog does not appear can't be polled for, so a short fixed wait gives it the
        // chance to. The reviewed flag must still be false, otherwise the first movement would
        // find the check already spent.
        QTest::qWait(100);
        QVERIFY(!dialogoAbierto(S("recordatorioReposicion")));
        QVERIFY(!p->estado()._reposicionRevisada);
        // Machine and material are loaded by now, so the arrival of this movement is what brings
        // up the reminder.
        ponerMovimiento("mv1", "IN");
        QTRY_VERIFY(dialogoAbierto(S("recordatorioReposicion")));
        Dialogo* d = dialogoAbierto(S("recordatorioReposicion"));
        const auto filas = d->findChildren<QFrame*>(S("filaReposicion"));
        QCOMPARE(filas.size(), 1);
        const auto textos = filas.first()->findChildren<QLabel*>();
        QStringList t;
        for (QLabel* l : textos)
            t << l->text();
        QVERIFY(t.contains(S("POLI H1")));
        // 10.0 is the stock and 1000.0 the requirement set by plantaPorReponer; the order number
        // comes from the machine made by prueba::maquinaEnUso.
        QVERIFY(t.contains(S("Order 100 on M1 - only 10.0 lb left (needs 1000.0 lb to finish)")));
        QPushButton* luego = nullptr;
        // The button is found by its label and stays null when there is none, which the check
        // below catches before the click.
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == S("Later")) luego = b;
        QVERIFY(luego);
        QTest::mouseClick(luego, Qt::LeftButton);
        QTRY_VERIFY(!dialogoAbierto(S("recordatorioReposicion")));
        QCOMPARE(navegador()->actual(), static_cast<QWidget*>(p)); // nothing opened
        // Stock is as low as before, so another movement would bring the reminder back if it
        // weren't held to once per screen. The wait for two movements makes sure the change has
        // arrived before the absence is checked.
        ponerMovimiento("mv2", "IN");
        QTRY_COMPARE(movimientos.size(), 2);
        QTest::qWait(100);
        QVERIFY(!dialogoAbierto(S("recordatorioReposicion")));

        // A new main screen (the language switch) reminds again; a tapped row opens the material.
        QTest::mouseClick(p->findChild<QToolButton*>(S("accionIdioma")), Qt::LeftButton);
        // The switch built a new main screen with its own state, where the check hasn't run yet.
        // The next movement is enough to set it off again.
        ponerMovimiento("mv3", "IN");
        QTRY_VERIFY(dialogoAbierto(S("recordatorioReposicion")));
        QFrame* fila = dialogoAbierto(S("recordatorioReposicion"))->findChild<QFrame*>(S("filaReposicion"));
        QTest::mouseClick(fila, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<PantallaDetalle*>(navegador()->actual()));
        QCOMPARE(qobject_cast<PantallaDetalle*>(navegador()->actual())->material->nombreCompleto(),
                 S("POLI H1"));
    }

    // After its first frame the main screen offers sample data to an empty company.
    void muestraTrasElPrimerFrame() {
        // Removes the mark that init sets, so that the offer is still due on this device. The
        // store holds no materials, which is the other condition.
        services::registry().preferences()->remove(claveMuestraOfrecida(empresaIdActual));
        nubeLista = true;
        PantallaInventario* p = abrir(S("Editor"));
        QVERIFY(p);
        QTRY_VERIFY(dialogoAbierto(S("dialogoMuestra")));
    }

    // The users screen and help are pushed and the main screen redraws when they return; the
    // company settings open over it. While they are shown nothing else redraws it: the lists
    // change only in memory (as a pushed screen changes them) and the store is not listened to.
    void accionesQueAbren() {
        PantallaInventario* p = abrir(S("Super Admin"));
        QVERIFY(p);
        QTest::mouseClick(p->findChild<QToolButton*>(S("accionUsuarios")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<PantallaUsuarios*>(navegador()->actual()));
        // From here on a redraw can't come from the store, so the one seen after the pop must come
        // from the return itself.
        Nube::dejarDeEscuchar();
        materiales.append(std::make_shared<MaterialDravont>(
            material("EJ0001", "EJEMPLO ABS", "GP-22", "EJ-001", "A1", "ABS", "NATURAL")));
        // The list in memory has a material, yet the covered screen still shows none because
        // nothing has told it to redraw.
        QCOMPARE(nombresMostrados(p), QStringList());
        navegador()->pop();
        QTRY_COMPARE(nombresMostrados(p), QStringList{S("EJEMPLO ABS GP-22")});
        QTest::mouseClick(p->findChild<QToolButton*>(S("accionAyuda")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<PantallaAyuda*>(navegador()->actual()));
        // Changes the object the list shares, without replacing the entry. The new grade can show
        // up just by the screen reading the material again when help closes.
        materiales.first()->grado = S("GP-23");
        navegador()->pop();
        QTRY_COMPARE(navegador()->actual(), static_cast<QWidget*>(p));
        QTRY_COMPARE(nombresMostrados(p), QStringList{S("EJEMPLO ABS GP-23")});
        QTest::mouseClick(p->findChild<QToolButton*>(S("accionAjustesEmpresa")), Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("ajustesEmpresa")));
    }

    // The company name in the top bar: white at 70 %, 12 pt, semi-bold; a name saved in the
    // company settings shows there at once.
    void nombreDeLaEmpresaEnLaBarra() {
        // Set before the screen is built, so the label has to pick the name up on construction.
        nombreEmpresaActual = S("Norte");
        PantallaInventario* p = abrir(S("Super Admin"));
        QVERIFY(p);
        auto* nombre = p->findChild<QLabel*>(S("nombreEmpresa"));
        QVERIFY(nombre);
        QCOMPARE(nombre->text(), S("Norte"));
        QCOMPARE(nombre->font().pointSize(), 12);
        QCOMPARE(nombre->font().weight(), QFont::DemiBold);
        QCOMPARE(nombre->palette().color(QPalette::WindowText), tema::blanco(0.7));
        QTest::mouseClick(p->findChild<QToolButton*>(S("accionAjustesEmpresa")), Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("ajustesEmpresa")));
        Dialogo* d = dialogoAbierto(S("ajustesEmpresa"));
        d->findChild<QLineEdit*>(S("campoNombreEmpresa"))->setText(S("Plásticos Sur"));
        d->findChild<QPushButton*>(S("guardarNombreEmpresa"))->click();
        // The same label is read right after the click and without waiting: the name is changed in
        // place, and the screen isn't rebuilt.
        QCOMPARE(nombre->text(), S("Plásticos Sur"));
    }

    // Who may not edit materials never gets the reminder.
    void recordatorioSoloParaQuienEdita() {
        // The conditions are those that do raise the reminder for a Material Handler, so the role
        // is what makes the difference.
        plantaPorReponer();
        ponerMovimiento("mv1", "IN");
        PantallaInventario* p = abrir(S("Viewer"));
        QVERIFY(p);
        QTRY_COMPARE(movimientos.size(), 1);
        QTRY_COMPARE(listaMaquinas.size(), 1);
        // The first movement may arrive together with the other lists. This second one comes when
        // everything is loaded, which is the moment the reminder would be raised.
        ponerMovimiento("mv2", "IN");
        QTRY_COMPARE(movimientos.size(), 2);
        QTest::qWait(100);
        QVERIFY(!dialogoAbierto(S("recordatorioReposicion")));
        // The flag stays false because the check isn't run for this role, rather than being run
        // and finding nothing.
        QVERIFY(!p->estado()._reposicionRevisada);
    }

    // Another device's writes reach the screens pushed above the main screen: the one on top at
    // once, a covered one when it is on top again.
    void cambiosEnPantallasDeEncima() {
        poner(material("PP-1", "POLI", "H1", "L1", "A1", "PP", "NEGRO"));
        Maquina maquina;
        maquina.nombre = S("M1");
        poner(maquina);
        PantallaInventario* p = abrir(S("Editor"));
        QVERIFY(p);
        // The screens below are built from the first entries of these lists, so both must have
        // arrived.
        QTRY_VERIFY(escuchando && materiales.size() == 1 && listaMaquinas.size() == 1);
        auto* detalle = new PantallaDetalle(materiales.first(), p->usuario);
        navegador()->push(RutaAnimada(detalle));
        // Finds the button again on each call, so that a redraw which replaces it doesn't leave a
        // stale pointer.
        const auto temperatura = [detalle] {
            return detalle->findChild<QPushButton*>(S("botonTemperatura"))->text();
        };
        // A second client on the same directory. Its writes reach the screens through the store's
        // listeners, as those of another device would, and not through the lists in memory.
        const std::shared_ptr<docstore::Store> otro = prueba::abrirCliente(m_e.dir);
        QVERIFY(otro);
        const auto refMaterial = docstore::Store::doc(m_e.col("materiales"), S("PP-1"));
        // The update carries one field, and its result is checked so that a failed write isn't
        // taken for a screen that doesn't follow.
        QVERIFY(QCoro::waitFor(otro->update(refMaterial, {{S("tempSecado"), docstore::Value(175.0)}})).ok());
        QTRY_COMPARE(temperatura(), S("Drying temp: 175 F - investigate"));

        auto* ficha = new PantallaDetalleMaquina(listaMaquinas.first(), p->usuario);
        navegador()->push(RutaAnimada(ficha));
        const auto refMaquina = docstore::Store::doc(m_e.col("maquinas"), S("M1"));
        QVERIFY(QCoro::waitFor(otro->update(refMaquina, {{S("marca"), docstore::Value(S("Engel"))}})).ok());
        // The machine was stored without a brand, so the label may not be there yet; it is looked
        // up and tested for null on every try.
        QTRY_VERIFY(ficha->findChild<QLabel*>(S("marcaModelo")) &&
                    ficha->findChild<QLabel*>(S("marcaModelo"))->text() == S("Engel"));
        // While the machine screen covers it, the material changes again.
        QVERIFY(QCoro::waitFor(otro->update(refMaterial, {{S("tempSecado"), docstore::Value(190.0)}})).ok());
        // Waits until the new value is in memory while the machine screen is still on top. The pop
        // then has to bring the covered screen up to date with a change that came earlier.
        QTRY_COMPARE(materiales.first()->tempSecado, std::optional<double>(190.0));
        navegador()->pop();
        QTRY_COMPARE(temperatura(), S("Drying temp: 190 F - investigate"));
        QCOMPARE(navegador()->actual(), static_cast<QWidget*>(detalle));
    }

    // Another device's changes reach the main screen as they are told: with a search typed the
    // materials found follow a searched field rewritten elsewhere, the Summary and By Machine
    // follow a stock-out and its stock; each shows what a whole redraw shows.
    void cambiosDeOtroDispositivoSeSiguen() {
        poner(material("PP-1", "POLI", "H1", "L1", "A1", "PP", "NEGRO", 100));
        poner(material("PP-2", "NYLON", "H2", "L2", "A2", "PA", "NEGRO", 50));
        PantallaInventario* p = abrir(S("Viewer"));
        QVERIFY(p);
        QTRY_VERIFY(escuchando && materiales.size() == 2);
        p->campoBusqueda()->setText(S("poli"));
        // At first "poli" fits PP-1 alone. Renaming PP-2 to "POLI 2" makes it two, and renaming
        // PP-1 to "OTRO" takes that one out again, so a change must be able to add a row and to
        // remove one.
        QCOMPARE(nombresMostrados(p).size(), 1);
        const std::shared_ptr<docstore::Store> otro = prueba::abrirCliente(m_e.dir);
        QVERIFY(otro);
        const auto ref = [&](const char* c, const char* id) {
            return docstore::Store::doc(m_e.col(c), S(id));
        };
        QVERIFY(QCoro::waitFor(
                    otro->update(ref("materiales", "PP-2"), {{S("nombre"), docstore::Value(S("POLI 2"))}}))
                    .ok());
        QTRY_COMPARE(nombresMostrados(p).size(), 2);
        QVERIFY(QCoro::waitFor(
                    otro->update(ref("materiales", "PP-1"), {{S("nombre"), docstore::Value(S("OTRO"))}}))
                    .ok());
        QTRY_COMPARE(nombresMostrados(p).size(), 1);
        QVERIFY(nombresMostrados(p).constFirst().contains(S("POLI 2")));

        p->pestanas()->setCurrentIndex(1);
        auto* resumen = p->findChild<PestanaResumen*>();
        QVERIFY(resumen);
        // Joins the figures into one text, so that a single comparison covers them all and waits
        // for a moment when they agree. The start is two materials with 100 + 50 = 150 lb.
        const auto cifras = [resumen] {
            QStringList r;
            for (QLabel* l : resumen->valores())
                r << l->text();
            return r.join(u'|');
        };
        QTRY_COMPARE(cifras(), S("2|150 lb|0|0|0 lb|0 lb"));
        Movimiento mv;
        mv.codigo = S("PP-1");
        mv.tipo = S("OUT");
        mv.cantidad = 2.5;
        mv.maquina = S("M1");
        mv.fechaHora = FechaHora::ahora();
        QVERIFY(QCoro::waitFor(otro->set(ref("movimientos", "m1"), Nube::_movMap(mv))).ok());
        // The movement and the stock are two separate writes, so the figures may pass through a
        // state with just the first applied. The end is 97.5 + 50 = 147.5 lb, one movement more
        // and 2.5 lb out.
        QVERIFY(
            QCoro::waitFor(otro->update(ref("materiales", "PP-1"), {{S("cantidad"), docstore::Value(97.5)}}))
                .ok());
        QTRY_COMPARE(cifras(), S("2|147.5 lb|0|1|0 lb|2.5 lb"));
        // A full recount must give the same figures as following the single changes did; a
        // difference would mean that the running figures had drifted.
        resumen->refrescar();
        QCOMPARE(cifras(), S("2|147.5 lb|0|1|0 lb|2.5 lb"));

        p->pestanas()->setCurrentIndex(2);
        auto* porMaquina = p->findChild<PestanaMaquinas*>();
        QVERIFY(porMaquina);
        QTRY_COMPARE(porMaquina->modelo()->grupos().size(), 1);
        // The same movement with another amount and a new id, so M1 gets a second entry. Its stock
        // is left as it was: the group total comes from the movements, 2.5 + 4 = 6.5.
        mv.cantidad = 4;
        QVERIFY(QCoro::waitFor(otro->set(ref("movimientos", "m2"), Nube::_movMap(mv))).ok());
        QTRY_COMPARE(porMaquina->modelo()->grupos().constFirst().movimientos.size(), 2);
        QCOMPARE(porMaquina->modelo()->grupos().constFirst().total, 6.5);
    }

    // The users screen above the main screen shows an account another device adds.
    void usuariosDeOtroDispositivo() {
        PantallaInventario* p = abrir(S("Super Admin"));
        QVERIFY(p);
        QTRY_VERIFY(escuchando);
        auto* usuarios = new PantallaUsuarios(p->usuario);
        navegador()->push(RutaAnimada(usuarios));
        // Counted beforehand because the environment may hold accounts of its own, so the check is
        // for one more and not for a fixed number.
        const qsizetype antes = usuarios->mostrados().size();
        const std::shared_ptr<docstore::Store> otro = prueba::abrirCliente(m_e.dir);
        QVERIFY(otro);
        Usuario nuevo;
        nuevo.nombre = S("rosa");
        nuevo.rol = S("Operator");
        const auto ref = docstore::Store::doc(m_e.col("usuarios"), S("rosa"));
        QVERIFY(QCoro::waitFor(otro->set(ref, Nube::_usuarioMap(nuevo))).ok());
        QTRY_COMPARE(usuarios->mostrados().size(), antes + 1);
        QVERIFY(std::any_of(usuarios->mostrados().cbegin(), usuarios->mostrados().cend(),
                            [](const std::shared_ptr<Usuario>& u) { return u->nombre == S("rosa"); }));
    }

    // A screen above the main screen whose record another device deletes says so and closes.
    void registroBorradoCierraLaPantalla_data() {
        // The collection name decides both which screen is opened and where the deletion happens,
        // so each notice is tied to its own kind of record.
        QTest::addColumn<QString>("coleccion");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("material") << S("materiales") << S("This material was deleted on another device");
        QTest::newRow("machine") << S("maquinas") << S("This machine was deleted on another device");
        QTest::newRow("mold") << S("moldes") << S("This mold was deleted on another device");
        QTest::newRow("order") << S("ordenes") << S("This order was deleted on another device");
    }
    void registroBorradoCierraLaPantalla() {
        QFETCH(QString, coleccion);
        QFETCH(QString, aviso);
        // One record of each kind is stored in every row, so the body is the same for all four and
        // the other lists show that just the deleted record matters.
        poner(material("PP-1", "POLI", "H1", "L1", "A1", "PP", "NEGRO"));
        Maquina maquina;
        maquina.nombre = S("M1");
        poner(maquina);
        Molde molde;
        molde.codigo = S("MO1");
        QVERIFY(m_e.poner("moldes", S("MO1"), Nube::_moldeMap(molde)));
        OrdenProduccion orden;
        orden.id = S("ORD-1");
        orden.numeroOrden = S("1");
        // The document is stored under the order's id, which differs from its number. The deletion
        // below must use "ORD-1", not "1".
        QVERIFY(m_e.poner("ordenes", orden.id, Nube::_ordenMap(orden)));
        PantallaInventario* p = abrir(S("Admin"));
        QVERIFY(p);
        // Each screen is built from the first entry of its list, so all four lists must be filled
        // before one is chosen.
        QTRY_VERIFY(escuchando && materiales.size() == 1 && listaMaquinas.size() == 1 &&
                    listaMoldes.size() == 1 && listaOrdenes.size() == 1);
        QWidget* encima = nullptr;
        QString id;
        if (coleccion == S("materiales")) {
            encima = new PantallaDetalle(materiales.first(), p->usuario);
            id = S("PP-1");
        } else if (coleccion == S("maquinas")) {
            encima = new PantallaDetalleMaquina(listaMaquinas.first(), p->usuario);
            id = S("M1");
        } else if (coleccion == S("moldes")) {
            encima = new PantallaDetalleMolde(listaMoldes.first(), p->usuario);
            id = S("MO1");
        } else {
            // The remaining case is the orders collection; the data rows hold no fifth name.
            encima = new PantallaDetalleOrden(listaOrdenes.first(), p->usuario);
            id = S("ORD-1");
        }
        navegador()->push(RutaAnimada(encima));
        const std::shared_ptr<docstore::Store> otro = prueba::abrirCliente(m_e.dir);
        QVERIFY(otro);
        QVERIFY(
            QCoro::waitFor(otro->remove(docstore::Store::doc(m_e.col(coleccion.toUtf8().constData()), id)))
                .ok());
        // Nothing here pops the screen: it has to close by itself once the deletion arrives,
        // leaving the main screen on top. The notice is read from the app's snack bar because the
        // screen that raised it is no longer shown.
        QTRY_COMPARE(navegador()->actual(), static_cast<QWidget*>(p));
        QVERIFY(barraAvisosKey);
        QCOMPARE(barraAvisosKey->textoActual(), aviso);
    }
};

// Supplies main() with a widget application. The moc file is included below because the class with
// Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestInventario)
#include "test_inventario.moc"
