// The agreement of a file's blocks, and the block a run samples.
#include "run/block_choice.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/failure_text.hpp"
#include "elements/element_sets.hpp"

namespace {

// A value for a reason, in two significant digits.
std::string Shown(Real value) {
    // The cast gives %e the double it expects. With one digit after the point the text runs to
    // about nine characters, as in -1.2e-308, so 32 leaves ample room.
    char text[32];
    const int written = std::snprintf(text, sizeof text, "%.1e", static_cast<double>(value));
    // A negative count from snprintf means the formatting failed, and it becomes an empty text
    // rather than a huge length.
    return std::string(text, written > 0 ? static_cast<std::size_t>(written) : 0);
}

// The names of a set's six elements, in its order, for a reason.
std::string_view ElementName(ElementSet set, std::size_t k) {
    // The rows are indexed by the numeric value of ElementSet, so their order must follow the
    // enumerators, and a set added there needs its row here.
    static constexpr std::array<std::array<std::string_view, 6>, 4> kNames = {{
        {"a", "h", "k", "p", "q", "lambda"},
        {"a", "e", "i", "node", "omega", "M"},
        {"q", "e", "i", "node", "omega", "tp"},
        {"x", "y", "z", "vx", "vy", "vz"},
    }};
    return kNames[static_cast<std::size_t>(set)][k];
}

// Rows count from 1, as in the covariance: r = 1 takes name 0 of the set and r = 6 takes name 5.
// From 7 on, extraName is indexed by r itself, without a shift.
std::string RowName(const NominalOrbit& orbit, std::int32_t r) {
    return r <= 6 ? std::string(ElementName(orbit.set, static_cast<std::size_t>(r - 1)))
                  : orbit.extraName[static_cast<std::size_t>(r)];
}

// |a - b| / |b| of two 3-vectors.
Real RelativeGap(Real ax, Real ay, Real az, Real bx, Real by, Real bz) {
    const Real gap = std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by) + (az - bz) * (az - bz));
    // The gap is measured against b alone, so swapping the two vectors can change the result
    // slightly.
    return gap / std::sqrt(bx * bx + by * by + bz * bz);
}

}  // namespace

// The checks run in order and the first that fails gives the reason. The covariance step relies on
// the first one, since it uses a single size n for both blocks. Swapping the arguments changes the
// set compared in and the divisors, so the two directions are separate tests.
std::string BlockDisagreement(const OrbitBlock& one, const OrbitBlock& other) {
    const std::string name = "the " + one.label + " block's";
    const std::string otherName = "the " + other.label + " block's";
    const NominalOrbit& a = one.orbit;
    const NominalOrbit& b = other.orbit;

    // 1. The same coefficients after the six, with the same values.
    bool sameExtras = a.n == b.n;
    // Names are compared position by position, so the same names in another order count as
    // different. A mismatch in n skips the loop, which keeps the index within both orbits.
    for (std::int32_t p = 7; sameExtras && p <= a.n; ++p) {
        sameExtras = a.extraName[static_cast<std::size_t>(p)] == b.extraName[static_cast<std::size_t>(p)];
    }
    if (!sameExtras) {
        return name + " coefficients after the six are not " + otherName;
    }
    for (std::int32_t p = 7; p <= a.n; ++p) {
        const auto at = static_cast<std::size_t>(p);
        // Multiplying the tolerance by the nominal avoids a division: two zero values agree (0 > 0
        // is false), while a nonzero value against zero does not.
        if (std::fabs(a.extraNominal[at] - b.extraNominal[at]) > kStateAgreement * std::fabs(b.extraNominal[at])) {
            return name + " " + a.extraName[at] + " is " + Shown(a.extraNominal[at]) + ", " + otherName + " " +
                   Shown(b.extraNominal[at]);
        }
    }

    // 2. The nominal states.
    const StateVector sa = StateOfElements(a.set, a.fit, a.epoch, kSunGM);
    const StateVector sb = StateOfElements(b.set, b.fit, b.epoch, kSunGM);
    const Real position = RelativeGap(sa.x, sa.y, sa.z, sb.x, sb.y, sb.z);
    const Real velocity = RelativeGap(sa.xdot, sa.ydot, sa.zdot, sb.xdot, sb.ydot, sb.zdot);
    // Written as a negated <=, so that a NaN gap counts as disagreement; a plain > would let it
    // pass.
    if (!(position <= kStateAgreement && velocity <= kStateAgreement)) {
        const bool byPosition = !(position <= kStateAgreement);
        return name + " state lies " + Shown(byPosition ? position : velocity) + " of its " +
               (byPosition ? "distance" : "speed") + " from " + otherName;
    }

    // 3. The other's covariance moved into this block's set, J C J^T,
    //    the extra parameters carried as they are.
    const SixBySix six = ElementJacobian(b.set, a.set, b.fit, b.epoch, kSunGM);
    const std::int32_t n = a.n;
    ParamMatrix j = MakeParamMatrix(n);
    for (std::int32_t r = 1; r <= n; ++r) {
        for (std::int32_t c = 1; c <= n; ++c) {
            // The matrix is the six-by-six Jacobian with an identity block after it and zeros
            // between. With n = 7, row 7 is six zeros and a 1, so that parameter's variance passes
            // through unchanged.
            j(r, c) = r <= 6 && c <= 6 ? six[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)]
                                       : (r == c ? 1.0L : 0.0L);
        }
    }
    Real worst = 0.0L;
    std::int32_t worstRow = 1;
    std::int32_t worstColumn = 1;
    Real worstMoved = 0.0L;
    for (std::int32_t r = 1; r <= n; ++r) {
        // A covariance is symmetric, so the diagonal and the entries above it are enough.
        for (std::int32_t c = r; c <= n; ++c) {
            Real moved = 0.0L;
            for (std::int32_t k = 1; k <= n; ++k) {
                for (std::int32_t l = 1; l <= n; ++l) {
                    // The second factor is j(c, l), not j(l, c), because it stands for the
                    // transposed Jacobian.
                    moved += j(r, k) * other.covariance(k, l) * j(c, l);
                }
            }
            // Dividing by both standard deviations makes entries of different units comparable.
            // With variances 4e-16 and 1e-16 the divisor is 2e-16, so a difference of 1e-22 counts
            // as 5e-7, within kCovarianceAgreement.
            const Real gap = std::fabs(moved - one.covariance(r, c)) /
                             std::sqrt(one.covariance(r, r) * one.covariance(c, c));
            if (!(gap <= worst)) {
                worst = gap;
                worstRow = r;
                worstColumn = c;
                worstMoved = moved;
            }
        }
    }
    if (!(worst <= kCovarianceAgreement)) {
        return name + " covariance differs from " + otherName + " moved to " + one.label + " elements: (" +
               RowName(a, worstRow) + ", " + RowName(a, worstColumn) + ") is " +
               Shown(one.covariance(worstRow, worstColumn)) + ", from the " + other.label + " block " +
               Shown(worstMoved);
    }
    return std::string();
}

Result<OrbitRead> ChooseBlock(std::string_view path, Result<OrbitRead> read, std::string_view wanted) {
    std::vector<OrbitBlock>& blocks = read.value.blocks;
    // An earlier failure is passed on before anything can overwrite it, and without blocks the
    // wanted name is not looked at.
    if (!read.failure.empty() || blocks.empty()) {
        return read;
    }

    // 1. The block wanted, or the default, must be in the file.
    const std::string target = wanted.empty() ? read.value.origin.block : std::string(wanted);
    // The size of the list, which is no valid index, stands for "not found".
    std::size_t chosen = blocks.size();
    std::string held;
    // The loop runs on after a match because held must list every label for the failure text.
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        held += (b > 0 ? ", " : "") + blocks[b].label;
        if (blocks[b].label == target) {
            chosen = b;
        }
    }
    if (chosen == blocks.size()) {
        read.failure = CannotText("read", path, "it holds no " + target + " block (it holds " + held + ")");
        return read;
    }

    // 2. Which blocks agree with which; a block stands when it agrees
    //    with another and with every other that does.
    const std::size_t count = blocks.size();
    std::vector<std::vector<std::string>> reasons(count, std::vector<std::string>(count));
    // A lone block counts as supported from the start. Otherwise refusal would look up its reason
    // against a second block that does not exist.
    std::vector<bool> supported(count, count == 1);
    for (std::size_t x = 0; x < count; ++x) {
        for (std::size_t y = 0; y < count; ++y) {
            if (x != y) {
                // Both directions are computed, and row x holds the reasons told from block x's
                // side. An empty entry means agreement.
                reasons[x][y] = BlockDisagreement(blocks[x], blocks[y]);
                supported[x] = supported[x] || reasons[x][y].empty();
            }
        }
    }
    const auto refusal = [&](std::size_t x) {
        if (!supported[x]) {
            // An unsupported block disagrees with every other, so any entry off the diagonal holds
            // a reason; block 0 is told against block 1, the rest against block 0.
            return reasons[x][x == 0 ? 1 : 0];
        }
        for (std::size_t y = 0; y < count; ++y) {
            // Unsupported blocks have no say here, so one bad block cannot refuse the good ones.
            // If A agrees with B and B with C, but A not with C, all three are supported, yet only
            // B stands: a default of A then falls back to B.
            if (y != x && supported[y] && !reasons[x][y].empty()) {
                return reasons[x][y];
            }
        }
        return std::string();
    };

    // 3. The block wanted must stand; the default falls back to the
    //    first that does.
    if (std::string reason = refusal(chosen); !reason.empty()) {
        if (!wanted.empty()) {
            read.failure = CannotText("read", path, "its " + target + " block disagrees: " + reason);
            return read;
        }
        std::size_t fallback = count;
        // The search goes in file order and stops at the first block that stands; the refused
        // default cannot be picked again, as its refusal is not empty.
        for (std::size_t x = 0; x < count && fallback == count; ++x) {
            if (refusal(x).empty()) {
                fallback = x;
            }
        }
        if (fallback == count) {
            read.failure = CannotText("read", path, "no two of its blocks agree: " + reason);
            return read;
        }
        read.value.origin.note = "the " + target + " block is refused (" + reason + "); the " +
                                 blocks[fallback].label + " block is sampled";
        chosen = fallback;
    }
    // Label, orbit, covariance and normal are taken from one block together, so that they stay in
    // the same element set.
    OrbitBlock& block = blocks[chosen];
    read.value.origin.block = block.label;
    read.value.orbit = block.orbit;
    read.value.covariance = block.covariance;
    read.value.normal = block.normal;
    read.value.echo.push_back(" the " + block.label + " block sampled");
    return read;
}
