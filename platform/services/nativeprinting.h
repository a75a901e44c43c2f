#pragma once

#include "printing.h"

class QPrinter;

namespace services {

// The system's print dialog: the finished PDF is rendered page by page onto the chosen
// printer, or saved as it is when the user prints to a PDF file.
class NativePrinting final : public Printing {
public:
    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override;
};

// Puts the PDF on the printer as the print dialog left it set up: written unchanged to the
// output file when the printer prints to a PDF file, else rendered (renderPdf). False when
// the output cannot be written.
bool deliverPdf(const QByteArray& pdf, QPrinter& printer);
// Renders the PDF's pages (within the printer's chosen range) onto the printer, each
// scaled to fit the page. False when the PDF cannot be read or the printer refuses.
bool renderPdf(const QByteArray& pdf, QPrinter& printer);

} // namespace services
