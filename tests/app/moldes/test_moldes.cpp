// The moulds register: the list's filters and rack grouping, the status rules with each
// question answered or cancelled, the mould dialog's checks, and the writes of a rename.

#include <app/login/entorno.h>
#include <comun/imagen.h>

#include <orders/detallemolde.h>
#include <orders/dialogomolde.h>
#include <orders/pestanamoldes.h>
#include <orders/estadomolde.h>
#include <orders/reglasmoldes.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/snackbar.h>

#include <services/imagepicker.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListView>
#include <QToolButton>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

using prueba::boton;
using prueba::dialogoAbierto;
using prueba::elegir;
using prueba::Entorno;
using prueba::maquina;
using prueba::molde;
using prueba::ultimoDialogo;

namespace {

// Decodes the literal as UTF-8, so that non-ASCII letters, such as the ñ in one of the code
// generator's rows, reach the program as one character.
QString S(const char* s) { return QString::fromUtf8(s); }

// Keeps the list's order, so a comparison with the result checks the sequence of the moulds as
// well as which ones were picked.
QStringList codigos(const QList<std::shared_ptr<Molde>>& l) {
    QStringList r;
    for (const auto& m : l) r << m->codigo;
    return r;
}

} // namespace

// Each test fills the global lists through the molde() and maquina() helpers, drives a rule,
// dialog or screen, then compares the lists in memory and the writes recorded by m_e. The dialogs
// run as coroutines, so a test starts one, answers it from outside and polls with the QTRY macros
// until it has finished. The environment is opened once and reset for each data row, and the
// window is built anew each time, so no row depends on what an earlier one left.
class TestMoldes : public QObject {
    Q_OBJECT

    Entorno m_e;
    // The window that holds the navigator and the dialogs. init() builds it and cleanup() destroys
    // it, so a widget pointer taken in one test must not outlive that test.
    std::unique_ptr<QMainWindow> m_ventana;

    bool abrirVentana() { return prueba::abrirVentanaApp(m_ventana, 700, 800); }
    // Recorded writes read as a sign, the collection, a slash and the document: "+moldes/K1" is a
    // save and "-moldes/K1" a removal. The collection is cut out and the sign kept, giving "+K1"
    // or "-K1" in the order written. The slash belongs to the prefix so that a collection whose
    // name merely starts the same does not match.
    QStringList escriturasDe(const char* c) const {
        const QString prefijo = S("+") + S(c) + u'/';
        const QString prefijoB = S("-") + S(c) + u'/';
        QStringList r;
        for (const QString& e : m_e.escrituras) {
            if (e.startsWith(prefijo)) r << S("+") + e.mid(prefijo.size());
            else if (e.startsWith(prefijoB)) r << S("-") + e.mid(prefijoB.size());
        }
        return r;
    }
    // Runs the dialog; the flag turns true once it has ended.
    static std::shared_ptr<bool> abrirDialogo(std::shared_ptr<Molde> m, std::shared_ptr<Usuario> u) {
        // The flag is shared because the coroutine may finish after this function has returned;
        // the caller and the coroutine each hold it.
        auto listo = std::make_shared<bool>(false);
        // The lambda captures nothing and takes everything by value: parameters are kept in the
        // coroutine's own frame, while captures would die with the lambda object when this
        // function returns. The returned task is dropped on purpose, since a QCoro coroutine runs
        // on without it.
        auto correr = [](std::shared_ptr<Molde> m, std::shared_ptr<Usuario> u,
                         std::shared_ptr<bool> listo) -> QCoro::Task<void> {
            QCoro::Task<void> d = dialogoMolde(nullptr, std::move(m), std::move(u));
            co_await std::move(d);
            *listo = true;
        };
        correr(std::move(m), std::move(u), listo);
        return listo;
    }

    // Makes the tab the navigator's sole screen. The window from init() must exist by then, as the
    // clicks and the position of the rows need a tab that is on screen.
    PestanaMoldes* abrirPestana(const QString& rol) {
        auto u = prueba::cuenta(S("ana"), rol);
        auto* t = new PestanaMoldes(u);
        navegador()->replaceAll(t);
        return t;
    }
    // Turns what the tab lists into text. A row without a mould is a rack header and is marked, as
    // in "# Rack 10"; a mould row gives its code. While the tab shows its empty text the result is
    // an empty list, whatever the model holds.
    static QStringList filas(PestanaMoldes* t) {
        QStringList r;
        if (!t->textoVacio().isEmpty()) return r;
        for (int i = 0; i < t->modelo()->rowCount(); ++i)
            r << (t->modelo()->molde(i) ? t->modelo()->molde(i)->codigo : S("# ") + t->modelo()->encabezado(i));
        return r;
    }
    // QVERIFY returns from this helper alone: a picture that cannot be saved marks the test as
    // failed, but the calling test goes on to its next line.
    void guardarImagen(QWidget* w, const QString& nombre) {
        QDir().mkpath(QStringLiteral(DRAVONT_ARTIFACTS));
        QVERIFY(w->grab().save(QStringLiteral(DRAVONT_ARTIFACTS "/") + nombre));
    }
    // The chip has no widget to look up, so its rectangle is worked out from the row's rectangle,
    // the list's font and the status text. The click goes to the viewport because visualRect() is
    // in viewport coordinates. The row must hold a mould, not a rack header, and must already be
    // laid out.
    static void pulsarChip(PestanaMoldes* t, int fila) {
        const QModelIndex i = t->modelo()->index(fila);
        const QRect r = TarjetaMolde::rectChip(t->lista()->visualRect(i), t->lista()->font(),
                                               t->modelo()->molde(fila)->estado);
        QTest::mouseClick(t->lista()->viewport(), Qt::LeftButton, {}, r.center());
    }

private Q_SLOTS:
    // Runs once, before the first test. Plain widgets stand for the start screens, so the
    // navigator can be opened without building the real ones.
    void initTestCase() {
        QVERIFY(m_e.abrir());
        MyApp::aplicarTema();
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
    }
    // Qt Test calls this before each test function and again for each of its data rows. The
    // language is set here because the tests compare English texts, and the two flags are set
    // again so that a row cannot inherit them from another.
    void init() {
        m_e.reiniciar();
        idiomaActual = S("en");
        nubeLista = true;
        fotosRecibidas = true;
        QVERIFY(abrirVentana());
    }
    // The window goes first, so its screens are destroyed while the environment they work with is
    // still open.
    void cleanup() {
        m_ventana.reset();
        m_e.terminar();
    }

    // ---- the list

    void filtros_data() {
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QStringList>("listados");
        // The expected order is the one in which filtros() adds the moulds, M3 first, which shows
        // that the list is not sorted by code.
        QTest::newRow("all, list order") << S("") << S("All") << QStringList{S("M3"), S("M1"), S("M2"), S("M4")};
        QTest::newRow("status, exact") << S("") << S("On machine") << QStringList{S("M1")};
        QTest::newRow("maintenance") << S("") << S("Maintenance") << QStringList{S("M2")};
        // The typed text is trimmed and compared without case: "  ab-77 " finds the mould numbered
        // "AB-77".
        QTest::newRow("mould number, blanks and case") << S("  ab-77 ") << S("All") << QStringList{S("M3")};
        QTest::newRow("client") << S("acme") << S("All") << QStringList{S("M1"), S("M4")};
        // The search looks at the machine text whatever the status is, so it finds M1 on "Prensa
        // 1" and also M2, which is in maintenance with "PRENSA 2".
        QTest::newRow("machine text") << S("prensa") << S("All") << QStringList{S("M1"), S("M2")};
        QTest::newRow("rack") << S("rk-9") << S("All") << QStringList{S("M4")};
        // Search and filter must both hold: "acme" alone gives M1 and M4, and "In rack" then drops
        // M1, which is on a machine.
        QTest::newRow("search within the filter") << S("acme") << S("In rack") << QStringList{S("M4")};
        QTest::newRow("nothing") << S("zzz") << S("All") << QStringList{};
    }
    void filtros() {
        QFETCH(QString, busqueda);
        QFETCH(QString, filtro);
        QFETCH(QStringList, listados);
        molde(S("M3"))->numeroMolde = S("AB-77");
        auto m1 = molde(S("M1"), kMoldeEnMaquina, S("Prensa 1"));
        m1->cliente = S("ACME plastics");
        molde(S("M2"), kMoldeMantenimiento, S("PRENSA 2"));
        molde(S("M4"), kMoldeEnRack, QString(), S("RK-9"))->cliente = S("Acme");
        QCOMPARE(codigos(moldesFiltrados(busqueda, filtro)), listados);
    }

    void racksEnOrdenDeCodigo() {
        // The moulds share a code because the racks alone matter here; "B" and the empty rack come
        // twice to show that repeats are merged.
        for (const char* r : {"B", "a", "10", "", "2", "B", ""}) molde(S("X"), kMoldeEnRack, QString(), S(r));
        // Racks are ordered as text by character code, not as numbers or by alphabet: the empty
        // one first, "10" before "2" because '1' comes before '2', and "B" before "a" because
        // capitals come before small letters.
        QCOMPARE(_racksDe(listaMoldes), (QStringList{S(""), S("10"), S("2"), S("B"), S("a")}));
        QCOMPARE(tituloRack(QString()), S("No rack"));
        QCOMPARE(tituloRack(S("10")), S("Rack 10"));
    }

    void lineasDeLaTarjeta() {
        maquina(S("P-1"));
        listaMaquinas.constFirst()->esperaMotivo = S("Material");
        // The machine is registered as "P-1". The mould's " p-1 " still finds it, blanks and case
        // aside, which is how the card gets its "Waiting" line.
        auto m = molde(S("M1"), kMoldeEnMaquina, S(" p-1 "));
        m->numeroMolde = S("77");
        m->posicion = S("3");
        // The card prints the stored texts untouched. The empty rack leaves two blanks before the
        // dash in "Rack:  - 3", and the blanks around the machine text stay in "Machine:  p-1 ".
        QCOMPARE(lineasTarjetaMolde(*m), (QStringList{S("Mold # 77"), S("Rack:  - 3"), S("Machine:  p-1 "),
                                                       S("Waiting: Material")}));
        // In maintenance it keeps the machine text but is not waiting with it.
        m->estado = kMoldeMantenimiento;
        QCOMPARE(lineasTarjetaMolde(*m), (QStringList{S("Mold # 77"), S("Rack:  - 3"), S("Machine:  p-1 ")}));
    }

    void derechos_data() {
        QTest::addColumn<QString>("rol");
        QTest::addColumn<bool>("edita");
        QTest::addColumn<bool>("mueve");
        QTest::newRow("Super Admin") << S("Super Admin") << true << true;
        QTest::newRow("Admin") << S("Admin") << true << true;
        QTest::newRow("Editor") << S("Editor") << true << true;
        // The one role in the table where the two rights differ: a mechanic may move a mould
        // between statuses but may not edit its data.
        QTest::newRow("Mechanic") << S("Mechanic") << false << true;
        QTest::newRow("QC") << S("QC") << false << false;
        QTest::newRow("Viewer") << S("Viewer") << false << false;
        QTest::newRow("Operator") << S("Operator") << false << false;
    }
    void derechos() {
        QFETCH(QString, rol);
        const Usuario u = prueba::usuario(S("x"), S("x"), rol);
        QTEST(puedeEditarMoldes(u), "edita");
        QTEST(puedeCambiarEstadoMolde(u), "mueve");
    }

    // ---- the tab

    void pestanaVaciaYSinResultados() {
        PestanaMoldes* t = abrirPestana(S("Admin"));
        // The search is set while the register is still empty. "No molds yet" wins over the search
        // then; once M1 exists, the same "x" that matches nothing gives "No molds found".
        t->campoBusqueda()->setText(S("x"));
        QCOMPARE(t->textoVacio(), S("No molds yet"));
        molde(S("M1"));
        t->refrescar();
        QCOMPARE(t->textoVacio(), S("No molds found"));
        QVERIFY(t->botonBorrarBusqueda()->isVisibleTo(t));
        // The clear button has to empty the search kept in the tab's state and bring the rows
        // back, so both are checked.
        QTest::mouseClick(t->botonBorrarBusqueda(), Qt::LeftButton);
        QCOMPARE(t->estado().busqueda, QString());
        QCOMPARE(filas(t), QStringList{S("M1")});
    }

    void pestanaAgrupaYFiltra() {
        maquina(S("P-1"));
        listaMaquinas.constFirst()->esperaMotivo = S("Material");
        auto a = molde(S("A1"), kMoldeEnMaquina, S("P-1"), S("B"));
        a->numeroMolde = S("77");
        a->cliente = S("Acme");
        a->posicion = S("3");
        molde(S("A2"), kMoldeMantenimiento, S("P-1"), S("a"));
        molde(S("A3"), kMoldeEnRack, QString(), S("10"));
        molde(S("A4"), kMoldeEnRack, QString(), QString());
        molde(S("A5"), kMoldeEnRack, QString(), S("2"));
        molde(S("A6"), kMoldeEnRack, QString(), S("B"));
        PestanaMoldes* t = abrirPestana(S("Editor"));
        QVERIFY(t->botonNuevo());
        QStringList chips;
        for (QPushButton* b : t->chips()) chips << b->text();
        QCOMPARE(chips, (QStringList{S("All"), S("In rack"), S("On machine"), S("Maintenance")}));
        QCOMPARE(filas(t), (QStringList{S("A1"), S("A2"), S("A3"), S("A4"), S("A5"), S("A6")}));
        t->interruptorRack()->setChecked(true);
        // The headers follow the racks' text order, and inside a group the moulds keep the list's
        // order: A1 comes before A6 in rack B. A mould is grouped by its rack whatever its status,
        // so A1 on a machine and A2 in maintenance are listed too.
        QCOMPARE(filas(t), (QStringList{S("# No rack"), S("A4"), S("# Rack 10"), S("A3"), S("# Rack 2"), S("A5"),
                                        S("# Rack B"), S("A1"), S("A6"), S("# Rack a"), S("A2")}));
        m_ventana->resize(520, 900);
        QTest::qWait(50);
        guardarImagen(m_ventana.get(), S("moldes-agrupados.png"));
        // Chip 1 is "In rack", and grouping stays on. A1 and A2 drop out; "Rack a" loses its
        // header because A2 was its one mould, while "Rack B" stays for A6.
        QTest::mouseClick(t->chips().at(1), Qt::LeftButton);
        QCOMPARE(filas(t), (QStringList{S("# No rack"), S("A4"), S("# Rack 10"), S("A3"), S("# Rack 2"), S("A5"),
                                        S("# Rack B"), S("A6")}));
        QVERIFY(t->chips().at(1)->isChecked());
        QVERIFY(!t->chips().at(0)->isChecked());
    }

    void chipSoloParaQuienMueve_data() {
        QTest::addColumn<QString>("rol");
        QTest::addColumn<bool>("nuevo");
        QTest::addColumn<bool>("menu");
        QTest::newRow("Mechanic") << S("Mechanic") << false << true;
        QTest::newRow("QC") << S("QC") << false << false;
        QTest::newRow("Viewer") << S("Viewer") << false << false;
    }
    void chipSoloParaQuienMueve() {
        QFETCH(QString, rol);
        QFETCH(bool, nuevo);
        QFETCH(bool, menu);
        molde(S("K1"));
        PestanaMoldes* t = abrirPestana(rol);
        QCOMPARE(t->botonNuevo() != nullptr, nuevo);
        // Lets the event loop lay out the list before the chip's rectangle is worked out from it.
        QTest::qWait(20);
        pulsarChip(t, 0);
        if (menu) {
            QTRY_VERIFY(dialogoAbierto(S("menuEstadoMolde")));
            QVERIFY(elegir(dialogoAbierto(S("menuEstadoMolde")), kMoldeMantenimiento));
            QTRY_COMPARE(listaMoldes.constFirst()->estado, kMoldeMantenimiento);
        } else {
            // There is no event to wait for when nothing should open, so the menu is given 50 ms
            // to appear before its absence is checked. A missing dialog layer counts as no dialog
            // open.
            QTest::qWait(50);
            QVERIFY(!dialogoAbierto(S("menuEstadoMolde")));
            QVERIFY(!capaDialogosKey || capaDialogosKey->abiertos().isEmpty());
        }
    }

    // ---- the detail screen

    void detalleDerechosPorRol_data() {
        QTest::addColumn<QString>("rol");
        QTest::addColumn<bool>("borra");
        QTest::addColumn<bool>("edita");
        QTest::addColumn<bool>("estados");
        QTest::newRow("Admin") << S("Admin") << true << true << true;
        QTest::newRow("Editor") << S("Editor") << false << true << true;
        QTest::newRow("Mechanic") << S("Mechanic") << false << false << true;
        QTest::newRow("QC") << S("QC") << false << false << false;
        QTest::newRow("Viewer") << S("Viewer") << false << false << false;
    }
    void detalleDerechosPorRol() {
        QFETCH(QString, rol);
        QFETCH(bool, borra);
        QFETCH(bool, edita);
        QFETCH(bool, estados);
        maquina(S("P-1"));
        listaMaquinas.constFirst()->esperaMotivo = S("Mechanic");
        listaMaquinas.constFirst()->esperaNota = S("broken pin");
        auto m = molde(S("K1"), kMoldeEnMaquina, S(" p-1"));
        auto u = prueba::cuenta(S("ana"), rol);
        auto* p = new PantallaDetalleMolde(m, u);
        navegador()->replaceAll(p);
        // Three separate rights show on this screen: in these rows an administrator gets all of
        // them, an editor cannot delete, and a mechanic keeps just the status buttons. Those come
        // as a full set of three or not at all.
        QCOMPARE(p->findChild<QToolButton*>(S("eliminarMolde")) != nullptr, borra);
        QCOMPARE(p->findChild<QToolButton*>(S("editarMolde")) != nullptr, edita);
        QCOMPARE(p->findChildren<QPushButton*>(S("botonEstado")).size(), estados ? 3 : 0);
        QLabel* banner = p->findChild<QLabel*>(S("bannerEspera"));
        QVERIFY(banner);
        // The banner joins the mould's own machine text, the reason and the note. The text " p-1"
        // keeps its blank, hence the two blanks after "on", though it is matched to the machine
        // "P-1".
        QCOMPARE(banner->text(), S("WAITING on  p-1 - Mechanic - broken pin"));
        QVERIFY(!p->findChild<QPushButton*>(S("verMaterial")));
        if (rol == S("Admin")) guardarImagen(m_ventana.get(), S("detalle-molde.png"));
    }

    void detalleMaterialEHistorial() {
        auto mat = std::make_shared<MaterialDravont>();
        mat->codigo = S("RES-1");
        mat->nombre = S("Resina");
        materiales.append(mat);
        maquina(S("P-1"));
        // The way to the material needs the mould on a machine that is in use and whose material
        // is in the materials list. The QC account shows that no editing right is needed. Without
        // a waiting reason there is no banner.
        listaMaquinas.constFirst()->enUso = true;
        listaMaquinas.constFirst()->usoMaterial = S("Resina");
        listaMaquinas.constFirst()->usoMaterialCodigo = S("RES-1");
        const auto m = molde(S("K1"), kMoldeEnMaquina, S("p-1"));
        auto u = prueba::cuenta(S("ana"), S("QC"));
        auto* p = new PantallaDetalleMolde(m, u);
        navegador()->replaceAll(p);
        QVERIFY(p->findChild<QPushButton*>(S("verMaterial")));
        QVERIFY(!p->findChild<QLabel*>(S("bannerEspera")));
        QTest::mouseClick(p->findChild<QPushButton*>(S("historialCorridas")), Qt::LeftButton);
        QCOMPARE(barraAvisosKey->textoActual(), S("Coming soon"));
        // Not on a machine any more: no way to the machine's material.
        m->estado = kMoldeMantenimiento;
        p->refrescar();
        QTRY_VERIFY(!p->findChild<QPushButton*>(S("verMaterial")));
    }

    void detalleBotonesDeEstado() {
        const auto m = molde(S("K1"), kMoldeEnMaquina, S("P-1"));
        auto u = prueba::cuenta(S("ana"), S("Mechanic"));
        auto* p = new PantallaDetalleMolde(m, u);
        navegador()->replaceAll(p);
        // Hides the prueba::boton helper inside this test and finds a status button by its
        // "estado" property. Hidden buttons are skipped because a redraw can leave the old set
        // among the children for a moment.
        const auto boton = [p](const QString& e) -> QPushButton* {
            for (QPushButton* b : p->findChildren<QPushButton*>(S("botonEstado")))
                if (b->isVisible() && b->property("estado").toString() == e) return b;
            return nullptr;
        };
        QTest::mouseClick(boton(kMoldeEnMaquina), Qt::LeftButton); // the current one: nothing
        QVERIFY(!ultimoDialogo());
        QTest::mouseClick(boton(kMoldeMantenimiento), Qt::LeftButton);
        // Compared without waiting: the move to maintenance asks nothing, so the change is
        // expected to be made before the click returns. The rebuilt buttons are polled for on the
        // next line.
        QCOMPARE(m->estado, kMoldeMantenimiento);
        QTRY_VERIFY(p->findChildren<QPushButton*>(S("botonEstado")).size() == 3);
        QCOMPARE(m->maquina, S("P-1"));
        QLabel* chip = nullptr;
        for (QLabel* l : p->findChildren<QLabel*>(S("chipEstado")))
            if (l->isVisible()) chip = l;
        QVERIFY(chip);
        QCOMPARE(chip->text(), kMoldeMantenimiento);
    }

    void detalleEliminar_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<bool>("borrado");
        // The name is trimmed and compared without case, so "  JEFE " is the account "jefe". The
        // password must match exactly: in the last row "1234 " is refused for its blank.
        QTest::newRow("administrator, other case and blanks") << S("  JEFE ") << S("1234") << true;
        // Right name and password are not enough: the account must also be an administrator's, and
        // "edi" is an editor.
        QTest::newRow("editor with the right password") << S("edi") << S("5678") << false;
        QTest::newRow("password with a blank") << S("jefe") << S("1234 ") << false;
    }
    void detalleEliminar() {
        QFETCH(QString, nombre);
        QFETCH(QString, clave);
        QFETCH(bool, borrado);
        listaUsuarios.append(std::make_shared<Usuario>(prueba::usuario(S("jefe"), S("1234"), S("Admin"))));
        listaUsuarios.append(std::make_shared<Usuario>(prueba::usuario(S("edi"), S("5678"), S("Editor"))));
        const auto m = molde(S("K1"));
        // The mould is stored first so that there is a document to remove. That write is waited
        // for and then cleared from the record, or it would show up next to the removal checked
        // below.
        Nube::guardarMolde(*m);
        m_e.esperarEscrituras();
        m_e.escrituras.clear();
        auto u = prueba::cuenta(S("ana"), S("Admin"));
        // A plain screen is put underneath so that the detail screen, pushed on top, has something
        // to go back to when the deletion closes it.
        navegador()->replaceAll(new QWidget);
        auto* p = new PantallaDetalleMolde(m, u);
        navegador()->push(RutaAnimada(p));
        QTRY_VERIFY(estaMostrada(p));
        QTest::mouseClick(p->findChild<QToolButton*>(S("eliminarMolde")), Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("confirmarEliminarMolde")));
        QTest::mouseClick(dialogoAbierto(S("confirmarEliminarMolde"))->findChild<QPushButton*>(S("eliminar")),
                          Qt::LeftButton);
        // Accepting the first question opens a second dialog, recognised by its two text fields:
        // the administrator's name, then the password.
        QTRY_VERIFY(ultimoDialogo() && ultimoDialogo()->findChildren<QLineEdit*>().size() == 2);
        Dialogo* d = ultimoDialogo();
        const auto campos = d->findChildren<QLineEdit*>();
        campos.at(0)->setText(nombre);
        campos.at(1)->setText(clave);
        QPushButton* confirmar = boton(d, S("Confirm delete"));
        QVERIFY(confirmar);
        QTest::mouseClick(confirmar, Qt::LeftButton);
        if (borrado) {
            QTRY_VERIFY(listaMoldes.isEmpty());
            m_e.esperarEscrituras();
            QCOMPARE(escriturasDe("moldes"), QStringList{S("-K1")});
            QTRY_VERIFY(!estaMostrada(p));
        } else {
            // A refusal shows in the dialog itself, which stays open, so it is cancelled by hand
            // before checking that the mould is still listed and nothing was written.
            QCOMPARE(d->error(), S("Wrong administrator user or password"));
            QCOMPARE(listaMoldes.size(), 1);
            QTest::mouseClick(boton(d, S("Cancel")), Qt::LeftButton);
            m_e.esperarEscrituras();
            QCOMPARE(escriturasDe("moldes"), QStringList{});
        }
    }

    // ---- the status rules, through their dialogs

    void reglasDeEstado_data() {
        QTest::addColumn<QString>("desde");
        QTest::addColumn<QString>("maquinaAntes");
        QTest::addColumn<bool>("hayMaquinas");
        QTest::addColumn<QString>("hacia");
        // "" no dialog; "cancel" / "outside" / "confirm" the rack question; "M-02" the choice
        QTest::addColumn<QString>("respuesta");
        QTest::addColumn<bool>("cambia");
        QTest::addColumn<QString>("maquinaDespues");
        QTest::addColumn<QString>("aviso");
        const QString ahora = S("Status of K1 is now ");
        QTest::newRow("same status") << S("In rack") << S("") << true << S("In rack") << S("") << false << S("")
                                     << S("");
        QTest::newRow("same, on machine") << S("On machine") << S("M-01") << true << S("On machine") << S("")
                                          << false << S("M-01") << S("");
        // The rack question is asked just when the mould names a machine. Here it has none, so the
        // status changes at once.
        QTest::newRow("to rack without machine") << S("Maintenance") << S("") << true << S("In rack") << S("")
                                                 << true << S("") << ahora + S("In rack");
        // Confirming clears the machine text, since a mould in a rack is on no machine. The two
        // rows after this one, cancelled and clicked outside, leave status and machine as they
        // were.
        QTest::newRow("to rack: confirmed") << S("Maintenance") << S("M-01") << true << S("In rack")
                                            << S("confirm") << true << S("") << ahora + S("In rack");
        QTest::newRow("to rack: cancelled") << S("On machine") << S("M-01") << true << S("In rack") << S("cancel")
                                            << false << S("M-01") << S("");
        QTest::newRow("to rack: outside") << S("On machine") << S("M-01") << true << S("In rack") << S("outside")
                                          << false << S("M-01") << S("");
        QTest::newRow("to machine: none registered") << S("In rack") << S("") << false << S("On machine") << S("")
                                                     << false << S("")
                                                     << S("There are no machines registered yet");
        // The old machine text need not be a registered machine; the chosen one replaces it.
        QTest::newRow("to machine: chosen") << S("Maintenance") << S("old") << true << S("On machine") << S("M-02")
                                            << true << S("M-02") << ahora + S("On machine");
        QTest::newRow("to machine: outside") << S("In rack") << S("") << true << S("On machine") << S("outside")
                                             << false << S("") << S("");
        QTest::newRow("to maintenance keeps the machine") << S("On machine") << S("M-01") << true
                                                          << S("Maintenance") << S("") << true << S("M-01")
                                                          << ahora + S("Maintenance");
    }
    void reglasDeEstado() {
        QFETCH(QString, desde);
        QFETCH(QString, maquinaAntes);
        QFETCH(bool, hayMaquinas);
        QFETCH(QString, hacia);
        QFETCH(QString, respuesta);
        QFETCH(bool, cambia);
        QFETCH(QString, maquinaDespues);
        QFETCH(QString, aviso);
        if (hayMaquinas) {
            maquina(S("M-01"));
            maquina(S("M-02"));
        }
        const auto m = molde(S("K1"), desde, maquinaAntes);
        QWidget* contexto = m_ventana->centralWidget();
        // Stays empty until the rule has ended, which tells "still waiting for an answer" from
        // "ended with false". It is shared because the coroutine writes it after its call has
        // returned.
        auto resultado = std::make_shared<std::optional<bool>>();
        auto correr = [](QWidget* c, std::shared_ptr<Molde> m, QString e,
                         std::shared_ptr<std::optional<bool>> r) -> QCoro::Task<void> {
            QCoro::Task<bool> t = aplicarEstadoMolde(c, std::move(m), std::move(e));
            *r = co_await std::move(t);
        };
        correr(contexto, m, hacia, resultado);
        if (!respuesta.isEmpty()) {
            QTRY_VERIFY(ultimoDialogo());
            Dialogo* d = ultimoDialogo();
            if (respuesta == S("outside")) {
                // The dialog's parent is the layer behind it, and a point 3 pixels from that
                // layer's corner lies outside the dialog, so the click counts as dismissing the
                // question.
                QTest::mouseClick(d->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
            } else if (respuesta == S("cancel")) {
                QCOMPARE(d->findChild<QLabel*>() != nullptr, true);
                QTest::mouseClick(boton(d, S("Cancel")), Qt::LeftButton);
            } else if (respuesta == S("confirm")) {
                QTest::mouseClick(boton(d, S("Move to rack")), Qt::LeftButton);
            } else {
                QCOMPARE(d->objectName(), S("elegirMaquinaMolde"));
                QCOMPARE(d->findChildren<QPushButton*>(S("opcion")).size(), 2);
                QVERIFY(elegir(d, respuesta));
            }
        }
        QTRY_VERIFY(resultado->has_value());
        QCOMPARE(**resultado, cambia);
        QCOMPARE(m->estado, cambia ? hacia : desde);
        QCOMPARE(m->maquina, maquinaDespues);
        QCOMPARE(barraAvisosKey ? barraAvisosKey->textoActual() : QString(), aviso);
        m_e.esperarEscrituras();
        // A change writes the mould's document once; a refused or dismissed one writes nothing,
        // which guards against saving before the answer is known.
        QCOMPARE(escriturasDe("moldes"), cambia ? QStringList{S("+K1")} : QStringList{});
        // No rule of the menu touches a machine.
        QCOMPARE(escriturasDe("maquinas"), QStringList{});
    }

    void menuMarcaElActualYAplica() {
        maquina(S("M-01"));
        const auto m = molde(S("K1"), kMoldeMantenimiento, S("M-01"));
        auto listo = std::make_shared<bool>(false);
        auto correr = [](QWidget* c, std::shared_ptr<Molde> m, std::shared_ptr<bool> l) -> QCoro::Task<void> {
            QCoro::Task<void> t = menuEstadoMolde(c, std::move(m));
            co_await std::move(t);
            *l = true;
        };
        correr(m_ventana->centralWidget(), m, listo);
        QTRY_VERIFY(dialogoAbierto(S("menuEstadoMolde")));
        Dialogo* d = dialogoAbierto(S("menuEstadoMolde"));
        const auto opciones = d->findChildren<QPushButton*>(S("opcion"));
        QCOMPARE(opciones.size(), 3);
        QStringList actuales;
        // Collects each option carrying the "(current)" mark, so the comparison fails if the wrong
        // status is marked and also if more than one is.
        for (QPushButton* b : opciones)
            for (QLabel* l : b->findChildren<QLabel*>())
                if (l->text() == S("  (current)")) actuales << b->property("valor").toString();
        QCOMPARE(actuales, QStringList{kMoldeMantenimiento});
        QVERIFY(elegir(d, kMoldeEnRack));
        // The rack question follows, the mould still naming its machine.
        QTRY_VERIFY(ultimoDialogo() && boton(ultimoDialogo(), S("Move to rack")));
        QTest::mouseClick(boton(ultimoDialogo(), S("Move to rack")), Qt::LeftButton);
        QTRY_VERIFY(*listo);
        QCOMPARE(m->estado, kMoldeEnRack);
        QCOMPARE(m->maquina, QString());
    }

    // ---- the dialog's checks

    void revision_data() {
        QTest::addColumn<QString>("editado"); // "" a new mould
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("guardado");
        const QString existe = S("That code already exists");
        // With no code typed, one is made from the first two letters of the name and a four-digit
        // number. "Tapa 20oz" gives TA, and as TA0001 and TA0002 are taken the next free one is
        // TA0003.
        QTest::newRow("generated, next free after TA0001 and TA0002") << S("") << S("") << S("Tapa 20oz") << S("")
                                                                    << S("TA0003");
        // A code of blanks counts as none. The ñ is passed over and the letters may come from
        // different words: " ñu bolt" gives U and B, hence UB0001.
        QTest::newRow("generated, other letters") << S("") << S("  ") << S(" ñu bolt") << S("") << S("UB0001");
        // A name without usable letters falls back to the prefix MO.
        QTest::newRow("no letters") << S("") << S("") << S("20 / 12") << S("") << S("MO0001");
        QTest::newRow("trimmed, upper-cased") << S("") << S(" ab-12 ") << S("x") << S("") << S("AB-12");
        QTest::newRow("name required") << S("") << S("Q1") << S("   ") << S("Part / mold name is required") << S("");
        QTest::newRow("new, existing code") << S("") << S("ta0002") << S("x") << existe << S("");
        // The typed "a-1" becomes "A-1", and the stored code "A/1" is kept in the document "A-1"
        // too. Two different codes would share one document and the second would overwrite the
        // first, so it is refused.
        QTest::newRow("new, same document as A/1") << S("") << S("a-1") << S("x") << existe << S("");
        QTest::newRow("edit keeps its code") << S("TA0001") << S("ta0001") << S("x") << S("") << S("TA0001");
        QTest::newRow("edit to another's code") << S("TA0001") << S("TA0002") << S("x") << existe << S("");
        QTest::newRow("edit to another's document") << S("TA0001") << S("A-1") << S("x") << existe << S("");
        // The document "A-1" is the edited mould's own, so the clash that stops a new mould does
        // not apply.
        QTest::newRow("edit to its own document") << S("A/1") << S("A-1") << S("x") << S("") << S("A-1");
        // The typed code is upper-cased but the stored one is compared as it stands, so "T1" does
        // not clash with "t1".
        QTest::newRow("lower case kept apart") << S("") << S("t1") << S("x") << S("") << S("T1");
    }
    void revision() {
        QFETCH(QString, editado);
        QFETCH(QString, codigo);
        QFETCH(QString, nombre);
        QFETCH(QString, error);
        QFETCH(QString, guardado);
        molde(S("TA0001"));
        molde(S("TA0002"));
        molde(S("A/1"));
        molde(S("t1")); // a stored lower-case code is another code
        // Stays null for a new mould: an empty "editado" matches none of the codes added above.
        const Molde* e = nullptr;
        for (const auto& m : listaMoldes)
            if (m->codigo == editado) e = m.get();
        DatosMolde d;
        d.codigo = codigo;
        d.nombre = nombre;
        d.cavidades = S(" 4 ");
        const RevisionMolde r = revisarMolde(d, e);
        QCOMPARE(r.error, error);
        if (error.isEmpty()) {
            QCOMPARE(r.valores.codigo, guardado);
            QCOMPARE(r.valores.cavidades, qint64(4));
        }
    }

    void cavidades_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<qint64>("valor");
        QTest::newRow("whole") << S(" 8 ") << qint64(8);
        // Text that is not a whole number is neither rounded nor reported as an error: "2.5" gives
        // 0, just as letters and an empty field do.
        QTest::newRow("decimal") << S("2.5") << qint64(0);
        QTest::newRow("letters") << S("dos") << qint64(0);
        QTest::newRow("empty") << S("") << qint64(0);
    }
    void cavidades() {
        QFETCH(QString, texto);
        DatosMolde d;
        d.nombre = S("x");
        d.cavidades = texto;
        QTEST(revisarMolde(d, nullptr).valores.cavidades, "valor");
    }

    // A status word the dialog does not know is offered as it is and saved unchanged.
    void estadoDesconocidoSeConserva() {
        auto m = molde(S("Z1"), S("Scrapped"));
        m->cavidades = 0;
        auto u = prueba::cuenta(S("ana"), S("Editor"));
        auto listo = abrirDialogo(m, u);
        QTRY_VERIFY(dialogoAbierto(S("dialogoMolde")));
        Dialogo* d = dialogoAbierto(S("dialogoMolde"));
        auto* estado = d->findChild<QComboBox*>(S("selectorEstado"));
        QCOMPARE(estado->currentData().toString(), S("Scrapped"));
        // A count of 0 is shown as an empty field, and the empty field is read back as 0.
        QCOMPARE(d->findChild<QLineEdit*>(S("campoCavidades"))->text(), QString());
        d->findChild<QLineEdit*>(S("campoNotas"))->setText(S("  revisado "));
        QTest::mouseClick(d->findChild<QPushButton*>(S("botonGuardar")), Qt::LeftButton);
        QTRY_VERIFY(*listo);
        QCOMPARE(m->estado, S("Scrapped"));
        QCOMPARE(m->notas, S("revisado"));
    }

    void nuevoMoldeDesdeElDialogo() {
        auto u = prueba::cuenta(S("ana"), S("Admin"));
        molde(S("TA0001"));
        auto listo = abrirDialogo(nullptr, u);
        QTRY_VERIFY(dialogoAbierto(S("dialogoMolde")));
        Dialogo* d = dialogoAbierto(S("dialogoMolde"));
        QCOMPARE(d->findChild<QLabel*>(S("agregadoPor"))->text(), S("Added by: ana (automatic, cannot be changed)"));
        QCOMPARE(d->findChild<QComboBox*>(S("selectorEstado"))->currentData().toString(), kMoldeEnRack);
        // Saving without a name must leave the dialog open with its error, because the same dialog
        // is then completed and saved.
        QTest::mouseClick(d->findChild<QPushButton*>(S("botonGuardar")), Qt::LeftButton);
        QCOMPARE(d->error(), S("Part / mold name is required"));
        d->findChild<QLineEdit*>(S("campoNombre"))->setText(S("Tapa 20oz"));
        QTest::mouseClick(d->findChild<QPushButton*>(S("botonGuardar")), Qt::LeftButton);
        QTRY_VERIFY(*listo);
        QCOMPARE(listaMoldes.size(), 2);
        // The code was left empty, so it is generated from "Tapa 20oz": TA0001 is taken, which
        // makes it TA0002. The new mould goes to the end of the list.
        QCOMPARE(listaMoldes.constLast()->codigo, S("TA0002"));
        QCOMPARE(listaMoldes.constLast()->creadoPor, S("ana"));
        m_e.esperarEscrituras();
        QCOMPARE(escriturasDe("moldes"), QStringList{S("+TA0002")});
    }

    // ---- the photos of the detail screen

    // A picked photo is added and stored; none when the three places filled while the picker was
    // open; the viewer's "Remove photo" takes out the photo it showed.
    void fotosDelDetalle() {
        // Takes the place of the system's picker and hands out the images in "answers", so no real
        // dialog opens.
        auto picker = std::make_shared<services::ScriptedImagePicker>();
        services::registry().registerImagePicker(picker);
        auto m = molde(S("MO1"));
        auto* p = new PantallaDetalleMolde(m, prueba::cuenta(S("ana"), S("Editor")));
        QVERIFY(prueba::empujarPantalla(p));
        m_e.escrituras.clear();
        const QByteArray a = prueba::png(Qt::red), b = prueba::png(Qt::blue), c = prueba::png(Qt::green);
        picker->answers = {a};
        QTest::mouseClick(p->findChild<QPushButton*>(S("agregarFoto")), Qt::LeftButton);
        QTRY_COMPARE(*m->fotos, QList<QByteArray>{a});
        QTRY_COMPARE(p->findChildren<QToolButton*>(S("miniaturaFoto")).size(), 1);
        m_e.esperarEscrituras();
        // Saving the photos covers all three places: the ones in use are written and the rest
        // removed, so a shorter list leaves no old photo behind.
        QCOMPARE(escriturasDe("fotos"), (QStringList{S("+mol_MO1_0"), S("-mol_MO1_1"), S("-mol_MO1_2")}));

        // Another device filled the places: the screen still offers Add until it redraws.
        *m->fotos = {a, b, c};
        m_e.escrituras.clear();
        picker->answers = {prueba::png(Qt::yellow)};
        QTest::mouseClick(p->findChild<QPushButton*>(S("agregarFoto")), Qt::LeftButton);
        // The button goes away once the screen redraws with three photos, which shows that the
        // pick has been dealt with. The yellow image must then be in none of the places.
        QTRY_VERIFY(!p->findChild<QPushButton*>(S("agregarFoto")));
        QCOMPARE(*m->fotos, (QList<QByteArray>{a, b, c}));
        QCOMPARE(p->findChildren<QToolButton*>(S("miniaturaFoto")).size(), 3);

        QTest::mouseClick(p->findChildren<QToolButton*>(S("miniaturaFoto")).at(1), Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("visorFoto")));
        QTest::mouseClick(dialogoAbierto(S("visorFoto"))->findChild<QPushButton*>(S("quitarFoto")),
                          Qt::LeftButton);
        QTRY_COMPARE(*m->fotos, (QList<QByteArray>{a, c}));
        m_e.esperarEscrituras();
        // Taking out b, the middle photo, moves c from place 2 to place 1. Places 0 and 1 are
        // written again and place 2 is removed, which leaves no second copy of c.
        QCOMPARE(escriturasDe("fotos"), (QStringList{S("+mol_MO1_0"), S("+mol_MO1_1"), S("-mol_MO1_2")}));
    }

    // ---- the rename's writes

    void renombre_data() {
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("despues");
        QTest::addColumn<QStringList>("escritas");
        // The new document is written before the old one is removed, so a stop between the two
        // leaves the mould stored twice rather than not at all.
        QTest::newRow("another document") << S("A-1") << S("B-1") << QStringList{S("+B-1"), S("-A-1")};
        // "A/1" and "A-1" are kept in the same document. A removal under the old code would delete
        // what was just written, so a single save is expected.
        QTest::newRow("same document") << S("A/1") << S("A-1") << QStringList{S("+A-1")};
        QTest::newRow("same code") << S("A-1") << S("A-1") << QStringList{S("+A-1")};
    }
    void renombre() {
        QFETCH(QString, antes);
        QFETCH(QString, despues);
        QFETCH(QStringList, escritas);
        auto m = molde(antes);
        // The creator and the photo are not among the values filled in below, so the edit has to
        // carry them over from the mould itself.
        m->creadoPor = S("luis");
        m->fotos->append(QByteArray("foto"));
        DatosMolde d;
        d.codigo = despues;
        d.nombre = S("Nueva");
        d.estado = kMoldeEnMaquina;
        const RevisionMolde r = revisarMolde(d, m.get());
        QCOMPARE(r.error, QString());
        guardarMoldeEditado(*m, r.valores);
        m_e.esperarEscrituras();
        QCOMPARE(escriturasDe("moldes"), escritas);
        QCOMPARE(m->creadoPor, S("luis"));
        QCOMPARE(m->fotos->size(), 1);
        QCOMPARE(m->estado, kMoldeEnMaquina);
        // One mould document remains, under the new code.
        const auto docs = m_e.leer("moldes");
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs.constFirst().data.value(S("codigo")).toString(), despues);
    }
};

// Supplies main() with the application object the widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestMoldes)
#include "test_moldes.moc"
