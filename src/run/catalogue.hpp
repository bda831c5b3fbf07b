// Catalogue mode: every record of many orbit files in one run, one clone
// file per record, shards for job arrays, a manifest per shard.
//
//   orbclone --catalogue [--seed N] [--shard K/M] [--format LIST] [--factor F] SOURCE... OUTDIR COUNT
//   orbclone --catalogue --method sigma [--sigma A,B,K] [--shard K/M] [--factor F] SOURCE... OUTDIR
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "run/arguments.hpp"

// What a catalogue command line asks for.
struct CatalogueArguments {
    bool seedGiven = false;
    std::uint64_t seed = 0;           // 1 to 2^64 - 1 when given
    std::uint64_t shard = 1;          // K, 1 to shards
    std::uint64_t shards = 1;         // M
    std::vector<std::string> sources; // orbit files, and @LIST (@- standard input)
    std::string outDir;
    std::int32_t count = 0;           // clones per record, 0 to 2^31 - 1 (2n for sigma points)
    Sampling sampling;                // --method, --sigma, --factor
    std::string block;                // --block: CAR, COM or KEP, or empty
    OutputFormats formats;            // krn: a clone file per record; cart, com,
                                      // kep: one table per shard, and phys
    int threads = 0;                  // --threads N; 0 when not given (the
                                      // processors the run may use)
};

// True when the command line asks for catalogue mode: --catalogue among
// the options (before any "--").
[[nodiscard]] bool AsksForCatalogue(const std::vector<std::string>& args);

/*
 * ParseCatalogueArguments: a catalogue command line.
 *
 * Given:    args       the arguments after the program's name
 * Returns:  the values, or as failure the one-line reason for a command
 *           line that cannot be used: an unknown
 *           option (--clock and --record included), an option without
 *           its value or given twice, a seed out of 1 to 2^64 - 1, a shard
 *           that is not K/M with 1 <= K <= M, a format other than krn,
 *           cart, com and kep, a --method, --sigma or --factor out of form, fewer than three
 *           plain arguments, or a COUNT that is not plain decimal digits
 *           up to 2147483647.  --method sigma takes no COUNT (a last
 *           argument of digits is refused as one) and no --seed, and
 *           --sigma needs it.
 */
[[nodiscard]] Result<CatalogueArguments> ParseCatalogueArguments(const std::vector<std::string>& args);

// The usage line of catalogue mode, without a line end.
std::string CatalogueUsageText();

/*
 * RunCatalogueCommand: catalogue mode from its command line.
 *
 * Given:   args  the arguments after the program's name
 * Returns: the exit status: 0 when every record of the shard was written;
 *          1 when any failed (each named on standard error with its
 *          source and reason, the last line saying how many), or the
 *          output folder or the manifest could not be written; 2 for a
 *          usage error; kExitInterrupted after Ctrl+C, kExitTerminated
 *          when asked to end (what was written stays, the interrupted
 *          manifest lists it).
 * Notes:   records are numbered r = 1, 2, ... across the sources in order
 *          and within each file; shard K of M clones those with
 *          (r - 1) mod M = K - 1.  OUTDIR receives DESIGNATION.KRN for
 *          each record (with krn), catalogue-K-of-M.cart.csv, .com.csv and
 *          .kep.csv holding every record of the shard (with cart, com,
 *          kep; ObjID DESIGNATION_k), with any of them .phys.csv (ObjID,
 *          H) and, written last, manifest-K-of-M.json; no
 *          scratch file is written.  Without --seed a seed is drawn from the
 *          system's random source and printed.
 */
[[nodiscard]] int RunCatalogueCommand(const std::vector<std::string>& args);
