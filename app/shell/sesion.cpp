/*
 * Keeps the signed-in state in globals shared by the whole program and signs out after too long
 * without a touch. iniciar notes the time and starts a repeating timer, tocar renews the time, and
 * the timer's check calls cerrar once the gap is over the limit.
 */
#include "sesion.h"

#include "dialogos.h"
#include "inicio.h"
#include "navegador.h"

#include <model/reloj.h>

#include <QCoreApplication>
#include <QTimer>

QString usuarioActual;
QString maquinaOperador;
bool sesionActiva = false;
std::unique_ptr<QTimer> temporizadorSesion;
qint64 Sesion::ultimoToque = 0;

namespace {

void cancelarTemporizador() {
    if (temporizadorSesion) temporizadorSesion->stop();
    temporizadorSesion.reset();
}

} // namespace

void Sesion::iniciar() {
    sesionActiva = true;
    ultimoToque = reloj::monotonicoMs();
    cancelarTemporizador();
    temporizadorSesion = std::make_unique<QTimer>();
    temporizadorSesion->setInterval(intervaloRevisionMs);
    // Queued, so that the check may delete the timer it came from.
    QObject::connect(temporizadorSesion.get(), &QTimer::timeout, QCoreApplication::instance(),
                     &Sesion::revisarInactividad, Qt::QueuedConnection);
    temporizadorSesion->start();
}

void Sesion::tocar() {
    if (sesionActiva) ultimoToque = reloj::monotonicoMs();
}

void Sesion::revisarInactividad() {
    if (!sesionActiva) return;
    // A gap of exactly the limit keeps the session. The check runs once per interval, so the
    // sign-out can come about one interval late.
    if (reloj::monotonicoMs() - ultimoToque > inactividadMaximaMs) cerrar();
}

void Sesion::cerrar() {
    // The state is cleared first, so the session ends even when there is no navigator to show the
    // sign-in screen.
    sesionActiva = false;
    maquinaOperador.clear();
    usuarioActual.clear();
    cancelarTemporizador();
    Navegador* nav = navKey.data();
    if (!nav) return;
    cerrarTodosLosDialogos();
    nav->replaceAll(crearPantallaEntrada());
}
