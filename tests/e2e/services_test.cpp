// The services' orbit files through the real program: every sample of
// tests/data/orbits-services cloned in argument mode and in catalogue mode
// with --format krn,cart,com, the same bytes on one thread and on three;
// the clone file refused before anything is written for an orbit, or a
// clone, that is no ellipse.
#include <algorithm>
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

struct Sample {
    const char* file;
    const char* format;  // the manifest's source format
    const char* set;     // the element set sampled
    bool hyperbolic;     // no ellipse: the clone file is refused
};

const Sample kSamples[] = {
    {"99942.ke1", "NEOCC", "KEP", false},
    {"2023BU.ke1", "NEOCC", "KEP", false},
    {"54509.json", "SBDB JSON", "COM", false},
    {"54509_n10.json", "SBDB JSON", "COM", false},
    {"C_2024_A1.json", "SBDB JSON", "COM", true},
    {"covar.json", "Find_Orb covar.json", "CAR", false},
    {"2012HN13_mpcorb_yarkovski.json", "mpc_orb.json", "COM", false},
};

class ServicesTest : public ProgramRunTest {
protected:
    // The names in the scratch directory, and in a folder of it.
    std::set<std::string> Names(const std::string& folder = "") {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch_.dir / folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    void ExpectNoNan(const std::string& name) {
        const std::string text = ReadFileBytes(Path(name));
        EXPECT_FALSE(text.empty()) << name;
        EXPECT_EQ(text.find("nan"), std::string::npos) << name;
        EXPECT_EQ(text.find("inf"), std::string::npos) << name;
    }
};

// Each sample in argument mode: every file written, no nan, the manifest
// naming what was sampled; the same bytes on three threads.
TEST_F(ServicesTest, EverySampleClonesInArgumentMode) {
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.file);
        Copy(std::string("orbits-services/") + sample.file, sample.file);
        const std::string formats = sample.hyperbolic ? "cart,com" : "krn,cart,com";
        std::vector<std::string> files = {"s.cart.csv", "s.com.csv", "s.phys.csv", "s.clones.csv", "s.json"};
        if (!sample.hyperbolic) files.push_back("s.KRN");
        std::vector<std::string> bytes;
        for (const char* threads : {"1", "3"}) {
            fs::create_directory(Path(threads));
            const Outcome run = Run({"--seed", "11", "--threads", threads, "--no-scratch", "--format", formats,
                                     sample.file, std::string(threads) + "/s", "300"});
            ASSERT_EQ(run.status, 0) << run.err;
            for (const std::string& file : files) {
                const std::string name = std::string(threads) + "/" + file;
                if (file != "s.json") ExpectNoNan(name);
                const std::string text = ReadFileBytes(Path(name));
                if (threads == std::string("1")) {
                    bytes.push_back(text);
                } else if (file != "s.json") {  // the manifest names its own folder's files
                    EXPECT_EQ(text, bytes[static_cast<std::size_t>(&file - files.data())]) << file;
                }
            }
        }
        // What was written passes the check against its orbit.
        const Outcome check = Run({"--check", sample.file, sample.hyperbolic ? "1/s.com.csv" : "1/s.KRN"});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        const nlohmann::json manifest = nlohmann::json::parse(ReadFileBytes(Path("1/s.json")));
        EXPECT_EQ(manifest["source"]["format"], sample.format);
        EXPECT_EQ(manifest["source"]["element_set"], sample.set);
        if (!sample.hyperbolic) {
            // The epoch line and 301 records of four lines.
            const std::string krn = ReadFileBytes(Path("1/s.KRN"));
            EXPECT_EQ(std::count(krn.begin(), krn.end(), '\n'), 1 + 4 * 301);
        }
        fs::remove_all(Path("1"));
        fs::remove_all(Path("3"));
    }
}

// The hyperbolic comet with the clone file: refused with the formats that
// hold it, and nothing written (no temporary either).
TEST_F(ServicesTest, AHyperbolaRefusesTheCloneFileBeforeAnythingIsWritten) {
    Copy("orbits-services/C_2024_A1.json", "c.json");
    const Outcome run = Run({"--seed", "11", "--format", "krn,cart,com", "c.json", "comet", "100"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "c.json: its COM orbit is not an ellipse (e = 1.002094963616055); a clone file holds ellipses only: "
              "use --format com,cart\n");
    EXPECT_EQ(Names(), std::set<std::string>{"c.json"});
}

// NAME.json of a JSON orbit file NAME.json would be the manifest written
// over the orbit: refused as a usage error, the file left as it was.
TEST_F(ServicesTest, AnOutputNamedAsTheOrbitFileIsRefused) {
    Copy("orbits-services/54509.json", "54509.json");
    const std::string before = ReadFileBytes(Path("54509.json"));
    for (const char* name : {"54509", "./54509"}) {
        const Outcome run = Run({"--seed", "1", "--format", "cart", "54509.json", name, "10"});
        EXPECT_EQ(run.status, 2) << name;
        EXPECT_TRUE(run.err.starts_with("orbclone: " + std::string(name) +
                                        ".json is the orbit file itself: the run would overwrite it"))
            << run.err;
    }
    EXPECT_EQ(ReadFileBytes(Path("54509.json")), before);
    EXPECT_EQ(Names(), std::set<std::string>{"54509.json"});
}

// A comet just inside e = 1 whose clones cross it (C/2024 A1 made
// elliptic: e = 0.999999, sigma(e) = 3e-6): the dry pass names the first
// clone that is not an ellipse and nothing is written; without the clone
// file every clone is written.
TEST_F(ServicesTest, AClonePastParabolaRefusesTheCloneFileBeforeAnythingIsWritten) {
    std::string text = ReadFileBytes(std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits-services/C_2024_A1.json");
    const std::string e = "\"value\":\"1.002094963616055\"";
    ASSERT_NE(text.find(e), std::string::npos);
    text.replace(text.find(e), e.size(), "\"value\":\"0.999999\"");
    WriteFileBytes(Path("near.json"), text);
    const Outcome refused = Run({"--seed", "11", "--format", "krn,cart,com", "near.json", "n", "100"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.starts_with("near.json: clone ")) << refused.err;
    EXPECT_NE(refused.err.find("is not an ellipse (e = 1.0"), std::string::npos) << refused.err;
    EXPECT_TRUE(refused.err.ends_with("a clone file holds ellipses only: use --format com,cart; no file written\n"))
        << refused.err;
    EXPECT_EQ(Names(), std::set<std::string>{"near.json"});
    const Outcome tables = Run({"--seed", "11", "--format", "cart,com", "near.json", "n", "100"});
    ASSERT_EQ(tables.status, 0) << tables.err;
    ExpectNoNan("n.cart.csv");
    ExpectNoNan("n.com.csv");
}

// Catalogue mode, every sample a source: each written but the hyperbolic
// comet, which fails alone with the reason; a JSON file is one record,
// named as it names its object (C/2024 A1's "/" made "_"), or by its file
// name when it names none.
TEST_F(ServicesTest, EverySampleClonesInCatalogueMode) {
    std::vector<std::string> args = {"--catalogue", "--seed", "11", "--format", "krn,cart,com"};
    for (const Sample& sample : kSamples) {
        // 54509_n10.json names the same object as 54509.json.
        if (std::string(sample.file) == "54509_n10.json") continue;
        Copy(std::string("orbits-services/") + sample.file, sample.file);
        args.push_back(sample.file);
    }
    args.push_back("out");
    args.push_back("50");
    const Outcome run = Run(args);
    EXPECT_EQ(run.status, 1);  // one record failed
    const nlohmann::json manifest = nlohmann::json::parse(ReadFileBytes(Path("out/manifest-1-of-1.json")));
    ASSERT_EQ(manifest["records"].size(), 6U);
    for (const nlohmann::json& record : manifest["records"]) {
        SCOPED_TRACE(record.dump());
        if (record["source"] == "C_2024_A1.json") {
            EXPECT_EQ(record["designation"], "C_2024 A1 (ATLAS)");
            EXPECT_EQ(record["failed"],
                      "C_2024_A1.json: its COM orbit is not an ellipse (e = 1.002094963616055); a clone file holds "
                      "ellipses only: use --format com,cart");
            continue;
        }
        EXPECT_FALSE(record.contains("failed"));
        EXPECT_EQ(record["clones"], 50);
        EXPECT_TRUE(fs::exists(Path("out/" + record["file"].get<std::string>())));
    }
    EXPECT_EQ(manifest["records"][4]["designation"], "covar");
    EXPECT_EQ(manifest["records"][2]["sampled"]["element_set"], "COM");
    EXPECT_EQ(manifest["records"][2]["sampled"]["orbit_epoch_mjd"], 60000);
    ExpectNoNan("out/catalogue-1-of-1.cart.csv");
    ExpectNoNan("out/catalogue-1-of-1.com.csv");
}

}  // namespace
