/*
 * Both functions read the global on each call, so a text already fetched keeps its language.
 */
#include "idioma.h"

QString idiomaActual = QStringLiteral("en");

QString(tr)(const QString& en, const QString& es) { return idiomaActual == QLatin1String("es") ? es : en; }

QString textoIdioma(const QString& en, const QString& es) { return ::tr(en, es); }
