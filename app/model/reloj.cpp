/*
 * Gives wall and monotonic time, each from its own frozen value when one is set and otherwise from
 * the system; freezing one leaves the other running, and local date-times follow the wall value.
 */
#include "reloj.h"

#include <chrono>
#include <ctime>

namespace reloj {

namespace {
std::optional<qint64> g_ahora;
std::optional<qint64> g_monotonico;
} // namespace

qint64 ahoraMicros() {
    if (g_ahora) return *g_ahora;
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QDateTime ahora() {
    const qint64 us = ahoraMicros();
    qint64 ms = us / 1000;
    // Division truncates toward zero: -1500 µs gives -1 ms, which this lowers to -2.
    if (us % 1000 < 0) --ms; // floor for times before the epoch
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

qint64 monotonicoMs() {
    if (g_monotonico) return *g_monotonico;
#ifdef CLOCK_BOOTTIME
    // The boot-time clock goes on while the machine sleeps; the plain monotonic one stops.
    timespec t{};
    // A failed read falls through to the steady clock below.
    if (clock_gettime(CLOCK_BOOTTIME, &t) == 0) return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
#endif
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void fijarAhoraPrueba(std::optional<qint64> microsDesdeEpoch) { g_ahora = microsDesdeEpoch; }
void fijarMonotonicoPrueba(std::optional<qint64> ms) { g_monotonico = ms; }

void avanzarPrueba(qint64 ms) {
    // Held in microseconds, hence the factor; a clock not frozen is left alone.
    if (g_ahora) *g_ahora += ms * 1000;
    if (g_monotonico) *g_monotonico += ms;
}

void reiniciarReloj() {
    g_ahora.reset();
    g_monotonico.reset();
}

} // namespace reloj
