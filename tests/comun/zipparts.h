#pragma once

// Builds a zip file in memory from named parts, for workbooks made inside a test.

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

using ZipParts = QList<QPair<QString, QByteArray>>;

// `level` 0 stores the parts, 1 to 9 deflates them.
inline QByteArray zipOf(const ZipParts& parts, int level = 6) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate)) return {};
    for (const auto& [name, data] : parts) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, level ? 8 : 0, level))
            return {};
        file.write(data);
        file.close();
    }
    zip.close();
    return bytes;
}
