// The machine detail screen: the actions offered by role and state, the lock of automatic
// machines, the production section's figures and lines, the photos (adding, the too-large
// refusal, removal while the list changes) and the machine's deletion with an administrator's
// confirmation and its writes.

#include <app/login/entorno.h>
#include <comun/imagen.h>

#include <machines/accionesmaquina.h>
#include <machines/detallemaquina.h>
#include <machines/resumenmaquina.h>
#include <model/consultas.h>
#include <model/contrasena.h>
#include <model/formato.h>
#include <shell/confirmaradmin.h>
#include <shell/dialogos.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/seccionfotos.h>
#include <shell/snackbar.h>

#include <services/imagepicker.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QToolButton>

using prueba::dialogoAbierto;
using prueba::Entorno;
using prueba::fotoEnorme;
using prueba::png;

namespace {

// Literals here hold characters outside ASCII, such as the middle dot and the warning sign, so
// they are read as UTF-8 before being compared with what the screen shows.
QString S(const char* s) {
    return QString::fromUtf8(s);
}

std::shared_ptr<Usuario> usuario(const QString& nombre, const QString& rol) {
    return prueba::cuenta(nombre, rol);
}

// The codes keep the order of the list, so a test that compares them checks the order of the
// actions as well as which ones are offered.
QStringList codigos(const QList<AccionMaquina>& acciones) {
    QStringList r;
    for (AccionMaquina a : acciones)
        r << codigoAccion(a);
    return r;
}

// The labels come in the order of the object tree, which lets the tests read first() or at(4) as a
// position on the screen.
QStringList textos(QWidget* w, const char* nombre) {
    QStringList r;
    const auto labels = w->findChildren<QLabel*>(S(nombre));
    for (QLabel* l : labels)
        r << l->text();
    return r;
}

// A tile is told by its dynamic property "tile", since they share one object name. When none
// matches, the result is a text no tile shows, so the comparison fails readably.
QString valorTile(QWidget* w, const char* tile) {
    const auto tiles = w->findChildren<QWidget*>(S("tileProd"));
    for (QWidget* t : tiles)
        if (t->property("tile").toString() == S(tile)) return t->findChild<QLabel*>(S("valorTile"))->text();
    return S("<none>");
}

// Empty both when there is no notice bar and when the bar shows nothing.
QString snack() {
    return barraAvisosKey ? barraAvisosKey->textoActual() : QString();
}

// Each of the eight roles is crossed with four states and three operator cases, which makes 96
// rows. A role added here also needs its entry in porRol, or its expected text would silently be
// empty.
const QStringList kRoles{S("Super Admin"), S("Admin"),    S("Editor"), S("Material Handler"),
                         S("Operator"),    S("Mechanic"), S("QC"),     S("Viewer")};

} // namespace

// QtTest runs init() before and cleanup() after each test and each data row. The tests share the
// program's global lists and settings, so everything a test needs is built inside it, and the
// screens are driven by real clicks on widgets found by object name.
class TestDetalleMaquina : public QObject {
    Q_OBJECT

    Entorno m_e;
    // Created by the first abrir() of a test and destroyed in cleanup(), so tests of plain
    // functions never open a window.
    std::unique_ptr<QMainWindow> m_ventana;
    std::shared_ptr<services::ScriptedImagePicker> m_picker;

    bool abrirVentana() { return prueba::abrirVentanaApp(m_ventana, 900, 1400); }
    // The screen pushed above a plain screen, once it is shown.
    PantallaDetalleMaquina* abrir(std::shared_ptr<Maquina> m, std::shared_ptr<Usuario> u) {
        // The window is opened once per test, so a second abrir() pushes its screen above the
        // first. Failure is returned as null because QVERIFY cannot be used in a function with a
        // result; callers check the pointer themselves.
        if (!m_ventana && !abrirVentana()) return nullptr;
        auto* p = new PantallaDetalleMaquina(std::move(m), std::move(u));
        return prueba::empujarPantalla(p) ? p : nullptr;
    }
    // The machine is also in listaMaquinas, which the deletion test counts on.
    static std::shared_ptr<Maquina> agregar(const QString& nombre) { return prueba::maquina(nombre); }
    // Void because QVERIFY leaves by a bare return. A failed save marks the test as failed, but by
    // default the caller goes on after it.
    void guardarImagen(QWidget* w, const QString& nombre) {
        // Saving does not create folders, so the path is made first. The macro must be a string
        // literal, as it is joined to another one below.
        QDir().mkpath(S(DRAVONT_ARTIFACTS));
        QTest::qWait(RutaAnimada::duracionIdaMs + 100); // the push's fade has ended
        QVERIFY(w->grab().save(S(DRAVONT_ARTIFACTS "/") + nombre));
    }

    // A run with production: 7 records of its order (one that does not square) and one of an
    // earlier order, a delivery, 5 corrections and 9 operator events.
    std::shared_ptr<Maquina> maquinaConProduccion() {
        // The totals the tests expect follow from these numbers: 7 x 100 = 700 shots, 6 x 190 +
        // 180 = 1320 pieces and 7 x 10.5 = 73.5 lb used, against 1000 pieces ordered and 150 lb
        // delivered. Changing a value here means working out those texts again.
        auto m = agregar(S("M-7"));
        m->marca = S("Engel");
        m->modelo = S("Victory 200");
        m->capacidadToneladas = 200;
        m->anio = 2019;
        m->enUso = true;
        m->usoOrden = S("500");
        m->usoMoldeCodigo = S("MO0001");
        m->usoMaterial = S("PP 1100N");
        m->usoMaterialCodigo = S("PP-1");
        m->usoPiezas = 1000;
        m->usoRequerido = 200;
        m->usoCliente = S("Acme");
        m->usoParteNumero = S("P-77");
        m->usoDesde = S("2024-03-01 07:00 AM");
        m->usoManual = true;
        m->operadorActual = S("ana");
        m->operadorDesde = S("2024-03-07T06:05:00.000");
        // The days run from 7 down to 1, so the newest record comes first, the order in which the
        // screen's lines are expected.
        for (int d = 7; d >= 1; --d) {
            auto r = std::make_shared<RegistroProduccion>();
            r->fechaHora = FechaHora::local(2024, 3, d, 8, 0);
            r->maquina = S("M-7");
            r->orden = S("500");
            r->shots = 100;
            r->cavidades = 2;
            // With 100 shots and 2 cavities a shift should give 200. 190 good pieces and 10 scrap
            // match it; 3 March has 180 + 10 = 190 and is the one that does not square.
            r->piezas = d == 3 ? 180 : 190;
            r->scrap = 10;
            r->consumidoLb = 10.5;
            r->turno = S("1st");
            r->operador = S("ana");
            r->usuario = S("ana");
            produccion.append(r);
        }
        // Same machine, other order: its figures are large on purpose, so that counting it by
        // mistake would show at once in the pieces and the shots.
        auto vieja = std::make_shared<RegistroProduccion>();
        vieja->maquina = S("M-7");
        vieja->orden = S("499");
        vieja->piezas = 5000;
        vieja->shots = 9999;
        produccion.append(vieja);
        // The only delivery: 150 lb out, tied to the run by both its order and its machine. It is
        // the whole of the delivered figure.
        auto mov = std::make_shared<Movimiento>();
        mov->tipo = S("OUT");
        mov->cantidad = 150;
        mov->orden = S("500");
        mov->maquinaId = S("M-7");
        movimientos.append(mov);
        // Minutes 5 to 1, newest first. One correction more than the screen lists, so the cut at
        // four can be seen.
        for (int i = 5; i >= 1; --i) {
            auto e = std::make_shared<EdicionTurno>();
            e->maquina = S("M-7");
            e->orden = S("500");
            e->editadoPor = S("jefe");
            e->editadoEn = FechaHora::local(2024, 3, 4, 9, i);
            e->antes.shots = 100;
            e->despues.shots = 100 + i;
            edicionesTurnos.append(e);
        }
        // Minute 9 is the authorisation, made by someone other than the operator; below it even
        // minutes are "fin" and odd ones "registro". Nine events exceed the six that the screen
        // lists.
        for (int i = 9; i >= 1; --i) {
            auto e = std::make_shared<EventoOperador>();
            e->maquina = S("M-7");
            e->operador = S("ana");
            e->evento = i == 9 ? S("autorizacion") : (i % 2 ? S("registro") : S("fin"));
            e->hechoPor = i == 9 ? S("jefe") : S("ana");
            e->fechaHora = FechaHora::local(2024, 3, 5, 6, i);
            listaEventosOperador.append(e);
        }
        // This event is later than the rest and put at the head of the list, so matching machine
        // names without regard to case would make it the first line shown.
        auto otro = std::make_shared<EventoOperador>();
        otro->maquina = S("m-7"); // another machine's name, by case
        otro->evento = S("registro");
        otro->fechaHora = FechaHora::local(2024, 3, 6, 6, 0);
        listaEventosOperador.prepend(otro);
        return m;
    }

private Q_SLOTS:
    void initTestCase() {
        // If this fails, QtTest skips all the tests, so none runs without its environment.
        QVERIFY(m_e.abrir());
        MyApp::aplicarTema();
        // The window starts on an empty screen: no sign-in, so nothing loads or listens.
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
    }
    // The tests compare English texts and one of them switches to Spanish, so the language is set
    // again each time, as are the two flags that tell the cloud data and the photos have arrived.
    void init() {
        m_e.reiniciar();
        idiomaActual = S("en");
        nubeLista = true;
        fotosRecibidas = true;
        // A new picker per test: answers left over or requests already counted in one test cannot
        // reach the next.
        m_picker = std::make_shared<services::ScriptedImagePicker>();
        services::registry().registerImagePicker(m_picker);
    }
    // The window goes first, with the screens in it, while the environment they use is still up.
    void cleanup() {
        m_ventana.reset();
        m_e.terminar();
    }

    // ---- the actions offered, by role, state and operator

    void acciones_data() {
        // Builds the whole matrix from one table per role, with keys of the form "state/operator".
        // The expected value is the action codes joined by blanks, in their order on screen.
        QTest::addColumn<QString>("rol");
        QTest::addColumn<QString>("estado");   // libre, corriendo, detenida, pausaCorta
        QTest::addColumn<QString>("operador"); // vacio, propio, otro
        QTest::addColumn<QString>("esperado");
        // The run's actions for the roles that manage it. %1 takes the pause, resume and stop
        // actions and %2 those on the operator; the words around them do not change with the
        // state.
        const QString admin = S("liberar %1 completar editarOrden imprimirOrden hojaProduccion historial "
                                "turnoProduccion %2 verMolde");
        struct Grupo {
            QStringList roles;
            QMap<QString, QString> porCaso; // "estado/operador" -> expected
        };
        const auto enUso = [](const QString& pausa, const QString& cola) { return pausa + u'|' + cola; };
        Q_UNUSED(enUso);
        // A full stop leaves only "reanudar", while a short pause still allows "detener".
        // "continuarTrabajo" needs a paused run whose operator is nobody or the user; changing or
        // removing the operator needs one to be registered. On a free machine "registrarLibre" is
        // offered only while it has no operator.
        QMap<QString, QString> admins{
            {S("corriendo/vacio"), admin.arg(S("pausar detener"), S("registrarOperador"))},
            {S("corriendo/propio"), admin.arg(S("pausar detener"), S("cambiarOperador quitarOperador"))},
            {S("corriendo/otro"), admin.arg(S("pausar detener"), S("cambiarOperador quitarOperador"))},
            {S("detenida/vacio"), admin.arg(S("reanudar"), S("registrarOperador continuarTrabajo"))},
            {S("detenida/propio"),
             admin.arg(S("reanudar"), S("continuarTrabajo cambiarOperador quitarOperador"))},
            {S("detenida/otro"), admin.arg(S("reanudar"), S("cambiarOperador quitarOperador"))},
            {S("pausaCorta/vacio"),
             admin.arg(S("reanudar detener"), S("registrarOperador continuarTrabajo"))},
            {S("pausaCorta/propio"),
             admin.arg(S("reanudar detener"), S("continuarTrabajo cambiarOperador quitarOperador"))},
            {S("pausaCorta/otro"), admin.arg(S("reanudar detener"), S("cambiarOperador quitarOperador"))},
            {S("libre/vacio"), S("espera marcarEnUso registrarLibre autorizarOperador")},
            {S("libre/propio"), S("espera marcarEnUso autorizarOperador")},
            {S("libre/otro"), S("espera marcarEnUso autorizarOperador")},
        };
        // As for administrators, without changing, removing or authorising an operator. With an
        // operator registered and the machine running, the second gap is therefore empty.
        QMap<QString, QString> editor{
            {S("corriendo/vacio"), admin.arg(S("pausar detener"), S("registrarOperador"))},
            {S("corriendo/propio"), admin.arg(S("pausar detener"), QString())},
            {S("corriendo/otro"), admin.arg(S("pausar detener"), QString())},
            {S("detenida/vacio"), admin.arg(S("reanudar"), S("registrarOperador continuarTrabajo"))},
            {S("detenida/propio"), admin.arg(S("reanudar"), S("continuarTrabajo"))},
            {S("detenida/otro"), admin.arg(S("reanudar"), QString())},
            {S("pausaCorta/vacio"),
             admin.arg(S("reanudar detener"), S("registrarOperador continuarTrabajo"))},
            {S("pausaCorta/propio"), admin.arg(S("reanudar detener"), S("continuarTrabajo"))},
            {S("pausaCorta/otro"), admin.arg(S("reanudar detener"), QString())},
            {S("libre/vacio"), S("espera marcarEnUso registrarLibre")},
            {S("libre/propio"), S("espera marcarEnUso")},
            {S("libre/otro"), S("espera marcarEnUso")},
        };
        const QString hoja = S("hojaProduccion historial turnoProduccion");
        // Operators get neither pause nor stop. A free machine that already has an operator offers
        // them nothing at all, so those two expected texts are empty.
        QMap<QString, QString> operador{
            {S("corriendo/vacio"), hoja + S(" registrarOperador")},
            {S("corriendo/propio"), hoja},
            {S("corriendo/otro"), hoja},
            {S("detenida/vacio"), hoja + S(" registrarOperador continuarTrabajo")},
            {S("detenida/propio"), hoja + S(" continuarTrabajo")},
            {S("detenida/otro"), hoja},
            {S("pausaCorta/vacio"), hoja + S(" registrarOperador continuarTrabajo")},
            {S("pausaCorta/propio"), hoja + S(" continuarTrabajo")},
            {S("pausaCorta/otro"), hoja},
            {S("libre/vacio"), S("registrarLibre")},
            {S("libre/propio"), QString()},
            {S("libre/otro"), QString()},
        };
        // These words must match the keys of the tables above and the comparisons in acciones(); a
        // key that is not found would give an empty expected text, not an error.
        const QStringList estados{S("libre"), S("corriendo"), S("detenida"), S("pausaCorta")};
        const QStringList operadores{S("vacio"), S("propio"), S("otro")};
        // For roles whose actions depend only on whether the machine is in use: the same text is
        // stored for all nine in-use cases and another for the three free ones.
        const auto soloVer = [&](const QString& enUsoTexto, const QString& libreTexto) {
            QMap<QString, QString> r;
            for (const QString& e : estados)
                for (const QString& o : operadores)
                    r[e + u'/' + o] = e == u"libre" ? libreTexto : enUsoTexto;
            return r;
        };
        // Among the viewing roles only the mechanic can set the waiting status of a free machine,
        // and only QC is not offered the mould.
        const QMap<QString, QMap<QString, QString>> porRol{
            {S("Super Admin"), admins},
            {S("Admin"), admins},
            {S("Editor"), editor},
            {S("Operator"), operador},
            {S("Mechanic"), soloVer(S("hojaProduccion historial verMolde"), S("espera"))},
            {S("Viewer"), soloVer(S("hojaProduccion historial verMolde"), QString())},
            {S("Material Handler"), soloVer(S("hojaProduccion historial verMolde"), QString())},
            {S("QC"), soloVer(S("hojaProduccion historial"), QString())},
        };
        for (const QString& rol : kRoles)
            for (const QString& e : estados)
                for (const QString& o : operadores) {
                    // An empty gap in the template leaves two blanks in a row, as in
                    // "turnoProduccion  verMolde"; simplified() folds them so the text equals the
                    // codes joined by one blank.
                    const QString esperado = porRol.value(rol).value(e + u'/' + o).simplified();
                    QTest::addRow("%s %s %s", qPrintable(rol), qPrintable(e), qPrintable(o))
                        << rol << e << o << esperado;
                }
    }
    // Calls the rule directly, with no window, so all the rows stay quick.
    void acciones() {
        QFETCH(QString, rol);
        QFETCH(QString, estado);
        QFETCH(QString, operador);
        QFETCH(QString, esperado);
        Maquina m;
        m.nombre = S("M-1");
        // "corriendo" is what remains when the machine is in use and neither pause is set.
        m.enUso = estado != u"libre";
        m.pausada = estado == u"detenida";
        m.pausaCorta = estado == u"pausaCorta";
        // The user below is called "ana", so that name is the user's own and "beto" is someone
        // else.
        m.operadorActual = operador == u"vacio" ? QString() : operador == u"propio" ? S("ana") : S("beto");
        const Usuario u = prueba::usuario(S("ana"), S("x"), rol);
        // Both context flags are on, so the history and the mould can be offered;
        // accionesSegunDatos covers the default context, without them.
        QCOMPARE(codigos(accionesMaquina(m, u, ContextoAcciones{true, true})).join(u' '), esperado);
    }

    // What the matrix leaves aside: the authorisation tile's two faces, a run without history
    // or known mould, and "Continue work" comparing names exactly.
    void accionesSegunDatos() {
        Maquina m;
        // Someone already authorised turns "autorizarOperador" into "quitarAutorizacion" in the
        // administrator's list.
        m.operadorAutorizado = S("beto");
        const Usuario admin = prueba::usuario(S("ana"), S("x"), S("Admin"));
        QCOMPARE(codigos(accionesMaquina(m, admin, {})),
                 QStringList({S("espera"), S("marcarEnUso"), S("registrarLibre"), S("quitarAutorizacion")}));
        // The same machine goes on from here, each step adding to the state before it. In use and
        // with the default context, a viewer is left with the production sheet alone, where the
        // matrix also has the history and the mould.
        m.enUso = true;
        QCOMPARE(codigos(accionesMaquina(m, prueba::usuario(S("v"), S("x"), S("Viewer")), {})),
                 QStringList{S("hojaProduccion")});
        m.pausada = true;
        // " Ana" differs from "ana" by a blank and a capital. That is enough to withhold "Continue
        // work", yet the lock below trims and ignores case, so the same pair passes it.
        m.operadorActual = S(" Ana");
        const Usuario op = prueba::usuario(S("ana"), S("x"), S("Operator"));
        QVERIFY(!accionesMaquina(m, op, {}).contains(AccionMaquina::ContinuarTrabajo));
        m.modoTrabajo = S("automatica");
        QVERIFY(pasaCandadoAutomatica78(m, op));
    }

    // ---- the automatic-machine lock

    void candado_data() {
        // The lock holds only when the mode is exactly "automatica"; then an administrator passes,
        // or the watcher, who is the machine's current operator.
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("rol");
        QTest::addColumn<QString>("vigilante");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("pasa");
        QTest::newRow("with operator") << S("operador") << S("Editor") << S("") << S("bob") << true;
        // The capital letter makes this another mode, so the lock does not apply and an editor
        // passes.
        QTest::newRow("not exactly automatic") << S("Automatica") << S("Editor") << S("") << S("bob") << true;
        QTest::newRow("admin") << S("automatica") << S("Admin") << S("") << S("x") << true;
        QTest::newRow("super admin") << S("automatica") << S("Super Admin") << S("ana") << S("x") << true;
        // Both names come down to "ana" once trimmed and compared without case.
        QTest::newRow("watcher, case and blanks")
            << S("automatica") << S("Operator") << S("  ANA ") << S(" ana") << true;
        QTest::newRow("someone else") << S("automatica") << S("Editor") << S("ana") << S("bob") << false;
        // Without a watcher there is no name to match, so only administrators get through.
        QTest::newRow("no watcher") << S("automatica") << S("Editor") << S("") << S("bob") << false;
    }
    void candado() {
        QFETCH(QString, modo);
        QFETCH(QString, rol);
        QFETCH(QString, vigilante);
        QFETCH(QString, nombre);
        QFETCH(bool, pasa);
        Maquina m;
        m.modoTrabajo = modo;
        m.operadorActual = vigilante;
        QCOMPARE(pasaCandadoAutomatica78(m, prueba::usuario(nombre, S("x"), rol)), pasa);
    }

    // The lock on screen: an editor's stop of an automatic machine without a watcher ends at the
    // lock dialog; an administrator's passes on to the action.
    void candadoEnPantalla() {
        // The machine has no operator, which here means no watcher, so the editor cannot pass.
        auto m = agregar(S("A-1"));
        m->enUso = true;
        m->modoTrabajo = S("automatica");
        PantallaDetalleMaquina* p = abrir(m, usuario(S("bob"), S("Editor")));
        QVERIFY(p);
        QAbstractButton* detener = p->boton(AccionMaquina::Detener);
        QVERIFY(detener);
        QTest::mouseClick(detener, Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("candadoAutomatica")));
        Dialogo* d = dialogoAbierto(S("candadoAutomatica"));
        // The brackets are empty because the watcher's name goes between them and there is none.
        QCOMPARE(
            d->findChild<QLabel*>(S("textoCandado"))->text(),
            S("Only the watcher of this automatic machine () or an administrator can pause or resume it."));
        // The button is found by its text, which reads the same only in the language set by
        // init().
        QPushButton* ok = nullptr;
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == u"OK") ok = b;
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_VERIFY(!dialogoAbierto(S("candadoAutomatica")));
        // Time for a late notice to appear. The stop must have ended at the dialog, so the notice
        // bar has to remain empty.
        QTest::qWait(50);
        QCOMPARE(snack(), QString());

        // A second screen on the same machine. It still offers "Pausar", which is given only to a
        // running machine, so the refused stop changed nothing.
        PantallaDetalleMaquina* q = abrir(m, usuario(S("jefe"), S("Admin")));
        QVERIFY(q);
        QTest::mouseClick(q->boton(AccionMaquina::Pausar), Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("dialogoPausaCorta")));
        QVERIFY(!dialogoAbierto(S("candadoAutomatica")));
    }

    // ---- the production section

    void encabezado_data() {
        // A name that begins with "MACHINE" is shown as it is, and others get "Machine " in front.
        // The last row fixes that the beginning is enough: it need not be a whole word.
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("machine") << S("MACHINE 7") << S("MACHINE 7");
        QTest::newRow("other") << S("INY-3") << S("Machine INY-3");
        QTest::newRow("machinery") << S("MACHINERY 2") << S("MACHINERY 2");
    }
    void encabezado() {
        QFETCH(QString, nombre);
        QFETCH(QString, esperado);
        Maquina m;
        m.nombre = nombre;
        QCOMPARE(encabezadoMaquina(m), esperado);
    }

    void restante_data() {
        // With a requirement the colour follows what is left divided by it: up to 0.05 red, up to
        // 0.5 amber, above that green. 5 of 100 is exactly 0.05 and still red, 5.1 is amber.
        // Without a requirement the amount itself decides, amber up to 20 lb.
        QTest::addColumn<double>("entregado");
        QTest::addColumn<double>("restante");
        QTest::addColumn<double>("requerido");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<int>("color");
        // The colours travel as int, a type that QtTest can store and print without further
        // declarations.
        const int tenue = int(ColorRestante::Tenue), rojo = int(ColorRestante::Rojo),
                  ambar = int(ColorRestante::Ambar), verde = int(ColorRestante::Verde);
        // The delivery is looked at first: with none, the value is "-" and dimmed, even though
        // what is left is -10 and would otherwise be red.
        QTest::newRow("nothing delivered") << 0.0 << -10.0 << 100.0 << S("-") << tenue;
        QTest::newRow("none left") << 100.0 << 0.0 << 100.0 << S("0.0 lb") << rojo;
        // Nothing left is red before any ratio is taken, so a requirement of zero does no harm
        // here.
        QTest::newRow("overused") << 100.0 << -2.5 << 0.0 << S("-2.5 lb") << rojo;
        QTest::newRow("ratio 0.05") << 100.0 << 5.0 << 100.0 << S("5.0 lb") << rojo;
        QTest::newRow("ratio above 0.05") << 100.0 << 5.1 << 100.0 << S("5.1 lb") << ambar;
        QTest::newRow("ratio 0.5") << 100.0 << 50.0 << 100.0 << S("50.0 lb") << ambar;
        QTest::newRow("ratio above 0.5") << 100.0 << 50.1 << 100.0 << S("50.1 lb") << verde;
        QTest::newRow("no requirement, 20") << 100.0 << 20.0 << 0.0 << S("20.0 lb") << ambar;
        QTest::newRow("no requirement, 20.1") << 100.0 << 20.1 << 0.0 << S("20.1 lb") << verde;
    }
    void restante() {
        QFETCH(double, entregado);
        QFETCH(double, restante);
        QFETCH(double, requerido);
        QFETCH(QString, valor);
        QFETCH(int, color);
        QCOMPARE(valorRestante(entregado, restante), valor);
        QCOMPARE(int(colorRestante(entregado, restante, requerido)), color);
    }

    // Follows the figures of maquinaConProduccion() through to the labels, tile by tile and line
    // by line.
    void figurasProduccionEnPantalla() {
        auto m = maquinaConProduccion();
        PantallaDetalleMaquina* p = abrir(m, usuario(S("jefe"), S("Admin")));
        QVERIFY(p);
        QCOMPARE(valorTile(p, "entregado"), S("150.0 lb"));
        QCOMPARE(valorTile(p, "usado"), S("73.5 lb"));
        // 150 delivered less 73.5 used.
        QCOMPARE(valorTile(p, "restante"), S("76.5 lb"));
        QCOMPARE(valorTile(p, "piezas"), S("1320 / 1000"));
        QVERIFY(textos(p, "lineaSinEntrega").isEmpty());
        // The bar stops at 1000 while the text beside it goes on to 132%, 1320 of 1000 pieces.
        QCOMPARE(p->findChild<QProgressBar*>(S("barraProgreso"))->value(), 1000);
        QCOMPARE(textos(p, "textoProgreso"),
                 QStringList{S("Order progress: 132% - 1320 of 1000 pieces - 7 shift(s) registered")});
        QCOMPARE(textos(p, "textoShots"), QStringList{S("Shots so far: 700")});
        QCOMPARE(textos(p, "lineaAlertas"),
                 QStringList{S("⚠ 1 shift(s) to review: good pieces + scrap do not match shots x cavities")});
        // Six of the order's seven shifts are listed, though the progress text and the totals
        // count all seven.
        const QStringList turnos = textos(p, "lineaTurno");
        QCOMPARE(turnos.size(), 6);
        // The balance is the order less all pieces up to that shift: 1000 - 1320 = -320.
        QCOMPARE(turnos.first(),
                 S("1st shift · 2024-03-07 08:00 AM - 100 shots - 190 pcs (10 scrap) - 10.5 lb used"
                   " - balance -320 · op ana · entered by ana"));
        QVERIFY(turnos.at(1).contains(S("2024-03-06")));
        // One shift earlier the last 190 pieces were not yet made: 1000 - 1130 = -130.
        QVERIFY(turnos.at(1).endsWith(S("balance -130 · op ana · entered by ana")));
        // Counting from 7 March at index 0, index 4 is 3 March, the shift with 190 of 200 pieces
        // accounted for.
        QVERIFY(turnos.at(4).endsWith(S("  ⚠ DOES NOT SQUARE")));
        // One edit button for each line shown, as the user is an administrator.
        QCOMPARE(p->findChildren<QToolButton*>(S("editarTurno")).size(), 6);
        // Each line's balance is the shared rule's.
        for (const LineaTurno& l : lineasTurno(*m, figurasProduccion(*m)))
            QVERIFY2(
                l.texto.contains(S(" - balance ") + fmtNum(balanceTras(*m, l.registro.get())) + S(" · ")),
                qPrintable(l.texto));
        // Four of the five corrections, beginning with the one at minute 5.
        const QStringList ediciones = textos(p, "lineaEdicion");
        QCOMPARE(ediciones.size(), 4);
        QVERIFY(ediciones.first().startsWith(S("\u270F\uFE0F 2024-03-04 09:05 AM · by jefe · ")));
        // Six of the nine events. The later one of "m-7" would come first if it were taken for
        // this machine.
        const QStringList eventos = textos(p, "lineaEvento");
        QCOMPARE(eventos.size(), 6);
        // "by jefe" is added because the event was made by someone other than the operator. The
        // next line, where both are "ana", has no such ending.
        QCOMPARE(eventos.first(), S("Authorized by admin - ana - 2024-03-05 06:09 AM - by jefe"));
        QCOMPARE(eventos.at(1), S("Run finished - ana - 2024-03-05 06:08 AM"));
        guardarImagen(p, S("detalle_produccion.png"));
    }

    // No pieces ordered and nothing delivered: no bar, pieces alone, no balance, the dimmed "-"
    // and the amber line.
    void sinPiezasNiEntrega() {
        auto m = maquinaConProduccion();
        // With no pieces ordered there is no goal to measure against, so the percentage and the
        // balances have nothing to be worked out from.
        m->usoPiezas = 0;
        // The 73.5 lb used remain, but without a delivery the tile shows "-" and not a negative
        // amount.
        movimientos.clear();
        PantallaDetalleMaquina* p = abrir(m, usuario(S("v"), S("Viewer")));
        QVERIFY(p);
        QCOMPARE(valorTile(p, "restante"), S("-"));
        QCOMPARE(valorTile(p, "piezas"), S("1320"));
        QVERIFY(!p->findChild<QProgressBar*>(S("barraProgreso")));
        QVERIFY(textos(p, "textoProgreso").isEmpty());
        QCOMPARE(textos(p, "lineaSinEntrega").size(), 1);
        for (const QString& l : textos(p, "lineaTurno"))
            QVERIFY2(!l.contains(S("balance")), qPrintable(l));
        // The shift lines are still there for a viewer, without the buttons to correct them.
        QVERIFY(p->findChildren<QToolButton*>(S("editarTurno")).isEmpty());
    }

    // Known codes are matched exactly and translated. "Registro" with a capital and an unknown
    // code come back unchanged, so an event with a new code still shows some text.
    void etiquetasEventos() {
        const QStringList codigos{S("registro"),     S("continuacion"), S("cambio"),   S("retiro"),
                                  S("autorizacion"), S("fin"),          S("Registro"), S("otro")};
        QStringList r;
        for (const QString& c : codigos)
            r << etiquetaEventoOperador(c);
        QCOMPARE(r, QStringList({S("Registered"), S("Continued work"), S("Operator changed"),
                                 S("Operator removed"), S("Authorized by admin"), S("Run finished"),
                                 S("Registro"), S("otro")}));
        // Exact machine name, newest first whatever the list's order.
        auto viejo = std::make_shared<EventoOperador>();
        viejo->maquina = S("M-1");
        viejo->fechaHora = FechaHora::local(2024, 1, 1);
        auto nuevo = std::make_shared<EventoOperador>();
        nuevo->maquina = S("M-1");
        nuevo->fechaHora = FechaHora::local(2024, 2, 1);
        auto otra = std::make_shared<EventoOperador>();
        // The trailing blank makes this another machine, so its event must not appear.
        otra->maquina = S("M-1 ");
        // The list holds the older event first, so only sorting by date can give the expected
        // order.
        listaEventosOperador << viejo << otra << nuevo;
        QCOMPARE(eventosDeMaquina(S("M-1")), (QList<std::shared_ptr<EventoOperador>>{nuevo, viejo}));
    }

    // ---- photos

    void agregarFoto() {
        auto m = agregar(S("M-1"));
        PantallaDetalleMaquina* p = abrir(m, usuario(S("ed"), S("Editor")));
        QVERIFY(p);
        // The answer has to be queued before the click, which is what asks the picker for a
        // picture.
        m_picker->answers << png(Qt::red);
        QTest::mouseClick(p->findChild<QPushButton*>(S("agregarFotoMaquina")), Qt::LeftButton);
        // The photo may arrive after the click has returned, so the test keeps checking until it
        // is there.
        QTRY_COMPARE(m->fotos->size(), 1);
        QCOMPARE(m_picker->requests.size(), 1);
        QCOMPARE(m_picker->requests.first().quality, 78);
        QCOMPARE(m_picker->requests.first().maxWidth, 1280);
        QTRY_COMPARE(p->findChildren<QWidget*>(S("fotoMaquina")).size(), 1);
        m_e.esperarEscrituras();
        // Saving goes through all three photo slots: "+" for those with a picture and "-" for the
        // empty ones, so a stored photo never outlives its place in the list. Taking the first
        // three leaves out the marker that esperarEscrituras() writes.
        QCOMPARE(m_e.escrituras.mid(0, 3),
                 QStringList({S("+fotos/maq_M-1_0"), S("-fotos/maq_M-1_1"), S("-fotos/maq_M-1_2")}));
        m->fotos->append(png(Qt::blue));
        m->fotos->append(png(Qt::green));
        // The photos were put straight into the machine's list, so the screen must be told to
        // rebuild. With three of them the machine is full and the button to add goes away.
        p->refrescar();
        QVERIFY(!p->findChild<QPushButton*>(S("agregarFotoMaquina")));
    }

    // A picture still too large to store after scaling is refused and told, not added.
    void fotoDemasiadoGrande() {
        auto m = agregar(S("M-1"));
        PantallaDetalleMaquina* p = abrir(m, usuario(S("ed"), S("Editor")));
        QVERIFY(p);
        const QByteArray enorme = fotoEnorme();
        // Makes sure the sample really is over the limit; otherwise the refusal below would prove
        // nothing.
        QVERIFY(!fotoCabeEnAlmacen(enorme));
        m_picker->answers << enorme;
        QTest::mouseClick(p->findChild<QPushButton*>(S("agregarFotoMaquina")), Qt::LeftButton);
        QTRY_COMPARE(snack(), S("That photo is too large to store; pick a smaller one"));
        QVERIFY(m->fotos->isEmpty());
        m_e.esperarEscrituras();
        // Not even the removal of empty slots may be written, since the list did not change.
        QVERIFY(!m_e.escrituras.join(u' ').contains(S("fotos/")));
    }

    // The viewer removes the photo it showed even when the list changed while it was open, and
    // nothing when that photo is gone.
    void quitarFotoTrasCambio_data() {
        // Both rows open the second of three photos and take one away behind the viewer's back.
        QTest::addColumn<bool>("seFue");
        QTest::newRow("the first one left meanwhile") << false;
        QTest::newRow("the shown one left meanwhile") << true;
    }
    void quitarFotoTrasCambio() {
        QFETCH(bool, seFue);
        auto m = agregar(S("M-1"));
        // Each colour gives different bytes, so the photos can be told apart by content.
        const QByteArray a = png(Qt::red), b = png(Qt::blue), c = png(Qt::green);
        *m->fotos = {a, b, c};
        PantallaDetalleMaquina* p = abrir(m, usuario(S("ed"), S("Editor")));
        QVERIFY(p);
        const auto fotos = p->findChildren<QWidget*>(S("fotoMaquina"));
        QCOMPARE(fotos.size(), 3);
        // Opens b, at index 1 when the viewer appears.
        QTest::mouseClick(fotos.at(1), Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("visorFoto")));
        *m->fotos = seFue ? QList<QByteArray>{a, c} : QList<QByteArray>{b, c};
        // If a left, b is now at index 0, and removing index 1 would take c by mistake. If b
        // itself left, index 1 is again c, which must stay.
        QTest::mouseClick(dialogoAbierto(S("visorFoto"))->findChild<QPushButton*>(S("quitarFoto")),
                          Qt::LeftButton);
        QTRY_VERIFY(!dialogoAbierto(S("visorFoto")));
        QTRY_COMPARE(*m->fotos, seFue ? QList<QByteArray>({a, c}) : QList<QByteArray>{c});
    }

    void visorSoloLecturaYQuitarSegunda() {
        auto m = agregar(S("M-1"));
        const QByteArray a = png(Qt::red), b = png(Qt::blue), c = png(Qt::green);
        *m->fotos = {a, b, c};
        PantallaDetalleMaquina* p = abrir(m, usuario(S("v"), S("Viewer")));
        QVERIFY(p);
        // A viewer may look at the photo at full size but gets no button to remove it.
        QTest::mouseClick(p->findChildren<QWidget*>(S("fotoMaquina")).at(1), Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("visorFoto")));
        QVERIFY(!dialogoAbierto(S("visorFoto"))->findChild<QPushButton*>(S("quitarFoto")));
        // Closed before the next screen opens, so that the search for "visorFoto" finds the new
        // viewer and not this one.
        cerrarTodosLosDialogos();

        PantallaDetalleMaquina* q = abrir(m, usuario(S("ed"), S("Editor")));
        QVERIFY(q);
        // From here on only the writes of the removal count, so they can be compared from the
        // start of the list.
        m_e.escrituras.clear();
        QTest::mouseClick(q->findChildren<QWidget*>(S("fotoMaquina")).at(1), Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("visorFoto")));
        QTest::mouseClick(dialogoAbierto(S("visorFoto"))->findChild<QPushButton*>(S("quitarFoto")),
                          Qt::LeftButton);
        QTRY_COMPARE(*m->fotos, QList<QByteArray>({a, c}));
        m_e.esperarEscrituras();
        // c moves down from the third slot to the second, so the first two are written again and
        // the last is deleted.
        QCOMPARE(m_e.escrituras.mid(0, 3),
                 QStringList({S("+fotos/maq_M-1_0"), S("+fotos/maq_M-1_1"), S("-fotos/maq_M-1_2")}));
    }

    // ---- deletion

    void administrador_data() {
        // The name is trimmed and compared without case, while the password must match exactly,
        // blanks included. The right password is not enough either: the account has to be an
        // administrator's.
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("quien"); // empty: refused
        QTest::newRow("built-in admin") << S("admin") << prueba::kClaveAdmin << S("admin");
        QTest::newRow("any case, blanks around") << S("  ADMIN ") << prueba::kClaveAdmin << S("admin");
        QTest::newRow("password with a blank") << S("admin") << prueba::kClaveAdmin + u' ' << QString();
        QTest::newRow("wrong password") << S("admin") << S("1112") << QString();
        QTest::newRow("an editor") << S("ed") << S("clave-ed") << QString();
        QTest::newRow("another administrator") << S("jefa") << S("clave-jefa") << S("jefa");
        QTest::newRow("super admin") << S("Vemrik") << S("2222") << S("vemrik");
        QTest::newRow("empty") << S("") << S("") << QString();
    }
    void administrador() {
        QFETCH(QString, nombre);
        QFETCH(QString, clave);
        QFETCH(QString, quien);
        // Created without a password, which fijarContrasena() then sets, so the check runs against
        // what that function stores.
        auto ed = std::make_shared<Usuario>(prueba::usuario(S("ed"), QString(), S("Editor")));
        QVERIFY(fijarContrasena(*ed, S("clave-ed")));
        // A first account of that name that is no administrator does not hide a later one.
        auto jefaEditora = std::make_shared<Usuario>(prueba::usuario(S("jefa"), S("otra"), S("Editor")));
        // Stored with a blank and a capital, and still found for "jefa": the account's own name is
        // normalised as well as the typed one.
        auto jefa = std::make_shared<Usuario>(prueba::usuario(S(" Jefa"), QString(), S("Admin")));
        QVERIFY(fijarContrasena(*jefa, S("clave-jefa")));
        // The order matters: the editor called "jefa" comes before the administrator of the same
        // name, so a search that stopped at the first match would refuse her.
        listaUsuarios << ed << jefaEditora << jefa;
        const std::shared_ptr<Usuario> u = administradorQueConfirma(nombre, clave);
        // No account means refused, which the table writes as an empty name. The stored name is
        // trimmed and lowered to compare with the table.
        QCOMPARE(u ? u->nombre.trimmed().toLower() : QString(), quien);
    }

    void eliminarMaquina() {
        auto m = agregar(S("M-1"));
        *m->fotos = {png(Qt::red), png(Qt::blue)};
        // A second machine, to see that only the chosen one is deleted.
        agregar(S("M-2"));
        PantallaDetalleMaquina* p = abrir(m, usuario(S("jefe"), S("Admin")));
        QVERIFY(p);
        // The plain screen under the detail. It is kept now because the deletion is expected to
        // close the detail and come back to it.
        QWidget* debajo = navegador()->pantallas().first();
        m_e.escrituras.clear();
        QToolButton* borrar = p->findChild<QToolButton*>(S("eliminarMaquina"));
        QVERIFY(borrar);

        // Cancel at the first question: nothing.
        QTest::mouseClick(borrar, Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("confirmarEliminarMaquina")));
        cerrarTodosLosDialogos();
        // The next click opens a dialog of the same name, so this one must be gone before looking
        // for it.
        QTRY_VERIFY(!dialogoAbierto(S("confirmarEliminarMaquina")));

        QTest::mouseClick(borrar, Qt::LeftButton);
        QTRY_VERIFY(dialogoAbierto(S("confirmarEliminarMaquina")));
        QTest::mouseClick(
            dialogoAbierto(S("confirmarEliminarMaquina"))->findChild<QPushButton*>(S("eliminar")),
            Qt::LeftButton);
        // Accepting the question deletes nothing yet: even an administrator who is signed in has
        // to give a name and password again.
        QTRY_VERIFY(dialogoAbierto(S("dialogoAdministrador")));
        Dialogo* d = dialogoAbierto(S("dialogoAdministrador"));
        auto* nombre = d->findChild<QLineEdit*>(S("campoUsuarioAdmin"));
        auto* clave = d->findChild<QLineEdit*>(S("campoClaveAdmin"));
        QCOMPARE(clave->echoMode(), QLineEdit::Password);
        auto* confirmar = d->findChild<QPushButton*>(S("confirmarEliminacion"));
        // Blanks and a capital in the name are accepted, so the refusal that follows is due only
        // to the blank after the password.
        nombre->setText(S(" Admin "));
        clave->setText(prueba::kClaveAdmin + u' ');
        QTest::mouseClick(confirmar, Qt::LeftButton);
        // The check is done within the click, so the error is there without waiting. The dialog
        // stays open with the typed name, and the machine is untouched.
        QCOMPARE(d->error(), S("Wrong administrator user or password"));
        QVERIFY(dialogoAbierto(S("dialogoAdministrador")));
        QCOMPARE(nombre->text(), S(" Admin "));
        QVERIFY(listaMaquinas.contains(m));
        clave->setText(prueba::kClaveAdmin);
        QTest::mouseClick(confirmar, Qt::LeftButton);
        QTRY_VERIFY(navegador()->actual() == debajo);
        QVERIFY(!listaMaquinas.contains(m));
        QCOMPARE(listaMaquinas.size(), 1);
        m_e.esperarEscrituras();
        // The machine goes first and then its three photo slots, including the third, which held
        // nothing.
        QCOMPARE(m_e.escrituras.mid(0, 4), QStringList({S("-maquinas/M-1"), S("-fotos/maq_M-1_0"),
                                                        S("-fotos/maq_M-1_1"), S("-fotos/maq_M-1_2")}));
        QCOMPARE(m_e.escrituras.size(), 5); // and the marker write of esperarEscrituras
    }

    // Editing and deleting are separate rights: an editor has only the first and a viewer neither.
    void eliminarSoloAdministradores() {
        auto m = agregar(S("M-1"));
        PantallaDetalleMaquina* p = abrir(m, usuario(S("ed"), S("Editor")));
        QVERIFY(p);
        QVERIFY(!p->findChild<QToolButton*>(S("eliminarMaquina")));
        QVERIFY(p->findChild<QToolButton*>(S("editarMaquina")));
        PantallaDetalleMaquina* q = abrir(m, usuario(S("v"), S("Viewer")));
        QVERIFY(q);
        QVERIFY(!q->findChild<QToolButton*>(S("editarMaquina")));
        QCOMPARE(textos(q, "sinFotos"), QStringList{S("No photos")});
    }

    // ---- the material link and the other states

    void fichaMaterial() {
        // The run names the material by the code "PP-1", which is not yet in the catalogue, so the
        // click ends in a notice.
        auto m = maquinaConProduccion();
        PantallaDetalleMaquina* p = abrir(m, usuario(S("jefe"), S("Admin")));
        QVERIFY(p);
        QWidget* fila = p->findChild<QWidget*>(S("filaMaterial"));
        QVERIFY(fila);
        QTest::mouseClick(fila, Qt::LeftButton);
        QTRY_COMPARE(snack(), S("That material is not in the catalog"));
        // Added after the screen was built, and the same row then opens it without a refresh: the
        // material is looked up at the moment of the click.
        auto mat = std::make_shared<MaterialDravont>();
        mat->codigo = S("PP-1");
        mat->nombre = S("PP");
        materiales.append(mat);
        QTest::mouseClick(fila, Qt::LeftButton);
        // The class is checked by name, so the header of that screen is not needed here.
        QTRY_VERIFY(navegador()->actual()->inherits("PantallaDetalle"));
    }

    void estados() {
        // A free machine that is waiting and has an authorised operator, so both panels appear on
        // one screen.
        auto libre = agregar(S("INY-3"));
        libre->marca = S("Haitian");
        libre->esperaMotivo = S("Mechanic");
        libre->esperaNota = S("hydraulic leak");
        libre->esperaDesde = S("2024-03-05 09:00 AM");
        libre->operadorAutorizado = S("beto");
        libre->operadorAutorizadoPor = S("jefe");
        libre->notas = S("Line 2");
        PantallaDetalleMaquina* p = abrir(libre, usuario(S("jefe"), S("Admin")));
        QVERIFY(p);
        QCOMPARE(p->findChild<QLabel*>(S("encabezado"))->text(), S("Machine INY-3"));
        QCOMPARE(p->findChild<QLabel*>(S("insignia"))->text(), S("WAITING"));
        QVERIFY(p->findChild<QWidget*>(S("panelEspera")));
        // A waiting reason is already set, so the button speaks of changing it.
        QCOMPARE(p->boton(AccionMaquina::Espera)->text(), S("Change waiting status"));
        QCOMPARE(
            textos(p, "lineaAutorizado"),
            QStringList{S(
                "Authorized operator: beto - authorized by jefe - they can register and load the run data")});
        QVERIFY(p->boton(AccionMaquina::QuitarAutorizacion));
        guardarImagen(p, S("detalle_libre.png"));

        // A second machine, in use and fully stopped. Its screen goes above the first one.
        auto parada = maquinaConProduccion();
        parada->pausada = true;
        parada->pausaMotivo = S("Mold damaged");
        parada->pausaDetalle = S("cracked insert");
        parada->pausaDesde = S("2024-03-07 10:00 AM");
        PantallaDetalleMaquina* q = abrir(parada, usuario(S("jefe"), S("Admin")));
        QVERIFY(q);
        QCOMPARE(q->findChild<QLabel*>(S("insignia"))->text(), S("PAUSED"));
        QVERIFY(q->findChild<QLabel*>(S("textoUso"))->text().startsWith(S("PAUSED")));
        // A machine that is already stopped cannot be stopped again.
        QVERIFY(!q->boton(AccionMaquina::Detener));
        guardarImagen(q, S("detalle_detenida.png"));

        parada->pausada = false;
        parada->pausaCorta = true;
        // The fields were changed directly, so the screen shows them only after this call. In a
        // short pause the badge stays "IN USE", and only the text below begins with "PAUSED".
        q->refrescar();
        QCOMPARE(q->findChild<QLabel*>(S("insignia"))->text(), S("IN USE"));
        QVERIFY(q->findChild<QLabel*>(S("textoUso"))->text().startsWith(S("PAUSED")));
        idiomaActual = S("es");
        // Texts are taken in the current language when the screen is rebuilt, so the switch needs
        // a refresh as well. init() puts English back for the next test.
        q->refrescar();
        QCOMPARE(q->findChild<QLabel*>(S("insignia"))->text(), S("EN USO"));
        QCOMPARE(q->boton(AccionMaquina::TurnoProduccion)->accessibleName(), S("Shift production"));
        QCOMPARE(q->boton(AccionMaquina::Liberar)->accessibleName(), S("Liberar máquina"));
    }
};

// Widgets need a QApplication, which this macro creates. The class is declared in a source file,
// so its moc output has to be included after it.
QTEST_MAIN(TestDetalleMaquina)
#include "test_detallemaquina.moc"
