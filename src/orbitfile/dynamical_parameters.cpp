// The LSP line's list of fitted parameters and the NGR line's values.
#include "orbitfile/dynamical_parameters.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/real.hpp"
#include "orbitfile/label_numbers.hpp"
#include "orbitfile/orbit_layout.hpp"
#include "orbitfile/orbit_lines.hpp"

void ReadDynamicalParameters(std::span<const std::string> lines, NominalOrbit& orbit) {
    const std::size_t listLine = FirstLine(lines, kLspLabel);
    const std::size_t valueLine = FirstLine(lines, kNgrLabel);
    for (std::int32_t p = kMinimumParameters + 1; p <= orbit.n; ++p) {
        const std::size_t at = static_cast<std::size_t>(p);
        // Cleared first, so that each early continue below leaves zeros here and not what the
        // orbit held before.
        orbit.extraNumber[at] = 0;
        orbit.extraNominal[at] = 0.0L;
        if (listLine == kNoLine) {
            continue;
        }
        // The list follows the dimension, the third number.
        const Real number = std::nearbyint(
            NumberOf(lines[listLine], kDimensionNumber + static_cast<std::size_t>(p - kMinimumParameters)));
        // Written as a negated range so that NaN, which fails both comparisons, is turned away
        // too; what passes fits the integer casts below. A rejected entry skips this parameter
        // only, and the next p is still read.
        if (!(number >= 1.0L && number <= 99.0L)) {
            continue;
        }
        // Kept even without an NGR line: the parameter then has its number but a nominal value of
        // 0.
        orbit.extraNumber[at] = static_cast<std::int32_t>(number);
        if (valueLine != kNoLine) {
            orbit.extraNominal[at] = NumberOf(lines[valueLine], static_cast<std::size_t>(number));
        }
    }
}
