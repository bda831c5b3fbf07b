#include "run/room_check.hpp"

#include <iterator>
#include <utility>
#include <vector>

#include "clonefile/clone_file_size.hpp"
#include "common/failure_text.hpp"
#include "orbitfile/orbit_layout.hpp"
#include "run/tables.hpp"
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

Result<> FilesFit(std::span<const PlannedFile> files) {
    Result<> fits;
    for (const PlannedFile& file : files) {
        // A file beside the old one has the room of a new name in its
        // folder (RoomForFile counts an old file's bytes as room).
        std::uint64_t room = 0;
        if (RoomForFile(file.besideOld ? file.name + ".XXXXXX.tmp" : file.name, room) != 0) {
            continue;
        }
        room -= file.kept < room ? file.kept : room;
        if (file.bytes > room) {
            fits.failure = CannotText("write", file.name, "needs at least " + ReadableSize(file.bytes) + ", " +
                                                              ReadableSize(room) + " free");
            return fits;
        }
    }
    return fits;
}

Result<> CloneFileFits(const std::string& cloneFileName, const NominalOrbit& orbit,
                       std::int32_t count) {
    const PlannedFile file{cloneFileName, SmallestCloneFileSize(orbit.epoch, orbit.H, orbit.n, count), 0};
    return FilesFit({&file, 1});
}

TableRowsSize SmallestTableRows(std::size_t idPrefix, const NominalOrbit& orbit, std::int32_t count,
                                std::size_t weights) {
    if (count < 0) {
        return {};
    }
    std::string epochText;
    AppendShortest(epochText, orbit.epoch - kMjdZero);
    std::string hText;
    AppendShortest(hText, orbit.H);
    const auto rows = static_cast<std::uint64_t>(count) + 1;
    const std::uint64_t ids = rows * idPrefix + IndexDigits(static_cast<std::uint64_t>(count));
    // After the ObjID: ",TAG", six numbers of at least ",0" each, the
    // epoch, the line end; the physical table's H; the companion's H, d2,
    // the six-digit code, the extra parameters and the weights.
    const std::uint64_t extras = orbit.n > 6 ? static_cast<std::uint64_t>(orbit.n - 6) : 0;
    TableRowsSize size;
    size.cart = ids + rows * (5 + 12 + 1 + epochText.size() + 1);
    size.com = ids + rows * (4 + 12 + 1 + epochText.size() + 1);
    size.kep = size.com;
    size.phys = ids + rows * (1 + hText.size() + 1);
    size.companion = ids + rows * (1 + hText.size() + 2 + 7 + 2 * (extras + weights) + 1);
    return size;
}

Result<> RunFilesFit(const std::string& name, const OutputFormats& formats, const NominalOrbit& orbit,
                     std::int32_t count, bool sigma) {
    std::vector<PlannedFile> files;
    if (formats.krn) {
        files.push_back({name + ".KRN", SmallestCloneFileSize(orbit.epoch, orbit.H, orbit.n, count), 0});
    }
    const TableRowsSize rows = SmallestTableRows(ObjectIdPrefix(name).size(), orbit, count, sigma ? 2 : 0);
    if (formats.cart) {
        files.push_back({name + ".cart.csv", kCartHeader.size() + 1 + rows.cart, 0});
    }
    if (formats.com) {
        files.push_back({name + ".com.csv", kComHeader.size() + 1 + rows.com, 0});
    }
    if (formats.kep) {
        files.push_back({name + ".kep.csv", kKepHeader.size() + 1 + rows.kep, 0});
    }
    const bool orbitTables = formats.cart || formats.com || formats.kep;
    if (orbitTables) {
        files.push_back({name + ".phys.csv", kPhysHeader.size() + 1 + rows.phys, 0});
    }
    if (orbitTables || sigma) {
        files.push_back({name + ".clones.csv", CompanionHeader(orbit).size() + 1 + rows.companion, 0});
    }
    // Every file of a run from the command line is written beside its old one.
    for (PlannedFile& file : files) {
        file.besideOld = true;
    }
    return FilesFit(files);
}

Result<> RecordFilesFit(const std::string& path, const std::string& designation, bool krn, const Tables& tables,
                        const NominalOrbit& orbit, std::int32_t count) {
    std::vector<PlannedFile> files;
    if (krn) {
        files.push_back({path, SmallestCloneFileSize(orbit.epoch, orbit.H, orbit.n, count), 0, true});
    }
    const TableRowsSize rows = SmallestTableRows(designation.size() + 1, orbit, count, 0);
    // The record's own companion of the line of variations or a widened
    // cloud, OUTDIR/DESIGNATION.clones.csv beside its clone file.
    if (CompanionAlways(tables)) {
        const std::string stem = path.ends_with(".KRN") ? path.substr(0, path.size() - 4) : path;
        const std::uint64_t companion = SmallestTableRows(designation.size() + 1, orbit, count, 2).companion;
        files.push_back({stem + ".clones.csv", CompanionHeader(orbit).size() + 1 + companion, 0, true});
    }
    for (const auto& [table, bytes] :
         {std::pair{&tables.cart, rows.cart}, std::pair{&tables.com, rows.com}, std::pair{&tables.kep, rows.kep},
          std::pair{&tables.phys, rows.phys}}) {
        if (table->writer.file != nullptr) {
            files.push_back({table->name, table->writer.block.size() + bytes, 0, true});
        }
    }
    return FilesFit(files);
}
