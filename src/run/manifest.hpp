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
    std::int32_t count = 0;   // COUNT
    std::string seeding;      // "clock" or "seed"
    std::string seedValue;    // the reading (HH:MM:SS.mmm) or the number
    std::string repeatLine;   // the line the run ends with on standard output
    std::string repeatCommand;  // a command line that writes the same files
    std::vector<ManifestFile> files;
};

// The lines every manifest opens with, a line end after each comma:
// "program" and "version".
std::string ManifestProgramText();

// The lines that say what the numbers of the tables mean, the same in
// every manifest: frame, origin, time scale, units, GM and its note, each
// line indented by two spaces and ending in a comma.
std::string ManifestFrameText();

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
