/*
 * Records each job and at once yields the preset answer.
 */
#include "printing.h"

namespace services {

QCoro::Task<bool> ScriptedPrinting::printPdf(QByteArray pdf, QString jobName) {
    jobs.append({pdf, jobName});
    co_return answer;
}

} // namespace services
