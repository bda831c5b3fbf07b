// Shared types of one run: the extended real, parameter matrices and
// vectors numbered from 1, the nominal orbit and a Keplerian element set.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/element_set.hpp"

// Every value of the system is an 80-bit extended real with a 64-bit
// significand; the last bits of every result depend on it.
using Real = long double;
static_assert(std::numeric_limits<Real>::digits == 64,
              "Real must be the 80-bit extended type with a 64-bit significand");
static_assert(std::numeric_limits<Real>::has_quiet_NaN,
              "Real must have quiet NaNs");

// The six elements of a fit, in the order of its ElementSet.
using SixElements = std::array<Real, 6>;

// Square matrix of Real, rows and columns numbered 1 to n.  Row 0 and
// column 0 exist and stay zero.
struct ParamMatrix {
    std::int32_t n = 0;
    std::vector<Real> cells;  // (n + 1) * (n + 1) entries, row by row

    Real& operator()(std::int32_t r, std::int32_t c) {
        assert(r >= 0 && r <= n && c >= 0 && c <= n);
        return cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(n + 1) +
                     static_cast<std::size_t>(c)];
    }
    const Real& operator()(std::int32_t r, std::int32_t c) const {
        assert(r >= 0 && r <= n && c >= 0 && c <= n);
        return cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(n + 1) +
                     static_cast<std::size_t>(c)];
    }
};

// Vector of Real numbered 1 to n; index 0 exists and stays zero.
struct ParamVector {
    std::int32_t n = 0;
    std::vector<Real> cells;  // n + 1 entries

    Real& operator()(std::int32_t i) {
        assert(i >= 0 && i <= n);
        return cells[static_cast<std::size_t>(i)];
    }
    const Real& operator()(std::int32_t i) const {
        assert(i >= 0 && i <= n);
        return cells[static_cast<std::size_t>(i)];
    }
};

// A matrix of size n, all entries zero.
inline ParamMatrix MakeParamMatrix(std::int32_t n) {
    assert(n >= 0);
    ParamMatrix m;
    m.n = n;
    m.cells.assign(static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(n + 1), 0.0L);
    return m;
}

// A vector of size n, all entries zero.
inline ParamVector MakeParamVector(std::int32_t n) {
    assert(n >= 0);
    ParamVector v;
    v.n = n;
    v.cells.assign(static_cast<std::size_t>(n + 1), 0.0L);
    return v;
}

// The nominal solution read from the orbit file.
struct NominalOrbit {
    Real a = 0.0L;       // semi-major axis, in the unit of the file
    Real h = 0.0L;       // e * sin(longitude of perihelion)
    Real k = 0.0L;       // e * cos(longitude of perihelion)
    Real p = 0.0L;       // tan(i/2) * sin(node)
    Real q = 0.0L;       // tan(i/2) * cos(node)
    Real lambda = 0.0L;  // mean longitude, degrees
    Real H = 0.0L;       // magnitude value, passed through to every record
    Real epoch = 0.0L;   // Julian Date
    std::int32_t n = 6;  // parameter count: 6 to 9 for equinoctial files, up to 10 else
    std::string designation;  // the record's name line without trailing
                              // blanks; empty when it has none
    // Parameters 7 to n, by their index: the number the orbit file gives
    // each in its list of dynamical parameters (0 when it gives none) and
    // the nominal value it gives for that number (0 when it gives none).
    std::int32_t extraNumber[11] = {};
    Real extraNominal[11] = {};
    // The fit's element set and, for every set but the equinoctial one
    // (whose elements are a to lambda above), its six elements in the
    // set's order (ElementSet).
    ElementSet set = ElementSet::kEquinoctial;
    SixElements fit = {};
    // Parameters 7 to n of a fit that names them (A1, A2, A3, DT, or the
    // file's own name, "yarkovsky" say), and the place of each on the
    // clone file's extra-parameter line: 1 A1, 2 A2, 3 A3, 4 DT, 0 none.
    // Equinoctial files name none and keep their positional line.
    std::array<std::string, 11> extraName;
    std::int32_t extraPlace[11] = {};
};

// Keplerian elements, angles in degrees, in the order the clone file uses.
struct KeplerianSet {
    Real e = 0.0L;      // eccentricity
    Real i = 0.0L;      // inclination
    Real omega = 0.0L;  // argument of perihelion
    Real node = 0.0L;   // longitude of the ascending node
    Real a = 0.0L;      // semi-major axis, copied from the input
    Real M = 0.0L;      // mean anomaly
};
