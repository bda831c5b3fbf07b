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

// The value of plain decimal digits without a leading zero, up to 2^64 - 1.
std::optional<std::uint64_t> Canonical(std::string_view digits) {
    std::uint64_t value = 0;
    if (digits.empty() || digits.size() > 20 || (digits.size() > 1 && digits.front() == '0')) {
        return std::nullopt;
    }
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// A manifest's file, by its name.
struct ManifestName {
    std::string name;
    std::uint64_t shard = 0;   // K
    std::uint64_t shards = 0;  // M
    bool interrupted = false;
};

// The name of a shard's manifest, manifest-K-of-M.json or
// manifest-K-of-M.interrupted.json with 1 <= K <= M, or nothing.
std::optional<ManifestName> ShardManifestName(const std::string& name) {
    constexpr std::string_view kStart = "manifest-", kOf = "-of-";
    std::string_view rest = name;
    ManifestName found{name, 0, 0, false};
    if (rest.ends_with(".interrupted.json")) {
        found.interrupted = true;
        rest.remove_suffix(std::string_view(".interrupted.json").size());
    } else if (rest.ends_with(".json")) {
        rest.remove_suffix(std::string_view(".json").size());
    } else {
        return std::nullopt;
    }
    if (!rest.starts_with(kStart)) {
        return std::nullopt;
    }
    rest.remove_prefix(kStart.size());
    const std::size_t of = rest.find(kOf);
    if (of == std::string_view::npos) {
        return std::nullopt;
    }
    const auto shard = Canonical(rest.substr(0, of));
    const auto shards = Canonical(rest.substr(of + kOf.size()));
    if (!shard || !shards || *shard < 1 || *shard > *shards) {
        return std::nullopt;
    }
    found.shard = *shard;
    found.shards = *shards;
    return found;
}

// A record as a manifest lists it.
struct Entry {
    std::uint64_t r = 0;
    std::size_t manifest = 0;  // its index in the manifests read
    bool failed = false;
};

// What the status needs of one manifest.
struct Manifest {
    ManifestName file;
    bool complete = false;  // its name and its "complete" say so
    json agreed;            // the fields every shard must share
    std::uint64_t written = 0;
    std::uint64_t failed = 0;
    std::uint64_t filesMissing = 0;  // records written whose clone file is gone
    std::uint64_t tablesAmiss = 0;   // tables gone, or not of the digest the manifest gives
};

// Reads a file whole: 0, or the error number.
[[nodiscard]] int ReadWhole(const std::string& path, std::string& bytes) {
    OpenResult opened = OpenForReading(path);
    if (opened.error != 0) {
        return opened.error;
    }
    char buffer[1 << 16];
    for (;;) {
        std::size_t got = 0;
        if (const int error = ReadBytes(opened.file, buffer, sizeof buffer, got); error != 0) {
            return error;
        }
        if (got == 0) {
            return 0;
        }
        bytes.append(buffer, got);
    }
}

// The key of an object, or nothing.
const json* Field(const json& object, const char* key) {
    const auto at = object.find(key);
    return at == object.end() ? nullptr : &*at;
}

// The exact bytes of a string member: those of KEY_bytes where the
// manifest gives them (KEY's text not being UTF-8), else KEY's text;
// nothing when KEY is not a string or KEY_bytes no hexadecimal text.
std::optional<std::string> ExactText(const json& object, const std::string& key) {
    const json* text = Field(object, key.c_str());
    if (text == nullptr || !text->is_string()) {
        return std::nullopt;
    }
    const json* bytes = Field(object, (key + std::string(kExactBytesSuffix)).c_str());
    if (bytes == nullptr) {
        return text->get<std::string>();
    }
    return bytes->is_string() ? BytesOfHex(bytes->get<std::string>()) : std::nullopt;
}

/*
 * ReadManifest: one manifest checked as the program writes it.
 *
 * Given:   outDir, file  the folder, the manifest's name and what it says
 *          index       its index among the manifests read
 * Returned:
 *          manifest    its shard, completeness and agreed fields
 *          entries     its records appended
 *          failures    a line for each record that failed, for each
 *                      written record whose clone file is not in outDir,
 *                      and for each table of "files" that is gone or not
 *                      of its digest
 * Returns: empty text, or why the file is not a manifest of this program.
 */
std::string ReadManifest(const std::string& outDir, const ManifestName& file, std::size_t index, Manifest& manifest,
                         std::vector<Entry>& entries, std::string& failures) {
    const std::string path = outDir + "/" + file.name;
    std::string bytes;
    if (const int error = ReadWhole(path, bytes); error != 0) {
        return ErrorText(error);
    }
    json root;
    try {
        root = json::parse(bytes);
    } catch (const json::parse_error& error) {
        return "it is not JSON (at byte " + std::to_string(error.byte) + ")";
    }
    if (!root.is_object()) {
        return "it is not a JSON object";
    }
    const json* program = Field(root, "program");
    if (program == nullptr || *program != "orbclone") {
        return "it has no \"program\": \"orbclone\"";
    }
    for (const char* key : {"seed", "shard", "shards"}) {
        const json* value = Field(root, key);
        if (value == nullptr || !value->is_number_unsigned()) {
            return std::string("it has no \"") + key + "\" of a whole number";
        }
    }
    if (root["shard"] != file.shard || root["shards"] != file.shards) {
        return "it says shard " + root["shard"].dump() + " of " + root["shards"].dump() + ", its name " +
               std::to_string(file.shard) + " of " + std::to_string(file.shards);
    }
    const json* count = Field(root, "count");
    const json* formats = Field(root, "formats");
    const json* records = Field(root, "records");
    const json* complete = Field(root, "complete");
    if (count == nullptr || !(count->is_number_unsigned() || *count == "2n")) {
        return "it has no \"count\" of a whole number or \"2n\"";
    }
    if (formats == nullptr || !formats->is_array()) {
        return "it has no \"formats\" list";
    }
    if (records == nullptr || !records->is_array()) {
        return "it has no \"records\" list";
    }
    if (complete == nullptr || !complete->is_boolean()) {
        return "it has no \"complete\" of true or false";
    }
    // The fields the shards share: the formats by their names alone (the
    // tables' names hold K).
    json formatNames = json::array();
    for (const json& format : *formats) {
        const json* name = format.is_object() ? Field(format, "format") : &format;
        if (name == nullptr || !name->is_string()) {
            return "its \"formats\" list holds something other than a format";
        }
        formatNames.push_back(*name);
    }
    const json* method = Field(root, "method");
    manifest.file = file;
    manifest.complete = !file.interrupted && complete->get<bool>();
    manifest.agreed = {{"shards", root["shards"]},
                       {"seed", root["seed"]},
                       {"method", method == nullptr ? json("mc") : *method},
                       {"count", *count},
                       {"formats", formatNames}};
    // 2. Each record: r, source and designation, and the clones written
    //    or why it failed.
    std::size_t place = 0;
    for (const json& record : *records) {
        ++place;
        const std::string at = "its record " + std::to_string(place);
        if (!record.is_object()) {
            return at + " is not an object";
        }
        const json* r = Field(record, "r");
        const std::optional<std::string> source = ExactText(record, "source");
        const std::optional<std::string> designation = ExactText(record, "designation");
        const json* failed = Field(record, "failed");
        const std::optional<std::string> reason = ExactText(record, "failed");
        const json* clones = Field(record, "clones");
        if (r == nullptr || !r->is_number_unsigned() || *r == 0) {
            return at + " has no r of 1 or more";
        }
        if (!source || !designation) {
            return at + " has no source or designation";
        }
        if ((failed == nullptr) == (clones == nullptr) || (failed != nullptr && !reason) ||
            (clones != nullptr && !clones->is_number_unsigned())) {
            return at + " has neither clones written nor a reason it failed";
        }
        // A source that could not be read, listed by a shard that does not
        // own its r (every shard names it): the owner's manifest counts it.
        if (const json* owner = Field(record, "shard"); owner != nullptr && *owner != file.shard) {
            continue;
        }
        const Entry entry{r->get<std::uint64_t>(), index, failed != nullptr};
        entries.push_back(entry);
        if (entry.failed) {
            ++manifest.failed;
            failures += EscapedText(*source) + ": record " + std::to_string(entry.r) +
                        (designation->empty() ? std::string() : " (" + EscapedText(*designation) + ")") + ": " +
                        EscapedText(*reason) + "\n";
        } else {
            ++manifest.written;
            if (Field(record, "file") != nullptr) {
                const std::optional<std::string> name = ExactText(record, "file");
                if (!name) {
                    return at + " has a file that is not a name";
                }
                if (!FileExists(outDir + "/" + *name)) {
                    ++manifest.filesMissing;
                    failures += "record " + std::to_string(entry.r) + " (" + EscapedText(*designation) +
                                "): its clone file " + EscapedText(*name) + " is missing\n";
                }
            }
        }
    }
    // 3. The tables under their digests, as they stand in outDir.
    const json* tables = Field(root, "files");
    if (tables != nullptr && !tables->is_array()) {
        return "its \"files\" is not a list";
    }
    for (const json& table : tables == nullptr ? json::array() : *tables) {
        const std::optional<std::string> name = table.is_object() ? ExactText(table, "path") : std::nullopt;
        const json* digest = table.is_object() ? Field(table, "sha256") : nullptr;
        if (!name || digest == nullptr || !digest->is_string()) {
            return "its \"files\" list holds a file without its path or sha256";
        }
        const std::string tablePath = outDir + "/" + *name;
        std::string hex;
        if (const int error = Sha256OfFile(tablePath, hex); error != 0) {
            ++manifest.tablesAmiss;
            failures += EscapedText(CannotText("read", tablePath, ErrorText(error))) + "\n";
        } else if (hex != digest->get<std::string>()) {
            ++manifest.tablesAmiss;
            failures += EscapedText(tablePath) + ": its SHA-256 is not the one " + EscapedText(file.name) +
                        " gives\n";
        }
    }
    return std::string();
}

// The agreed field in which two manifests differ first, or nothing.
std::optional<std::string> Disagreement(const json& one, const json& other) {
    for (const char* key : {"shards", "seed", "method", "count", "formats"}) {
        if (one.at(key) != other.at(key)) {
            return std::string(key);
        }
    }
    return std::nullopt;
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
    std::vector<Manifest> manifests;  // those read and used
    std::vector<Entry> entries;       // their records
    std::set<std::uint64_t> refused;  // shards whose manifest was refused
    bool whole = true;
    std::uint64_t shards = 0;                          // M of the first manifest
    std::map<std::uint64_t, const Manifest*> shardOf;  // K -> its complete manifest, else its interrupted one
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
    std::vector<Manifest>& manifests = state.manifests;
    for (const ManifestName& file : state.files) {
        Manifest manifest;
        std::string lines;
        const std::string refusal = ReadManifest(outDir, file, manifests.size(), manifest, state.entries, lines);
        if (!refusal.empty()) {
            StandardErrorMessage(outDir + "/" + file.name + ": not a catalogue manifest of orbclone: " + refusal +
                                 "\n");
            state.whole = false;
            if (file.shards == state.files.front().shards) {
                state.refused.insert(file.shard);
            }
            std::erase_if(state.entries, [&](const Entry& e) { return e.manifest == manifests.size(); });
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
    for (const Manifest& manifest : state.manifests) {
        const Manifest*& held = state.shardOf[manifest.file.shard];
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
    std::vector<Entry>& entries = state.entries;
    const std::vector<Manifest>& manifests = state.manifests;
    const std::uint64_t shards = state.shards;
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return std::tie(a.r, a.manifest) < std::tie(b.r, b.manifest); });
    RecordCounts counts;
    for (const Manifest& manifest : manifests) {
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
            const Manifest& manifest = manifests[entries[j].manifest];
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
    const std::vector<Entry>& entries = state.entries;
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
    for (const std::string& arg : args) {
        if (arg == "--") {
            return false;
        }
        if (arg == kStatusOption) {
            return true;
        }
    }
    return false;
}

std::string CatalogueStatusUsageText() {
    return "usage: orbclone --catalogue-status OUTDIR";
}

int RunCatalogueStatusCommand(const std::vector<std::string>& args) {
    StandardStreamsForScripts();
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        if (arg == "--help") {
            StandardOutputWrite(HelpText());
            return 0;
        }
        if (arg == "--version") {
            StandardOutputWrite(VersionText());
            return 0;
        }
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
