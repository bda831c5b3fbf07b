// The clone file: the negated epoch, then one four-line record per clone.
//
// Every piece goes to the file in its own unbuffered write, in the order
// and the grouping laid out below; every line ends with CR LF.

#include "clonefile/clone_file.hpp"

#include <cassert>
#include <string>

#include "clonefile/number_formatting.hpp"
#include "common/control_bytes.hpp"
#include "common/utf8.hpp"
#include "system/files.hpp"

int WriteEpochLine(TextFile& file, Real epoch) {
    // 1. The negated epoch: a positive epoch reads "-2459000.5 " (sign,
    //    digits, one blank).
    if (const int err = WriteText(file, NumberText(-epoch)); err != 0) {
        return err;
    }
    // 2. CR LF.
    return WriteLineEnd(file);
}

namespace {

// The extra-parameter line: four general-form numbers, or a fixed literal
// for the six-parameter orbit.  The single extra offset of a seven-
// parameter orbit stands in the second place.
std::string ExtraParameterText(std::int32_t n, const ParamVector& d) {
    switch (n) {
        case 7:
            return NumberText(0.0L) + NumberText(d(7)) + NumberText(0.0L) + NumberText(0.0L);
        case 8:
            return NumberText(d(7)) + NumberText(d(8)) + NumberText(0.0L) + NumberText(0.0L);
        case 9:
            return NumberText(d(7)) + NumberText(d(8)) + NumberText(d(9)) + NumberText(0.0L);
        default:
            return "0  0  0  0.111262";
    }
}

}  // namespace

std::string DesignationPrefix(std::string_view cloneFileName, std::string_view separators) {
    const std::size_t lastSeparator = cloneFileName.find_last_of(separators);
    if (lastSeparator != std::string_view::npos) {
        cloneFileName.remove_prefix(lastSeparator + 1);
    }
    return WholeUtf8Prefix(cloneFileName, 3);
}

int WriteCloneRecord(TextFile& file, std::string_view cloneFileName, Real H, std::int32_t n,
                     std::int64_t k, const KeplerianSet& elements, std::int32_t code,
                     const ParamVector& d) {
    return WriteRecordTexts(file, CloneRecordTexts(cloneFileName, H, n, k, elements, code, d));
}

RecordTexts CloneRecordTexts(std::string_view cloneFileName, Real H, std::int32_t n,
                             std::int64_t k, const KeplerianSet& elements, std::int32_t code,
                             const ParamVector& d) {
    assert(n >= 6 && n <= 9 && d.n == n);
    RecordTexts texts;
    // 1. H in the general form.
    texts.hText = NumberText(H);
    // 2. The clone designation (prefix and index), the separator and the
    //    code, written as one text.
    texts.designation = DesignationPrefix(cloneFileName, FolderSeparators());
    texts.designation += IndexText(static_cast<Real>(k));
    texts.designation += "      ";
    texts.designation += CodeText(static_cast<Real>(code));
    // 3. The element lines under the long mask.
    texts.firstLine = MaskFormat(kLongMask, {elements.e, elements.i, elements.omega});
    texts.secondLine = MaskFormat(kLongMask, {elements.node, elements.a, elements.M});
    // 4. The extra-parameter line, by the parameter count.
    texts.extraLine = ExtraParameterText(n, d);
    return texts;
}

RecordPieces PiecesOf(const RecordTexts& texts) {
    return {
        // Designation line: fields 1 to 3 one by one, then the designation.
        "0  0  ", texts.hText, "0  ", texts.designation, kFileLineEnd,
        // First element line: e, i, omega.
        texts.firstLine, kFileLineEnd,
        // Second element line: node, a, M, then the literal "0  0".
        texts.secondLine, "0  0", kFileLineEnd,
        // Extra-parameter line.
        texts.extraLine, kFileLineEnd,
    };
}

int WriteRecordTexts(TextFile& file, const RecordTexts& texts) {
    for (const std::string_view piece : PiecesOf(texts)) {
        if (const int err = WriteText(file, piece); err != 0) {
            return err;
        }
    }
    return 0;
}
