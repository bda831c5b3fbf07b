// The system's own uniform random source.
#pragma once

#include <cstdint>

#include "common/real.hpp"

// The state of one uniform source: a two-term recurrence modulo the prime
// M = 2^31 - 1 shuffled through a table of 97 slots.  Plain data, all zero
// until seeded, so that tests can preload and inspect it.
struct UniformState {
    std::int64_t xPrev;                // older of the two latest terms
    std::int64_t xCur;                 // newer of the two latest terms
    std::int32_t xNew;                 // term just computed
    std::int32_t y;                    // term last returned; picks the next slot
    std::int32_t seeded;               // 0 until the first seeding, then 1
    std::int32_t j;                    // slot last used
    std::int32_t shuffleTable[100];    // ShuffleTable: slots 1 to 97 used
    std::uint32_t seedState;           // SeedGenerator state s
};

/*
 * SeedUniformSource: restart the source from a clock reading.
 *
 * Given:    c    the local time of day in seconds, in [0, 86400)
 * Returned: st   the recurrence started from c and the table filled;
 *                seeded is 1
 * Notes:    c is rounded to a single-precision number and its bit pattern,
 *           after one SeedGenerator step, gives the first term.  The
 *           reading 00:00:00.000 alone would start the recurrence at 0 for
 *           ever; it starts from 1 instead.
 */
void SeedUniformSource(UniformState& st, Real c);

/*
 * UniformSource: the next uniform deviate, in [0, 1 - 1/M] with
 * M = 2^31 - 1 (so always below 1).
 *
 * Given and returned: st   a seeded state, advanced by one term
 * Returns: the next term of the shuffled two-term recurrence modulo M,
 *          divided by M, in Real.
 * Notes:   the term returned also picks the slot of the next call.
 */
Real UniformSource(UniformState& st);
