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
