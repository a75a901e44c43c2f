#pragma once

#include "filedialogs.h"

namespace services {

// The system's open and save dialogs (QFileDialog).
class NativeFileDialogs final : public FileDialogs {
public:
    QCoro::Task<std::optional<OpenedFile>> openFile(QStringList extensions) override;
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QStringList extensions, QString fileType,
                                                 QByteArray bytes) override;
};

} // namespace services
