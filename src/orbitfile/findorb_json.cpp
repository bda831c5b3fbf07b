// Find_Orb's covar.json, read with every number taken from its own text.
#include "orbitfile/findorb_json.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/escaped_text.hpp"
#include "common/failure_text.hpp"
#include "common/real.hpp"
#include "orbitfile/covariance_checks.hpp"
#include "orbitfile/json_numbers.hpp"
#include "orbitfile/number_parsing.hpp"
#include "orbitfile/orbit_layout.hpp"

using nlohmann::json;

namespace {

// The parameter count a covar.json may give: the state and up to four
// non-gravitational parameters.
constexpr std::int32_t kLargestOrder = 10;

// "NAME[k]" for messages, k from 0 as JSON counts.
std::string Indexed(std::string_view name, std::size_t k) {
    return std::string(name) + "[" + std::to_string(k) + "]";
}

// The shortest text of the double nearest: for messages only.
std::string Shown(Real value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value)).ptr;
    return std::string(digits, end);
}

// The relative rounding of a kept number's text (0 for what is no text).
Real RoundingOf(const json& value) {
    return value.is_string() ? TextRounding(value.get_ref<const std::string&>()) : 0.0L;
}

}  // namespace

bool IsFindOrbJson(const json& document) {
    return JsonMember(document, "covar") != nullptr || JsonMember(document, "state_vect") != nullptr;
}

Result<OrbitRead> ReadFindOrbJson(std::string_view path, std::span<const std::string> lines,
                                  MatrixBlocks& /*blocks*/) {
    Result<OrbitRead> read;
    OrbitRead& result = read.value;
    NominalOrbit& orbit = result.orbit;
    result.origin.format = "Find_Orb covar.json";
    result.origin.timeScale = "TT";
    result.origin.frame = "heliocentric ecliptic J2000";
    const auto refuse = [&](const std::string& reason) {
        read.failure = CannotText("read", path, reason);
        return read;
    };

    const Result<json> parsed = ParseJsonLines(lines);
    if (!parsed.failure.empty()) {
        return refuse(parsed.failure);
    }
    const json& document = parsed.value;

    // 1. The covariance: n rows of n numbers, n from 6 to 10.
    const json* covar = JsonMember(document, "covar");
    if (covar == nullptr) {
        return refuse("it has no \"covar\" member: a covar.json without its covariance");
    }
    const std::size_t order = covar->is_array() ? covar->size() : 0;
    if (order < static_cast<std::size_t>(kMinimumParameters) || order > static_cast<std::size_t>(kLargestOrder)) {
        return refuse("its \"covar\" is no array of 6 to 10 rows");
    }
    const auto n = static_cast<std::int32_t>(order);
    for (std::size_t r = 0; r < order; ++r) {
        if (!(*covar)[r].is_array() || (*covar)[r].size() != order) {
            return refuse("row " + std::to_string(r) + " of its \"covar\" does not hold " + std::to_string(n) +
                          " numbers, as the " + std::to_string(n) + " rows do");
        }
    }
    result.covariance = MakeParamMatrix(n);
    for (std::size_t r = 0; r < order; ++r) {
        for (std::size_t c = 0; c < order; ++c) {
            const Result<Real> entry = JsonReal(&(*covar)[r][c], Indexed(Indexed("covar", r), c));
            if (!entry.failure.empty()) {
                return refuse(entry.failure);
            }
            const auto i = static_cast<std::int32_t>(r + 1);
            const auto j = static_cast<std::int32_t>(c + 1);
            if (j >= i) {
                result.covariance(i, j) = entry.value;
                result.covariance(j, i) = entry.value;
                continue;
            }
            // Below the diagonal: the mirror of the entry above, within
            // both texts' rounding.
            const Real above = result.covariance(j, i);
            const Real bound = std::fabs(entry.value) * RoundingOf((*covar)[r][c]) +
                               std::fabs(above) * RoundingOf((*covar)[c][r]);
            if (!(std::fabs(entry.value - above) <= bound)) {
                return refuse("its \"covar\" is not symmetric: " + Indexed(Indexed("covar", r), c) + " is " +
                              Shown(entry.value) + ", " + Indexed(Indexed("covar", c), r) + " is " +
                              Shown(above));
            }
        }
    }
    orbit.n = n;

    // 2. The state, and the nominal values of parameters 7 to n when it
    //    gives them.
    const json* state = JsonMember(document, "state_vect");
    if (state == nullptr) {
        return refuse("it has no \"state_vect\" member: a covar.json without its state");
    }
    const std::size_t given = state->is_array() ? state->size() : 0;
    if (given != 6 && given != order) {
        return refuse("its \"state_vect\" holds no 6 numbers (nor " + std::to_string(n) + ")");
    }
    orbit.set = ElementSet::kCartesian;
    for (std::size_t k = 0; k < given; ++k) {
        const Result<Real> value = JsonReal(&(*state)[k], Indexed("state_vect", k));
        if (!value.failure.empty()) {
            return refuse(value.failure);
        }
        if (k < 6) {
            orbit.fit[k] = value.value;
        } else {
            orbit.extraNominal[k + 1] = value.value;
        }
    }
    for (std::int32_t p = kMinimumParameters + 1; p <= n; ++p) {
        orbit.extraName[static_cast<std::size_t>(p)] = "param" + std::to_string(p);
        orbit.extraPlace[static_cast<std::size_t>(p)] = 0;
    }

    // 3. The epoch, a Julian Date in TT.
    const json* epochValue = JsonMember(document, "epoch");
    const Result<Real> epoch = JsonReal(epochValue, "epoch");
    if (!epoch.failure.empty()) {
        return refuse(epoch.failure);
    }
    orbit.epoch = epoch.value;

    // 4. The covariance checked, and its inverse as the normal matrix.
    std::array<std::string, 11> names = {"", "x", "y", "z", "vx", "vy", "vz"};
    for (std::int32_t p = kMinimumParameters + 1; p <= n; ++p) {
        names[static_cast<std::size_t>(p)] = orbit.extraName[static_cast<std::size_t>(p)];
    }
    Result<ParamMatrix> normal =
        NormalOfCovariance("its \"covar\"", std::span<const std::string>(names).first(order + 1), result.covariance);
    if (!normal.failure.empty()) {
        return refuse(normal.failure);
    }
    result.normal = std::move(normal.value);

    // 5. The echo: what was read, as the file gives it.
    std::string shown = " CAR x y z vx vy vz:";
    for (std::size_t k = 0; k < 6; ++k) {
        shown += " " + EscapedText((*state)[k].is_string() ? (*state)[k].get<std::string>() : (*state)[k].dump());
    }
    result.echo.push_back("Find_Orb covar.json");
    result.echo.push_back(std::move(shown));
    result.echo.push_back(" epoch JD " + EscapedText(epochValue->get<std::string>()) + " TT");
    return read;
}
