// One production order or one material changed: the process-wide list refilled from the
// snapshot, at small and large plants in the same run (alternating rounds), by the in-place
// refill of the changed ids and, as the baseline, by the whole-list refill.
// Then a full load's list and index made aside from 300,000 stored movement texts: decoded
// and sorted, and the index filled at once, against the sort reading each record's instant and
// the index placing records one by one (alternating rounds).
//
//   bench_relleno [--carga N] [--rondas N]   (--carga 0: the refills only)
#include <cloud/nube.h>
#include <cloud/relleno.h>

#include <model/fechahora.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using docstore::DocumentSnapshot;

namespace {

OrdenProduccion orden(int i, qint64 minuto) {
    OrdenProduccion o;
    o.id = QStringLiteral("ORD-%1").arg(1700000000000LL + i);
    o.numeroOrden = QStringLiteral("N-%1").arg(i);
    o.cantidadPiezas = 10000;
    o.estado = i % 10 == 0 ? QStringLiteral("Running") : QStringLiteral("Completed");
    o.maquina = QStringLiteral("M-%1").arg(i % 200);
    o.fechaCreacion = escribirIso(FechaHora{1735711200000000LL + minuto * 60000000LL, false});
    return o;
}

MaterialDravont material(int i, int vuelta) {
    MaterialDravont m;
    m.codigo = QStringLiteral("MAT-%1").arg(i, 6, 10, QChar(u'0'));
    m.nombre = QStringLiteral("Resin %1").arg(i % 500);
    m.grado = QStringLiteral("G%1").arg(i % 40);
    m.proveedor = QStringLiteral("Supplier %1").arg(i % 60);
    m.ubicacion = QStringLiteral("Rack %1").arg(i % 90);
    m.cantidad = 1000 + (i * 37 + vuelta) % 5000;
    m.stockMinimo = 500;
    m.fecha = QStringLiteral("2026-01-15");
    return m;
}

// A list kept from snapshots of its own collection; `K` says how its records are made.
template <typename K>
struct Planta {
    using R = typename K::Registro;
    int n = 0;
    QList<DocumentSnapshot> docs; // ascending id order, as the store delivers them
    QList<std::shared_ptr<R>> lista;
    relleno::Indice<R> idx;
    qint64 rev = 1;

    explicit Planta(int cuantas) : n(cuantas) {
        for (int i = 0; i < n; ++i) docs.append({K::id(i), K::doc(i, 0), true, rev++});
        std::sort(docs.begin(), docs.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        relleno::rellenarTodo(lista, idx, docs, nullptr, K::reglas(), K::fotos);
        for (const auto& r : lista)
            if constexpr (K::fotos) r->fotos->append(QByteArray("photo")); // held photos, carried by both refills
    }
    // Another device changes one record.
    QString cambiarUna(int vuelta) {
        DocumentSnapshot& d = docs[(vuelta * 7919) % n];
        d.data = K::doc((vuelta * 7919) % n, vuelta);
        d.rev = rev++;
        return d.id;
    }
};

// Orders: newest first, moved in place by their creation time.
struct Ordenes {
    using Registro = OrdenProduccion;
    static constexpr bool fotos = false;
    static constexpr const char* nombre = "orders";
    static QString id(int i) { return orden(i, i).id; }
    // Its state, and now and then its creation time, change.
    static docstore::Map doc(int i, int vuelta) {
        OrdenProduccion o = orden(i, vuelta % 3 == 0 && vuelta ? (vuelta * 31) % 20000 : i);
        if (vuelta) o.estado = QStringLiteral("Paused %1").arg(vuelta);
        return Nube::_ordenMap(o);
    }
    static const relleno::Reglas<OrdenProduccion>& reglas() { return relleno::reglasOrden(); }
    static void enSuSitio(Planta<Ordenes>& p, const QList<DocumentSnapshot>& docs, const QStringList& ids) {
        relleno::rellenarCambios(p.lista, p.idx, docs, ids, reglas());
    }
};

// Materials: the store's order, their photos carried; the stock of one changes.
struct Materiales {
    using Registro = MaterialDravont;
    static constexpr bool fotos = true;
    static constexpr const char* nombre = "materials";
    static QString id(int i) { return material(i, 0).codigo; }
    static docstore::Map doc(int i, int vuelta) { return Nube::_matMap(material(i, vuelta)); }
    static const relleno::Reglas<MaterialDravont>& reglas() { return relleno::reglasMaterial(); }
    static void enSuSitio(Planta<Materiales>& p, const QList<DocumentSnapshot>& docs, const QStringList& ids) {
        relleno::rellenarPorId(p.lista, p.idx, docs, ids, reglas(), true);
    }
};

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Cifras {
    std::vector<double> v;
    void poner(double x) { v.push_back(x); }
    double mediana() {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double mejor() const { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
    double peor() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

// Movements as the sync refills them: generated ids, newest first.
const relleno::Reglas<Movimiento>& reglasMovimiento() {
    static const relleno::Reglas<Movimiento> r{[](const Movimiento&) { return QString(); },
                                               [](Movimiento& m, const QString&, const docstore::Map& d) { m = Nube::_movDe(d); },
                                               nullptr, {}, {}, [](const Movimiento& m) { return m.fechaHora; }};
    return r;
}

// n stored movement texts under 20-character generated ids, in ascending id order.
QList<DocumentSnapshot> movimientos(int n) {
    QList<DocumentSnapshot> docs;
    docs.reserve(n);
    const char* letras = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    quint64 azar = 88172645463325252ull;
    auto siguiente = [&] {
        azar ^= azar << 13;
        azar ^= azar >> 7;
        azar ^= azar << 17;
        return azar;
    };
    for (int i = 0; i < n; ++i) {
        Movimiento m;
        m.fechaHora = FechaHora{1735711200000000LL + qint64(siguiente() % 31536000) * 1000000LL, false};
        m.codigo = QStringLiteral("MAT-%1").arg(i % 2000, 6, 10, QChar(u'0'));
        m.material = QStringLiteral("Resin %1").arg(i % 500);
        m.tipo = i % 3 ? QStringLiteral("OUT") : QStringLiteral("IN");
        m.cantidad = double(siguiente() % 1000) / 4;
        m.usuario = QStringLiteral("user%1").arg(i % 50);
        m.maquina = QStringLiteral("M-%1").arg(i % 200);
        QString id(20, Qt::Uninitialized);
        for (QChar& c : id) c = QLatin1Char(letras[siguiente() % 62]);
        DocumentSnapshot d{id, {}, true, i + 1};
        d.json = docstore::encodeJson(Nube::_movMap(m)).toUtf8();
        docs.append(std::move(d));
    }
    std::sort(docs.begin(), docs.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return docs;
}

// The sort and the index as they were made before: each record's instant read in the sort, the
// index placing records one by one.
void ordenarLeyendo(QList<relleno::Decodificado<Movimiento>>& l) {
    std::vector<std::pair<qint64, qsizetype>> claves;
    claves.reserve(l.size());
    for (qsizetype i = 0; i < l.size(); ++i) claves.emplace_back(l.at(i).registro->fechaHora.micros, i);
    std::stable_sort(claves.begin(), claves.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<relleno::Decodificado<Movimiento>> orden;
    orden.reserve(l.size());
    for (const auto& c : claves) orden.append(std::move(l[c.second]));
    l = std::move(orden);
}
relleno::Colocada<Movimiento> colocarUnoAUno(QList<relleno::Decodificado<Movimiento>> d) {
    relleno::Colocada<Movimiento> c;
    c.lista.reserve(d.size());
    c.indice.reservar(d.size());
    for (const auto& e : d) {
        c.indice.anotar(e.registro, e.id, reglasMovimiento().natural(*e.registro), e.rev);
        c.lista.append(e.registro);
    }
    c.indice.fijarHuella(relleno::Indice<Movimiento>::huellaDe(c.lista));
    c.decodificados = std::move(d);
    return c;
}

// A full load's list and index made aside, the two ways alternating round by round; both must
// give the same list.
bool medirCarga(int n, int rondas) {
    const QList<DocumentSnapshot> docs = movimientos(n);
    relleno::Reglas<Movimiento> sinOrden = reglasMovimiento();
    sinOrden.instante = nullptr; // decoding alone
    Cifras decoOrden, indice, deco, orden, unoAUno;
    for (int ronda = 0; ronda < rondas; ++ronda) {
        auto t0 = std::chrono::steady_clock::now();
        auto d = relleno::decodificarTodos(docs, reglasMovimiento());
        auto t1 = std::chrono::steady_clock::now();
        relleno::Colocada<Movimiento> c = relleno::colocarAparte(std::move(d), reglasMovimiento());
        auto t2 = std::chrono::steady_clock::now();
        auto d0 = relleno::decodificarTodos(docs, sinOrden);
        auto t3 = std::chrono::steady_clock::now();
        ordenarLeyendo(d0);
        auto t4 = std::chrono::steady_clock::now();
        relleno::Colocada<Movimiento> c0 = colocarUnoAUno(std::move(d0));
        auto t5 = std::chrono::steady_clock::now();
        decoOrden.poner(ms(t1 - t0));
        indice.poner(ms(t2 - t1));
        deco.poner(ms(t3 - t2));
        orden.poner(ms(t4 - t3));
        unoAUno.poner(ms(t5 - t4));
        if (c.lista.size() != c0.lista.size() || c.indice.cuantosIds() != c0.indice.cuantosIds()) return false;
        for (qsizetype i = 0; i < c.lista.size(); ++i)
            if (c.lista.at(i)->fechaHora.micros != c0.lista.at(i)->fechaHora.micros ||
                c.indice.idColocado(c.lista.at(i).get()) != c0.indice.idColocado(c0.lista.at(i).get()))
                return false;
    }
    std::printf("a full load's list and index made aside, %d movements (%d rounds, the two ways alternating)\n", n,
                rondas);
    std::printf("  decode + sort on the decoded instants  %8.1f ms median (%.1f-%.1f) | decode %.1f + sort reading records %.1f ms\n",
                decoOrden.mediana(), decoOrden.mejor(), decoOrden.peor(), deco.mediana(), orden.mediana());
    std::printf("  list and index filled at once          %8.1f ms median (%.1f-%.1f) | placed one by one %.1f ms (%.1f-%.1f) | %.2fx\n",
                indice.mediana(), indice.mejor(), indice.peor(), unoAUno.mediana(), unoAUno.mejor(), unoAUno.peor(),
                indice.mediana() > 0 ? unoAUno.mediana() / indice.mediana() : 0);
    return true;
}

// One record changed per round at each size, refilled in place and, as the baseline, whole, the
// sizes and the two refills alternating round by round; both must give the same list.
template <typename K>
bool medir(const std::vector<int>& tamanos, int vueltas) {
    std::vector<Planta<K>> plantas, bases;
    for (int n : tamanos) plantas.emplace_back(n);
    for (int n : tamanos) bases.emplace_back(n);
    std::vector<Cifras> cambios(tamanos.size()), enteras(tamanos.size());
    for (int vuelta = 1; vuelta <= vueltas; ++vuelta) {
        for (size_t k = 0; k < tamanos.size(); ++k) {
            Planta<K>& p = plantas[k];
            Planta<K>& b = bases[k];
            const QStringList ids{p.cambiarUna(vuelta)};
            b.cambiarUna(vuelta);
            const QList<DocumentSnapshot> docsP = p.docs, docsB = b.docs; // the snapshot, as delivered
            auto t0 = std::chrono::steady_clock::now();
            K::enSuSitio(p, docsP, ids);
            auto t1 = std::chrono::steady_clock::now();
            relleno::rellenarTodo(b.lista, b.idx, docsB, &ids, K::reglas(), K::fotos);
            auto t2 = std::chrono::steady_clock::now();
            cambios[k].poner(ms(t1 - t0));
            enteras[k].poner(ms(t2 - t1));
            if (p.lista.size() != b.lista.size()) return false;
            for (qsizetype i = 0; i < p.lista.size(); ++i)
                if (K::reglas().natural(*p.lista.at(i)) != K::reglas().natural(*b.lista.at(i))) return false;
            if constexpr (K::fotos)
                for (qsizetype i = 0; i < p.lista.size(); ++i)
                    if (*p.lista.at(i)->fotos != *b.lista.at(i)->fotos) return false; // photos carried alike
        }
    }
    std::printf("one of the %s changed -> list refilled (%d rounds, alternating sizes)\n", K::nombre, vueltas);
    for (size_t k = 0; k < tamanos.size(); ++k) {
        const double mc = cambios[k].mediana(), me = enteras[k].mediana();
        std::printf("  %6d: in place %.4f ms median, %.4f ms worst | whole list %.3f ms median, %.3f ms worst | %.0fx\n",
                    tamanos[k], mc, cambios[k].peor(), me, enteras[k].peor(), mc > 0 ? me / mc : 0);
    }
    return true;
}

} // namespace

// What the index's answers in QString cost for ids kept in place (20 characters) against ids
// kept as texts (24 characters, one too many), over the same 300,000 records (alternating rounds):
// every id listed, every record's id asked, every id looked up.
void medirIds(int n, int rondas) {
    struct Forma {
        relleno::Indice<Movimiento> idx;
        QList<std::shared_ptr<Movimiento>> registros;
        QStringList ids;
        Cifras lista, idDe, busca;
    };
    Forma formas[2];
    for (int f = 0; f < 2; ++f) {
        QList<relleno::Decodificado<Movimiento>> d;
        for (int i = 0; i < n; ++i) {
            const QString id = QStringLiteral("%1").arg(i, f == 0 ? 20 : 24, 10, QChar(u'k'));
            auto r = std::make_shared<Movimiento>();
            d.append({id, i + 1, r});
            formas[f].registros.append(r);
            formas[f].ids.append(id);
        }
        formas[f].idx.llenar(d, reglasMovimiento().natural);
    }
    qsizetype total = 0;
    for (int ronda = 0; ronda < rondas; ++ronda)
        for (Forma& f : formas) {
            auto t0 = std::chrono::steady_clock::now();
            total += f.idx.ids().size();
            auto t1 = std::chrono::steady_clock::now();
            for (const auto& r : std::as_const(f.registros)) total += f.idx.idDe(r, QString()).size();
            auto t2 = std::chrono::steady_clock::now();
            for (const QString& id : std::as_const(f.ids)) total += f.idx.revisionDe(id) > 0;
            auto t3 = std::chrono::steady_clock::now();
            f.lista.poner(ms(t1 - t0));
            f.idDe.poner(ms(t2 - t1));
            f.busca.poner(ms(t3 - t2));
        }
    std::printf("ids kept in place (20 characters) against kept as texts (24), %d records (%d rounds, alternating; %lld)\n",
                n, rondas, qlonglong(total));
    std::printf("  ids()                 %7.1f ms median | as texts %7.1f ms\n", formas[0].lista.mediana(),
                formas[1].lista.mediana());
    std::printf("  idDe of every record  %7.1f ms median | as texts %7.1f ms\n", formas[0].idDe.mediana(),
                formas[1].idDe.mediana());
    std::printf("  revisionDe of every id %6.1f ms median | as texts %7.1f ms\n", formas[0].busca.mediana(),
                formas[1].busca.mediana());
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int carga = 300000, rondas = 11;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--carga")) carga = args.at(i + 1).toInt();
        if (args.at(i) == QLatin1String("--rondas")) rondas = args.at(i + 1).toInt();
    }
    if (carga > 0 && !medirCarga(carga, rondas)) return 1;
    if (carga > 0) medirIds(carga, rondas);
    if (!medir<Ordenes>({200, 20000}, 200)) return 1;
    if (!medir<Materiales>({30, 20000, 100000}, 100)) return 1;
    return 0;
}
