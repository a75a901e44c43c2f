#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The initial passwords of a settings file made on this start are those of the built-in
// accounts only where this device is the first to start the company. Once the company is
// known, this looks (once per run) whether the store already holds its accounts and, when
// it does, rewrites the file to say so instead of listing passwords that do not sign in.
// It reads before anything this start writes, so call it before the sign-in screen exists.
QCoro::Task<void> revisarCuentasIniciales();

// For the first screens: the note on the settings file this start created; empty otherwise.
QString notaArchivoAjustesNuevo();
