// The system's own uniform random source: a two-term recurrence modulo the
// prime 2^31 - 1, shuffled through a table of 97 slots, seeded from a
// reading of the local time of day.
#include "stats/uniform_source.hpp"

#include <cassert>
#include <cmath>
#include <cstring>

namespace {

constexpr std::int64_t kModulus = 2147483647;    // M = 2^31 - 1, prime
constexpr std::int64_t kNewerFactor = 271828183;  // A, multiplies x_cur
constexpr std::int64_t kOlderFactor = 314159269;  // B, multiplies x_prev
constexpr std::int32_t kTableSize = 97;           // slots 1 to 97
constexpr std::uint32_t kSeedMultiplier = 134775813u;
constexpr std::uint32_t kSeedIncrement = 1u;

/*
 * RecurrenceStep: x_new = (A * x_cur + B * x_prev) mod M, then shift.
 *
 * Notes: both terms are below 2^31, so each product is below 2^60 and the
 * sum below 2^61: exact in 64-bit integers, and the remainder is the exact
 * non-negative one.
 */
void RecurrenceStep(UniformState& st) {
    // 1. The new term.
    const std::int64_t sum = kNewerFactor * st.xCur + kOlderFactor * st.xPrev;
    st.xNew = static_cast<std::int32_t>(sum % kModulus);
    // 2. Shift the pair.
    st.xPrev = st.xCur;
    st.xCur = st.xNew;
}

// SeedGenerator step: s = (134775813 * s + 1) mod 2^32.
void SeedGenerator(std::uint32_t& s) { s = kSeedMultiplier * s + kSeedIncrement; }

// Fills slots 1 to 97 from the two terms in place, one term each, then
// computes one more term, which picks the first slot; seeded becomes 1.
void FillShuffleTable(UniformState& st) {
    st.seeded = 1;
    for (std::int32_t slot = 1; slot <= kTableSize; ++slot) {
        RecurrenceStep(st);
        st.shuffleTable[slot] = st.xNew;
    }
    RecurrenceStep(st);
    st.y = st.xNew;
}

}  // namespace

/*
 * SeedUniformSource, how.  Why the reading 00:00:00.000 is moved: it alone
 * gives c = 0, s = 0 before the SeedGenerator step, floor(1 / 2) = 0,
 * u = 0 and x_cur = 0; with x_prev = 0 every later term would be 0 and
 * the Gaussian source would reject its points for ever.  No other reading
 * gives x_cur = 0: it needs floor(s / 2) = 0 after the step, i.e. s = 0
 * before it (c = 0) or the pattern 0x26B05733 (about 1.2e-15, below any
 * reading).  So x_cur = 0 is replaced by 1 there, and every other reading
 * keeps its sequence.
 */
void SeedUniformSource(UniformState& st, Real c) {
    // 1. s is the bit pattern of c as a single-precision number, rounded
    //    to nearest (ties to even) by the conversion.
    const float single = static_cast<float>(c);
    std::memcpy(&st.seedState, &single, sizeof st.seedState);
    // 2. The older term starts at 0.
    st.xPrev = 0;
    // 3. One SeedGenerator step, and u = floor(s / 2) / 2^31 in [0, 1).
    SeedGenerator(st.seedState);
    const Real u = static_cast<Real>(st.seedState / 2u) / 2147483648.0L;
    // 4. x_cur = M * u to the nearest integer, ties to even; the product
    //    has at most 62 significant bits and is exact.
    st.xCur = std::llrint(static_cast<Real>(kModulus) * u);
    //    The reading 00:00:00.000 alone lands on 0: start from 1 instead.
    if (st.xCur == 0) {
        st.xCur = 1;
    }
    // 5. Fill slots 1 to 97, and one more term picks the first slot.
    FillShuffleTable(st);
}

// UniformSource, how: the slot is chosen from the term last returned, its
// term is returned, and the recurrence's next term refills the slot.
Real UniformSource(UniformState& st) {
    assert(st.seeded != 0);
    // 1. The slot j = (97 * y) div M + 1, in 1 to 97 since 0 <= y < M.
    st.j = static_cast<std::int32_t>((kTableSize * static_cast<std::int64_t>(st.y)) / kModulus) + 1;
    // 2. Its term is the one returned.
    st.y = st.shuffleTable[st.j];
    // 3. Advance the recurrence.
    RecurrenceStep(st);
    // 4. Refill the slot.
    st.shuffleTable[st.j] = st.xNew;
    // 5. Scale: 0 <= y <= M - 1 gives [0, 1 - 1/M].
    return static_cast<Real>(st.y) / static_cast<Real>(kModulus);
}
