#pragma once

#include "filedialogs.h"
#include "imagepicker.h"

#include <memory>

namespace services {

// The image picker on the desktop: an open dialog for one picture file, then the picture
// scaled down to the caller's maximum width and re-encoded as JPEG at its quality. A file
// that is no readable picture yields empty bytes (the caller tells the user); cancelling
// yields none.
class NativeImagePicker final : public ImagePicker {
public:
    explicit NativeImagePicker(std::shared_ptr<FileDialogs> dialogs = {});
    QCoro::Task<std::optional<QByteArray>> pickImage(int quality, int maxWidth) override;

    static QStringList extensions();

private:
    std::shared_ptr<FileDialogs> m_dialogs;
};

// Scales the picture down to maxWidth (never up; 0 or less keeps its width) and encodes it
// as JPEG at quality 0-100, transparent parts on white. Empty bytes when it is no picture.
QByteArray prepareImage(const QByteArray& bytes, int quality, int maxWidth);

} // namespace services
