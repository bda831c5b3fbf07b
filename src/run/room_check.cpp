#include "run/room_check.hpp"

#include <iterator>

#include "clonefile/clone_file_size.hpp"
#include "common/failure_text.hpp"
#include "system/disk_space.hpp"

std::string ReadableSize(std::uint64_t bytes) {
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    if (bytes < 1024) {
        return std::to_string(bytes) + " bytes";
    }
    // The unit: the largest power of 1024 not above the count.
    std::size_t unit = 0;
    std::uint64_t scale = 1024;  // at most 2^50
    while (unit + 1 < std::size(kUnits) && bytes / 1024 >= scale) {
        scale *= 1024;
        ++unit;
    }
    // Tenths of the unit, to nearest, in integers; the remainder times ten
    // stays below 2^54.
    std::uint64_t tenths = bytes / scale * 10 + (bytes % scale * 10 + scale / 2) / scale;
    // A count that rounds up to 1024.0 of a unit is 1.0 of the next.
    if (tenths == 10240 && unit + 1 < std::size(kUnits)) {
        ++unit;
        tenths = 10;
    }
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + kUnits[unit];
}

Result<> CloneFileFits(const std::string& cloneFileName, const NominalOrbit& orbit,
                       std::int32_t count) {
    Result<> fits;
    std::uint64_t room = 0;
    if (RoomForFile(cloneFileName, room) != 0) {
        return fits;
    }
    const std::uint64_t needed = SmallestCloneFileSize(orbit.epoch, orbit.H, orbit.n, count);
    if (needed > room) {
        fits.failure = CannotText("write", cloneFileName, "needs at least " + ReadableSize(needed) +
                                                              ", " + ReadableSize(room) + " free");
    }
    return fits;
}
