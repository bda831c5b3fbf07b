// The orbit file: header fields by fixed line and column, the two matrix
// blocks copied to the scratch files COVAR.DAT and NORMAL.DAT and read back
// from them as upper triangles.
#include "orbitfile/orbit_file.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/real.hpp"
#include "driver/console.hpp"
#include "driver/files.hpp"
#include "orbitfile/number_parsing.hpp"

namespace {

// File numbers: the orbit file, then the scratch files for writing; the
// scratch files are read back as 1 and 2.
constexpr int kOrbitFile = 1;
constexpr int kCovarWrite = 2;
constexpr int kNormalWrite = 3;
constexpr int kCovarRead = 1;
constexpr int kNormalRead = 2;

constexpr std::string_view kCovarName = "COVAR.DAT";
constexpr std::string_view kNormalName = "NORMAL.DAT";

// Each matrix block is seven lines, whatever the parameter count.
constexpr int kBlockLines = 7;

// A block line's data starts in column 7.
constexpr std::int32_t kBlockDataColumn = 7;

// Substring length meaning "to the end of the line".
constexpr std::int32_t kToEnd = 2147483647;

// The parameter count is never below 6.
constexpr std::int32_t kMinimumParameters = 6;

// Julian Date of Modified Julian Date 0.
constexpr Real kMjdZero = 2400000.5L;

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

// The value of a header field of a line.
Real FieldValue(std::string_view line, Field field) {
    return NumericValue(Substring(line, field.column, field.width));
}

// The next line of the orbit file; a missing line is empty text.
std::string NextLine() {
    std::string line;
    ReadLine(kOrbitFile, line);
    return line;
}

// The failure text for a scratch file: "Cannot write NAME: reason".
std::string ScratchFailure(std::string_view verb, std::string_view name, int error) {
    return "Cannot " + std::string(verb) + " " + std::string(name) + ": " + std::strerror(error);
}

/*
 * CopyBlock: copy the next seven orbit-file lines, from column 7 on, to a
 * scratch file open for writing, each followed by CR LF.
 *
 * Given:   scratch  file number of the scratch file
 * Returns: 0, or the errno of the first write that failed (the copy
 *          stops there).
 */
int CopyBlock(int scratch) {
    for (int i = 0; i < kBlockLines; ++i) {
        const std::string line = NextLine();
        if (const int error = WriteText(scratch, Substring(line, kBlockDataColumn, kToEnd));
            error != 0) {
            return error;
        }
        if (const int error = WriteLineEnd(scratch); error != 0) {
            return error;
        }
    }
    return 0;
}

}  // namespace

bool ReadOrbitFile(std::string_view path, NominalOrbit& orbit, ParamMatrix& covariance,
                   ParamMatrix& normal, std::string& failure) {
    failure.clear();

    // 1. Open the orbit file; one that cannot be opened reads as empty lines.
    OpenForReading(path, kOrbitFile);

    // 2. Lines 1 to 6 are not used.
    for (int line = 1; line <= 6; ++line) {
        NextLine();
    }

    // 3. Lines 7 to 11, each echoed to the console as soon as it is read.
    std::string header[5];
    for (std::string& line : header) {
        line = NextLine();
        ConsoleWrite(line);
        ConsoleLineEnd();
    }
    const std::string& elementLine = header[0];
    const std::string& epochLine = header[1];
    const std::string& magnitudeLine = header[2];
    const std::string& countLine = header[4];

    // 4. Lines 12 to 14 are not used; an empty line closes the echo.
    for (int line = 12; line <= 14; ++line) {
        NextLine();
    }
    ConsoleLineEnd();

    // 5. The header fields.
    orbit.a = FieldValue(elementLine, kFieldA);
    orbit.h = FieldValue(elementLine, kFieldH);
    orbit.k = FieldValue(elementLine, kFieldK);
    orbit.p = FieldValue(elementLine, kFieldP);
    orbit.q = FieldValue(elementLine, kFieldQ);
    orbit.lambda = FieldValue(elementLine, kFieldLambda);
    orbit.epoch = kMjdZero + FieldValue(epochLine, kFieldEpoch);
    orbit.H = FieldValue(magnitudeLine, kFieldMagnitude);
    // The count is the digit in column 16; anything else counts as 0.
    const std::string count = Substring(countLine, kFieldCount.column, kFieldCount.width);
    std::int32_t n = (count.size() == 1 && count[0] >= '0' && count[0] <= '9') ? count[0] - '0' : 0;
    if (n < kMinimumParameters) {
        n = kMinimumParameters;
    }
    orbit.n = n;

    // 6. Both matrices of size n, all zero.
    covariance = MakeParamMatrix(n);
    normal = MakeParamMatrix(n);

    // 7. Create the scratch files; the orbit file stays open.
    if (const int error = OpenForWriting(kCovarName, kCovarWrite); error != 0) {
        CloseAllFiles();
        failure = ScratchFailure("write", kCovarName, error);
        return false;
    }
    if (const int error = OpenForWriting(kNormalName, kNormalWrite); error != 0) {
        CloseAllFiles();
        failure = ScratchFailure("write", kNormalName, error);
        return false;
    }

    // 8. Lines 15 to 21 to COVAR.DAT, lines 22 to 28 to NORMAL.DAT.
    if (const int error = CopyBlock(kCovarWrite); error != 0) {
        CloseAllFiles();
        failure = ScratchFailure("write", kCovarName, error);
        return false;
    }
    if (const int error = CopyBlock(kNormalWrite); error != 0) {
        CloseAllFiles();
        failure = ScratchFailure("write", kNormalName, error);
        return false;
    }

    // 9. Close all three files.
    CloseAllFiles();

    // 10. Open both scratch files for reading.
    if (const int error = OpenForReading(kCovarName, kCovarRead); error != 0) {
        CloseAllFiles();
        failure = ScratchFailure("read", kCovarName, error);
        return false;
    }
    if (const int error = OpenForReading(kNormalName, kNormalRead); error != 0) {
        CloseAllFiles();
        failure = ScratchFailure("read", kNormalName, error);
        return false;
    }

    // 11. The upper triangles, row by row, alternating between the files;
    //     each entry off the diagonal is mirrored at once.  A read past the
    //     data gives 0.
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = i; j <= n; ++j) {
            ReadNextNumber(kCovarRead, covariance(i, j));
            ReadNextNumber(kNormalRead, normal(i, j));
            if (j > i) {
                covariance(j, i) = covariance(i, j);
                normal(j, i) = normal(i, j);
            }
        }
    }

    // 12. Close both scratch files.
    CloseFile(kCovarRead);
    CloseFile(kNormalRead);
    return true;
}
