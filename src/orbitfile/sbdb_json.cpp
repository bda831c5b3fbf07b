// SBDB's answer: labels checked, the covariance put into the cometary
// order, the elements the covariance is taken about.
#include "orbitfile/sbdb_json.hpp"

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

using nlohmann::json;

namespace {

// SBDB's labels of the six elements, in the cometary set's order.
constexpr std::array<std::string_view, 6> kSixLabels = {"q", "e", "i", "node", "peri", "tp"};

// The extra parameters SBDB solves for, by their place on the clone
// file's extra-parameter line (1 to 4).
constexpr std::array<std::string_view, 4> kExtraLabels = {"A1", "A2", "A3", "DT"};

// The most parameters a fit may have.
constexpr std::int32_t kMostParameters = 10;

// The text of a string value, or empty text.
std::string TextOf(const json* value) {
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// The member "value" of the entry of an SBDB list (orbit.elements,
// model_pars, phys_par) whose field key is name; nullptr when none is.
const json* ListValue(const json* list, std::string_view key, std::string_view name) {
    if (list == nullptr || !list->is_array()) {
        return nullptr;
    }
    for (const json& entry : *list) {
        if (TextOf(JsonMember(entry, key)) == name) {
            return JsonMember(entry, "value");
        }
    }
    return nullptr;
}

// "\"X\"" for a label in a reason.
std::string Quoted(std::string_view label) {
    // Appended in turn (see json_numbers.cpp's Quoted).
    std::string quoted = "\"";
    quoted += EscapedText(label);
    quoted += '"';
    return quoted;
}

// The list of SBDB's labels a file may give, for a reason.
std::string KnownLabels() {
    std::string known;
    for (const std::string_view label : kSixLabels) {
        known.append(label).append(", ");
    }
    return known + "A1, A2, A3, DT";
}

/*
 * ParameterOrder: where each of SBDB's labels goes in the fit's order.
 *
 * Given:    labels  orbit.covariance.labels
 * Returned: order   order[k] the 1-based index of label k: the six
 *                   elements in the cometary order, extra parameters 7 on
 *                   in the order the file gives them
 *           orbit   n, extraName and extraPlace of 7 to n
 * Returns:  empty text, or the reason the labels are refused.
 */
std::string ParameterOrder(const json& labels, std::vector<std::int32_t>& order, NominalOrbit& orbit) {
    if (!labels.is_array()) {
        return "orbit.covariance.labels is no list of labels";
    }
    const auto n = static_cast<std::int32_t>(labels.size());
    if (n < 6 || n > kMostParameters) {
        return "orbit.covariance.labels names " + std::to_string(n) +
               " parameters; orbclone samples 6 to 10";
    }
    orbit.n = n;
    order.assign(static_cast<std::size_t>(n), 0);
    std::array<bool, 6 + 4> seen{};
    std::int32_t extra = 7;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const std::string label = TextOf(&labels[k]);
        std::size_t known = 0;
        while (known < kSixLabels.size() + kExtraLabels.size() &&
               (known < kSixLabels.size() ? kSixLabels[known] : kExtraLabels[known - kSixLabels.size()]) != label) {
            ++known;
        }
        if (known == seen.size()) {
            return "orbit.covariance.labels names " + Quoted(label) + ", which is none of " + KnownLabels();
        }
        if (seen[known]) {
            return "orbit.covariance.labels names " + Quoted(label) + " twice";
        }
        seen[known] = true;
        if (known < kSixLabels.size()) {
            order[k] = static_cast<std::int32_t>(known) + 1;
        } else {
            const auto p = static_cast<std::size_t>(extra);
            order[k] = extra++;
            orbit.extraName[p] = label;
            orbit.extraPlace[p] = static_cast<std::int32_t>(known - kSixLabels.size()) + 1;
        }
    }
    for (std::size_t known = 0; known < kSixLabels.size(); ++known) {
        if (!seen[known]) {
            return "orbit.covariance.labels lacks " + Quoted(kSixLabels[known]) +
                   ": the covariance must be of e, q, tp, node, peri, i";
        }
    }
    return std::string();
}

// The covariance from orbit.covariance.data, rows and columns put where
// order says; empty text or the reason it is refused.
std::string ReadMatrix(const json* data, const std::vector<std::int32_t>& order, ParamMatrix& covariance) {
    const std::size_t n = order.size();
    if (data == nullptr || !data->is_array() || data->size() != n) {
        return "orbit.covariance.data is no list of " + std::to_string(n) + " rows";
    }
    covariance = MakeParamMatrix(static_cast<std::int32_t>(n));
    for (std::size_t r = 0; r < n; ++r) {
        const json& row = (*data)[r];
        if (!row.is_array() || row.size() != n) {
            return "orbit.covariance.data row " + std::to_string(r + 1) + " holds no " + std::to_string(n) +
                   " entries";
        }
        for (std::size_t c = 0; c < n; ++c) {
            const Result<Real> entry = JsonReal(&row[c], "orbit.covariance.data row " + std::to_string(r + 1) +
                                                             ", column " + std::to_string(c + 1));
            if (!entry.failure.empty()) {
                return entry.failure;
            }
            covariance(order[r], order[c]) = entry.value;
        }
    }
    return std::string();
}

}  // namespace

bool IsSbdbJson(const json& document) {
    const json* orbit = JsonObjectMember(document, "orbit");
    const json* object = JsonObjectMember(document, "object");
    const json* signature = JsonObjectMember(document, "signature");
    return orbit != nullptr && (object != nullptr || signature != nullptr);
}

Result<OrbitRead> ReadSbdbJson(std::string_view path, std::span<const std::string> lines,
                               MatrixBlocks& /*blocks*/) {
    Result<OrbitRead> read;
    OrbitRead& value = read.value;
    NominalOrbit& orbit = value.orbit;
    value.origin.format = "SBDB JSON";
    value.origin.timeScale = "TDB";
    const auto refused = [&](std::string_view reason) {
        read.failure = CannotText("read", path, reason);
        return read;
    };

    // 1. The JSON, its orbit and the orbit's covariance.
    Result<json> parsed = ParseJsonLines(lines);
    if (!parsed.failure.empty()) {
        return refused(parsed.failure);
    }
    const json& document = parsed.value;
    const json* sbdbOrbit = JsonObjectMember(document, "orbit");
    if (sbdbOrbit == nullptr) {
        return refused("its SBDB answer holds no orbit");
    }
    if (const json* equinox = JsonMember(*sbdbOrbit, "equinox");
        equinox != nullptr && TextOf(equinox) != "J2000") {
        return refused("its orbit.equinox is " + Quoted(TextOf(equinox)) + ", not J2000");
    }
    const json* covarianceBlock = JsonObjectMember(*sbdbOrbit, "covariance");
    if (covarianceBlock == nullptr) {
        return refused("its SBDB answer holds no orbit.covariance: ask the API for one with cov=mat");
    }

    // 2. The labels, then the matrix in the cometary order.
    orbit.set = ElementSet::kCometary;
    std::vector<std::int32_t> order;
    const json* labels = JsonMember(*covarianceBlock, "labels");
    if (labels == nullptr) {
        return refused("orbit.covariance.labels is missing");
    }
    if (std::string reason = ParameterOrder(*labels, order, orbit); !reason.empty()) {
        return refused(reason);
    }
    if (std::string reason = ReadMatrix(JsonMember(*covarianceBlock, "data"), order, value.covariance);
        !reason.empty()) {
        return refused(reason);
    }

    // 3. The elements the covariance is taken about, and their epoch.
    const json* orbitEpochValue = JsonMember(*sbdbOrbit, "epoch");
    const Result<Real> orbitEpoch = JsonReal(orbitEpochValue, "orbit.epoch");
    if (!orbitEpoch.failure.empty()) {
        return refused(orbitEpoch.failure);
    }
    const json* ownElements = JsonMember(*covarianceBlock, "elements");
    const json* covarianceEpochValue = JsonMember(*covarianceBlock, "epoch");
    std::string elementsName = "orbit.covariance.elements";
    const json* elements = ownElements;
    Result<Real> epoch = orbitEpoch;
    if (covarianceEpochValue != nullptr || ownElements != nullptr) {
        epoch = JsonReal(covarianceEpochValue, "orbit.covariance.epoch");
        if (!epoch.failure.empty()) {
            return refused(epoch.failure);
        }
    }
    if (ownElements == nullptr) {
        if (epoch.value != orbitEpoch.value) {
            return refused("its covariance is at orbit.covariance.epoch " + TextOf(covarianceEpochValue) +
                           ", orbit.epoch is " + TextOf(orbitEpochValue) +
                           ", and it gives no orbit.covariance.elements at the covariance's epoch");
        }
        elementsName = "orbit.elements";
        elements = JsonMember(*sbdbOrbit, "elements");
        value.origin.note = "the covariance is taken about orbit.elements: the file gives no "
                            "orbit.covariance.elements, and both are at orbit.epoch";
    }
    orbit.epoch = epoch.value;
    if (epoch.value != orbitEpoch.value) {
        value.origin.orbitEpoch = orbitEpoch.value;
    }
    std::string shownElements;
    for (std::size_t k = 0; k < kSixLabels.size(); ++k) {
        const json* element = ListValue(elements, "label", kSixLabels[k]);
        const Result<Real> read6 = JsonReal(element, elementsName + " " + std::string(kSixLabels[k]));
        if (!read6.failure.empty()) {
            return refused(read6.failure);
        }
        orbit.fit[k] = read6.value;
        shownElements += ' ';
        shownElements += EscapedText(TextOf(element));
    }

    // 4. The extra parameters' nominal values, H and the designation.
    const json* modelPars = JsonMember(*sbdbOrbit, "model_pars");
    for (std::int32_t p = 7; p <= orbit.n; ++p) {
        const std::string& name = orbit.extraName[static_cast<std::size_t>(p)];
        const Result<Real> nominal = JsonReal(ListValue(modelPars, "name", name), "orbit.model_pars " + name);
        if (!nominal.failure.empty()) {
            return refused(nominal.failure);
        }
        orbit.extraNominal[static_cast<std::size_t>(p)] = nominal.value;
    }
    if (const json* h = ListValue(JsonMember(document, "phys_par"), "name", "H"); h != nullptr) {
        const Result<Real> magnitude = JsonReal(h, "phys_par H");
        if (!magnitude.failure.empty()) {
            return refused(magnitude.failure);
        }
        orbit.H = magnitude.value;
    }
    const json* object = JsonMember(document, "object");
    orbit.designation = object != nullptr ? TextOf(JsonMember(*object, "fullname")) : std::string();
    if (orbit.designation.empty() && object != nullptr) {
        orbit.designation = TextOf(JsonMember(*object, "des"));
    }
    while (!orbit.designation.empty() && orbit.designation.back() == ' ') {
        orbit.designation.pop_back();
    }

    // 5. The covariance checked, its inverse the normal matrix.
    std::vector<std::string> names(static_cast<std::size_t>(orbit.n) + 1);
    for (std::size_t k = 0; k < kSixLabels.size(); ++k) {
        names[k + 1] = kSixLabels[k];
    }
    for (std::int32_t p = 7; p <= orbit.n; ++p) {
        names[static_cast<std::size_t>(p)] = orbit.extraName[static_cast<std::size_t>(p)];
    }
    Result<ParamMatrix> normal = NormalOfCovariance("orbit.covariance", names, value.covariance);
    if (!normal.failure.empty()) {
        return refused(normal.failure);
    }
    value.normal = std::move(normal.value);

    // 6. The echo: what was read, as the file gives it.
    value.echo.push_back("SBDB JSON " + EscapedText(orbit.designation));
    value.echo.push_back(" COM q e i node peri tp:" + shownElements);
    std::string epochLine = " epoch JD " + EscapedText(TextOf(covarianceEpochValue != nullptr ? covarianceEpochValue
                                                                                             : orbitEpochValue)) +
                            " TDB";
    if (value.origin.orbitEpoch != 0.0L) {
        epochLine += ", the covariance's (orbit.epoch JD " + EscapedText(TextOf(orbitEpochValue)) + ")";
    }
    value.echo.push_back(std::move(epochLine));
    return read;
}
