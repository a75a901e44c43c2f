#pragma once

#include <QDateTime>
#include <optional>

// The one clock of the application. Tests set it; everything else reads it.
namespace reloj {

// Wall clock: microseconds since the epoch (UTC). Local date-times derive from it.
qint64 ahoraMicros();
// The current local date-time (millisecond resolution; the microseconds are in ahoraMicros).
QDateTime ahora();
// Monotonic milliseconds for timeouts and idle checks: never jumps with the wall clock, and
// counts the time the machine was suspended (a laptop closed overnight has been idle all night).
qint64 monotonicoMs();

// Tests: freeze the wall clock at the given microseconds since the epoch (none: the real clock),
// freeze the monotonic clock (none: the real one), and move both frozen clocks forward.
void fijarAhoraPrueba(std::optional<qint64> microsDesdeEpoch);
void fijarMonotonicoPrueba(std::optional<qint64> ms);
void avanzarPrueba(qint64 ms);
// Back to the real clocks.
void reiniciarReloj();

} // namespace reloj
