// The system's own uniform random source.
#pragma once

#include <cstdint>

#include "common/real.hpp"

/*
 * UniformSource: the next uniform deviate, in [0, 1 - 1/M] with
 * M = 2^31 - 1 (so always below 1).
 *
 * Given:   reseed   negative: seed again from the clock before drawing;
 *                   zero or positive: no effect
 * Returns: the next term of the shuffled two-term recurrence modulo M,
 *          divided by M, in Real.
 * Notes:
 *  1. Seeds itself from ClockSeconds on the first call.  The state, table
 *     included, lives in uniformState for the life of the process.
 *  2. The term returned also picks the slot of the next call.
 */
Real UniformSource(std::int32_t reseed);

// The process-wide state of UniformSource, all zero at process start.
// Plain data so that tests can reset, preload and inspect it.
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

extern UniformState uniformState;
