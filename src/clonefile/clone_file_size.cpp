#include "clonefile/clone_file_size.hpp"

#include <string_view>

#include "clonefile/block_writer.hpp"
#include "clonefile/clone_file.hpp"

// The indices summed by decades: every index below 10 has one digit, from
// 10 to 99 two, and so on.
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

namespace {

// The bytes of a record without its index: the record of clone 0 with
// every varying text at its shortest (zero elements under the mask, code
// 0, zero offsets written as " 0 "), less the index's one digit.
std::uint64_t RecordSizeWithoutIndex(Real H, std::int32_t n) {
    const RecordTexts texts =
        CloneRecordTexts("xxx.KRN", H, n, 0, KeplerianSet{}, 0, MakeParamVector(n));
    std::uint64_t size = 0;
    for (const std::string_view piece : PiecesOf(texts)) {
        size += piece.size();
    }
    return size - 1;
}

}  // namespace

std::uint64_t SmallestCloneFileSize(Real epoch, Real H, std::int32_t n, std::int32_t count) {
    const std::uint64_t epochLine = EpochLineText(epoch).size();
    if (count < 0) {
        return epochLine;
    }
    const std::uint64_t records = static_cast<std::uint64_t>(count) + 1;
    return epochLine + records * RecordSizeWithoutIndex(H, n) +
           IndexDigits(static_cast<std::uint64_t>(count));
}
