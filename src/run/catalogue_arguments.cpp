// Catalogue mode's command line.
#include "run/catalogue.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "run/arguments.hpp"

namespace {

// Turns catalogue mode's words into CatalogueArguments, or into a usage error's text in the
// Result's failure. ScanCommandLine first splits options from plain words, then
// TakeCatalogueOptions stores the option values. Only after that does ParseCatalogueArguments
// check options against the method, since --method may come after an option that depends on it.
// The plain words are read last and from the back: COUNT, OUTDIR, and the rest as sources. The
// first fault found ends the parse.
constexpr std::string_view kCatalogueOption = "--catalogue";

// The options of a catalogue command line taken into arguments; the
// failure is the usage error's text.
[[nodiscard]] Result<> TakeCatalogueOptions(const ScannedLine& line, CatalogueArguments& arguments) {
    for (const auto& [option, value] : line.options) {
        if (option == "--seed") {
            Result<std::uint64_t> seed = ParseSeed(value);
            if (!seed.failure.empty()) {
                return {{}, std::move(seed.failure)};
            }
            arguments.seed = seed.value;
            // Kept apart from the number, since a seed equal to the default would not show that
            // --seed was given; the sigma and lov checks need to know.
            arguments.seedGiven = true;
        } else if (option == "--shard") {
            const std::size_t slash = value.find('/');
            // The tests run left to right: the slash must exist before the text is cut at it, and
            // both numbers must be read before they are compared. "2/4" passes, "0/4" and "5/4"
            // fail. With 1 <= K <= M, M is never 0, which Mine relies on when it takes a record
            // number modulo M.
            if (slash == std::string_view::npos ||
                !DigitsValue(value.substr(0, slash), kLargestSeed, arguments.shard) ||
                !DigitsValue(value.substr(slash + 1), kLargestSeed, arguments.shards) || arguments.shard < 1 ||
                arguments.shard > arguments.shards) {
                return {{}, "--shard needs K/M with 1 <= K <= M, not " + std::string(value)};
            }
        } else if (option == "--format") {
            Result<OutputFormats> formats = ParseFormats(value);
            if (!formats.failure.empty()) {
                return {{}, std::move(formats.failure)};
            }
            arguments.formats = formats.value;
        } else if (option == "--threads") {
            Result<int> threads = ParseThreads(value);
            if (!threads.failure.empty()) {
                return {{}, std::move(threads.failure)};
            }
            arguments.threads = threads.value;
        } else if (option == "--block") {
            Result<std::string> block = ParseBlock(value);
            if (!block.failure.empty()) {
                return {{}, std::move(block.failure)};
            }
            arguments.block = std::move(block.value);
        } else if (option != kCatalogueOption) {
            // The sampling options (--method, --sigma, --factor, --lov-sigma, --widen) share one
            // parser; --catalogue itself carries no value and falls through.
            if (Result<> sampling = ParseSamplingOption(option, value, arguments.sampling); !sampling.failure.empty()) {
                return sampling;
            }
        }
    }
    return {};
}

}  // namespace

bool AsksForCatalogue(const std::vector<std::string>& args) {
    return OptionGiven(args, kCatalogueOption);
}

// On failure the value may be partly filled, so a caller must look at failure first.
Result<CatalogueArguments> ParseCatalogueArguments(const std::vector<std::string>& args) {
    Result<CatalogueArguments> parsed;
    CatalogueArguments& arguments = parsed.value;
    std::string& error = parsed.failure;
    static constexpr std::string_view kValued[] = {"--seed",   "--shard",   "--format",    "--method", "--sigma",
                                                   "--factor", "--threads", "--block",     "--lov-sigma",
                                                   "--widen"};
    static constexpr std::string_view kFlags[] = {kCatalogueOption};
    const ScannedLine line = ScanCommandLine(args, kValued, kFlags);
    if (!line.error.empty()) {
        // An unknown option gets a text that names the mode; other scan errors pass through as
        // they are.
        error = line.unknown.empty() ? line.error : "unknown option in catalogue mode: " + line.unknown;
        return parsed;
    }
    if (Result<> taken = TakeCatalogueOptions(line, arguments); !taken.failure.empty()) {
        error = std::move(taken.failure);
        return parsed;
    }
    // A copy, because the sigma branch appends a word to it and line is const.
    std::vector<std::string> plain = line.plain;
    // The sigma points: no COUNT, nothing random.
    const bool sigma = arguments.sampling.method == Method::kSigma;
    if (Gives(line, "--sigma") && !sigma) {
        error = "--sigma needs --method sigma";
        return parsed;
    }
    const bool lov = arguments.sampling.method == Method::kLov;
    if (Gives(line, "--lov-sigma") && !lov) {
        error = "--lov-sigma needs --method lov";
        return parsed;
    }
    if (Gives(line, "--widen") && arguments.sampling.method != Method::kMonteCarlo) {
        error = "--widen needs --method mc: it widens the Monte Carlo cloud";
        return parsed;
    }
    if (lov && arguments.seedGiven) {
        error = "--method lov draws nothing at random, so it takes no --seed";
        return parsed;
    }
    if (sigma) {
        std::uint64_t digits = 0;
        if (arguments.seedGiven) {
            error = "--method sigma draws nothing at random, so it takes no --seed";
            return parsed;
        }
        // Digits in last place are taken for a COUNT given by mistake, so an OUTDIR named 2024 is
        // refused here too. This runs before the size test, so that "SOURCE OUTDIR 100" gets this
        // message.
        if (!plain.empty() && DigitsValue(plain.back(), kLargestSeed, digits)) {
            error = "--method sigma takes no COUNT, it writes the 2n sigma points: " + plain.back();
            return parsed;
        }
        if (plain.size() < 2) {
            error = "expected SOURCE... OUTDIR, got " + std::to_string(plain.size()) +
                    (plain.size() == 1 ? " argument" : " arguments");
            return parsed;
        }
        plain.emplace_back("0");
    }
    if (plain.size() < 3) {
        error = "expected SOURCE... OUTDIR COUNT, got " + std::to_string(plain.size()) +
                (plain.size() == 1 ? " argument" : " arguments");
        return parsed;
    }
    std::uint64_t count = 0;
    // The limit is checked on the 64-bit number, before it is narrowed to 32 bits.
    if (!DigitsValue(plain.back(), static_cast<std::uint64_t>(kLargestCount), count)) {
        error = "COUNT must be a whole number from 0 to " + std::to_string(kLargestCount) +
                " in decimal digits, not " + plain.back();
        return parsed;
    }
    arguments.count = static_cast<std::int32_t>(count);
    // At least three words are left here, so this index is valid and at least one source remains:
    // "a b out 100" gives sources a and b, OUTDIR out, COUNT 100.
    arguments.outDir = plain[plain.size() - 2];
    // Clone file paths are OUTDIR + "/" + name, so an empty OUTDIR would put them in the root
    // folder.
    if (arguments.outDir.empty()) {
        error = "OUTDIR must not be empty";
        return parsed;
    }
    arguments.sources.assign(plain.begin(), plain.end() - 2);
    return parsed;
}

// The sigma form stands apart because it takes neither --seed nor COUNT.
std::string CatalogueUsageText() {
    return "usage: orbclone --catalogue [--seed N] [--shard K/M] [--format LIST] [--factor cholesky|eigen] [--threads N] "
           "[--block CAR|COM|KEP] [--widen K | --method lov [--lov-sigma SMAX]] SOURCE... OUTDIR COUNT | "
           "--catalogue --method sigma [--sigma ALPHA,BETA,KAPPA] "
           "[--shard K/M] [--factor cholesky|eigen] [--threads N] [--block CAR|COM|KEP] SOURCE... OUTDIR";
}
