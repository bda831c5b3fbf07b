// The system's own uniform random source.
#pragma once

#include <cstdint>

#include "common/real.hpp"

/*
 * UniformSource: the next uniform deviate in [0, 1).
 *
 * Given:   reseed   a negative value forces a new seeding from the clock
 * Returns: the next value of the shuffled two-term recurrence modulo
 *          2^31 - 1, divided by 2^31 - 1.
 * Notes:   seeds itself from ClockSeconds on the first call; the state is
 *          process-wide.
 */
Real UniformSource(std::int32_t reseed);
