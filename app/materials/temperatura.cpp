#include "temperatura.h"

QStringList faltantesInvestigacion(const MaterialDravont&) { return {}; }
QString textoFaltantes(const QStringList&) { return {}; }
std::optional<double> leerTemperaturaManual(const QString&) { return std::nullopt; }
QString lineaNotaTemperatura(double) { return {}; }
QString notaConTemperatura(const QString& nota, double) { return nota; }

QCoro::Task<bool> _investigarTemperatura(QWidget*, std::shared_ptr<MaterialDravont>, std::shared_ptr<Usuario>) {
    co_return false;
}
QCoro::Task<bool> _dialogoInvestigar(QWidget*, std::shared_ptr<MaterialDravont>, std::shared_ptr<Usuario>) {
    co_return false;
}
QCoro::Task<bool> _ingresarTemperaturaManual(QWidget*, std::shared_ptr<MaterialDravont>, std::shared_ptr<Usuario>) {
    co_return false;
}
