#pragma once

#include <QString>
#include <QStringList>

#include <model/listas.h>

// The one place that keeps the device's company identifier (empresaIdActual) in the preferences.

// Preference key of the company identifier.
inline QString clavePreferenciaEmpresa() { return QStringLiteral("empresaId"); }

// Reads the preference into empresaIdActual ("" when absent).
void leerEmpresaId();
// Keeps a new identifier (trimmed) in the preferences and in empresaIdActual.
// False, with nothing changed, for an empty one.
bool fijarEmpresaId(const QString& id);

// The identifier given on the command line ("--empresa ID" or "--empresa=ID"); empty when none.
QString empresaDeArgumentos(const QStringList& args);
