#pragma once

#include <QString>
#include <QStringList>

#include <model/listas.h>

// The one place that keeps the device's company identifier (empresaIdActual) in the preferences.

// Preference key of the company identifier.
inline QString clavePreferenciaEmpresa() { return QStringLiteral("empresaId"); }

// Reads the preference into empresaIdActual ("" when absent).
void leerEmpresaId();

// Why an identifier (trimmed) cannot name a company, in the interface language; empty when
// it can. The store keeps a company under an id made from the identifier, so one that the id
// would change ("a/b" is stored as "a-b") would share its data with another company; "." and
// ".." are refused too.
QString motivoEmpresaIdInvalido(const QString& id);
// Keeps a new identifier (trimmed) in the preferences and in empresaIdActual.
// False, with nothing changed, for one that motivoEmpresaIdInvalido refuses.
bool fijarEmpresaId(const QString& id);

// The identifier given on the command line ("--empresa ID" or "--empresa=ID"); empty when none.
QString empresaDeArgumentos(const QStringList& args);
