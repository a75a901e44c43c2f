/*
 * Fills the host's window with one centred label; shutdown has nothing to undo.
 */
#include "app.h"

#include <QLabel>
#include <QMainWindow>

namespace app {

bool main(QMainWindow& ventana) {
    auto* raiz = new QLabel(QStringLiteral("Dravont Materials"));
    raiz->setAlignment(Qt::AlignCenter);
    ventana.setCentralWidget(raiz);
    return true;
}

void shutdown() {}

} // namespace app
