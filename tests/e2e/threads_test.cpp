// --threads N through the real program: the same files, byte for byte,
// the same messages and the same status for every N, in argument mode
// (every seeding, every --format, the sigma points), in catalogue mode
// with shards, and when a file-size limit cuts the files part way.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_process.hpp"
#include "support/whole_file.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kExe = ORBCLONE_EXE;
const std::string kTestData = ORBCLONE_TEST_DATA_DIR;

// The thread counts set against one thread: more than one block of
// records goes to each worker, and 3 splits them unevenly.
const std::vector<std::string> kThreadCounts = {"2", "3", "8"};

// What a run left: its status, both channels (the folder's own path
// taken out), and every file of its folder by name.
struct RunOutcome {
    int status = -1;
    std::string out;
    std::string err;
    std::map<std::string, std::string> files;
};

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

struct ThreadsTest : ::testing::Test {
    std::string dir;  // the test's own directory, the orbit files in it

    void SetUp() override {
        dir = MakeTempDirectory();
        for (const char* file : {"orbits/433.eq0", "orbits/219071.eq1", "orbits/2015RN35.eq0",
                                 "orbits-labelled/99942.eq1", "orbits-labelled/three-records.oel"}) {
            fs::copy_file(kTestData + "/" + file, dir + "/" + fs::path(file).filename().string());
        }
    }
    void TearDown() override { RemoveTree(dir); }

    // The program with args and --threads threads in a fresh folder of
    // its own, beside the orbit files (named ../FILE in args).
    RunOutcome Run(std::vector<std::string> args, const std::string& threads, long fileSizeLimit = -1) const {
        const std::string folder = dir + "/threads-" + threads;
        fs::remove_all(folder);
        fs::create_directory(folder);
        std::vector<std::string> argv = {kExe, "--threads", threads};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.directory = folder;
        options.captureError = true;
        options.fileSizeLimit = fileSizeLimit;
        const ProcessResult run = RunCommandWithoutTerminal(argv, options);
        RunOutcome outcome{run.signal == 0 ? run.exitStatus : -1, run.output, run.error, {}};
        ReplaceAll(outcome.out, folder, "FOLDER");
        ReplaceAll(outcome.err, folder, "FOLDER");
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                outcome.files[fs::relative(entry.path(), folder).string()] = ReadFileBytes(entry.path().string());
            }
        }
        return outcome;
    }

    // Runs args on one thread and on each of kThreadCounts, and expects
    // the same outcome from all; returns the one thread's.
    RunOutcome ExpectSameForEveryCount(const std::vector<std::string>& args, long fileSizeLimit = -1) const {
        const RunOutcome one = Run(args, "1", fileSizeLimit);
        for (const std::string& threads : kThreadCounts) {
            SCOPED_TRACE("--threads " + threads);
            const RunOutcome many = Run(args, threads, fileSizeLimit);
            EXPECT_EQ(many.status, one.status);
            EXPECT_EQ(many.out, one.out);
            EXPECT_EQ(many.err, one.err);
            EXPECT_EQ(many.files.size(), one.files.size());
            for (const auto& [name, bytes] : one.files) {
                SCOPED_TRACE(name);
                if (many.files.count(name) == 0) {
                    ADD_FAILURE() << "missing";
                    continue;
                }
                // Not EXPECT_EQ on the bytes: a difference would print
                // megabytes.
                EXPECT_TRUE(many.files.at(name) == bytes) << "sizes " << many.files.at(name).size() << " and "
                                                          << bytes.size();
            }
        }
        return one;
    }
};

// Argument mode: every fixture, each seeding and the sigma points, with
// the clone file alone, the Cartesian table alone (no Keplerian elements
// computed) and every file.  1300 clones are six blocks of records and
// more than one write of each file.
TEST_F(ThreadsTest, ArgumentModeWritesTheSameBytesForEveryThreadCount) {
    const std::vector<std::string> orbits = {"../433.eq0", "../219071.eq1", "../2015RN35.eq0", "../99942.eq1"};
    const std::vector<std::vector<std::string>> samplings = {
        {"--seed", "11"}, {"--clock", "01:02:03.456"}, {"--method", "sigma"}};
    const std::vector<std::vector<std::string>> formats = {{}, {"--format", "cart"}, {"--format", "krn,cart,com,kep"}};
    for (const auto& orbit : orbits) {
        for (const auto& sampling : samplings) {
            for (const auto& format : formats) {
                std::vector<std::string> args = sampling;
                args.insert(args.end(), format.begin(), format.end());
                args.insert(args.end(), {orbit, "clones"});
                if (sampling.front() != "--method") {
                    args.push_back("1300");
                }
                SCOPED_TRACE(testing::PrintToString(args));
                const RunOutcome one = ExpectSameForEveryCount(args);
                // A refused KEP table is one of the ends compared; every
                // other run writes its files.
                if (format.empty() || format.back() != "krn,cart,com,kep") {
                    EXPECT_EQ(one.status, 0) << one.err;
                }
            }
        }
    }
}

// Catalogue mode: two shards into one folder, Monte Carlo clones with
// tables (records formed whole on a worker, and records of more clones
// than that, spread over the threads) and the sigma points; a source that
// cannot be read and a repeated designation fail in their places.  The
// clone files, the shards' tables and manifests, the messages and the
// status are the same for every count.
TEST_F(ThreadsTest, CatalogueShardsWriteTheSameBytesForEveryThreadCount) {
    const std::vector<std::string> sources = {"../433.eq0",     "../three-records.oel", "../missing.eq0",
                                              "../219071.eq1",  "../2015RN35.eq0",      "../99942.eq1",
                                              "../433.eq0"};
    const std::vector<std::vector<std::string>> runs = {{"--seed", "9", "--format", "krn,cart,com"},
                                                        {"--seed", "9", "--format", "krn,kep"},
                                                        {"--method", "sigma", "--format", "krn,com"}};
    for (const auto& options : runs) {
        for (const char* count : {"700", "2500"}) {
            for (const char* shard : {"1/2", "2/2"}) {
                std::vector<std::string> args = {"--catalogue", "--shard", shard};
                args.insert(args.end(), options.begin(), options.end());
                args.insert(args.end(), sources.begin(), sources.end());
                args.push_back("out");
                if (options.front() == "--seed") {
                    args.push_back(count);
                }
                SCOPED_TRACE(testing::PrintToString(args));
                const RunOutcome one = ExpectSameForEveryCount(args);
                EXPECT_EQ(one.status, 1) << one.err;
                EXPECT_NE(one.err.find("missing.eq0"), std::string::npos) << one.err;
                EXPECT_GE(one.files.size(), 3u);
            }
            if (options.front() == "--method") {
                break;
            }
        }
    }
}

// A file-size limit cuts a write inside a record: on every count the
// files are cut back to the same record, with the same message, as on
// one thread (the limits fall in the first, a middle and a late block).
TEST_F(ThreadsTest, AFileSizeLimitCutsTheFilesAtTheSameRecordForEveryThreadCount) {
    const std::vector<std::string> argumentRun = {"--seed", "1", "--format", "krn,cart,com", "../433.eq0", "x",
                                                  "3000"};
    const std::vector<std::string> catalogueRun = {"--catalogue", "--seed", "3", "--format", "krn,cart",
                                                   "../433.eq0", "../219071.eq1", "../2015RN35.eq0",
                                                   "out", "400"};
    for (const long limit : {1000L, 150017L, 333333L}) {
        SCOPED_TRACE(limit);
        const RunOutcome arguments = ExpectSameForEveryCount(argumentRun, limit);
        EXPECT_EQ(arguments.status, 1);
        EXPECT_NE(arguments.err.find("hold the first "), std::string::npos) << arguments.err;
        const RunOutcome catalogue = ExpectSameForEveryCount(catalogueRun, limit / 2);
        EXPECT_EQ(catalogue.status, 1) << catalogue.err;
    }
}

}  // namespace
