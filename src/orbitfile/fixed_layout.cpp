// The fixed layout: fields at fixed line and column, matrices in free
// format from the scratch files' bytes.
#include "orbitfile/fixed_layout.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/real.hpp"
#include "orbitfile/dynamical_parameters.hpp"
#include "orbitfile/number_parsing.hpp"
#include "orbitfile/orbit_layout.hpp"
#include "orbitfile/orbit_lines.hpp"

namespace {

// The echo is five lines.
constexpr std::size_t kEchoLines = 5;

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

}  // namespace

Result<OrbitRead> ReadFixedLayout(std::string_view /*path*/, std::span<const std::string> lines,
                                  MatrixBlocks& blocks) {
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
    read.value.echo.assign(lines.begin() + static_cast<std::ptrdiff_t>(first),
                           lines.begin() + static_cast<std::ptrdiff_t>(first + kEchoLines));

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

    // 3. Lines 15 to 21 go to COVAR.DAT, lines 22 to 28 to NORMAL.DAT.
    blocks.covariance = lines.subspan(kCovarianceFirst - 1, kBlockLines);
    blocks.normal = lines.subspan(kNormalFirst - 1, kBlockLines);

    // 4. Both matrices of size n, all zero, then the upper triangles, row
    //    by row, alternating between the two files' bytes; each entry off
    //    the diagonal is mirrored at once.
    covariance = MakeParamMatrix(n);
    normal = MakeParamMatrix(n);
    const std::string covarianceText = ScratchBytes(blocks.covariance);
    const std::string normalText = ScratchBytes(blocks.normal);
    ByteSource covarianceBytes{covarianceText};
    ByteSource normalBytes{normalText};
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
