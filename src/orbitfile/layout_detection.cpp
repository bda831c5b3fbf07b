// The layout checks: fixed positions, a header before the first EQU line.
#include "orbitfile/layout_detection.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "orbitfile/findorb_json.hpp"
#include "orbitfile/json_numbers.hpp"
#include "orbitfile/mpc_orb_json.hpp"
#include "orbitfile/orbit_layout.hpp"
#include "orbitfile/orbit_lines.hpp"
#include "orbitfile/sbdb_json.hpp"

namespace {

// True when lines first to last (1-based) all exist and carry label.
bool LinesCarry(std::span<const std::string> lines, std::string_view label, std::size_t first,
                std::size_t last) {
    if (lines.size() < last) {
        return false;
    }
    for (std::size_t number = first; number <= last; ++number) {
        if (!IsLabelLine(lines[number - 1], label)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The element line is passed as both ends of a range of one; a block's last line is its first plus
// kBlockLines less 1, so 15 + 7 - 1 = 21.
bool FixedLayoutHolds(std::span<const std::string> lines) {
    // 1. Line 7 is the EQU line.
    // 2. Lines 15 to 21 are COV lines and lines 22 to 28 NOR lines.
    return LinesCarry(lines, kEquLabel, kElementLine, kElementLine) &&
           LinesCarry(lines, kCovLabel, kCovarianceFirst, kCovarianceFirst + kBlockLines - 1) &&
           LinesCarry(lines, kNorLabel, kNormalFirst, kNormalFirst + kBlockLines - 1);
}

// Whichever comes first decides, a header end or an EQU line. FirstLine searches again from the
// top, but no EQU line was met before the header end, so a hit must lie after it.
bool IsLabelledOrbitFile(std::span<const std::string> lines) {
    for (const std::string& line : lines) {
        if (IsHeaderEnd(line)) {
            // An END_OF_HEADER line: labelled when an EQU line follows.
            return FirstLine(lines, kEquLabel) != kNoLine;
        }
        if (IsLabelLine(line, kEquLabel)) {
            return false;
        }
    }
    return false;
}

bool IsNeoccOrbitFile(std::span<const std::string> lines) {
    bool header = false;
    for (const std::string& line : lines) {
        if (IsLabelLine(line, kEquLabel)) {
            return false;
        }
        // The first KEP line settles the answer: one standing before the header end gives false,
        // even if another follows it.
        if (IsLabelLine(line, kKepLabel)) {
            return header;
        }
        header = header || IsHeaderEnd(line);
    }
    return false;
}

// layout is written only when the result is true; otherwise the caller's value stays.
bool JsonLayout(std::span<const std::string> lines, OrbitLayout& layout) {
    if (!OpensJsonObject(lines)) {
        return false;
    }
    const std::string text = JoinedLines(lines);
    const Result<nlohmann::json> parsed = ParseJsonKeepingNumbers(text);
    if (parsed.failure.empty()) {
        // The first kind that matches wins, so the order counts for a document that fits more than
        // one.
        if (IsSbdbJson(parsed.value)) {
            layout = OrbitLayout::kSbdbJson;
            return true;
        }
        if (IsFindOrbJson(parsed.value)) {
            layout = OrbitLayout::kFindOrbJson;
            return true;
        }
        if (IsMpcOrbJson(parsed.value)) {
            layout = OrbitLayout::kMpcOrbJson;
            return true;
        }
        // A document that parses but is of no known kind is not tried by member names.
        return false;
    }
    // A text that does not parse, by the member names that tell it.
    if (text.find("\"orbit\"") != std::string::npos &&
        (text.find("\"object\"") != std::string::npos || text.find("\"signature\"") != std::string::npos)) {
        layout = OrbitLayout::kSbdbJson;
        return true;
    }
    // The quotes are part of the search text, so "covar" does not match a "covariance" member,
    // which belongs to the next test.
    if (text.find("\"state_vect\"") != std::string::npos || text.find("\"covar\"") != std::string::npos) {
        layout = OrbitLayout::kFindOrbJson;
        return true;
    }
    if ((text.find("\"epoch_data\"") != std::string::npos || text.find("\"covariance\"") != std::string::npos) &&
        (text.find("\"COM\"") != std::string::npos || text.find("\"CAR\"") != std::string::npos ||
         text.find("\"KEP\"") != std::string::npos)) {
        layout = OrbitLayout::kMpcOrbJson;
        return true;
    }
    return false;
}

OrbitLayout DetectLayout(std::span<const std::string> lines) {
    if (OrbitLayout json = OrbitLayout::kFixed; JsonLayout(lines, json)) {
        return json;
    }
    if (FixedLayoutHolds(lines)) {
        return OrbitLayout::kFixed;
    }
    // Must come before the labelled test: a file with a header end, a KEP line and then an EQU
    // line passes both, and is read as kNeocc.
    if (IsNeoccOrbitFile(lines)) {
        return OrbitLayout::kNeocc;
    }
    return IsLabelledOrbitFile(lines) ? OrbitLayout::kLabelled : OrbitLayout::kFixed;
}
