#include <cloud/nube.h>
#include <cloud/sync.h>

#include <model/cambios.h>
#include <model/listas.h>
#include <model/reloj.h>

#include <docstore/store.h>
#include <services/registry.h>
#include <services/storeservice.h>

#include <comun/proxy.h>
#include <comun/registros.h>

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QUrl>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <chrono>

using namespace docstore;
using namespace std::chrono_literals;

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }
QString pgUri() { return qEnvironmentVariable("DRAVONT_TEST_PG_URI"); }

struct ServicioPrueba final : services::DocumentStoreService {
    std::shared_ptr<Store> s;
    std::shared_ptr<Store> store() const override { return s; }
};

std::shared_ptr<Store> abrir(Backend b, const QString& lugar) {
    OpenResult r = QCoro::waitFor(Store::open(StoreOptions{b, lugar}));
    if (!r.store) qWarning() << r.error;
    return r.store;
}

void registrar(std::shared_ptr<Store> s) {
    auto servicio = std::make_shared<ServicioPrueba>();
    servicio->s = std::move(s);
    services::registry().registerDocumentStore(servicio);
}

Map material(const QString& codigo, double cantidad) {
    return Map{{S("codigo"), codigo}, {S("nombre"), S("PP")}, {S("grado"), S("H")}, {S("cantidad"), Value(cantidad)}};
}

Map movimiento(const QString& codigo, const QString& fecha) {
    return Map{{S("fechaHora"), fecha}, {S("codigo"), codigo}, {S("tipo"), S("OUT")}, {S("cantidad"), Value(5.0)}};
}

// The writes of one store, in call order.
struct Grabadora {
    QList<WriteRecord> escrituras;
    void conectar(Store& s) {
        s.setWriteObserver([this](const WriteRecord& w) { escrituras.append(w); });
    }
    QStringList ids() const {
        QStringList r;
        for (const auto& w : escrituras) r << (w.kind == WriteKind::Delete ? S("-") : S("+")) + w.ref.id();
        return r;
    }
};

} // namespace

// Every case runs against each backend.
class TestSync : public QObject {
    Q_OBJECT
public:
    explicit TestSync(Backend b) : m_backend(b) {}

private:
    Backend m_backend;
    QTemporaryDir m_dir;
    std::shared_ptr<Store> m_store; // this device
    std::shared_ptr<Store> m_otro;  // a second device on the same file or server
    Grabadora m_grab;

    QString lugar() const { return m_backend == Backend::Sqlite ? m_dir.filePath(S("s.sqlite")) : pgUri(); }
    QString col(const char* nombre) const { return *Nube::col(S(nombre)); }
    Error poner(Store& s, const char* c, const QString& id, const Map& m) {
        return QCoro::waitFor(s.set(Store::doc(col(c), id), m));
    }
    QList<DocumentSnapshot> leer(const char* c) {
        return QCoro::waitFor(m_store->get(Query(col(c)), Source::Server)).docs;
    }
    void cargar() { QCoro::waitFor(Nube::cargarTodo()); }
    // Opens the listeners, counting their calls in `cambios`, and waits for the ten first
    // snapshots; a photo load still under way tells its end too, so the photos listener's first
    // snapshot has come before anything is changed after this.
    void escucharContando(int& cambios) {
        const int aun = cargandoFotos ? 1 : 0;
        Nube::escuchar([&cambios] { ++cambios; });
        QTRY_VERIFY(cambios >= 10 + aun);
    }
    // Runs f on a connection of other software to the same file or server (or to `donde`, a
    // file or server URI), outside the store.
    template <typename F> bool conCrudo(F f, const QString& donde = {}) {
        const QString nombre = S("crudo");
        bool ok = false;
        {
            QSqlDatabase db;
            if (m_backend == Backend::Sqlite) {
                db = QSqlDatabase::addDatabase(S("QSQLITE"), nombre);
                db.setDatabaseName(donde.isEmpty() ? lugar() : donde);
            } else {
                const QUrl u(donde.isEmpty() ? pgUri() : donde);
                db = QSqlDatabase::addDatabase(S("QPSQL"), nombre);
                db.setHostName(u.host());
                db.setPort(u.port(5432));
                db.setUserName(u.userName());
                db.setPassword(u.password());
                db.setDatabaseName(u.path().mid(1));
            }
            if (db.open()) ok = f(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(nombre);
        return ok;
    }
    // A row as other software (or an older program) wrote it, straight into the tables.
    bool escribirCrudo(const char* c, const QString& id, const QString& json) {
        return conCrudo([&](QSqlDatabase& db) {
            QSqlQuery q(db);
            q.prepare(S("INSERT INTO docstore_documents (collection, id, data, rev, deleted) VALUES (?, ?, ?, "
                        "(SELECT COALESCE(MAX(rev), 0) + 1 FROM docstore_documents), 0)"));
            q.addBindValue(col(c));
            q.addBindValue(id);
            q.addBindValue(json);
            const bool ok = q.exec();
            if (!ok) qWarning() << q.lastError().text();
            return ok;
        });
    }
    bool sqlCrudo(const QStringList& sentencias, const QString& donde = {}) {
        return conCrudo(
            [&](QSqlDatabase& db) {
                QSqlQuery q(db);
                for (const QString& sql : sentencias)
                    if (!q.exec(sql)) {
                        qWarning() << q.lastError().text();
                        return false;
                    }
                return true;
            },
            donde);
    }
    // A store of this case alone: a new file, or a new database on the server (whose name goes
    // to `base`), so that changing its tables meets no other test.
    std::shared_ptr<Store> almacenPropio(QString* donde, QString* base) {
        const QString nombre = S("propio_") + QUuid::createUuid().toString(QUuid::Id128);
        if (m_backend == Backend::Sqlite) {
            *donde = m_dir.filePath(nombre + S(".sqlite"));
        } else {
            if (!sqlCrudo({S("CREATE DATABASE ") + nombre})) return nullptr;
            *base = nombre;
            QUrl u(pgUri());
            u.setPath(S("/") + nombre);
            *donde = u.toString();
        }
        return abrir(m_backend, *donde);
    }
    // The database at `donde` refuses every write to this company's collection (as a full disk
    // does), until the returned statements lift it.
    QStringList negarEscrituras(const char* c, const QString& donde) {
        const QString ruta = col(c);
        const QString nombre = S("negar_") + empresaIdActual;
        if (m_backend == Backend::Sqlite) {
            if (!sqlCrudo({S("CREATE TRIGGER %1 BEFORE INSERT ON docstore_documents WHEN NEW.collection = '%2' "
                             "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                               .arg(nombre, ruta)},
                          donde))
                return {};
            return {S("DROP TRIGGER %1").arg(nombre)};
        }
        if (!sqlCrudo({S("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
                         "'could not extend file: No space left on device'; END $$")
                           .arg(nombre),
                       S("CREATE TRIGGER %1 BEFORE INSERT OR UPDATE ON docstore_documents FOR EACH ROW WHEN "
                         "(NEW.collection = '%2') EXECUTE FUNCTION %1()")
                           .arg(nombre, ruta)},
                      donde))
            return {};
        return {S("DROP TRIGGER %1 ON docstore_documents").arg(nombre), S("DROP FUNCTION %1()").arg(nombre)};
    }

private Q_SLOTS:
    void initTestCase() {
        if (m_backend == Backend::Postgres && pgUri().isEmpty()) QSKIP("DRAVONT_TEST_PG_URI is not set");
        services::DeploymentSettings d;
        d.adminInitialPassword = S("1111");
        d.superAdminInitialPassword = S("2222");
        services::registry().setDeployment(d);
        m_store = abrir(m_backend, lugar());
        m_otro = abrir(m_backend, lugar());
        // With the server named, a failure to use it fails the run.
        QVERIFY(m_store);
        QVERIFY(m_otro);
        m_grab.conectar(*m_store);
    }
    void init() {
        reiniciarNube();
        reiniciarModelo();
        reloj::reiniciarReloj();
        registrar(m_store);
        empresaIdActual = QUuid::createUuid().toString(QUuid::Id128); // a fresh company per case
        m_grab.escrituras.clear();
        Nube::_antesDeLeerPrueba = nullptr;
    }
    void cleanup() {
        reiniciarNube();
        reloj::reiniciarReloj();
        Nube::_antesDeLeerPrueba = nullptr;
    }
    void cleanupTestCase() {
        reiniciarNube();
        services::registry().registerDocumentStore(nullptr);
        m_store.reset();
        m_otro.reset();
    }

    // ---- full load ----

    void cargaSiembraUsuariosEnEmpresaVacia() {
        const auto antes = listaUsuarios;
        cargar();
        QVERIFY2(nubeLista, qPrintable(nubeError));
        QCOMPARE(m_grab.ids(), (QStringList{S("+admin"), S("+vemrik")}));
        const auto docs = leer("usuarios");
        QCOMPARE(docs.size(), 2);
        QCOMPARE(docs[0].data.keys(), (QStringList{S("nombre"), S("contrasena"), S("rol"), S("idioma"), S("ultimaMaquina")}));
        QCOMPARE(listaUsuarios, antes);
    }

    // Stored users that cannot be read (an array in each) are still there: the built-in accounts
    // are not written over them; the store names them, and they can be deleted or overwritten.
    void cargaNoSiembraSobreUsuariosIlegibles() {
        const QString ilegible = S("{\"nombre\":\"%1\",\"contrasena\":\"$argon2id$propia\",\"turnos\":[1,2]}");
        QVERIFY(escribirCrudo("usuarios", S("admin"), ilegible.arg(S("admin"))));
        QVERIFY(escribirCrudo("usuarios", S("ana"), ilegible.arg(S("ana"))));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(S("2 stored document\\(s\\) of .*/usuarios cannot be read and were "
                                                  "left out: admin, ana")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(S("No stored user can be read")));
        cargar();
        QVERIFY2(nubeLista, qPrintable(nubeError));
        QCOMPARE(m_grab.escrituras.size(), 0);
        QueryResult r = QCoro::waitFor(m_store->get(Query(col("usuarios")), Source::Server));
        QVERIFY(r.error.ok());
        QVERIFY(r.docs.isEmpty());
        QCOMPARE(r.unreadableIds, (QStringList{S("admin"), S("ana")}));

        QVERIFY(QCoro::waitFor(m_store->remove(Store::doc(col("usuarios"), S("ana")))).ok());
        QVERIFY(poner(*m_store, "usuarios", S("admin"), {{S("nombre"), S("admin")}, {S("rol"), S("Admin")}}).ok());
        r = QCoro::waitFor(m_store->get(Query(col("usuarios")), Source::Server));
        QVERIFY(r.unreadableIds.isEmpty());
        QCOMPARE(r.docs.size(), 1);
        QCOMPARE(r.docs[0].id, S("admin"));
    }

    // A store file with damaged pages: the load fails with the reason the sign-in screen shows
    // under its offline notice, and nothing (not the built-in accounts) is written into it.
    void cargaDeArchivoDanado() {
        if (m_backend != Backend::Sqlite) QSKIP("the embedded file only");
        const QString archivo = m_dir.filePath(S("danado.sqlite"));
        {
            std::shared_ptr<Store> s = abrir(Backend::Sqlite, archivo);
            QVERIFY(s);
            WriteBatch b = s->batch();
            for (int i = 0; i < 400; ++i)
                b.set(Store::doc(col("materiales"), QString::number(i)), material(QString(200, QLatin1Char('A')), i));
            WriteHandle h = b.commit();
            QVERIFY(QCoro::waitFor(h).ok());
        }
        QFile f(archivo);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 4096 * 20);
        f.seek(4096 * 10);
        f.write(QByteArray(4096, '\x5a'));
        f.close();
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray antes = f.readAll();
        f.close();
        {
            std::shared_ptr<Store> s = abrir(Backend::Sqlite, archivo);
            QVERIFY(s);
            Grabadora grab;
            grab.conectar(*s);
            registrar(s);
            cargar();
            QVERIFY(!nubeLista);
            QVERIFY2(nubeError.contains(S("is damaged")), qPrintable(nubeError));
            QVERIFY(grab.escrituras.isEmpty());
            registrar(m_store);
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == antes);
    }

    void cargaLlenaYOrdena() {
        QVERIFY(poner(*m_otro, "usuarios", S("ana"), {{S("nombre"), S("ana")}, {S("rol"), S("Editor")}}).ok());
        QVERIFY(poner(*m_otro, "materiales", S("B"), material(S("B"), 1)).ok());
        QVERIFY(poner(*m_otro, "materiales", S("A"), material(S("A"), 2)).ok());
        QVERIFY(poner(*m_otro, "movimientos", S("m1"), movimiento(S("A"), S("2025-01-01T08:00:00.000"))).ok());
        QVERIFY(poner(*m_otro, "movimientos", S("m2"), movimiento(S("A"), S("2025-03-01T08:00:00.000"))).ok());
        QVERIFY(poner(*m_otro, "ordenes", S("o1"), {{S("numeroOrden"), S("1")}, {S("fechaCreacion"), QString()}}).ok());
        QVERIFY(poner(*m_otro, "ordenes", S("o2"), {{S("numeroOrden"), S("2")}, {S("fechaCreacion"), S("2025-01-01T00:00:00.000")}}).ok());
        QVERIFY(poner(*m_otro, "produccion", S("p1"), {{S("maquina"), S("M1")}, {S("fechaHora"), S("2025-01-01T00:00:00.000")}}).ok());
        cargar();
        QVERIFY2(nubeLista, qPrintable(nubeError));
        QCOMPARE(m_grab.escrituras.size(), 0); // the company has users: nothing seeded
        QCOMPARE(listaUsuarios.size(), 1);
        QCOMPARE(materiales.size(), 2);
        QCOMPARE(materiales[0]->codigo, S("A")); // as the store delivers: ascending id
        QCOMPARE(movimientos[0]->fechaHora > movimientos[1]->fechaHora, true);
        QCOMPARE(listaOrdenes[0]->id, S("o2")); // an empty creation time sorts last
        QCOMPARE(listaOrdenes[1]->id, S("o1"));
        QCOMPARE(produccion[0]->docId, S("p1"));

        // A second load keeps the record objects of ids still there.
        const auto a = materiales[0];
        QVERIFY(poner(*m_otro, "materiales", S("A"), material(S("A"), 9)).ok());
        cargar();
        QCOMPARE(materiales[0].get(), a.get());
        QCOMPARE(a->cantidad, 9.0);
    }

    // A full load over records that screens hold: a record of a document deleted elsewhere is
    // known as removed and never written back; a held record keeps its photos until the photo
    // documents say otherwise; a record a screen inserted for an id already listed is not kept
    // beside it.
    void cargaSobreRegistrosRetenidos() {
        QVERIFY(poner(*m_otro, "materiales", S("A"), material(S("A"), 1)).ok());
        QVERIFY(poner(*m_otro, "materiales", S("B"), material(S("B"), 2)).ok());
        QVERIFY(poner(*m_otro, "produccion", S("p1"), {{S("maquina"), S("M1")}, {S("fechaHora"), S("2025-01-01T00:00:00.000")}}).ok());
        cargar();
        QVERIFY2(nubeLista, qPrintable(nubeError));
        QTRY_VERIFY(fotosRecibidas);
        const auto a = materiales[0], b = materiales[1];
        a->fotos = std::make_shared<QList<QByteArray>>(QList<QByteArray>{QByteArray("foto")});
        const ListaFotos fotosDeA = a->fotos;
        auto propio = std::make_shared<RegistroProduccion>(*produccion[0]); // saved here, then listed again
        produccion.prepend(propio);

        QVERIFY(!QCoro::waitFor(m_otro->remove(Store::doc(col("materiales"), S("B")))));
        cargar();
        QVERIFY2(nubeLista, qPrintable(nubeError));
        QCOMPARE(materiales.size(), 1);
        QVERIFY(Nube::_retirado(b.get()));
        m_grab.escrituras.clear();
        Nube::guardarMaterial(*b);
        QVERIFY(m_grab.escrituras.isEmpty());
        QCOMPARE(materiales[0].get(), a.get());
        QCOMPARE(a->fotos, fotosDeA);
        QCOMPARE(produccion.size(), 1);
    }

    // The same on the live path: a record a screen inserts for a production document that the
    // listener has already brought in is dropped at the next change of the list.
    void registroPropioYaTraidoPorElListener() {
        QVERIFY(poner(*m_otro, "produccion", S("p1"), {{S("maquina"), S("M1")}, {S("fechaHora"), S("2025-01-01T00:00:00.000")}}).ok());
        int cambios = 0;
        Nube::escuchar([&] { ++cambios; });
        QTRY_VERIFY(cambios >= 10);
        QCOMPARE(produccion.size(), 1);
        const auto traido = produccion[0];
        auto propio = std::make_shared<RegistroProduccion>(*traido);
        produccion.prepend(propio);
        QVERIFY(poner(*m_otro, "produccion", S("p2"), {{S("maquina"), S("M2")}, {S("fechaHora"), S("2025-02-01T00:00:00.000")}}).ok());
        QTRY_VERIFY(!produccion.isEmpty() && produccion[0]->docId == S("p2"));
        QCOMPARE(produccion.size(), 2);
        QCOMPARE(produccion[1].get(), traido.get());
    }

    void cargaGrandeEnOrden() {
        // Enough movements to be decoded in several slices; three share each instant.
        const int n = 9000;
        WriteBatch b = m_otro->batch();
        for (int i = 0; i < n; ++i) {
            const QString fecha = escribirIso(FechaHora::desdeMicros(1700000000000000LL + qint64(i % 3000) * 1000000));
            b.set(Store::doc(col("movimientos"), QStringLiteral("m%1").arg(i, 5, 10, QChar(u'0'))), movimiento(S("A"), fecha));
        }
        QVERIFY(QCoro::waitFor(b.commit()).ok());
        cargar();
        QVERIFY2(nubeLista, qPrintable(nubeError));
        QCOMPARE(movimientos.size(), qsizetype(n));
        QSet<QString> vistos;
        for (qsizetype i = 1; i < movimientos.size(); ++i)
            QVERIFY(movimientos[i - 1]->fechaHora >= movimientos[i]->fechaHora);
        for (const auto& m : movimientos) vistos.insert(escribirIso(m->fechaHora));
        QCOMPARE(vistos.size(), qsizetype(3000));
        QCOMPARE(movimientos.first()->fechaHora, FechaHora::desdeMicros(1700000000000000LL + 2999LL * 1000000));
        QTRY_VERIFY(!cargandoFotos); // the background photo load ends within this case
    }

    void cargaFallidaLuegoInstantanea() {
        services::registry().registerDocumentStore(nullptr);
        cargar();
        QVERIFY(!nubeLista);
        QVERIFY(!nubeError.isEmpty());
        const QString error = nubeError;
        registrar(m_store);
        int llamadas = 0;
        Nube::escuchar([&] { ++llamadas; });
        QTRY_VERIFY(nubeLista);
        QTRY_COMPARE(llamadas, 10);
        QCOMPARE(nubeError, error);

        empresaIdActual.clear();
        cargar();
        QVERIFY(!nubeLista);
        QCOMPARE(nubeError, S("No company is set on this device."));
    }

    // ---- write policy ----

    void nadaSeEnviaAntesDeQueRespondaLaNube() {
        auto m = std::make_shared<MaterialDravont>();
        m->codigo = S("X-1");
        materiales.append(m);
        Nube::guardarMaterial(*m);
        Nube::guardarMovimiento(Movimiento{});
        Nube::sincronizarFotos(S("mat"), S("X-1"), {QByteArray("jpg")});
        QCOMPARE(QCoro::waitFor(Nube::guardarProduccionVerificado(std::make_shared<RegistroProduccion>())), false);
        cargar();
        QVERIFY(nubeLista);
        QCOMPARE(m_grab.ids(), (QStringList{S("+admin"), S("+vemrik")})); // only the seeding
        QVERIFY(leer("materiales").isEmpty());
        m_grab.escrituras.clear();
        auto otra = std::make_shared<MaterialDravont>();
        otra->codigo = S("X-1");
        Nube::guardarMaterial(*otra); // written again: now it is sent
        QCOMPARE(m_grab.ids(), QStringList{S("+X-1")});
    }

    // ---- listeners ----

    // Without a store or a company there is nothing to listen to: listening starts only once
    // the listeners really open.
    void escucharSinAlmacenNiEmpresa() {
        services::registry().registerDocumentStore(nullptr);
        int llamadas = 0;
        Nube::escuchar([&] { ++llamadas; });
        QVERIFY(!escuchando);
        QVERIFY(Nube::_subs.isEmpty());
        registrar(m_store);
        const QString empresa = empresaIdActual;
        empresaIdActual.clear();
        Nube::escuchar([&] { ++llamadas; });
        QVERIFY(!escuchando);
        QVERIFY(Nube::_subs.isEmpty());
        empresaIdActual = empresa;
        Nube::escuchar([&] { ++llamadas; });
        QVERIFY(escuchando);
        QCOMPARE(Nube::_subs.size(), 10);
        QTRY_COMPARE(llamadas, 10);
    }

    // A photo load begun for one company and answered after the sync started over for another
    // leaves nothing: no photos, no call of the new callback.
    void fotosDeOtraEmpresaNoLlegan() {
        QCoro::Task<> fotos = Nube::_cargarFotosEnFondo(); // reads, then waits
        reiniciarNube();
        empresaIdActual = QUuid::createUuid().toString(QUuid::Id128);
        int llamadas = 0;
        alCambiar = [&] { ++llamadas; };
        QCoro::waitFor(std::move(fotos));
        alCambiar = nullptr;
        QCOMPARE(llamadas, 0);
        QVERIFY(!fotosRecibidas);
        QVERIFY(!cargandoFotos);
    }

    void escucharDosVecesYDejar() {
        int primero = 0, segundo = 0;
        Nube::escuchar([&] { ++primero; });
        QCOMPARE(Nube::_subs.size(), 10);
        QVERIFY(escuchando);
        QTRY_COMPARE(primero, 10);
        Nube::escuchar([&] { ++segundo; });
        QCOMPARE(Nube::_subs.size(), 10);
        QVERIFY(poner(*m_otro, "materiales", S("A"), material(S("A"), 1)).ok());
        QTRY_COMPARE(segundo, 1);
        QCOMPARE(primero, 10);
        // An empty users collection leaves the built-in accounts in place.
        QCOMPARE(listaUsuarios.size(), 2);

        Nube::dejarDeEscuchar();
        QVERIFY(!escuchando);
        QVERIFY(!alCambiar);
        QVERIFY(Nube::_subs.isEmpty());
        int tercero = 0;
        Nube::escuchar([&] { ++tercero; });
        QCOMPARE(Nube::_subs.size(), 10);
        QTRY_COMPARE(tercero, 10);
        QCOMPARE(segundo, 1);
    }

    void cambioDeOtroDispositivoEnSuSitio() {
        QVERIFY(poner(*m_otro, "materiales", S("A"), material(S("A"), 10)).ok());
        QVERIFY(poner(*m_otro, "materiales", S("B"), material(S("B"), 20)).ok());
        QVERIFY(poner(*m_otro, "movimientos", S("m1"), movimiento(S("A"), S("2025-01-01T08:00:00.000"))).ok());
        cargar();
        int cambios = 0;
        escucharContando(cambios);
        if (QTest::currentTestFailed()) return;
        const auto a = materiales[0], b = materiales[1];
        const auto m1 = movimientos[0];
        a->fotos->append(QByteArray("foto local"));

        // Another device changes A's stock; this one edits A's location from a screen.
        QVERIFY(poner(*m_otro, "materiales", S("A"), material(S("A"), 3)).ok());
        QTRY_COMPARE(a->cantidad, 3.0);
        QCOMPARE(materiales[0].get(), a.get());
        QCOMPARE(materiales[1].get(), b.get());
        QCOMPARE(a->fotos->size(), 1); // the photos stay on the record
        a->ubicacion = S("R-2");
        Nube::guardarMaterial(*a);
        QTRY_COMPARE(leer("materiales")[0].data.value(S("ubicacion")).toString(), S("R-2"));
        QCOMPARE(leer("materiales")[0].data.value(S("cantidad")).toDouble(), 3.0);

        // A new movement elsewhere goes to the head; the others stay the same objects.
        QVERIFY(poner(*m_otro, "movimientos", S("m2"), movimiento(S("B"), S("2025-05-01T08:00:00.000"))).ok());
        QTRY_COMPARE(movimientos.size(), 2);
        QCOMPARE(movimientos[0]->codigo, S("B"));
        QCOMPARE(movimientos[1].get(), m1.get());

        // B deleted elsewhere: it leaves the list and a screen holding it cannot write it back.
        QVERIFY(!QCoro::waitFor(m_otro->remove(Store::doc(col("materiales"), S("B")))));
        QTRY_COMPARE(materiales.size(), 1);
        m_grab.escrituras.clear();
        b->cantidad = 99;
        Nube::guardarMaterial(*b);
        QVERIFY(m_grab.escrituras.isEmpty());
        QVERIFY(Nube::_retirado(b.get()));
    }

    // The live refills tell the screens what they changed (cambios.h): a material changed in
    // place, a movement put in, a material taken out, an order changed; a movement a screen put
    // in whose document then replaced it, and a full load, are told as changes not known.
    void cambiosLlegadosSeAnotan() {
        QVERIFY(poner(*m_otro, "materiales", S("A"), material(S("A"), 10)).ok());
        QVERIFY(poner(*m_otro, "materiales", S("B"), material(S("B"), 20)).ok());
        QVERIFY(
            poner(*m_otro, "movimientos", S("m1"), movimiento(S("A"), S("2025-01-01T08:00:00.000"))).ok());
        OrdenProduccion orden;
        orden.id = S("ORD-1");
        orden.numeroOrden = S("100");
        QVERIFY(poner(*m_otro, "ordenes", orden.id, Nube::_ordenMap(orden)).ok());
        cargar();
        int cambios = 0;
        escucharContando(cambios);
        if (QTest::currentTestFailed()) return;
        const auto a = materiales[0], b = materiales[1];
        const auto o = listaOrdenes[0];

        quint64 marca = cambiosMateriales.marca();
        QVERIFY(poner(*m_otro, "materiales", S("A"), material(S("A"), 3)).ok());
        QTRY_COMPARE(a->cantidad, 3.0);
        auto c = cambiosMateriales.desde(marca, 2, 2);
        QVERIFY(c && c->mismosSitios && c->quitados.empty());
        QCOMPARE(c->cambiados, std::vector<std::shared_ptr<MaterialDravont>>{a});

        const quint64 marcaMovs = cambiosMovimientos.marca();
        QVERIFY(
            poner(*m_otro, "movimientos", S("m2"), movimiento(S("B"), S("2025-05-01T08:00:00.000"))).ok());
        QTRY_COMPARE(movimientos.size(), 2);
        auto cm = cambiosMovimientos.desde(marcaMovs, 1, 2);
        QVERIFY(cm && !cm->mismosSitios);
        QCOMPARE(cm->cambiados, std::vector<std::shared_ptr<Movimiento>>{movimientos[0]});

        QVERIFY(!QCoro::waitFor(m_otro->remove(Store::doc(col("materiales"), S("B")))));
        QTRY_COMPARE(materiales.size(), 1);
        c = cambiosMateriales.desde(marca, 2, 1);
        QVERIFY(c && !c->mismosSitios);
        QCOMPARE(c->cambiados, std::vector<std::shared_ptr<MaterialDravont>>{a});
        QCOMPARE(c->quitados, std::vector<std::shared_ptr<MaterialDravont>>{b});

        const quint64 marcaOrdenes = cambiosOrdenes.marca();
        orden.cliente = S("Acme");
        QVERIFY(poner(*m_otro, "ordenes", orden.id, Nube::_ordenMap(orden)).ok());
        QTRY_COMPARE(o->cliente, S("Acme"));
        const auto co = cambiosOrdenes.desde(marcaOrdenes, 1, 1);
        QVERIFY(co && co->mismosSitios);
        QCOMPARE(co->cambiados, std::vector<std::shared_ptr<OrdenProduccion>>{o});

        // A movement put in by a screen, then its document: the refill drops the screen's record.
        auto propio =
            std::make_shared<Movimiento>(Nube::_movDe(movimiento(S("A"), S("2025-06-01T08:00:00.000"))));
        movimientos.insert(0, propio);
        const quint64 trasPoner = cambiosMovimientos.marca();
        Nube::guardarMovimiento(*propio);
        QTRY_VERIFY(cambiosMovimientos.marca() != trasPoner);
        QTRY_COMPARE(movimientos.size(), 3);
        QVERIFY(!cambiosMovimientos.desde(trasPoner, 3, 3));

        marca = cambiosMateriales.marca();
        cargar();
        QVERIFY(!cambiosMateriales.desde(marca, 1, 1));
        QVERIFY(cambiosMateriales.desde(cambiosMateriales.marca(), 1, 1));
    }

    // What another device changes between the full load's reads and the listeners' start
    // reaches the lists (the listeners go on from the load's reads); records no change touched
    // stay the same objects.
    void cambiosEntreLaCargaYLosListeners() {
        QVERIFY(poner(*m_otro, "materiales", S("A"), material(S("A"), 10)).ok());
        QVERIFY(poner(*m_otro, "materiales", S("B"), material(S("B"), 20)).ok());
        QVERIFY(poner(*m_otro, "movimientos", S("m1"), movimiento(S("A"), S("2025-01-01T08:00:00.000"))).ok());
        QVERIFY(poner(*m_otro, "movimientos", S("m2"), movimiento(S("B"), S("2025-02-01T08:00:00.000"))).ok());
        cargar();
        QCOMPARE(movimientos.size(), 2);
        const auto m2 = movimientos[0];
        const auto b = materiales[1];
        QVERIFY(poner(*m_otro, "materiales", S("A"), material(S("A"), 3)).ok());
        QVERIFY(!QCoro::waitFor(m_otro->remove(Store::doc(col("movimientos"), S("m1")))));
        QVERIFY(poner(*m_otro, "movimientos", S("m3"), movimiento(S("A"), S("2025-03-01T08:00:00.000"))).ok());
        int cambios = 0;
        Nube::escuchar([&] { ++cambios; });
        QTRY_VERIFY(cambios >= 10);
        QTRY_COMPARE(materiales[0]->cantidad, 3.0);
        QCOMPARE(materiales[1].get(), b.get());
        QTRY_COMPARE(movimientos.size(), 2);
        QCOMPARE(movimientos[0]->codigo, S("A"));
        QCOMPARE(movimientos[1].get(), m2.get());
        // And on: a later change arrives too.
        QVERIFY(!QCoro::waitFor(m_otro->remove(Store::doc(col("movimientos"), S("m2")))));
        QTRY_COMPARE(movimientos.size(), 1);
        QCOMPARE(movimientos[0]->codigo, S("A"));
    }

    // Listeners opened while a load is under way (a screen shown before it ends): what they
    // place after the load asked for its reads stays, also what arrives before the load gets
    // to that list (here while it still places the users, slow with many of them).
    void cambiosDeListenersDuranteLaCarga() {
        QVERIFY(poner(*m_otro, "materiales", S("A"), material(S("A"), 1)).ok());
        QVERIFY(poner(*m_otro, "materiales", S("B"), material(S("B"), 2)).ok());
        WriteBatch usuarios = m_otro->batch();
        for (int i = 0; i < 4000; ++i) {
            const Usuario u = prueba::usuario(S("u%1").arg(i), S("x"), S("Viewer"));
            usuarios.set(Store::doc(col("usuarios"), Nube::_idSeguro(u.nombre)), Nube::_usuarioMap(u));
        }
        QVERIFY(!QCoro::waitFor(usuarios.commit()));
        QCoro::Task<> carga = Nube::cargarTodo();
        int cambios = 0;
        Nube::escuchar([&] { ++cambios; });
        QTRY_VERIFY(cambios >= 10);
        QVERIFY(poner(*m_otro, "materiales", S("C"), material(S("C"), 3)).ok());
        const auto tieneC = [] {
            return std::any_of(materiales.cbegin(), materiales.cend(), [](const auto& m) { return m->codigo == S("C"); });
        };
        QTRY_VERIFY(tieneC());
        QCoro::waitFor(std::move(carga));
        QVERIFY(nubeLista);
        QCOMPARE(materiales.size(), 3);
        QVERIFY(tieneC());
    }

    // A load still reading when the sync starts over for another company (sign-out, company
    // change) leaves nothing of the first company: not in the lists, nor as what the next
    // company's listeners start from.
    void cargaSuperadaNoDejaNada() {
        for (const char* id : {"A", "B", "C"}) QVERIFY(poner(*m_otro, "materiales", S(id), material(S(id), 1)).ok());
        QVERIFY(poner(*m_otro, "movimientos", S("m1"), movimiento(S("A"), S("2025-01-01T08:00:00.000"))).ok());
        QCoro::Task<> primera = Nube::cargarTodo(); // runs to its first read, then waits
        reiniciarNube();
        reiniciarModelo();
        empresaIdActual = QUuid::createUuid().toString(QUuid::Id128);
        QVERIFY(poner(*m_otro, "materiales", S("Z"), material(S("Z"), 9)).ok());
        QCoro::waitFor(std::move(primera));
        QVERIFY(materiales.isEmpty());
        QVERIFY(!nubeLista);
        cargar();
        int cambios = 0;
        Nube::escuchar([&] { ++cambios; });
        QTRY_VERIFY(cambios >= 10);
        QCOMPARE(materiales.size(), 1);
        QCOMPARE(materiales[0]->codigo, S("Z"));
        QVERIFY(movimientos.isEmpty());
    }

    // Two devices at once: this one through the writers, the other sending what the same
    // writers send (the stock difference as an increment, other fields as an update).
    void existenciasDeDosDispositivosCuentanTodas() {
        QVERIFY(poner(*m_otro, "materiales", S("A"), Nube::_matMap(MaterialDravont{S("A"), S("PP"), S("H")})).ok());
        QVERIFY(!QCoro::waitFor(
            m_otro->update(Store::doc(col("materiales"), S("A")), {{S("cantidad"), Value(1000.0)}})));
        const QStringList claves = leer("materiales")[0].data.keys();
        cargar();
        int cambios = 0;
        Nube::escuchar([&] { ++cambios; });
        QTRY_VERIFY(cambios >= 10);
        const auto a = materiales[0];
        QList<WriteHandle> otras;
        for (int i = 0; i < 100; ++i) {
            a->cantidad -= 1; // as a stock-out of 1 lb does
            Nube::guardarMaterial(*a);
            otras << m_otro->update(Store::doc(col("materiales"), S("A")), {{S("cantidad"), Value::increment(-1)}});
            if (i % 10 == 0) QCoreApplication::processEvents(); // snapshots arrive in between
        }
        for (WriteHandle& h : otras) QVERIFY(!QCoro::waitFor(h));
        QTRY_COMPARE(leer("materiales")[0].data.value(S("cantidad")), Value(800.0));
        QTRY_COMPARE(a->cantidad, 800.0);
        QCOMPARE(leer("materiales")[0].data.keys(), claves); // keys, order and kind as before
        QCOMPARE(materiales.size(), 1);
    }

    // A device whose view is behind (offline, or not told yet) takes 50 lb out after another
    // device took 100 out: both count, both movements are stored.
    void salidaConVistaAtrasadaNoPisaOtra() {
        QVERIFY(poner(*m_otro, "materiales", S("A"), Nube::_matMap(MaterialDravont{S("A"), S("PP"), S("H")})).ok());
        QVERIFY(!QCoro::waitFor(
            m_otro->update(Store::doc(col("materiales"), S("A")), {{S("cantidad"), Value(1000.0)}})));
        cargar(); // no listeners: nothing of the other device reaches this one
        const auto a = materiales[0];
        QVERIFY(!QCoro::waitFor(
            m_otro->update(Store::doc(col("materiales"), S("A")), {{S("cantidad"), Value::increment(-100)}})));
        QVERIFY(!QCoro::waitFor(m_otro->add(Store::collection(col("movimientos")),
                                            movimiento(S("A"), S("2025-01-01T08:00:00.000")))
                                    .written));
        a->cantidad -= 50;
        Nube::guardarMaterial(*a);
        Movimiento mov;
        mov.codigo = S("A");
        mov.cantidad = 50;
        Nube::guardarMovimiento(mov);
        QTRY_COMPARE(leer("movimientos").size(), 2);
        QCOMPARE(leer("materiales")[0].data.value(S("cantidad")), Value(850.0));
        QCOMPARE(m_grab.escrituras.last().ref.collectionPath(), col("movimientos"));
        const Map enviado = m_grab.escrituras.at(m_grab.escrituras.size() - 2).data;
        QCOMPARE(enviado.keys(), QStringList{S("cantidad")}); // only what changed
    }

    // Two devices change different fields of one machine: both stay. A machine deleted on the
    // other device (before this one is told) is not written back.
    void camposDistintosDeUnaMaquina() {
        QVERIFY(poner(*m_otro, "maquinas", S("M-1"), Nube::_maqMap(Maquina{S("M-1")})).ok());
        QVERIFY(poner(*m_otro, "maquinas", S("M-2"), Nube::_maqMap(Maquina{S("M-2")})).ok());
        cargar();
        const QStringList claves = leer("maquinas")[0].data.keys();
        QVERIFY(!QCoro::waitFor(m_otro->update(Store::doc(col("maquinas"), S("M-1")), {{S("marca"), S("Engel")}})));
        QVERIFY(!QCoro::waitFor(m_otro->remove(Store::doc(col("maquinas"), S("M-2")))));
        listaMaquinas[0]->notas = S("cambio de boquilla");
        Nube::guardarMaquina(*listaMaquinas[0]);
        listaMaquinas[1]->notas = S("borrada en otro");
        Nube::guardarMaquina(*listaMaquinas[1]);
        // Writes are applied in call order: once this one is in, the two before it are too.
        QVERIFY(!QCoro::waitFor(m_store->set(Store::doc(col("config"), S("marca")), {})));
        const auto docs = leer("maquinas");
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs[0].data.value(S("marca")).toString(), S("Engel"));
        QCOMPARE(docs[0].data.keys(), claves);
    }

    // A write the database refuses for good is told once, with the database's reason, and the
    // record takes the stored state again (so is what was read, for the next write's difference).
    void escrituraRechazadaSeAvisaYVuelveAlEstado() {
        QString donde, base;
        std::shared_ptr<Store> propio = almacenPropio(&donde, &base);
        QVERIFY(propio);
        registrar(propio);
        QVERIFY(poner(*propio, "maquinas", S("M-1"), Nube::_maqMap(Maquina{S("M-1"), S("Arburg")})).ok());
        auto guardada = [&] {
            return QCoro::waitFor(propio->get(Store::doc(col("maquinas"), S("M-1")), Source::Server)).doc.data;
        };
        cargar();
        Nube::escuchar([] {});
        QStringList motivos;
        alFallarEscritura = [&motivos](const QString& m) { motivos << m; };
        const QStringList levantar = negarEscrituras("maquinas", donde);
        QVERIFY(!levantar.isEmpty());
        const std::shared_ptr<Maquina> m = listaMaquinas.value(0);
        QVERIFY(m);
        m->marca = S("Engel");
        Nube::guardarMaquina(*m);
        QTRY_COMPARE(motivos.size(), 1);
        QVERIFY2(motivos[0].contains(m_backend == Backend::Sqlite ? S("database or disk is full") : S("No space left")),
                 qPrintable(motivos[0]));
        QTRY_COMPARE(m->marca, S("Arburg"));
        QCOMPARE(listaMaquinas.value(0), m); // the same record, back to what is stored
        QCOMPARE(motivos.size(), 1);

        QVERIFY(sqlCrudo(levantar, donde));
        m->notas = S("boquilla nueva");
        Nube::guardarMaquina(*m);
        QTRY_COMPARE(guardada().value(S("notas")).toString(), S("boquilla nueva"));
        QCOMPARE(guardada().value(S("marca")).toString(), S("Arburg"));
        QCOMPARE(motivos.size(), 1);
        reiniciarNube();
        registrar(m_store);
        QCOMPARE(propio->close(), 0);
        propio.reset();
        if (!base.isEmpty()) QVERIFY(sqlCrudo({S("DROP DATABASE ") + base + S(" WITH (FORCE)")}));
    }

    // A refused document (nested deeper than the store reads back) is told the same way.
    void documentoRechazadoSeAvisa() {
        cargar();
        QStringList motivos;
        alFallarEscritura = [&motivos](const QString& m) { motivos << m; };
        Map hondo;
        for (int i = 0; i < 70; ++i) hondo = Map{{S("n"), Value(hondo)}};
        Nube::_ignorar(m_store->set(Store::doc(col("config"), S("hondo")), hondo));
        QCOMPARE(motivos.size(), 1);
        // Held, cancelled and deleted-meanwhile writes are no failures.
        Nube::_ignorar(WriteHandle::ready(Error::make(ErrorCode::Unavailable, S("away"))));
        Nube::_ignorar(WriteHandle::ready(Error::make(ErrorCode::Cancelled, S("closed"))));
        Nube::_ignorar(WriteHandle::ready(Error::make(ErrorCode::NotFound, S("gone"))));
        QCOMPARE(motivos.size(), 1);
    }

    // Writes held while the server cannot be reached are no failures: nothing is told, and they
    // are sent, as what they change, once it answers again.
    void escriturasRetenidasCallan() {
        if (m_backend == Backend::Sqlite) QSKIP("only a server can be away");
        prueba::ProxyTcp proxy(quint16(QUrl(pgUri()).port()));
        QUrl u(pgUri());
        u.setPort(proxy.puerto());
        u.setQuery(S("connect_timeout=2"));
        const std::shared_ptr<Store> lejos = abrir(Backend::Postgres, u.toString());
        QVERIFY(lejos);
        registrar(lejos);
        QVERIFY(poner(*m_otro, "materiales", S("PP-1"), material(S("PP-1"), 100.0)).ok());
        cargar();
        QStringList motivos;
        alFallarEscritura = [&motivos](const QString& m) { motivos << m; };
        proxy.fijar(prueba::ProxyTcp::Modo::Rechazar);
        materiales.value(0)->cantidad -= 10;
        Nube::guardarMaterial(*materiales.value(0));
        QVERIFY(poner(*m_otro, "materiales", S("PP-1"), material(S("PP-1"), 50.0)).ok()); // meanwhile elsewhere
        proxy.fijar(prueba::ProxyTcp::Modo::Pasar);
        QTRY_COMPARE(leer("materiales").value(0).data.value(S("cantidad")).toDouble(), 40.0);
        QVERIFY(motivos.isEmpty());
        registrar(m_store);
    }

    void renombrarEnEsteDispositivo() {
        QVERIFY(poner(*m_otro, "maquinas", S("M-1"), {{S("nombre"), S("M-1")}}).ok());
        cargar();
        int cambios = 0;
        Nube::escuchar([&] { ++cambios; });
        QTRY_VERIFY(cambios >= 10);
        const auto m = listaMaquinas[0];
        Nube::borrarSoloMaquina(S("M-1"));
        m->nombre = S("M-2");
        Nube::guardarMaquina(*m);
        QTRY_VERIFY(leer("maquinas").size() == 1 && leer("maquinas")[0].id == S("M-2"));
        QTest::qWait(1500); // both changes have reached the listener
        QCOMPARE(listaMaquinas.size(), 1);
        QCOMPARE(listaMaquinas[0].get(), m.get());
        QVERIFY(!Nube::_retirado(m.get()));
    }

    // ---- photos ----

    void fotosPorRanura_data() {
        QTest::addColumn<QList<int>>("tamanos");
        QTest::addColumn<QStringList>("escrituras");
        QTest::addColumn<QList<int>>("fuera");
        QTest::newRow("una") << QList<int>{10} << QStringList{S("+mat_A-1_0"), S("-mat_A-1_1"), S("-mat_A-1_2")} << QList<int>{};
        QTest::newRow("cuatro") << QList<int>{1, 2, 3, 4}
                                << QStringList{S("+mat_A-1_0"), S("+mat_A-1_1"), S("+mat_A-1_2")} << QList<int>{3};
        // 712,500 bytes are 950,000 base64 characters; one byte more makes 950,004.
        QTest::newRow("justo al limite") << QList<int>{712500}
                                         << QStringList{S("+mat_A-1_0"), S("-mat_A-1_1"), S("-mat_A-1_2")} << QList<int>{};
        QTest::newRow("demasiado grande") << QList<int>{712501}
                                          << QStringList{S("-mat_A-1_0"), S("-mat_A-1_1"), S("-mat_A-1_2")} << QList<int>{0};
    }
    void fotosPorRanura() {
        QFETCH(QList<int>, tamanos);
        QFETCH(QStringList, escrituras);
        QFETCH(QList<int>, fuera);
        nubeLista = true;
        fotosRecibidas = true;
        QList<QByteArray> fotos;
        for (int t : tamanos) fotos.append(QByteArray(t, 'x'));
        QCOMPARE(Nube::sincronizarFotos(S("mat"), S("A/1"), fotos), fuera);
        QCOMPARE(m_grab.ids(), escrituras);
        if (!m_grab.escrituras.isEmpty() && m_grab.escrituras[0].kind == WriteKind::Set) {
            const Map& d = m_grab.escrituras[0].data;
            QCOMPARE(d.keys(), (QStringList{S("tipo"), S("codigo"), S("indice"), S("datos")}));
            QCOMPARE(d.value(S("codigo")).toString(), S("A/1"));
            QCOMPARE(QByteArray::fromBase64(d.value(S("datos")).toString().toLatin1()), fotos[0]);
        }
    }

    void colaDeFotosHastaLasPrimeras() {
        auto mat = std::make_shared<MaterialDravont>();
        mat->codigo = S("A");
        materiales.append(mat);
        QVERIFY(poner(*m_otro, "materiales", S("A"), material(S("A"), 1)).ok()); // so the refill keeps it
        QVERIFY(poner(*m_otro, "fotos", S("mat_B_0"),
                      {{S("tipo"), S("mat")}, {S("codigo"), S("B")}, {S("indice"), Value(0)}, {S("datos"), S("eHg=")}}).ok());
        nubeLista = true; // the store has answered; no photos yet
        Nube::sincronizarFotos(S("mat"), S("A"), {QByteArray("uno")});
        Nube::borrarFotosDe(S("mat"), S("B"));
        Nube::sincronizarFotos(S("mat"), S("A"), {QByteArray("dos")}); // replaces the first, in its place
        QVERIFY(m_grab.escrituras.isEmpty());
        QCOMPARE(Nube::_fotosPendientes.size(), 2);

        Nube::escuchar([] {});
        QTRY_VERIFY(fotosRecibidas);
        QVERIFY(Nube::_fotosPendientes.isEmpty());
        QCOMPARE(m_grab.ids(), (QStringList{S("+mat_A_0"), S("-mat_A_1"), S("-mat_A_2"), S("-mat_B_0"), S("-mat_B_1"),
                                            S("-mat_B_2")}));
        QCOMPARE(*mat->fotos, QList<QByteArray>{QByteArray("dos")});
        QTRY_VERIFY(leer("fotos").size() == 1);
    }

    void adjuntarFotos() {
        auto mat = std::make_shared<MaterialDravont>();
        mat->codigo = S("C1");
        auto mol = std::make_shared<Molde>();
        mol->codigo = S("C1");
        auto sin = std::make_shared<MaterialDravont>();
        sin->codigo = S("C2");
        sin->fotos->append(QByteArray("borrada en otro dispositivo"));
        auto malo = std::make_shared<Maquina>();
        malo->nombre = S("M");
        malo->fotos->append(QByteArray("vieja"));
        materiales = {mat, sin};
        listaMoldes = {mol};
        listaMaquinas = {malo};
        auto doc = [](const char* tipo, const char* codigo, std::optional<int> indice, const char* datos) {
            Map m{{S("tipo"), S(tipo)}, {S("codigo"), S(codigo)}, {S("datos"), S(datos)}};
            if (indice) m.insert(S("indice"), Value(*indice));
            return DocumentSnapshot{S("x"), m, true};
        };
        Nube::_adjuntarFotos({doc("mat", "C1", 1, "Yg=="), doc("mat", "C1", std::nullopt, "YQ=="),
                              doc("mat", "C1", 0, "Yw=="), doc("mol", "C1", 2, "ZA=="), doc("maq", "M", 0, "no%base64"),
                              doc("mat", "C1", 2, ""), doc("logo", "empresa", 0, "ZQ==")});
        QCOMPARE(*mat->fotos, (QList<QByteArray>{QByteArray("c"), QByteArray("b")})); // slot 0 twice: one image
        QCOMPARE(*mol->fotos, QList<QByteArray>{QByteArray("d")});
        QVERIFY(malo->fotos->isEmpty());
        QVERIFY(sin->fotos->isEmpty()); // no photo documents: no photos

        // Keys stored as numbers are read by their text form, as every text key is.
        auto num = std::make_shared<MaterialDravont>();
        num->codigo = S("1500");
        materiales = {num};
        Nube::_adjuntarFotos({DocumentSnapshot{S("mat_1500_0"),
                                               Map{{S("tipo"), S("mat")}, {S("codigo"), Value(qint64(1500))},
                                                   {S("indice"), S("1")}, {S("datos"), S("Yg==")}},
                                               true},
                              DocumentSnapshot{S("mat_1500_1"),
                                               Map{{S("tipo"), S("mat")}, {S("codigo"), Value(qint64(1500))},
                                                   {S("indice"), Value(0)}, {S("datos"), S("YQ==")}},
                                               true}});
        QCOMPARE(*num->fotos, (QList<QByteArray>{QByteArray("a"), QByteArray("b")}));
    }

    // ---- writers and deletions ----

    void escritores() {
        nubeLista = true;
        reloj::fijarAhoraPrueba(1741205373123000LL);
        MaterialDravont m;
        m.codigo = S(" A/B ");
        Nube::guardarMaterial(m);
        OrdenProduccion o;
        o.id = S(" ORD 1 ");
        Nube::guardarOrden(o);
        Nube::guardarEventoMaquina(S("liberacion"), S("M1"), S("fin"), S("77"), S("ana"));
        Nube::guardarSolicitud(S("A/B"), S("H"), S("PP"), S("Prov"), S("ana"));
        Nube::guardarSolicitud(S("A/B"), S("H"), S("PP"), S("Prov"), S("luis"));
        // Empty keys and an empty company address nothing.
        Nube::guardarMaterial(MaterialDravont{});
        Nube::borrarMolde(S("  "));
        Nube::guardarSolicitud(S(""), S(""), S(""), S(""), S(""));
        QCOMPARE(m_grab.escrituras.size(), 5);
        QCOMPARE(m_grab.escrituras[0].ref.id(), S("A-B"));
        QCOMPARE(m_grab.escrituras[0].data.value(S("codigo")).toString(), S(" A/B "));
        QCOMPARE(m_grab.escrituras[1].ref.id(), S(" ORD 1 "));
        const Map& ev = m_grab.escrituras[2].data;
        QCOMPARE(ev.keys(), (QStringList{S("maquina"), S("evento"), S("orden"), S("motivo"), S("usuario"), S("fechaHora"),
                                         S("moldeDestino"), S("sobranteLb"), S("sobranteUbicacion")}));
        QVERIFY(ev.value(S("sobranteLb")).isDouble());
        QCOMPARE(ev.value(S("moldeDestino")).toString(), QString());
        QCOMPARE(m_grab.escrituras[3].ref.id(), S("temp_A-B_1741205373123"));
        QCOMPARE(m_grab.escrituras[4].ref, m_grab.escrituras[3].ref); // same millisecond: one document
        QVERIFY(m_grab.escrituras[3].data.value(S("resultadoTemperatura")).isNull());
        empresaIdActual.clear();
        m_grab.escrituras.clear();
        Nube::guardarMaterial(m);
        QVERIFY(m_grab.escrituras.isEmpty());
    }

    void borrarMaterialConSusMovimientos() {
        for (int i = 0; i < 30; ++i)
            QVERIFY(poner(*m_otro, "movimientos", S("a%1").arg(i), movimiento(S("A-1"), S("2025-01-01"))).ok());
        QVERIFY(poner(*m_otro, "movimientos", S("otra"), movimiento(S("a-1"), S("2025-01-01"))).ok());
        QVERIFY(poner(*m_otro, "materiales", S("A-1"), material(S("A-1"), 1)).ok());
        nubeLista = true;
        fotosRecibidas = true;
        QCoro::waitFor(Nube::borrarMaterial(S("A-1")));
        QCOMPARE(m_grab.escrituras.size(), 4 + 30);
        QCOMPARE(m_grab.ids().mid(0, 4), (QStringList{S("-A-1"), S("-mat_A-1_0"), S("-mat_A-1_1"), S("-mat_A-1_2")}));
        for (int i = 4; i < m_grab.escrituras.size(); ++i) QVERIFY(m_grab.escrituras[i].inBatch);
        QCOMPARE(leer("movimientos").size(), 1); // another letter case is another code
        QVERIFY(leer("materiales").isEmpty());
        // Without movements an empty batch is committed and the deletion still ends.
        QCoro::waitFor(Nube::borrarMaterial(S("Z")));
        QCoro::waitFor(Nube::borrarMaterial(S(" ")));
    }

    void accesosLosCienMasNuevos() {
        for (int i = 0; i < 105; ++i)
            QVERIFY(poner(*m_otro, "accesos", S("x%1").arg(104 - i, 3, 10, QChar(u'0')),
                          {{S("usuario"), S("u")}, {S("fechaHora"), S("2025-01-01T%1").arg(i, 5, 10, QChar(u'0'))}})
                        .ok());
        QList<QuerySnapshot> recibidos;
        Subscription s = Nube::accesosStream([&](const QuerySnapshot& q) { recibidos.append(q); });
        QTRY_COMPARE(recibidos.size(), 1);
        QCOMPARE(recibidos[0].docs.size(), 100);
        QCOMPARE(recibidos[0].docs[0].data.value(S("fechaHora")).toString(), S("2025-01-01T00104"));
        for (int i = 1; i < 100; ++i)
            QVERIFY(recibidos[0].docs[i - 1].data.value(S("fechaHora")).toString() >=
                    recibidos[0].docs[i].data.value(S("fechaHora")).toString());
        s.cancel();
        empresaIdActual.clear();
        QVERIFY(!Nube::accesosStream([](const QuerySnapshot&) {}).isActive());
    }

    // ---- verified shift writes ----

    void guardadoVerificado() {
        auto r = std::make_shared<RegistroProduccion>();
        QVERIFY(!QCoro::waitFor(Nube::guardarProduccionVerificado(r)));
        QVERIFY(r->docId.isEmpty()); // the store has not answered: nothing touched
        nubeLista = true;
        r->maquina = S("M1");
        QVERIFY(QCoro::waitFor(Nube::guardarProduccionVerificado(r)));
        QVERIFY(!r->docId.isEmpty());
        const QString id = r->docId;
        QVERIFY(QCoro::waitFor(Nube::guardarProduccionVerificado(r))); // a repeat writes the same document
        QCOMPARE(r->docId, id);
        QCOMPARE(leer("produccion").size(), 1);
    }

    void documentoQueApareceEnLaTerceraLectura() {
        nubeLista = true;
        auto r = std::make_shared<RegistroProduccion>();
        int lecturas = 0;
        Store* otro = m_otro.get();
        const QString c = col("produccion");
        Nube::_antesDeLeerPrueba = [&, otro, c](int n) -> QCoro::Task<> {
            lecturas = n;
            const DocumentRef ref = Store::doc(c, r->docId);
            if (n == 1) co_await otro->remove(ref);
            if (n == 3) co_await otro->set(ref, Nube::_prodMap(*r));
        };
        QVERIFY(QCoro::waitFor(Nube::guardarProduccionVerificado(r)));
        QCOMPARE(lecturas, 3);
    }

    void actualizacionVerificada() {
        nubeLista = true;
        auto r = std::make_shared<RegistroProduccion>();
        QVERIFY(!QCoro::waitFor(Nube::actualizarProduccionVerificado(r))); // no document id
        r->shots = 12;
        r->consumidoLb = 4;
        QVERIFY(QCoro::waitFor(Nube::guardarProduccionVerificado(r)));
        // The server's copy holds shots as text and another consumidoLb: still confirmed.
        Store* otro = m_otro.get();
        const QString c = col("produccion");
        Nube::_antesDeLeerPrueba = [&, otro, c](int n) -> QCoro::Task<> {
            if (n != 1) co_return;
            Map m = Nube::_prodMap(*r);
            m.insert(S("shots"), S("12.0"));
            m.insert(S("consumidoLb"), Value(1.0));
            co_await otro->set(Store::doc(c, r->docId), m);
        };
        r->consumidoLb = 7;
        QVERIFY(QCoro::waitFor(Nube::actualizarProduccionVerificado(r)));

        // A stored time in another form never confirms: false once the deadline has passed.
        reloj::fijarMonotonicoPrueba(1000);
        Nube::_antesDeLeerPrueba = [&, otro, c](int n) -> QCoro::Task<> {
            if (n == 1) {
                Map m = Nube::_prodMap(*r);
                m.insert(S("fechaHora"), S("2025-01-01 00:00"));
                co_await otro->set(Store::doc(c, r->docId), m);
            }
            if (n == 2) reloj::avanzarPrueba(10001);
        };
        QVERIFY(!QCoro::waitFor(Nube::actualizarProduccionVerificado(r)));

        // The document deleted meanwhile: the update fails.
        Nube::_antesDeLeerPrueba = nullptr;
        QVERIFY(!QCoro::waitFor(m_otro->remove(Store::doc(c, r->docId))));
        QVERIFY(!QCoro::waitFor(Nube::actualizarProduccionVerificado(r)));
        QVERIFY(leer("produccion").isEmpty());
    }

    // A correction sends what differs from the record as this device read it: a field another
    // device changed meanwhile (not yet told here) stays.
    void correccionGuardaLoDeOtroDispositivo() {
        RegistroProduccion leido;
        leido.maquina = S("M1");
        leido.materialCodigo = S("MAT-1");
        leido.scrap = 1;
        leido.fechaHora = FechaHora::local(2025, 1, 1, 8);
        QVERIFY(poner(*m_otro, "produccion", S("P1"), Nube::_prodMap(leido)).ok());
        cargar(); // no listeners: nothing of the other device reaches this one
        QCOMPARE(produccion.size(), 1);
        QVERIFY(!QCoro::waitFor(
            m_otro->update(Store::doc(col("produccion"), S("P1")), {{S("materialCodigo"), S("MAT-9")}})));
        auto corregido = std::make_shared<RegistroProduccion>(*produccion[0]);
        corregido->scrap = 3;
        QVERIFY(QCoro::waitFor(Nube::actualizarProduccionVerificado(corregido)));
        const Map guardado = leer("produccion").at(0).data;
        QCOMPARE(guardado.value(S("materialCodigo")).toString(), S("MAT-9"));
        QCOMPARE(guardado.value(S("scrap")).toDouble(), 3.0);
        QCOMPARE(m_grab.escrituras.last().data.keys(), QStringList{S("scrap")}); // only what changed
    }

    void escrituraQueNoConfirmaYLecturaQueNoResponde() {
        if (m_backend != Backend::Sqlite) return; // the file lock is a SQLite matter
        nubeLista = true;
        reloj::fijarMonotonicoPrueba(0);
        // Another program holds the file's write lock, so this device's write cannot commit.
        QSqlDatabase bloqueo = QSqlDatabase::addDatabase(S("QSQLITE"), S("bloqueo"));
        bloqueo.setDatabaseName(lugar());
        QVERIFY(bloqueo.open());
        QSqlQuery q(bloqueo);
        QVERIFY(q.exec(S("BEGIN EXCLUSIVE")));
        auto r = std::make_shared<RegistroProduccion>();
        auto tarea = Nube::guardarProduccionVerificado(r);
        QTest::qWait(300);
        QVERIFY(!tarea.isReady());
        reloj::avanzarPrueba(10001);
        QVERIFY(!QCoro::waitFor(std::move(tarea)));
        QVERIFY(!r->docId.isEmpty());
        const QString id = r->docId;
        QVERIFY(q.exec(S("ROLLBACK")));

        // The retry writes the same document; its first read is held up behind a write that
        // waits for the lock, and only the time left before the deadline is given to it.
        Nube::_antesDeLeerPrueba = [&](int n) -> QCoro::Task<> {
            if (n == 1) {
                q.exec(S("BEGIN EXCLUSIVE"));
                Nube::_ignorar(m_store->set(Store::doc(col("config"), S("x")), Map{}));
                QTimer::singleShot(300, [] { reloj::avanzarPrueba(10001); });
            }
            co_return;
        };
        QVERIFY(!QCoro::waitFor(Nube::guardarProduccionVerificado(r)));
        QCOMPARE(r->docId, id);
        QVERIFY(q.exec(S("ROLLBACK")));
        Nube::_antesDeLeerPrueba = nullptr;
        QVERIFY(QCoro::waitFor(Nube::guardarProduccionVerificado(r)));
        QCOMPARE(leer("produccion").size(), 1);
        q = QSqlQuery();
        bloqueo.close();
        bloqueo = QSqlDatabase();
        QSqlDatabase::removeDatabase(S("bloqueo"));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestSync sqlite(Backend::Sqlite);
        status |= QTest::qExec(&sqlite, argc, argv);
    }
    {
        TestSync postgres(Backend::Postgres);
        status |= QTest::qExec(&postgres, argc, argv);
    }
    return status;
}

#include "test_sync.moc"
