#pragma once

#include <QString>

// One store client's write -> another client's listener callback on the shared server, beside a
// bare libpq LISTEN/NOTIFY round trip between two connections, in alternating rounds.
void avisoPostgres(const QString& uri, int rounds);
