#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace services {

// Hands a finished PDF to the print dialog. Yields true when it was printed or saved.
class Printing {
public:
    virtual ~Printing() = default;
    virtual QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) = 0;
};

// Scripted stand-in for tests: keeps every document it is given.
class ScriptedPrinting final : public Printing {
public:
    struct Job {
        QByteArray pdf;
        QString jobName;
    };
    QList<Job> jobs;
    bool answer = true;

    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override;
};

} // namespace services
