#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QString>

class QApplication;
class QLabel;

// The application's dark theme: one palette and one style sheet, set at start. Screens
// use these names instead of writing colours of their own.
namespace tema {

inline const QColor navy = QColor::fromRgba(0xFF0A1F3C);       // top bars
inline const QColor rojo = QColor::fromRgba(0xFFF0564C);       // accent and warning
inline const QColor fondo = QColor::fromRgba(0xFF0A141F);      // screen background
inline const QColor tarjeta = QColor::fromRgba(0xFF16283D);    // cards
inline const QColor ambar = QColor::fromRgba(0xFFFFB300);      // the user chip
inline const QColor casiNegro = QColor::fromRgba(0xFF1A1A1A);  // text on amber
inline const QColor primario = QColor::fromRgba(0xFFA9C7FF);   // the scheme's primary on dark
// White at a given opacity (0-1), for dimmed texts and thin borders.
QColor blanco(double opacidad = 1.0);
// The colour as a style sheet writes it (#AARRGGBB).
QString css(const QColor& c);

QPalette paleta();
QString hojaDeEstilo();
// Loads the fonts (text and icons) and sets palette, style sheet and default font.
void aplicar(QApplication& app);

// The icon font, drawn by ligature name ("print", "person", "add_a_photo", ...).
QFont fuenteIconos(int px);
QLabel* etiquetaIcono(const QString& nombre, int px, const QColor& color);
QIcon icono(const QString& nombre, int px, const QColor& color);

} // namespace tema
