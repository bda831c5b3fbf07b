// The manifest of a run with --format.
#include "run/manifest.hpp"

#include "common/failure_text.hpp"
#include "elements/cartesian.hpp"
#include "orbitfile/orbit_layout.hpp"
#include "run/arguments.hpp"
#include "run/json_text.hpp"
#include "run/tables.hpp"
#include "system/files.hpp"

namespace {

// Builds the JSON manifest of a run as plain text and puts it on the disk. WriteManifest fills in
// the digests first, because ManifestText prints them from the same facts, then writes and commits
// the result. ManifestText joins the pieces the other functions return, so the indentation and
// commas of each piece must fit its neighbours. Names and other free text go through JsonMember
// for escaping, while numbers and the method's lines are inserted as they stand.
std::string Shortest(Real x) {
    std::string text;
    AppendShortest(text, x);
    return text;
}

}  // namespace

std::string ManifestProgramText() {
    return "  \"program\": \"orbclone\",\n  " + JsonMember("version", VersionNumber()) + ",\n";
}

std::string ManifestFrameText(std::string_view timeScale) {
    std::string text;
    text += "  \"frame\": \"ecliptic J2000\",\n";
    text += "  \"origin\": \"Sun\",\n";
    if (timeScale.empty()) {
        text += "  \"time_scale\": \"TDT as the orbit file gives it, taken as TDB (they differ by under 2 ms)\",\n";
    } else if (timeScale == "TDB") {
        text += "  \"time_scale\": \"TDB as the orbit file gives it\",\n";
    } else {
        // The scale's name is put inside the sentence before escaping, so "TT" gives "TT as the
        // orbit file gives it, taken as TDB ..." as one string.
        text += "  " + JsonMember("time_scale", std::string(timeScale) +
                                                    " as the orbit file gives it, taken as TDB (they differ by "
                                                    "under 2 ms)") + ",\n";
    }
    text += "  \"units\": {\"length\": \"au\", \"velocity\": \"au/day\", \"angles\": \"degrees\", "
            "\"time\": \"MJD\"},\n";
    text += "  \"gm\": " + Shortest(kSunGM) + ",\n";
    text += "  \"gm_note\": \"GM = k^2 au^3/day^2 with the Gaussian constant k = 0.01720209895; "
            "the asteroid's mass neglected\",\n";
    return text;
}

std::string ManifestSourceText(const OrbitOrigin& origin, const NominalOrbit& orbit) {
    // Both conditions must hold: an OEF orbit in another element set still gets its object.
    // ManifestText takes the empty text as the sign to leave "source" out.
    if (origin.format == "OEF" && orbit.set == ElementSet::kEquinoctial) {
        return std::string();
    }
    // Appended piece by piece: a chain of + on a literal gives mingw's
    // g++ 12 a false -Wrestrict.
    std::string text = "{";
    text += JsonMember("format", origin.format);
    text += ", ";
    text += JsonMember("element_set", std::string(ElementSetLabel(orbit.set)));
    if (!origin.block.empty()) {
        text += ", ";
        text += JsonMember("block", origin.block);
    }
    text += ", ";
    text += JsonMember("time_scale", origin.timeScale);
    text += ", ";
    text += JsonMember("frame", origin.frame);
    text += ", \"covariance_epoch_mjd\": ";
    text += Shortest(orbit.epoch - kMjdZero);
    // Zero stands for no separate orbit epoch, so the test is made on the stored value, before
    // kMjdZero is subtracted.
    if (origin.orbitEpoch != 0.0L) {
        text += ", \"orbit_epoch_mjd\": ";
        text += Shortest(origin.orbitEpoch - kMjdZero);
    }
    text += ", \"extra_parameters\": [";
    // Parameters 1 to 6 are the orbital elements, so the extra ones start at 7: n = 8 lists
    // indices 7 and 8, and n = 6 leaves an empty array. The name and place arrays are indexed by
    // the parameter number itself.
    for (std::int32_t p = 7; p <= orbit.n; ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (p > 7) {
            text += ", ";
        }
        text += "{";
        text += JsonMember("name", orbit.extraName[i]);
        text += ", \"index\": ";
        text += std::to_string(p);
        text += ", \"place\": ";
        text += std::to_string(orbit.extraPlace[i]);
        text += "}";
    }
    text += "]";
    if (!origin.note.empty()) {
        text += ", ";
        text += JsonMember("note", origin.note);
    }
    text += "}";
    return text;
}

std::string ManifestFilesText(const std::vector<ManifestFile>& files) {
    std::string text = "\"files\": [";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ManifestFile& file = files[i];
        // The separator goes before each entry, since JSON allows no comma after the last one.
        text += i == 0 ? "\n" : ",\n";
        text += "    {" + JsonMember("path", file.path) + ", " + JsonMember("format", file.format) + ", " +
                JsonMember("sha256", file.sha256) + "}";
    }
    return text + (files.empty() ? "]" : "\n  ]");
}

int HashManifestFiles(std::string_view folder, std::vector<ManifestFile>& files, std::string& failed) {
    for (ManifestFile& file : files) {
        // An empty folder must add no slash, which would turn a relative path into one from the
        // root.
        const std::string path = folder.empty() ? file.path : std::string(folder) + "/" + file.path;
        // Stops at the first failure: the files before it already have their digests, the ones
        // after it keep what they had.
        if (const int error = Sha256OfFile(path, file.sha256); error != 0) {
            failed = path;
            return error;
        }
    }
    return 0;
}

std::string ManifestText(const ManifestFacts& facts) {
    const NominalOrbit& orbit = facts.orbit;
    // A seed is written as a bare JSON number, so seedValue must already be valid as one; a clock
    // reading such as HH:MM:SS.mmm has to be quoted.
    const std::string seedValue =
        facts.seeding == "seed" ? "\"value\": " + facts.seedValue : JsonMember("value", facts.seedValue);
    std::string text = "{\n";
    text += ManifestProgramText();
    text += "  \"orbit_file\": {" + JsonMember("path", facts.orbitFile) + ", " +
            JsonMember("sha256", facts.orbitSha256) + "},\n";
    text += "  " + JsonMember("designation", orbit.designation) + ",\n";
    text += "  \"n\": " + std::to_string(orbit.n) + ",\n";
    text += "  \"count\": " + std::to_string(facts.count) + ",\n";
    // Widened before adding 1, because a count of 2147483647 would overflow 32 bits.
    text += "  \"rows\": " + std::to_string(static_cast<std::int64_t>(facts.count) + 1) + ",\n";
    // Brings its own indentation, comma and line end, so an empty method leaves no gap between its
    // neighbours.
    text += facts.method;
    text += "  \"seeding\": {" + JsonMember("kind", facts.seeding) + ", " + seedValue + ", " +
            JsonMember("repeat_line", facts.repeatLine) + ", " + JsonMember("repeat_command", facts.repeatCommand) +
            "},\n";
    text += "  \"epoch_mjd\": " + Shortest(orbit.epoch - kMjdZero) + ",\n";
    const std::string source = ManifestSourceText(facts.origin, orbit);
    if (!source.empty()) {
        text += "  \"source\": " + source + ",\n";
    }
    // The choice follows source, not the scale itself: an equinoctial OEF orbit gets the default
    // line even if its origin names a scale.
    text += ManifestFrameText(source.empty() ? std::string_view() : std::string_view(facts.origin.timeScale));
    text += "  " + ManifestFilesText(facts.files) + "\n}\n";
    return text;
}

Result<> WriteManifest(OutputFile& output, ManifestFacts& facts) {
    // 1. The digests of the files as they stand on the disk.
    std::string failed;
    // Must come before ManifestText is called, which would otherwise print digests not yet filled
    // in.
    if (const int error = HashManifestFiles("", facts.files, failed); error != 0) {
        DiscardOutput(output);
        return {{}, CannotText("read", failed, ErrorText(error))};
    }
    // 2. The manifest in one write to its temporary, named only when
    //    whole; a part of it is never left behind.
    int error = WriteText(output.file, ManifestText(facts));
    // Commits only after a complete write; either failure ends in the one branch below, which
    // discards the output and reports it under its final name.
    if (error == 0) {
        error = CommitOutput(output);
    }
    if (error != 0) {
        DiscardOutput(output);
        return {{}, CannotText("write", output.path, ErrorText(error))};
    }
    return {};
}
