// Files of no format orbclone reads: what they look like, in one line,
// in place of the numbers a reader would take from them.
#pragma once

#include <span>
#include <string>
#include <string_view>


// The formats orbclone reads, as the refusal of any other file names them.
inline constexpr std::string_view kFormatsRead =
    "orbclone reads OEF orbit files with a covariance (EQU or KEP elements: NEODyS, AstDyS, NEOCC), "
    "JPL SBDB JSON (asked with cov=mat), the MPC's mpc_orb.json and Find_Orb's covar.json";

/*
 * LooksLike: what a file of no known format looks like.
 *
 * Given:   lines  the lines read of the file, line 1 first
 * Returns: "it is empty"; "it looks like binary data" (with the kind
 *          for a PNG image, a PDF document, a gzip or ZIP archive); "it
 *          looks like an HTML page" or "an XML document"; "it looks like
 *          JSON of no known kind" with the members of its top object, or
 *          with the reason its JSON does not parse; "it looks like a CSV
 *          table" with its first line, for a first line of two commas or
 *          more and no blank (a table of orbclone's own, say); "it looks
 *          like an OEF file without elements orbclone reads (no EQU or KEP
 *          line)" for lines with an OEF header; else "it looks like text
 *          of no known orbit format".
 */
[[nodiscard]] std::string LooksLike(std::span<const std::string> lines);

// "Cannot read PATH: LOOKS LIKE, not an orbit file; orbclone reads ...",
// LooksLike of the lines.
[[nodiscard]] std::string UnknownFormatText(std::string_view path, std::span<const std::string> lines);
