#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QSize>

// Pictures for screens: decoded bytes drawn scaled, with rounded corners.
namespace imagen {

// Decoded picture; null when the bytes are no readable picture.
QImage decodificar(const QByteArray& bytes);
// Scaled to cover the whole size (the excess cut off), corners of the given radius.
QPixmap cubrir(const QImage& img, QSize tam, qreal radio);
// Scaled to fit inside the size, keeping its proportions, corners of the given radius.
QPixmap ajustar(const QImage& img, QSize tam, qreal radio);
// Scaled to the given height, keeping its proportions.
QPixmap aAltura(const QImage& img, int alto);

} // namespace imagen
