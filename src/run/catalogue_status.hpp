// orbclone --catalogue-status OUTDIR: whether the shards of a catalogue
// run in OUTDIR together make the whole catalogue, from their manifests.
#pragma once

#include <string>
#include <vector>

// True when the command line asks for the status of a catalogue:
// --catalogue-status among the arguments (before any "--").
[[nodiscard]] bool AsksForCatalogueStatus(const std::vector<std::string>& args);

// The usage line of the command, without a line end.
std::string CatalogueStatusUsageText();

/*
 * RunCatalogueStatusCommand: the status of the catalogue in OUTDIR.
 *
 * Given:   args  the arguments after the program's name:
 *                --catalogue-status OUTDIR (a "--" may stand before OUTDIR)
 * Returns: 0 when the catalogue is whole, 1 when it is not or a manifest
 *          cannot be read or is not one of this program's, 2 for a usage
 *          error.
 * Notes:
 *  1. Every OUTDIR/manifest-K-of-M.json and manifest-K-of-M.interrupted.json
 *     is read.  The shards must agree on M, the seed, the count (and the
 *     method) and the formats; a manifest whose name and contents differ
 *     in K or M, that is not JSON or lacks a field the program writes, is
 *     refused, naming the file.
 *  2. Whole: every shard K = 1..M has its complete manifest, every record
 *     r = 1..N (N the highest r listed) is listed once, by the shard that
 *     takes it, and was written (its clone file, when it has one, in
 *     OUTDIR), and every table the manifests list has the SHA-256 they
 *     give.  A record that failed is listed with its source,
 *     designation and reason, and leaves the catalogue not whole.
 *  3. Every fault goes to standard error, one a line: failed records as
 *     the run named them, repeated records, records of a shard that does
 *     not take them, missing records of complete shards, clone files and
 *     tables gone or changed, missing and interrupted shards.  Standard output gets one line of summary.
 */
[[nodiscard]] int RunCatalogueStatusCommand(const std::vector<std::string>& args);
