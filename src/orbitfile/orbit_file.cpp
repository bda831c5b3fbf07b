// The orbit file: header fields by fixed line and column, the two matrix
// blocks copied to the scratch files COVAR.DAT and NORMAL.DAT and read as
// upper triangles from the bytes written there.  A labelled file whose
// lines do not stand at the fixed positions is read by its labels instead.
#include "orbitfile/orbit_file.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/control_bytes.hpp"
#include "common/failure_text.hpp"
#include "common/real.hpp"
#include "system/files.hpp"
#include "orbitfile/labelled_orbit_file.hpp"
#include "orbitfile/number_parsing.hpp"
#include "orbitfile/orbit_layout.hpp"

namespace {

constexpr std::string_view kCovarName = "COVAR.DAT";
constexpr std::string_view kNormalName = "NORMAL.DAT";
// How long a scratch file that another run holds is waited for.
constexpr std::int64_t kScratchWaitMs = 10000;

// The echo is five lines.
constexpr std::size_t kEchoLines = 5;

// A block line's data starts in column 7.
constexpr std::int32_t kBlockDataColumn = 7;

// Substring length meaning "to the end of the line".
constexpr std::int32_t kToEnd = 2147483647;

// A header field: 1-based first column and width.
struct Field {
    std::int32_t column;
    std::int32_t width;
};

// Line 7: a, h, k, p, q, mean longitude.
constexpr Field kFieldA = {8, 22};
constexpr Field kFieldH = {32, 18};
constexpr Field kFieldK = {52, 18};
constexpr Field kFieldP = {73, 18};
constexpr Field kFieldQ = {94, 18};
constexpr Field kFieldLambda = {113, 17};
// Line 8: the epoch as MJD.  Line 9: H.  Line 11: the parameter count.
constexpr Field kFieldEpoch = {9, 16};
constexpr Field kFieldMagnitude = {7, 6};
constexpr Field kFieldCount = {16, 1};

// The value of the header field called name on line lineNumber (1-based);
// when the field holds no number, a fault is added there.
Real CheckedFieldValue(std::string_view line, std::int32_t lineNumber, Field field,
                       std::string_view name, std::vector<FieldFault>& faults) {
    const std::string text = Substring(line, field.column, field.width);
    const NumberPresence presence = NumberIn(text);
    if (presence != NumberPresence::kNumber) {
        FieldFault fault;
        fault.line = lineNumber;
        fault.column = field.column;
        fault.width = field.width;
        fault.name = name;
        fault.notFinite = presence == NumberPresence::kNotFinite;
        faults.push_back(fault);
    }
    return NumericValue(text);
}

// The failure text for a file: "Cannot write NAME: reason", "Cannot read
// NAME: reason".
std::string FileFailure(std::string_view verb, std::string_view name, int error) {
    return CannotText(verb, name, ErrorText(error));
}

/*
 * CopyBlock: copy orbit-file lines, from column 7 on, to a scratch file
 * open for writing, each followed by CR LF.
 *
 * Given:   scratch  the scratch file
 *          block    the lines to copy
 * Returned:
 *          written  with every byte written appended
 * Returns: 0, or the errno of the first write that failed (the copy
 *          stops there).
 */
int CopyBlock(TextFile& scratch, std::span<const std::string> block, std::string& written) {
    for (const std::string& line : block) {
        const std::string data = Substring(line, kBlockDataColumn, kToEnd);
        if (const int error = WriteText(scratch, data); error != 0) {
            return error;
        }
        written += data;
        if (const int error = WriteLineEnd(scratch); error != 0) {
            return error;
        }
        written += kFileLineEnd;
    }
    return 0;
}

// The bytes written to the two scratch files.
struct ScratchBytes {
    std::string covariance;  // COVAR.DAT
    std::string normal;      // NORMAL.DAT
};

// The bytes a block's lines give a scratch file: each line from column 7
// on, followed by CR LF.
std::string BlockBytes(std::span<const std::string> block) {
    std::string bytes;
    for (const std::string& line : block) {
        bytes += Substring(line, kBlockDataColumn, kToEnd);
        bytes += kFileLineEnd;
    }
    return bytes;
}

/*
 * WriteScratchFiles: create COVAR.DAT and NORMAL.DAT and copy the two
 * blocks into them; both are closed on return.
 *
 * Given:   covarianceBlock, normalBlock  the block lines
 *          scratch  false: no file is touched, the bytes are only formed
 * Returns: the bytes written to each file; "Cannot write NAME: reason"
 *          when a scratch file cannot be created or written, or is a
 *          symbolic link.
 */
Result<ScratchBytes> WriteScratchFiles(std::span<const std::string> covarianceBlock,
                                       std::span<const std::string> normalBlock, bool scratch) {
    Result<ScratchBytes> written;
    std::string& failure = written.failure;
    if (!scratch) {
        written.value.covariance = BlockBytes(covarianceBlock);
        written.value.normal = BlockBytes(normalBlock);
        return written;
    }
    // 1. Neither scratch file is ever written through a symbolic link (in a
    //    folder that others can write to, a link would let them have this
    //    run overwrite a file of their choice).  Both names are checked
    //    before either file is created or cut, so a refused run leaves both
    //    as they were; each open then refuses a link that appeared since.
    for (const std::string_view name : {kCovarName, kNormalName}) {
        if (IsSymbolicLink(name)) {
            failure = FileFailure("write", name, kErrorSymbolicLink);
            return written;
        }
    }

    // 2. Create the scratch files; the orbit file stays open.  Another run
    //    in this folder holds them for a moment only, so a held one is
    //    waited for.  Every run takes COVAR.DAT before NORMAL.DAT, so two
    //    runs never wait for each other.
    OpenResult covar = OpenForWritingNoFollowWhenFree(kCovarName, kScratchWaitMs);
    if (covar.error != 0) {
        failure = FileFailure("write", kCovarName, covar.error);
        return written;
    }
    OpenResult normal = OpenForWritingNoFollowWhenFree(kNormalName, kScratchWaitMs);
    if (normal.error != 0) {
        failure = FileFailure("write", kNormalName, normal.error);
        return written;
    }

    // 3. Each block's lines from column 7 on.
    if (const int error = CopyBlock(covar.file, covarianceBlock, written.value.covariance);
        error != 0) {
        failure = FileFailure("write", kCovarName, error);
        return written;
    }
    if (const int error = CopyBlock(normal.file, normalBlock, written.value.normal); error != 0) {
        failure = FileFailure("write", kNormalName, error);
        return written;
    }
    return written;
}

// The echo: the five lines from index first on, a line the file lacks as
// empty text.
std::vector<std::string> EchoLines(std::span<const std::string> lines, std::size_t first) {
    std::vector<std::string> echo;
    for (std::size_t i = first; i < first + kEchoLines; ++i) {
        echo.push_back(i < lines.size() ? lines[i] : std::string());
    }
    return echo;
}

/*
 * ReadOnward: read further lines of the orbit file onto lines.
 *
 * Given:   file       the orbit file
 *          lines      the lines read so far
 *          untilEqu   stop after the next EQU line
 *          keptBytes  the bytes of the lines read so far
 *          limits     the lines and bytes that may be kept
 * Returned:
 *          lines      with the further lines appended
 *          keptBytes  updated
 * Returns: false when the file has ended for this reader: at its end, at
 *          a Ctrl+Z, at limits.lines lines, or before a line that would
 *          take the kept bytes past limits.bytes.  What lies beyond is
 *          treated as absent, so that a huge file cannot take up all
 *          memory.
 */
bool ReadOnward(TextFile& file, std::vector<std::string>& lines, bool untilEqu,
                std::size_t& keptBytes, const ReadLimits& limits) {
    while (lines.size() < limits.lines) {
        std::string line;
        if (ReadLine(file, line) != 0 || keptBytes + line.size() > limits.bytes) {
            return false;
        }
        keptBytes += line.size();
        lines.push_back(std::move(line));
        if (untilEqu && IsLabelLine(lines.back(), kEquLabel)) {
            return true;
        }
    }
    return false;
}

// True when one of the lines is an EQU line.
bool HasEquLine(std::span<const std::string> lines) {
    for (const std::string& line : lines) {
        if (IsLabelLine(line, kEquLabel)) {
            return true;
        }
    }
    return false;
}

/*
 * ReadFixedLayout: the nominal orbit and both matrices from the first 28
 * lines, by fixed line and column, the matrices from the bytes of the
 * scratch files.
 */
Result<OrbitRead> ReadFixedLayout(std::span<const std::string> lines, bool scratch) {
    Result<OrbitRead> read;
    NominalOrbit& orbit = read.value.orbit;
    ParamMatrix& covariance = read.value.covariance;
    ParamMatrix& normal = read.value.normal;
    // 1. Lines 7 to 11 are the echo.
    const std::size_t first = kElementLine - 1;
    const std::string& elementLine = lines[first];
    const std::string& epochLine = lines[first + 1];
    const std::string& magnitudeLine = lines[first + 2];
    const std::string& countLine = lines[first + 4];
    read.value.echo = EchoLines(lines, first);

    // 2. The header fields.
    const auto line = static_cast<std::int32_t>(kElementLine);
    std::vector<FieldFault>& faults = read.value.faults;
    orbit.a = CheckedFieldValue(elementLine, line, kFieldA, "a", faults);
    orbit.h = CheckedFieldValue(elementLine, line, kFieldH, "h", faults);
    orbit.k = CheckedFieldValue(elementLine, line, kFieldK, "k", faults);
    orbit.p = CheckedFieldValue(elementLine, line, kFieldP, "p", faults);
    orbit.q = CheckedFieldValue(elementLine, line, kFieldQ, "q", faults);
    orbit.lambda = CheckedFieldValue(elementLine, line, kFieldLambda, "mean longitude", faults);
    orbit.epoch = kMjdZero + CheckedFieldValue(epochLine, line + 1, kFieldEpoch, "epoch", faults);
    orbit.H = CheckedFieldValue(magnitudeLine, line + 2, kFieldMagnitude, "H", faults);
    orbit.designation = RecordDesignation(lines, first);
    // The count is the digit in column 16; anything else counts as 0.
    const std::string count = Substring(countLine, kFieldCount.column, kFieldCount.width);
    std::int32_t n = (count.size() == 1 && count[0] >= '0' && count[0] <= '9') ? count[0] - '0' : 0;
    if (n < kMinimumParameters) {
        n = kMinimumParameters;
    }
    orbit.n = n;
    ReadDynamicalParameters(lines, orbit);

    // 3. Both matrices of size n, all zero.
    covariance = MakeParamMatrix(n);
    normal = MakeParamMatrix(n);

    // 4. Lines 15 to 21 to COVAR.DAT, lines 22 to 28 to NORMAL.DAT.
    const Result<ScratchBytes> written =
        WriteScratchFiles(lines.subspan(kCovarianceFirst - 1, kBlockLines),
                          lines.subspan(kNormalFirst - 1, kBlockLines), scratch);
    if (!written.failure.empty()) {
        read.failure = written.failure;
        return read;
    }

    // 5. The upper triangles, row by row, alternating between the two
    //    files' bytes; each entry off the diagonal is mirrored at once.  A
    //    read past the data gives 0.  The bytes are those this run wrote,
    //    never the files read back: another run in the same folder may
    //    rewrite the scratch files at any moment.
    ByteSource covarianceBytes{written.value.covariance};
    ByteSource normalBytes{written.value.normal};
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = i; j <= n; ++j) {
            ReadNextNumber(covarianceBytes, covariance(i, j));
            ReadNextNumber(normalBytes, normal(i, j));
            if (j > i) {
                covariance(j, i) = covariance(i, j);
                normal(j, i) = normal(i, j);
            }
        }
    }
    return read;
}

/*
 * ReadLabelledLayout: the nominal orbit and both matrices by the labels.
 * The matrices come from the label lines' numbers; the block lines are
 * still copied to the scratch files, where the user always finds them.
 */
Result<OrbitRead> ReadLabelledLayout(std::string_view path, std::span<const std::string> lines,
                                     bool scratch) {
    // 1. Read by the labels.
    Result<LabelledOrbit> labelled = ReadByLabels(path, lines);
    const LabelledOrbit& found = labelled.value;
    Result<OrbitRead> read;

    // 2. The echo: the five lines from the first EQU line on, even when a
    //    later step of the reading failed.
    if (found.equLine != kNoLine) {
        read.value.echo = EchoLines(lines, found.equLine);
    }
    if (!labelled.failure.empty()) {
        read.failure = std::move(labelled.failure);
        return read;
    }

    // 3. The block lines read to COVAR.DAT and NORMAL.DAT.
    const Result<ScratchBytes> written =
        WriteScratchFiles(lines.subspan(found.covarianceRun.first, found.covarianceRun.count),
                          lines.subspan(found.normalRun.first, found.normalRun.count), scratch);
    if (!written.failure.empty()) {
        read.failure = written.failure;
        return read;
    }

    // 4. The results.
    read.value.orbit = found.orbit;
    read.value.faults = std::move(labelled.value.faults);
    read.value.covariance = std::move(labelled.value.covariance);
    read.value.normal = std::move(labelled.value.normal);
    return read;
}

}  // namespace

std::string FieldFaultText(std::string_view path, const FieldFault& fault) {
    std::string text(path);
    if (!fault.label.empty()) {
        text += ": number " + std::to_string(fault.number) + " of the ";
        text += fault.label;
        text += " line (";
        text += fault.name;
        text += fault.absent ? ") is missing"
                : fault.notFinite ? ") holds NaN or Inf, not a number" : ") holds no number";
        return text;
    }
    text += ": line " + std::to_string(fault.line) + ", columns " + std::to_string(fault.column) +
            " to " + std::to_string(fault.column + fault.width - 1) + " (";
    text += fault.name;
    text += fault.notFinite ? ") holds NaN or Inf, not a number" : ") holds no number";
    return text;
}

std::string HeaderFieldRefusal(std::string_view path, std::span<const FieldFault> faults) {
    for (const FieldFault& fault : faults) {
        if (fault.notFinite || fault.name != "H") {
            return FieldFaultText(path, fault);
        }
    }
    return std::string();
}

Result<OrbitRead> RefusingFaultyFields(std::string_view path, Result<OrbitRead> read) {
    if (read.failure.empty()) {
        read.failure = HeaderFieldRefusal(path, read.value.faults);
    }
    return read;
}

Result<OrbitRead> ReadOrbitFile(std::string_view path, bool scratch, const ReadLimits& limits) {
    // 1. Open the orbit file.  One that cannot be opened for reading, or
    //    that is not a regular file, ends the reading with its reason before
    //    anything is echoed or written.  It stays open, held shared, until
    //    the reading ends.
    OpenResult opened = OpenForReading(path);
    if (opened.error != 0) {
        Result<OrbitRead> refused;
        refused.failure = FileFailure("read", path, opened.error);
        return refused;
    }
    TextFile& file = opened.file;

    // 2. Lines 1 to 28, a missing line as empty text; had counts the lines
    //    before the first that could not be read.
    std::vector<std::string> lines(kFixedLines);
    std::size_t had = kFixedLines;
    std::size_t keptBytes = 0;
    for (std::size_t i = 0; i < kFixedLines; ++i) {
        if (ReadLine(file, lines[i]) != 0 && had == kFixedLines) {
            had = i;
        }
        keptBytes += lines[i].size();
    }

    // 3. A file whose lines stand at the fixed positions, and any file that
    //    is not labelled, is read by the fixed layout.  Whether a file's
    //    END_OF_HEADER comes before its first EQU line may take lines past
    //    line 28.
    std::span<const std::string> present(lines.data(), had);
    if (FixedLayoutHolds(present)) {
        return ReadFixedLayout(lines, scratch);
    }
    bool more = had == kFixedLines;
    if (more && !HasEquLine(present)) {
        more = ReadOnward(file, lines, true, keptBytes, limits);
        present = std::span<const std::string>(lines.data(), lines.size());
    }
    if (!IsLabelledOrbitFile(present)) {
        return ReadFixedLayout(lines, scratch);
    }

    // 4. A labelled file: the rest of its lines, then the reading by labels.
    if (more) {
        ReadOnward(file, lines, false, keptBytes, limits);
        present = std::span<const std::string>(lines.data(), lines.size());
    }
    return ReadLabelledLayout(path, present, scratch);
}

Result<OrbitRead> ReadOrbitRecord(std::string_view path, std::span<const std::string> recordLines,
                                  bool scratch) {
    // The fixed layout reads lines 1 to 28 of the record, a line it lacks
    // as empty text; a labelled record by its labels, as a whole file.
    if (FixedLayoutHolds(recordLines) || !IsLabelledOrbitFile(recordLines)) {
        std::vector<std::string> lines(kFixedLines);
        for (std::size_t i = 0; i < kFixedLines && i < recordLines.size(); ++i) {
            lines[i] = recordLines[i];
        }
        return ReadFixedLayout(lines, scratch);
    }
    return ReadLabelledLayout(path, recordLines, scratch);
}
