// Normal deviates by the polar method, and the generator value that holds
// the state of both random sources.
#pragma once

#include <cstdint>

#include "common/real.hpp"
#include "stats/keyed_source.hpp"
#include "stats/uniform_source.hpp"

// The unscaled deviate held back from the last accepted pair.
struct GaussianState {
    Real spare;      // deviate formed from the first uniform draw of the pair
    bool spareHeld;  // true while spare has not been returned
};

// Everything the random sources remember between draws: one value that the
// run creates, seeds and passes to every step that draws.  The uniform
// deviates come from the system's own source, or from the keyed source
// when keyed is set (a run with --seed, every record of a catalogue).
struct Generator {
    UniformState uniform;
    GaussianState gaussian;
    KeyedState keyedState;
    bool keyed;
};

/*
 * GaussianSource: a normal deviate with mean 0 and standard deviation scale.
 *
 * Given:   scale   the standard deviation; applied when a deviate is returned
 * Given and returned:
 *          g       the generator (its uniform source seeded)
 * Returns: the held spare times scale when one is held (no uniform draw);
 *          otherwise (v2 * scale) * f of a freshly accepted point, holding
 *          f * v1 as the new spare.
 * Notes:
 *  1. A point (v1, v2) of [-1, 1) x [-1, 1) is drawn from two uniform
 *     values (UniformSource, or KeyedUniform for a keyed generator) and
 *     rejected while r^2 <= 0 or r^2 >= 1.
 *  2. f = sqrt((-2 ln r^2) / r^2).
 *  3. The returned deviate comes from the second uniform draw, the held
 *     one from the first.
 */
Real GaussianSource(Generator& g, Real scale);

/*
 * GaussianSkip: the generator moved past count deviates, as count calls
 * of GaussianSource would move it, without forming them.
 *
 * Given:   count   the deviates to pass over
 * Given and returned:
 *          g       the generator, as after those calls (its uniform
 *                  source, the spare held and its value)
 * Notes:   the points are drawn and tested as GaussianSource draws them;
 *          only the logarithm and root of the accepted pairs are left
 *          out, which is what makes passing over a block of clones far
 *          cheaper than drawing them.
 */
void GaussianSkip(Generator& g, std::uint64_t count);
