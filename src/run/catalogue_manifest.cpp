// The text of a catalogue shard's manifest.
#include "run/catalogue_manifest.hpp"

#include "orbitfile/orbit_layout.hpp"
#include "run/json_text.hpp"
#include "run/tables.hpp"

// Builds a shard's JSON manifest as three kinds of text that must be joined in order: the head
// leaves the records array open, each written record adds an entry, and the end closes the array
// and the object. Commas go before entries, never after, so the end can follow any entry; the
// entries of failed records, built by RecordFailed, keep the same rule through the shared
// firstEntry flag. These functions only return strings, and the entries reach the file through
// ShardManifestWrite.
std::string CatalogueManifestHeadText(const CatalogueManifestHead& head) {
    std::string formats = head.krn ? "\"krn\"" : "";
    for (const ManifestFile& table : head.tables) {
        formats += std::string(formats.empty() ? "" : ", ") + "{" + JsonMember("format", table.format) + ", " +
                   JsonMember("file", table.path) + "}";
    }
    std::string text = "{\n";
    text += ManifestProgramText();
    text += "  \"seed\": " + std::to_string(head.seed) + ",\n";
    text += "  \"generator\": \"Philox4x32-10, key = seed, counter = (draw block, FNV-1a 64 of the designation)\",\n";
    text += "  \"shard\": " + std::to_string(head.shard) + ",\n";
    text += "  \"shards\": " + std::to_string(head.shards) + ",\n";
    if (!head.lovSigma.empty()) {
        text += "  \"method\": \"lov\",\n  \"lov_sigma\": " + head.lovSigma + ",\n";
    }
    if (!head.widen.empty()) {
        text += "  \"widen\": " + head.widen + ",\n";
    }
    text += head.sigma ? "  \"method\": \"sigma\",\n  \"count\": \"2n\",\n"
                       : "  \"count\": " + std::to_string(head.count) + ",\n";
    text += "  \"formats\": [" + formats + "],\n";
    text += ManifestFrameText();
    return text + "  \"records\": [";
}

std::string CatalogueWrittenText(bool first, std::string_view source, std::uint64_t r, std::string_view designation,
                                 const NominalOrbit& orbit, std::int32_t count, std::string_view file,
                                 const OrbitOrigin& origin, const ManifestFile* companion) {
    std::string epoch;
    // The epoch is counted from another zero, so kMjdZero is taken off to give the MJD that
    // "epoch_mjd" promises; it goes in unquoted, as a number.
    AppendShortest(epoch, orbit.epoch - kMjdZero);
    const std::string sampled = ManifestSourceText(origin, orbit);
    return std::string(first ? "\n" : ",\n") + "    {\"r\": " + std::to_string(r) + ", " +
           JsonMember("source", source) + ", " + JsonMember("designation", designation) + ", \"n\": " +
           std::to_string(orbit.n) + ", \"epoch_mjd\": " + epoch + ", \"clones\": " + std::to_string(count) +
           (file.empty() ? std::string() : ", " + JsonMember("file", file)) +
           (companion == nullptr ? std::string()
                                 : ", \"companion\": {" + JsonMember("path", companion->path) + ", " +
                                       JsonMember("sha256", companion->sha256) + "}") +
           (sampled.empty() ? std::string() : ", \"sampled\": " + sampled) + "}";
}

// Without entries the bracket closes on the head's own line, as "records": []; otherwise it gets a
// line of its own.
std::string CatalogueManifestEndText(bool anyEntry, const std::vector<ManifestFile>& tables, std::uint64_t written,
                                     std::uint64_t failed, bool complete) {
    return std::string(anyEntry ? "\n  " : "") + "],\n  " + ManifestFilesText(tables) + ",\n  \"written\": " +
           std::to_string(written) + ",\n  \"failed\": " + std::to_string(failed) +
           ",\n  \"complete\": " + (complete ? "true" : "false") + "\n}\n";
}

std::string TableFormatOf(std::string_view name) {
    const std::size_t csv = name.rfind(".csv");
    // The search for the dot before FORMAT starts just left of ".csv": in "run.kep.csv" csv is 7
    // and dot is 3, so 3 characters from 4 give "kep". The csv == 0 test keeps csv - 1 from
    // wrapping round, and a name without that earlier dot, such as "kep.csv", gives an empty text.
    const std::size_t dot = csv == std::string_view::npos || csv == 0 ? std::string_view::npos : name.rfind('.', csv - 1);
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1, csv - dot - 1));
}
