/*
 * Turns chosen orbit values into the text of a fixed-layout orbit file, and inverts a matrix. The
 * scalar values are printed into a buffer and set by column, while both matrices go through one
 * block writer that yields seven lines whatever n is, so that the lines after a block keep their
 * numbers. The two jobs are independent: the caller fills in both matrices, and nothing here
 * checks that one is the inverse of the other.
 */
#include "support/orbit_fixture.hpp"

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Text of x with 19 significant digits in E notation.
std::string Number(Real x) {
    // One digit before the point and 18 after it: 2.5 becomes 2.500000000000000000e+00. The L in
    // the format needs Real to be long double.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.18Le", x);
    return buffer;
}

// Writes text right-aligned so that it ends at 1-based column last.
void Place(std::string& line, int last, const std::string& text) {
    // The text may be at most last characters long, or the start position below wraps around. With
    // last = 29, the 22 characters of 2.5 in %.16Le fill columns 8 to 29.
    const std::size_t end = static_cast<std::size_t>(last);
    if (line.size() < end) {
        line.resize(end, ' ');
    }
    line.replace(end - text.size(), text.size(), text);
}

std::string Block(const std::string& label, const ParamMatrix& m, const std::string& lineEnd) {
    std::vector<std::string> numbers;
    for (int i = 1; i <= m.n; ++i) {
        for (int j = i; j <= m.n; ++j) {
            numbers.push_back(Number(m(i, j)));
        }
    }
    std::string out;
    // Rounded up, so that seven lines are enough: 21 numbers (n = 6) give 27 / 7 = 3 a line. For n
    // = 8, 36 numbers give 6 a line and the seventh line holds the label alone.
    const std::size_t perLine = (numbers.size() + 6) / 7;
    std::size_t next = 0;
    for (int line = 0; line < 7; ++line) {
        out += label;
        for (std::size_t c = 0; c < perLine && next < numbers.size(); ++c) {
            out += "  " + numbers[next++];
        }
        out += lineEnd;
    }
    return out;
}

}  // namespace

std::string FixedLayoutOrbitFile(const OrbitFixture& orbit, const std::string& lineEnd) {
    std::string text;
    text += "format  = 'OEF2.0'" + lineEnd;
    text += "rectype = 'ML'" + lineEnd;
    text += "refsys  = ECLM J2000" + lineEnd;
    text += "END_OF_HEADER" + lineEnd;
    text += "fixture" + lineEnd;
    text += "! Equinoctial elements" + lineEnd;
    // Line 7: the six elements in their columns (ends 29, 49, 69, 90, 111, 129).
    std::string equ = " EQU";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.16Le", orbit.a);
    Place(equ, 29, buffer);
    std::snprintf(buffer, sizeof buffer, "%.15Lf", orbit.h);
    Place(equ, 49, buffer);
    std::snprintf(buffer, sizeof buffer, "%.15Lf", orbit.k);
    Place(equ, 69, buffer);
    std::snprintf(buffer, sizeof buffer, "%.15Lf", orbit.p);
    Place(equ, 90, buffer);
    std::snprintf(buffer, sizeof buffer, "%.15Lf", orbit.q);
    Place(equ, 111, buffer);
    std::snprintf(buffer, sizeof buffer, "%.12Lf", orbit.lambda);
    Place(equ, 129, buffer);
    text += equ + lineEnd;
    // Line 8: epoch MJD in columns 9 to 24.
    std::string mjd = " MJD";
    std::snprintf(buffer, sizeof buffer, "%.9Lf", orbit.epochMjd);
    Place(mjd, 24, buffer);
    text += mjd + " TDT" + lineEnd;
    // Line 9: H in columns 7 to 12.
    std::string mag = " MAG";
    std::snprintf(buffer, sizeof buffer, "%.3Lf", orbit.H);
    Place(mag, 12, buffer);
    text += mag + "  0.150" + lineEnd;
    text += "! Non-grav parameters" + lineEnd;
    // Line 11: n in column 16.
    text += " LSP   0  0    " + std::to_string(orbit.n) + lineEnd;
    text += "! RMS" + lineEnd + "! EIG" + lineEnd + "! WEA" + lineEnd;
    text += Block(" COV", orbit.covariance, lineEnd);
    text += Block(" NOR", orbit.normal, lineEnd);
    return text;
}

// Applies the same row operations to a copy of m and to the identity; once the copy has become the
// identity, the other is the inverse. Rows (2, 1) and (1, 2) give (2/3, -1/3) and (-1/3, 2/3). m
// must not be singular, since a zero pivot would be divided by.
ParamMatrix InverseOf(const ParamMatrix& m) {
    const int n = m.n;
    ParamMatrix a = m;
    ParamMatrix inv = MakeParamMatrix(n);
    for (int i = 1; i <= n; ++i) {
        inv(i, i) = 1.0L;
    }
    for (int col = 1; col <= n; ++col) {
        // Partial pivoting for stability.
        int pivot = col;
        for (int r = col + 1; r <= n; ++r) {
            if (std::fabs(a(r, col)) > std::fabs(a(pivot, col))) {
                pivot = r;
            }
        }
        for (int c = 1; c <= n; ++c) {
            std::swap(a(col, c), a(pivot, c));
            std::swap(inv(col, c), inv(pivot, c));
        }
        // Kept aside because the loop turns a(col, col) into 1 on its way, and the later columns
        // still need the old value.
        const Real d = a(col, col);
        for (int c = 1; c <= n; ++c) {
            a(col, c) /= d;
            inv(col, c) /= d;
        }
        for (int r = 1; r <= n; ++r) {
            if (r != col) {
                // Copied for the same reason: a(r, col) becomes 0 at c = col, before the row is
                // finished.
                const Real f = a(r, col);
                for (int c = 1; c <= n; ++c) {
                    a(r, c) -= f * a(col, c);
                    inv(r, c) -= f * inv(col, c);
                }
            }
        }
    }
    // Symmetrize against rounding.
    for (int i = 1; i <= n; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            const Real s = (inv(i, j) + inv(j, i)) / 2.0L;
            inv(i, j) = s;
            inv(j, i) = s;
        }
    }
    return inv;
}
