#include "nativeimagepicker.h"

#include "nativefiledialogs.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace services {

NativeImagePicker::NativeImagePicker(std::shared_ptr<FileDialogs> dialogs)
    : m_dialogs(dialogs ? std::move(dialogs) : std::make_shared<NativeFileDialogs>()) {}

QStringList NativeImagePicker::extensions() {
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("bmp"),
            QStringLiteral("gif"), QStringLiteral("webp")};
}

QCoro::Task<std::optional<QByteArray>> NativeImagePicker::pickImage(int quality, int maxWidth) {
    QCoro::Task<std::optional<OpenedFile>> eleccion = m_dialogs->openFile(extensions());
    const std::optional<OpenedFile> file = co_await std::move(eleccion);
    if (!file) co_return std::nullopt;
    co_return prepareImage(file->bytes, quality, maxWidth);
}

QByteArray prepareImage(const QByteArray& bytes, int quality, int maxWidth) {
    QBuffer in;
    in.setData(bytes);
    QImageReader reader(&in);
    reader.setAutoTransform(true);
    QImage img = reader.read();
    if (img.isNull()) return {};
    if (maxWidth > 0 && img.width() > maxWidth) img = img.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    QImage flat(img.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, img);
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(qBound(0, quality, 100));
    if (!writer.write(flat)) return {};
    return out;
}

} // namespace services
