// The keyed uniform source: Philox4x32-10 (Random123), key = seed,
// counter = (draw block, stream number).
#include "stats/keyed_source.hpp"

#include <cassert>

#include <Random123/philox.h>

namespace {

constexpr std::uint64_t kFnvOffsetBasis = 14695981039346656037u;
constexpr std::uint64_t kFnvPrime = 1099511628211u;

// 2^64 as a Real: w / 2^64 is exact for every 64-bit w, the significand
// having 64 bits.
constexpr Real kTwoTo64 = 18446744073709551616.0L;

std::uint32_t LowWord(std::uint64_t x) {
    return static_cast<std::uint32_t>(x & 0xffffffffu);
}
std::uint32_t HighWord(std::uint64_t x) {
    return static_cast<std::uint32_t>(x >> 32);
}
std::uint64_t Join(std::uint32_t low, std::uint32_t high) {
    return static_cast<std::uint64_t>(low) | (static_cast<std::uint64_t>(high) << 32);
}

}  // namespace

std::uint64_t DesignationHash(std::string_view designation) {
    std::uint64_t h = kFnvOffsetBasis;
    for (const char c : designation) {
        h ^= static_cast<std::uint64_t>(static_cast<unsigned char>(c));
        h *= kFnvPrime;
    }
    return h;
}

void SeedKeyedSource(KeyedState& st, std::uint64_t seed, std::uint64_t stream) {
    assert(seed != 0);
    st = KeyedState{seed, stream, 0, 0, false};
}

Real KeyedUniform(KeyedState& st) {
    // 1. The second word of the last block, if not yet used.
    if (st.heldValid) {
        st.heldValid = false;
        return static_cast<Real>(st.held) / kTwoTo64;
    }
    // 2. A new block: its first word now, its second held.
    const r123::Philox4x32_R<10> philox;
    const r123::Philox4x32::ctr_type counter = {
        {LowWord(st.block), HighWord(st.block), LowWord(st.stream), HighWord(st.stream)}};
    const r123::Philox4x32::key_type key = {{LowWord(st.key), HighWord(st.key)}};
    const r123::Philox4x32::ctr_type out = philox(counter, key);
    ++st.block;
    st.held = Join(out[2], out[3]);
    st.heldValid = true;
    return static_cast<Real>(Join(out[0], out[1])) / kTwoTo64;
}
