// Catalogue mode's command line.
#include "run/catalogue.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/arguments.hpp"

namespace {

constexpr std::string_view kCatalogueOption = "--catalogue";

}  // namespace

bool AsksForCatalogue(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") {
            return false;
        }
        if (arg == kCatalogueOption) {
            return true;
        }
    }
    return false;
}

bool ParseCatalogueArguments(const std::vector<std::string>& args, CatalogueArguments& arguments,
                             std::string& error) {
    arguments = CatalogueArguments{};
    static constexpr std::string_view kValued[] = {"--seed", "--shard", "--format", "--method", "--sigma", "--factor"};
    static constexpr std::string_view kFlags[] = {kCatalogueOption};
    const ScannedLine line = ScanCommandLine(args, kValued, kFlags);
    if (!line.error.empty()) {
        error = line.unknown.empty() ? line.error : "unknown option in catalogue mode: " + line.unknown;
        return false;
    }
    std::vector<std::string> plain = line.plain;
    for (const auto& [option, value] : line.options) {
        if (option == "--seed") {
            if (!ParseSeed(value, arguments.seed, error)) {
                return false;
            }
            arguments.seedGiven = true;
        } else if (option == "--shard") {
            const std::size_t slash = value.find('/');
            if (slash == std::string_view::npos ||
                !DigitsValue(value.substr(0, slash), kLargestSeed, arguments.shard) ||
                !DigitsValue(value.substr(slash + 1), kLargestSeed, arguments.shards) || arguments.shard < 1 ||
                arguments.shard > arguments.shards) {
                error = "--shard needs K/M with 1 <= K <= M, not " + std::string(value);
                return false;
            }
        } else if (option == "--format") {
            if (!ParseFormats(value, arguments.formats, error)) {
                return false;
            }
        } else if (option != kCatalogueOption && !ParseSamplingOption(option, value, arguments.sampling, error)) {
            return false;
        }
    }
    // The sigma points: no COUNT, nothing random.
    const bool sigma = arguments.sampling.method == Method::kSigma;
    if (Gives(line, "--sigma") && !sigma) {
        error = "--sigma needs --method sigma";
        return false;
    }
    if (sigma) {
        std::uint64_t digits = 0;
        if (arguments.seedGiven) {
            error = "--method sigma draws nothing at random, so it takes no --seed";
            return false;
        }
        if (!plain.empty() && DigitsValue(plain.back(), kLargestSeed, digits)) {
            error = "--method sigma takes no COUNT, it writes the 2n sigma points: " + plain.back();
            return false;
        }
        if (plain.size() < 2) {
            error = "expected SOURCE... OUTDIR, got " + std::to_string(plain.size()) +
                    (plain.size() == 1 ? " argument" : " arguments");
            return false;
        }
        plain.emplace_back("0");
    }
    if (plain.size() < 3) {
        error = "expected SOURCE... OUTDIR COUNT, got " + std::to_string(plain.size()) +
                (plain.size() == 1 ? " argument" : " arguments");
        return false;
    }
    std::uint64_t count = 0;
    if (!DigitsValue(plain.back(), static_cast<std::uint64_t>(kLargestCount), count)) {
        error = "COUNT must be a whole number from 0 to " + std::to_string(kLargestCount) +
                " in decimal digits, not " + plain.back();
        return false;
    }
    arguments.count = static_cast<std::int32_t>(count);
    arguments.outDir = plain[plain.size() - 2];
    if (arguments.outDir.empty()) {
        error = "OUTDIR must not be empty";
        return false;
    }
    arguments.sources.assign(plain.begin(), plain.end() - 2);
    return true;
}

std::string CatalogueUsageText() {
    return "usage: orbclone --catalogue [--seed N] [--shard K/M] [--format LIST] [--factor cholesky|eigen] "
           "SOURCE... OUTDIR COUNT | --catalogue --method sigma [--sigma ALPHA,BETA,KAPPA] [--shard K/M] "
           "[--factor cholesky|eigen] SOURCE... OUTDIR";
}
