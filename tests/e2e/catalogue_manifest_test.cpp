// The catalogue's shard manifests through the real program: what they say
// of each record and table, and --catalogue-status reading them back.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/program_run_test.hpp"
#include "support/sha256.hpp"
#include "support/whole_file.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the real program to write catalogues in shards, then checks what their manifests say, first
// by parsing the JSON here and then through --catalogue-status. The fixture copies in the orbit
// files that the runs name as sources, and the derived fixture adds one more source and helpers
// that write three shards into one folder. The order of sources on a command line numbers the
// records, so the expected values depend on it. Files are read back by relative paths, so the test
// process and the program it starts must share a working directory.
class CatalogueManifestTest : public ProgramRunTest {
protected:
    void SetUp() override {
        // Overriding SetUp replaces the base fixture's, so it has to be called here, and before
        // the copies.
        ProgramRunTest::SetUp();
        Copy("orbits-labelled/three-records.oel", "three.oel");
        Copy("orbits/433.eq0", "433.eq0");
        Copy("orbits/219071.eq1", "219071.eq1");
    }
    // Malformed JSON makes parse throw, which gtest reports as a failure of the calling test.
    static json Manifest(const std::string& path) { return json::parse(ReadFileBytes(path)); }
};

TEST_F(CatalogueManifestTest, ShardManifestsDescribeEveryRecordAndTable) {
    for (const char* shard : {"1/2", "2/2"}) {
        const Outcome run = Run({"--catalogue", "--seed", "9", "--shard", shard, "--format", "krn,cart,com", "three.oel",
                                 "433.eq0", "out", "4"});
        // Fatal, because the manifests and tables read further down come from these runs.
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
    // Indexed by shard number less one. Record r goes to shard K of M when (r - 1) mod M = K - 1:
    // three.oel gives r = 1 to 3 and 433.eq0 gives r = 4, so shard 1 of 2 holds 1 and 3, and shard
    // 2 holds 2 and 4.
    const std::vector<std::vector<Expected>> records = {
        {{1, "2015TF202", 57300.0}, {3, "2015TF202_3=K15T02Z", 57500.0}},
        {{2, "2015TF202_2=K15T02Z", 57400.0}, {4, "433", 53787.596517922}},
    };
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        const json manifest = Manifest("out/manifest-" + std::to_string(k) + "-of-2.json");
        for (const char* key : {"program", "version", "frame", "origin", "time_scale", "units", "gm", "gm_note"}) {
            // at() throws on an absent key, so a key lost from both manifests cannot pass as
            // equal.
            EXPECT_EQ(manifest.at(key), reference.at(key)) << key;
        }
        const json& entries = manifest.at("records");
        ASSERT_EQ(entries.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const Expected& want = records[static_cast<std::size_t>(k - 1)][i];
            EXPECT_EQ(entries[i].at("r"), want.r);
            EXPECT_EQ(entries[i].at("designation"), want.designation);
            EXPECT_EQ(entries[i].at("n"), 6);
            // An exact comparison of doubles: 53787.596517922 has to come through the manifest
            // without losing a digit that changes its value.
            EXPECT_EQ(entries[i].at("epoch_mjd").get<double>(), want.epoch);
            // The COUNT argument. The tables hold one row more for each record, as their rows are
            // numbered from 0.
            EXPECT_EQ(entries[i].at("clones"), 4);
        }
        // Every table the shard opened (the physical table with cart and
        // com), under the digest of its bytes.
        const std::string stem = "catalogue-" + std::to_string(k) + "-of-2.";
        const json& files = manifest.at("files");
        // Entries are compared by position, so this is also the order the manifest must list them
        // in. The krn format has no entry, since its clone files are not tables.
        const std::string formats[] = {"cart", "com", "phys"};
        ASSERT_EQ(files.size(), 3u) << files;
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string& format = formats[i];
            EXPECT_EQ(files[i].at("path"), stem + format + ".csv");
            EXPECT_EQ(files[i].at("format"), format);
            // The digest is taken afresh from the file on disk, so one computed before the table's
            // last bytes were written would not match.
            EXPECT_EQ(files[i].at("sha256"), Sha256(ReadFileBytes("out/" + stem + format + ".csv")));
        }
    }
    // Without tables the list is empty.
    const Outcome krn = Run({"--catalogue", "--seed", "9", "433.eq0", "krn", "1"});
    ASSERT_EQ(krn.status, 0) << krn.err;
    // An empty array is required: null would not compare equal, and a missing key would throw.
    EXPECT_EQ(Manifest("krn/manifest-1-of-1.json").at("files"), json::array());
}

// The sources of the status tests: six records, r = 1 to 6 (433,
// 219071, 2015RN35, then the three of three.oel).
const std::vector<std::string> kSources = {"433.eq0", "219071.eq1", "2015RN35.eq0", "three.oel"};

// With three shards the six records fall as 1 and 4, 2 and 5, 3 and 6. The expected texts below
// rest on this split, so adding or reordering sources changes them.
class CatalogueStatusTest : public CatalogueManifestTest {
protected:
    void SetUp() override {
        CatalogueManifestTest::SetUp();
        Copy("orbits/2015RN35.eq0", "2015RN35.eq0");
    }
    // Shard k of 3 of the sources (and the extra ones after them) into
    // folder; returns its status.
    int Shard(int k, const std::string& folder, const std::vector<std::string>& sources = kSources,
              const std::string& seed = "5") {
        std::vector<std::string> args = {"--catalogue", "--seed", seed, "--shard", std::to_string(k) + "/3",
                                         "--format", "krn,cart"};
        // The sources come before the folder and the count, which the program takes as its last
        // two arguments.
        args.insert(args.end(), sources.begin(), sources.end());
        args.push_back(folder);
        args.push_back("3");
        return Run(args).status;
    }
    // The shards' statuses are not looked at here, because a catalogue with a failing record is
    // also built this way; callers judge the result through --catalogue-status.
    void Catalogue(const std::string& folder, const std::vector<std::string>& sources = kSources) {
        for (int k = 1; k <= 3; ++k) {
            Shard(k, folder, sources);
        }
    }
};

TEST_F(CatalogueStatusTest, AWholeCatalogueAndEachWayOfNotBeingOne) {
    Catalogue("whole");
    const Outcome whole = Run({"--catalogue-status", "whole"});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
    EXPECT_EQ(whole.out,
              "whole: 3 shards (3 complete, 0 interrupted, 0 missing); records r = 1 to 6: 6 written, 0 failed, "
              "0 missing, 0 repeated; whole\n");

    // Each case: a copy of the whole catalogue, spoilt, and what the status
    // says of it (standard error whole, standard output's summary).
    struct Case {
        // Also the folder's name, which the program repeats in its messages, so renaming a case
        // means changing its expected err too.
        std::string name;
        std::function<void(const std::string&)> spoil;
        std::string err;
        std::string summary;  // after "FOLDER: "
    };
    // The range ends at the highest record the usable manifests list. Without shard 2, records 1,
    // 3, 4 and 6 remain, so it still ends at 6 with 2 and 5 missing. Without shard 3, only 1, 2, 4
    // and 5 remain, so it ends at 5 with just 3 missing; the last two cases therefore spell out
    // their own range.
    const std::string counts = "records r = 1 to 6: ";
    const std::vector<Case> cases = {
        {"missing", [](const std::string& d) { fs::remove(d + "/manifest-2-of-3.json"); },
         "shard 2 of 3: missing, no manifest\n",
         "3 shards (2 complete, 0 interrupted, 1 missing); " + counts + "4 written, 0 failed, 2 missing, 0 repeated"},
        // A list that cannot be read after the records: the shard ends
        // there, its manifest named as after an interruption.
        {"interrupted",
         [this](const std::string& d) {
             // The unreadable list goes last, so that records 2 and 5 keep their numbers and are
             // written before the shard stops. Rerun with the same seed, the shard still belongs
             // to the same run as the other two.
             std::vector<std::string> sources = kSources;
             sources.push_back("@no-such-list");
             EXPECT_EQ(Shard(2, d, sources), 1);
         },
         "shard 2 of 3: interrupted (manifest-2-of-3.interrupted.json: 2 records written, 0 failed before it "
         "stopped)\n",
         "3 shards (2 complete, 1 interrupted, 0 missing); " + counts + "6 written, 0 failed, 0 missing, 0 repeated"},
        // Record 1 copied by hand into shard 2's manifest.
        {"repeated",
         [](const std::string& d) {
             const json one = Manifest(d + "/manifest-1-of-3.json");
             json two = Manifest(d + "/manifest-2-of-3.json");
             // Shard 2 then lists records 2, 5 and 1, which draws two complaints: record 1 belongs
             // to another shard, and it is listed twice. The summary still says 6 written, as a
             // repeated record counts once.
             two["records"].push_back(one["records"][0]);
             WriteFileBytes(d + "/manifest-2-of-3.json", two.dump(2));
         },
         "repeated/manifest-2-of-3.json: record 1 is not of its shard (shard 1 of 3 takes it)\n"
         "record 1: listed 2 times, in manifest-1-of-3.json and manifest-2-of-3.json\n",
         "3 shards (3 complete, 0 interrupted, 0 missing); " + counts + "6 written, 0 failed, 0 missing, 1 repeated"},
        {"gone", [](const std::string& d) { fs::remove(d + "/219071.KRN"); },
         "record 2 (219071): its clone file 219071.KRN is missing\n",
         "3 shards (3 complete, 0 interrupted, 0 missing); " + counts +
             "6 written, 0 failed, 0 missing, 0 repeated, 1 clone file gone"},
        // A table's last row cut off, as a full disk would leave it.
        {"cut-table",
         [](const std::string& d) {
             const std::string table = ReadFileBytes(d + "/catalogue-2-of-3.cart.csv");
             // The search starts at size - 2 to step over the table's final line end, and so finds
             // the one before the last row. For "h\na\nb\n", of 6 bytes, it starts at 4, finds 3
             // and keeps the first 4 bytes, "h\na\n".
             WriteFileBytes(d + "/catalogue-2-of-3.cart.csv",
                            table.substr(0, table.rfind('\n', table.size() - 2) + 1));
         },
         "cut-table/catalogue-2-of-3.cart.csv: its SHA-256 is not the one manifest-2-of-3.json gives\n",
         "3 shards (3 complete, 0 interrupted, 0 missing); " + counts +
             "6 written, 0 failed, 0 missing, 0 repeated, 1 table not as the manifests give"},
        {"other-run", [this](const std::string& d) { Shard(3, d, kSources, "6"); },
         "other-run/manifest-3-of-3.json: another run's: its seed is 6, where manifest-1-of-3.json has 5\n",
         "the manifests are of more than one run"},
        {"foreign", [](const std::string& d) { WriteFileBytes(d + "/manifest-3-of-3.json", "{\"program\": \"x\"}"); },
         "foreign/manifest-3-of-3.json: not a catalogue manifest of orbclone: it has no \"program\": \"orbclone\"\n"
         "shard 3 of 3: missing, no manifest that could be used\n",
         "3 shards (2 complete, 0 interrupted, 1 missing); records r = 1 to 5: 4 written, 0 failed, 1 missing, "
         "0 repeated"},
        {"junk", [](const std::string& d) { WriteFileBytes(d + "/manifest-3-of-3.json", "{\"program\": "); },
         "junk/manifest-3-of-3.json: not a catalogue manifest of orbclone: it is not JSON (at byte 13)\n"
         "shard 3 of 3: missing, no manifest that could be used\n",
         "3 shards (2 complete, 0 interrupted, 1 missing); records r = 1 to 5: 4 written, 0 failed, 1 missing, "
         "0 repeated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh copy, so one case's damage cannot show up in the next and the
        // three shards need writing only once.
        fs::copy(Path("whole"), Path(c.name), fs::copy_options::recursive);
        c.spoil(c.name);
        const Outcome status = Run({"--catalogue-status", c.name});
        EXPECT_EQ(status.status, 1);
        EXPECT_EQ(status.err, c.err);
        // The whole line is compared, so a case also fails when the status reports a problem
        // beyond the one it planted.
        EXPECT_EQ(status.out, c.name + ": " + c.summary + "; not whole\n");
    }
}

TEST_F(CatalogueStatusTest, AFailedRecordIsListedAndTheCatalogueIsNotWhole) {
    // 433's covariance cannot be factored: its record fails in shard 1.
    Copy("orbits-unfactorable/433-negative-variance.eq0", "bad.eq0");
    // bad.eq0 takes the place of 433.eq0 at the front, so the numbering stays as in the other
    // tests and the failure is record 1, in shard 1.
    Catalogue("out", {"bad.eq0", "219071.eq1", "2015RN35.eq0", "three.oel"});
    const Outcome status = Run({"--catalogue-status", "out"});
    // All three manifests are complete, yet one failed record is enough for status 1 and "not
    // whole".
    EXPECT_EQ(status.status, 1);
    EXPECT_EQ(status.err,
              "bad.eq0: record 1 (433): the covariance cannot be factored (it is not positive definite)\n");
    EXPECT_EQ(status.out,
              "out: 3 shards (3 complete, 0 interrupted, 0 missing); records r = 1 to 6: 5 written, 1 failed, "
              "0 missing, 0 repeated; not whole\n");
}

TEST_F(CatalogueStatusTest, CommandLinesThatCannotBeUsedAndFoldersWithoutARun) {
    // In turn: no folder, two folders, an option of another mode, two modes at once, and an empty
    // folder name.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--catalogue-status"}, {"--catalogue-status", "a", "b"}, {"--catalogue-status", "--seed", "1", "a"},
             {"--catalogue", "--catalogue-status", "a"}, {"--catalogue-status", ""}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Outcome run = Run(args);
        // Status 2 marks a command line that cannot be used; a folder without a usable catalogue
        // gives 1, as below.
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.starts_with("orbclone: ")) << run.err;
        EXPECT_TRUE(run.err.ends_with("; usage: orbclone --catalogue-status OUTDIR\n")) << run.err;
        EXPECT_EQ(run.out, "");
    }
    fs::create_directory("empty");
    const Outcome empty = Run({"--catalogue-status", "empty"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "empty: no manifest-K-of-M.json of a catalogue run\n");
    const Outcome absent = Run({"--catalogue-status", "absent"});
    EXPECT_EQ(absent.status, 1);
    // Only the start is compared, which leaves the wording of the reason open.
    EXPECT_TRUE(absent.err.starts_with("Cannot read absent: ")) << absent.err;
}

}  // namespace
