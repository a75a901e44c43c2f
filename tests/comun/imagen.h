#pragma once

// Pictures for the tests that store or show them.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRandomGenerator>

namespace prueba {

// The picture as PNG bytes.
inline QByteArray comoPng(const QImage& img) {
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// A PNG of w by h pixels in one colour.
inline QByteArray png(int w, int h, const QColor& color = Qt::darkCyan) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    return comoPng(img);
}

// A small PNG (40 by 30) in one colour.
inline QByteArray png(Qt::GlobalColor color) {
    return png(40, 30, color);
}

// A readable picture whose base64 text is longer than the store takes (noise does not compress).
inline QByteArray fotoEnorme() {
    QImage img(620, 620, QImage::Format_RGB32);
    QRandomGenerator g(7);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, g.generate() | 0xFF000000u);
    return comoPng(img);
}

} // namespace prueba
