#include "nativeprinting.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroSignal>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

namespace services {

namespace {

// Pages are rendered at this resolution at most (a sharp print, a bounded image).
constexpr qreal kMaxRenderDpi = 300;

bool savePdf(const QByteArray& pdf, const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(pdf) == pdf.size();
}

} // namespace

bool deliverPdf(const QByteArray& pdf, QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return savePdf(pdf, printer.outputFileName());
    return renderPdf(pdf, printer);
}

bool renderPdf(const QByteArray& pdf, QPrinter& printer) {
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0) return false;

    int first = 0;
    int last = document.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qBound(0, printer.fromPage() - 1, last);
        last = qBound(first, printer.toPage() > 0 ? printer.toPage() - 1 : last, last);
    }

    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const qreal dpi = qMin<qreal>(printer.resolution(), kMaxRenderDpi);
    for (int page = first; page <= last; ++page) {
        if (page > first && !printer.newPage()) return false;
        const QSizeF points = document.pagePointSize(page);
        const QSize pixels = (points * dpi / 72.0).toSize();
        const QImage image = document.render(page, pixels);
        const QRectF target = painter.viewport();
        QSizeF fitted = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(target.topLeft(), fitted), image);
    }
    return painter.end();
}

QCoro::Task<bool> NativePrinting::printPdf(QByteArray pdf, QString jobName) {
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), QApplication::activeWindow());
    dialog->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog) dialog->deleteLater();
    if (result != QDialog::Accepted) co_return false;
    co_return deliverPdf(pdf, *printer);
}

} // namespace services
