/*
 * Builds the application's look from the colour constants of the namespace and hands it to Qt. At
 * start the icon font is loaded, then style, palette, style sheet and text font are set on the
 * application. Icon labels and pixmaps are made by writing an icon's name as text in the icon
 * font, whose ligatures turn the name into one glyph.
 */
#include "tema.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace tema {

namespace {

const char* const kFuenteIconos = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

QString familiaIconos() {
    // The static runs its initialiser once, so the font file is loaded at the first call and later
    // calls reuse the family name. When loading fails (id is -1) or yields no family, the fixed
    // name is used, which can still match a font installed under it.
    static const QString familia = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFuenteIconos));
        const QStringList f = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return f.isEmpty() ? QStringLiteral("Material Icons") : f.constFirst();
    }();
    return familia;
}

} // namespace

QString css(const QColor& c) { return c.name(QColor::HexArgb); }

// blanco(0.45) gives alpha 115 (114.75 rounded). The opacity must lie between 0 and 1 to give a
// valid alpha.
QColor blanco(double opacidad) { return QColor(255, 255, 255, qRound(255 * opacidad)); }

QPalette paleta() {
    QPalette p;
    const QColor texto(0xE3, 0xE6, 0xEC);
    p.setColor(QPalette::Window, fondo);
    p.setColor(QPalette::WindowText, texto);
    p.setColor(QPalette::Base, tarjeta);
    p.setColor(QPalette::AlternateBase, fondo);
    p.setColor(QPalette::Text, texto);
    p.setColor(QPalette::PlaceholderText, blanco(0.45));
    p.setColor(QPalette::Button, tarjeta);
    p.setColor(QPalette::ButtonText, texto);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, primario);
    p.setColor(QPalette::HighlightedText, navy);
    p.setColor(QPalette::Link, primario);
    p.setColor(QPalette::ToolTipBase, tarjeta);
    p.setColor(QPalette::ToolTipText, texto);
    // setColor without a group fills the active, inactive and disabled groups alike, so these
    // three calls must come after the plain ones or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, blanco(0.38));
    p.setColor(QPalette::Disabled, QPalette::WindowText, blanco(0.38));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, blanco(0.38));
    return p;
}

// Where two selectors weigh the same, the later rule wins: the peligro rule must follow the
// accionDialogo one for a button with both to turn red. Object-name and property selectors outrank
// the plain QPushButton rule, so that one may stand after them.
QString hojaDeEstilo() {
    return QStringLiteral(
               "QWidget#barraSuperior { background: %1; color: white; }"
               "QFrame#tarjeta { background: %2; border-radius: 12px; }"
               "Dialogo { background: %2; border-radius: 16px; }"
               "QLabel#tituloDialogo { font-size: 18pt; font-weight: 600; }"
               "QLabel#errorDialogo { color: %3; }"
               "QPushButton[accionDialogo=\"true\"] { color: %4; background: transparent; border: none;"
               "  padding: 8px 14px; font-weight: 600; }"
               "QPushButton[accionDialogo=\"true\"]:hover { background: %5; border-radius: 8px; }"
               "QPushButton[peligro=\"true\"] { color: %3; }"
               "QPushButton#botonFlotante, QPushButton#botonPrincipal { background: %3; color: white;"
               "  border: none; border-radius: 14px; padding: 10px 18px; font-weight: 600; }"
               "QPushButton { background: %2; border: 1px solid %6; border-radius: 8px; padding: 8px 14px; }"
               "QPushButton:hover { border-color: %4; }"
               "QLineEdit { background: %7; border: 1px solid %6; border-radius: 8px; padding: 8px; }"
               "QLineEdit:focus { border-color: %4; }"
               "QLabel#snackBar { background: #F2323A45; color: white; border-radius: 6px; padding: 12px 16px; }"
               "QScrollArea { background: transparent; border: none; }")
        .arg(css(navy), css(tarjeta), css(rojo), css(primario), css(blanco(0.08)), css(blanco(0.24)),
             css(fondo));
}

void aplicar(QApplication& app) {
    familiaIconos();
    QApplication::setStyle(QStringLiteral("Fusion"));
    app.setPalette(paleta());
    app.setStyleSheet(hojaDeEstilo());
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(10);
    app.setFont(f);
}

QFont fuenteIconos(int px) {
    QFont f(familiaIconos());
    f.setPixelSize(px);
    return f;
}

QLabel* etiquetaIcono(const QString& nombre, int px, const QColor& color) {
    auto* l = new QLabel(nombre);
    l->setFont(fuenteIconos(px));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(color)));
    l->setFixedSize(px, px);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QIcon icono(const QString& nombre, int px, const QColor& color) {
    // An 18-pixel icon gets a 36 by 36 pixmap; with the ratio of 2 the painter still works in an
    // 18 by 18 square, and the glyph stays sharp on dense screens.
    QPixmap pm(px * 2, px * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setFont(fuenteIconos(px));
    p.setPen(color);
    p.drawText(QRect(0, 0, px, px), Qt::AlignCenter, nombre);
    return QIcon(pm);
}

} // namespace tema
