// Orbit files for tests, written in the fixed layout from chosen values.
#pragma once

#include <string>
#include <vector>

#include "common/real.hpp"

struct OrbitFixture {
    Real a = 2.5L, h = 0.1L, k = 0.05L, p = 0.02L, q = 0.03L, lambda = 100.0L;
    Real epochMjd = 59000.0L;
    Real H = 15.3L;
    int n = 6;
    ParamMatrix covariance;  // size n, symmetric
    ParamMatrix normal;      // size n, symmetric
};

// The 28 lines of the fixed layout, each ending in lineEnd: header fields
// right-aligned in their columns, each block's upper triangle written
// row by row, three numbers to a line, with 19 significant digits.  For n
// above 6 the triangle does not fit seven lines of three; the numbers are
// then spread evenly over the seven lines.
std::string FixedLayoutOrbitFile(const OrbitFixture& orbit, const std::string& lineEnd = "\n");

// The inverse of a symmetric positive definite matrix (Gauss-Jordan in Real).
ParamMatrix InverseOf(const ParamMatrix& m);
