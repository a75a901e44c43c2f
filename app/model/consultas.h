#pragma once

#include "registros.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// Plant accounting over the process-wide lists: pure functions of the lists at the moment of the
// call; every list result is a new list; nothing is cached or written.

using Registros = QList<std::shared_ptr<RegistroProduccion>>;

// The machine's records of its current order (exact texts), newest first.
Registros produccionDe(const Maquina& maquina);
double piezasProducidas(const Maquina& maquina);
double materialConsumido(const Maquina& maquina);
qint64 shotsAcumulados(const Maquina& maquina);
// usoPiezas less the good pieces from the oldest record up to this one (the same object).
double balanceTras(const Maquina& maquina, const RegistroProduccion* registro);

double consumidoDeMaterialEn(const Maquina& maquina, const QString& codigo);
double entregadoDeMaterial(const Maquina& maquina, const QString& codigo);
double restanteDeMaterialEn(const Maquina& maquina, const QString& codigo);
double entregadoAMaquina(const Maquina& maquina);
QList<std::shared_ptr<Maquina>> maquinasConMaterial(const MaterialDravont& material);
double totalEnMaquinas(const MaterialDravont& material);
std::shared_ptr<MaterialDravont> materialDeMaquina(const Maquina& maquina);

// A material at the machines, from one pass over the movements and the records (the same rules as
// the single-machine queries above): every machine of maquinasConMaterial with the pounds still at
// it (restanteDeMaterialEn) and their sum (totalEnMaquinas); every machine in use whose
// materialDeMaquina has the material's code, with what was delivered to it for its order
// (entregadoAMaquina) and used (materialConsumido). Machines in list order.
struct MaterialEnMaquina {
    std::shared_ptr<Maquina> maquina;
    double restante = 0;
};
struct UsoAhora {
    std::shared_ptr<Maquina> maquina;
    double entregado = 0;
    double usado = 0;
};
struct MaterialEnPlanta {
    QList<MaterialEnMaquina> enMaquinas;
    double totalEnMaquinas = 0;
    QList<UsoAhora> usandolo;
};
MaterialEnPlanta materialEnPlanta(const MaterialDravont& material);
QList<PendienteReposicion> materialesPorReponer();

Registros produccionDeOrden(const OrdenProduccion& orden);
double piezasDeOrden(const OrdenProduccion& orden);
double totalOrdenDeMaquina(const Maquina& maquina);
double hechasOrdenDeMaquina(const Maquina& maquina);
double restantesOrdenDeMaquina(const Maquina& maquina);
std::shared_ptr<OrdenProduccion> ordenRunningDe(const Maquina& maquina);
QStringList maquinasConOrden(const QString& numero, const QString& excluir = QString());

// Runs: records grouped by machine, order and mould code together; latest end first.
QList<CorridaHistorial> _agruparCorridas(const Registros& registros);
QList<CorridaHistorial> historialDeMaquina(const QString& nombre);
