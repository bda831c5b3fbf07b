// The header fields that hold no number: their text, and which of them
// refuse a record.
#include "orbitfile/orbit_read.hpp"

#include <charconv>
#include <span>
#include <string>
#include <string_view>
#include <utility>

std::string FieldFaultText(std::string_view path, const FieldFault& fault) {
    std::string text(path);
    // A non-empty label selects the labelled wording; line, column and width are used only without
    // one.
    if (!fault.label.empty()) {
        text += ": number " + std::to_string(fault.number) + " of the ";
        text += fault.label;
        text += " line (";
        text += fault.name;
        text += fault.absent ? ") is missing"
                : fault.notFinite ? ") holds NaN or Inf, not a number" : ") holds no number";
        return text;
    }
    // The last column is inclusive: column 5 with width 10 reads "columns 5 to 14".
    text += ": line " + std::to_string(fault.line) + ", columns " + std::to_string(fault.column) +
            " to " + std::to_string(fault.column + fault.width - 1) + " (";
    text += fault.name;
    text += fault.notFinite ? ") holds NaN or Inf, not a number" : ") holds no number";
    return text;
}

std::string HeaderFieldRefusal(std::string_view path, std::span<const FieldFault> faults) {
    for (const FieldFault& fault : faults) {
        // A blank H is passed over and the search goes on, so a later fault can still refuse the
        // record.
        if (fault.notFinite || fault.name != "H") {
            return FieldFaultText(path, fault);
        }
    }
    return std::string();
}

std::string EllipseRefusal(std::string_view path, const NominalOrbit& orbit) {
    // The shortest text of the double nearest: for the message only.
    const auto text = [](Real value) {
        // The shortest form of a double takes at most 24 characters, so the buffer always suffices
        // and the error code is not looked at.
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value)).ptr;
        return std::string(digits, end);
    };
    // Other element sets describe hyperbolas too: their nominal is checked
    // where the run converts it (PrepareOrbit).
    if (orbit.set != ElementSet::kEquinoctial) {
        return std::string();
    }
    // Negated rather than written as a <= 0, so that a NaN is refused too; the e2 test below does
    // the same.
    if (!(orbit.a > 0.0L)) {
        return std::string(path) + ": its EQU line gives a = " + text(orbit.a) +
               ", not above 0: it holds no elliptic orbit";
    }
    // This is the eccentricity squared: h = 0.5, k = 0.5 gives 0.5 and passes, h = 1, k = 0 gives
    // 1 and is refused.
    const Real e2 = orbit.h * orbit.h + orbit.k * orbit.k;
    if (!(e2 < 1.0L)) {
        return std::string(path) + ": its EQU line gives h^2 + k^2 = " + text(e2) +
               ", not below 1: it holds no elliptic orbit";
    }
    return std::string();
}

Result<OrbitRead> RefusingFaultyFields(std::string_view path, Result<OrbitRead> read) {
    // Each step runs only while there is no failure, so the first reason found is kept. The field
    // check must precede the ellipse check: a field without a number reads as 0, and a blank a
    // would otherwise be reported as a = 0. The value, echo included, is returned with the
    // failure.
    if (read.failure.empty()) {
        read.failure = read.value.unknownFormat;
    }
    if (read.failure.empty()) {
        read.failure = HeaderFieldRefusal(path, read.value.faults);
    }
    if (read.failure.empty()) {
        read.failure = EllipseRefusal(path, read.value.orbit);
    }
    return read;
}
