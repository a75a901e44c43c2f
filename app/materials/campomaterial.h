#pragma once

// The read-only material input of the run dialogs: it shows a catalogue material as its code,
// " - " and its full name, and a click on it opens the catalogue.

#include <model/registros.h>

#include <QString>
#include <functional>

class QLineEdit;

// The code, " - " and the full name; empty for none.
QString textoMaterialCatalogo(const MaterialDravont* material);

// A read-only input whose click runs `alPulsar`, with the catalogue's hint.
QLineEdit* campoMaterialCatalogo(const QString& nombreObjeto, std::function<void()> alPulsar);
