#include "empresaid.h"

#include <model/texto.h>
#include <services/preferences.h>
#include <services/registry.h>

// Until the data model's lists land, the value lives here.
QString empresaIdActual;

void leerEmpresaId() {
    services::Preferences* p = services::registry().preferences();
    empresaIdActual = p ? p->text(clavePreferenciaEmpresa()) : QString();
}

bool fijarEmpresaId(const QString& id) {
    const QString limpio = recortar(id);
    if (limpio.isEmpty()) return false;
    if (services::Preferences* p = services::registry().preferences()) p->setText(clavePreferenciaEmpresa(), limpio);
    empresaIdActual = limpio;
    return true;
}
