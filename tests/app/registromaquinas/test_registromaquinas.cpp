// The machines register: the machine dialog (its checks, the new machine, the edit and the
// rename's writes), and the Machines tab of the main screen (filters and counts over machines
// in every state, the cards, the operator's machine of the day).

#include <app/login/entorno.h>
#include <comun/imagen.h>

#include <machines/cuadre.h>
#include <machines/detallemaquina.h>
#include <machines/dialogomaquina.h>
#include <machines/fichamaquina.h>
#include <machines/pestanamaquinas.h>
#include <machines/registromaquinas.h>
#include <model/consultas.h>
#include <model/busquedas.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/sesion.h>
#include <shell/snackbar.h>
#include <top/inventario.h>
#include <top/muestra.h>

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>

using prueba::dialogoAbierto;
using prueba::Entorno;
using prueba::escribir;

namespace {

// The source is UTF-8, and the accents in "máquina En Reparación" have to survive for the search
// for repair words to be tested.
QString S(const char* s) { return QString::fromUtf8(s); }

// The machine is in listaMaquinas by the time it is returned, so callers just set fields through
// the pointer and do not append it again.
std::shared_ptr<Maquina> agregar(const QString& nombre) {
    return prueba::maquina(nombre);
}

// Machines in every state the register tells apart (the letters give the display order).
void plantaDeEstados() {
    // Ten machines whose chips read 2 in use, 4 paused, 3 under repair and 2 available. That adds
    // up to 11 because F-reparacion belongs to two groups; a machine added here changes the counts
    // expected in several cases.
    agregar(S("A-libre"))->marca = S("Engel");
    auto uso = agregar(S("B-uso"));
    uso->enUso = true;
    uso->usoOrden = S("100");
    uso->operadorActual = S("ana");
    uso->modelo = S("Victory");
    // In use and stopped at once: it counts as paused and not as in use. D-corta shows the same
    // for the short pause.
    auto parada = agregar(S("C-parada"));
    parada->enUso = true;
    parada->pausada = true;
    auto corta = agregar(S("D-corta"));
    corta->enUso = true;
    corta->pausaCorta = true;
    // A machine that is not running but waits for something counts as paused, so it is not
    // available either.
    agregar(S("E-espera"))->esperaMotivo = S("Mechanic");
    // This one waiting reason places the machine under "Paused" and under "Under repair".
    agregar(S("F-reparacion"))->esperaMotivo = S("Machine under repair");
    // No state field is set here: the machine counts as under repair because of the words in its
    // notes, found in mixed case and with an accent. H-fuera does the same with a different phrase
    // and is no longer available either.
    agregar(S("G-notas"))->notas = S("máquina En Reparación desde el lunes");
    agregar(S("H-fuera"))->notas = S("fuera de servicio");
    // The lower-case initial tests the order: capitals sort before small letters, so this machine
    // comes after J-auto.
    agregar(S("i-minuscula"))->numeroSerie = S("SN-778");
    auto automatica = agregar(S("J-auto"));
    automatica->enUso = true;
    automatica->modoTrabajo = S("automatica");
}

} // namespace

// The cases work at three levels. revisarMaquina, guardarMaquinaEditada and the card functions are
// called directly with plain data; the machine dialog is run as a coroutine in a bare window; and
// the tab is opened inside the real main screen by abrirPestana, which sends the data through the
// store first. They share the global lists, the signed-in state and the environment, which init
// resets and cleanup ends. Writes are judged by m_e.escrituras, where "+" is a document written
// and "-" one deleted.
class TestRegistroMaquinas : public QObject {
    Q_OBJECT

    Entorno m_e;
    std::unique_ptr<QMainWindow> m_ventana;

    bool abrirVentana() { return prueba::abrirVentanaApp(m_ventana, 900, 900); }
    // The main screen for a user of that role, on its Machines tab. The main screen's listeners
    // refill the lists from the store, so the machines, their photos and the production
    // records in memory are stored first, and the tab opens once they are back.
    PestanaMaquinasRegistro* abrirPestana(const QString& rol, const QString& nombre = S("ana")) {
        // The sizes are noted before the lists are emptied; they are how the wait further down
        // knows that the listeners have brought everything back.
        const qsizetype maquinas = listaMaquinas.size();
        QSet<QString> conFotos;
        // A copy of the list, so the loop does not depend on listaMaquinas staying as it is while
        // documents are being stored.
        const QList<std::shared_ptr<Maquina>> fijas = listaMaquinas;
        for (const auto& m : fijas) {
            if (!m_e.poner("maquinas", Nube::_idSeguro(m->nombre), Nube::_maqMap(*m))) return nullptr;
            // Photos have documents of their own and do not come back with the machine's, so the
            // names of machines with photos are remembered and waited for separately.
            if (!m->fotos->isEmpty()) {
                Nube::sincronizarFotos(S("maq"), m->nombre, *m->fotos);
                conFotos << m->nombre;
            }
        }
        // Production records are stored under their position in the list as id, which is enough
        // for them to be distinct.
        const Registros registrosFijos = produccion;
        for (int i = 0; i < registrosFijos.size(); ++i)
            if (!m_e.poner("produccion", QString::number(i), Nube::_prodMap(*registrosFijos.at(i)))) return nullptr;
        const qsizetype registros = produccion.size();
        m_e.esperarEscrituras();
        // The preparation's own writes are dropped, so a case finds in the list what happened
        // after the tab opened.
        m_e.escrituras.clear();
        // After this the listed machines are new objects built from the store. A pointer that a
        // case took earlier no longer refers to a listed machine and has to be looked up again by
        // name, as maquinaDelDia does.
        listaMaquinas.clear();
        produccion.clear();
        if (!abrirVentana()) return nullptr;
        auto u = std::make_shared<Usuario>(prueba::usuario(nombre, S("x"), rol));
        listaUsuarios.append(u);
        auto* p = new PantallaInventario(u);
        navegador()->replaceAll(p);
        // The Machines tab is the last one, whatever number of tabs the role is given.
        p->pestanas()->setCurrentIndex(p->pestanas()->count() - 1);
        const auto llegaron = [&] {
            // Both counts have to match, and machines that had photos must have them again. With
            // nothing stored the counts are 0 and 0, so an empty register passes at once.
            if (listaMaquinas.size() != maquinas || produccion.size() != registros) return false;
            for (const auto& m : std::as_const(listaMaquinas))
                if (conFotos.contains(m->nombre) && m->fotos->isEmpty()) return false;
            return true;
        };
        // Gives up after Qt's default timeout and returns null, which the cases report through
        // their check of the pointer.
        if (!QTest::qWaitFor(llegaron)) return nullptr;
        auto* t = p->findChild<PestanaMaquinasRegistro*>();
        // Draws once more now that everything has arrived, so the counts and cards checked next do
        // not depend on which listener came last.
        if (t) t->refrescar();
        return t;
    }
    static QStringList listadas(PestanaMaquinasRegistro* t) {
        QStringList r;
        // While the tab shows an empty-list text, no machine counts as listed, whatever the model
        // holds.
        if (!t->textoVacio().isEmpty()) return r;
        for (int i = 0; i < t->modelo()->rowCount(); ++i) r << t->modelo()->maquina(i)->nombre;
        return r;
    }
    static QStringList textosChips(PestanaMaquinasRegistro* t) {
        QStringList r;
        for (QPushButton* b : t->chips()) r << b->text();
        return r;
    }
    QPushButton* chip(PestanaMaquinasRegistro* t, const QString& filtro) {
        // The filter is matched by the button's property and not by its text, because the text
        // carries the count, as in "Paused (4)". A filter that is not on screen gives null.
        for (QPushButton* b : t->chips())
            if (b->property("filtro").toString() == filtro) return b;
        return nullptr;
    }
    void guardarImagen(QWidget* w, const QString& nombre) {
        QDir().mkpath(QStringLiteral(DRAVONT_ARTIFACTS));
        // QVERIFY leaves just this helper when it fails: the case is marked as failed but
        // continues after the call.
        QVERIFY(w->grab().save(QStringLiteral(DRAVONT_ARTIFACTS "/") + nombre));
    }
    // Runs the dialog until the test answers it; the flag turns true when it has ended (it
    // outlives a failed case, whose dialog the window closes later).
    static std::shared_ptr<bool> abrirDialogo(std::shared_ptr<Maquina> m, std::shared_ptr<Usuario> u) {
        // The flag is shared between the coroutine and the case, so it stays valid whichever of
        // the two ends first.
        auto listo = std::make_shared<bool>(false);
        // The lambda captures nothing and takes what it needs as parameters. Parameters are kept
        // in the coroutine's frame, while captures would live in the lambda object, which is gone
        // once abrirDialogo returns with the dialog still open.
        auto correr = [](std::shared_ptr<Maquina> m, std::shared_ptr<Usuario> u,
                         std::shared_ptr<bool> listo) -> QCoro::Task<void> {
            QCoro::Task<void> d = dialogoMaquina(std::move(m), std::move(u));
            co_await std::move(d);
            *listo = true;
        };
        // The returned task is dropped on purpose: a QCoro task starts running at the call and
        // continues without its handle, so control comes back here as soon as the dialog waits for
        // an answer.
        correr(std::move(m), std::move(u), listo);
        return listo;
    }
    // Found by object name, so the same helper serves a new machine and an edit.
    static void guardarDialogo(Dialogo* d) {
        QTest::mouseClick(d->findChild<QPushButton*>(S("botonGuardar")), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_e.abrir());
        MyApp::aplicarTema();
        // The window starts on an empty screen: no sign-in, so nothing loads or listens
        // before a case opens the main screen.
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
    }
    void init() {
        m_e.reiniciar();
        idiomaActual = S("en");
        nubeLista = true;
        fotosRecibidas = true;
        // The sample-data offer was made on this device already.
        services::registry().preferences()->setTruth(claveMuestraOfrecida(empresaIdActual), true);
    }
    void cleanup() {
        // Destroying the window closes a dialog that a failed case left open, before the
        // environment it uses ends.
        m_ventana.reset();
        m_e.terminar();
    }

    // ---- the dialog's checks

    void revision_data() {
        QTest::addColumn<QString>("editada"); // "" a new machine
        QTest::addColumn<bool>("enUso");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("capacidad");
        QTest::addColumn<QString>("anio");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<double>("toneladas");
        QTest::addColumn<qint64>("anioGuardado");
        const QString existe = S("That machine already exists");
        const QString falta = S("Number / name is required");
        // Taken from the function the application uses, so these rows check when the lock applies
        // and do not fix its wording.
        const QString bloqueado = textoNombreBloqueado();
        // The name is trimmed and put in capitals, and the numbers are read after trimming: "
        // 250.5 " gives 250.5.
        QTest::newRow("trimmed, in capitals") << S("") << false << S("  m-05 ") << S(" 250.5 ") << S("2019") << S("")
                                              << S("M-05") << 250.5 << qint64(2019);
        QTest::newRow("empty") << S("") << false << S("   ") << S("") << S("") << falta << S("") << 0.0 << qint64(0);
        // A comma is not read as a decimal sign: "12,5" gives 0, not 12 or 12.5, and the machine
        // is still accepted.
        QTest::newRow("decimal comma, no year") << S("") << false << S("M-06") << S("12,5") << S("") << S("")
                                                << S("M-06") << 0.0 << qint64(0);
        QTest::newRow("unreadable numbers") << S("") << false << S("M-07") << S("inf") << S("20x9") << S("")
                                            << S("M-07") << 0.0 << qint64(0);
        QTest::newRow("new, other case") << S("") << false << S("m-01") << S("") << S("") << existe << S("") << 0.0
                                         << qint64(0);
        // "M/1" cannot keep its slash in a document id and becomes "M-1". A machine named M-1
        // would share that document, so it is refused although the names differ.
        QTest::newRow("new, same id as M/1") << S("") << false << S("M-1") << S("") << S("") << existe << S("") << 0.0
                                             << qint64(0);
        // Both rules together: "prensa/3" gives the id "PRENSA-3", which clashes with the listed
        // "Prensa-3" once case is ignored.
        QTest::newRow("new, same id as PRENSA-3") << S("") << false << S("prensa/3") << S("") << S("") << existe
                                                  << S("") << 0.0 << qint64(0);
        // The machine being edited is left out of the search for duplicates; otherwise saving it
        // unchanged would be refused.
        QTest::newRow("edit, own name") << S("M-01") << false << S("M-01") << S("") << S("") << S("") << S("M-01")
                                        << 0.0 << qint64(0);
        QTest::newRow("edit, to another's name in other case") << S("M-01") << false << S("PRENSA-3 ") << S("")
                                                               << S("") << existe << S("") << 0.0 << qint64(0);
        QTest::newRow("edit, to another's id") << S("M-01") << false << S("m-1") << S("") << S("") << existe << S("")
                                               << 0.0 << qint64(0);
        // Q1 and q1 are both in the list. Saving Q1 as it stands is refused, because the other
        // machine has the same name when case is ignored.
        QTest::newRow("edit, another differs only in case") << S("Q1") << false << S("Q1") << S("") << S("")
                                                            << existe << S("") << 0.0 << qint64(0);
        // A free machine has its name put in capitals even if the user did not touch it, so this
        // save is in fact a rename from m2 to M2.
        QTest::newRow("edit lower-case name, unchanged") << S("m2") << false << S("m2") << S("") << S("") << S("")
                                                         << S("M2") << 0.0 << qint64(0);
        // While in use the name is kept letter by letter, so "m2" is not put in capitals.
        QTest::newRow("in use keeps its name as stored") << S("m2") << true << S("m2") << S("") << S("") << S("")
                                                         << S("m2") << 0.0 << qint64(0);
        QTest::newRow("in use refuses another name") << S("m2") << true << S("M3") << S("") << S("") << bloqueado
                                                     << S("") << 0.0 << qint64(0);
    }
    void revision() {
        QFETCH(QString, editada);
        QFETCH(bool, enUso);
        QFETCH(QString, nombre);
        QFETCH(QString, capacidad);
        QFETCH(QString, anio);
        QFETCH(QString, error);
        QFETCH(QString, guardado);
        QFETCH(double, toneladas);
        QFETCH(qint64, anioGuardado);
        for (const char* n : {"M-01", "M/1", "Prensa-3", "Q1", "q1", "m2"}) agregar(S(n));
        std::shared_ptr<Maquina> e;
        // Compared exactly and not ignoring case, since the list holds both Q1 and q1 and the row
        // means one of them.
        for (const auto& m : listaMaquinas)
            if (m->nombre == editada) e = m;
        // Stops the case if a row names a machine that is not in the list; a null pointer would
        // otherwise be taken for a new machine.
        QVERIFY(editada.isEmpty() || e);
        if (e) e->enUso = enUso;
        DatosMaquina d;
        d.nombre = nombre;
        d.capacidad = capacidad;
        d.anio = anio;
        d.marca = S("  Engel ");
        const RevisionMaquina r = revisarMaquina(d, e.get());
        QCOMPARE(r.error, error);
        // A refused row ends here: the other fields of the result are checked just when there is
        // no error.
        if (!error.isEmpty()) return;
        QCOMPARE(r.nombre, guardado);
        QCOMPARE(r.capacidadToneladas, toneladas);
        QCOMPARE(r.anio, anioGuardado);
        QCOMPARE(r.marca, S("Engel"));
    }

    // ---- the dialog on screen

    // An "Editor" makes a machine: no work mode, the error line keeps the dialog open.
    void nuevaPorEditor() {
        QVERIFY(abrirVentana());
        agregar(S("M-01"));
        auto u = prueba::cuenta(S("eva"), S("Editor"));
        // A null machine asks for a new one. The call returns with the dialog still waiting, hence
        // the wait for it to appear.
        std::shared_ptr<bool> listo = abrirDialogo(nullptr, u);
        QTRY_VERIFY(dialogoAbierto(S("dialogoMaquina")));
        Dialogo* d = dialogoAbierto(S("dialogoMaquina"));
        QCOMPARE(d->findChild<QLabel*>(S("tituloDialogo"))->text(), S("New Machine"));
        // The selector is missing for this role, not just disabled, so the machine gets the
        // default mode checked at the end.
        QVERIFY(!d->findChild<QComboBox*>(S("selectorModo")));
        QCOMPARE(d->findChild<QLabel*>(S("agregadoPor"))->text(), S("Added by: eva (automatic, cannot be changed)"));
        escribir(d, "campoNombre", S("m-01"));
        guardarDialogo(d);
        QCOMPARE(d->error(), S("That machine already exists"));
        // The coroutine has not ended, so the dialog is still waiting and the same one takes the
        // corrected name below.
        QVERIFY(!*listo);
        escribir(d, "campoNombre", S(" m-02 "));
        escribir(d, "campoMarca", S(" Haitian "));
        escribir(d, "campoCapacidad", S("180"));
        escribir(d, "campoAnio", S("2021"));
        escribir(d, "campoSerie", S("SN1"));
        escribir(d, "campoNotas", S(" nave 2 "));
        guardarDialogo(d);
        QTRY_VERIFY(*listo);
        // M-01 and the new machine: the refused first attempt added nothing.
        QCOMPARE(listaMaquinas.size(), 2);
        const Maquina& m = *listaMaquinas.last();
        QCOMPARE(m.nombre, S("M-02"));
        QCOMPARE(m.marca, S("Haitian"));
        QCOMPARE(m.capacidadToneladas, 180.0);
        QCOMPARE(m.anio, qint64(2021));
        QCOMPARE(m.notas, S("nave 2"));
        QCOMPARE(m.creadoPor, S("eva"));
        QCOMPARE(m.modoTrabajo, S("operador"));
        m_e.esperarEscrituras();
        // The machine's document comes first in the list; esperarEscrituras has added its marker
        // behind it by now.
        QCOMPARE(m_e.escrituras.first(), S("+maquinas/M-02"));
        const auto doc = m_e.doc("maquinas", S("M-02"));
        QVERIFY(doc);
        QCOMPARE(doc->value(S("creadoPor")).toString(), S("eva"));
    }

    // An administrator chooses the work mode of a new machine, and may not change it, nor the
    // name, while a machine is in use; both locks say why.
    void modoYNombreBloqueados() {
        QVERIFY(abrirVentana());
        auto u = prueba::cuenta(S("jefe"), S("Admin"));
        std::shared_ptr<bool> listo = abrirDialogo(nullptr, u);
        QTRY_VERIFY(dialogoAbierto(S("dialogoMaquina")));
        Dialogo* d = dialogoAbierto(S("dialogoMaquina"));
        QComboBox* modo = d->findChild<QComboBox*>(S("selectorModo"));
        QVERIFY(modo && modo->isEnabled());
        QCOMPARE(modo->itemText(0), S("With operator"));
        // Entry 0 is "With operator"; entry 1 is stored as "automatica".
        modo->setCurrentIndex(1);
        escribir(d, "campoNombre", S("auto-1"));
        guardarDialogo(d);
        QTRY_VERIFY(*listo);
        QCOMPARE(listaMaquinas.last()->modoTrabajo, S("automatica"));

        // The small letter matters: saving a free machine would turn m7 into M7, so the name shows
        // whether the lock holds.
        auto m = agregar(S("m7"));
        m->enUso = true;
        m->creadoPor = S("eva");
        // Zero means not known for the year and the capacity, and the dialog must show an empty
        // field instead of "0".
        m->anio = 0;
        m->capacidadToneladas = 0;
        listo = abrirDialogo(m, u);
        QTRY_VERIFY(dialogoAbierto(S("dialogoMaquina")));
        d = dialogoAbierto(S("dialogoMaquina"));
        QCOMPARE(d->findChild<QLabel*>(S("tituloDialogo"))->text(), S("Edit Machine"));
        modo = d->findChild<QComboBox*>(S("selectorModo"));
        QVERIFY(!modo->isEnabled());
        QVERIFY(d->findChild<QLabel*>(S("notaModoBloqueado"))->text().startsWith(S("Locked: finish the job")));
        QLineEdit* nombre = d->findChild<QLineEdit*>(S("campoNombre"));
        QVERIFY(!nombre->isEnabled());
        QCOMPARE(d->findChild<QLabel*>(S("notaNombreBloqueado"))->text(), textoNombreBloqueado());
        QCOMPARE(d->findChild<QLabel*>(S("agregadoPor"))->text(), S("Added by: eva (automatic, cannot be changed)"));
        QVERIFY(d->findChild<QLineEdit*>(S("campoAnio"))->text().isEmpty());
        QVERIFY(d->findChild<QLineEdit*>(S("campoCapacidad"))->text().isEmpty());
        // The picture is taken while both locks and their notes are visible.
        guardarImagen(m_ventana.get(), S("dialogo_maquina.png"));
        guardarDialogo(d);
        QTRY_VERIFY(*listo);
        QCOMPARE(m->nombre, S("m7")); // not upper-cased: its run's records name "m7"
        QCOMPARE(m->modoTrabajo, S("operador"));
        m_e.esperarEscrituras();
        QVERIFY(m_e.escrituras.contains(S("+maquinas/m7")));
        // A delete of the old document would mean that the save was handled as a rename.
        QVERIFY(!m_e.escrituras.contains(S("-maquinas/m7")));
    }

    // A tap outside saves nothing; a machine deleted elsewhere meanwhile is not written back.
    void sinGuardar() {
        QVERIFY(abrirVentana());
        auto u = prueba::cuenta(S("jefe"), S("Admin"));
        auto m = agregar(S("M1"));
        std::shared_ptr<bool> listo = abrirDialogo(m, u);
        QTRY_VERIFY(dialogoAbierto(S("dialogoMaquina")));
        // A point 3 pixels from the corner of the dialog's parent widget lies outside the dialog
        // itself, so the click dismisses it.
        QTest::mouseClick(capaDialogosKey->abiertos().first()->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(*listo);
        listo = abrirDialogo(m, u);
        QTRY_VERIFY(dialogoAbierto(S("dialogoMaquina")));
        Dialogo* d = dialogoAbierto(S("dialogoMaquina"));
        escribir(d, "campoMarca", S("Otra"));
        // The case and the dialog still hold the machine, so the pointer stays valid. What tells
        // the dialog that it was deleted is its absence from the list.
        listaMaquinas.clear(); // a refill took it out
        guardarDialogo(d);
        QTRY_VERIFY(*listo);
        // The typed brand must not reach the object in memory either, not just the store.
        QCOMPARE(m->marca, S(""));
        QCOMPARE(barraAvisosKey->textoActual(), S("This machine was deleted on another device; nothing was saved."));
        m_e.esperarEscrituras();
        QCOMPARE(m_e.escrituras.size(), 1); // the marker only
    }

    // ---- the rename's writes

    void renombrar_data() {
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QStringList>("escrituras");
        QTest::addColumn<QStringList>("quedan"); // machine documents afterwards
        // The order is part of the check: the new document is written before the old one is
        // deleted, so the machine is in the store throughout. Three photo slots are then cleared
        // under the old id, and under the new id the two photos are written and the unused third
        // slot is deleted.
        QTest::newRow("new name") << S("M1") << S("M9")
                                  << QStringList{S("+maquinas/M9"), S("-maquinas/M1"), S("-fotos/maq_M1_0"),
                                                 S("-fotos/maq_M1_1"), S("-fotos/maq_M1_2"), S("+fotos/maq_M9_0"),
                                                 S("+fotos/maq_M9_1"), S("-fotos/maq_M9_2")}
                                  << QStringList{S("M9")};
        // The user changes nothing, but the capitals give a different document id, so this takes
        // the full path of a rename.
        QTest::newRow("lower case stored, saved unchanged")
            << S("m1") << S("m1")
            << QStringList{S("+maquinas/M1"), S("-maquinas/m1"), S("-fotos/maq_m1_0"), S("-fotos/maq_m1_1"),
                           S("-fotos/maq_m1_2"), S("+fotos/maq_M1_0"), S("+fotos/maq_M1_1"), S("-fotos/maq_M1_2")}
            << QStringList{S("M1")};
        // Both names give the id "M-1": the document just written stays.
        QTest::newRow("same id") << S("M/1") << S("M-1")
                                 << QStringList{S("+maquinas/M-1"), S("+fotos/maq_M-1_0"), S("+fotos/maq_M-1_1"),
                                                S("-fotos/maq_M-1_2")}
                                 << QStringList{S("M-1")};
        // With the name as it was, the machine's document is the one write; its photos are left
        // alone.
        QTest::newRow("unchanged") << S("M1") << S("M1") << QStringList{S("+maquinas/M1")} << QStringList{S("M1")};
    }
    void renombrar() {
        QFETCH(QString, antes);
        QFETCH(QString, tecleado);
        QFETCH(QStringList, escrituras);
        QFETCH(QStringList, quedan);
        auto m = agregar(antes);
        *m->fotos = {prueba::png(Qt::red), prueba::png(Qt::blue)};
        // The old document has to exist beforehand, or its deletion would leave no trace in the
        // ids read at the end. The write itself is then cleared from the record.
        QVERIFY(m_e.poner("maquinas", Nube::_idSeguro(antes), Nube::_maqMap(*m)));
        m_e.escrituras.clear();
        Usuario u = prueba::usuario(S("jefe"), S("x"), S("Admin"));
        DatosMaquina d;
        d.nombre = tecleado;
        // Copied from the machine so that the edit changes the name and nothing else.
        d.modoTrabajo = m->modoTrabajo;
        const RevisionMaquina r = revisarMaquina(d, m.get());
        QVERIFY(r.error.isEmpty());
        // Called without the dialog: it applies the reviewed data to the machine and sends the
        // writes that the row lists.
        guardarMaquinaEditada(*m, r, u);
        m_e.esperarEscrituras();
        m_e.escrituras.removeLast(); // the marker
        QCOMPARE(m_e.escrituras, escrituras);
        QStringList ids;
        // Reads the whole collection, so a document left behind under the old id would show up as
        // a second entry.
        for (const auto& doc : m_e.leer("maquinas")) ids << doc.id;
        QCOMPARE(ids, quedan);
        // More than one write means that the photos were written again. Slot 1, the second photo,
        // must carry the new name in "codigo", even in the "same id" row, where the document keeps
        // its id and just that field tells M/1 from M-1.
        if (escrituras.size() > 1) {
            const auto f = m_e.doc("fotos", S("maq_") + Nube::_idSeguro(m->nombre) + S("_1"));
            QVERIFY(f);
            QCOMPARE(f->value(S("codigo")).toString(), m->nombre);
        }
    }

    // ---- the tab

    void filtrosYConteos_data() {
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QStringList>("esperadas");
        // Sorted with capitals first, so "i-minuscula" comes after "J-auto" and not before it.
        QTest::newRow("All") << S("All")
                             << QStringList{S("A-libre"), S("B-uso"), S("C-parada"), S("D-corta"), S("E-espera"),
                                            S("F-reparacion"), S("G-notas"), S("H-fuera"), S("J-auto"),
                                            S("i-minuscula")};
        QTest::newRow("In use") << S("In use") << QStringList{S("B-uso"), S("J-auto")};
        // F-reparacion appears here and in the next row, since a machine waiting for repair is
        // both paused and under repair.
        QTest::newRow("Paused") << S("Paused")
                                << QStringList{S("C-parada"), S("D-corta"), S("E-espera"), S("F-reparacion")};
        QTest::newRow("Under repair") << S("Under repair") << QStringList{S("F-reparacion"), S("G-notas"), S("H-fuera")};
        QTest::newRow("Available") << S("Available") << QStringList{S("A-libre"), S("i-minuscula")};
    }
    void filtrosYConteos() {
        QFETCH(QString, filtro);
        QFETCH(QStringList, esperadas);
        plantaDeEstados();
        PestanaMaquinasRegistro* t = abrirPestana(S("Viewer"));
        QVERIFY(t);
        // The counts are taken over the whole register, so they are the same in every row,
        // whichever filter is pressed.
        const QStringList conteos{S("All (10)"), S("In use (2)"), S("Paused (4)"), S("Under repair (3)"),
                                  S("Available (2)")};
        QCOMPARE(textosChips(t), conteos);
        QVERIFY(chip(t, S("All"))->isChecked());
        QTest::mouseClick(chip(t, filtro), Qt::LeftButton);
        QCOMPARE(listadas(t), esperadas);
        QVERIFY(chip(t, filtro)->isChecked());
        // A checkable button would normally switch off at the second click, leaving the tab
        // without a filter.
        QTest::mouseClick(chip(t, filtro), Qt::LeftButton); // the selected one again stays selected
        QVERIFY(chip(t, filtro)->isChecked());
        QCOMPARE(t->estado().filtro, filtro);
        // A search narrows the list and leaves the counts.
        QTest::keyClicks(t->campoBusqueda(), S("zz"));
        QCOMPARE(textosChips(t), conteos);
        // The plant has machines, so the text speaks of none found; an empty register gets a
        // different text.
        QCOMPARE(t->textoVacio(), S("No machines found"));
        QVERIFY(t->botonBorrarBusqueda()->isVisible());
        QTest::mouseClick(t->botonBorrarBusqueda(), Qt::LeftButton);
        QVERIFY(t->campoBusqueda()->text().isEmpty());
        // Clearing the search brings back the list of the chosen filter, not the full one.
        QCOMPARE(listadas(t), esperadas);
    }

    // Name, brand, model and serial number, in any case; live changes redraw the tab.
    void busquedaYCambios() {
        plantaDeEstados();
        PestanaMaquinasRegistro* t = abrirPestana(S("Editor"));
        QVERIFY(t);
        QVERIFY(t->botonNueva());
        QTest::keyClicks(t->campoBusqueda(), S("ENGEL"));
        QCOMPARE(listadas(t), QStringList{S("A-libre")});
        // Set with a blank on both sides: the search is trimmed before it is compared.
        t->campoBusqueda()->setText(S(" victory "));
        QCOMPARE(listadas(t), QStringList{S("B-uso")});
        // Part of the serial number "SN-778" is enough, and in small letters.
        t->campoBusqueda()->setText(S("sn-7"));
        QCOMPARE(listadas(t), QStringList{S("i-minuscula")});
        t->campoBusqueda()->setText(S("-AUTO"));
        QCOMPARE(listadas(t), QStringList{S("J-auto")});
        // A machine added on another device: the main screen's change callback redraws the tab.
        Maquina otra;
        otra.nombre = S("K-nueva");
        otra.marca = S("Arburg");
        // Goes to the store and not to listaMaquinas, so the machine can reach the tab only
        // through the listener.
        QVERIFY(m_e.poner("maquinas", S("K-nueva"), Nube::_maqMap(otra)));
        t->campoBusqueda()->setText(S("arburg"));
        // Waited for, because the change arrives through the event loop some time after the write.
        QTRY_COMPARE(listadas(t), QStringList{S("K-nueva")});
        QTRY_COMPARE(textosChips(t).first(), S("All (11)"));
    }

    void listaVacia() {
        PestanaMaquinasRegistro* t = abrirPestana(S("Admin"));
        QVERIFY(t);
        QCOMPARE(t->textoVacio(), S("No machines yet"));
        QTest::keyClicks(t->campoBusqueda(), S("x"));
        // With no machines at all the text stays the same during a search; "No machines found"
        // would suggest that others exist.
        QCOMPARE(t->textoVacio(), S("No machines yet"));
        QCOMPARE(textosChips(t).first(), S("All (0)"));
    }

    // What each role sees above the list.
    void porRol_data() {
        QTest::addColumn<QString>("rol");
        QTest::addColumn<bool>("busqueda");
        QTest::addColumn<bool>("nueva");
        QTest::addColumn<bool>("operador");
        QTest::newRow("Admin") << S("Admin") << true << true << false;
        QTest::newRow("Super Admin") << S("Super Admin") << true << true << false;
        QTest::newRow("Editor") << S("Editor") << true << true << false;
        QTest::newRow("Material Handler") << S("Material Handler") << true << false << false;
        QTest::newRow("Mechanic") << S("Mechanic") << true << false << false;
        QTest::newRow("QC") << S("QC") << true << false << false;
        QTest::newRow("Viewer") << S("Viewer") << true << false << false;
        // The one role without search and filters: it gets the line with its machine of the day
        // instead.
        QTest::newRow("Operator") << S("Operator") << false << false << true;
    }
    void porRol() {
        QFETCH(QString, rol);
        QFETCH(bool, busqueda);
        QFETCH(bool, nueva);
        QFETCH(bool, operador);
        PestanaMaquinasRegistro* t = abrirPestana(rol);
        QVERIFY(t);
        QCOMPARE(t->campoBusqueda() != nullptr, busqueda);
        // Either the five filters or none: the chips come and go together with the search field.
        QCOMPARE(t->chips().size(), busqueda ? 5 : 0);
        QCOMPARE(t->botonNueva() != nullptr, nueva);
        QCOMPARE(t->lineaOperador() != nullptr, operador);
    }

    // The card's lines, state chip and production to review.
    void tarjetas() {
        auto m = agregar(S("M1"));
        m->marca = S("Engel");
        m->modelo = S("e-mac");
        m->capacidadToneladas = 180;
        m->enUso = true;
        m->usoOrden = S("100");
        m->usoMoldeCodigo = S("MO1");
        m->operadorActual = S("ana");
        // A record balances when pieces plus scrap equal shots times cavities, here 100 x 2 = 200.
        // The first gives 195 + 5 = 200; the others give 15 and 25, so two are left to review.
        for (double piezas : {195.0, 10.0, 20.0}) {
            auto r = std::make_shared<RegistroProduccion>();
            r->maquina = S("M1");
            r->orden = S("100");
            r->shots = 100;
            r->cavidades = 2;
            r->piezas = piezas;
            r->scrap = 5;
            produccion.append(r);
        }
        QCOMPARE(lineasTarjeta(*m, alertasProduccion(*m)),
                 (QStringList{S("Engel e-mac 180 t"), S("In use · Order #100 · Mold MO1"), S("Operator: ana"),
                              S("⚠ Production to review (2)")}));
        QCOMPARE(estadoTarjeta(*m), EstadoTarjeta::EnUso);
        // The machine is still in use, but a short pause takes precedence in both the chip and the
        // first word of the state line.
        m->pausaCorta = true;
        QCOMPARE(estadoTarjeta(*m), EstadoTarjeta::Pausada);
        QCOMPARE(lineasTarjeta(*m, 0).at(1), S("PAUSED · Order #100 · Mold MO1"));
        Maquina libre;
        // Without a brand, model or capacity the first line is left out, not shown empty.
        QCOMPARE(lineasTarjeta(libre, 0), QStringList{S("Available")});
        QCOMPARE(estadoTarjeta(libre), EstadoTarjeta::Disponible);
        libre.esperaMotivo = S("Mechanic");
        libre.operadorActual = S("ana"); // shown only in use
        QCOMPARE(lineasTarjeta(libre, 0), QStringList{S("Waiting: Mechanic")});
        QCOMPARE(estadoTarjeta(libre), EstadoTarjeta::Esperando);

        plantaDeEstados();
        *listaMaquinas.at(1)->fotos = {prueba::png(Qt::darkCyan)};
        PestanaMaquinasRegistro* t = abrirPestana(S("Admin"));
        QVERIFY(t);
        const QStringList nombres = listadas(t);
        // The eight from A to H take 0 to 7 and J-auto takes 8, so M1 is at 9.
        QCOMPARE(nombres.indexOf(S("M1")), 9); // after "J-auto", before "i-minuscula"
        // The production records went through the store and back, so this also checks that the tab
        // counts them again from what it received.
        QCOMPARE(t->modelo()->index(9).data(ModeloMaquinas::rolAlertas).toInt(), 2);
        QCOMPARE(t->modelo()->index(0).data(ModeloMaquinas::rolAlertas).toInt(), 0);
        m_ventana->resize(700, 1000);
        // Lets the new size be laid out and painted before the picture is taken.
        QTest::qWait(50);
        guardarImagen(m_ventana.get(), S("pestana_maquinas.png"));
    }

    // A tap opens the machine's detail screen; the tab redraws when it comes back. New Machine
    // opens the dialog, and the tab shows the machine once it is saved.
    void abrirYNueva() {
        plantaDeEstados();
        PestanaMaquinasRegistro* t = abrirPestana(S("Editor"));
        QVERIFY(t);
        QListView* lista = t->lista();
        // The click goes to the viewport, since that is the widget whose coordinates visualRect
        // uses; row 1 is B-uso.
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(t->modelo()->index(1)).center());
        QTRY_VERIFY(qobject_cast<PantallaDetalleMaquina*>(navegador()->actual()));
        QCOMPARE(qobject_cast<PantallaDetalleMaquina*>(navegador()->actual())->maquina->nombre, S("B-uso"));
        // Changes memory alone, without a write, so no listener announces it and the redraw on
        // coming back is what shows it. A-libre moves from available to paused, from 4 to 5.
        maquinaPorNombre(S("A-libre"))->esperaMotivo = S("Mechanic"); // changed while the detail was shown
        navegador()->pop();
        QTRY_COMPARE(textosChips(t).at(2), S("Paused (5)"));

        QTest::mouseClick(t->botonNueva(), Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("dialogoMaquina")));
        Dialogo* d = dialogoAbierto(S("dialogoMaquina"));
        escribir(d, "campoNombre", S("a-nueva"));
        guardarDialogo(d);
        // The name was put in capitals, so "A-NUEVA" sorts before "A-libre". value(0) gives an
        // empty string while the list is still empty, where an index would fail.
        QTRY_COMPARE(listadas(t).value(0), S("A-NUEVA")); // "N" before "l"
        QCOMPARE(textosChips(t).first(), S("All (11)"));
    }

    // ---- the operator's machine of the day

    void maquinaDelDia() {
        auto m1 = std::make_shared<Maquina>(prueba::maquinaEnUso(S("M1")));
        // Stopped for a damaged mold, so registering on it also has something to reactivate.
        m1->pausada = true;
        m1->pausaMotivo = S("Mold damaged");
        listaMaquinas.append(m1);
        listaMaquinas.append(std::make_shared<Maquina>(prueba::maquinaEnUso(S("AUTO"), true)));
        agregar(S("M3")); // free: not offered, and hidden once M1 is the machine of the day
        PestanaMaquinasRegistro* t = abrirPestana(S("Operator"));
        QVERIFY(t);
        // abrirPestana emptied the list and let the store refill it, so the object made above is
        // no longer the one in the register. Without this lookup the checks below would watch a
        // machine that nothing changes.
        m1 = maquinaPorNombre(S("M1"));
        const std::shared_ptr<Maquina> automatica = maquinaPorNombre(S("AUTO"));
        QCOMPARE(t->lineaOperador()->text(), S("Your machine today: No machine selected yet"));
        QCOMPARE(t->botonOperador()->text(), S("Select machine"));
        QCOMPARE(listadas(t).size(), 3); // no machine of the day: every machine

        QTest::mouseClick(t->botonOperador(), Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("selectorMaquina")));
        const auto filas = dialogoAbierto(S("selectorMaquina"))->findChildren<QPushButton*>(S("filaMaquina"));
        // M1 and AUTO are offered; M3 is not in use and is left out of the choice, although the
        // tab lists it.
        QCOMPARE(filas.size(), 2);
        QTest::mouseClick(filas.at(0), Qt::LeftButton); // M1
        QTRY_VERIFY(qobject_cast<PantallaDetalleMaquina*>(navegador()->actual()));
        // Compares pointers: the screen must work on the listed machine itself, not on a copy.
        QCOMPARE(qobject_cast<PantallaDetalleMaquina*>(navegador()->actual())->maquina, m1);
        // Choosing has three effects: it sets the machine of the day, puts the user on the machine
        // as operator, and lifts the stop. The user's ultimaMaquina follows below.
        QCOMPARE(maquinaOperador, S("M1"));
        QCOMPARE(m1->operadorActual, S("ana"));
        QVERIFY(!m1->pausada); // reactivated on registration
        QTRY_COMPARE(barraAvisosKey->textoActual(), S("Machine reactivated and mold released from repair"));
        QCOMPARE(t->usuario->ultimaMaquina, S("M1"));
        navegador()->pop();
        // From now on the tab shows just the machine of the day; the automatic one and the free
        // one are gone from the list.
        QTRY_COMPARE(listadas(t), QStringList{S("M1")});
        QCOMPARE(t->lineaOperador()->text(), S("Your machine today: M1"));
        QCOMPARE(t->botonOperador()->text(), S("Change"));

        // An automatic machine is watched: registered and opened, the machine of the day stays.
        QTest::mouseClick(t->botonOperador(), Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("selectorMaquina")));
        QVERIFY(dialogoAbierto(S("selectorMaquina"))->findChild<QLabel*>(S("tituloAutomaticas")));
        const auto otra = dialogoAbierto(S("selectorMaquina"))->findChildren<QPushButton*>(S("filaMaquina"));
        QCOMPARE(otra.size(), 1); // M1 is now held in this shift
        QTest::mouseClick(otra.at(0), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<PantallaDetalleMaquina*>(navegador()->actual()));
        QCOMPARE(qobject_cast<PantallaDetalleMaquina*>(navegador()->actual())->maquina, automatica);
        QCOMPARE(automatica->operadorActual, S("ana"));
        // The user is now the operator on AUTO too, yet neither the machine of the day nor
        // ultimaMaquina moves, so the tab still shows M1 afterwards.
        QCOMPARE(maquinaOperador, S("M1"));
        QCOMPARE(t->usuario->ultimaMaquina, S("M1"));
        m_e.esperarEscrituras();
        QStringList eventos;
        for (const auto& e : m_e.leer("eventosOperador")) eventos << e.data.value(S("evento")).toString();
        // One event for each registration, M1 and AUTO. Nothing is recorded for leaving M1, since
        // that did not happen.
        QCOMPARE(eventos, (QStringList{S("registro"), S("registro")}));
        navegador()->pop();
        QTRY_COMPARE(listadas(t), QStringList{S("M1")});
    }

    // Nothing to choose: Back leaves the machine of the day as it was.
    void sinMaquinasParaElegir() {
        // M3 is not in use, so the selector has no machine to offer even though it is the machine
        // of the day.
        agregar(S("M3"));
        maquinaOperador = S("M3");
        PestanaMaquinasRegistro* t = abrirPestana(S("Operator"));
        QVERIFY(t);
        QTest::mouseClick(t->botonOperador(), Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("selectorMaquina")));
        Dialogo* d = dialogoAbierto(S("selectorMaquina"));
        QPushButton* volver = nullptr;
        // This button is looked up by its text, so the case relies on the English set in init.
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == S("Back")) volver = b;
        QVERIFY(volver);
        QTest::mouseClick(volver, Qt::LeftButton);
        QTRY_VERIFY(!dialogoAbierto(S("selectorMaquina")));
        QCOMPARE(maquinaOperador, S("M3"));
        // One screen means that no detail screen was pushed on the way out.
        QCOMPARE(navegador()->pantallas().size(), 1);
    }
};

// Supplies the main function with a QApplication. The .moc include that follows is needed because
// the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestRegistroMaquinas)
#include "test_registromaquinas.moc"
