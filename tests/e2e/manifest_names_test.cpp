// Names that are not UTF-8 and names that are, through both manifests:
// each manifest parses under a strict JSON parser, every name read back
// from it is the name on disk, and --catalogue-status finds the files by
// those names.
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/program_run_test.hpp"
#include "support/whole_file.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A name's exact bytes as the manifests give them: KEY_bytes, two
// hexadecimal digits a byte, where it stands; KEY's text otherwise.
std::string ExactName(const json& object, const std::string& key) {
    if (!object.contains(key + "_bytes")) {
        return object.at(key).get<std::string>();
    }
    const std::string hex = object.at(key + "_bytes").get<std::string>();
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

class ManifestNamesTest : public ProgramRunTest {
protected:
    // The names in a folder of the scratch directory, as the file system
    // holds their bytes.
    std::set<std::string> Listed(const std::string& folder) {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(Path(folder))) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    // nlohmann-json throws on a string that is not UTF-8.
    json Parsed(const std::string& path) {
        json parsed;
        EXPECT_NO_THROW(parsed = json::parse(ReadFileBytes(Path(path)))) << path;
        return parsed;
    }
};

// 433.eq0 with its name line (the designation) made name.
std::string RenamedOrbit(const std::string& name) {
    const std::string bytes = ReadFileBytes(std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits/433.eq0");
    const std::size_t at = bytes.find("\n433\n");
    return bytes.substr(0, at + 1) + name + bytes.substr(at + 4);
}

struct NameCase {
    std::string name;
    std::string shown;  // the name in a message
};
const std::vector<NameCase> kNames = {
    {"or\xff" "bit", "or\\xffbit"},
    {"\xc3\xb6rbit", "\xc3\xb6rbit"},
};

TEST_F(ManifestNamesTest, ArgumentModeNamesEveryFileByItsBytes) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.shown);
        const std::string folder = "run-" + std::to_string(&c - kNames.data());
        fs::create_directory(Path(folder));
        WriteFileBytes(Path(folder + "/" + c.name + ".eq0"), RenamedOrbit(c.name));
        const Outcome run = Run({"--seed", "3", "--format", "krn,cart", folder + "/" + c.name + ".eq0",
                                 folder + "/" + c.name, "2"});
        ASSERT_EQ(run.status, 0) << run.err;
        const json manifest = Parsed(folder + "/" + c.name + ".json");
        EXPECT_EQ(ExactName(manifest.at("orbit_file"), "path"), folder + "/" + c.name + ".eq0");
        EXPECT_EQ(ExactName(manifest, "designation"), c.name);
        EXPECT_NE(ExactName(manifest.at("seeding"), "repeat_command").find(folder + "/" + c.name + ".eq0"),
                  std::string::npos);
        std::set<std::string> named = {c.name + ".eq0", c.name + ".json"};
        for (const json& file : manifest.at("files")) {
            named.insert(fs::path(ExactName(file, "path")).filename().string());
        }
        EXPECT_EQ(named, Listed(folder));
        EXPECT_EQ(named.size(), 6U);  // the orbit, KRN, cart, phys, clones and the manifest
    }
}

TEST_F(ManifestNamesTest, CatalogueModeNamesEveryFileByItsBytesAndItsStatusFindsThem) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.shown);
        WriteFileBytes(Path(c.name + ".eq0"), RenamedOrbit(c.name));
        const std::string out = "out-" + std::to_string(&c - kNames.data());
        // Record 2's source cannot be read: it fails under its name.
        const Outcome run =
            Run({"--catalogue", "--seed", "3", "--format", "krn,cart", c.name + ".eq0", "no" + c.name, out, "2"});
        ASSERT_EQ(run.status, 1) << run.err;
        const json manifest = Parsed(out + "/manifest-1-of-1.json");
        const json& records = manifest.at("records");
        ASSERT_EQ(records.size(), 2U);
        EXPECT_EQ(ExactName(records[0], "source"), c.name + ".eq0");
        EXPECT_EQ(ExactName(records[0], "designation"), c.name);
        EXPECT_EQ(ExactName(records[0], "file"), c.name + ".KRN");
        EXPECT_EQ(ExactName(records[1], "source"), "no" + c.name);
        EXPECT_NE(ExactName(records[1], "failed").find("no" + c.name), std::string::npos);
        std::set<std::string> named = {"manifest-1-of-1.json", ExactName(records[0], "file")};
        for (const json& file : manifest.at("files")) {
            named.insert(ExactName(file, "path"));
        }
        EXPECT_EQ(named, Listed(out));
        // The status finds the clone file, and names the record that failed
        // as the run did.
        const Outcome status = Run({"--catalogue-status", out});
        EXPECT_EQ(status.status, 1);
        EXPECT_EQ(status.err.find("no" + c.shown + ": record 2: "), 0U) << status.err;
        EXPECT_EQ(status.err.find("missing"), std::string::npos) << status.err;
        fs::remove(Path(out + "/" + c.name + ".KRN"));
        EXPECT_NE(Run({"--catalogue-status", out}).err.find("its clone file " + c.shown + ".KRN is missing"),
                  std::string::npos);
    }
}

}  // namespace
