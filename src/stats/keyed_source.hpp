// The keyed uniform source: Philox4x32-10, a counter-based generator, whose
// key is the run's seed and whose counter holds the record's stream number
// and the draw index.  Every record of every seed has a stream of its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/real.hpp"

// The state of one keyed stream.  Plain data, all zero until seeded.
struct KeyedState {
    std::uint64_t key;      // the seed N, 1 to 2^64 - 1
    std::uint64_t stream;   // DesignationHash of the record
    std::uint64_t block;    // index of the next Philox block to compute
    std::uint64_t held;     // the second uniform's 64 bits of the last block
    bool heldValid;         // true while held has not been returned
};

/*
 * DesignationHash: the stream number of a record.
 *
 * Given:   designation  the record's name line, as bytes
 * Returns: its 64-bit FNV-1a hash: h = 14695981039346656037; for each
 *          byte b in order, h = (h XOR b) * 1099511628211 mod 2^64.
 * Notes:   bytes, not characters, so every platform gives the same number.
 */
std::uint64_t DesignationHash(std::string_view designation);

/*
 * SeedKeyedSource: start the stream of one record.
 *
 * Given:    seed    N, 1 to 2^64 - 1
 *           stream  DesignationHash of the record's designation
 * Returned: st      at the first draw of that stream
 */
void SeedKeyedSource(KeyedState& st, std::uint64_t seed, std::uint64_t stream);

/*
 * KeyedUniform: the next uniform deviate of the stream, in [0, 1 - 2^-64].
 *
 * Given and returned: st  a seeded state, advanced by one draw
 * Returns: w / 2^64, exact in Real, for the next 64-bit word w.
 * Notes:
 *  1. Block b of a stream is Philox4x32-10 with the key (N mod 2^32,
 *     N div 2^32) and the counter (b mod 2^32, b div 2^32, s mod 2^32,
 *     s div 2^32), s the stream number; its four output words x0..x3 give
 *     two draws, first x0 + 2^32 x1, then x2 + 2^32 x3.  Draw i of the
 *     stream is thus word i mod 2 of block i div 2.
 *  2. A stream has 2^65 draws before its counter would wrap.
 */
Real KeyedUniform(KeyedState& st);
