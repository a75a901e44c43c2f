#include "imagepicker.h"

namespace services {

QCoro::Task<std::optional<QByteArray>> ScriptedImagePicker::pickImage(int quality, int maxWidth) {
    requests.append({quality, maxWidth});
    if (answers.isEmpty()) co_return std::nullopt;
    co_return answers.takeFirst();
}

} // namespace services
