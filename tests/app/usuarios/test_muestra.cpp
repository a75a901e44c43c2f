// The sample data offer on a real store: once per company and device, only when it makes
// sense, and the eight records in their order.
#include "entorno.h"

#include <shell/idioma.h>
#include <top/muestra.h>

#include <QLabel>

using docstore::Map;

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

const QStringList kEscriturasMuestra{
    S("+materiales/EJ0001"), S("+materiales/EJ0002"), S("+materiales/EJ0003"), S("+moldes/EJMO01"),
    S("+moldes/EJMO02"),     S("+moldes/EJMO03"),     S("+maquinas/M-EJ1"),   S("+maquinas/M-EJ2")};

template <typename T> QStringList claves(const QList<std::shared_ptr<T>>& l, QString T::*campo) {
    QStringList r;
    for (const auto& x : l) r << (*x).*campo;
    return r;
}

} // namespace

class TestMuestra : public QObject {
    Q_OBJECT

    prueba::Entorno m_e;
    QPointer<QWidget> m_pantalla;
    int m_redibujos = 0;
    bool m_terminada = false;

    // Starts the offer for a main screen on the navigator, as the given role.
    void ofrecer(const QString& rol = S("Admin")) {
        if (!m_pantalla) {
            m_pantalla = new QWidget;
            navegador()->push(RutaAnimada(m_pantalla));
        }
        m_terminada = false;
        correr(rol);
    }
    QCoro::Task<void> correr(QString rol) {
        co_await _ofrecerMuestra85(m_pantalla, prueba::cuenta(S("ana"), rol), [this] { ++m_redibujos; });
        m_terminada = true;
    }
    bool ofrecida() const { return m_e.preferencias->truth(claveMuestraOfrecida(empresaIdActual)); }
    // Answers the offer with the button of that text.
    void responder(const QString& boton) {
        Dialogo* d = m_e.esperarDialogo(S("dialogoMuestra"));
        QVERIFY(d);
        QVERIFY(prueba::Entorno::pulsar(d, boton));
        QTRY_VERIFY(m_terminada);
    }
    QStringList escriturasDeMuestra() {
        m_e.esperarEscrituras();
        return m_e.escrituras;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_e.abrir()); }
    void init() {
        m_e.reiniciar();
        m_redibujos = 0;
    }
    void cleanup() { m_e.terminar(); }

    void cargaLosOchoEnOrden() {
        ofrecer();
        Dialogo* d = m_e.esperarDialogo(S("dialogoMuestra"));
        QVERIFY(d);
        QVERIFY(ofrecida()); // used up before the answer
        QCOMPARE(d->findChild<QLabel*>(S("tituloDialogo"))->text(), S("Sample data"));
        responder(S("Load"));
        QCOMPARE(escriturasDeMuestra(), kEscriturasMuestra);
        // A full load that began before the writes may end after them; the listeners then bring the
        // stored records back.
        QTRY_COMPARE(claves(materiales, &MaterialDravont::codigo), (QStringList{S("EJ0001"), S("EJ0002"), S("EJ0003")}));
        QTRY_COMPARE(claves(listaMoldes, &Molde::codigo), (QStringList{S("EJMO01"), S("EJMO02"), S("EJMO03")}));
        QTRY_COMPARE(claves(listaMaquinas, &Maquina::nombre), (QStringList{S("M-EJ1"), S("M-EJ2")}));
        QCOMPARE(m_redibujos, 1);
        QCOMPARE(m_e.aviso(), S("Sample data loaded: 3 materials, 3 molds, 2 machines"));

        const MaterialDravont pc = Nube::_matDe(*m_e.doc("materiales", S("EJ0002")));
        QCOMPARE(pc.nombre, S("EJEMPLO POLICARBONATO"));
        QCOMPARE(pc.grado, S("PC-110"));
        QCOMPARE(pc.lote, S("EJ-002"));
        QCOMPARE(pc.color, S("CLEAR"));
        QCOMPARE(pc.proveedor, S("EJEMPLO"));
        QCOMPARE(pc.presentacion, S("BOLSA 55Lb."));
        QCOMPARE(pc.cantidad, 220.0);
        QCOMPARE(pc.stockMinimo, 55.0);
        QCOMPARE(pc.tempSecado, std::optional<double>(250));
        QCOMPARE(pc.nota, S("DATOS DE EJEMPLO / SAMPLE DATA"));
        QCOMPARE(pc.fecha, S("2024-03-05"));
        QCOMPARE(pc.creadoPor, S("ana"));
        const Molde carcasa = Nube::_moldeDe(*m_e.doc("moldes", S("EJMO03")));
        QCOMPARE(carcasa.nombre, S("MOLDE EJEMPLO CARCASA"));
        QCOMPARE(carcasa.numeroMolde, S("EJ-1003"));
        QCOMPARE(carcasa.cavidades, qint64(1));
        QCOMPARE(carcasa.rack, S("Rack 2"));
        QCOMPARE(carcasa.posicion, S("B1"));
        QCOMPARE(carcasa.estado, S("In rack"));
        QCOMPARE(carcasa.cliente, S("CLIENTE EJEMPLO"));
        QCOMPARE(carcasa.notas, S("DATOS DE EJEMPLO / SAMPLE DATA"));
        QVERIFY(carcasa.maquina.isEmpty());
        const Maquina m2 = Nube::_maqDe(*m_e.doc("maquinas", S("M-EJ2")));
        QCOMPARE(m2.marca, S("EJEMPLO"));
        QCOMPARE(m2.modelo, S("INY-200"));
        QCOMPARE(m2.capacidadToneladas, 200.0);
        QCOMPARE(m2.anio, qint64(2021));
        QCOMPARE(m2.modoTrabajo, S("operador"));
        QVERIFY(!m2.enUso);
        QCOMPARE(m2.creadoPor, S("ana"));
    }

    // "Start empty" or a dismissal adds nothing, and the next main screen does not ask.
    void sinCargaNoPreguntaOtraVez_data() {
        QTest::addColumn<bool>("descartar");
        QTest::newRow("start empty") << false;
        QTest::newRow("dismissed") << true;
    }
    void sinCargaNoPreguntaOtraVez() {
        QFETCH(bool, descartar);
        ofrecer();
        if (descartar) {
            Dialogo* d = m_e.esperarDialogo(S("dialogoMuestra"));
            QVERIFY(d);
            d->cerrarSinRespuesta();
            QTRY_VERIFY(m_terminada);
        } else {
            responder(S("Start empty"));
        }
        QVERIFY(materiales.isEmpty() && listaMoldes.isEmpty() && listaMaquinas.isEmpty());
        QVERIFY(escriturasDeMuestra().isEmpty());
        QCOMPARE(m_redibujos, 0);
        ofrecer();
        QTRY_VERIFY(m_terminada);
        QVERIFY(!m_e.dialogo());
    }

    // When the offer is not made, and whether that uses it up.
    void cuandoNoSeOfrece_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("rol");
        QTest::addColumn<bool>("queda"); // the key is set afterwards
        QTest::newRow("already offered") << "ofrecida" << "Admin" << true;
        QTest::newRow("company has materials") << "materiales" << "Admin" << false;
        QTest::newRow("store has not answered") << "sinNube" << "Admin" << false;
        QTest::newRow("operator") << "" << "Operator" << false;
        QTest::newRow("viewer") << "" << "Viewer" << false;
        QTest::newRow("no company") << "sinEmpresa" << "Admin" << false;
        QTest::newRow("screen closed") << "cerrada" << "Admin" << true;
    }
    void cuandoNoSeOfrece() {
        QFETCH(QString, caso);
        QFETCH(QString, rol);
        QFETCH(bool, queda);
        const QString empresa = empresaIdActual;
        if (caso == S("ofrecida")) m_e.preferencias->setTruth(claveMuestraOfrecida(empresa), true);
        if (caso == S("materiales")) materiales.append(std::make_shared<MaterialDravont>());
        if (caso == S("sinNube")) nubeLista = false;
        if (caso == S("sinEmpresa")) empresaIdActual.clear();
        if (caso == S("cerrada")) {
            m_pantalla = new QWidget;
            navegador()->push(RutaAnimada(m_pantalla));
            navegador()->pop();
        }
        ofrecer(rol);
        QTRY_VERIFY(m_terminada);
        QVERIFY(!m_e.dialogo());
        QCOMPARE(m_e.preferencias->truth(claveMuestraOfrecida(empresa)), queda);
        QCOMPARE(m_e.preferencias->contains(claveMuestraOfrecida(empresa)), queda);
    }

    // Each device and each company is asked once on its own.
    void porEmpresaYEquipo() {
        ofrecer(S("Material Handler"));
        responder(S("Start empty"));
        m_e.usarPreferencias(S("otro-equipo.ini"));
        ofrecer(S("Editor"));
        QVERIFY(m_e.esperarDialogo(S("dialogoMuestra")));
        responder(S("Start empty"));
        empresaIdActual = S("otra-planta");
        ofrecer();
        QVERIFY(m_e.esperarDialogo(S("dialogoMuestra")));
        responder(S("Start empty"));
        QVERIFY(m_e.preferencias->truth(S("muestra_ofrecida_otra-planta")));
    }

    // A sample mould or machine that the company already has is left as it is.
    void noSobrescribeLoQueYaExiste() {
        const Map molde{{S("codigo"), S("EJMO02")}, {S("nombre"), S("MI BASE")}, {S("estado"), S("On machine")}};
        QVERIFY(m_e.poner("moldes", S("EJMO02"), molde));
        const Map maquina{{S("nombre"), S("M-EJ1")}, {S("marca"), S("PROPIA")}, {S("enUso"), true}};
        QVERIFY(m_e.poner("maquinas", S("M-EJ1"), maquina));
        QCoro::waitFor(Nube::cargarTodo());
        ofrecer();
        // Another device stores the machine too while the dialog is open.
        QVERIFY(m_e.esperarDialogo(S("dialogoMuestra")));
        QVERIFY(m_e.poner("maquinas", S("M-EJ2"), Map{{S("nombre"), S("M-EJ2")}, {S("marca"), S("OTRA")}}));
        m_e.escrituras.clear();
        responder(S("Load"));
        QCOMPARE(escriturasDeMuestra(),
                 (QStringList{S("+materiales/EJ0001"), S("+materiales/EJ0002"), S("+materiales/EJ0003"),
                              S("+moldes/EJMO01"), S("+moldes/EJMO03")}));
        QCOMPARE(m_e.aviso(), S("Sample data loaded: 3 materials, 2 molds")); // what was written
        QCOMPARE(m_e.doc("moldes", S("EJMO02"))->value(S("nombre")).toString(), S("MI BASE"));
        QCOMPARE(m_e.doc("maquinas", S("M-EJ1"))->value(S("marca")).toString(), S("PROPIA"));
        QCOMPARE(m_e.doc("maquinas", S("M-EJ2"))->value(S("marca")).toString(), S("OTRA"));
        // The mould already in memory is not added twice (the live lists may reorder it).
        QStringList moldes = claves(listaMoldes, &Molde::codigo);
        moldes.sort();
        QCOMPARE(moldes, (QStringList{S("EJMO01"), S("EJMO02"), S("EJMO03")}));
    }

    // The message names what was written, in the language of the moment.
    void avisoEnEspanolConLoQueSeEscribio() {
        QVERIFY(m_e.poner("moldes", S("EJMO01"), Map{{S("codigo"), S("EJMO01")}}));
        QVERIFY(m_e.poner("moldes", S("EJMO02"), Map{{S("codigo"), S("EJMO02")}}));
        QCoro::waitFor(Nube::cargarTodo());
        idiomaActual = S("es");
        ofrecer();
        responder(S("Cargar"));
        QCOMPARE(m_e.aviso(), S("Datos de muestra cargados: 3 materiales, 1 molde y 2 máquinas"));
    }

    // "Load" when nothing can be sent: nothing joins the lists, nothing is told, and the
    // offer is not used up.
    void cargarSinNube() {
        ofrecer();
        QVERIFY(m_e.esperarDialogo(S("dialogoMuestra")));
        nubeLista = false;
        responder(S("Load"));
        QVERIFY(materiales.isEmpty() && listaMoldes.isEmpty() && listaMaquinas.isEmpty());
        QCOMPARE(m_redibujos, 0);
        QVERIFY(m_e.aviso().isEmpty());
        QVERIFY(!ofrecida());
        QVERIFY(escriturasDeMuestra().isEmpty());
    }
};

int ejecutarPruebasMuestra(int argc, char** argv) {
    TestMuestra t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_muestra.moc"
