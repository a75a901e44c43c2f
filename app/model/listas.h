#pragma once

#include "registros.h"

#include <QList>
#include <QString>
#include <memory>

// The process-wide lists. Each exists once, is refilled in place and never replaced; screens
// hold the same shared records.
extern QList<std::shared_ptr<MaterialDravont>> materiales;
extern QList<std::shared_ptr<Movimiento>> movimientos;
extern QList<std::shared_ptr<Maquina>> listaMaquinas;
extern QList<std::shared_ptr<Molde>> listaMoldes;
extern QList<std::shared_ptr<OrdenProduccion>> listaOrdenes;
extern QList<std::shared_ptr<RegistroProduccion>> produccion;
extern QList<std::shared_ptr<EdicionTurno>> edicionesTurnos;
extern QList<std::shared_ptr<EventoOperador>> listaEventosOperador;
// Holds the two built-in accounts ("admin", then "vemrik") once reiniciarModelo() has run.
extern QList<std::shared_ptr<Usuario>> listaUsuarios;

// The company identifier: the company segment of every store path; empty until set.
extern QString empresaIdActual;

// Names of the built-in accounts.
inline const QString kUsuarioAdmin = QStringLiteral("admin");
inline const QString kUsuarioSuperAdmin = QStringLiteral("vemrik");

// The two built-in accounts, their passwords hashed from the deployment settings' initial
// passwords.
QList<std::shared_ptr<Usuario>> cuentasIniciales();

// Puts every list and value of the model back to its start values (the lists emptied in place,
// the built-in accounts back in listaUsuarios, no company). Start-up calls it once the
// deployment settings are in the registry; tests call it before every case. The clock is
// reset apart (reloj::reiniciarReloj).
void reiniciarModelo();
