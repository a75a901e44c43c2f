#pragma once

// Pictures for the tests that store or show them.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace prueba {

// A PNG of w by h pixels in one colour.
inline QByteArray png(int w, int h, const QColor& color = Qt::darkCyan) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

} // namespace prueba
