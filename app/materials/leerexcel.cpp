#include "leerexcel.h"

#include <stdexcept>

QList<QStringList> _leerExcel(const QByteArray& bytes) {
    if (bytes.isEmpty()) throw std::runtime_error("empty workbook");
    throw std::runtime_error("workbook reader not built yet");
}
