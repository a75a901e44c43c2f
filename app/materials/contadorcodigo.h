#pragma once

// Numbered codes (a prefix and a counter padded with "0" to four digits) that must not land
// on a document that is already taken. Document ids are Nube::_idSeguro of the code, so two
// codes can share one document ("PP0010 " and "PP0010"): the check is made on ids.

#include <QSet>
#include <QString>
#include <QStringList>

// The prefix followed by the counter in decimal, padded on the left with "0" to 4 digits
// (a counter of 10000 or more keeps all its digits).
QString codigoNumerado(const QString& prefijo, quint64 contador);

// The document ids of the given codes.
QSet<QString> idsDeCodigos(const QStringList& codigos);

// The first numbered code from `desde` up whose document id is not in `ocupados`.
QString primerCodigoLibre(const QString& prefijo, quint64 desde, const QSet<QString>& ocupados);
