#include "clonefile/clone_file_size.hpp"

#include "clonefile/number_formatting.hpp"
#include "common/control_bytes.hpp"

namespace {

constexpr std::uint64_t kLineEnd = std::string_view(kFileLineEnd).size();
constexpr std::uint64_t kMaskPiece = kLongMask.size();     // one element, its blank included
constexpr std::uint64_t kShortestNumber = 3;               // " 0 "
constexpr std::uint64_t kSixParameterLine = 17;            // "0  0  0  0.111262"

// The digits of the indices 0 to count, summed by decades: every index
// below 10 has one digit, from 10 to 99 two, and so on.
std::uint64_t IndexDigits(std::uint64_t count) {
    std::uint64_t digits = 0;
    std::uint64_t first = 0;   // the first index of the decade
    std::uint64_t width = 1;   // its digits
    std::uint64_t next = 10;   // the first index of the next decade
    while (first <= count) {
        const std::uint64_t last = (count < next - 1) ? count : next - 1;
        digits += (last - first + 1) * width;
        first = next;
        next *= 10;
        ++width;
    }
    return digits;
}

}  // namespace

std::uint64_t SmallestCloneFileSize(Real epoch, Real H, std::int32_t n, std::int32_t count) {
    const std::uint64_t epochLine = NumberText(-epoch).size() + kLineEnd;
    if (count < 0) {
        return epochLine;
    }
    // A record: "0  0  ", H, "0  ", the three-character prefix, the index,
    // six blanks and the six-digit code; three mask pieces; three more and
    // "0  0"; the extra-parameter line.
    const std::uint64_t designation = 6 + NumberText(H).size() + 3 + 3 + 6 + 6 + kLineEnd;
    const std::uint64_t elements = 3 * kMaskPiece + kLineEnd + 3 * kMaskPiece + 4 + kLineEnd;
    const std::uint64_t extra = (n == 6 ? kSixParameterLine : 4 * kShortestNumber) + kLineEnd;
    const std::uint64_t records = static_cast<std::uint64_t>(count) + 1;
    return epochLine + records * (designation + elements + extra) +
           IndexDigits(static_cast<std::uint64_t>(count));
}
