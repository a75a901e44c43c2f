#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

namespace services {

// The image picker: the user chooses one picture; it comes back scaled down to the
// caller's maximum width and re-encoded as JPEG at the caller's quality (0-100).
class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    virtual QCoro::Task<std::optional<QByteArray>> pickImage(int quality, int maxWidth) = 0;
};

// Scripted stand-in for tests: hands out queued pictures as they are (none when empty).
class ScriptedImagePicker final : public ImagePicker {
public:
    QList<std::optional<QByteArray>> answers;
    struct Request {
        int quality;
        int maxWidth;
    };
    QList<Request> requests;

    QCoro::Task<std::optional<QByteArray>> pickImage(int quality, int maxWidth) override;
};

} // namespace services
