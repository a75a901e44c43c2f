// Decoding on the full load's path: 300,000 movement documents as the store delivers them.
#include <cloud/nube.h>

#include <model/fechahora.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <vector>

using docstore::Map;
using docstore::Value;

namespace {

// A plant's movements: a year of stock-ins and stock-outs over a few hundred materials.
std::vector<Map> movimientos(int n) {
    std::vector<Map> docs;
    docs.reserve(size_t(n));
    const qint64 inicio = 1735711200000000LL; // 2025-01-01
    for (int i = 0; i < n; ++i) {
        const bool salida = i % 3 != 0;
        const FechaHora f{inicio + qint64(i) * 105000000LL + (i % 7) * 250, false};
        docs.push_back(Map{
            {QStringLiteral("fechaHora"), Value(escribirIso(f))},
            {QStringLiteral("codigo"), Value(QStringLiteral("MAT-%1").arg(i % 400))},
            {QStringLiteral("material"), Value(QStringLiteral("Polipropileno H%1").arg(i % 400))},
            {QStringLiteral("tipo"), Value(salida ? QStringLiteral("OUT") : QStringLiteral("IN"))},
            {QStringLiteral("cantidad"), Value(25.0 + i % 50)},
            {QStringLiteral("usuario"), Value(QStringLiteral("almacen%1").arg(i % 12))},
            {QStringLiteral("maquina"), Value(salida ? QStringLiteral("M-%1").arg(i % 40) : QString())},
            {QStringLiteral("destino"), Value(QString())},
            {QStringLiteral("orden"), Value(salida ? QString::number(4000 + i % 900) : QString())},
            // Older devices wrote some numbers as texts.
            {QStringLiteral("ordenRequiere"), i % 5 == 0 ? Value(QStringLiteral("300")) : Value(300.0 + i % 9)},
            {QStringLiteral("maquinaId"), Value(salida ? QStringLiteral("M-%1").arg(i % 40) : QString())},
            {QStringLiteral("maquinaModelo"), Value(QStringLiteral("Victory 200"))},
            {QStringLiteral("maquinaCapacidad"), Value(qint64(200))},
            {QStringLiteral("moldeCodigo"), Value(QStringLiteral("EJMO%1").arg(i % 60))},
            {QStringLiteral("nota"), Value(QString())},
        });
    }
    return docs;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = 300000;
    const std::vector<Map> docs = movimientos(n);

    double mejor = 1e300;
    double control = 0;
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const Map& d : docs) {
            const Movimiento m = Nube::_movDe(d);
            control += m.cantidad + double(m.fechaHora.micros % 7);
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        mejor = std::min(mejor, s);
    }
    std::printf("decode %d movement documents: %.3f s, %.2f us per document (best of 3; check %.0f)\n", n, mejor,
                mejor * 1e6 / n, control);
    return 0;
}
