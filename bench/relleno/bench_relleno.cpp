// One production order changed: the process-wide list refilled from the snapshot, at a small and
// a large plant in the same run (alternating rounds), by the in-place refill of the changed ids
// and, as the baseline, by the whole-list refill.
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

// A list kept from snapshots of its own collection.
struct Planta {
    int n = 0;
    QList<DocumentSnapshot> docs; // ascending id order, as the store delivers them
    QList<std::shared_ptr<OrdenProduccion>> lista;
    relleno::Indice<OrdenProduccion> idx;
    qint64 rev = 1;

    explicit Planta(int cuantas) : n(cuantas) {
        for (int i = 0; i < n; ++i) {
            const OrdenProduccion o = orden(i, i);
            docs.append({o.id, Nube::_ordenMap(o), true, rev++});
        }
        std::sort(docs.begin(), docs.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        relleno::rellenarTodo(lista, idx, docs, nullptr, relleno::reglasOrden(), false);
    }
    // Another device changes one order (its state, and now and then its creation time).
    QString cambiarUna(int vuelta) {
        const int i = (vuelta * 7919) % n;
        OrdenProduccion o = orden(i, vuelta % 3 == 0 ? (vuelta * 31) % n : i);
        o.estado = QStringLiteral("Paused %1").arg(vuelta);
        DocumentSnapshot& d = docs[i];
        d.data = Nube::_ordenMap(o);
        d.rev = rev++;
        return d.id;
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
    double peor() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int vueltas = 200;
    const std::vector<int> tamanos{200, 20000};
    std::vector<Planta> plantas;
    for (int n : tamanos) plantas.emplace_back(n);
    std::vector<Planta> bases; // the same plants for the whole-list refill
    for (int n : tamanos) bases.emplace_back(n);
    std::vector<Cifras> cambios(tamanos.size()), enteras(tamanos.size());
    for (int vuelta = 0; vuelta < vueltas; ++vuelta) {
        for (size_t k = 0; k < tamanos.size(); ++k) {
            Planta& p = plantas[k];
            Planta& b = bases[k];
            const QStringList ids{p.cambiarUna(vuelta)};
            b.cambiarUna(vuelta);
            const QList<DocumentSnapshot> docsP = p.docs, docsB = b.docs; // the snapshot, as delivered
            auto t0 = std::chrono::steady_clock::now();
            relleno::rellenarCambios(p.lista, p.idx, docsP, ids, relleno::reglasOrden());
            auto t1 = std::chrono::steady_clock::now();
            relleno::rellenarTodo(b.lista, b.idx, docsB, &ids, relleno::reglasOrden(), false);
            auto t2 = std::chrono::steady_clock::now();
            cambios[k].poner(ms(t1 - t0));
            enteras[k].poner(ms(t2 - t1));
            if (p.lista.size() != b.lista.size()) return 1;
            for (qsizetype i = 0; i < p.lista.size(); ++i)
                if (p.lista.at(i)->id != b.lista.at(i)->id) return 1; // both refills give one order
        }
    }
    std::printf("one order changed -> list refilled (%d rounds, alternating sizes)\n", vueltas);
    for (size_t k = 0; k < tamanos.size(); ++k) {
        const double mc = cambios[k].mediana(), me = enteras[k].mediana();
        std::printf("  %6d orders: changed ids %.4f ms median, %.4f ms worst | whole list %.3f ms median, %.3f ms "
                    "worst | %.0fx\n",
                    tamanos[k], mc, cambios[k].peor(), me, enteras[k].peor(), mc > 0 ? me / mc : 0);
    }
    return 0;
}
