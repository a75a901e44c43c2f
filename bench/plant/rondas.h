#pragma once

#include <functional>

// How a baseline read is named in the printed figures.
struct NombreBase {
    const char* cabecera; // what the rounds are run against
    const char* lectura;  // the baseline's own line
    const char* corto;    // in the ratios: "ratio full load / <corto>"
};

// Round by round, the full load, the baseline, the store client's reads and the baseline again,
// alternated in this process, each ratio taken against the baseline read next to it; prints each
// figure's median and range and the ratios. False, with nothing printed, when the baseline cannot
// read (a figure of zero or less). With lecturasJuntas, the store client's reads asked for all at
// once are one more figure of each round.
bool compararPorRondas(int rondas, const NombreBase& nombre, const std::function<double()>& base,
                       const std::function<double()>& cargaCompleta, const std::function<double()>& lecturasStore,
                       const std::function<double()>& lecturasJuntas = {});
