// The clone file: the negated epoch, then one four-line record per clone.
//
// Every piece goes to the file in its own unbuffered write, in the order
// and the grouping laid out below; every line ends with CR LF.

#include "clonefile/clone_file.hpp"

#include <cassert>
#include <cstring>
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

// The extra-parameter line of six parameters.
constexpr std::string_view kSixParameterExtraLine = "0  0  0  0.111262";

// The general form of 0.
constexpr std::string_view kZeroText = " 0 ";

// Where a record's texts are formed: the next free byte, and the end of
// each piece as it is closed.
struct RecordCursor {
    RecordTexts& texts;
    std::size_t used = 0;
    std::size_t piece = 0;

    char* At() { return texts.bytes.data() + used; }
    void Add(std::string_view text) {
        std::memcpy(At(), text.data(), text.size());
        used += text.size();
    }
    void Close() {
        assert(used <= kRecordCapacity && piece < kRecordPieces);
        texts.ends[piece++] = static_cast<std::uint16_t>(used);
    }
    void Piece(std::string_view text) {
        Add(text);
        Close();
    }
};

// The extra-parameter line: four general-form numbers, or a fixed literal
// for the six-parameter orbit.  The single extra offset of a seven-
// parameter orbit stands in the second place; ten parameters fill all
// four places.
void AddExtraParameterLine(RecordCursor& at, std::int32_t n, const ParamVector& d) {
    if (n == 6) {
        at.Add(kSixParameterExtraLine);
        return;
    }
    if (n == 7) {
        at.Add(kZeroText);
    }
    for (std::int32_t i = 7; i <= n; ++i) {
        at.used += WriteNumberText(d(i), at.At());
    }
    for (std::int32_t i = n == 7 ? 9 : n + 1; i <= 10; ++i) {
        at.Add(kZeroText);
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

RecordCommon RecordCommonOf(std::string_view cloneFileName, Real H, std::int32_t n) {
    assert(n >= 6 && n <= 10);
    return {n, NumberText(H), DesignationPrefix(cloneFileName, FolderSeparators())};
}

void FormRecordTexts(RecordTexts& texts, const RecordCommon& common, std::int64_t k,
                     const KeplerianSet& elements, std::int32_t code, const ParamVector& d) {
    assert(d.n == common.n);
    RecordCursor at{texts};
    // 1. The designation line: fields 1 to 3 one by one, then the clone
    //    designation (prefix and index), the separator and the code as
    //    one text.
    at.Piece("0  0  ");
    at.Piece(common.hText);
    at.Piece("0  ");
    at.Add(common.prefix);
    at.used += WriteIndexText(k, at.At());
    at.Add("      ");
    at.used += WriteCodeText(code, at.At());
    at.Close();
    at.Piece(kFileLineEnd);
    // 2. The element lines under the long mask; the second ends in the
    //    literal "0  0".
    for (const Real* x : {&elements.e, &elements.i, &elements.omega}) {
        at.used += WriteMasked(kLongMaskShape, *x, at.At());
    }
    at.Close();
    at.Piece(kFileLineEnd);
    for (const Real* x : {&elements.node, &elements.a, &elements.M}) {
        at.used += WriteMasked(kLongMaskShape, *x, at.At());
    }
    at.Close();
    at.Piece("0  0");
    at.Piece(kFileLineEnd);
    // 3. The extra-parameter line, by the parameter count.
    AddExtraParameterLine(at, common.n, d);
    at.Close();
    at.Piece(kFileLineEnd);
}

RecordTexts CloneRecordTexts(std::string_view cloneFileName, Real H, std::int32_t n,
                             std::int64_t k, const KeplerianSet& elements, std::int32_t code,
                             const ParamVector& d) {
    RecordTexts texts;
    FormRecordTexts(texts, RecordCommonOf(cloneFileName, H, n), k, elements, code, d);
    return texts;
}

RecordPieces PiecesOf(const RecordTexts& texts) {
    RecordPieces pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < kRecordPieces; ++i) {
        pieces[i] = std::string_view(texts.bytes.data() + start, texts.ends[i] - start);
        start = texts.ends[i];
    }
    return pieces;
}

std::string_view RecordBytes(const RecordTexts& texts) {
    return std::string_view(texts.bytes.data(), texts.ends[kRecordPieces - 1]);
}

int WriteRecordTexts(TextFile& file, const RecordTexts& texts) {
    for (const std::string_view piece : PiecesOf(texts)) {
        if (const int err = WriteText(file, piece); err != 0) {
            return err;
        }
    }
    return 0;
}
