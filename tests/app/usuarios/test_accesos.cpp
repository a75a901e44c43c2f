// The access log on a real store: newest 100 first, live, its texts and icons.
#include "entorno.h"

#include <general/accesos.h>
#include <general/usuarios.h>

#include <QLabel>
#include <QListView>
#include <QStackedWidget>

using docstore::Map;
using docstore::Value;

// Lets a stored document be a column of the card table below.
Q_DECLARE_METATYPE(docstore::Map)

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// Builds an entry with all four keys present; an empty role is still stored as an empty text.
Map entrada(const QString& usuario, const QString& fecha, const QString& origen = S("app"),
            const QString& rol = S("Admin")) {
    return Map{{S("usuario"), usuario}, {S("rol"), rol}, {S("fechaHora"), fecha}, {S("origen"), origen}};
}

// Minutes after 2024-03-05 08:00 as a stored text.
QString fecha(int minuto) {
    // Widened to 64 bits before multiplying, since 104 minutes are 6,240,000,000 microseconds,
    // beyond a 32-bit int. fecha(104) is 09:44 of the same day.
    return escribirIso(FechaHora::desdeMicros(FechaHora::local(2024, 3, 5, 8, 0).micros + qint64(minuto) * 60'000'000));
}

} // namespace

class TestAccesos : public QObject {
    Q_OBJECT

    prueba::Entorno m_e;
    // Becomes null by itself when the screen is deleted, which alCerrarDejaDeEscuchar waits for.
    QPointer<PantallaAccesos> m_pantalla;

    // The user is set before the screen is built, because what the screen shows depends on who is
    // signed in.
    void abrir(const QString& como = S("admin")) {
        usuarioActual = como;
        m_pantalla = new PantallaAccesos;
        navegador()->push(RutaAnimada(m_pantalla));
    }
    // Names the page on view: "cargando", "listaAccesos" or "textoAccesos".
    QString vista() const {
        return m_pantalla->findChild<QStackedWidget*>()->currentWidget()->objectName();
    }
    QString texto() const { return m_pantalla->findChild<QLabel*>(S("textoAccesos"))->text(); }
    QAbstractItemModel* modelo() const { return m_pantalla->findChild<QListView*>(S("listaAccesos"))->model(); }
    QStringList titulos() const {
        QStringList r;
        for (int i = 0; i < modelo()->rowCount(); ++i) r << modelo()->index(i, 0).data().toString();
        return r;
    }
    // Blocks until the write has finished and checks its result, so a case goes on only once the
    // store has answered.
    void agregar(const Map& m) {
        QVERIFY(QCoro::waitFor(m_e.store->add(docstore::CollectionRef(m_e.col("accesos")), m).written).ok());
    }

private Q_SLOTS:
    // The store is opened once for the whole suite; init and cleanup then surround each case and
    // each data row with a fresh window and company.
    void initTestCase() { QVERIFY(m_e.abrir()); }
    void init() { m_e.reiniciar(); }
    void cleanup() { m_e.terminar(); }

    void losCienMasNuevosEnVivo() {
        // Five more than the screen shows, one minute apart, so the order by time is unambiguous.
        for (int i = 0; i < 105; ++i) agregar(entrada(S("u%1").arg(i), fecha(i)));
        abrir();
        QCOMPARE(vista(), S("cargando")); // until the first answer
        QTRY_COMPARE(vista(), S("listaAccesos"));
        QStringList esperados;
        // The newest 100 of u0 to u104 are u104 down to u5.
        for (int i = 104; i >= 5; --i) esperados << S("u%1").arg(i);
        QCOMPARE(titulos(), esperados);

        // A sign-in written by this application arrives at the top; the oldest drops out.
        reloj::fijarAhoraPrueba(FechaHora::local(2024, 3, 6, 9, 0).micros);
        // The role goes first and the name second. The clock fixed just above is later than every
        // seeded entry, so this one sorts to the top and pushes out u5, leaving u6 last.
        Nube::guardarAcceso(S("Editor"), S("ana"));
        QTRY_COMPARE(titulos().value(0), S("ana"));
        QCOMPARE(modelo()->rowCount(), 100);
        QCOMPARE(titulos().constLast(), S("u6"));
        QCOMPARE(modelo()->index(0, 0).data(ModeloTarjetas::RolSubtitulo).toString(), S("Editor · 2024-03-06 09:00 AM"));
        QCOMPARE(modelo()->index(0, 0).data(ModeloTarjetas::RolIcono).toString(), S("login"));
        QCOMPARE(modelo()->index(0, 0).data(ModeloTarjetas::RolTextoFinal).toString(), S("app"));
    }

    void tarjetaDeUnaEntrada_data() {
        QTest::addColumn<Map>("doc");
        QTest::addColumn<QString>("icono");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("subtitulo");
        QTest::addColumn<QString>("final");
        const QString f = S("2024-03-05T14:07:00.000");
        QTest::newRow("app") << entrada(S("ana"), f) << "login" << "ana" << "Admin · 2024-03-05 02:07 PM" << "app";
        QTest::newRow("team page") << entrada(S("web"), f, S("team-page")) << "public" << "web"
                                   << "Admin · 2024-03-05 02:07 PM" << "team-page";
        // With an empty role the separator goes too, and the subtitle is the date alone.
        QTest::newRow("no role") << entrada(S("ana"), f, S("app"), QString()) << "login" << "ana"
                                 << "2024-03-05 02:07 PM" << "app";
        // Only the team-page row expects the "public" icon; an unfamiliar origin gets "login" and
        // is shown as it stands.
        QTest::newRow("other origin") << entrada(S("x"), f, S("kiosk")) << "login" << "x"
                                      << "Admin · 2024-03-05 02:07 PM" << "kiosk";
        QTest::newRow("missing keys") << Map{{S("fechaHora"), f}} << "login" << "" << "2024-03-05 02:07 PM" << "";
        // Values of other types are turned into text, 42 and true, and a date that cannot be read
        // is shown unchanged.
        QTest::newRow("values not text") << Map{{S("usuario"), Value(qint64(42))}, {S("rol"), Value(true)},
                                                {S("fechaHora"), S("ayer")}}
                                         << "login" << "42" << "true · ayer" << "";
    }
    void tarjetaDeUnaEntrada() {
        QFETCH(Map, doc);
        QFETCH(QString, icono);
        QFETCH(QString, titulo);
        QFETCH(QString, subtitulo);
        QFETCH(QString, final);
        const Tarjeta t = PantallaAccesos::tarjetaDe(doc);
        QCOMPARE(t.icono, icono);
        QCOMPARE(t.titulo, titulo);
        QCOMPARE(t.subtitulo, subtitulo);
        QCOMPARE(t.textoFinal, final);
    }

    void sinEntradas() {
        abrir();
        QTRY_COMPARE(vista(), S("textoAccesos"));
        QCOMPARE(texto(), S("No accesses recorded yet"));
        agregar(entrada(S("ana"), fecha(1)));
        // The open screen changes from the message to the list when the first entry arrives,
        // without being reopened.
        QTRY_COMPARE(vista(), S("listaAccesos"));
        QCOMPARE(titulos(), QStringList{S("ana")});
    }

    void sinStoreNoCarga() {
        // Taken away before the screen opens. The checks below do not wait, so the failure must
        // show at once.
        m_e.servicio->s = nullptr;
        abrir();
        QCOMPARE(vista(), S("textoAccesos"));
        QCOMPARE(texto(), S("Could not load the access log"));
    }

    void soloAdministradores() {
        QVERIFY(m_e.poner("usuarios", S("ana"), Map{{S("nombre"), S("ana")}, {S("rol"), S("Editor")}}));
        // Reloads the company so that the stored Editor role is in the lists when the screen
        // opens.
        QCoro::waitFor(Nube::cargarTodo());
        // With an entry in the log, the refusal cannot be mistaken for an empty log.
        agregar(entrada(S("ana"), fecha(1)));
        abrir(S("ana"));
        QCOMPARE(vista(), S("textoAccesos"));
        QCOMPARE(texto(), S("Only administrators can see the access log"));
        // Gives a late answer time to arrive; the refusal must still be on view afterwards.
        QTest::qWait(50);
        QCOMPARE(vista(), S("textoAccesos"));
    }

    // Closing the screen ends its query.
    void alCerrarDejaDeEscuchar() {
        // A page underneath, so that pop has something to return to.
        auto* debajo = new QWidget;
        navegador()->push(RutaAnimada(debajo));
        abrir();
        // Waits for the first answer, so the query is known to be running before the screen is
        // closed.
        QTRY_COMPARE(vista(), S("textoAccesos"));
        navegador()->pop();
        // Keeps processing events until the screen is deleted, which need not have happened when
        // pop returns.
        QTRY_VERIFY(!m_pantalla);
        agregar(entrada(S("ana"), fecha(1))); // nothing left to deliver it to
        QTest::qWait(50);
    }
};

// Called from main; returns the number of failed tests, zero when all pass.
int ejecutarPruebasAccesos(int argc, char** argv) {
    TestAccesos t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_accesos.moc"
