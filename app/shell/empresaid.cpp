#include "empresaid.h"

#include <model/texto.h>
#include <services/preferences.h>
#include <services/registry.h>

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

QString empresaDeArgumentos(const QStringList& args) {
    const QString opcion = QStringLiteral("--empresa");
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == opcion && i + 1 < args.size()) return args.at(i + 1);
        if (args.at(i).startsWith(opcion + QLatin1Char('='))) return args.at(i).mid(opcion.size() + 1);
    }
    return {};
}
