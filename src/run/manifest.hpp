// The manifest NAME.json: what a run with --format wrote, from what, and
// how to repeat it.  Written after every other file, so that its presence
// means every file it names is complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/real.hpp"
#include "common/result.hpp"
#include "orbitfile/orbit_read.hpp"
#include "system/files.hpp"

// One written file: its name as written, its format and its SHA-256.
struct ManifestFile {
    std::string path;
    std::string format;  // krn, cart, com, kep, phys or clones
    std::string sha256;
};

// What the manifest says.
struct ManifestFacts {
    std::string orbitFile;    // the path as given
    std::string orbitSha256;  // of the bytes it held when the run read it
    NominalOrbit orbit;       // designation, n, epoch
    OrbitOrigin origin;       // the orbit file's format and what was sampled
    std::int32_t count = 0;   // COUNT
    std::string seeding;      // "clock" or "seed"
    std::string seedValue;    // the reading (HH:MM:SS.mmm) or the number
    std::string repeatLine;   // the line the run ends with on standard output
    std::string repeatCommand;  // a command line that writes the same files
    std::vector<ManifestFile> files;
    // The method's lines ("  \"method\": {...},\n"), after "count"; empty for
    // plain Monte Carlo clones, whose manifest names no method.
    std::string method;
};

// The lines every manifest opens with, a line end after each comma:
// "program" and "version".
std::string ManifestProgramText();

// The lines that say what the numbers of the tables mean, the same in
// every manifest: frame, origin, time scale, units, GM and its note, each
// line indented by two spaces and ending in a comma.  timeScale: the
// scale an orbit file of another format than OEF names ("TDB", "TT",
// "TDT"), said as it is; empty for the OEF files' own line.
std::string ManifestFrameText(std::string_view timeScale = {});

/*
 * ManifestSourceText: what was sampled, for an orbit of any other format
 * than OEF or any other element set than the equinoctial one.
 *
 * Returns: "{\"format\": ..., \"element_set\": ..., ...}" on one line:
 *          the format, the element set sampled, the block (mpc_orb.json),
 *          the time scale as the file names it, the frame, the
 *          covariance's epoch (MJD, the epoch of the sampled elements and
 *          of every table), the orbit's own epoch when the file gives
 *          another, the extra parameters by name with their place on the
 *          clone file's extra-parameter line (0: none), and the reader's
 *          note; empty text for an equinoctial OEF orbit, whose manifests
 *          stay as they were.
 */
std::string ManifestSourceText(const OrbitOrigin& origin, const NominalOrbit& orbit);

// "files": [...] with each file's path, format and sha256, its entries on
// lines of their own indented by four spaces; no line end after "]".
std::string ManifestFilesText(const std::vector<ManifestFile>& files);

/*
 * HashManifestFiles: each file's SHA-256, of its bytes as they stand.
 *
 * Given:   folder  where the paths are, "" for paths as they stand; the
 *                  file read is folder/path
 * Given and returned:
 *          files   every sha256 filled in
 * Returned:
 *          failed  the file that could not be read, as read
 * Returns: 0, or the error number of the first file that failed.
 */
[[nodiscard]] int HashManifestFiles(std::string_view folder, std::vector<ManifestFile>& files, std::string& failed);

// The manifest's text: one JSON object, keys in a fixed order, ending in
// a line end.
std::string ManifestText(const ManifestFacts& facts);

/*
 * WriteManifest: hash the written files and write the manifest.
 *
 * Given and returned:
 *          output NAME.json, open (OpenOutput) since the run began, so
 *                 that another run holding it was told at once; committed
 *                 or discarded here
 *          facts  every file's sha256 filled in
 * Returns: the failure: "Cannot read FILE: reason" for a file that could
 *          not be hashed, "Cannot write NAME.json: reason"; on any
 *          failure no manifest is left at its name (a part written is
 *          removed).
 */
[[nodiscard]] Result<> WriteManifest(OutputFile& output, ManifestFacts& facts);
