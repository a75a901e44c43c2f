/*
 * Turns encoded picture bytes into an image, and an image into a pixmap of a wanted size. The
 * scaling functions answer a null image or an empty size with a null pixmap, so a failed decode
 * can be passed straight on. The covering and fitting ones end in the same rounding step.
 */
#include "imagen.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace imagen {

namespace {

QPixmap redondear(const QImage& img, qreal radio) {
    QPixmap pm(img.size());
    // A new pixmap holds undefined pixels, and the corners outside the clip are never drawn over.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath camino;
    camino.addRoundedRect(QRectF(pm.rect()), radio, radio);
    p.setClipPath(camino);
    p.drawImage(0, 0, img);
    return pm;
}

} // namespace

QImage decodificar(const QByteArray& bytes) {
    QBuffer b;
    b.setData(bytes);
    QImageReader r(&b);
    // Applies the orientation stored in the picture, so width and height may come out swapped.
    r.setAutoTransform(true);
    return r.read();
}

QPixmap cubrir(const QImage& img, QSize tam, qreal radio) {
    if (img.isNull() || tam.isEmpty()) return {};
    const QImage s = img.scaled(tam, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // An 800x400 image for a 100x100 tile is scaled to 200x100, so the cut starts at x = 50.
    const QRect centro((s.width() - tam.width()) / 2, (s.height() - tam.height()) / 2, tam.width(), tam.height());
    return redondear(s.copy(centro), radio);
}

QPixmap ajustar(const QImage& img, QSize tam, qreal radio) {
    if (img.isNull() || tam.isEmpty()) return {};
    return redondear(img.scaled(tam, Qt::KeepAspectRatio, Qt::SmoothTransformation), radio);
}

QPixmap aAltura(const QImage& img, int alto) {
    if (img.isNull() || alto <= 0) return {};
    return QPixmap::fromImage(img.scaledToHeight(alto, Qt::SmoothTransformation));
}

} // namespace imagen
