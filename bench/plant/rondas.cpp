/*
 * Calls the timing functions in a fixed order each round, collects their milliseconds and ratios
 * in Cifra lists, and prints a median and range for each list after the last round. The baseline
 * runs twice a round, so that one read follows the full load and another follows the store reads.
 * Printing waits for the end, so a baseline that fails midway leaves no partial table.
 */
#include "rondas.h"

#include <QList>
#include <algorithm>
#include <cstdio>
#include <string>

namespace {

struct Cifra {
    QList<double> v;
    double mediana() const {
        // Sorts a copy, keeping v in round order; an even count gives the upper middle, so 1, 2,
        // 3, 4 gives 3.
        QList<double> s = v;
        std::sort(s.begin(), s.end());
        return s.isEmpty() ? 0 : s.at(s.size() / 2);
    }
    double menor() const { return v.isEmpty() ? 0 : *std::min_element(v.begin(), v.end()); }
    double mayor() const { return v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

void imprimir(const std::string& que, const Cifra& c, const char* unidad) {
    std::printf("  %-52s median %8.2f%s (%.2f-%.2f)\n", que.c_str(), c.mediana(), unidad, c.menor(), c.mayor());
}

} // namespace

bool compararPorRondas(int rondas, const NombreBase& nombre, const std::function<double()>& base,
                       const std::function<double()>& cargaCompleta, const std::function<double()>& lecturasStore,
                       const std::function<double()>& lecturasJuntas) {
    Cifra carga, lecturas, bases, rCarga, rLecturas, juntas, rJuntas;
    for (int i = 0; i < rondas; ++i) {
        const double c = cargaCompleta();
        const double b1 = base();
        const double l = lecturasStore();
        const double b2 = base();
        // Checked before any division; a failure in a later round discards the earlier ones too.
        if (b1 <= 0 || b2 <= 0) return false;
        if (lecturasJuntas) {
            const double j = lecturasJuntas();
            juntas.v << j;
            rJuntas.v << j / b2;
        }
        carga.v << c;
        lecturas.v << l;
        // Both baseline reads are kept, so this list gets two entries a round and the others one.
        bases.v << b1 << b2;
        rCarga.v << c / b1;
        rLecturas.v << l / b2;
    }
    const std::string corto = nombre.corto;
    std::printf("  %d alternating rounds %s:\n", rondas, nombre.cabecera);
    imprimir("full load (Nube::cargarTodo)", carga, " ms");
    imprimir("store client's reads (Store::get of each collection)", lecturas, " ms");
    if (lecturasJuntas) imprimir("store client's reads, all asked for at once", juntas, " ms");
    imprimir(nombre.lectura, bases, " ms");
    imprimir("ratio full load / " + corto, rCarga, "x");
    imprimir("ratio store client's reads / " + corto, rLecturas, "x");
    if (lecturasJuntas) imprimir("ratio store client's reads at once / " + corto, rJuntas, "x");
    std::fflush(stdout);
    return true;
}
