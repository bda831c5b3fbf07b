// Keyed runs and catalogues through the real executable: the clone file of
// a --seed run against its golden file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/pty_process.hpp"
#include "support/run_process.hpp"
#include "support/whole_file.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kExe = ORBCLONE_EXE;
const std::string kTestData = ORBCLONE_TEST_DATA_DIR;

struct CatalogueTest : ::testing::Test {
    std::string dir;  // the test's own directory
    PtyProcess pty;   // the program on a terminal, once started
    void SetUp() override { dir = MakeTempDirectory(); }
    void TearDown() override {
        StopPty(pty);
        RemoveTree(dir);
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    void CopyData(const std::string& from, const std::string& to) const {
        fs::create_directories(fs::path(Path(to)).parent_path());
        fs::copy_file(kTestData + "/" + from, Path(to), fs::copy_options::overwrite_existing);
    }
    // The program with arguments, without a terminal, in the test's directory.
    ProcessResult Run(const std::vector<std::string>& args, const std::string& input = {}) const {
        std::vector<std::string> argv = {kExe};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCommandWithoutTerminal(argv, {.directory = dir, .input = input, .captureError = true});
    }
};

// golden/433-seed-5.KRN was written by this program, built from the commit
// that brought in the keyed generator, after its known-answer test of
// Philox4x32-10 and the clone tests passed, with
//     orbclone --seed 5 433.eq0 433 20
// in a folder holding tests/data/orbits/433.eq0.  It pins the keyed
// stream of the designation "433" under seed 5 through the Gaussian
// source, the offsets, the distance code and the conversion.  Never
// regenerate it to make a failing change pass.
TEST_F(CatalogueTest, ASeedRunWritesTheGoldenFile) {
    CopyData("orbits/433.eq0", "433.eq0");
    const ProcessResult run = Run({"--seed", "5", "433.eq0", "433", "20"});
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    EXPECT_TRUE(ReadFileBytes(Path("433.KRN")) == ReadFileBytes(kTestData + "/golden/433-seed-5.KRN"));
}

TEST_F(CatalogueTest, RecordPicksTheNamedRecordOfAFileOfSeveral) {
    CopyData("orbits-labelled/three-records.oel", "three.oel");
    // Each record by its name: the clone file's epoch line is the record's
    // (MJD 57300, 57400, 57500), and the echo starts with its EQU line.
    const std::vector<std::string> names = {"2015TF202", "2015TF202_2=K15T02Z", "2015TF202_3=K15T02Z"};
    const std::vector<std::string> epochs = {"-2457300.5 \r\n", "-2457400.5 \r\n", "-2457500.5 \r\n"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const ProcessResult run = Run({"--record", names[i], "three.oel", "s", "2"});
        ASSERT_EQ(run.exitStatus, 0) << run.error;
        EXPECT_TRUE(ReadFileBytes(Path("s.KRN")).starts_with(epochs[i]));
        EXPECT_TRUE(run.output.starts_with(" EQU   1.7" + std::to_string(i)));
    }
    // An unknown name: the file and the designations it holds, status 1,
    // no clone file.
    fs::remove(Path("s.KRN"));
    const ProcessResult unknown = Run({"--record", "2015TF203", "three.oel", "s", "2"});
    EXPECT_EQ(unknown.exitStatus, 1);
    EXPECT_EQ(unknown.error,
              "Cannot read three.oel: no record 2015TF203; it holds 2015TF202, 2015TF202_2=K15T02Z, "
              "2015TF202_3=K15T02Z\n");
    EXPECT_FALSE(fs::exists(Path("s.KRN")));
}

// The clone files of a folder, by name (the manifests left out).
std::map<std::string, std::string> CloneFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".KRN")) {
            files[name] = ReadFileBytes(entry.path().string());
        }
    }
    return files;
}

// An orbit file of 433.eq0's header and record under another name line,
// its covariance's first entry negated when unfactorable.
std::string RenamedOrbit(const std::string& name, bool unfactorable = false) {
    std::string bytes = ReadFileBytes(kTestData + (unfactorable ? "/orbits-unfactorable/433-negative-variance.eq0"
                                                                : "/orbits/433.eq0"));
    const std::size_t at = bytes.find("\n433\n");
    return bytes.substr(0, at + 1) + name + bytes.substr(at + 4);
}

TEST_F(CatalogueTest, EveryGoodRecordIsWrittenAndTheBadOneNamed) {
    // A list of files and a file of three records; one record cannot be
    // factored.  433.KRN is the --seed run's golden file.
    CopyData("orbits/433.eq0", "orbits/433.eq0");
    CopyData("orbits/219071.eq1", "orbits/219071.eq1");
    CopyData("orbits-labelled/three-records.oel", "more/three.oel");
    WriteFileBytes(Path("orbits/1994GV.eq0"), RenamedOrbit("1994GV", true));
    WriteFileBytes(Path("list.txt"), "orbits/433.eq0\norbits/1994GV.eq0\n\norbits/219071.eq1\n");
    const ProcessResult run = Run({"--catalogue", "--seed", "5", "@list.txt", "more/three.oel", "out", "20"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.error,
              "orbits/1994GV.eq0: record 2 (1994GV): the covariance cannot be factored (it is not positive "
              "definite)\n1 of 6 records failed\n");
    EXPECT_EQ(run.output, "5 records written to out (shard 1 of 1); repeat with --seed 5\n");
    const auto files = CloneFiles(Path("out"));
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"2015TF202.KRN", "2015TF202_2=K15T02Z.KRN", "2015TF202_3=K15T02Z.KRN",
                                               "219071.KRN", "433.KRN"}));
    EXPECT_TRUE(files.at("433.KRN") == ReadFileBytes(kTestData + "/golden/433-seed-5.KRN"));
    // No scratch files; the manifest names the failed record and its reason.
    EXPECT_FALSE(fs::exists(Path("COVAR.DAT")));
    EXPECT_FALSE(fs::exists(Path("out/COVAR.DAT")));
    const std::string manifest = ReadFileBytes(Path("out/manifest-1-of-1.json"));
    EXPECT_NE(manifest.find("{\"r\": 2, \"source\": \"orbits/1994GV.eq0\", \"designation\": \"1994GV\", \"failed\": "
                            "\"the covariance cannot be factored (it is not positive definite)\"}"),
              std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("\"seed\": 5,"), std::string::npos);
    EXPECT_NE(manifest.find("\"complete\": true"), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("out/manifest-1-of-1.json.part")));
}

TEST_F(CatalogueTest, ShardsOrderAndRerunsGiveTheSameBytesPerRecord) {
    CopyData("orbits/433.eq0", "433.eq0");
    CopyData("orbits/219071.eq1", "219071.eq1");
    CopyData("orbits/2015RN35.eq0", "2015RN35.eq0");
    CopyData("orbits-labelled/99942.eq1", "99942.eq1");
    CopyData("orbits-labelled/three-records.oel", "three.oel");
    const std::vector<std::string> sources = {"433.eq0", "three.oel", "219071.eq1", "2015RN35.eq0", "99942.eq1"};
    auto catalogue = [&](std::vector<std::string> args, const std::string& out) {
        args.insert(args.begin(), {"--catalogue", "--seed", "77"});
        args.push_back(out);
        args.push_back("30");
        const ProcessResult run = Run(args);
        EXPECT_EQ(run.exitStatus, 0) << run.error;
        return CloneFiles(Path(out));
    };
    std::vector<std::string> args = sources;
    const auto whole = catalogue(args, "whole");
    ASSERT_EQ(whole.size(), 7u);
    // Three shards into one folder: together the files of the whole run,
    // each shard its manifest.
    for (const char* shard : {"1/3", "2/3", "3/3"}) {
        std::vector<std::string> sharded = {"--shard", shard};
        sharded.insert(sharded.end(), sources.begin(), sources.end());
        catalogue(sharded, "sharded");
    }
    EXPECT_TRUE(CloneFiles(Path("sharded")) == whole);
    for (const char* manifest : {"manifest-1-of-3.json", "manifest-2-of-3.json", "manifest-3-of-3.json"}) {
        EXPECT_TRUE(fs::exists(Path("sharded/") + manifest)) << manifest;
    }
    // Another order, and a rerun into the folder of the first run.
    std::vector<std::string> reversed(sources.rbegin(), sources.rend());
    EXPECT_TRUE(catalogue(reversed, "reversed") == whole);
    EXPECT_TRUE(catalogue(args, "whole") == whole);
}

// Which records shard K of M takes: record r when (r - 1) mod M = K - 1.
// Seven records named A to G (r = 1 to 7), the table written out by hand.
TEST_F(CatalogueTest, ShardKOfMTakesTheRecordsTheRuleGives) {
    std::string bytes;
    for (const std::string name : {"A", "B", "C", "D", "E", "F", "G"}) {
        bytes += RenamedOrbit(name);
    }
    WriteFileBytes(Path("seven.eq0"), bytes);
    const struct {
        const char* shard;
        std::vector<std::string> written;
    } table[] = {
        {"1/1", {"A.KRN", "B.KRN", "C.KRN", "D.KRN", "E.KRN", "F.KRN", "G.KRN"}},
        {"1/2", {"A.KRN", "C.KRN", "E.KRN", "G.KRN"}},
        {"2/2", {"B.KRN", "D.KRN", "F.KRN"}},
        {"1/3", {"A.KRN", "D.KRN", "G.KRN"}},
        {"2/3", {"B.KRN", "E.KRN"}},
        {"3/3", {"C.KRN", "F.KRN"}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.shard);
        const std::string out = std::string("out-") + row.shard[0] + "-of-" + row.shard[2];
        const ProcessResult run = Run({"--catalogue", "--seed", "1", "--shard", row.shard, "seven.eq0", out, "2"});
        EXPECT_EQ(run.exitStatus, 0) << run.error;
        std::vector<std::string> names;
        for (const auto& [name, file] : CloneFiles(Path(out))) names.push_back(name);
        EXPECT_EQ(names, row.written);
    }
}

TEST_F(CatalogueTest, DesignationsThatCannotNameAFileFailTheirRecordOnly) {
    // Records of one file whose name lines are refused, a duplicate, and a
    // good one last; the list comes on standard input.
    std::string bytes;
    for (const std::string name : {"good", ".hidden", "a/b", "CON", "x:y", "good", "CON.txt", "nul.tar", "CONIN$",
                                   "conout$", "COM0", "fine"}) {
        bytes += RenamedOrbit(name);
    }
    WriteFileBytes(Path("names.eq0"), bytes);
    const ProcessResult run = Run({"--catalogue", "--seed", "1", "@-", "out", "2"}, "names.eq0\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.error,
              "names.eq0: record 2 (.hidden): its designation .hidden starts with \".\"\n"
              "names.eq0: record 3 (a/b): its designation a/b holds \"/\", which a file name cannot\n"
              "names.eq0: record 4 (CON): its designation CON is a device name\n"
              "names.eq0: record 5 (x:y): its designation x:y holds \":\", which a file name cannot\n"
              "names.eq0: record 6 (good): record 1 of this run has the same designation, or one that differs "
              "from it only in case; nothing overwritten\n"
              "names.eq0: record 7 (CON.txt): its designation CON.txt is a device name\n"
              "names.eq0: record 8 (nul.tar): its designation nul.tar is a device name\n"
              "names.eq0: record 9 (CONIN$): its designation CONIN$ is a device name\n"
              "names.eq0: record 10 (conout$): its designation conout$ is a device name\n"
              "names.eq0: record 11 (COM0): its designation COM0 is a device name\n"
              "10 of 12 records failed\n");
    const auto files = CloneFiles(Path("out"));
    EXPECT_EQ(files.size(), 2u);
    EXPECT_TRUE(files.count("good.KRN") == 1 && files.count("fine.KRN") == 1);
}

TEST_F(CatalogueTest, CommandLinesThatCannotBeUsedAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"--catalogue"},
        {"--catalogue", "a", "out"},
        {"--catalogue", "a", "out", "1e3"},
        {"--catalogue", "--shard", "0/3", "a", "out", "1"},
        {"--catalogue", "--shard", "4/3", "a", "out", "1"},
        {"--catalogue", "--shard", "2", "a", "out", "1"},
        {"--catalogue", "--seed", "0", "a", "out", "1"},
        {"--catalogue", "--format", "krn,csv", "a", "out", "1"},
        {"--catalogue", "--clock", "01:02:03.004", "a", "out", "1"},
        {"--catalogue", "--record", "433", "a", "out", "1"},
        {"--catalogue", "--threads", "0", "a", "out", "1"},
        {"--catalogue", "--threads", "-2", "a", "out", "1"},
        {"--catalogue", "--threads", "two", "a", "out", "1"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ProcessResult run = Run(args);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_TRUE(run.error.starts_with("orbclone: ")) << run.error;
        EXPECT_TRUE(run.error.ends_with(
            "; usage: orbclone --catalogue [--seed N] [--shard K/M] [--format LIST] [--factor cholesky|eigen] "
            "[--threads N] [--block CAR|COM|KEP] [--widen K | --method lov [--lov-sigma SMAX]] SOURCE... OUTDIR "
            "COUNT | --catalogue --method sigma "
            "[--sigma ALPHA,BETA,KAPPA] [--shard K/M] [--factor cholesky|eigen] [--threads N] [--block CAR|COM|KEP] "
            "SOURCE... OUTDIR\n"))
            << run.error;
    }
    EXPECT_FALSE(fs::exists(Path("out")));
}

TEST_F(CatalogueTest, WithoutASeedOneIsDrawnAndPrinted) {
    CopyData("orbits/433.eq0", "433.eq0");
    const ProcessResult run = Run({"--catalogue", "433.eq0", "out", "5"});
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    const std::string drawn = "Seed ";
    ASSERT_TRUE(run.output.starts_with(drawn)) << run.output;
    const std::string seed = run.output.substr(drawn.size(), run.output.find(' ', drawn.size()) - drawn.size());
    // The seed printed repeats the run.
    const std::string first = ReadFileBytes(Path("out/433.KRN"));
    const ProcessResult again = Run({"--catalogue", "--seed", seed, "433.eq0", "again", "5"});
    ASSERT_EQ(again.exitStatus, 0) << again.error;
    EXPECT_TRUE(ReadFileBytes(Path("again/433.KRN")) == first);
}

TEST_F(CatalogueTest, ProgressOnATerminalAndCtrlCLeavesWholeFilesAndTheirList) {
    // 300 records of 20000 clones each: several seconds, stopped by the key.
    std::string bytes;
    for (int i = 1; i <= 300; ++i) {
        bytes += RenamedOrbit("eros" + std::to_string(i));
    }
    WriteFileBytes(Path("many.eq0"), bytes);
    PtyOptions options;
    options.directory = dir;
    options.stdoutPath = Path("stdout.txt");
    options.stderrOnPty = true;
    ASSERT_TRUE(StartCommandOnPty({kExe, "--catalogue", "--seed", "3", "many.eq0", "out", "20000"}, options, pty));
    // Records done of the shard's 300, clones per second, time left.
    ASSERT_TRUE(WaitShown(pty, " of 300, "));
    ASSERT_TRUE(WaitShown(pty, " clones/s, "));
    ASSERT_TRUE(WaitShown(pty, " s left"));
    ASSERT_TRUE(TypeKeys(pty, "\x03"));
    int status = 0;
    ASSERT_TRUE(WaitEnd(pty, &status));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // No manifest says the shard is complete; the interrupted one lists
    // exactly the files in the folder, each whole.
    EXPECT_FALSE(fs::exists(Path("out/manifest-1-of-1.json")));
    const std::string manifest = ReadFileBytes(Path("out/manifest-1-of-1.interrupted.json"));
    EXPECT_NE(manifest.find("\"complete\": false"), std::string::npos) << manifest;
    const auto files = CloneFiles(Path("out"));
    ASSERT_GT(files.size(), 0u);
    ASSERT_LT(files.size(), 300u);
    for (const auto& [name, file] : files) {
        EXPECT_NE(manifest.find("\"file\": \"" + name + "\""), std::string::npos) << name;
        EXPECT_EQ(CrLfLines(file).size(), 1u + 4u * 20001u) << name;
    }
    EXPECT_NE(manifest.find("\"written\": " + std::to_string(files.size()) + ","), std::string::npos);
    EXPECT_NE(pty.shown.find("Interrupted: " + std::to_string(files.size()) + " records written to out"),
              std::string::npos)
        << pty.shown;
}

// A table's rows without its header line.
std::string Rows(const std::string& table) {
    const std::size_t end = table.find('\n');
    return end == std::string::npos ? std::string() : table.substr(end + 1);
}

TEST_F(CatalogueTest, TablesHoldEveryRecordOfTheShardAsArgumentModeWritesThem) {
    CopyData("orbits-labelled/three-records.oel", "three.oel");
    CopyData("orbits/433.eq0", "433.eq0");
    const ProcessResult run =
        Run({"--catalogue", "--seed", "9", "--format", "cart,com,kep", "three.oel", "433.eq0", "out", "4"});
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    // Without krn no clone file; no companion table either.
    EXPECT_TRUE(CloneFiles(Path("out")).empty());
    EXPECT_FALSE(fs::exists(Path("out/catalogue-1-of-1.clones.csv")));
    const std::pair<std::string, std::string> tables[] = {
        {"cart", "ObjID,FORMAT,x,y,z,xdot,ydot,zdot,epochMJD_TDB\n"},
        {"com", "ObjID,FORMAT,q,e,inc,node,argPeri,t_p_MJD_TDB,epochMJD_TDB\n"},
        {"kep", "ObjID,FORMAT,a,e,inc,node,argPeri,ma,epochMJD_TDB\n"},
        {"phys", "ObjID,H\n"},
    };
    // Each record's rows, in record order, are those of a run of its own
    // with --seed, --record and NAME = the designation (ObjID DESIGNATION_k).
    std::map<std::string, std::string> rows;
    fs::create_directory(Path("alone"));
    for (const auto& [file, name] : std::vector<std::pair<std::string, std::string>>{
             {"three.oel", "2015TF202"}, {"three.oel", "2015TF202_2=K15T02Z"},
             {"three.oel", "2015TF202_3=K15T02Z"}, {"433.eq0", "433"}}) {
        const ProcessResult alone =
            Run({"--seed", "9", "--record", name, "--format", "cart,com,kep", file, "alone/" + name, "4"});
        ASSERT_EQ(alone.exitStatus, 0) << alone.error;
        for (const auto& [format, header] : tables) {
            rows[format] += Rows(ReadFileBytes(Path("alone/" + name + "." + format + ".csv")));
        }
    }
    std::string formats;
    for (const auto& [format, header] : tables) {
        SCOPED_TRACE(format);
        const std::string table = ReadFileBytes(Path("out/catalogue-1-of-1." + format + ".csv"));
        EXPECT_TRUE(table.starts_with(header)) << table;
        EXPECT_EQ(Rows(table), rows[format]);
        formats += std::string(formats.empty() ? "" : ", ") + "{\"format\": \"" + format +
                   "\", \"file\": \"catalogue-1-of-1." + format + ".csv\"}";
    }
    const std::string manifest = ReadFileBytes(Path("out/manifest-1-of-1.json"));
    EXPECT_NE(manifest.find("\"formats\": [" + formats + "]"), std::string::npos) << manifest;
}

// A record with a clone that is not an ellipse fails in a catalogue that
// writes the KEP table, naming com; the other records are written, and
// no table holds a row of the failed one.
TEST_F(CatalogueTest, KepFailsTheRecordOfAClonePastAnEllipse) {
    CopyData("orbits/433.eq0", "433.eq0");
    std::string near = ReadFileBytes(Path("433.eq0"));
    // Another designation, and e = 1 - 6e-9: about a third of the clones
    // have e above 1.
    near.replace(near.find("\n433\n"), 5, "\nnear\n");
    const std::string hk = "0.186731548622843  -0.121477866041295";
    near.replace(near.find(hk), hk.size(), "0.800000000000000   0.599999990000000");
    WriteFileBytes(Path("near.eq0"), near);
    const ProcessResult run =
        Run({"--catalogue", "--seed", "9", "--format", "krn,cart,kep", "near.eq0", "433.eq0", "out", "20"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.error.find("near.eq0: record 1 (near): clone "), std::string::npos) << run.error;
    EXPECT_NE(run.error.find(" is not an ellipse (e = 1."), std::string::npos) << run.error;
    EXPECT_NE(run.error.find("); the KEP table holds ellipses only: use --format com\n"), std::string::npos) << run.error;
    EXPECT_FALSE(fs::exists(Path("out/near.KRN")));
    EXPECT_TRUE(fs::exists(Path("out/433.KRN")));
    for (const char* format : {"cart", "kep", "phys"}) {
        SCOPED_TRACE(format);
        const std::vector<std::string> lines =
            Lines(ReadFileBytes(Path(std::string("out/catalogue-1-of-1.") + format + ".csv")));
        ASSERT_EQ(lines.size(), 22u);
        for (std::size_t k = 0; k <= 20; ++k) {
            EXPECT_TRUE(lines[k + 1].starts_with("433_" + std::to_string(k) + ",")) << lines[k + 1];
        }
    }
    const std::string manifest = ReadFileBytes(Path("out/manifest-1-of-1.json"));
    EXPECT_NE(manifest.find("\"designation\": \"near\", \"failed\": \"clone "), std::string::npos) << manifest;
}

// The failure lines of a run's standard error ("SOURCE: record r ..."),
// without its last line of counts.
std::set<std::string> FailureLines(const std::string& error) {
    std::set<std::string> lines;
    for (const std::string& line : Lines(error)) {
        if (line.find(": record ") != std::string::npos) {
            lines.insert(line);
        }
    }
    return lines;
}

TEST_F(CatalogueTest, ShardsApplyTheWholeRunsRuleToRepeatedDesignations) {
    // Repeats of one designation, in one file and across files, one in
    // another case, and records between them: whole, in 2 and in 3 shards,
    // the same files and the same failures, each named by one shard.
    std::string first, second;
    for (const std::string name : {"433", "2015RN35", "433", "Eros", "x1", "EROS"}) {
        first += RenamedOrbit(name);
    }
    for (const std::string name : {"x2", "eros", "2015RN35", "x3"}) {
        second += RenamedOrbit(name);
    }
    WriteFileBytes(Path("first.eq0"), first);
    WriteFileBytes(Path("second.eq0"), second);
    auto run = [&](const std::string& out, const std::string& shard) {
        std::vector<std::string> args = {"--catalogue", "--seed", "4"};
        if (!shard.empty()) {
            args.insert(args.end(), {"--shard", shard});
        }
        args.insert(args.end(), {"first.eq0", "second.eq0", out, "3"});
        return Run(args);
    };
    const ProcessResult whole = run("whole", "");
    EXPECT_EQ(whole.exitStatus, 1);
    const std::set<std::string> failures = FailureLines(whole.error);
    const std::string same = " of this run has the same designation, or one that differs from it only in case; "
                             "nothing overwritten";
    EXPECT_EQ(failures, (std::set<std::string>{
                            "first.eq0: record 3 (433): record 1" + same,
                            "first.eq0: record 6 (EROS): record 4" + same,
                            "second.eq0: record 8 (eros): record 4" + same,
                            "second.eq0: record 9 (2015RN35): record 2" + same,
                        }));
    const auto files = CloneFiles(Path("whole"));
    ASSERT_EQ(files.size(), 6u);
    for (const int m : {2, 3}) {
        SCOPED_TRACE(m);
        const std::string out = "shards-" + std::to_string(m);
        std::set<std::string> shardFailures;
        for (int k = 1; k <= m; ++k) {
            const ProcessResult shard = run(out, std::to_string(k) + "/" + std::to_string(m));
            const std::set<std::string> own = FailureLines(shard.error);
            EXPECT_EQ(shard.exitStatus, own.empty() ? 0 : 1) << shard.error;
            for (const std::string& line : own) {
                EXPECT_TRUE(shardFailures.insert(line).second) << line;
            }
        }
        EXPECT_EQ(shardFailures, failures);
        EXPECT_TRUE(CloneFiles(Path(out)) == files);
    }
}

TEST_F(CatalogueTest, ASourceThatCannotBeReadFailsEveryShard) {
    CopyData("orbits/433.eq0", "433.eq0");
    for (const char* shard : {"1/2", "2/2"}) {
        SCOPED_TRACE(shard);
        const ProcessResult run = Run({"--catalogue", "--seed", "1", "--shard", shard, "missing.eq0", "433.eq0", "out", "2"});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_TRUE(run.error.starts_with("missing.eq0: record 1: Cannot read missing.eq0: No such file or directory\n"))
            << run.error;
        const std::string manifest = ReadFileBytes(Path(std::string("out/manifest-") + shard[0] + "-of-2.json"));
        EXPECT_NE(manifest.find("\"r\": 1, \"source\": \"missing.eq0\""), std::string::npos) << manifest;
    }
    EXPECT_TRUE(fs::exists(Path("out/433.KRN")));
    // The status counts it once, as the failure of its own shard.
    const ProcessResult status = Run({"--catalogue-status", "out"});
    EXPECT_EQ(status.exitStatus, 1);
    EXPECT_NE(status.output.find("records r = 1 to 2: 1 written, 1 failed, 0 missing, 0 repeated; not whole"),
              std::string::npos)
        << status.output << status.error;
    EXPECT_EQ(status.error.find("repeated"), std::string::npos) << status.error;
    EXPECT_EQ(status.error.find("not of its shard"), std::string::npos) << status.error;
}

TEST_F(CatalogueTest, ListsAndFilesAreReadToTheirRealEnd) {
    // A Ctrl+Z between records and on a list line of its own ends nothing;
    // a record without its EQU line fails alone, named, and the record
    // after it is written; a list line with a control byte fails alone.
    const std::string after = RenamedOrbit("after");
    WriteFileBytes(Path("records.eq0"), RenamedOrbit("before") + "\x1a\nbroken\n! its EQU line lost\n" +
                                            after.substr(after.find("END_OF_HEADER\n") + 14));
    CopyData("orbits/219071.eq1", "219071.eq1");
    WriteFileBytes(Path("list.txt"), "records.eq0\n\x1a\nbad\x1bname\n219071.eq1\n");
    const ProcessResult run = Run({"--catalogue", "--seed", "2", "@list.txt", "out", "2"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.error,
              "records.eq0: record 2 (broken): the record has no EQU line\n"
              "list.txt: record 4: line 3 holds a control byte, which no file name may\n"
              "2 of 5 records failed\n");
    const auto files = CloneFiles(Path("out"));
    EXPECT_EQ(files.size(), 3u);
    EXPECT_TRUE(files.count("before.KRN") == 1 && files.count("after.KRN") == 1 && files.count("219071.KRN") == 1);
    // --record names the broken record's fault, and reads the one after it.
    const ProcessResult broken = Run({"--seed", "2", "--record", "broken", "records.eq0", "one", "2"});
    EXPECT_EQ(broken.exitStatus, 1);
    EXPECT_EQ(broken.error, "Cannot read records.eq0: record broken has no EQU line\n");
    EXPECT_FALSE(fs::exists(Path("one.KRN")));
    ASSERT_EQ(Run({"--seed", "2", "--record", "after", "records.eq0", "after", "2"}).exitStatus, 0);
    EXPECT_TRUE(ReadFileBytes(Path("after.KRN")) == files.at("after.KRN"));
    // Argument mode reads a file's first record as the catalogue ends it:
    // a first record without its EQU line fails, the next one's unused.
    const std::size_t body = after.find("END_OF_HEADER\n") + 14;
    WriteFileBytes(Path("first.eq0"), after.substr(0, body) + "broken\n! its EQU line lost\n" + after.substr(body));
    const ProcessResult first = Run({"--seed", "2", "first.eq0", "first", "2"});
    EXPECT_EQ(first.exitStatus, 1);
    EXPECT_EQ(first.error, "Cannot read first.eq0: no EQU line\n");
    EXPECT_FALSE(fs::exists(Path("first.KRN")));
}

TEST_F(CatalogueTest, AListLineLongerThanAPathEndsTheRunAtOnce) {
    // Zero bytes without a line end, as from /dev/zero: the list is read
    // no further than the longest path, the run says so and ends, and the
    // manifest stands whole, as incomplete.
    CopyData("orbits/433.eq0", "433.eq0");
    const ProcessResult run =
        Run({"--catalogue", "--seed", "1", "433.eq0", "@-", "out", "2"}, std::string(1 << 20, '\0'));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.error,
              "Cannot read standard input: line 1 is longer than 4095 bytes, the longest path there is; the list "
              "is read no further\nthe shard's records after record 1 not reached\n");
    EXPECT_TRUE(fs::exists(Path("out/433.KRN")));
    EXPECT_FALSE(fs::exists(Path("out/manifest-1-of-1.json.part")));
    EXPECT_NE(ReadFileBytes(Path("out/manifest-1-of-1.interrupted.json")).find("\"complete\": false"),
              std::string::npos);
}

TEST_F(CatalogueTest, AFailedStandardOutputIsSaidAndFailsTheRun) {
    // The seed drawn is on standard output only: its loss is said, with
    // where the seed stays.
    CopyData("orbits/433.eq0", "433.eq0");
    std::vector<std::string> argv = {kExe, "--catalogue", "433.eq0", "out", "2"};
    const ProcessResult run =
        RunCommandWithoutTerminal(argv, {.directory = dir, .captureError = true, .outputPath = "/dev/full"});
    EXPECT_EQ(run.exitStatus, 1);
    const std::string manifest = ReadFileBytes(Path("out/manifest-1-of-1.json"));
    const std::size_t at = manifest.find("\"seed\": ");
    ASSERT_NE(at, std::string::npos);
    const std::string seed = manifest.substr(at + 8, manifest.find(',', at) - at - 8);
    EXPECT_EQ(run.error, "Cannot write standard output: No space left on device; the seed drawn, " + seed +
                             ", is in out/manifest-1-of-1.json\n");
}

TEST_F(CatalogueTest, ARunThatEndsEarlySaysHowManyRecordsItDidNotReach) {
    // 20 records; the shard's table meets the file size limit part way
    // and the run ends there: the last line counts the records failed of
    // those tried and the records of the shard never reached, 20 in all.
    std::string bytes;
    for (int i = 1; i <= 20; ++i) {
        std::string name = "m";
        name += std::to_string(i);
        bytes += RenamedOrbit(name);
    }
    WriteFileBytes(Path("many.eq0"), bytes);
    std::vector<std::string> argv = {kExe, "--catalogue", "--seed", "1", "--format", "cart", "many.eq0", "out", "300"};
    const ProcessResult run =
        RunCommandWithoutTerminal(argv, {.directory = dir, .fileSizeLimit = 200000, .captureError = true});
    EXPECT_EQ(run.exitStatus, 1);
    const std::vector<std::string> lines = Lines(run.error);
    ASSERT_FALSE(lines.empty()) << run.error;
    unsigned failed = 0, tried = 0, missed = 0;
    ASSERT_EQ(std::sscanf(lines.back().c_str(), "%u of %u records failed; %u records of the shard not reached",
                          &failed, &tried, &missed),
              3)
        << run.error;
    EXPECT_GE(failed, 1u);
    EXPECT_GT(missed, 0u);
    EXPECT_EQ(tried + missed, 20u) << run.error;
}

TEST_F(CatalogueTest, AnInterruptedShardLeavesTheFilesItDidNotWrite) {
    // A complete run, then shard 1 of 2 of the same catalogue with far
    // more clones, stopped by Ctrl+C in the middle of its first record:
    // every file of the complete run is still there as it was.
    std::string bytes;
    for (int i = 1; i <= 10; ++i) {
        bytes += RenamedOrbit("eros" + std::to_string(i));
    }
    WriteFileBytes(Path("many.eq0"), bytes);
    ASSERT_EQ(Run({"--catalogue", "--seed", "3", "many.eq0", "out", "2000"}).exitStatus, 0);
    const auto before = CloneFiles(Path("out"));
    ASSERT_EQ(before.size(), 10u);
    PtyOptions options;
    options.directory = dir;
    options.stdoutPath = Path("stdout.txt");
    options.stderrOnPty = true;
    ASSERT_TRUE(StartCommandOnPty(
        {kExe, "--catalogue", "--seed", "3", "--shard", "1/2", "many.eq0", "out", "5000000"}, options, pty));
    ASSERT_TRUE(WaitShown(pty, " of 5, "));
    ASSERT_TRUE(TypeKeys(pty, "\x03"));
    int status = 0;
    ASSERT_TRUE(WaitEnd(pty, &status));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_TRUE(CloneFiles(Path("out")) == before);
    EXPECT_NE(pty.shown.find(", listed in out/manifest-1-of-2.interrupted.json, 5 records of the shard left to write"), std::string::npos) << pty.shown;
}

TEST_F(CatalogueTest, CtrlCEndsARunThatWaitsForItsListsNextLine) {
    // The list comes through a pipe that stays open with nothing more in
    // it: after its first file the run waits, and Ctrl+C ends it there,
    // its manifest whole, as interrupted.
    CopyData("orbits/433.eq0", "433.eq0");
    PtyOptions options;
    options.directory = dir;
    options.stdinBytes = "433.eq0\n";
    options.stdoutPath = Path("stdout.txt");
    options.stderrOnPty = true;
    ASSERT_TRUE(StartCommandOnPty({kExe, "--catalogue", "--seed", "1", "@-", "out", "2"}, options, pty));
    for (int i = 0; i < 200 && !fs::exists(Path("out/433.KRN")); ++i) {
        DrainPty(pty, 50);
    }
    ASSERT_TRUE(fs::exists(Path("out/433.KRN")));
    DrainPty(pty, 200);
    ASSERT_TRUE(TypeKeys(pty, "\x03"));
    int status = 0;
    ASSERT_TRUE(WaitEnd(pty, &status));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_FALSE(fs::exists(Path("out/manifest-1-of-1.json.part")));
    const std::string manifest = ReadFileBytes(Path("out/manifest-1-of-1.interrupted.json"));
    EXPECT_NE(manifest.find("\"file\": \"433.KRN\""), std::string::npos) << manifest;
}

}  // namespace
