// mpc_orb.json: the CAR, COM and KEP blocks, each with its covariance
// from the slot grid.
#include "orbitfile/mpc_orb_json.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/escaped_text.hpp"
#include "common/failure_text.hpp"
#include "orbitfile/covariance_checks.hpp"
#include "orbitfile/json_numbers.hpp"
#include "orbitfile/orbit_layout.hpp"

using nlohmann::json;

namespace {

// A block of the file: its label, its set and the names of its six
// elements, in the set's order.
struct BlockKind {
    std::string_view label;
    ElementSet set;
    std::array<std::string_view, 6> names;
};

// The blocks, in the order they are read and the default is looked for
// (COM first).
constexpr std::array<BlockKind, 3> kBlockKinds = {{
    {"CAR", ElementSet::kCartesian, {"x", "y", "z", "vx", "vy", "vz"}},
    {"COM", ElementSet::kCometary, {"q", "e", "i", "node", "argperi", "peri_time"}},
    {"KEP", ElementSet::kKeplerian, {"a", "e", "i", "node", "argperi", "mean_anomaly"}},
}};
constexpr std::array<std::string_view, 3> kDefaultOrder = {"COM", "CAR", "KEP"};

// The extra parameters with a place on the clone file's line (1 to 4).
constexpr std::array<std::string_view, 4> kPlacedNames = {"A1", "A2", "A3", "DT"};

// The slot grid's side: cov00 to cov99.
constexpr std::int32_t kGridSide = 10;

std::string TextOf(const json* value) {
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

std::string Quoted(std::string_view text) {
    // Appended in turn (see json_numbers.cpp's Quoted).
    std::string quoted = "\"";
    quoted += EscapedText(text);
    quoted += '"';
    return quoted;
}

// "cov" and the two digits of a slot, 0-based.
std::string SlotName(std::int32_t r, std::int32_t c) { return "cov" + std::to_string(r) + std::to_string(c); }

/*
 * ReadBlock: one block's elements, extra parameters and covariance.
 *
 * Given:    kind    the block's label, set and element names
 *           block   its JSON object
 *           epoch   the JD of epoch_data.epoch
 * Returned: read    label, orbit (but H and the designation), covariance,
 *                   normal
 * Returns:  empty text, or the reason the block is refused, naming it.
 */
std::string ReadBlock(const BlockKind& kind, const json& block, Real epoch, OrbitBlock& read) {
    const std::string label(kind.label);
    read.label = label;
    NominalOrbit& orbit = read.orbit;
    orbit.set = kind.set;
    orbit.epoch = epoch;

    // 1. The names: the set's six, then the coefficients after them.
    const json* names = JsonMember(block, "coefficient_names");
    if (names == nullptr || !names->is_array()) {
        return label + ".coefficient_names is missing";
    }
    const auto n = static_cast<std::int32_t>(names->size());
    if (n < 6 || n > kGridSide) {
        return label + ".coefficient_names names " + std::to_string(n) + " coefficients; orbclone samples 6 to 10";
    }
    orbit.n = n;
    std::vector<std::string> rowNames(static_cast<std::size_t>(n) + 1);
    for (std::int32_t k = 0; k < n; ++k) {
        const std::string name = TextOf(&(*names)[static_cast<std::size_t>(k)]);
        const auto p = static_cast<std::size_t>(k + 1);
        if (k < 6 && name != kind.names[static_cast<std::size_t>(k)]) {
            std::string wanted;
            for (const std::string_view element : kind.names) {
                wanted.append(wanted.empty() ? "" : ", ").append(element);
            }
            return label + ".coefficient_names gives " + Quoted(name) + " as element " + std::to_string(k + 1) +
                   ": a " + label + " block's six are " + wanted;
        }
        for (std::size_t before = 1; before < p; ++before) {
            if (rowNames[before] == name) {
                return label + ".coefficient_names names " + Quoted(name) + " twice";
            }
        }
        rowNames[p] = name;
        if (k >= 6) {
            orbit.extraName[p] = name;
            for (std::size_t place = 0; place < kPlacedNames.size(); ++place) {
                if (kPlacedNames[place] == name) {
                    orbit.extraPlace[p] = static_cast<std::int32_t>(place) + 1;
                }
            }
        }
    }

    // 2. The values.
    const json* values = JsonMember(block, "coefficient_values");
    if (values == nullptr || !values->is_array() || values->size() != static_cast<std::size_t>(n)) {
        return label + ".coefficient_values is no list of " + std::to_string(n) + " numbers";
    }
    for (std::int32_t k = 0; k < n; ++k) {
        const auto at = static_cast<std::size_t>(k);
        const Result<Real> value =
            JsonReal(&(*values)[at], label + ".coefficient_values " + rowNames[at + 1]);
        if (!value.failure.empty()) {
            return value.failure;
        }
        if (k < 6) {
            orbit.fit[at] = value.value;
        } else {
            orbit.extraNominal[at + 1] = value.value;
        }
    }
    if (kind.set == ElementSet::kCometary) {
        orbit.fit[5] += kMjdZero;  // peri_time, an MJD, as a JD
    }

    // 3. The covariance: the upper triangle of the slots within n, every
    //    slot beyond n null (or absent).
    const json* grid = JsonObjectMember(block, "covariance");
    if (grid == nullptr) {
        return label + ".covariance is missing";
    }
    read.covariance = MakeParamMatrix(n);
    for (std::int32_t r = 0; r < kGridSide; ++r) {
        for (std::int32_t c = r; c < kGridSide; ++c) {
            const std::string slot = SlotName(r, c);
            const json* entry = JsonMember(*grid, slot);
            if (r >= n || c >= n) {
                if (entry != nullptr && !entry->is_null()) {
                    return label + ".covariance." + slot + " holds a value beyond the block's " + std::to_string(n) +
                           " coefficients";
                }
                continue;
            }
            const Result<Real> value = JsonReal(entry, label + ".covariance." + slot);
            if (!value.failure.empty()) {
                return value.failure;
            }
            read.covariance(r + 1, c + 1) = value.value;
            read.covariance(c + 1, r + 1) = value.value;
        }
    }
    Result<ParamMatrix> normal = NormalOfCovariance(label + ".covariance", rowNames, read.covariance);
    if (!normal.failure.empty()) {
        return normal.failure;
    }
    read.normal = std::move(normal.value);
    return std::string();
}

}  // namespace

bool IsMpcOrbJson(const json& document) {
    const json* epoch = JsonObjectMember(document, "epoch_data");
    if (epoch == nullptr) {
        return false;
    }
    for (const BlockKind& kind : kBlockKinds) {
        if (const json* block = JsonObjectMember(document, kind.label); block != nullptr) {
            return true;
        }
    }
    return false;
}

Result<OrbitRead> ReadMpcOrbJson(std::string_view path, std::span<const std::string> lines,
                                 MatrixBlocks& /*blocks*/) {
    Result<OrbitRead> read;
    OrbitRead& value = read.value;
    value.origin.format = "mpc_orb.json";
    const auto refused = [&](std::string_view reason) {
        read.failure = CannotText("read", path, reason);
        return read;
    };

    // 1. The JSON, its epoch and its reference system.
    Result<json> parsed = ParseJsonLines(lines);
    if (!parsed.failure.empty()) {
        return refused(parsed.failure);
    }
    const json& document = parsed.value;
    const json* epochData = JsonObjectMember(document, "epoch_data");
    if (epochData == nullptr) {
        return refused("epoch_data is missing");
    }
    if (const std::string form = TextOf(JsonMember(*epochData, "timeform")); form != "MJD") {
        return refused("epoch_data.timeform is " + Quoted(form) + ": orbclone reads an epoch given as MJD");
    }
    const json* epochValue = JsonMember(*epochData, "epoch");
    const Result<Real> mjd = JsonReal(epochValue, "epoch_data.epoch");
    if (!mjd.failure.empty()) {
        return refused(mjd.failure);
    }
    value.origin.timeScale = TextOf(JsonMember(*epochData, "timesystem"));
    if (const json* system = JsonMember(document, "system_data"); system != nullptr) {
        if (const json* refsys = JsonMember(*system, "refsys"); refsys != nullptr && TextOf(refsys) != "Ecliptic") {
            return refused("system_data.refsys is " + Quoted(TextOf(refsys)) +
                           ": orbclone reads elements referred to the ecliptic");
        }
    }

    // 2. H and the designation, for every block.
    Real h = 0.0L;
    if (const json* magnitudes = JsonMember(document, "magnitude_data"); magnitudes != nullptr) {
        if (const json* hValue = JsonMember(*magnitudes, "H"); hValue != nullptr && !hValue->is_null()) {
            const Result<Real> magnitude = JsonReal(hValue, "magnitude_data.H");
            if (!magnitude.failure.empty()) {
                return refused(magnitude.failure);
            }
            h = magnitude.value;
        }
    }
    std::string designation;
    if (const json* names = JsonMember(document, "designation_data"); names != nullptr) {
        designation = TextOf(JsonMember(*names, "permid"));
        const std::string iau = TextOf(JsonMember(*names, "iau_name"));
        if (!designation.empty() && !iau.empty()) {
            designation += " " + iau;
        }
        if (designation.empty()) {
            designation = TextOf(JsonMember(*names, "unpacked_primary_provisional_designation"));
        }
    }

    // 3. Every block the file has.
    std::string shownBlocks;
    for (const BlockKind& kind : kBlockKinds) {
        const json* block = JsonMember(document, kind.label);
        if (block == nullptr || block->is_null()) {
            continue;
        }
        if (!block->is_object()) {
            return refused(std::string(kind.label) + " is no object");
        }
        OrbitBlock one;
        if (std::string reason = ReadBlock(kind, *block, mjd.value + kMjdZero, one); !reason.empty()) {
            return refused(reason);
        }
        one.orbit.H = h;
        one.orbit.designation = designation;
        shownBlocks.append(" ").append(kind.label);
        value.blocks.push_back(std::move(one));
    }
    if (value.blocks.empty()) {
        return refused("it holds no CAR, COM or KEP block");
    }

    // 4. The default block's values as the orbit read.
    for (const std::string_view label : kDefaultOrder) {
        for (const OrbitBlock& block : value.blocks) {
            if (block.label == label && value.origin.block.empty()) {
                value.origin.block = block.label;
                value.orbit = block.orbit;
                value.covariance = block.covariance;
                value.normal = block.normal;
            }
        }
    }

    // 5. The echo: what was read.
    value.echo.push_back("mpc_orb.json " + EscapedText(designation));
    value.echo.push_back(" blocks" + shownBlocks);
    value.echo.push_back(" epoch MJD " + EscapedText(TextOf(epochValue)) + " " + EscapedText(value.origin.timeScale));
    return read;
}
