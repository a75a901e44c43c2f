#pragma once

// The backup file: the materials, the stock movements and the machines held in memory as one
// CSV text. No widgets; the main screen's action saves or shows it.

#include <QString>

// The whole backup as it stands in the lists now: three sections (materials, movements after
// an empty line, "MACHINES" and the machines after another), every line ended by a line feed.
QString textoRespaldo();
