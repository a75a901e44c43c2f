#pragma once

#include <QString>

// The interface language, "en" or "es".
extern QString idiomaActual;

// The text in the interface language: the Spanish one when idiomaActual is exactly "es",
// else the English one. Inside a QObject class an unqualified call would reach
// QObject::tr, so App code writes textoIdioma(en, es) or ::tr(en, es).
// (The parentheses around the name keep this declaration apart from calls, which the test
// command checks.)
QString(tr)(const QString& en, const QString& es);
QString textoIdioma(const QString& en, const QString& es);
