#include "filedialogs.h"

#include <QFile>

namespace services {

QCoro::Task<std::optional<OpenedFile>> ScriptedFileDialogs::openFile(QStringList extensions) {
    openRequests.append(extensions);
    if (openAnswers.isEmpty()) co_return std::nullopt;
    co_return openAnswers.takeFirst();
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::saveFile(QString suggestedName, QStringList extensions,
                                                                  QString fileType, QByteArray bytes) {
    saveRequests.append({suggestedName, extensions, fileType, bytes});
    if (saveAnswers.isEmpty()) co_return std::nullopt;
    std::optional<QString> path = saveAnswers.takeFirst();
    if (!path) co_return std::nullopt;
    QFile f(*path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) co_return std::nullopt;
    co_return path;
}

} // namespace services
