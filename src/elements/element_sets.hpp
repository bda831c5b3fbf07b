// Every element set of a fit to the heliocentric state and back, elliptic
// and hyperbolic, and the forms the clone file and the tables take.
#pragma once

#include <array>

#include "common/real.hpp"
#include "elements/cartesian.hpp"

// A 6 x 6 matrix, rows and columns from 0: J[r][c] = d out_r / d in_c.
using SixBySix = std::array<std::array<Real, 6>, 6>;

/*
 * StateOfElements: the state of a fit's six elements.
 *
 * Given:   set       the elements' set
 *          elements  in the set's order and units (ElementSet)
 *          epoch     the Julian Date the elements hold at (for tp and M)
 *          gm        the central body's GM, au^3 / day^2
 * Returns: position (au) and velocity (au / day) in the elements' frame.
 * Notes:   the equinoctial set goes through EquinoctialToState, as the
 *          Cartesian table always has.  The Keplerian and cometary sets
 *          through the universal anomaly, regular through e = 1 (the
 *          cometary set holds the parabola; the Keplerian one cannot).  Elements of no orbit (e < 0,
 *          q <= 0, an ellipse with a <= 0, a hyperbola with a >= 0) give
 *          NaN in every component.
 */
StateVector StateOfElements(ElementSet set, const SixElements& elements, Real epoch, Real gm);

/*
 * ElementsOfState: the six elements of a set for a state.
 *
 * Given:   set, epoch, gm  as StateOfElements
 *          state           position and velocity
 * Returns: the elements in the set's order; angles in [0, 360) but M and
 *          lambda, which are reduced to (-180, 180]; tp the perihelion
 *          passage nearest the epoch.  A hyperbola has a < 0 and M its
 *          hyperbolic mean anomaly; the equinoctial set describes
 *          ellipses alone (NaN else).
 */
SixElements ElementsOfState(ElementSet set, const StateVector& state, Real epoch, Real gm);

/*
 * KeplerianOf: a fit's elements as the clone file's Keplerian set.
 *
 * Given:   as StateOfElements
 * Returns: e, i, omega, node, a, M in degrees.  The equinoctial set by
 *          EquinoctialToKeplerian, bit for bit as the clone file has
 *          always had it; the Keplerian set is its own; the cometary set
 *          by a = q / (1 - e) and M = n (epoch - tp); the Cartesian set
 *          through ElementsOfState.  A hyperbola has a < 0.
 */
KeplerianSet KeplerianOf(ElementSet set, const SixElements& elements, Real epoch, Real gm);

/*
 * CometaryOf: a fit's elements as the cometary table's set.
 *
 * Given:   as StateOfElements
 * Returns: q, e, i, node, omega (degrees, [0, 360)) and tp, for ellipses
 *          and hyperbolas alike.  The equinoctial set goes through
 *          KeplerianToCometary, as the table always has.
 */
CometarySet CometaryOf(ElementSet set, const SixElements& elements, Real epoch, Real gm);

// Whether the elements describe an ellipse (0 <= e < 1, a > 0): the only
// orbits a clone file can hold.  A Cartesian state by its energy under
// kSunGM.
bool IsEllipse(ElementSet set, const SixElements& elements);

/*
 * ElementJacobian: the derivative of one set's elements by another's.
 *
 * Given:   from      the set of elements
 *          to        the set whose derivatives are taken
 *          elements  in from's order
 *          epoch, gm as StateOfElements
 * Returns: J[r][c] = d to_r / d from_c, by central differences in 80
 *          bits with a step of 2^-21 of each element's scale (a, q, the
 *          position's and velocity's lengths, a radian, r / v days for
 *          tp, 1 for e, h, k, p, q); a Keplerian e's step stays within a
 *          quarter of |1 - e|, and a step down out of the domain (e < 0)
 *          takes the one-sided difference of second order.  About 1e-12
 *          relative, tp's columns 1e-9 (a Julian Date's rounding).
 * Notes:   moves a covariance C of from's elements to J C J^T of to's,
 *          for checking that a file's blocks describe one orbit.
 */
SixBySix ElementJacobian(ElementSet from, ElementSet to, const SixElements& elements, Real epoch, Real gm);
