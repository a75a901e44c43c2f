// Two devices acting at the same moment on one plant. The lists and session values are
// process-wide, so each device is its own process: this program run again as a child with
// "--dispositivo". A child opens its own store client, loads its own lists, fills in the
// dialogs of its action up to their last button, says "listo" and waits for a line on its
// standard input; then it waits its own delay, confirms (or acts through the screens' rules),
// waits until its writes are committed and exits with 0. What its user was told it prints as a
// line "avisado", and how it shows the machine at the end as a line "vista".
#include <cloud/nube.h>
#include <cloud/sync.h>
#include <general/usuarios.h>
#include <machines/liberacion.h>
#include <machines/marcarenuso.h>
#include <machines/registroturno.h>
#include <machines/reglasturno.h>
#include <materials/reglasstock.h>
#include <model/busquedas.h>
#include <model/listas.h>
#include <model/reloj.h>
#include <orders/cicloorden.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/snackbar.h>
#include <top/app.h>

#include <docstore/store.h>
#include <services/registry.h>

#include <comun/almacen.h>
#include <comun/dialogos.h>

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QCoro/QCoroTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace docstore;

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }
QString pgUri() { return qEnvironmentVariable("DRAVONT_TEST_PG_URI"); }

const QString kCodigo = S("MAT-1");
const QString kMaquina = S("M1");
const QString kOrden = S("100");
const QString kUsuario = S("juan");
constexpr double kInicial = 100;

void registrarAjustes() {
    services::DeploymentSettings d;
    d.adminInitialPassword = S("1111");
    d.superAdminInitialPassword = S("2222");
    services::registry().setDeployment(d);
}

std::shared_ptr<Store> abrir(Backend b, const QString& lugar) {
    OpenResult r = QCoro::waitFor(Store::open(StoreOptions{b, lugar}));
    if (!r.store) std::fprintf(stderr, "open: %s\n", qPrintable(r.error));
    return r.store;
}

std::shared_ptr<Usuario> usuarioPorNombre(const QString& nombre) {
    for (const auto& u : listaUsuarios)
        if (u->nombre == nombre) return u;
    return nullptr;
}

void avisar(const QString& texto) { std::cout << "avisado " << texto.toStdString() << std::endl; }

// The snack bar's message, once each time it changes.
void avisarBarra() {
    static QString ultimo;
    const QString t = barraAvisosKey ? barraAvisosKey->textoActual() : QString();
    if (!t.isEmpty() && t != ultimo) avisar(t);
    ultimo = t;
}

// The device's window, for the actions that go through dialogs: what the user is told of a
// write the store refused is printed.
std::unique_ptr<QMainWindow> ventana;
bool abrirVentana() {
    fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
    MyApp::aplicarTema();
    if (!prueba::abrirVentanaApp(ventana, 800, 1000)) return false;
    alFallarEscritura = avisar; // instead of the snack bar, so that each is printed once
    return true;
}

// Starts the task; the flag turns true once it has ended.
std::shared_ptr<bool> empezar(QCoro::Task<void> tarea) {
    auto listo = std::make_shared<bool>(false);
    auto correr = [](QCoro::Task<void> t, std::shared_ptr<bool> l) -> QCoro::Task<void> {
        co_await std::move(t);
        *l = true;
    };
    correr(std::move(tarea), listo);
    return listo;
}

// Waits for a started task to end; every notice it shows meanwhile is printed (and dismissed).
bool hastaElFin(const std::shared_ptr<bool>& listo) {
    return QTest::qWaitFor(
        [&] {
            avisarBarra();
            if (Dialogo* d = prueba::ultimoDialogo())
                if (QPushButton* ok = prueba::boton(d, S("OK"))) {
                    avisar(d->windowTitle());
                    ok->click();
                }
            return *listo;
        },
        20000);
}

// The dialog of that name once it is open; null when it does not open.
Dialogo* esperar(const char* nombre) {
    Dialogo* d = nullptr;
    return QTest::qWaitFor([&] { return (d = prueba::dialogoAbierto(S(nombre))) != nullptr; }, 10000) ? d : nullptr;
}

// Waits for the dialog of that name and clicks its button.
bool responder(const char* dialogo, const QString& boton) {
    Dialogo* d = esperar(dialogo);
    if (!d) return false;
    QPushButton* b = prueba::boton(d, boton);
    if (!b) return false;
    b->click();
    return true;
}

// What a device does once told to act: true when it ran to its end.
using Accion = std::function<bool()>;

// The last button of a flow whose dialogs are filled in: clicked when the device acts, then
// the flow runs to its end.
Accion alConfirmar(const char* dialogo, const QString& boton, std::shared_ptr<bool> listo) {
    const QByteArray nombre(dialogo);
    return [nombre, boton, listo] { return responder(nombre.constData(), boton) && hastaElFin(listo); };
}

// "Mark in use" of the machine by its dialog, with the order number typed.
Accion marcarEnUso(const QString& orden) {
    const std::shared_ptr<Maquina> maquina = maquinaPorNombre(kMaquina);
    if (!maquina || !abrirVentana()) return {};
    auto usuario = std::make_shared<Usuario>(*listaUsuarios.first());
    std::function<bool()> sigue = [] { return true; };
    const std::shared_ptr<bool> listo = empezar(marcarMaquinaEnUso(maquina, usuario, sigue));
    Dialogo* d = esperar("dialogoMarcarEnUso");
    auto* campo = d ? d->findChild<QLineEdit*>(S("campoOrden")) : nullptr;
    if (!campo) return {};
    campo->setText(orden);
    return alConfirmar("dialogoMarcarEnUso", S("Mark in use"), listo);
}

// The release of the machine by its dialogs, the leftover's place typed.
Accion liberar() {
    const std::shared_ptr<Maquina> m = maquinaPorNombre(kMaquina);
    if (!m || !abrirVentana()) return {};
    std::function<bool()> sigue = [] { return true; };
    auto flujo = [](std::shared_ptr<Maquina> maq, std::shared_ptr<Usuario> u,
                    std::function<bool()> s) -> QCoro::Task<void> {
        QCoro::Task<bool> liberacion = liberarMaquina(maq, u, s);
        co_await std::move(liberacion);
    };
    const std::shared_ptr<bool> listo = empezar(flujo(m, listaUsuarios.first(), sigue));
    Dialogo* d = esperar("dialogoSobranteLiberacion");
    auto* ubicacion = d ? d->findChild<QLineEdit*>(S("campoUbicacion")) : nullptr;
    if (!ubicacion) return {};
    ubicacion->setText(S("Rack B"));
    return alConfirmar("dialogoSobranteLiberacion", S("Continue"), listo);
}

// The users screen of the main super administrator, shown, and its actions on the user:
// "rol" a role change, "clave" a password change, "borrar" the deletion.
Accion usuarioPorPantalla(const QString& cual) {
    if (!abrirVentana()) return {};
    auto principal = std::make_shared<Usuario>();
    principal->nombre = S("vemrik");
    principal->rol = S("Super Admin");
    auto* pantalla = new PantallaUsuarios(principal);
    const std::shared_ptr<Usuario> registro = usuarioPorNombre(kUsuario);
    if (!prueba::empujarPantalla(pantalla) || !registro) return {};
    const std::shared_ptr<bool> listo = empezar(pantalla->_tocarUsuario(registro));
    if (cual == QLatin1String("borrar")) return alConfirmar("dialogoAcciones", S("Delete user"), listo);
    if (cual == QLatin1String("rol")) {
        if (!responder("dialogoAcciones", S("Change permission"))) return {};
        Dialogo* dp = esperar("dialogoPermiso");
        auto* roles = dp ? dp->findChild<QComboBox*>() : nullptr;
        if (!roles || roles->findText(S("QC")) < 0) return {};
        roles->setCurrentIndex(roles->findText(S("QC")));
        return alConfirmar("dialogoPermiso", S("Save"), listo);
    }
    if (!responder("dialogoAcciones", S("Change password"))) return {};
    Dialogo* dc = esperar("dialogoContrasena");
    auto* clave = dc ? dc->findChild<QLineEdit*>(S("campoContrasena")) : nullptr;
    if (!clave) return {};
    clave->setText(S("nueva"));
    return alConfirmar("dialogoContrasena", S("Save"), listo);
}

// One device's action, by name, with its quantity: what goes through dialogs is prepared
// up to its last button, so the devices confirm at the same moment.
bool actuar(const QString& accion, double cantidad);
Accion preparar(const QString& accion, double cantidad) {
    // "…-sordo": a device the other's change has not reached yet when it acts (changes travel
    // in about a millisecond, so this plays "at the same moment"): it hears nothing more.
    if (accion.endsWith(QLatin1String("-sordo"))) {
        Nube::dejarDeEscuchar();
        return preparar(accion.chopped(6), cantidad);
    }
    if (accion == QLatin1String("enuso")) return marcarEnUso(S("A-") + QString::number(qint64(cantidad)));
    if (accion == QLatin1String("liberar")) return liberar();
    if (accion == QLatin1String("rol") || accion == QLatin1String("clave") || accion == QLatin1String("borrar"))
        return usuarioPorPantalla(accion);
    return [accion, cantidad] { return actuar(accion, cantidad); };
}

bool actuar(const QString& accion, double cantidad) {
    if (accion == QLatin1String("enviar")) {
        // The rule the order detail's send runs once its questions are answered (they ask
        // about the mould and a watcher, which this machine and order do not have).
        const std::shared_ptr<OrdenProduccion> o = ordenPorNumero(S("O-") + QString::number(qint64(cantidad)));
        const std::shared_ptr<Maquina> m = maquinaPorNombre(kMaquina);
        if (!o || !m) return false;
        // As the send does after its questions: a machine this device already sees in use is told.
        if (const std::optional<AvisoOrden> a = avisoMaquinaEnUso(*m)) {
            avisar(a->titulo);
            return true;
        }
        enviarOrdenAMaquina(*o, *m, *listaUsuarios.first(), EnvioOrden{});
        return true;
    }
    if (accion == QLatin1String("completar")) {
        // The rule the order detail's complete runs once its dialog has settled the leftover:
        // the dialog only collects the figures.
        const std::shared_ptr<OrdenProduccion> o = ordenPorNumero(kOrden);
        if (!o) return false;
        completarOrden(*o, *listaUsuarios.first(), cantidad, S("Rack A"));
        return true;
    }
    if (accion == QLatin1String("turno")) {
        // The shift form's save: the record built from the typed figures, confirmed by the server.
        const std::shared_ptr<Maquina> maquina = maquinaPorNombre(kMaquina);
        if (!maquina) return false;
        EntradaTurno e;
        e.operador = S("Ana");
        e.shots = QString::number(qint64(cantidad));
        e.disparo = S("10");
        e.cavidades = S("2");
        e.scrap = S("0");
        const CifrasTurno c = leerCifrasTurno(e, CandadosTurno{});
        if (!errorTurno(c, e.razon).isEmpty()) return false;
        const FechaHora ahora = FechaHora::ahora();
        auto r = std::make_shared<RegistroProduccion>(registroDeTurno(
            *maquina, turnoDeProduccion(ahora), c, e, listaUsuarios.first()->nombre, ahora));
        QCoro::Task<bool> guardado = Nube::guardarProduccionVerificado(r);
        if (!QCoro::waitFor(std::move(guardado))) return false;
        agregarRegistroTurno(r);
        return true;
    }
    const std::shared_ptr<Usuario> usuario = listaUsuarios.first();
    if (accion == QLatin1String("entrada") || accion == QLatin1String("salida")) {
        const std::shared_ptr<MaterialDravont> m = materialPorCodigo(kCodigo);
        if (!m) return false;
        if (accion == QLatin1String("entrada")) {
            aplicarEntrada(*m, *usuario, cantidad);
        } else {
            ValoresSalida v;
            v.tipo = S("TRANSFER");
            v.cantidad = cantidad;
            v.destino = S("Warehouse B");
            aplicarSalida(*m, *usuario, v, ConfirmacionesSalida{}, FechaHora::ahora());
        }
        return true;
    }
    return false;
}

// The child: argv = --dispositivo <sqlite|postgres> <file or URI> <company> <action> <quantity> <delay ms>
int dispositivo(const QStringList& a) {
    if (a.size() != 8) return 2;
    registrarAjustes();
    app::reiniciarEstado();
    // Both devices at the same plant time, within one shift.
    reloj::fijarAhoraPrueba(FechaHora::local(2024, 3, 5, 10, 0).micros);
    const Backend b = a[2] == QLatin1String("sqlite") ? Backend::Sqlite : Backend::Postgres;
    std::shared_ptr<Store> store = abrir(b, a[3]);
    if (!store) return 3;
    auto servicio = std::make_shared<prueba::ServicioStore>();
    servicio->s = store;
    services::registry().registerDocumentStore(servicio);
    empresaIdActual = a[4];
    QCoro::waitFor(Nube::cargarTodo());
    Nube::escuchar([] {});
    if (!nubeLista) return 4;
    alFallarEscritura = avisar;
    const Accion accion = preparar(a[5], a[6].toDouble());
    if (!accion) return 6;
    std::cout << "listo" << std::endl;
    std::string linea;
    if (!std::getline(std::cin, linea)) return 5;
    const int espera = a[7].toInt();
    if (espera > 0) {
        QTimer t;
        t.setSingleShot(true);
        t.start(std::chrono::milliseconds(espera));
        QCoro::waitFor(qCoro(t).waitForTimeout());
    }
    if (!accion()) return 6;
    // The client's writes are applied in call order: a last marker write means all are in.
    const WriteHandle marca =
        store->set(Store::doc(*Nube::col(S("config")), S("marca") + QUuid::createUuid().toString(QUuid::Id128)), Map{});
    const Error e = QCoro::waitFor(marca);
    // The machine as this device shows it once the store's state is back (a refused write's
    // records are put back from the store): "vista", in use or not, and the run's order.
    if (const std::shared_ptr<Maquina> m = maquinaPorNombre(kMaquina)) {
        const DocumentResult r =
            QCoro::waitFor(store->get(Store::doc(*Nube::col(S("maquinas")), kMaquina), Source::Server));
        const Maquina guardada = Nube::_maqDe(r.doc.data);
        (void)QTest::qWaitFor([&] { return m->enUso == guardada.enUso && m->usoOrden == guardada.usoOrden; }, 10000);
        std::cout << "vista " << m->enUso << ' ' << m->usoOrden.toStdString() << std::endl;
    }
    avisarBarra();
    ventana.reset();
    Nube::dejarDeEscuchar();
    reiniciarNube();
    // The store's worker stops while the event loop's application still exists.
    services::registry().clear();
    servicio.reset();
    store.reset();
    return e.ok() ? 0 : 7;
}

} // namespace

// Every case runs against each backend.
class TestDosDispositivos : public QObject {
    Q_OBJECT
public:
    explicit TestDosDispositivos(Backend b) : m_backend(b) {}

private:
    Backend m_backend;
    QTemporaryDir m_dir;
    std::shared_ptr<Store> m_store; // the parent's view of the stored state
    QString m_empresa;
    QRandomGenerator m_azar{20261226};
    QStringList m_vistas; // each device's last view of the machine: "<in use 0/1> <order>"

    // Both devices show the machine as stored.
    void vistasComoGuardada(const Map& maquina) {
        const QString guardada = QString::number(int(maquina.value(S("enUso")).toBool())) + u' ' +
                                 maquina.value(S("usoOrden")).toString();
        QCOMPARE(m_vistas, (QStringList{guardada, guardada}));
    }

    QString lugar() const { return m_backend == Backend::Sqlite ? m_dir.filePath(S("s.sqlite")) : pgUri(); }
    QString col(const char* nombre) const {
        return S("empresas/%1/%2").arg(m_empresa, S(nombre));
    }
    bool poner(const char* c, const QString& id, const Map& m) {
        return QCoro::waitFor(m_store->set(Store::doc(col(c), id), m)).ok();
    }
    QList<DocumentSnapshot> leer(const char* c) {
        return QCoro::waitFor(m_store->get(Query(col(c)), Source::Server)).docs;
    }
    std::optional<Map> doc(const char* c, const QString& id) {
        const DocumentResult r = QCoro::waitFor(m_store->get(Store::doc(col(c), id), Source::Server));
        if (r.error || !r.doc.exists) return std::nullopt;
        return r.doc.data;
    }

    // Runs the two actions on two devices at once, each after its own seeded delay (plus
    // `despues` ms for the second device, which so sees the first one's change before it acts);
    // `avisos` gets what each device's user was told.
    void aLaVez(const QStringList& accion1, const QStringList& accion2, QList<QStringList>* avisos = nullptr,
                int despues = 0) {
        std::vector<std::unique_ptr<QProcess>> procesos;
        QList<QProcess*> hijos;
        m_vistas.clear();
        // A child left running by a failed check is stopped with its process.
        const auto parar = qScopeGuard([&] {
            for (QProcess* p : hijos)
                if (p->state() != QProcess::NotRunning) {
                    p->kill();
                    p->waitForFinished(5000);
                }
        });
        for (const QStringList& accion : {accion1, accion2}) {
            procesos.push_back(std::make_unique<QProcess>());
            QProcess* p = procesos.back().get();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const int espera = int(m_azar.bounded(40)) + (procesos.size() == 2 ? despues : 0);
            p->start(QCoreApplication::applicationFilePath(),
                     QStringList{S("--dispositivo"), m_backend == Backend::Sqlite ? S("sqlite") : S("postgres"),
                                 lugar(), m_empresa}
                         << accion << QString::number(espera));
            hijos << p;
        }
        for (QProcess* p : hijos) {
            QVERIFY(p->waitForStarted(10000));
            QTRY_VERIFY_WITH_TIMEOUT(p->canReadLine() || p->state() != QProcess::Running, 30000);
            QCOMPARE(p->readLine().trimmed(), QByteArray("listo"));
        }
        // Both are told at once, then both run: neither waits for the other.
        for (QProcess* p : hijos) p->write("ya\n");
        for (QProcess* p : hijos) QVERIFY(p->waitForBytesWritten(10000));
        for (QProcess* p : hijos) {
            QVERIFY(p->waitForFinished(30000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
            if (!avisos) continue;
            QStringList dichos;
            for (const QByteArray& l : p->readAllStandardOutput().split('\n')) {
                if (l.startsWith("avisado")) dichos << QString::fromUtf8(l.mid(8));
                if (l.startsWith("vista")) m_vistas << QString::fromUtf8(l.mid(6));
            }
            avisos->append(dichos);
        }
    }
    // The device whose action was stored (0 or 1) was told nothing; the other one was told.
    void soloElOtroAvisado(const QList<QStringList>& avisos, int ganador) {
        const int perdedor = 1 - ganador;
        QVERIFY2(!avisos.at(perdedor).isEmpty(), qPrintable(avisos.at(ganador).join(u'|')));
        QVERIFY(avisos.at(ganador).isEmpty());
    }
    // The stored documents of a collection whose key `clave` holds `valor`.
    QList<Map> donde(const char* c, const char* clave, const QString& valor) {
        QList<Map> r;
        for (const DocumentSnapshot& d : leer(c))
            if (d.data.value(S(clave)).toString() == valor) r << d.data;
        return r;
    }

private Q_SLOTS:
    void initTestCase() {
        if (m_backend == Backend::Postgres && pgUri().isEmpty()) QSKIP("DRAVONT_TEST_PG_URI is not set");
        m_store = abrir(m_backend, lugar());
        QVERIFY(m_store);
    }
    void init() { m_empresa = QUuid::createUuid().toString(QUuid::Id128); }

    // A stock-in and a stock-out of one material: both land, and the stock is the sum of the
    // material's movements.
    void entradaYSalidaDeUnMaterial() {
        for (int vuelta = 0; vuelta < 4; ++vuelta) {
            init();
            QVERIFY(poner("materiales", kCodigo,
                          Map{{S("codigo"), kCodigo}, {S("nombre"), S("PP")}, {S("grado"), S("H")},
                              {S("cantidad"), Value(kInicial)}}));
            QVERIFY(poner("movimientos", S("inicial"),
                          Map{{S("fechaHora"), S("2024-03-01T08:00:00.000")}, {S("codigo"), kCodigo},
                              {S("tipo"), S("IN")}, {S("cantidad"), Value(kInicial)}}));
            aLaVez({S("entrada"), S("30")}, {S("salida"), S("12.5")});
            if (QTest::currentTestFailed()) return;
            const std::optional<Map> m = doc("materiales", kCodigo);
            QVERIFY(m);
            QCOMPARE(m->value(S("cantidad")).toDouble(), kInicial + 30 - 12.5);
            double suma = 0;
            int cuantos = 0;
            for (const DocumentSnapshot& d : leer("movimientos")) {
                if (d.data.value(S("codigo")).toString() != kCodigo) continue;
                const double c = d.data.value(S("cantidad")).toDouble();
                suma += d.data.value(S("tipo")).toString() == QLatin1String("IN") ? c : -c;
                ++cuantos;
            }
            QCOMPARE(cuantos, 3);
            QCOMPARE(suma, m->value(S("cantidad")).toDouble());
        }
    }

    // Two shift saves for one machine and shift: both records are kept, each once, each with
    // its own figures and the machine and shift it was saved for.
    void dosTurnosDeUnaMaquina() {
        for (int vuelta = 0; vuelta < 3; ++vuelta) {
            init();
            Maquina m;
            m.nombre = kMaquina;
            m.enUso = true;
            m.usoOrden = S("100");
            QVERIFY(poner("maquinas", kMaquina, Nube::_maqMap(m)));
            aLaVez({S("turno"), S("500")}, {S("turno"), S("700")});
            if (QTest::currentTestFailed()) return;
            const QList<DocumentSnapshot> docs = leer("produccion");
            QCOMPARE(docs.size(), 2);
            QList<qint64> shots;
            for (const DocumentSnapshot& d : docs) {
                const RegistroProduccion r = Nube::_prodDe(d.data, d.id);
                QCOMPARE(r.maquina, kMaquina);
                QCOMPARE(r.orden, S("100"));
                QCOMPARE(r.turno, S("1st"));
                shots << r.shots;
            }
            std::sort(shots.begin(), shots.end());
            QCOMPARE(shots, (QList<qint64>{500, 700}));
        }
    }

    // Mark in use of one idle machine on both devices: one run is loaded, its order is the one
    // order stored, running on the machine, and the other device's user is told.
    void marcarEnUsoEnAmbos() {
        for (int vuelta = 0; vuelta < 3; ++vuelta) {
            init();
            Maquina m;
            m.nombre = kMaquina;
            QVERIFY(poner("maquinas", kMaquina, Nube::_maqMap(m)));
            QList<QStringList> avisos;
            const QString como = vuelta < 2 ? S("enuso-sordo") : S("enuso");
            aLaVez({como, S("1")}, {como, S("2")}, &avisos, vuelta == 2 ? 500 : 0);
            if (QTest::currentTestFailed()) return;
            const std::optional<Map> maq = doc("maquinas", kMaquina);
            QVERIFY(maq);
            QVERIFY(maq->value(S("enUso")).toBool());
            const QString corre = maq->value(S("usoOrden")).toString();
            QVERIFY2(corre == S("A-1") || corre == S("A-2"), qPrintable(corre));
            const QList<DocumentSnapshot> ordenes = leer("ordenes");
            QCOMPARE(ordenes.size(), 1);
            const OrdenProduccion o = Nube::_ordenDe(ordenes.first().id, ordenes.first().data);
            QCOMPARE(o.numeroOrden, corre);
            QCOMPARE(o.estado, S("Running"));
            QCOMPARE(o.maquina, kMaquina);
            vistasComoGuardada(*maq);
            // The device whose set-up was not kept is the one told.
            soloElOtroAvisado(avisos, corre == S("A-1") ? 0 : 1);
        }
    }

    // Two orders sent to one idle machine from two devices at once: the machine runs one of
    // them, that one alone is running, and the other device is told (and shows what is stored).
    void enviarDosOrdenesAUnaMaquina() {
        for (int vuelta = 0; vuelta < 3; ++vuelta) {
            init();
            Maquina m;
            m.nombre = kMaquina;
            QVERIFY(poner("maquinas", kMaquina, Nube::_maqMap(m)));
            for (const char* n : {"O-1", "O-2"}) {
                OrdenProduccion o;
                o.id = S("ORD-") + S(n);
                o.numeroOrden = S(n);
                o.estado = S("Pending");
                QVERIFY(poner("ordenes", o.id, Nube::_ordenMap(o)));
            }
            QList<QStringList> avisos;
            // At the same moment, then one device seeing the other's change before it acts.
            const QString como = vuelta < 2 ? S("enviar-sordo") : S("enviar");
            aLaVez({como, S("1")}, {como, S("2")}, &avisos, vuelta == 2 ? 500 : 0);
            if (QTest::currentTestFailed()) return;
            const std::optional<Map> maq = doc("maquinas", kMaquina);
            QVERIFY(maq);
            QVERIFY(maq->value(S("enUso")).toBool());
            const QString corre = maq->value(S("usoOrden")).toString();
            QVERIFY2(corre == S("O-1") || corre == S("O-2"), qPrintable(corre));
            for (const DocumentSnapshot& d : leer("ordenes")) {
                const OrdenProduccion o = Nube::_ordenDe(d.id, d.data);
                QCOMPARE(o.estado, o.numeroOrden == corre ? S("Running") : S("Pending"));
                QCOMPARE(o.maquina, o.numeroOrden == corre ? kMaquina : QString());
            }
            vistasComoGuardada(*maq);
            soloElOtroAvisado(avisos, corre == S("O-1") ? 0 : 1);
        }
    }

    // An order completed on one device while another releases its machine, both with a
    // leftover: one of the two is stored whole, the other not at all, and the leftover is
    // back in stock once.
    void completarYLiberar() {
        for (int vuelta = 0; vuelta < 4; ++vuelta) {
            init();
            QVERIFY(poner("materiales", kCodigo,
                          Map{{S("codigo"), kCodigo}, {S("nombre"), S("PP")}, {S("grado"), S("H")},
                              {S("cantidad"), Value(kInicial)}}));
            Maquina m;
            m.nombre = kMaquina;
            m.enUso = true;
            m.usoOrden = kOrden;
            m.usoMaterial = S("PP H");
            m.usoMaterialCodigo = kCodigo;
            m.operadorActual = S("Ana");
            QVERIFY(poner("maquinas", kMaquina, Nube::_maqMap(m)));
            OrdenProduccion o;
            o.id = S("ORD-100");
            o.numeroOrden = kOrden;
            o.maquina = kMaquina;
            o.materialCodigo = kCodigo;
            o.estado = S("Running");
            QVERIFY(poner("ordenes", o.id, Nube::_ordenMap(o)));
            // The 10 lb at the machine that the release offers back.
            QVERIFY(poner("movimientos", S("salida"),
                          Map{{S("fechaHora"), S("2024-03-05T08:00:00.000")}, {S("codigo"), kCodigo},
                              {S("tipo"), S("OUT")}, {S("cantidad"), Value(10.0)}, {S("maquina"), kMaquina},
                              {S("orden"), kOrden}}));
            QList<QStringList> avisos;
            // At once, then the release after the completion, then the completion after the release.
            const QStringList completar{S("completar"), S("10")}, liberar{S("liberar"), S("0")};
            if (vuelta < 2) aLaVez({S("completar-sordo"), S("10")}, {S("liberar-sordo"), S("0")}, &avisos);
            else if (vuelta == 2) aLaVez(completar, liberar, &avisos, 500);
            else aLaVez(liberar, completar, &avisos, 500);
            if (QTest::currentTestFailed()) return;
            if (vuelta == 3) std::swap(avisos[0], avisos[1]);

            const std::optional<Map> maq = doc("maquinas", kMaquina);
            QVERIFY(maq);
            QVERIFY(!maq->value(S("enUso")).toBool());
            QCOMPARE(maq->value(S("usoOrden")).toString(), QString());
            QCOMPARE(maq->value(S("operadorActual")).toString(), QString());
            vistasComoGuardada(*maq);
            const OrdenProduccion guardada = Nube::_ordenDe(o.id, *doc("ordenes", o.id));
            const bool completada = guardada.estado == S("Completed");
            const QList<Map> eventos = donde("eventosMaquina", "evento", S("liberacion"));
            const int liberaciones = int(eventos.size());
            const bool liberada = liberaciones == 1;
            // A release is of the machine's run, never of a machine found idle.
            if (liberada) QCOMPARE(eventos.first().value(S("orden")).toString(), kOrden);
            QVERIFY2(completada || guardada.estado == S("Pending"), qPrintable(guardada.estado));
            QVERIFY(liberaciones <= 1);
            QVERIFY(completada || liberada);
            QCOMPARE(guardada.completadaPor.isEmpty(), !completada);
            QCOMPARE(donde("eventosOperador", "evento", S("fin")).size(), 1);
            // Each stored action returned its leftover once: the release, then the completion
            // of the order it left pending, return it twice.
            const int veces = completada && liberada ? 2 : 1;
            const QList<Map> devuelto = donde("movimientos", "tipo", S("IN"));
            QCOMPARE(devuelto.size(), veces);
            for (const Map& mov : devuelto) {
                QCOMPARE(mov.value(S("codigo")).toString(), kCodigo);
                QCOMPARE(mov.value(S("orden")).toString(), kOrden);
                QCOMPARE(mov.value(S("cantidad")).toDouble(), 10.0);
            }
            QCOMPARE(doc("materiales", kCodigo)->value(S("cantidad")).toDouble(), kInicial + 10 * veces);
            // One action alone was stored: the other device's user was told. Both stored: one
            // after the other, untold.
            if (veces == 2) {
                QVERIFY(avisos.at(0).isEmpty() && avisos.at(1).isEmpty());
            } else {
                QVERIFY(!avisos.at(completada ? 1 : 0).isEmpty());
                QVERIFY(avisos.at(completada ? 0 : 1).isEmpty());
            }
        }
    }

    // A user deleted on one device while another changes the user's role or password: the
    // user stays deleted, and an edit that came too late is told.
    void borrarYEditarUsuario() {
        for (int vuelta = 0; vuelta < 4; ++vuelta) {
            init();
            Usuario u;
            u.nombre = kUsuario;
            u.contrasena = S("k");
            u.rol = S("Operator");
            QVERIFY(poner("usuarios", kUsuario, Nube::_usuarioMap(u)));
            QList<QStringList> avisos;
            // At once, then the edit after the deletion, then the deletion after the edit.
            const QStringList borrar{S("borrar"), S("0")}, editar{vuelta % 2 ? S("clave") : S("rol"), S("0")};
            if (vuelta < 2) aLaVez(borrar, editar, &avisos);
            else if (vuelta == 2) aLaVez(borrar, editar, &avisos, 500);
            else aLaVez(editar, borrar, &avisos, 500);
            if (QTest::currentTestFailed()) return;
            if (vuelta == 3) std::swap(avisos[0], avisos[1]);
            QVERIFY(!doc("usuarios", kUsuario));
            QVERIFY(leer("usuarios").isEmpty());
            QVERIFY(avisos.at(0).isEmpty());
            // An edit of a user it has seen deleted is refused and told.
            if (vuelta == 2) QCOMPARE(avisos.at(1), QStringList{S("That user no longer exists")});
            if (vuelta == 3) QVERIFY(avisos.at(1).isEmpty());
        }
    }
};

int main(int argc, char** argv) {
    QApplication aplicacion(argc, argv);
    const QStringList args = aplicacion.arguments();
    if (args.size() > 1 && args[1] == QLatin1String("--dispositivo")) return dispositivo(args);
    int status = 0;
    {
        TestDosDispositivos t(Backend::Sqlite);
        status |= QTest::qExec(&t, argc, argv);
    }
    if (pgUri().isEmpty()) {
        std::fprintf(stderr, "PostgreSQL cases skipped: DRAVONT_TEST_PG_URI is not set\n");
        return status;
    }
    {
        TestDosDispositivos t(Backend::Postgres);
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_dosdispositivos.moc"
