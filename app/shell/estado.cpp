/*
 * Resets the shell's globals one by one, stopping the session timer before deleting it and
 * restarting the inactivity count from the present moment.
 */
#include "estado.h"

#include "dialogos.h"
#include "empresa.h"
#include "idioma.h"
#include "sesion.h"

#include <model/reloj.h>

#include <QTimer>

void reiniciarShell() {
    idiomaActual = QStringLiteral("en");
    usuarioActual.clear();
    maquinaOperador.clear();
    sesionActiva = false;
    if (temporizadorSesion) temporizadorSesion->stop();
    temporizadorSesion.reset();
    Sesion::ultimoToque = reloj::monotonicoMs();
    nombreEmpresaActual.clear();
}
