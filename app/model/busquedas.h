#pragma once

#include "registros.h"

#include <QString>
#include <memory>

// Look-ups in the process-wide lists: the wanted text and each record's key are trimmed and
// case-folded; the first match in list order wins; an empty wanted text finds nothing.
std::shared_ptr<Maquina> maquinaPorNombre(const QString& nombre);
std::shared_ptr<Molde> moldePorCodigo(const QString& codigo);
std::shared_ptr<OrdenProduccion> ordenPorNumero(const QString& numero);
// The first material of materiales whose code equals `codigo` exactly (same case, not
// trimmed); an empty code names no material, even one stored without a code.
std::shared_ptr<MaterialDravont> materialPorCodigo(const QString& codigo);

// "Mold #<number> <name>" (or "Mold <name>") for a known mould, else the code as given.
QString textoMolde(const QString& codigo);
