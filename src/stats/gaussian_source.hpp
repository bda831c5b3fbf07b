// Normal deviates by the polar method.
#pragma once

#include "common/real.hpp"

/*
 * GaussianSource: a normal deviate with mean 0 and the given scale.
 *
 * Given:   scale   the standard deviation
 * Returns: the held spare times scale when one is held; otherwise a fresh
 *          pair is drawn from UniformSource, one deviate returned and the
 *          other held.
 */
Real GaussianSource(Real scale);

// The process-wide state of GaussianSource: the unscaled deviate held back
// from the last accepted pair.  Plain data so that tests can reset it.
struct GaussianState {
    Real spare;      // deviate formed from the first uniform draw of the pair
    bool spareHeld;  // true while spare has not been returned
};

extern GaussianState gaussianState;
