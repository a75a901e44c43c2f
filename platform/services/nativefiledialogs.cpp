#include "nativefiledialogs.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace services {

namespace {

QString filterFor(const QString& type, const QStringList& extensions) {
    QStringList globs;
    for (const QString& e : extensions) globs << QStringLiteral("*.") + e;
    return QStringLiteral("%1 (%2)").arg(type, globs.join(QLatin1Char(' ')));
}

// Runs the dialog window-modally and waits for it without a nested event loop.
QCoro::Task<std::optional<QString>> runDialog(QFileDialog* dialog) {
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    if (!guard || result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) co_return std::nullopt;
    co_return dialog->selectedFiles().constFirst();
}

} // namespace

QCoro::Task<std::optional<OpenedFile>> NativeFileDialogs::openFile(QStringList extensions) {
    auto* dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(filterFor(QStringLiteral("Files"), extensions));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const std::optional<QString> path = co_await runDialog(dialog);
    dialog->deleteLater();
    if (!path) co_return std::nullopt;
    QFile f(*path);
    OpenedFile chosen{QFileInfo(*path).fileName(), {}};
    if (!f.open(QIODevice::ReadOnly)) {
        chosen.unreadable = true;
        co_return chosen;
    }
    chosen.bytes = f.readAll();
    chosen.unreadable = f.error() != QFileDevice::NoError;
    if (chosen.unreadable) chosen.bytes.clear();
    co_return chosen;
}

QCoro::Task<std::optional<QString>> NativeFileDialogs::saveFile(QString suggestedName, QStringList extensions,
                                                                QString fileType, QByteArray bytes) {
    auto* dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(filterFor(fileType, extensions));
    if (!extensions.isEmpty()) dialog->setDefaultSuffix(extensions.constFirst());
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(suggestedName);
    std::optional<QString> path = co_await runDialog(dialog);
    dialog->deleteLater();
    if (!path) co_return std::nullopt;
    if (!extensions.isEmpty() && !extensions.contains(QFileInfo(*path).suffix(), Qt::CaseInsensitive))
        *path += QStringLiteral(".") + extensions.constFirst();
    if (!writeFileReplacing(*path, bytes)) co_return std::nullopt;
    co_return path;
}

} // namespace services
