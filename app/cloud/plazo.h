#pragma once

// Waiting for a store write with a bound: a write the store has not confirmed in time is
// taken as failed, so a screen can tell the user instead of waiting on a dead connection.

#include <docstore/store.h>

namespace plazo {

// How long an awaited write may take before it counts as failed (15 s; tests shorten it).
extern int esperaEscrituraMs;

// The write's outcome, or an Unavailable error once esperaEscrituraMs has passed without
// one. A confirmation that arrives later changes nothing.
docstore::WriteHandle conPlazo(docstore::WriteHandle escritura);

} // namespace plazo
