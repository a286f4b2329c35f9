// The process-wide random generator behind owner ids, particle jitter and noise bursts:
// uniform integers in [0, 2^31 - 1], lock-free and safe when several audio threads draw at once.
#pragma once

#include <cstdint>

// [thread-safe, real-time safe]
int32_t randomInt();
// Restarts the sequence; tests use it for repeatable draws. [any thread]
void seedRandom(uint64_t seed);
