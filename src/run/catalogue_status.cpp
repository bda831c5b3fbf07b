// orbclone --catalogue-status OUTDIR: the manifests of a catalogue's
// shards read back and checked against each other.
#include "run/catalogue_status.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/escaped_text.hpp"
#include "common/exit_status.hpp"
#include "common/failure_text.hpp"
#include "run/arguments.hpp"
#include "run/json_text.hpp"
#include "run/shard_manifest.hpp"
#include "run/messages.hpp"
#include "system/files.hpp"
#include "system/platform.hpp"

namespace {

using nlohmann::json;

constexpr std::string_view kStatusOption = "--catalogue-status";

// The most missing records named one by one; the rest are counted.
constexpr std::uint64_t kMissingNamed = 20;
// The most records looked at for a missing record to name.
constexpr std::uint64_t kMissingSearch = 100'000'000;

// "1 record", "2 records"; "1 shard", ...
std::string Counted(std::uint64_t count, std::string_view one) {
    return std::to_string(count) + " " + std::string(one) + (count == 1 ? "" : "s");
}

// "shard K of M", or "shards K1 to K2 of M".
std::string ShardRange(std::uint64_t first, std::uint64_t last, std::uint64_t shards) {
    return (first == last ? "shard " + std::to_string(first)
                          : "shards " + std::to_string(first) + " to " + std::to_string(last)) +
           " of " + std::to_string(shards);
}

/*
 * CatalogueStatus: the status of OUTDIR's catalogue, said on standard
 * error (each fault) and standard output (the summary).
 *
 * Returns 0 when the catalogue is whole, 1 otherwise.
 */
// What the status of a catalogue gathers from its manifests.
struct CatalogueState {
    std::vector<ManifestName> files;  // the manifests, by M, then K, the complete one first
    std::set<std::string> parts;      // manifest-K-of-M.json.part: a shard running, or killed
    std::vector<ShardManifest> manifests;  // those read and used
    std::vector<ShardEntry> entries;       // their records
    std::set<std::uint64_t> refused;  // shards whose manifest was refused
    bool whole = true;
    std::uint64_t shards = 0;                          // M of the first manifest
    std::map<std::uint64_t, const ShardManifest*> shardOf;  // K -> its complete manifest, else its interrupted one
    std::uint64_t missingShards = 0, interrupted = 0;
};

// The manifests of the folder, by M, then K, the complete one first; false
// after naming why there are none.
[[nodiscard]] bool FindManifests(const std::string& outDir, CatalogueState& state) {
    std::vector<std::string> names;
    if (const int error = FolderNames(outDir, names); error != 0) {
        StandardErrorMessage(CannotText("read", outDir, ErrorText(error)) + "\n");
        return false;
    }
    for (const std::string& name : names) {
        if (const auto file = ShardManifestName(name)) {
            state.files.push_back(*file);
        } else if (name.ends_with(".json.part")) {
            state.parts.insert(name.substr(0, name.size() - std::string_view(".part").size()));
        }
    }
    if (state.files.empty()) {
        StandardErrorMessage(outDir + ": no manifest-K-of-M.json of a catalogue run\n");
        return false;
    }
    std::sort(state.files.begin(), state.files.end(), [](const ManifestName& a, const ManifestName& b) {
        return std::tie(a.shards, a.shard, a.interrupted) < std::tie(b.shards, b.shard, b.interrupted);
    });
    return true;
}

// Each manifest read and checked; the first one read is the one the
// others must agree with.  False when none could be used or they are of
// more than one run (said on standard output).
[[nodiscard]] bool ReadManifests(const std::string& outDir, CatalogueState& state) {
    std::string failures;
    bool disagree = false;
    std::vector<ShardManifest>& manifests = state.manifests;
    for (const ManifestName& file : state.files) {
        ShardManifest manifest;
        std::string lines;
        const Result<> read = ReadManifest(outDir, file, manifests.size(), manifest, state.entries, lines);
        if (!read.failure.empty()) {
            StandardErrorMessage(outDir + "/" + file.name + ": not a catalogue manifest of orbclone: " + read.failure +
                                 "\n");
            state.whole = false;
            if (file.shards == state.files.front().shards) {
                state.refused.insert(file.shard);
            }
            std::erase_if(state.entries, [&](const ShardEntry& e) { return e.manifest == manifests.size(); });
            continue;
        }
        if (!manifests.empty()) {
            if (const auto key = Disagreement(manifests.front().agreed, manifest.agreed)) {
                StandardErrorMessage(outDir + "/" + file.name + ": another run's: its " + *key + " is " +
                                     manifest.agreed.at(*key).dump() + ", where " + manifests.front().file.name +
                                     " has " + manifests.front().agreed.at(*key).dump() + "\n");
                disagree = true;
            }
        }
        failures += lines;
        manifests.push_back(std::move(manifest));
    }
    if (manifests.empty()) {
        return false;
    }
    if (disagree) {
        StandardOutputWrite(EscapedText(outDir) + ": the manifests are of more than one run; not whole\n");
        return false;
    }
    StandardErrorWrite(failures);  // each piece escaped as read
    return true;
}

// The shards: each K = 1..M complete, interrupted or missing, the latter
// two named.
void CountShards(CatalogueState& state) {
    const std::uint64_t shards = state.shards = state.manifests.front().file.shards;
    for (const ShardManifest& manifest : state.manifests) {
        const ShardManifest*& held = state.shardOf[manifest.file.shard];
        if (held == nullptr || (!held->complete && manifest.complete)) {
            held = &manifest;
        }
    }
    std::uint64_t next = 1;  // the first K not yet accounted for
    auto missingUpTo = [&](std::uint64_t last) {  // the shards next..last have no manifest
        if (next > last) {
            return;
        }
        state.missingShards += last - next + 1;
        std::string part;
        const std::string name = "manifest-" + std::to_string(next) + "-of-" + std::to_string(shards) + ".json";
        if (next == last && state.parts.count(name) > 0) {
            part = " (its .json.part is there: the shard is running, or was killed)";
        }
        if (next == last && state.refused.count(next) > 0) {
            part = " that could be used";
        }
        StandardErrorMessage(ShardRange(next, last, shards) + ": missing, no manifest" + part + "\n");
    };
    for (const auto& [shard, manifest] : state.shardOf) {
        missingUpTo(shard - 1);
        next = shard + 1;
        if (!manifest->complete) {
            ++state.interrupted;
            StandardErrorMessage(ShardRange(shard, shard, shards) + ": interrupted (" + manifest->file.name + ": " +
                                 Counted(manifest->written, "record") + " written, " +
                                 std::to_string(manifest->failed) + " failed before it stopped)\n");
        }
    }
    if (next <= shards) {
        missingUpTo(shards);
    }
}

// The records' counts over the manifests.
struct RecordCounts {
    std::uint64_t distinct = 0, written = 0, failed = 0, repeated = 0, misplaced = 0, filesMissing = 0;
    std::uint64_t tablesAmiss = 0;
    std::uint64_t last = 0;  // N, the highest r listed
};

// The records, sorted by r: each r once, in the shard that takes it; a
// repeat and a record in another shard named.
RecordCounts CountRecords(const std::string& outDir, CatalogueState& state) {
    std::vector<ShardEntry>& entries = state.entries;
    const std::vector<ShardManifest>& manifests = state.manifests;
    const std::uint64_t shards = state.shards;
    std::sort(entries.begin(), entries.end(),
              [](const ShardEntry& a, const ShardEntry& b) { return std::tie(a.r, a.manifest) < std::tie(b.r, b.manifest); });
    RecordCounts counts;
    for (const ShardManifest& manifest : manifests) {
        counts.filesMissing += manifest.filesMissing;
        counts.tablesAmiss += manifest.tablesAmiss;
    }
    for (std::size_t i = 0; i < entries.size();) {
        std::size_t end = i + 1;
        while (end < entries.size() && entries[end].r == entries[i].r) {
            ++end;
        }
        const std::uint64_t r = entries[i].r;
        ++counts.distinct;
        bool anyFailed = false;
        for (std::size_t j = i; j < end; ++j) {
            const ShardManifest& manifest = manifests[entries[j].manifest];
            anyFailed = anyFailed || entries[j].failed;
            if ((r - 1) % shards != manifest.file.shard - 1) {
                ++counts.misplaced;
                StandardErrorMessage(outDir + "/" + manifest.file.name + ": record " + std::to_string(r) +
                                     " is not of its shard (shard " + std::to_string((r - 1) % shards + 1) + " of " +
                                     std::to_string(shards) + " takes it)\n");
            }
        }
        if (end - i > 1) {
            ++counts.repeated;
            std::string where;
            for (std::size_t j = i; j < end; ++j) {
                where += std::string(j == i ? "" : j + 1 == end ? " and " : ", ") + manifests[entries[j].manifest].file.name;
            }
            StandardErrorMessage("record " + std::to_string(r) + ": listed " + std::to_string(end - i) +
                                 " times, in " + where + "\n");
        }
        ++(anyFailed ? counts.failed : counts.written);
        i = end;
    }
    counts.last = entries.empty() ? 0 : entries.back().r;
    return counts;
}

// The records up to N that a complete shard should list and does not are
// named (those of a missing or interrupted shard are accounted for by its
// line).  Naming stops after kMissingNamed, or after kMissingSearch
// records looked at: the count of the summary is whole all the same.
void NameMissingRecords(const CatalogueState& state, std::uint64_t last) {
    const std::vector<ShardEntry>& entries = state.entries;
    const std::uint64_t shards = state.shards;
    std::uint64_t named = 0, searched = 0;
    bool more = false;
    std::uint64_t from = 1;  // the first r not yet looked at
    for (std::size_t i = 0; i <= entries.size() && !more && searched < kMissingSearch; ++i) {
        const std::uint64_t until = i < entries.size() ? entries[i].r : last + 1;  // from..until - 1 are missing
        for (std::uint64_t r = from; r < until && !more && searched < kMissingSearch; ++r, ++searched) {
            const std::uint64_t shard = (r - 1) % shards + 1;
            const auto held = state.shardOf.find(shard);
            if (held == state.shardOf.end() || !held->second->complete) {
                continue;
            }
            if (named == kMissingNamed) {
                more = true;
                break;
            }
            ++named;
            StandardErrorMessage("record " + std::to_string(r) + ": missing (" + ShardRange(shard, shard, shards) +
                                 " is complete without it)\n");
        }
        if (i < entries.size()) {
            from = entries[i].r + 1;
        }
    }
    if (more) {
        StandardErrorMessage("and more records missing from complete shards\n");
    }
}

[[nodiscard]] int CatalogueStatus(const std::string& outDir) {
    // 1 and 2. The manifests of the folder, each read and checked.
    CatalogueState state;
    if (!FindManifests(outDir, state) || !ReadManifests(outDir, state)) {
        return kExitNoCloneFile;
    }
    // 3. The shards.
    CountShards(state);
    // 4. The records.
    const RecordCounts counts = CountRecords(outDir, state);
    NameMissingRecords(state, counts.last);
    const std::uint64_t last = counts.last;
    const std::uint64_t missing = last - counts.distinct;
    const bool whole = state.whole && state.missingShards == 0 && state.interrupted == 0 && counts.repeated == 0 &&
                       counts.misplaced == 0 && missing == 0 && counts.failed == 0 && counts.filesMissing == 0 &&
                       counts.tablesAmiss == 0;

    // 5. The summary.
    std::string summary = EscapedText(outDir) + ": " + Counted(state.shards, "shard") + " (" +
                          std::to_string(state.shardOf.size() - state.interrupted) + " complete, " +
                          std::to_string(state.interrupted) + " interrupted, " + std::to_string(state.missingShards) +
                          " missing); " +
                          (last == 0 ? std::string("no records") : "records r = 1 to " + std::to_string(last)) + ": " +
                          std::to_string(counts.written) + " written, " + std::to_string(counts.failed) + " failed, " +
                          std::to_string(missing) + " missing, " + std::to_string(counts.repeated) + " repeated";
    if (counts.filesMissing > 0) {
        summary += ", " + Counted(counts.filesMissing, "clone file") + " gone";
    }
    if (counts.tablesAmiss > 0) {
        summary += ", " + Counted(counts.tablesAmiss, "table") + " not as the manifests give";
    }
    StandardOutputWrite(summary + (whole ? "; whole\n" : "; not whole\n"));
    return whole ? kExitCloneFileWritten : kExitNoCloneFile;
}

}  // namespace

bool AsksForCatalogueStatus(const std::vector<std::string>& args) {
    return OptionGiven(args, kStatusOption);
}

std::string CatalogueStatusUsageText() {
    return "usage: orbclone --catalogue-status OUTDIR";
}

int RunCatalogueStatusCommand(const std::vector<std::string>& args) {
    StandardStreamsForScripts();
    if (const std::optional<Action> asked = HelpOrVersionAsked(args)) {
        StandardOutputWrite(*asked == Action::kHelp ? HelpText() : VersionText());
        return 0;
    }
    std::vector<std::string> plain;
    bool optionsEnd = false;
    std::string error;
    for (const std::string& arg : args) {
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && arg == kStatusOption) {
            continue;
        } else if (!optionsEnd && arg.size() > 1 && arg.front() == '-') {
            error = "--catalogue-status takes no other option: " + arg;
            break;
        } else {
            plain.push_back(arg);
        }
    }
    if (error.empty() && plain.size() != 1) {
        error = "expected OUTDIR after --catalogue-status, got " + Counted(plain.size(), "argument");
    }
    if (error.empty() && plain.front().empty()) {
        error = "OUTDIR must not be empty";
    }
    if (!error.empty()) {
        StandardErrorMessage("orbclone: " + error + "; " + CatalogueStatusUsageText() + "\n");
        return kExitUsage;
    }
    return CatalogueStatus(plain.front());
}
