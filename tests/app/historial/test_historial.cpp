// The run history screen: the cards of a machine's and of a mould's runs (dates, mould and
// material rows, the current run marked), the empty screens, and the way in from the machine
// detail screen.

#include <app/login/entorno.h>

#include <machines/accionesmaquina.h>
#include <machines/detallemaquina.h>
#include <machines/historial.h>
#include <model/consultas.h>
#include <shell/idioma.h>
#include <shell/inicio.h>
#include <shell/myapp.h>
#include <shell/navegador.h>
#include <shell/sesion.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMainWindow>

using prueba::Entorno;

namespace {

QString S(const char* s) {
    return QString::fromUtf8(s);
}

void registro(const QString& orden, const QString& molde, const QString& material, FechaHora cuando,
              double piezas, double scrap, const QString& maquina = QStringLiteral("M1")) {
    auto r = std::make_shared<RegistroProduccion>();
    r->maquina = maquina;
    r->orden = orden;
    r->moldeCodigo = molde;
    r->materialCodigo = material;
    r->fechaHora = cuando;
    r->piezas = piezas;
    r->scrap = scrap;
    produccion.append(r);
}

void molde(const QString& codigo, const QString& numero) {
    auto m = std::make_shared<Molde>();
    m->codigo = codigo;
    m->numeroMolde = numero;
    listaMoldes.append(m);
}

// What a card shows, one text per row, as the list's model gives it.
QStringList tarjetas(const PantallaHistorial* h) {
    QStringList r;
    if (!h->lista()) return r;
    QAbstractItemModel* modelo = h->lista()->model();
    for (int i = 0; i < modelo->rowCount(); ++i)
        r << modelo->data(modelo->index(i, 0)).toString().replace(u'\n', QStringLiteral(" | "));
    return r;
}

} // namespace

class TestHistorial : public QObject {
    Q_OBJECT
    Entorno m_e;
    std::unique_ptr<QMainWindow> m_ventana;

    bool abrirVentana() {
        if (m_ventana) return true;
        m_ventana = std::make_unique<QMainWindow>();
        m_ventana->setCentralWidget(new MyApp);
        m_ventana->resize(700, 900);
        m_ventana->show();
        return QTest::qWaitForWindowExposed(m_ventana.get());
    }

    // M1 runs order 100 with mould MO1. Its records: order 100 with MO1 on one day, order 100
    // with MO2 over three days, an older order 90 without mould or material.
    std::shared_ptr<Maquina> planta() {
        auto m = std::make_shared<Maquina>(prueba::maquinaEnUso(S("M1")));
        m->usoMoldeCodigo = S("MO1");
        listaMaquinas.append(m);
        molde(S("MO1"), S("7"));
        molde(S("MO2"), S("MO2"));
        auto mat = std::make_shared<MaterialDravont>();
        mat->codigo = S("PP-1");
        mat->nombre = S("PP");
        mat->grado = S("H1");
        materiales.append(mat);
        registro(S("90"), QString(), QString(), FechaHora::local(2024, 2, 1, 8, 0), 10, 0);
        registro(S("100"), S("MO2"), S("XX-9"), FechaHora::local(2024, 3, 1, 23, 0), 20, 1);
        registro(S("100"), S("MO2"), S("XX-9"), FechaHora::local(2024, 3, 3, 1, 0), 5.5, 0);
        registro(S("100"), S("MO1"), S("PP-1"), FechaHora::local(2024, 3, 5, 7, 0), 100, 2);
        registro(S("100"), S("MO1"), S("PP-1"), FechaHora::local(2024, 3, 5, 22, 0), 50, 1);
        return m;
    }

private Q_SLOTS:
    void initTestCase() {
        fijarPantallasDeInicio([] { return new QWidget; }, [] { return new QWidget; });
        MyApp::aplicarTema();
        QVERIFY(m_e.abrir());
    }
    void init() {
        m_e.reiniciar();
        idiomaActual = S("en");
    }
    void cleanup() {
        m_ventana.reset();
        m_e.terminar();
    }
    void cleanupTestCase() { m_e.store.reset(); }

    void fechaDia_data() {
        QTest::addColumn<qint64>("anio");
        QTest::addColumn<int>("mes");
        QTest::addColumn<int>("dia");
        QTest::addColumn<QString>("texto");
        QTest::newRow("no leading zeros") << qint64(2025) << 3 << 7 << S("3/7/2025");
        QTest::newRow("two digits") << qint64(2024) << 12 << 31 << S("12/31/2024");
    }
    void fechaDia() {
        QFETCH(qint64, anio);
        QFETCH(int, mes);
        QFETCH(int, dia);
        QFETCH(QString, texto);
        QCOMPARE(fmtFechaDia(FechaHora::local(anio, mes, dia, 23, 59)), texto);
    }

    // The machine's History tile: every run of the order now running is marked, whatever its
    // mould; rows with nothing to show are left out.
    void deMaquina() {
        usuarioActual = S("ana");
        const std::shared_ptr<Maquina> m = planta();
        QVERIFY(abrirVentana());
        navegador()->replaceAll(new QWidget);
        auto* p = new PantallaDetalleMaquina(
            m, std::make_shared<Usuario>(prueba::usuario(S("ana"), S("x"), S("QC"))));
        navegador()->push(RutaAnimada(p));
        QTRY_VERIFY(navegador()->actual() == p && estaMostrada(p));
        QAbstractButton* tile = p->boton(AccionMaquina::Historial);
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::LeftButton);
        PantallaHistorial* h = nullptr;
        QTRY_VERIFY((h = qobject_cast<PantallaHistorial*>(navegador()->actual())) != nullptr);
        QCOMPARE(h->titulo, S("History - M1"));
        QVERIFY(!h->porMolde);
        QCOMPARE(h->ordenActual, S("100"));
        QCOMPARE(tarjetas(h),
                 (QStringList{
                     S("Order 100 | Current run | Dates: 3/5/2024 | Mold: MO1 (7) | Material: PP-1 - PP H1 | "
                       "Shifts: 2 | Pieces: 150 | Scrap: 3"),
                     S("Order 100 | Current run | Dates: 3/1/2024 - 3/3/2024 | Mold: MO2 | Material: XX-9 | "
                       "Shifts: 2 | Pieces: 25.5 | Scrap: 1"),
                     S("Order 90 | Dates: 2/1/2024 | Shifts: 1 | Pieces: 10 | Scrap: 0")}));
        // A run recorded now shows only when the screen is opened again.
        registro(S("100"), S("MO3"), S("PP-1"), FechaHora::local(2024, 3, 5, 9, 0), 1, 0);
        QCOMPARE(h->lista()->model()->rowCount(), 3);
        QDir().mkpath(S(DRAVONT_ARTIFACTS));
        QTest::qWait(RutaAnimada::duracionIdaMs + 100);
        QVERIFY(h->grab().save(S(DRAVONT_ARTIFACTS "/historial_maquina.png")));

        // An idle machine has no order running: nothing is marked.
        PantallaHistorial libre(S("x"), historialDeMaquina(S("M1")), false, QString(), QString());
        QVERIFY(!tarjetas(&libre).join(u' ').contains(S("Current run")));
    }

    // A mould's cards are headed by the machine and carry the order; only the run of the
    // current order on the mould's own machine is marked.
    void deMolde() {
        planta();
        registro(S("100"), S("MO1"), S("PP-1"), FechaHora::local(2024, 3, 4, 7, 0), 8, 0, S("M2"));
        Registros deMolde;
        for (const auto& r : std::as_const(produccion))
            if (r->moldeCodigo == S("MO1")) deMolde << r;
        idiomaActual = S("es");
        PantallaHistorial h(S("Historial de corridas"), _agruparCorridas(deMolde), true, S("M1"), S("100"));
        QCOMPARE(
            tarjetas(&h),
            (QStringList{
                S("M1 | Corrida actual | Fechas: 3/5/2024 | Orden: 100 | Molde: MO1 (7) | Material: PP-1 - "
                  "PP H1 | Turnos: 2 | Piezas: 150 | Scrap: 3"),
                S("M2 | Fechas: 3/4/2024 | Orden: 100 | Molde: MO1 (7) | Material: PP-1 - PP H1 | "
                  "Turnos: 1 | Piezas: 8 | Scrap: 0")}));
    }

    void sinCorridas_data() {
        QTest::addColumn<bool>("porMolde");
        QTest::addColumn<QString>("texto");
        QTest::newRow("machine") << false << S("No production recorded yet");
        QTest::newRow("mould") << true << S("This mold has not run yet");
    }
    void sinCorridas() {
        QFETCH(bool, porMolde);
        QFETCH(QString, texto);
        PantallaHistorial h(S("t"), {}, porMolde, QString(), S("100"));
        QVERIFY(!h.lista());
        auto* l = h.findChild<QLabel*>(S("sinCorridas"));
        QVERIFY(l);
        QCOMPARE(l->text(), texto);
    }
};

QTEST_MAIN(TestHistorial)
#include "test_historial.moc"
