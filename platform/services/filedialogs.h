#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace services {

struct OpenedFile {
    QString name;     // the file's name, without its folder
    QByteArray bytes; // its whole content
    bool unreadable = false; // chosen, but its content could not be read (bytes empty)
};

// The native open and save dialogs.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Lets the user choose one file with one of the extensions (without dots: "xlsx", "csv").
    virtual QCoro::Task<std::optional<OpenedFile>> openFile(QStringList extensions) = 0;
    // Lets the user choose where to save; writes the bytes there (the extension enforced)
    // and yields the path, or none when cancelled or the file could not be written.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QStringList extensions,
                                                         QString fileType, QByteArray bytes) = 0;
};

// Writes the bytes to the path through a temporary file that replaces it only once complete, so
// a failed write leaves an existing file as it was. False when anything failed.
bool writeFileReplacing(const QString& path, const QByteArray& bytes);

// Scripted stand-in for tests: answers from queues and records what was asked.
class ScriptedFileDialogs final : public FileDialogs {
public:
    QList<std::optional<OpenedFile>> openAnswers; // next answers of openFile, front first
    QList<std::optional<QString>> saveAnswers;    // paths chosen by saveFile; the bytes are written there
    QList<QStringList> openRequests;
    struct SaveRequest {
        QString suggestedName;
        QStringList extensions;
        QString fileType;
        QByteArray bytes;
    };
    QList<SaveRequest> saveRequests;

    QCoro::Task<std::optional<OpenedFile>> openFile(QStringList extensions) override;
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QStringList extensions, QString fileType,
                                                 QByteArray bytes) override;
};

} // namespace services
