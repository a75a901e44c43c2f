#include "filedialogs.h"

#include <QSaveFile>

namespace services {

bool writeFileReplacing(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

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
    if (!writeFileReplacing(*path, bytes)) co_return std::nullopt;
    co_return path;
}

} // namespace services
