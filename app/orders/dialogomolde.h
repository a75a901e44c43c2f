#pragma once

// The record dialog of moulds: a new mould (none) or one of listaMoldes. On Save it changes
// the in-memory record and writes it (a new code moves the document and photos); it ends
// once the dialog has closed and the writes are started. The caller redraws.

#include <model/registros.h>

#include <QCoro/QCoroTask>
#include <memory>

class QWidget;

QCoro::Task<void> dialogoMolde(QWidget* contexto, std::shared_ptr<Molde> molde, std::shared_ptr<Usuario> usuario);
