// The readers by layout, and the scratch files as the step after them.
#include "orbitfile/orbit_readers.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "orbitfile/findorb_json.hpp"
#include "orbitfile/fixed_layout.hpp"
#include "orbitfile/labelled_orbit_file.hpp"
#include "orbitfile/mpc_orb_json.hpp"
#include "orbitfile/neocc_orbit_file.hpp"
#include "orbitfile/orbit_layout.hpp"
#include "orbitfile/orbit_lines.hpp"
#include "orbitfile/sbdb_json.hpp"
#include "orbitfile/unknown_format.hpp"

namespace {

// The readers, in the order of OrbitLayout.
constexpr std::array<OrbitReader, 6> kReaders = {ReadFixedLayout, ReadLabelledLayout, ReadNeoccLayout,
                                                 ReadSbdbJson, ReadFindOrbJson, ReadMpcOrbJson};

}  // namespace

OrbitReader ReaderOf(OrbitLayout layout) {
    return kReaders[static_cast<std::size_t>(layout)];
}

Result<OrbitRead> ReadLayout(std::string_view path, OrbitLayout layout,
                             std::span<const std::string> lines, bool scratch) {
    // 1. The layout's reader.
    MatrixBlocks blocks;
    Result<OrbitRead> read = ReaderOf(layout)(path, lines, blocks);
    // A file without an EQU line that is of no other layout is read at the
    // fixed positions as it always was (the dialog shows what that gives);
    // the command line refuses it, saying what it looks like.
    if (layout == OrbitLayout::kFixed && FirstLine(lines, kEquLabel) == kNoLine) {
        read.value.unknownFormat = UnknownFormatText(path, lines);
    }
    // The files of the services give no lines for the scratch files.
    const bool linesOfMatrices = layout == OrbitLayout::kFixed || layout == OrbitLayout::kLabelled;
    if (!read.failure.empty() || !scratch || !linesOfMatrices) {
        return read;
    }

    // 2. The blocks it read to COVAR.DAT and NORMAL.DAT.
    if (Result<> written = WriteScratchFiles(blocks); !written.failure.empty()) {
        read.failure = std::move(written.failure);
    }
    return read;
}
