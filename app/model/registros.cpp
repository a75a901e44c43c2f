/*
 * Builds display texts for machines and materials from the record's current fields at every call;
 * a machine's empty parts are dropped before joining, so no separator is doubled.
 */
#include "registros.h"

#include "formato.h"

#include <QStringList>

bool Maquina::esAutomatica78() const { return modoTrabajo == QLatin1String("automatica"); }

QString Maquina::textoUso() const {
    // Either pause flag alone gives PAUSED.
    QStringList partes{(pausada || pausaCorta) ? QStringLiteral("PAUSED") : QStringLiteral("In use")};
    if (!usoOrden.isEmpty()) partes << QStringLiteral("Order #") + usoOrden;
    if (!usoMoldeCodigo.isEmpty()) partes << QStringLiteral("Mold ") + usoMoldeCodigo;
    if (!usoMaterial.isEmpty()) partes << usoMaterial;
    return partes.join(QStringLiteral(" \u00B7 "));
}

QString Maquina::descripcion() const {
    QStringList partes;
    if (!marca.isEmpty()) partes << marca;
    if (!modelo.isEmpty()) partes << modelo;
    // Zero, a new record's capacity, counts as not given.
    if (capacidadToneladas > 0) partes << fmtNum(capacidadToneladas) + QStringLiteral(" t");
    return partes.join(u' ');
}

QString MaterialDravont::nombreCompleto() const {
    return grado.isEmpty() ? nombre : nombre + u' ' + grado;
}
