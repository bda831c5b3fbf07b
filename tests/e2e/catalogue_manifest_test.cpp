// The catalogue's shard manifests through the real program: what they say
// of each record and table, and --catalogue-status reading them back.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "support/program_run_test.hpp"
#include "support/whole_file.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The SHA-256 of bytes, hexadecimal, by the library directly.
std::string Sha256(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

class CatalogueManifestTest : public ProgramRunTest {
protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        Copy("orbits-labelled/three-records.oel", "three.oel");
        Copy("orbits/433.eq0", "433.eq0");
        Copy("orbits/219071.eq1", "219071.eq1");
    }
    static json Manifest(const std::string& path) { return json::parse(ReadFileBytes(path)); }
};

TEST_F(CatalogueManifestTest, ShardManifestsDescribeEveryRecordAndTable) {
    for (const char* shard : {"1/2", "2/2"}) {
        const Outcome run = Run({"--catalogue", "--seed", "9", "--shard", shard, "--format", "krn,cart,com", "three.oel",
                                 "433.eq0", "out", "4"});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    // Argument mode's manifest of the same orbit says what the numbers mean.
    const Outcome alone = Run({"--seed", "9", "--format", "cart", "433.eq0", "alone", "4"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    const json reference = Manifest("alone.json");
    // Each shard's records: r, n and the epoch of the orbit file's MJD line.
    struct Expected {
        int r;
        std::string designation;
        double epoch;
    };
    const std::vector<std::vector<Expected>> records = {
        {{1, "2015TF202", 57300.0}, {3, "2015TF202_3=K15T02Z", 57500.0}},
        {{2, "2015TF202_2=K15T02Z", 57400.0}, {4, "433", 53787.596517922}},
    };
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        const json manifest = Manifest("out/manifest-" + std::to_string(k) + "-of-2.json");
        for (const char* key : {"program", "version", "frame", "origin", "time_scale", "units", "gm", "gm_note"}) {
            EXPECT_EQ(manifest.at(key), reference.at(key)) << key;
        }
        const json& entries = manifest.at("records");
        ASSERT_EQ(entries.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const Expected& want = records[static_cast<std::size_t>(k - 1)][i];
            EXPECT_EQ(entries[i].at("r"), want.r);
            EXPECT_EQ(entries[i].at("designation"), want.designation);
            EXPECT_EQ(entries[i].at("n"), 6);
            EXPECT_EQ(entries[i].at("epoch_mjd").get<double>(), want.epoch);
            EXPECT_EQ(entries[i].at("clones"), 4);
        }
        // Every table the shard opened, under the digest of its bytes.
        const std::string stem = "catalogue-" + std::to_string(k) + "-of-2.";
        const json& files = manifest.at("files");
        ASSERT_EQ(files.size(), 2u) << files;
        for (std::size_t i = 0; i < 2; ++i) {
            const std::string format = i == 0 ? "cart" : "com";
            EXPECT_EQ(files[i].at("path"), stem + format + ".csv");
            EXPECT_EQ(files[i].at("format"), format);
            EXPECT_EQ(files[i].at("sha256"), Sha256(ReadFileBytes("out/" + stem + format + ".csv")));
        }
    }
    // Without tables the list is empty.
    const Outcome krn = Run({"--catalogue", "--seed", "9", "433.eq0", "krn", "1"});
    ASSERT_EQ(krn.status, 0) << krn.err;
    EXPECT_EQ(Manifest("krn/manifest-1-of-1.json").at("files"), json::array());
}

}  // namespace
