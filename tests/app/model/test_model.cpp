#include <comun/azar.h>
#include <model/busquedas.h>
#include <model/cambios.h>
#include <model/contrasena.h>
#include <model/disparo.h>
#include <model/fechahora.h>
#include <model/formato.h>
#include <model/indicebusqueda.h>
#include <model/listas.h>
#include <model/registros.h>
#include <model/reloj.h>
#include <model/sumaexacta.h>
#include <model/textocompartido.h>

#include <services/registry.h>

#include <sodium.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QTimeZone>
#include <atomic>
#include <cmath>
#include <ctime>
#include <limits>
#include <thread>
#include <vector>

namespace {

// A password check is not a truth value: QVERIFY(verificarContrasena(...)) would read a right
// password as false, so it must not compile.
template <typename T>
concept ComoVerdad = requires(T t) {
    static_cast<bool>(t);
};
static_assert(!ComoVerdad<Verificacion>);

// Microseconds since the epoch of a UTC date-time written as yyyy-MM-ddTHH:mm:ss.
qint64 utcMicros(const char* iso) {
    QDateTime d = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    d.setTimeZone(QTimeZone::utc());
    return d.toMSecsSinceEpoch() * 1000;
}

void fijarClaves(const QString& admin, const QString& superAdmin) {
    services::DeploymentSettings d;
    d.adminInitialPassword = admin;
    d.superAdminInitialPassword = superAdmin;
    services::registry().setDeployment(d);
}

// The instant of a local wall-clock time as QDateTime gives it in the system's zone: the
// reference for the date-time reader. A time in a gap moves forward by the gap, read with the
// smaller of the offsets a day either side.
qint64 instanteQt(int anio, int mes, int dia, int hora, int minuto, int segundo, int micro) {
    const QTimeZone zona = QTimeZone::systemTimeZone();
    auto desfase = [&](qint64 us) {
        return qint64(zona.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(us / 1000 - (us % 1000 < 0), QTimeZone::utc())));
    };
    // QDate has no year 0: astronomical year 0 is its year -1.
    const QDate fecha(anio <= 0 ? anio - 1 : anio, mes, dia);
    const qint64 pared = (QDateTime(fecha, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch() +
                          ((hora * 60LL + minuto) * 60 + segundo) * 1000) * 1000 + micro;
    const QDateTime local(fecha, QTime(hora, minuto, segundo, micro / 1000), zona);
    if (local.isValid()) {
        const qint64 instante = local.toMSecsSinceEpoch() * 1000 + micro % 1000;
        if (instante + desfase(instante) * 1000000 == pared) return instante;
    }
    const qint64 dia_ = 86400000000LL;
    return pared - std::min(desfase(pared - dia_), desfase(pared + dia_)) * 1000000;
}

// A local date-time in the stored form, astronomical years of four to six digits.
QString textoLocal(int anio, int mes, int dia, int hora, int minuto, int segundo, int micro) {
    const QString y = anio >= 0 && anio <= 9999 ? QStringLiteral("%1").arg(anio, 4, 10, QChar(u'0'))
                                                : QStringLiteral("%1%2").arg(QChar(anio < 0 ? u'-' : u'+')).arg(std::abs(anio), 6, 10, QChar(u'0'));
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
        .arg(y)
        .arg(mes, 2, 10, QChar(u'0'))
        .arg(dia, 2, 10, QChar(u'0'))
        .arg(hora, 2, 10, QChar(u'0'))
        .arg(minuto, 2, 10, QChar(u'0'))
        .arg(segundo, 2, 10, QChar(u'0'))
        .arg(micro, 6, 10, QChar(u'0'));
}

} // namespace

class TestModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Chicago has daylight-saving changes (also set by ctest, for direct runs here).
        qputenv("TZ", "America/Chicago");
        tzset();
        fijarClaves(QStringLiteral("1357"), QStringLiteral("2468"));
    }
    void init() {
        reiniciarModelo();
        reloj::reiniciarReloj();
    }

    // ---- search of a long list ----

    // The kept search against a plain one, over random edits of the search text (letters typed
    // and deleted, pastes inside, the field cleared) and of the list (a field written in place,
    // records added, removed and moved), with keys made ahead in part now and then: the same
    // positions after every step.
    void indiceBusquedaComoBusquedaSimple() {
        using Mat = std::shared_ptr<MaterialDravont>;
        const auto campos = [](const MaterialDravont& m) -> std::array<const QString*, 3> {
            return {&m.nombre, &m.codigo, &m.lote};
        };
        const QString letras = QStringLiteral("abAB\u00c1\u00e1- ") + QChar(0);
        QRandomGenerator azar(29);
        const auto texto = [&](int largo) { return prueba::textoAzar(azar, letras, largo); };
        const auto nuevo = [&] {
            auto m = std::make_shared<MaterialDravont>();
            m->nombre = texto(azar.bounded(6));
            m->codigo = texto(azar.bounded(4));
            m->lote = texto(azar.bounded(3));
            return m;
        };
        QList<Mat> lista;
        for (int i = 0; i < 40; ++i) lista.append(nuevo());
        IndiceBusqueda<MaterialDravont, 3> indice(campos);
        QString busqueda;
        for (int paso = 0; paso < 4000; ++paso) {
            const int que = azar.bounded(100);
            if (que < 50)
                busqueda += texto(1);
            else if (que < 65)
                busqueda.chop(1);
            else if (que < 72 && !busqueda.isEmpty())
                busqueda.remove(azar.bounded(int(busqueda.size())), 1);
            else if (que < 80)
                busqueda.insert(azar.bounded(int(busqueda.size()) + 1), texto(1 + azar.bounded(3)));
            else if (que < 83)
                busqueda.clear();
            else if (que < 93) {
                MaterialDravont& m = *lista.at(azar.bounded(int(lista.size())));
                QString& campo = que % 3 == 0 ? m.nombre : que % 3 == 1 ? m.codigo : m.lote;
                if (que % 2)
                    campo = texto(azar.bounded(6));
                else
                    campo.append(texto(1)); // written in place
            } else if (que < 96)
                lista.insert(que % 2 ? lista.size() : azar.bounded(int(lista.size()) + 1), nuevo());
            else if (que < 98 && lista.size() > 1)
                lista.removeAt(azar.bounded(int(lista.size())));
            else
                lista.move(azar.bounded(int(lista.size())), azar.bounded(int(lista.size())));
            if (busqueda.size() > 4) busqueda = busqueda.right(2);
            // Keys made ahead of the search, now and then from a fresh start.
            if (paso % 700 == 0) indice = IndiceBusqueda<MaterialDravont, 3>(campos);
            if (azar.bounded(8) == 0) indice.preparar(lista, azar.bounded(12));

            std::vector<int> esperado;
            const QString q = busqueda.toLower();
            for (int i = 0; i < lista.size(); ++i)
                for (const QString* c : campos(*lista.at(i)))
                    if (c->toLower().contains(q)) {
                        esperado.push_back(i);
                        break;
                    }
            const std::shared_ptr<const std::vector<int>> hallados = indice.posiciones(lista, busqueda);
            if (busqueda.isEmpty()) {
                QVERIFY(!hallados);
                continue;
            }
            QVERIFY(hallados);
            if (*hallados != esperado)
                QFAIL(qPrintable(QStringLiteral("step %1, search %2").arg(paso).arg(busqueda)));
        }
    }

    // The kept search told which records changed in place against a plain search: fields written
    // in place in a few records at a time and told (with a record that did not change now and
    // then), records put in, taken out or moved and told as if in place, the search text changed:
    // the same positions after every step.
    void indiceTrasCambiosComoBusquedaSimple() {
        using Mat = std::shared_ptr<MaterialDravont>;
        const auto campos = [](const MaterialDravont& m) -> std::array<const QString*, 2> {
            return {&m.nombre, &m.lote};
        };
        const QString letras = QStringLiteral("abAB\u00e1- ");
        QRandomGenerator azar(41);
        const auto texto = [&](int largo) { return prueba::textoAzar(azar, letras, largo); };
        const auto nuevo = [&] {
            auto m = std::make_shared<MaterialDravont>();
            m->nombre = texto(azar.bounded(6));
            m->lote = texto(azar.bounded(3));
            return m;
        };
        QList<Mat> lista;
        for (int i = 0; i < 60; ++i)
            lista.append(nuevo());
        IndiceBusqueda<MaterialDravont, 2> indice(campos);
        QString busqueda = QStringLiteral("a");
        int porCambios = 0;
        for (int paso = 0; paso < 4000; ++paso) {
            std::vector<const MaterialDravont*> dichos;
            const int que = azar.bounded(100);
            if (que < 70) {
                for (int k = azar.bounded(4); k > 0; --k) {
                    MaterialDravont& m = *lista.at(azar.bounded(int(lista.size())));
                    QString& campo = que % 2 ? m.nombre : m.lote;
                    if (que % 3)
                        campo = texto(azar.bounded(6));
                    else
                        campo.append(texto(1)); // written in place
                    dichos.push_back(&m);
                }
                if (que % 5 == 0) dichos.push_back(lista.at(azar.bounded(int(lista.size()))).get());
            } else if (que < 80) {
                const Mat m = nuevo();
                lista.insert(azar.bounded(int(lista.size()) + 1), m);
                dichos.push_back(m.get());
            } else if (que < 85 && lista.size() > 1) {
                lista.removeAt(azar.bounded(int(lista.size())));
            } else if (que < 90) {
                const int de = azar.bounded(int(lista.size())), a = azar.bounded(int(lista.size()));
                lista.move(de, a);
                dichos.push_back(lista.at(a).get());
            } else {
                busqueda = texto(1 + azar.bounded(2));
            }
            std::vector<int> esperado;
            const QString q = busqueda.toLower();
            for (int i = 0; i < lista.size(); ++i)
                for (const QString* c : campos(*lista.at(i)))
                    if (c->toLower().contains(q)) {
                        esperado.push_back(i);
                        break;
                    }
            const std::shared_ptr<const std::vector<int>> antes =
                que < 70 ? indice.posicionesTrasCambios(lista, busqueda, {}) : nullptr;
            const std::shared_ptr<const std::vector<int>> hallados =
                indice.posicionesTrasCambios(lista, busqueda, dichos);
            QVERIFY(hallados);
            if (*hallados != esperado)
                QFAIL(qPrintable(QStringLiteral("step %1, search %2").arg(paso).arg(busqueda)));
            if (que < 70 && busqueda.size() && antes && antes != hallados) ++porCambios;
        }
        QVERIFY(porCambios > 100); // the told changes did change what was found
    }

    // What a list's log of changes answers: the records changed since a mark, once each, with
    // what was put in and then taken out as taken out and the reverse as changed; nothing when
    // a change since was not told, the list's size moved untold, steps were dropped or too many
    // records changed.
    void cambiosDeUnaLista() {
        using Mat = std::shared_ptr<MaterialDravont>;
        CambiosLista<MaterialDravont> log;
        const Mat a = std::make_shared<MaterialDravont>(), b = std::make_shared<MaterialDravont>(),
                  c = std::make_shared<MaterialDravont>();
        const quint64 m0 = log.marca();
        QVERIFY(log.desde(m0, 5, 5));
        QVERIFY(log.desde(m0, 5, 5)->cambiados.empty());
        QVERIFY(!log.desde(m0, 5, 6));     // a record put in untold
        QVERIFY(!log.desde(m0 + 1, 5, 5)); // a mark not given yet

        log.anotar(5, 5, {a, b}, {});
        log.anotar(5, 5, {a}, {});
        auto r = log.desde(m0, 5, 5);
        QVERIFY(r && r->mismosSitios && r->quitados.empty());
        QCOMPARE(r->cambiados, (std::vector<Mat>{a, b}));
        QVERIFY(!log.desde(m0, 4, 5)); // the figures of then were of another size than the first step's
        QVERIFY(log.desde(m0 + 1, 5, 5)->cambiados == std::vector<Mat>{a});

        const quint64 m2 = log.marca();
        log.anotar(5, 6, {c}, {}); // put in
        log.anotar(6, 5, {}, {c}); // and taken out
        log.anotar(5, 4, {}, {b}); // taken out
        log.anotar(4, 5, {b}, {}); // and put back
        r = log.desde(m2, 5, 5);
        QVERIFY(r && !r->mismosSitios);
        QCOMPARE(r->cambiados, std::vector<Mat>{b});
        QCOMPARE(r->quitados, std::vector<Mat>{c});
        QVERIFY(!log.desde(m2, 5, 4));

        const quint64 m3 = log.marca();
        log.todo();
        QVERIFY(!log.desde(m3, 5, 5));
        QVERIFY(log.desde(log.marca(), 5, 5));

        const quint64 m4 = log.marca();
        for (std::size_t i = 0; i < CambiosLista<MaterialDravont>::kPasos + 1; ++i)
            log.anotar(5, 5, {a}, {});
        QVERIFY(!log.desde(m4, 5, 5));    // the first step was dropped
        QVERIFY(log.desde(m4 + 1, 5, 5)); // the rest are kept

        const quint64 m5 = log.marca();
        std::vector<Mat> muchos;
        for (std::size_t i = 0; i < CambiosLista<MaterialDravont>::kRegistros / 2 + 1; ++i)
            muchos.push_back(std::make_shared<MaterialDravont>());
        log.anotar(5, 5, muchos, {});
        QVERIFY(log.desde(m5, 5, 5));
        std::vector<Mat> otros;
        for (std::size_t i = 0; i < CambiosLista<MaterialDravont>::kRegistros / 2 + 1; ++i)
            otros.push_back(std::make_shared<MaterialDravont>());
        log.anotar(5, 5, otros, {});
        QVERIFY(!log.desde(m5, 5, 5)); // too many records in all
        QVERIFY(log.desde(m5 + 1, 5, 5));
    }

    // The exact sum: the value of the exact total rounded once, whatever the order of the values
    // or the values taken out; infinities and NaN as a plain sum of them gives.
    void sumaExacta_data() {
        const double inf = std::numeric_limits<double>::infinity(),
                     nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<QList<double>>("sumados");
        QTest::addColumn<QList<double>>("restados");
        QTest::addColumn<double>("esperado");
        QTest::newRow("none") << QList<double>{} << QList<double>{} << 0.0;
        QTest::newRow("tenths") << QList<double>{0.1, 0.2, 0.3} << QList<double>{} << 0.6;
        QTest::newRow("tenths taken out") << QList<double>{0.1, 0.2, 0.7, 0.3} << QList<double>{0.7} << 0.6;
        QTest::newRow("lost in a plain sum") << QList<double>{1e16, 1.0, -1e16} << QList<double>{} << 1.0;
        QTest::newRow("all taken out") << QList<double>{2.5, 1e-300} << QList<double>{1e-300, 2.5} << 0.0;
        QTest::newRow("no negative zero") << QList<double>{-0.0} << QList<double>{} << 0.0;
        QTest::newRow("a tie rounds by what is below")
            << QList<double>{1.0, 1.1102230246251565e-16, 1e-30} << QList<double>{} << 1.0000000000000002;
        QTest::newRow("infinity") << QList<double>{1.0, inf} << QList<double>{} << inf;
        QTest::newRow("infinity taken out") << QList<double>{1.0, inf} << QList<double>{inf} << 1.0;
        QTest::newRow("both infinities") << QList<double>{inf, -inf} << QList<double>{} << nan;
        QTest::newRow("nan taken out") << QList<double>{nan, 4.0} << QList<double>{nan} << 4.0;
        QTest::newRow("overflow") << QList<double>{1.7e308, 1.7e308} << QList<double>{} << inf;
    }
    void sumaExacta() {
        QFETCH(QList<double>, sumados);
        QFETCH(QList<double>, restados);
        QFETCH(double, esperado);
        SumaExacta s;
        for (double v : sumados)
            s.sumar(v);
        for (double v : restados)
            s.restar(v);
        const double visto = s.valor();
        // Exactly (QCOMPARE would take doubles a unit apart as equal).
        QVERIFY2(std::isnan(esperado) ? std::isnan(visto) : visto == esperado,
                 qPrintable(QString::number(visto, 'g', 17)));
        QVERIFY(!std::signbit(visto) || visto < 0);
    }

    // Values added and taken out at random against a fresh sum of what is left, added in
    // another order: the same value every time.
    void sumaExactaComoSumaNueva() {
        QRandomGenerator azar(7);
        QList<double> dentro;
        SumaExacta s;
        for (int paso = 0; paso < 3000; ++paso) {
            if (dentro.isEmpty() || azar.bounded(3)) {
                const double v = (azar.generateDouble() - 0.3) * std::pow(10.0, azar.bounded(-8, 17));
                const double redondo = azar.bounded(2) ? std::round(v * 10) / 10 : v; // pounds with a decimal
                s.sumar(redondo);
                dentro.append(redondo);
            } else {
                const double v = dentro.takeAt(azar.bounded(int(dentro.size())));
                s.restar(v);
            }
            QList<double> orden = dentro;
            std::sort(orden.begin(), orden.end(),
                      [](double a, double b) { return std::fabs(a) > std::fabs(b); });
            SumaExacta nueva;
            for (double v : orden)
                nueva.sumar(v);
            if (s.valor() != nueva.valor())
                QFAIL(qPrintable(QStringLiteral("step %1: %2 against %3")
                                     .arg(paso)
                                     .arg(s.valor(), 0, 'g', 17)
                                     .arg(nueva.valor(), 0, 'g', 17)));
        }
    }

    // ---- clock ----

    // Idle time counts the time the machine was suspended: the monotonic clock is the
    // boot-time one. Checked in a time namespace whose boot-time clock is a day ahead of the
    // plain monotonic one, as after a day asleep.
    void elRelojMonotonicoCuentaLaSuspension() {
        const auto ms = [](clockid_t reloj) {
            timespec t{};
            clock_gettime(reloj, &t);
            return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
        };
        constexpr qint64 kDia = 24 * 3600 * 1000;
        if (ms(CLOCK_BOOTTIME) - ms(CLOCK_MONOTONIC) < kDia / 2) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral("unshare"),
                    {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--time"),
                     QStringLiteral("--boottime"), QString::number(kDia / 1000), QCoreApplication::applicationFilePath(),
                     QStringLiteral("elRelojMonotonicoCuentaLaSuspension")});
            QVERIFY(p.waitForFinished(120000));
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAll().constData());
            return;
        }
        const qint64 antes = ms(CLOCK_BOOTTIME);
        const qint64 leido = reloj::monotonicoMs();
        QVERIFY2(leido >= antes && leido <= ms(CLOCK_BOOTTIME), qPrintable(QString::number(leido - antes)));
        // The clock of the tests still stands in for it.
        reloj::fijarMonotonicoPrueba(5);
        QCOMPARE(reloj::monotonicoMs(), qint64(5));
    }

    // ---- records ----

    void nuevosValores() {
        Maquina a, b;
        QCOMPARE(a.modoTrabajo, QStringLiteral("operador"));
        QVERIFY(!a.enUso && !a.pausada && a.usoPiezas == 0);
        QVERIFY(a.fotos && b.fotos && a.fotos != b.fotos); // every record has its own photo list
        QVERIFY(a.fotos->isEmpty());
        QCOMPARE(OrdenProduccion().estado, QStringLiteral("Pending"));
        QCOMPARE(Usuario().idioma, QStringLiteral("en"));
        QVERIFY(!MaterialDravont().tempSecado.has_value());
        QVERIFY(!Movimiento().ordenRequiere.has_value());
        QVERIFY(!RegistroProduccion().registradoEn.has_value());
    }

    // Decoded texts share one block per text met on a thread; a block found for a text must
    // hold that very text, also when the strings it was found by are gone and their memory is
    // taken by other texts of the same length.
    void textosCompartidos() {
        const QString a = QStringLiteral("MAT-00157");
        const QString b = QString(a).replace(0, 1, u'M'); // the same text in a buffer of its own
        QVERIFY(a.constData() != b.constData());
        const TextoCompartido ta = TextoCompartido::compartir(a), tb = TextoCompartido::compartir(b);
        QVERIFY(ta.comparteCon(tb));
        QCOMPARE(tb.texto(), a);
        QVERIFY(TextoCompartido::compartir(QString()).isEmpty());
        QVERIFY(TextoCompartido::compartir(QStringLiteral("")).isEmpty());

        std::vector<TextoCompartido> guardados;
        for (int ronda = 0; ronda < 20; ++ronda) {
            for (int i = 0; i < 5000; ++i) {
                // Lengths 1 to 40 (long texts are not looked for), texts differing round by round.
                const int largo = 1 + (i * 7 + ronda) % 40;
                QString t = QString::number(i * 31 + ronda).rightJustified(largo, u'x', true);
                const TextoCompartido c = TextoCompartido::compartir(t);
                QCOMPARE(c.texto(), t);
                if (i % 97 == 0) guardados.push_back(c);
            }
        }
        for (const TextoCompartido& g : guardados) QVERIFY(!g.isEmpty());

        // Copies and their ends on several threads at once count every holder.
        std::vector<std::thread> hilos;
        for (int h = 0; h < 4; ++h)
            hilos.emplace_back([&guardados] {
                for (int n = 0; n < 200; ++n) {
                    std::vector<TextoCompartido> copia = guardados;
                    TextoCompartido otro = TextoCompartido::compartir(copia.front().texto());
                    (void)otro;
                }
            });
        for (std::thread& t : hilos) t.join();
        QCOMPARE(guardados.front().texto(), QString::number(0).rightJustified(1, u'x', true));
    }

    void nombreCompleto_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("grado");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("sin grado") << "PP Homo" << "" << "PP Homo";
        QTest::newRow("con grado") << "PP Homo" << "H110" << "PP Homo H110";
        QTest::newRow("grado blanco") << "PP" << " " << "PP  ";
        QTest::newRow("sin recortar") << " PP " << "X " << " PP  X ";
    }
    void nombreCompleto() {
        QFETCH(QString, nombre);
        QFETCH(QString, grado);
        QFETCH(QString, esperado);
        MaterialDravont m;
        m.nombre = nombre;
        m.grado = grado;
        QCOMPARE(m.nombreCompleto(), esperado);
    }

    void textoUso_data() {
        QTest::addColumn<bool>("pausada");
        QTest::addColumn<bool>("pausaCorta");
        QTest::addColumn<QString>("orden");
        QTest::addColumn<QString>("molde");
        QTest::addColumn<QString>("material");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("nada") << false << false << "" << "" << "" << "In use";
        QTest::newRow("pausa corta") << false << true << "4411" << "" << "PP H110"
                                     << QString::fromUtf8("PAUSED · Order #4411 · PP H110");
        QTest::newRow("parada") << true << false << "" << "" << "" << "PAUSED";
        QTest::newRow("todo") << false << false << "1" << "M-7" << "ABS"
                              << QString::fromUtf8("In use · Order #1 · Mold M-7 · ABS");
    }
    void textoUso() {
        QFETCH(bool, pausada);
        QFETCH(bool, pausaCorta);
        QFETCH(QString, orden);
        QFETCH(QString, molde);
        QFETCH(QString, material);
        QFETCH(QString, esperado);
        Maquina m;
        m.pausada = pausada;
        m.pausaCorta = pausaCorta;
        m.usoOrden = orden;
        m.usoMoldeCodigo = molde;
        m.usoMaterial = material;
        QCOMPARE(m.textoUso(), esperado);
    }

    void descripcion_data() {
        QTest::addColumn<QString>("marca");
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<double>("capacidad");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("vacia") << "" << "" << 0.0 << "";
        QTest::newRow("150") << "" << "" << 150.0 << "150 t";
        QTest::newRow("82.5") << "" << "" << 82.5 << "82.5 t";
        QTest::newRow("todo") << "Engel" << "Victory" << 220.0 << "Engel Victory 220 t";
        QTest::newRow("negativa") << "Engel" << "" << -5.0 << "Engel";
    }
    void descripcion() {
        QFETCH(QString, marca);
        QFETCH(QString, modelo);
        QFETCH(double, capacidad);
        QFETCH(QString, esperado);
        Maquina m;
        m.marca = marca;
        m.modelo = modelo;
        m.capacidadToneladas = capacidad;
        QCOMPARE(m.descripcion(), esperado);
    }

    void esAutomatica_data() {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("automatica") << "automatica" << true;
        QTest::newRow("mayuscula") << "Automatica" << false;
        QTest::newRow("operador") << "operador" << false;
        QTest::newRow("blanco") << "automatica " << false;
    }
    void esAutomatica() {
        QFETCH(QString, modo);
        QFETCH(bool, esperado);
        Maquina m;
        m.modoTrabajo = modo;
        QCOMPARE(m.esAutomatica78(), esperado);
    }

    // ---- passwords ----

    void contrasenaPlana_data() {
        QTest::addColumn<QString>("escrita");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("igual") << "Clave 1" << true;
        QTest::newRow("otra letra") << "clave 1" << false;
        QTest::newRow("blanco al final") << "Clave 1 " << false;
        QTest::newRow("vacia") << "" << false;
    }
    void contrasenaPlana() {
        QFETCH(QString, escrita);
        QFETCH(bool, esperado);
        Usuario u;
        u.contrasena = QStringLiteral("Clave 1");
        QCOMPARE(verificarContrasena(u, escrita) == Verificacion::Correcta, esperado);
    }

    void contrasenaHash() {
        Usuario u;
        QVERIFY(fijarContrasena(u, QStringLiteral("ñandú 42")));
        const QString primera = u.contrasena;
        QVERIFY(primera != QStringLiteral("ñandú 42"));
        // Argon2id with at least 19 MiB and 2 passes.
        QVERIFY2(primera.startsWith(QStringLiteral("$argon2id$v=19$m=19456,t=2,")), qPrintable(primera));
        QVERIFY(esHashContrasena(primera));
        QVERIFY(verificarContrasena(u, QStringLiteral("ñandú 42")).esCorrecta());
        QVERIFY(verificarContrasena(u, QStringLiteral("ñandú 42 ")) == Verificacion::Incorrecta);
        QVERIFY(!verificarContrasena(u, QStringLiteral("ñandú 42 ")).esCorrecta());
        QVERIFY(verificarContrasena(u, QString()) == Verificacion::Incorrecta);
        QVERIFY(fijarContrasena(u, QStringLiteral("ñandú 42")));
        QVERIFY(u.contrasena != primera); // a new salt every time
        QVERIFY(verificarContrasena(u, QStringLiteral("ñandú 42")) == Verificacion::Correcta);
        // A hash made with other costs (elsewhere) is verified too.
        Usuario otro;
        otro.contrasena = QStringLiteral("$argon2id$v=19$m=8192,t=1,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
                                         "DvhG6+JFGlUrObjmbXlnC5tQsk8yT2ziddDVSXHxrEs");
        QVERIFY(esHashContrasena(otro.contrasena));
        QVERIFY(verificarContrasena(otro, QStringLiteral("clave")) == Verificacion::Correcta);
        QVERIFY(verificarContrasena(otro, QStringLiteral("Clave")) == Verificacion::Incorrecta);
    }

    // A stored text is a hash only when it reads as a whole Argon2id text; anything else is a
    // password kept as plain text, even when it starts like a hash.
    void soloUnHashEnteroEsHash_data() {
        QTest::addColumn<QString>("guardada");
        QTest::addColumn<bool>("esHash");
        const QString base = QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
                                            "DvhG6+JFGlUrObjmbXlnC5tQsk8yT2ziddDVSXHxrEs");
        QTest::newRow("whole") << base << true;
        QTest::newRow("prefix only") << QStringLiteral("$argon2id$") << false;
        QTest::newRow("garbage after the prefix") << QStringLiteral("$argon2id$garbage") << false;
        QTest::newRow("no hash part") << base.section(u'$', 0, -2) << false;
        QTest::newRow("trailing blank") << base + u' ' << false;
        QTest::newRow("bad base64") << base.left(base.size() - 1) + u'!' << false;
        QTest::newRow("argon2i") << QString(base).replace(QStringLiteral("argon2id"), QStringLiteral("argon2i")) << false;
    }
    void soloUnHashEnteroEsHash() {
        QFETCH(QString, guardada);
        QFETCH(bool, esHash);
        QCOMPARE(esHashContrasena(guardada), esHash);
        Usuario u;
        u.contrasena = guardada;
        // A plain text verifies exactly itself; a hash never verifies its own text.
        QCOMPARE(verificarContrasena(u, guardada) == Verificacion::Correcta, !esHash);
    }

    // A hash that cannot be computed (the memory is not there) is reported as such, never as a
    // match nor as a crash; a new password that cannot be hashed leaves the stored one.
    void hashQueNoSePuedeCalcular() {
        QFile sobreasignar(QStringLiteral("/proc/sys/vm/overcommit_memory"));
        if (sobreasignar.open(QIODevice::ReadOnly) && sobreasignar.readAll().trimmed() == "1")
            QSKIP("memory is overcommitted here: a 4 TiB hash would be computed, not refused");
        Usuario u;
        QVERIFY(fijarContrasena(u, QStringLiteral("clave")));
        const QString guardada = u.contrasena;
        // The same salt and hash, with the largest memory cost a stored text can ask for.
        u.contrasena = QString(guardada).replace(QStringLiteral("m=19456"), QStringLiteral("m=4294967295"));
        QVERIFY(esHashContrasena(u.contrasena));
        QVERIFY(verificarContrasena(u, QStringLiteral("clave")) == Verificacion::NoComprobada);

        u.contrasena = guardada;
        _memoriaHashPrueba = std::size_t(crypto_pwhash_MEMLIMIT_MAX) + 1;
        const bool fijada = fijarContrasena(u, QStringLiteral("otra"));
        const std::optional<QString> hash = hashContrasena(QStringLiteral("otra"));
        _memoriaHashPrueba = 0;
        QVERIFY(!fijada);
        QVERIFY(!hash);
        QCOMPARE(u.contrasena, guardada);
        QVERIFY(verificarContrasena(u, QStringLiteral("clave")) == Verificacion::Correcta);
    }

    // ---- lists ----

    void cuentasInicialesAntesDelAlmacen() {
        QCOMPARE(listaUsuarios.size(), 2);
        const Usuario& admin = *listaUsuarios.at(0);
        const Usuario& super = *listaUsuarios.at(1);
        QCOMPARE(admin.nombre, QStringLiteral("admin"));
        QCOMPARE(admin.rol, QStringLiteral("Admin"));
        QCOMPARE(super.nombre, QStringLiteral("vemrik"));
        QCOMPARE(super.rol, QStringLiteral("Super Admin"));
        for (const Usuario* u : {&admin, &super}) {
            QCOMPARE(u->idioma, QStringLiteral("en"));
            QVERIFY(u->ultimaMaquina.isEmpty());
            QVERIFY(esHashContrasena(u->contrasena));
        }
        QVERIFY(verificarContrasena(admin, QStringLiteral("1357")) == Verificacion::Correcta);
        QVERIFY(verificarContrasena(admin, QStringLiteral("2468")) == Verificacion::Incorrecta);
        QVERIFY(verificarContrasena(super, QStringLiteral("2468")) == Verificacion::Correcta);
    }

    void reinicioDejaTodoComoAlEmpezar() {
        const auto* antes = &materiales;
        materiales.append(std::make_shared<MaterialDravont>());
        listaMaquinas.append(std::make_shared<Maquina>());
        listaOrdenes.append(std::make_shared<OrdenProduccion>());
        movimientos.append(std::make_shared<Movimiento>());
        produccion.append(std::make_shared<RegistroProduccion>());
        edicionesTurnos.append(std::make_shared<EdicionTurno>());
        listaEventosOperador.append(std::make_shared<EventoOperador>());
        listaMoldes.append(std::make_shared<Molde>());
        listaUsuarios.clear();
        empresaIdActual = QStringLiteral("acme");
        fijarClaves(QStringLiteral("0000"), QStringLiteral("9999"));
        reiniciarModelo();
        QCOMPARE(&materiales, antes);
        QVERIFY(materiales.isEmpty() && listaMaquinas.isEmpty() && listaOrdenes.isEmpty() &&
                movimientos.isEmpty() && produccion.isEmpty() && edicionesTurnos.isEmpty() &&
                listaEventosOperador.isEmpty() && listaMoldes.isEmpty());
        QVERIFY(empresaIdActual.isEmpty());
        QCOMPARE(listaUsuarios.size(), 2);
        QVERIFY(verificarContrasena(*listaUsuarios.at(0), QStringLiteral("0000")) == Verificacion::Correcta);
        QVERIFY(verificarContrasena(*listaUsuarios.at(1), QStringLiteral("9999")) == Verificacion::Correcta);
        fijarClaves(QStringLiteral("1357"), QStringLiteral("2468"));
    }

    // ---- formatters ----

    void fmtNum_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("100") << 100.0 << "100";
        QTest::newRow("-7") << -7.0 << "-7";
        QTest::newRow("3.0") << 3.0 << "3";
        QTest::newRow("-0") << -0.0 << "0";
        QTest::newRow("0.5") << 0.5 << "0.5";
        QTest::newRow("-0.5") << -0.5 << "-0.5";
        QTest::newRow("1.25") << 1.25 << "1.25";
        QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("0.1") << 0.1 << "0.1";
        QTest::newRow("0.000001") << 0.000001 << "0.000001";
        QTest::newRow("1e-7") << 0.0000001 << "1e-7";
        QTest::newRow("-1.5e-7") << -1.5e-7 << "-1.5e-7";
        QTest::newRow("123456.789") << 123456.789 << "123456.789";
        QTest::newRow("2^53+2") << 9007199254740994.0 << "9007199254740994";
        // Beyond the 64-bit range: the exact integer digits of the value.
        QTest::newRow("2^63") << 9223372036854775808.0 << "9223372036854775808";
        QTest::newRow("-2^63") << -9223372036854775808.0 << "-9223372036854775808";
        QTest::newRow("2^64") << 18446744073709551616.0 << "18446744073709551616";
        QTest::newRow("1e21") << 1e21 << "1000000000000000000000";
        // The exact decimal digits of the stored doubles.
        QTest::newRow("1e300") << 1e300 <<
                                  "100000000000000005250476025520442024870446858110815915491585411551180245798890819578637137"
                                  "508044786404370444383288387817694252323536043057564479218478670698284838720092657580373783"
                                  "023379478809005936895323497079994508111903896764088007465274278014249457925878882005684283"
                                  "8115669472196386865459400540160";
        QTest::newRow("max") << std::numeric_limits<double>::max() <<
                                  "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558"
                                  "632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245"
                                  "490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168"
                                  "738177180919299881250404026184124858368";
        QTest::newRow("nan") << std::nan("") << "NaN";
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "Infinity";
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "-Infinity";
    }
    void fmtNum() {
        QFETCH(double, valor);
        QFETCH(QString, esperado);
        QCOMPARE(::fmtNum(valor), esperado);
    }

    void fmtLb_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("0") << 0.0 << "0.0";
        QTest::newRow("2") << 2.0 << "2.0";
        QTest::newRow("0.05") << 0.05 << "0.1"; // the stored value is a bit above 0.05
        QTest::newRow("5678.91") << 5678.91 << "5678.9";
        QTest::newRow("12.34") << 12.34 << "12.3";
        // Exact halves go away from zero.
        QTest::newRow("0.25") << 0.25 << "0.3";
        QTest::newRow("-3.25") << -3.25 << "-3.3";
        QTest::newRow("1.75") << 1.75 << "1.8";
        QTest::newRow("-0.75") << -0.75 << "-0.8";
        QTest::newRow("1000000.25") << 1000000.25 << "1000000.3";
        // Not exact halves: the binary value decides.
        QTest::newRow("0.35") << 0.35 << "0.3";
        QTest::newRow("1.45") << 1.45 << "1.4";
        QTest::newRow("0.15") << 0.15 << "0.1";
        QTest::newRow("-0.04") << -0.04 << "-0.0";
        QTest::newRow("-0.05") << -0.05 << "-0.1";
        QTest::newRow("-0") << -0.0 << "0.0";
        // From 1e21 on, the number's own text with its exponent.
        QTest::newRow("1e21") << 1e21 << "1e+21";
        QTest::newRow("-1.5e22") << -1.5e22 << "-1.5e+22";
        QTest::newRow("just below 1e21") << 999999999999999900000.0 << "999999999999999868928.0";
        QTest::newRow("nan") << std::nan("") << "NaN";
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "Infinity";
    }
    void fmtLb() {
        QFETCH(double, valor);
        QFETCH(QString, esperado);
        QCOMPARE(::fmtLb(valor), esperado);
    }

    void disparoEnGramos_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("gramos");
        QTest::newRow("thousands") << "1,250 g" << 1250.0;
        QTest::newRow("two groups") << "1,250,000 g" << 1250000.0;
        QTest::newRow("no space") << "12.5g" << 12.5;
        QTest::newRow("words") << "approx. 30 grams" << 30.0;
        QTest::newRow("no digits") << "heavy" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("lb first") << "lb 2" << 907.184;
        QTest::newRow("LB upper") << "0.5 LB" << 226.796;
        QTest::newRow("0.05 lb") << "0.05 lb" << 22.6796;
        QTest::newRow("decimal comma") << "12,5 g" << 12.5;
        QTest::newRow("first number") << "2x45g" << 2.0;
        QTest::newRow("comma, four digits") << "1,2500" << 1.25;
    }
    void disparoEnGramos() {
        QFETCH(QString, texto);
        QFETCH(double, gramos);
        QVERIFY2(std::abs(::disparoEnGramos(texto) - gramos) < 1e-9,
                 qPrintable(QString::number(::disparoEnGramos(texto), 'g', 17)));
    }

    void fmtFechaHora_data() {
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("esperado");
        // Chicago is UTC-6 in winter and UTC-5 in summer.
        QTest::newRow("medianoche") << "2025-03-05T06:00:00" << "2025-03-05 12:00 AM";
        QTest::newRow("00:05") << "2025-03-05T06:05:00" << "2025-03-05 12:05 AM";
        QTest::newRow("mediodia") << "2025-03-05T18:00:00" << "2025-03-05 12:00 PM";
        QTest::newRow("12:30") << "2025-03-05T18:30:00" << "2025-03-05 12:30 PM";
        QTest::newRow("13:07") << "2025-03-05T19:07:00" << "2025-03-05 01:07 PM";
        QTest::newRow("23:59:59") << "2025-03-06T05:59:59" << "2025-03-05 11:59 PM";
        QTest::newRow("antes del cambio") << "2025-03-09T07:30:00" << "2025-03-09 01:30 AM";
        QTest::newRow("tras el cambio") << "2025-03-09T08:30:00" << "2025-03-09 03:30 AM";
        QTest::newRow("verano") << "2025-07-01T17:00:00" << "2025-07-01 12:00 PM";
        QTest::newRow("1:30 CDT") << "2025-11-02T06:30:00" << "2025-11-02 01:30 AM";
        QTest::newRow("1:30 CST") << "2025-11-02T07:30:00" << "2025-11-02 01:30 AM";
    }
    void fmtFechaHora() {
        QFETCH(QString, utc);
        QFETCH(QString, esperado);
        const FechaHora f{utcMicros(qPrintable(utc)) + 999999, false}; // seconds and fraction dropped
        QCOMPARE(::fmtFechaHora(f), esperado);
        QCOMPARE(::fmtFechaHora(f.qdt()), esperado);
    }

    void fmtFechaIso_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("vacio") << "" << "";
        QTest::newRow("palabra") << "pending" << "pending";
        QTest::newRow("local") << "2025-03-05T14:09:33.500" << "2025-03-05 02:09 PM";
        QTest::newRow("solo fecha") << "2025-03-05" << "2025-03-05 12:00 AM";
        QTest::newRow("sin separadores") << "20250305T140933" << "2025-03-05 02:09 PM";
        QTest::newRow("blanco y coma") << "2025-03-05 14:09:33,123456789" << "2025-03-05 02:09 PM";
        QTest::newRow("solo hora") << "2025-03-05T14" << "2025-03-05 02:00 PM";
        // With a zone: UTC fields, no conversion to local time.
        QTest::newRow("Z") << "2025-03-05T14:09:33Z" << "2025-03-05 02:09 PM";
        QTest::newRow("z con blanco") << "2025-03-05T14:09 z" << "2025-03-05 02:09 PM";
        QTest::newRow("+05:30") << "2025-03-05T14:09:33+05:30" << "2025-03-05 08:39 AM";
        QTest::newRow("-0600") << "2025-03-05T20:00-0600" << "2025-03-06 02:00 AM";
        QTest::newRow("-06") << "2025-03-05T20:00 -06" << "2025-03-06 02:00 AM";
        // Values beyond their range roll over.
        QTest::newRow("mes 13") << "2025-13-01T08:00:00" << "2026-01-01 08:00 AM";
        QTest::newRow("30 de febrero") << "2025-02-30" << "2025-03-02 12:00 AM";
        QTest::newRow("hora 24") << "2025-03-05T24:00" << "2025-03-06 12:00 AM";
        QTest::newRow("mes 00") << "2025-00-10" << "2024-12-10 12:00 AM";
        QTest::newRow("año de 6 cifras") << "+002025-03-05T01:02" << "2025-03-05 01:02 AM";
        QTest::newRow("año de 5 cifras") << "120250305" << "12025-03-05 12:00 AM";
        // Unreadable texts come back unchanged.
        QTest::newRow("mes de una cifra") << "2025-3-05" << "2025-3-05";
        QTest::newRow("T sin hora") << "2025-03-05T" << "2025-03-05T";
        QTest::newRow("minutos a medias") << "2025-03-05T14:" << "2025-03-05T14:";
        QTest::newRow("fraccion vacia") << "2025-03-05T14:09:33." << "2025-03-05T14:09:33.";
        QTest::newRow("zona sin hora") << "2025-03-05Z" << "2025-03-05Z";
        QTest::newRow("blanco delante") << " 2025-03-05" << " 2025-03-05";
        QTest::newRow("año de 3 cifras") << "925-03-05" << "925-03-05";
        QTest::newRow("fuera de alcance") << "+999999-12-31T23:59" << "+999999-12-31T23:59";
        QTest::newRow("fuera de alcance negativo") << "-999999-01-01" << "-999999-01-01";
        QTest::newRow("limite") << "+275760-09-13T00:00Z" << "275760-09-13 12:00 AM";
    }
    void fmtFechaIso() {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(::fmtFechaIso(texto), esperado);
    }

    // The stored form of a date-time is local time; microseconds only when not zero.
    void escribirIso_data() {
        QTest::addColumn<int>("micro");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("sin micro") << 0 << "2025-03-05T14:09:33.000";
        QTest::newRow("250 us") << 250 << "2025-03-05T14:09:33.000250";
        QTest::newRow("ms y us") << 123456 << "2025-03-05T14:09:33.123456";
        QTest::newRow("solo ms") << 7000 << "2025-03-05T14:09:33.007";
    }
    void escribirIso() {
        QFETCH(int, micro);
        QFETCH(QString, esperado);
        const FechaHora f = FechaHora::local(2025, 3, 5, 14, 9, 33, micro);
        QCOMPARE(::escribirIso(f), esperado);
        const auto leida = leerIso(esperado);
        QVERIFY(leida);
        QCOMPARE(leida->micros, f.micros);
        QVERIFY(!leida->utc);
    }

    void isoIdaYVuelta() {
        // Around both daylight-saving changes and before the epoch, every written text reads
        // back to the same instant.
        for (const char* utc : {"2025-03-09T07:59:59", "2025-03-09T08:00:00", "2025-11-02T06:30:00",
                                "2025-11-02T07:30:00", "1969-12-31T23:59:59"}) {
            const FechaHora f{utcMicros(utc) + 1, false};
            const auto leida = leerIso(::escribirIso(f));
            QVERIFY2(leida, utc);
            // The repeated hour of the autumn change is ambiguous as local text; all else is exact.
            if (qstrcmp(utc, "2025-11-02T06:30:00") != 0) QCOMPARE(leida->micros, f.micros);
        }
        // A value read with a zone is written as the local time of the same instant.
        const auto z = leerIso(QStringLiteral("2025-07-01T12:00:00Z"));
        QVERIFY(z && z->utc);
        QCOMPARE(::escribirIso(*z), QStringLiteral("2025-07-01T07:00:00.000"));
        // A local time inside the spring gap moves forward by the gap: 02:30 is 03:30 CDT.
        const auto gap = leerIso(QStringLiteral("2025-03-09T02:30:00"));
        QVERIFY(gap);
        QCOMPARE(gap->micros, utcMicros("2025-03-09T08:30:00"));
        QCOMPARE(::fmtFechaHora(*gap), QStringLiteral("2025-03-09 03:30 AM"));
        QCOMPARE(FechaHora::local(2025, 3, 9, 2, 0).micros, utcMicros("2025-03-09T08:00:00"));
        QCOMPARE(FechaHora::local(2025, 3, 9, 2, 59, 59).micros, utcMicros("2025-03-09T08:59:59"));
    }

    // Local texts around both daylight-saving changes of the zone, its first change from local
    // mean time, the end of war time and years far off: the instant as UTC text.
    void leerIsoLocal_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("utc");
        QTest::newRow("antes del salto") << "2025-03-09T01:59:59.999999" << "2025-03-09T07:59:59.999";
        QTest::newRow("inicio del salto") << "2025-03-09T02:00" << "2025-03-09T08:00:00.000";
        QTest::newRow("en el salto") << "2025-03-09T02:30:15.000250" << "2025-03-09T08:30:15.000";
        QTest::newRow("fin del salto") << "2025-03-09T02:59:59.999999" << "2025-03-09T08:59:59.999";
        QTest::newRow("tras el salto") << "2025-03-09T03:00" << "2025-03-09T08:00:00.000";
        QTest::newRow("antes de la hora doble") << "2025-11-02T00:59:59.999999" << "2025-11-02T05:59:59.999";
        QTest::newRow("hora doble") << "2025-11-02T01:00" << "2025-11-02T07:00:00.000";
        QTest::newRow("en la hora doble") << "2025-11-02T01:30" << "2025-11-02T07:30:00.000";
        QTest::newRow("fin de la hora doble") << "2025-11-02T01:59:59.999999" << "2025-11-02T07:59:59.999";
        QTest::newRow("tras la hora doble") << "2025-11-02T02:00" << "2025-11-02T08:00:00.000";
        QTest::newRow("hora media local") << "1883-11-18T11:55" << "1883-11-18T17:45:36.000";
        QTest::newRow("fin de la hora local") << "1883-11-18T12:05" << "1883-11-18T18:05:00.000";
        QTest::newRow("fin de la hora de guerra") << "1945-09-30T01:30" << "1945-09-30T07:30:00.000";
        // Beyond the zone file's table its rule gives the changes.
        QTest::newRow("tras el salto de 2038") << "2038-03-14T03:38" << "2038-03-14T08:38:00.000";
        QTest::newRow("tarde del salto de 2038") << "2038-03-14T17:38" << "2038-03-14T22:38:00.000";
        QTest::newRow("verano de 2400") << "2400-07-01T12:00" << "2400-07-01T17:00:00.000";
        QTest::newRow("invierno de 9999") << "9999-12-31T23:59:59.999999" << "10000-01-01T05:59:59.999";
        QTest::newRow("año 0") << "0000-01-01T00:00" << "0000-01-01T05:50:36.000";
        QTest::newRow("año 200000") << "+200000-07-01T12:00" << "200000-07-01T17:00:00.000";
        QTest::newRow("año -200000") << "-200000-07-01T12:00" << "-200000-07-01T17:50:36.000";
        QTest::newRow("con Z") << "2025-11-02T01:30Z" << "2025-11-02T01:30:00.000";
        QTest::newRow("con desfase") << "2025-03-09T02:30-05:00" << "2025-03-09T07:30:00.000";
    }
    void leerIsoLocal() {
        QFETCH(QString, texto);
        QFETCH(QString, utc);
        const auto f = leerIso(texto);
        QVERIFY(f);
        const CamposFecha c = camposDe(FechaHora{f->micros, true});
        const QString leido = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                                  .arg(c.anio, 4, 10, QChar(u'0'))
                                  .arg(c.mes, 2, 10, QChar(u'0'))
                                  .arg(c.dia, 2, 10, QChar(u'0'))
                                  .arg(c.hora, 2, 10, QChar(u'0'))
                                  .arg(c.minuto, 2, 10, QChar(u'0'))
                                  .arg(c.segundo, 2, 10, QChar(u'0'))
                                  .arg(c.microsegundo / 1000, 3, 10, QChar(u'0'));
        QCOMPARE(leido, utc);
    }

    // Random local times, most of them within hours of a change of the zone, read exactly as
    // QDateTime reads them; the local fields of random instants are the zone's.
    void leerIsoComoQDateTime() {
        const QTimeZone zona = QTimeZone::systemTimeZone();
        const QList<QTimeZone::OffsetData> cambios =
            zona.transitions(QDateTime(QDate(1800, 1, 1), QTime(0, 0), QTimeZone::utc()),
                             QDateTime(QDate(2100, 1, 1), QTime(0, 0), QTimeZone::utc()));
        QVERIFY(cambios.size() > 200);
        QRandomGenerator rng(20251102);
        for (int i = 0; i < 30000; ++i) {
            qint64 instante; // as UTC: taken as a local wall-clock time below
            const int forma = i % 40 == 3 ? 3 : i % 3; // years far off are few: each costs the zone's look-ups
            if (forma < 2) {
                const qint64 t = cambios.at(int(rng.bounded(qint64(cambios.size())))).atUtc.toMSecsSinceEpoch();
                instante = (t + cambios.at(0).offsetFromUtc * 1000LL + rng.bounded(-3 * 3600000, 3 * 3600000)) * 1000;
                if (forma == 1) instante = instante / 60000000 * 60000000; // whole minutes, as typed
            } else if (forma == 2) {
                instante = rng.bounded(-4000000000000LL, 5000000000000LL) * 1000 + rng.bounded(1000000);
            } else {
                instante = rng.bounded(-8500000000000000LL, 8500000000000000LL) * 1000;
            }
            const CamposFecha c = camposDe(FechaHora{instante, true});
            const int y = int(c.anio);
            const QString texto = textoLocal(y, c.mes, c.dia, c.hora, c.minuto, c.segundo, c.microsegundo);
            const auto f = leerIso(texto);
            QVERIFY2(f, qPrintable(texto + QStringLiteral(" %1 %2").arg(forma).arg(instante)));
            const qint64 antes = instanteQt(y, c.mes, c.dia, c.hora, c.minuto, c.segundo, c.microsegundo);
            if (f->micros != antes) {
                // Only where QDateTime's own answer shows another time, which the rule of the
                // zone for later years gives on the day of a change: the time read shows the text.
                const qint64 pared = (QDateTime(QDate(y <= 0 ? y - 1 : y, c.mes, c.dia), QTime(0, 0), QTimeZone::utc())
                                          .toMSecsSinceEpoch() +
                                      ((c.hora * 60LL + c.minuto) * 60 + c.segundo) * 1000) * 1000 + c.microsegundo;
                const qint64 fms = f->micros / 1000 - (f->micros % 1000 < 0);
                QVERIFY2(y >= 2038, qPrintable(texto));
                QCOMPARE(f->micros + zona.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(fms, QTimeZone::utc())) * 1000000LL, pared);
            }
            QCOMPARE(FechaHora::local(y, c.mes, c.dia, c.hora, c.minuto, c.segundo, c.microsegundo).micros, f->micros);
            // The local fields of the instant itself.
            const qint64 ms = instante / 1000 - (instante % 1000 < 0);
            const qint64 desfase = zona.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()));
            const CamposFecha local = camposDe(FechaHora{instante, false});
            const CamposFecha pared = camposDe(FechaHora{instante + desfase * 1000000, true});
            QCOMPARE(local.anio, pared.anio);
            QCOMPARE(local.dia, pared.dia);
            QCOMPARE(local.hora, pared.hora);
            QCOMPARE(local.minuto, pared.minuto);
            QCOMPARE(local.segundo, pared.segundo);
        }
    }

    // Dates are read on several threads at once (the full load decodes in slices) while a reset
    // rereads the zone: every thread keeps reading right.
    void fechasEnVariosHilos() {
        std::atomic<bool> parar{false};
        std::atomic<int> malas{0};
        const qint64 esperado = utcMicros("2025-07-01T17:00:00");
        std::vector<std::thread> hilos;
        for (int t = 0; t < 4; ++t)
            hilos.emplace_back([&] {
                while (!parar.load()) {
                    const auto f = leerIso(QStringLiteral("2025-07-01T12:00:00"));
                    if (!f || f->micros != esperado || camposDe(*f).hora != 12) ++malas;
                }
            });
        for (int i = 0; i < 2000; ++i) {
            releerZonaLocal();
            if (i % 100 == 0) reiniciarModelo();
            QCOMPARE(leerIso(QStringLiteral("2025-07-01T12:00:00"))->micros, esperado);
        }
        parar = true;
        for (std::thread& h : hilos) h.join();
        QCOMPARE(malas.load(), 0);
    }

    void relojFijo() {
        reloj::fijarAhoraPrueba(utcMicros("2025-03-05T20:09:33") + 250);
        QCOMPARE(::escribirIso(FechaHora::ahora()), QStringLiteral("2025-03-05T14:09:33.000250"));
    }

    // ---- look-ups ----

    void busquedas() {
        auto maquina = [](const QString& n) {
            auto m = std::make_shared<Maquina>();
            m->nombre = n;
            listaMaquinas.append(m);
            return m;
        };
        auto molde = [](const QString& c, const QString& num, const QString& nombre) {
            auto m = std::make_shared<Molde>();
            m->codigo = c;
            m->numeroMolde = num;
            m->nombre = nombre;
            listaMoldes.append(m);
            return m;
        };
        auto orden = [](const QString& n) {
            auto o = std::make_shared<OrdenProduccion>();
            o->numeroOrden = n;
            listaOrdenes.append(o);
            return o;
        };
        const auto vacia = maquina(QString());
        const auto mej1 = maquina(QStringLiteral("M-EJ1"));
        maquina(QStringLiteral("m-ej1")); // later duplicate
        QCOMPARE(maquinaPorNombre(QStringLiteral("  m-ej1\t")), mej1);
        QCOMPARE(maquinaPorNombre(QString::fromUtf8("\xEF\xBB\xBFM-EJ1")), mej1);
        QCOMPARE(maquinaPorNombre(QString()), nullptr);
        QCOMPARE(maquinaPorNombre(QStringLiteral("   ")), nullptr);
        QCOMPARE(maquinaPorNombre(QStringLiteral("M-EJ2")), nullptr);
        Q_UNUSED(vacia);

        const auto primero = molde(QStringLiteral("EJMO01"), QStringLiteral("12"), QStringLiteral("TAPA"));
        molde(QStringLiteral("ejmo01"), QString(), QStringLiteral("OTRA"));
        const auto sinNumero = molde(QStringLiteral("  X2 "), QString(), QStringLiteral("TAPA"));
        QCOMPARE(moldePorCodigo(QStringLiteral("ejmo01")), primero);
        QCOMPARE(moldePorCodigo(QStringLiteral("x2")), sinNumero);
        QCOMPARE(textoMolde(QStringLiteral("ejmo01")), QStringLiteral("Mold #12 TAPA"));
        QCOMPARE(textoMolde(QStringLiteral("X2")), QStringLiteral("Mold TAPA"));
        QCOMPARE(textoMolde(QStringLiteral(" NADA ")), QStringLiteral(" NADA "));
        QCOMPARE(textoMolde(QString()), QString());

        const auto nueva = orden(QStringLiteral("PO-77  "));
        orden(QStringLiteral("po-77"));
        QCOMPARE(ordenPorNumero(QStringLiteral("po-77")), nueva);
        QCOMPARE(ordenPorNumero(QStringLiteral("")), nullptr);
        // Folding is locale-free Unicode: ß upper-cases to SS.
        molde(QString::fromUtf8("STRAßE"), QString(), QStringLiteral("S"));
        QCOMPARE(moldePorCodigo(QStringLiteral("strasse"))->nombre, QStringLiteral("S"));
    }
};

QTEST_GUILESS_MAIN(TestModel)
#include "test_model.moc"
