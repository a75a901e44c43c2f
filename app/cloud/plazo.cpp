/*
 * Races a store write against a single-shot timer, both reporting into the one handle the caller
 * receives.
 */
#include "plazo.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace plazo {

int esperaEscrituraMs = 15000;

docstore::WriteHandle conPlazo(docstore::WriteHandle escritura) {
    // A write already settled keeps its own outcome and needs no timer.
    if (escritura.isDone()) return escritura;
    docstore::WriteHandle resultado;
    auto* reloj = new QTimer(QCoreApplication::instance());
    reloj->setSingleShot(true);
    QObject::connect(reloj, &QTimer::timeout, reloj, [reloj, resultado] {
        reloj->deleteLater();
        resultado.complete(docstore::Error::make(docstore::ErrorCode::Unavailable,
                                                 QStringLiteral("The store did not confirm the write in time.")));
    });
    // The timer may have fired and been deleted before the write reports; the QPointer is then
    // null and the stop is skipped.
    escritura.then([reloj = QPointer<QTimer>(reloj), resultado](const docstore::Error& e) {
        if (reloj) {
            reloj->stop();
            reloj->deleteLater();
        }
        resultado.complete(e);
    });
    reloj->start(esperaEscrituraMs);
    return resultado;
}

} // namespace plazo
