/*
 * Checks the free query functions over the in-memory plant: what a machine produced and used, what
 * material it holds, which materials to reorder, how orders progress and how shift records group
 * into runs. The helpers below append machines, stock-outs, shift records and materials to global
 * lists, and the queries read those same lists, so a test fills them first and then asks. init()
 * resets the model before each test and each data row. Small plants are checked against figures
 * worked out by hand; seeded random plants compare the plant-wide passes with the single-machine
 * queries.
 */
#include <model/consultas.h>
#include <model/listas.h>

#include <services/registry.h>

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// Day d of March 2025 at hour h. Records made with it differ by day alone, which is what the
// newest-first and run-order checks depend on.
FechaHora dia(int d, int h = 8) { return FechaHora::local(2025, 3, d, h); }

// The pointer returned is the one held in listaMaquinas, so a test can go on changing the machine
// after this call (enUso, usoOrden) and the queries see the change.
std::shared_ptr<Maquina> maquina(const char* nombre, const char* orden, qint64 piezas = 0) {
    auto m = std::make_shared<Maquina>();
    m->nombre = S(nombre);
    m->enUso = true;
    m->usoOrden = S(orden);
    m->usoPiezas = piezas;
    listaMaquinas.append(m);
    return m;
}

// Every record has one scrap piece, and its shots are half the pieces cut to a whole number: 300
// pieces give 150 shots. An empty material code stands for a record that does not say what it
// used.
std::shared_ptr<RegistroProduccion> registro(const char* maq, const char* orden, int d, double piezas,
                                             double consumido = 0, const char* material = "",
                                             const char* molde = "MO-1") {
    auto r = std::make_shared<RegistroProduccion>();
    r->maquina = S(maq);
    r->orden = S(orden);
    r->moldeCodigo = S(molde);
    r->materialCodigo = S(material);
    r->fechaHora = dia(d);
    r->piezas = piezas;
    r->scrap = 1;
    r->shots = qint64(piezas / 2);
    r->consumidoLb = consumido;
    produccion.append(r);
    return r;
}

// maquinaId and maquinaTexto are separate, so a stock-out can name its machine by id, by typed
// name or by both. ordenRequiere stays unset unless a test gives the order's requirement, and tipo
// can be changed to show that other movements are not counted as deliveries.
void salida(const char* codigo, const char* orden, double lb, const char* maquinaId, const char* maquinaTexto = "",
            std::optional<double> requiere = std::nullopt, const char* tipo = "OUT") {
    auto m = std::make_shared<Movimiento>();
    m->tipo = S(tipo);
    m->codigo = S(codigo);
    m->orden = S(orden);
    m->cantidad = lb;
    m->maquinaId = S(maquinaId);
    m->maquina = S(maquinaTexto);
    m->ordenRequiere = requiere;
    movimientos.append(m);
}

std::shared_ptr<MaterialDravont> material(const char* codigo, const char* nombre, double cantidad, const char* grado = "") {
    auto m = std::make_shared<MaterialDravont>();
    m->codigo = S(codigo);
    m->nombre = S(nombre);
    m->grado = S(grado);
    m->cantidad = cantidad;
    materiales.append(m);
    return m;
}

// Three materials, six machines in use on three orders, 200 stock-outs (by id or by typed name
// only) and 200 shift records, drawn from the seed.
void plantaAlAzar(quint32 semilla) {
    // The draws inside one call's arguments run in an order the language leaves open, so a seed
    // need not give the same plant under every compiler. The tests that use it therefore compare
    // two calculations on one plant and hold no fixed figures.
    QRandomGenerator rng(semilla);
    const char* codigos[] = {"PP-1", "PE-2", "AB-3"};
    for (const char* c : codigos)
        material(c, c, rng.bounded(50));
    const char* ordenes[] = {"O1", "O2", "O3"};
    const char* nombres[] = {"M1", "M2", "M3", "M4", "M5", "M6"};
    for (const char* n : nombres) {
        // A piece target of 0, 500 or 1000. Zero matters, since the pending material is then
        // worked out from consumption and not from pieces made.
        auto m = maquina(n, ordenes[rng.bounded(3)], rng.bounded(3) * 500);
        // "otro" matches no material, so for about half the machines the material has to be found
        // through the stock-outs.
        m->usoMaterial = S(rng.bounded(2) ? codigos[rng.bounded(3)] : "otro");
        // A requirement of 0, 100 or 200 lb. With 0 it has to come from a stock-out that carries
        // one, which about a quarter of them do, at 300 lb.
        m->usoRequerido = rng.bounded(3) * 100;
    }
    for (int i = 0; i < 200; ++i) {
        salida(codigos[rng.bounded(3)], ordenes[rng.bounded(3)], rng.bounded(40),
               rng.bounded(2) ? nombres[rng.bounded(6)] : "", nombres[rng.bounded(6)],
               rng.bounded(4) == 0 ? std::optional<double>(300) : std::nullopt);
        registro(nombres[rng.bounded(6)], ordenes[rng.bounded(3)], 1 + rng.bounded(20), rng.bounded(200),
                 rng.bounded(30), rng.bounded(2) ? codigos[rng.bounded(3)] : "");
    }
}

} // namespace

class TestConsultas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first init(), so the deployment settings are already in the registry
    // at the first reset of the model.
    void initTestCase() {
        services::DeploymentSettings d;
        d.adminInitialPassword = S("1");
        d.superAdminInitialPassword = S("2");
        services::registry().setDeployment(d);
    }
    void init() { reiniciarModelo(); }

    // One small plant, every figure worked out by hand.
    void produccionDeUnaMaquina() {
        auto m = maquina("M1", "AB-12", 1000);
        auto viejo = registro("M1", "AB-12", 1, 100, 10);
        registro("M1", "ab-12 ", 2, 999); // another order text: not this machine's
        registro("M2", "AB-12", 3, 50);
        auto nuevo = registro("M1", "AB-12", 4, 300, 20);
        // Machine and order text must both match exactly, which leaves the records of 100 and 300
        // pieces. The newest comes first, though it was appended last.
        const Registros r = produccionDe(*m);
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[0].get(), nuevo.get());
        QCOMPARE(piezasProducidas(*m), 400.0);
        QCOMPARE(materialConsumido(*m), 30.0);
        // 100 / 2 + 300 / 2 = 200 shots.
        QCOMPARE(shotsAcumulados(*m), qint64(200));
        // The balance after a record takes off the pieces up to and including it: 1000 - 100 = 900
        // after the older, 1000 - 400 = 600 after the newer.
        QCOMPARE(balanceTras(*m, viejo.get()), 900.0);
        QCOMPARE(balanceTras(*m, nuevo.get()), 600.0);
        RegistroProduccion otro = *viejo; // equal, but not the same record
        // The record is looked up by address. A copy is not found, and the result is the balance
        // after all the machine's records, 600, not the 900 of its twin.
        QCOMPARE(balanceTras(*m, &otro), 600.0);

        // A machine without an order still matches the records that have none: the empty text is
        // compared like any other.
        auto libre = maquina("M3", "");
        registro("M3", "", 1, 7);
        QCOMPARE(piezasProducidas(*libre), 7.0);
    }

    void materialEnLaMaquina() {
        auto m = maquina("M1", "O1");
        auto mat = material("PP-1", "PP", 500);
        salida("PP-1", "O1", 60, "M1");
        salida("PP-1", "O1", 40, "", "M1");       // typed name only: still this machine's
        salida("PP-1", "O2", 500, "M1");          // another order
        salida("PP-1", "O1", 25, "M1", "", {}, "IN"); // brought back: never subtracted
        salida("PE-2", "O1", 7, "M1");
        registro("M1", "O1", 1, 10, 30);
        // 60 by id + 40 by typed name = 100. The 500 lb of the other order and the 25 lb brought
        // back stay out.
        QCOMPARE(entregadoDeMaterial(*m, S("PP-1")), 100.0);
        // The machine's total takes every material code: 100 + 7 = 107, even though PE-2 is not in
        // the list of materials.
        QCOMPARE(entregadoAMaquina(*m), 107.0);
        QCOMPARE(consumidoDeMaterialEn(*m, S("PP-1")), 30.0); // records without codes count
        QCOMPARE(restanteDeMaterialEn(*m, S("PP-1")), 70.0);
        // Once a record names the material, the ones without a code stop counting for it:
        // consumption falls from 30 to 20 and the remainder rises from 70 to 100 - 20 = 80.
        registro("M1", "O1", 2, 10, 20, "PP-1");
        QCOMPARE(consumidoDeMaterialEn(*m, S("PP-1")), 20.0);
        QCOMPARE(restanteDeMaterialEn(*m, S("PP-1")), 80.0);

        auto otra = maquina("M2", "O9");
        salida("PP-1", "O9", 10, "M2");
        registro("M2", "O9", 1, 1, 15); // used more than it received: lowers the total
        QCOMPARE(maquinasConMaterial(*mat), (QList<std::shared_ptr<Maquina>>{m, otra}));
        // M2 received 10 and used 15, so it brings -5 to the total. Flooring each machine at zero
        // would give 80 here instead of 75.
        QCOMPARE(totalEnMaquinas(*mat), 80.0 - 5.0);
        // An idle machine drops out of the list even though its stock-outs are still there.
        otra->enUso = false;
        QCOMPARE(maquinasConMaterial(*mat).size(), 1);
    }

    // Each row isolates one way to find the material: the code, the text read as a code, the
    // stock-outs, then name plus grade or the name alone. An empty expected code means that no
    // material is found.
    void materialDeMaquina_data() {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("codigo recortado y en mayusculas") << S(" pp-1 ") << S("") << S("PP-1");
        QTest::newRow("nombre que es un codigo") << S("") << S("pe-2") << S("PE-2");
        QTest::newRow("por la ultima salida") << S("") << S("otra cosa") << S("AB-3");
        QTest::newRow("por nombre completo") << S("") << S("Nylon 66") << S("NY-4");
        QTest::newRow("por nombre sin mayusculas") << S("") << S(" nylon ") << S("NY-4");
        QTest::newRow("ninguno") << S("") << S("") << S("");
    }
    void materialDeMaquina() {
        QFETCH(QString, codigo);
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        // The stored code has a leading space on purpose: trimming has to be done on both sides,
        // and the result is trimmed again below before it is compared.
        material(" PP-1", "PP", 1);
        material("PE-2", "PE", 1);
        material("AB-3", "ABS", 1);
        material("NY-4", "Nylon", 1, "66");
        auto m = maquina("M1", "O1");
        m->usoMaterialCodigo = codigo;
        m->usoMaterial = texto;
        // currentDataTag() is a plain char pointer; the QByteArray makes this a comparison of text
        // and not of addresses.
        if (QTest::currentDataTag() == QByteArray("por la ultima salida")) {
            // XX stands first in the list, so a walk from the front meets it before AB-3.
            salida("XX", "O1", 1, "M1"); // no such material: the walk goes on
            salida("AB-3", "O1", 1, "M1");
        }
        // The leading :: is needed because this test method has the same name as the free function
        // and hides it.
        const auto r = ::materialDeMaquina(*m);
        QCOMPARE(r ? r->codigo.trimmed() : QString(), esperado);
    }

    void reposicion_data() {
        QTest::addColumn<double>("requerido");
        QTest::addColumn<qint64>("piezas");
        QTest::addColumn<double>("hechas");
        QTest::addColumn<double>("consumido");
        QTest::addColumn<double>("stock");
        QTest::addColumn<bool>("aviso");
        QTest::addColumn<double>("falta");
        // Of 1000 pieces 600 are made, so 40% of 500 lb is pending: 200 lb. The alert comes when
        // what is available is not above 20% of that, and 40 lb is exactly the limit.
        QTest::newRow("40 lb avisa") << 500.0 << qint64(1000) << 600.0 << 0.0 << 40.0 << true << 200.0;
        QTest::newRow("40.1 lb no") << 500.0 << qint64(1000) << 600.0 << 0.0 << 40.1 << false << 0.0;
        QTest::newRow("orden hecha") << 500.0 << qint64(1000) << 1000.0 << 0.0 << 0.0 << false << 0.0;
        // Without a piece target the pending material is 500 - 499.9995 = 0.0005 lb, below the
        // 0.001 lb that counts as pending, so even an empty stock gives no alert.
        QTest::newRow("sin piezas, casi usado") << 500.0 << qint64(0) << 0.0 << 499.9995 << 0.0 << false << 0.0;
        // 500 - 400 = 100 lb pending, whose 20% is the 20 lb in stock: again the limit itself,
        // reached through consumption.
        QTest::newRow("sin piezas") << 500.0 << qint64(0) << 0.0 << 400.0 << 20.0 << true << 100.0;
        // The machine has no requirement of its own, so the 500 lb on the order's stock-out takes
        // its place and the figures equal those of the first row.
        QTest::newRow("requerido de la salida") << 0.0 << qint64(1000) << 600.0 << 0.0 << 40.0 << true << 200.0;
    }
    void reposicion() {
        QFETCH(double, requerido);
        QFETCH(qint64, piezas);
        QFETCH(double, hechas);
        QFETCH(double, consumido);
        QFETCH(double, stock);
        QFETCH(bool, aviso);
        QFETCH(double, falta);
        auto mat = material("PP-1", "PP", stock);
        auto m = maquina("M1", "O1", piezas);
        m->usoMaterial = S("PP");
        m->usoRequerido = requerido;
        salida("PP-1", "O1", 0, "OTRA", "", 500.0); // any machine's stock-out gives the requirement
        if (hechas > 0 || consumido > 0) registro("M1", "O1", 1, hechas, consumido);
        const QList<PendienteReposicion> r = materialesPorReponer();
        QCOMPARE(r.size(), aviso ? 1 : 0);
        if (aviso) {
            QCOMPARE(r[0].material.get(), mat.get());
            QCOMPARE(r[0].maquina.get(), m.get());
            // Nothing was delivered to M1, so its remainder is zero or below. A negative one must
            // not reduce the stock: with 400 lb used, 20 lb are still available.
            QCOMPARE(r[0].disponible, stock);
            QVERIFY(qAbs(r[0].requerido - falta) < 1e-9);
        }
    }

    // The plant-wide pass agrees with the single-machine queries on a random plant.
    void reposicionComoLasConsultasDeUnaMaquina() {
        plantaAlAzar(11);
        QList<std::pair<QString, double>> esperado;
        for (const auto& maq : listaMaquinas) {
            const auto mat = ::materialDeMaquina(*maq);
            if (!mat) continue;
            double req = maq->usoRequerido;
            // Takes the first positive requirement in list order among the stock-outs of this
            // material and order, whichever machine they went to. The machine's own requirement
            // wins when it has one.
            for (const auto& mov : movimientos)
                if (!(req > 0) && mov->tipo == u"OUT" && mov->codigo == mat->codigo && mov->orden == maq->usoOrden && mov->ordenRequiere) req = *mov->ordenRequiere;
            if (!(req > 0)) continue;
            // With 200 lb required and 250 of 1000 pieces made, 150 lb are pending. The clamp
            // makes an order with more pieces than planned give 0 and not a negative amount.
            const double falta = maq->usoPiezas <= 0 ? req - materialConsumido(*maq)
                                                     : req * (1 - std::clamp(piezasProducidas(*maq) / double(maq->usoPiezas), 0.0, 1.0));
            const double disponible = mat->cantidad + std::max(0.0, restanteDeMaterialEn(*maq, mat->codigo));
            if (falta > 0.001 && !(disponible > 0.2 * falta)) esperado.append({maq->nombre, disponible});
        }
        QList<std::pair<QString, double>> hecho;
        for (const auto& p : materialesPorReponer()) hecho.append({p.maquina->nombre, p.disponible});
        // Machine order and exact amounts are both compared, so the pass has to follow
        // listaMaquinas. The generated weights are whole pounds, so adding them in another order
        // gives no rounding difference.
        QCOMPARE(hecho, esperado);
        // Two empty lists would also be equal; this makes sure the seed gives at least one alert.
        QVERIFY(!esperado.isEmpty());
    }

    // What the material detail screen takes from one pass agrees with the single-machine
    // queries, for every material of random plants (machines idle, sharing an order, on none).
    void materialEnPlantaComoLasConsultasDeUnaMaquina() {
        for (quint32 semilla : {3u, 7u, 19u}) {
            reiniciarModelo();
            plantaAlAzar(semilla);
            listaMaquinas.at(1)->enUso = false;
            listaMaquinas.at(2)->usoOrden.clear();
            int vistos = 0;
            for (const auto& mat : std::as_const(materiales)) {
                QList<std::pair<QString, double>> esperado, entregado, usado;
                double total = 0;
                for (const auto& maq : std::as_const(listaMaquinas)) {
                    if (!maq->enUso) continue;
                    // Having received the material is what puts a machine on this list. Its
                    // remainder may be negative and still goes into the total.
                    if (entregadoDeMaterial(*maq, mat->codigo) > 0) {
                        esperado.append({maq->nombre, restanteDeMaterialEn(*maq, mat->codigo)});
                        total += esperado.last().second;
                    }
                    // A separate question from the one above: which material the machine is set to
                    // use. A machine can be in one list, in both or in neither.
                    const auto suyo = ::materialDeMaquina(*maq);
                    if (suyo && suyo->codigo == mat->codigo) {
                        // These two figures cover all the codes of the machine's order, not just
                        // this material, which is why they can differ from the remainder above.
                        entregado.append({maq->nombre, entregadoAMaquina(*maq)});
                        usado.append({maq->nombre, materialConsumido(*maq)});
                    }
                }
                const MaterialEnPlanta planta = materialEnPlanta(*mat);
                QList<std::pair<QString, double>> hecho, hechoEntregado, hechoUsado;
                for (const auto& e : planta.enMaquinas)
                    hecho.append({e.maquina->nombre, e.restante});
                for (const auto& u : planta.usandolo) {
                    hechoEntregado.append({u.maquina->nombre, u.entregado});
                    hechoUsado.append({u.maquina->nombre, u.usado});
                }
                QCOMPARE(hecho, esperado);
                QCOMPARE(planta.totalEnMaquinas, total);
                QCOMPARE(hechoEntregado, entregado);
                QCOMPARE(hechoUsado, usado);
                vistos += int(esperado.size() + entregado.size());
            }
            QVERIFY(vistos > 0);
        }
    }

    void ordenes() {
        auto o = std::make_shared<OrdenProduccion>();
        o->numeroOrden = S("AB-12");
        o->cantidadPiezas = 5000;
        o->maquina = S("M1");
        o->estado = S("Pending");
        listaOrdenes.append(o);
        auto m = maquina("M1", " ab-12", 800);
        registro("M1", "AB-12", 1, 100);
        registro("M2", "AB-12", 2, 50);
        registro("M1", " ab-12", 3, 7);
        // Records belong to an order by its exact text, on any machine: 100 + 50. The 7 pieces
        // saved under " ab-12" do not count.
        QCOMPARE(produccionDeOrden(*o).size(), 2);
        QCOMPARE(piezasDeOrden(*o), 150.0);
        QCOMPARE(totalOrdenDeMaquina(*m), 5000.0); // found by the lenient look-up
        // The machine's loose text first leads to the order, whose own number then selects the
        // records. Using the machine's text directly would give 7.
        QCOMPARE(hechasOrdenDeMaquina(*m), 150.0);
        QCOMPARE(restantesOrdenDeMaquina(*m), 4850.0);
        QVERIFY(!ordenRunningDe(*m)); // "Pending", and the texts differ
        // The text now matches, so the state alone is what still holds the order back.
        m->usoOrden = S("AB-12");
        QVERIFY(!ordenRunningDe(*m));
        o->estado = S("Running");
        QCOMPARE(ordenRunningDe(*m).get(), o.get());
        auto sin = maquina("M9", "NONE", 30);
        registro("M9", "NONE", 1, 40);
        // No order has this number, so the machine's own target and records are used: 30 - 40 =
        // -10. Overproduction shows as a negative figure.
        QCOMPARE(restantesOrdenDeMaquina(*sin), -10.0);
    }

    void maquinasConOrden() {
        maquina("M-EJ1 ", "AB-12");
        maquina("M-2", " ab-12 ");
        maquina("M-3", "AB-13");
        maquina("M-4", "AB-12")->enUso = false;
        // Order texts are compared trimmed and without regard to case, but machine names come back
        // as stored, trailing space included. The idle M-4 is left out.
        QCOMPARE(::maquinasConOrden(S(" ab-12 ")), (QStringList{S("M-EJ1 "), S("M-2")}));
        // The second argument leaves one machine out, also trimmed and without regard to case:
        // "m-ej1" removes "M-EJ1 ".
        QCOMPARE(::maquinasConOrden(S("AB-12"), S("m-ej1")), QStringList{S("M-2")});
        QVERIFY(::maquinasConOrden(S("  ")).isEmpty());
    }

    void corridas() {
        registro("M1", "O1", 1, 10, 0, "PP-1");
        registro("M1", "O2", 2, 20);
        registro("M1", "O1", 5, 30, 0, "PE-2"); // interrupted by O2: still one run
        registro("M2", "O1", 3, 1);
        // Keys that would meet if the texts were joined with "|".
        registro("A|B", "C", 6, 1, 0, "", "");
        registro("A", "B|C", 7, 2, 0, "", "");
        const QList<CorridaHistorial> r = _agruparCorridas(produccion);
        // Runs come by their last day, newest first: A (7), A|B (6), M1 with O1 (5), M2 with O1
        // (3), M1 with O2 (2). A joined key would merge the first two and leave four.
        QCOMPARE(r.size(), 5);
        QCOMPARE(r[0].maquina, S("A"));
        QCOMPARE(r[1].maquina, S("A|B"));
        const CorridaHistorial& o1 = r[2];
        QCOMPARE(o1.orden, S("O1"));
        QCOMPARE(o1.registros, qint64(2));
        QCOMPARE(o1.piezas, 40.0);
        QCOMPARE(o1.scrap, 2.0);
        // The run keeps PP-1 from its day 1 record although the day 5 record says PE-2, so a
        // change of material does not split a run.
        QCOMPARE(o1.materialCodigo, S("PP-1"));
        QCOMPARE(o1.inicio, dia(1));
        QCOMPARE(o1.fin, dia(5));
        const QList<CorridaHistorial> h = historialDeMaquina(S("M1"));
        QCOMPARE(h.size(), 2);
        // O1 began before O2 but ended after it, on day 5 against day 2, so it leads.
        QCOMPARE(h[0].orden, S("O1"));
        QCOMPARE(h[1].orden, S("O2"));
    }
};

// The guiless main creates no widget application, so nothing here may build a widget. The moc
// include that follows is needed because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestConsultas)
#include "test_consultas.moc"
