#pragma once

#include <QByteArray>
#include <QString>

// The company's display name kept on the device (a company setting).
extern QString nombreEmpresaActual;

// The title of printed documents: nombreEmpresaActual trimmed and in capitals, or
// "DRAVONT MATERIALS". It does not read the company profile.
QString nombreEmpresaTitulo();
