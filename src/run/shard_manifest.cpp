// One shard's manifest read back and checked as the program writes it.
#include "run/shard_manifest.hpp"

#include <string_view>
#include <utility>

#include "common/escaped_text.hpp"
#include "common/failure_text.hpp"
#include "run/json_text.hpp"
#include "system/files.hpp"

namespace {

using nlohmann::json;

// The value of plain decimal digits without a leading zero, up to 2^64 - 1.
std::optional<std::uint64_t> Canonical(std::string_view digits) {
    // Digits are added from the left, with each step checked before it is taken. A lone "0" passes
    // and yields 0, while "03" and the empty text yield nothing, so a number has exactly one
    // accepted spelling.
    std::uint64_t value = 0;
    // Twenty is the digit count of 2^64 - 1, so longer text cannot fit and is refused at once;
    // twenty digits may still overflow, which the loop catches.
    if (digits.empty() || digits.size() > 20 || (digits.size() > 1 && digits.front() == '0')) {
        return std::nullopt;
    }
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // The test is rearranged so that it cannot overflow itself. At value 1844674407370955161
        // the digit 5 passes, since (UINT64_MAX - 5) / 10 is that same value, and 6 is refused,
        // since the quotient drops by one.
        if (value > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}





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
        // A read that succeeds with no bytes is the end of the file; a read shorter than the
        // buffer only leads to another turn of the loop.
        if (got == 0) {
            return 0;
        }
        bytes.append(buffer, got);
    }
}

// The key of an object, or nothing.
const json* Field(const json& object, const char* key) {
    const auto at = object.find(key);
    // The pointer leads into object itself, so it holds only while object lives and is not
    // changed. A member whose value is JSON null still gives a pointer, not nullptr.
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
    // The text is checked first, so a KEY_bytes member without its KEY counts for nothing. Once
    // KEY_bytes is there it decides alone: if it is bad, the plain text is not used in its place.
    const json* bytes = Field(object, (key + std::string(kExactBytesSuffix)).c_str());
    if (bytes == nullptr) {
        return text->get<std::string>();
    }
    return bytes->is_string() ? BytesOfHex(bytes->get<std::string>()) : std::nullopt;
}

}  // namespace

// The name of a shard's manifest, manifest-K-of-M.json or
// manifest-K-of-M.interrupted.json with 1 <= K <= M, or nothing.
std::optional<ManifestName> ShardManifestName(const std::string& name) {
    constexpr std::string_view kStart = "manifest-", kOf = "-of-";
    std::string_view rest = name;
    ManifestName found{name, 0, 0, false};
    // The longer ending must be tried first, because such a name also ends with ".json"; cutting
    // only that would leave ".interrupted" after M, and the number would be refused. For
    // manifest-3-of-8.interrupted.json the text left after both cuts is "3-of-8", giving shard 3
    // of 8.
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
    // The first "-of-" divides the numbers; a second one would fall into the text of M, where
    // Canonical refuses it.
    const std::size_t of = rest.find(kOf);
    if (of == std::string_view::npos) {
        return std::nullopt;
    }
    const auto shard = Canonical(rest.substr(0, of));
    const auto shards = Canonical(rest.substr(of + kOf.size()));
    // With K at least 1 and at most M, M cannot be 0 either.
    if (!shard || !shards || *shard < 1 || *shard > *shards) {
        return std::nullopt;
    }
    found.shard = *shard;
    found.shards = *shards;
    return found;
}

Result<> ReadManifest(const std::string& outDir, const ManifestName& file, std::size_t index, ShardManifest& manifest,
                         std::vector<ShardEntry>& entries, std::string& failures) {
    const std::string path = outDir + "/" + file.name;
    std::string bytes;
    if (const int error = ReadWhole(path, bytes); error != 0) {
        return {{}, ErrorText(error)};
    }
    json root;
    try {
        root = json::parse(bytes);
    } catch (const json::parse_error& error) {
        return {{}, "it is not JSON (at byte " + std::to_string(error.byte) + ")"};
    }
    // The lookups by root["..."] further down need an object; on an array or a number they would
    // throw.
    if (!root.is_object()) {
        return {{}, "it is not a JSON object"};
    }
    const json* program = Field(root, "program");
    // A value of another type compares unequal to the text, so no separate check for a string is
    // needed.
    if (program == nullptr || *program != "orbclone") {
        return {{}, "it has no \"program\": \"orbclone\""};
    }
    // These three must be known to exist before root[key] is used below, since that operator
    // inserts a null for a missing key. The parser stores a whole number without a sign as
    // unsigned, so -1 and 3.0 are both refused.
    for (const char* key : {"seed", "shard", "shards"}) {
        const json* value = Field(root, key);
        if (value == nullptr || !value->is_number_unsigned()) {
            return {{}, std::string("it has no \"") + key + "\" of a whole number"};
        }
    }
    // ShardManifestName has already held the name to 1 <= K <= M, so equality here gives the
    // numbers inside the file the same range.
    if (root["shard"] != file.shard || root["shards"] != file.shards) {
        return {{}, "it says shard " + root["shard"].dump() + " of " + root["shards"].dump() + ", its name " +
               std::to_string(file.shard) + " of " + std::to_string(file.shards)};
    }
    const json* count = Field(root, "count");
    const json* formats = Field(root, "formats");
    const json* records = Field(root, "records");
    const json* complete = Field(root, "complete");
    if (count == nullptr || !(count->is_number_unsigned() || *count == "2n")) {
        return {{}, "it has no \"count\" of a whole number or \"2n\""};
    }
    if (formats == nullptr || !formats->is_array()) {
        return {{}, "it has no \"formats\" list"};
    }
    if (records == nullptr || !records->is_array()) {
        return {{}, "it has no \"records\" list"};
    }
    if (complete == nullptr || !complete->is_boolean()) {
        return {{}, "it has no \"complete\" of true or false"};
    }
    // The fields the shards share: the formats by their names alone (the
    // tables' names hold K).
    json formatNames = json::array();
    // A format is listed either as a plain string or as an object with a "format" member, and both
    // come down to the name. The order of the list is kept, so the same names in another order
    // count as a disagreement.
    for (const json& format : *formats) {
        const json* name = format.is_object() ? Field(format, "format") : &format;
        if (name == nullptr || !name->is_string()) {
            return {{}, "its \"formats\" list holds something other than a format"};
        }
        formatNames.push_back(*name);
    }
    const json* method = Field(root, "method");
    manifest.file = file;
    // An interrupted name outweighs a "complete" of true. From here on the outputs are being
    // filled, and a failure returned further down leaves in place what was already stored or
    // appended.
    manifest.complete = !file.interrupted && complete->get<bool>();
    // Disagreement reads each of these keys with at(), which throws on a missing one, so an absent
    // "lov_sigma" or "widen" is stored as null. An absent "method" becomes "mc" and so agrees with
    // a manifest that spells it out.
    manifest.agreed = {{"shards", root["shards"]},
                       {"seed", root["seed"]},
                       {"method", method == nullptr ? json("mc") : *method},
                       {"lov_sigma", root.contains("lov_sigma") ? root["lov_sigma"] : json()},
                       {"widen", root.contains("widen") ? root["widen"] : json()},
                       {"count", *count},
                       {"formats", formatNames}};
    // 2. Each record: r, source and designation, and the clones written
    //    or why it failed.
    std::size_t place = 0;
    for (const json& record : *records) {
        // Counted from 1 and before any check, so messages give the position in the list, records
        // skipped below included.
        ++place;
        const std::string at = "its record " + std::to_string(place);
        if (!record.is_object()) {
            return {{}, at + " is not an object"};
        }
        const json* r = Field(record, "r");
        const std::optional<std::string> source = ExactText(record, "source");
        const std::optional<std::string> designation = ExactText(record, "designation");
        const json* failed = Field(record, "failed");
        // This is empty both when "failed" is absent and when it is no usable text; the test of
        // failed against reason below tells the two apart.
        const std::optional<std::string> reason = ExactText(record, "failed");
        const json* clones = Field(record, "clones");
        if (r == nullptr || !r->is_number_unsigned() || *r == 0) {
            return {{}, at + " has no r of 1 or more"};
        }
        if (!source || !designation) {
            return {{}, at + " has no source or designation"};
        }
        // Exactly one of "failed" and "clones" must be present: the comparison of the two null
        // tests is true when both are missing and when both are there.
        if ((failed == nullptr) == (clones == nullptr) || (failed != nullptr && !reason) ||
            (clones != nullptr && !clones->is_number_unsigned())) {
            return {{}, at + " has neither clones written nor a reason it failed"};
        }
        // A source that could not be read, listed by a shard that does not
        // own its r (every shard names it): the owner's manifest counts it.
        if (const json* owner = Field(record, "shard"); owner != nullptr && *owner != file.shard) {
            // If shards 1 to 3 all list a record marked with shard 2, manifests 1 and 3 pass over
            // it here and only manifest 2 counts it. The record has still had to pass the form
            // checks above.
            continue;
        }
        // Entries gather over several manifests, and index ties each one to the manifest it came
        // from.
        const ShardEntry entry{r->get<std::uint64_t>(), index, failed != nullptr};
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
                    return {{}, at + " has a file that is not a name"};
                }
                // Only the presence of the clone file is tested, not its content. A record whose
                // file is gone stays counted as written and adds to filesMissing besides.
                if (!FileExists(outDir + "/" + *name)) {
                    ++manifest.filesMissing;
                    failures += "record " + std::to_string(entry.r) + " (" + EscapedText(*designation) +
                                "): its clone file " + EscapedText(*name) + " is missing\n";
                }
            }
            // The weights of the line of variations or a widened cloud:
            // the record's own companion, under its digest.
            if (const json* companion = Field(record, "companion"); companion != nullptr) {
                const std::optional<std::string> name =
                    companion->is_object() ? ExactText(*companion, "path") : std::nullopt;
                const json* digest = companion->is_object() ? Field(*companion, "sha256") : nullptr;
                if (!name || digest == nullptr || !digest->is_string()) {
                    return {{}, at + " has a companion without its path or sha256"};
                }
                const std::string companionPath = outDir + "/" + *name;
                std::string hex;
                // A missing companion is told apart from one that cannot be read, so that its line
                // can name the record. The branches exclude each other, so one companion adds at
                // most one to tablesAmiss.
                if (!FileExists(companionPath)) {
                    ++manifest.tablesAmiss;
                    failures += "record " + std::to_string(entry.r) + " (" + EscapedText(*designation) +
                                "): its companion " + EscapedText(*name) + " is missing\n";
                } else if (const int error = Sha256OfFile(companionPath, hex); error != 0) {
                    ++manifest.tablesAmiss;
                    failures += EscapedText(CannotText("read", companionPath, ErrorText(error))) + "\n";
                } else if (hex != digest->get<std::string>()) {
                    ++manifest.tablesAmiss;
                    failures += EscapedText(companionPath) + ": its SHA-256 is not the one " +
                                EscapedText(file.name) + " gives\n";
                }
            }
        }
    }
    // 3. The tables under their digests, as they stand in outDir.
    const json* tables = Field(root, "files");
    if (tables != nullptr && !tables->is_array()) {
        return {{}, "its \"files\" is not a list"};
    }
    // A manifest without "files" is accepted and walks an empty list. The conditional yields a
    // json value of its own, which the range-for keeps alive until the loop ends.
    for (const json& table : tables == nullptr ? json::array() : *tables) {
        const std::optional<std::string> name = table.is_object() ? ExactText(table, "path") : std::nullopt;
        const json* digest = table.is_object() ? Field(table, "sha256") : nullptr;
        if (!name || digest == nullptr || !digest->is_string()) {
            return {{}, "its \"files\" list holds a file without its path or sha256"};
        }
        const std::string tablePath = outDir + "/" + *name;
        std::string hex;
        // A table that is gone is not tested for separately; it shows up here as an error from the
        // digest. The loop then goes on, so one bad table does not hide the next.
        if (const int error = Sha256OfFile(tablePath, hex); error != 0) {
            ++manifest.tablesAmiss;
            failures += EscapedText(CannotText("read", tablePath, ErrorText(error))) + "\n";
        } else if (hex != digest->get<std::string>()) {
            ++manifest.tablesAmiss;
            failures += EscapedText(tablePath) + ": its SHA-256 is not the one " + EscapedText(file.name) +
                        " gives\n";
        }
    }
    // Success means the manifest is well formed, not that its files are intact: missing or altered
    // ones are told only by the counts in manifest and the lines in failures.
    return {};
}

// The agreed field in which two manifests differ first, or nothing.
std::optional<std::string> Disagreement(const json& one, const json& other) {
    // The order of the keys decides which difference is named: manifests that differ in both seed
    // and count give "seed". Both arguments must hold all seven keys, as the agreed object built
    // by ReadManifest does.
    for (const char* key : {"shards", "seed", "method", "lov_sigma", "widen", "count", "formats"}) {
        if (one.at(key) != other.at(key)) {
            return std::string(key);
        }
    }
    return std::nullopt;
}
