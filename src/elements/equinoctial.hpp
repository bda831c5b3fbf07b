// Equinoctial to Keplerian elements, and the run-wide angle constants.
#pragma once

#include "common/real.hpp"

// pi = 4 * arctan 1, pi / 2 = pi * 0.5, DegreesPerRadian = 180 / pi.
struct AngleConstants {
    Real pi = 0.0L;
    Real halfPi = 0.0L;
    Real degreesPerRadian = 0.0L;
};

// The run's angle constants; zero until ComputeAngleConstants runs.
extern AngleConstants angleConstants;

// Computes the angle constants in Real, in the order pi, pi/2, degrees.
void ComputeAngleConstants();

// Two-argument arctangent of (s, c) in radians, with the NaN rules: an s
// that is NaN counts as negative, a c that is NaN passes both c tests.
Real AngleFromRatios(Real s, Real c);

/*
 * EquinoctialToKeplerian: one element set, angles in degrees.
 *
 * Given:   a, h, k, p, q   equinoctial elements
 *          lambda          mean longitude, degrees
 * Returns: e, i, omega, node, a, M; omega and M moved by at most one turn
 *          in radians, node by at most one turn in degrees.
 */
KeplerianSet EquinoctialToKeplerian(Real a, Real h, Real k, Real p, Real q, Real lambda);
