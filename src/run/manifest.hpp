// The manifest NAME.json: what a run with --format wrote, from what, and
// how to repeat it.  Written after every other file, so that its presence
// means every file it names is complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/real.hpp"

// One written file: its name as written, its format and its SHA-256.
struct ManifestFile {
    std::string path;
    std::string format;  // krn, cart, com or clones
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

// The text with JSON's escapes: quote, backslash and control bytes.
std::string JsonString(const std::string& text);

// The manifest's text: one JSON object, keys in a fixed order, ending in
// a line end.
std::string ManifestText(const ManifestFacts& facts);

/*
 * WriteManifest: hash the written files and write the manifest.
 *
 * Given:   path   NAME.json
 * Given and returned:
 *          facts  every file's sha256 filled in
 * Returned:
 *          failed the file whose reading or writing failed
 * Returns: 0, or the error number; on any failure no manifest is left at
 *          path (a part written is removed).
 */
int WriteManifest(const std::string& path, ManifestFacts& facts, std::string& failed);
