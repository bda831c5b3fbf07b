// The files a run from the command line creates, under hostile file
// systems: a FIFO or a symbolic link planted at an output's name, a
// file-size limit that cuts a write inside a row, and SIGKILL part way.
// A final name on disk always holds a whole file; every file of a run
// ends at the same record; nothing outside the output folder is touched.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/pty_process.hpp"
#include "support/run_process.hpp"
#include "support/whole_file.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kExe = ORBCLONE_EXE;
const std::string kTestData = ORBCLONE_TEST_DATA_DIR;
const std::string kPrecious = "another user's file\n";

bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// The lines of a table ("\n" ends each); empty when its last line is cut.
std::vector<std::string> TableLines(const std::string& bytes) {
    std::vector<std::string> lines;
    if (!bytes.empty() && !bytes.ends_with("\n")) {
        return {};
    }
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The whole four-line records of a clone file, -1 when it is not whole.
long WholeKrnRecords(const std::string& bytes) {
    const std::vector<std::string> lines = CrLfLines(bytes);
    if (bytes.empty() || !bytes.ends_with("\r\n") || (lines.size() - 1) % 4 != 0) {
        return -1;
    }
    return static_cast<long>((lines.size() - 1) / 4);
}

// The designations a catalogue manifest lists as written, in order.
std::vector<std::string> WrittenDesignations(const std::string& manifest) {
    static const std::regex kWritten("\"designation\": \"([^\"]*)\"[^}]*\"clones\": ");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(manifest.begin(), manifest.end(), kWritten); it != std::sregex_iterator();
         ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

struct OutputsTest : ::testing::Test {
    std::string dir;  // the test's own directory
    PtyProcess pty;   // the program, when started to be killed
    void SetUp() override {
        dir = MakeTempDirectory();
        fs::copy_file(kTestData + "/orbits/433.eq0", Path("433.eq0"));
        fs::copy_file(kTestData + "/orbits/219071.eq1", Path("219071.eq1"));
        fs::copy_file(kTestData + "/orbits/2015RN35.eq0", Path("2015RN35.eq0"));
        fs::copy_file(kTestData + "/orbits-labelled/three-records.oel", Path("three.oel"));
    }
    void TearDown() override {
        StopPty(pty);
        RemoveTree(dir);
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    // The program without a terminal in the test's directory; a run that
    // hangs is killed after 20 s (and then has status -1).
    ProcessResult Run(const std::vector<std::string>& args, long fileSizeLimit = -1) const {
        std::vector<std::string> argv = {kExe};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.directory = dir;
        options.captureError = true;
        options.fileSizeLimit = fileSizeLimit;
        options.timeoutSeconds = 20;
        return RunCommandWithoutTerminal(argv, options);
    }

    // Empties the output folder out and the folder outside beside it,
    // then puts a file to be protected at outside/victim.
    void FreshFolders() const {
        for (const char* folder : {"out", "outside"}) {
            fs::remove_all(Path(folder));
            fs::create_directory(Path(folder));
        }
        WriteFileBytes(Path("outside/victim"), kPrecious);
    }

    // The names in folder that are not temporaries, and the temporaries.
    void Names(const std::string& folder, std::vector<std::string>& finals, std::vector<std::string>& temporaries) {
        static const std::regex kTemporary("\\..+\\.[0-9a-z]{6}\\.tmp");
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            (std::regex_match(name, kTemporary) ? temporaries : finals).push_back(name);
        }
    }
};

// What is planted at an output's name, and the run that meets it.
struct PlantCase {
    const char* what;
    std::vector<std::string> args;  // OUTDIR (or NAME's folder) is out
    std::string name;               // the output's path, planted there
    bool catalogue;
};

std::vector<PlantCase> PlantCases() {
    const std::vector<std::string> argumentRun = {"--seed", "1", "--format", "krn,cart,com", "433.eq0", "out/x", "20"};
    const std::vector<std::string> catalogueRun = {"--catalogue", "--seed", "1", "--format", "krn,cart,com",
                                                   "433.eq0",     "out",    "20"};
    return {
        {"argument clone file", argumentRun, "out/x.KRN", false},
        {"argument Cartesian table", argumentRun, "out/x.cart.csv", false},
        {"argument cometary table", argumentRun, "out/x.com.csv", false},
        {"argument companion", argumentRun, "out/x.clones.csv", false},
        {"argument manifest", argumentRun, "out/x.json", false},
        {"argument without --format", {"--seed", "1", "433.eq0", "out/x", "20"}, "out/x.KRN", false},
        {"catalogue clone file", catalogueRun, "out/433.KRN", true},
        {"catalogue Cartesian table", catalogueRun, "out/catalogue-1-of-1.cart.csv", true},
        {"catalogue cometary table", catalogueRun, "out/catalogue-1-of-1.com.csv", true},
        {"catalogue manifest's part", catalogueRun, "out/manifest-1-of-1.json.part", true},
        {"catalogue manifest", catalogueRun, "out/manifest-1-of-1.json", true},
    };
}

TEST_F(OutputsTest, AFifoAtAnOutputsNameIsRefusedAtOnce) {
    // Without a reader a FIFO would stop the run for ever in its open;
    // with the refusal the run ends at once, naming the file, and nothing
    // is written into the FIFO.
    for (const PlantCase& c : PlantCases()) {
        SCOPED_TRACE(c.what);
        FreshFolders();
        ASSERT_EQ(mkfifo(Path(c.name).c_str(), 0644), 0);
        const ProcessResult run = Run(c.args);
        ASSERT_EQ(run.signal, 0) << "the run hung on the FIFO";
        EXPECT_EQ(run.exitStatus, 1) << run.error;
        EXPECT_TRUE(Contains(run.error, "Cannot write " + c.name + ": not a regular file")) << run.error;
        struct stat st{};
        ASSERT_EQ(lstat(Path(c.name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        // A clone file refused in catalogue mode fails its record only.
        if (c.catalogue && c.name == "out/433.KRN") {
            EXPECT_TRUE(fs::exists(Path("out/manifest-1-of-1.json")));
        }
    }
}

TEST_F(OutputsTest, ALinkAtAnOutputsNameIsRefusedAndItsTargetKept) {
    // A symbolic link planted at an output's name, to a file outside the
    // output folder or to nothing: refused, the target untouched, nothing
    // created through the link.
    for (const bool dangling : {false, true}) {
        for (const PlantCase& c : PlantCases()) {
            SCOPED_TRACE(std::string(c.what) + (dangling ? ", dangling" : ""));
            FreshFolders();
            fs::create_symlink(dangling ? "../outside/absent" : "../outside/victim", Path(c.name));
            const ProcessResult run = Run(c.args);
            ASSERT_EQ(run.signal, 0);
            EXPECT_EQ(run.exitStatus, 1) << run.error;
            EXPECT_TRUE(Contains(run.error, "Cannot write " + c.name + ": it is a symbolic link")) << run.error;
            EXPECT_EQ(ReadFileBytes(Path("outside/victim")), kPrecious);
            EXPECT_FALSE(fs::exists(Path("outside/absent")));
            EXPECT_TRUE(fs::is_symlink(Path(c.name)));
        }
    }
}

TEST_F(OutputsTest, AFileSizeLimitCutsEveryFileOfARunAtTheSameRecord) {
    // The limits fall inside rows and records of every file (a table's
    // rows take some 60 to 150 bytes, a record some 200); each file is
    // named, whole, and holds the first k records of the run without the
    // limit, the same k in every file.
    const std::vector<std::string> args = {"--seed", "1", "--format", "krn,cart,com", "433.eq0"};
    fs::create_directory(Path("full"));
    ASSERT_EQ(Run({"--seed", "1", "--format", "krn,cart,com", "433.eq0", "full/x", "3000"}).exitStatus, 0);
    const std::vector<std::string> files = {"x.KRN", "x.cart.csv", "x.com.csv", "x.phys.csv", "x.clones.csv"};
    for (const long limit : {1000L, 70001L, 150017L, 333333L}) {
        SCOPED_TRACE(limit);
        FreshFolders();
        const ProcessResult run = Run({"--seed", "1", "--format", "krn,cart,com", "433.eq0", "out/x", "3000"}, limit);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_FALSE(fs::exists(Path("out/x.json")));
        const long records = WholeKrnRecords(ReadFileBytes(Path("out/x.KRN")));
        ASSERT_GE(records, 0);
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            const std::string bytes = ReadFileBytes(Path("out/" + file));
            const std::string full = ReadFileBytes(Path("full/" + file));
            EXPECT_LE(static_cast<long>(bytes.size()), limit);
            EXPECT_TRUE(full.starts_with(bytes));
            if (file != "x.KRN") {
                EXPECT_EQ(static_cast<long>(TableLines(bytes).size()), records + 1);
            }
        }
        EXPECT_TRUE(Contains(run.error, "; out/x.KRN, out/x.cart.csv, out/x.com.csv, out/x.phys.csv and "
                                        "out/x.clones.csv hold the first " + std::to_string(records) +
                                        " of their 3001 records\n"))
            << run.error;
        EXPECT_TRUE(run.error.starts_with("Cannot write out/x.")) << run.error;
        EXPECT_TRUE(Contains(run.error, std::strerror(EFBIG))) << run.error;
        std::vector<std::string> finals, temporaries;
        Names(Path("out"), finals, temporaries);
        EXPECT_TRUE(temporaries.empty());
    }
}

TEST_F(OutputsTest, ACatalogueCutByAFileSizeLimitListsExactlyTheRowsItsTablesHold) {
    // Six records of 401 clones; the limit cuts a clone file, or a table
    // inside a row.  The tables hold the rows of the records the manifest
    // lists as written, every row whole, and no row of a failed record.
    const std::vector<std::string> sources = {"433.eq0", "219071.eq1", "2015RN35.eq0", "three.oel"};
    for (const long limit : {50000L, 120001L, 250007L}) {
        SCOPED_TRACE(limit);
        FreshFolders();
        std::vector<std::string> args = {"--catalogue", "--seed", "3", "--format", "krn,cart,com"};
        args.insert(args.end(), sources.begin(), sources.end());
        args.insert(args.end(), {"out", "400"});
        const ProcessResult run = Run(args, limit);
        EXPECT_EQ(run.exitStatus, 1) << run.error;
        EXPECT_TRUE(Contains(run.error, std::strerror(EFBIG))) << run.error;
        const std::string manifestName =
            fs::exists(Path("out/manifest-1-of-1.json")) ? "out/manifest-1-of-1.json" : "out/manifest-1-of-1.interrupted.json";
        const std::vector<std::string> written = WrittenDesignations(ReadFileBytes(Path(manifestName)));
        for (const char* table : {"out/catalogue-1-of-1.cart.csv", "out/catalogue-1-of-1.com.csv"}) {
            SCOPED_TRACE(table);
            const std::vector<std::string> lines = TableLines(ReadFileBytes(Path(table)));
            ASSERT_EQ(lines.size(), 1 + 401 * written.size());
            for (std::size_t i = 0; i < written.size(); ++i) {
                for (std::size_t k = 0; k <= 400; ++k) {
                    const std::string& row = lines[1 + 401 * i + k];
                    ASSERT_TRUE(row.starts_with(written[i] + "_" + std::to_string(k) + ",")) << row;
                }
            }
        }
        // Every clone file named is whole, and listed.
        std::vector<std::string> finals, temporaries;
        Names(Path("out"), finals, temporaries);
        EXPECT_TRUE(temporaries.empty());
        for (const std::string& name : finals) {
            if (name.ends_with(".KRN")) {
                EXPECT_EQ(WholeKrnRecords(ReadFileBytes(Path("out/" + name))), 401) << name;
                EXPECT_NE(std::find(written.begin(), written.end(), name.substr(0, name.size() - 4)), written.end());
            }
        }
    }
}

TEST_F(OutputsTest, AfterSigkillNoFinalNameHoldsAPartialFile) {
    // Killed part way, a run leaves its bytes only under temporaries
    // (".NAME.XXXXXX.tmp"): an earlier run's files keep their names and
    // bytes, a name not written before stays absent.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string watched;               // the file whose temporary grows
        std::vector<std::string> earlier;  // names an earlier whole run left
    };
    const std::vector<Case> cases = {
        {"argument mode", {"--seed", "1", "--format", "krn,cart", "433.eq0", "out/x", "3000000"}, "x.KRN",
         {"x.KRN", "x.cart.csv", "x.clones.csv", "x.json"}},
        {"argument mode without --format", {"--seed", "1", "433.eq0", "out/y", "3000000"}, "y.KRN", {}},
        {"catalogue mode",
         {"--catalogue", "--seed", "1", "--format", "krn,cart", "2015RN35.eq0", "433.eq0", "out", "3000000"},
         "2015RN35.KRN", {"2015RN35.KRN", "433.KRN", "catalogue-1-of-1.cart.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StopPty(pty);
        pty = PtyProcess();
        FreshFolders();
        // The earlier run, when there is one: small and whole.
        if (!c.earlier.empty()) {
            std::vector<std::string> small = c.args;
            small.back() = "3";
            ASSERT_EQ(Run(small).exitStatus, 0);
        }
        std::vector<std::string> before;
        for (const std::string& name : c.earlier) {
            before.push_back(ReadFileBytes(Path("out/" + name)));
        }
        std::vector<std::string> argv = {kExe};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        PtyOptions options;
        options.directory = dir;
        options.fileSizeLimit = 64L << 20;
        options.stdoutPath = Path("stdout.txt");
        options.stderrPath = Path("stderr.txt");
        ASSERT_TRUE(StartCommandOnPty(argv, options, pty));
        ASSERT_TRUE(WaitTemporarySize(pty, Path("out"), c.watched, 300000));
        kill(pty.pid, SIGKILL);
        int status = 0;
        ASSERT_TRUE(WaitEnd(pty, &status));
        ASSERT_TRUE(WIFSIGNALED(status));
        for (std::size_t i = 0; i < c.earlier.size(); ++i) {
            EXPECT_EQ(ReadFileBytes(Path("out/" + c.earlier[i])), before[i]) << c.earlier[i];
        }
        std::vector<std::string> finals, temporaries;
        Names(Path("out"), finals, temporaries);
        EXPECT_FALSE(temporaries.empty());
        for (const std::string& name : finals) {
            if (name.ends_with(".KRN")) {
                EXPECT_EQ(WholeKrnRecords(ReadFileBytes(Path("out/" + name))), 4) << name;
            }
        }
        if (c.earlier.empty()) {
            EXPECT_TRUE(finals.empty()) << finals.front();
        }
        // The catalogue's manifest: an earlier run's goes when the shard
        // starts again; the killed run's never took a name.
        if (c.args.front() == "--catalogue") {
            EXPECT_FALSE(fs::exists(Path("out/manifest-1-of-1.json")));
        }
    }
}

TEST_F(OutputsTest, AStopCutsEveryFileBackToTheSameRecordAndNamesThem) {
    // SIGTERM or Ctrl+C part way, on one thread or four: every file is
    // named, whole, at the same record, and standard error names them all.
    struct Case {
        int signal;
        int status;
        const char* threads;
    };
    for (const Case c : {Case{SIGTERM, 143, "1"}, Case{SIGINT, 130, "4"}, Case{SIGTERM, 143, "4"}}) {
        SCOPED_TRACE(testing::Message() << "signal " << c.signal << ", --threads " << c.threads);
        StopPty(pty);
        pty = PtyProcess();
        PtyOptions options;
        options.directory = dir;
        options.fileSizeLimit = 64L << 20;
        options.stdoutPath = Path("stdout.txt");
        options.stderrPath = Path("stderr.txt");
        fs::remove_all(Path("out"));
        fs::create_directory(Path("out"));
        ASSERT_TRUE(StartCommandOnPty({kExe, "--threads", c.threads, "--seed", "1", "--format", "krn,com", "433.eq0",
                                       "out/x", "3000000"},
                                      options, pty));
        ASSERT_TRUE(WaitTemporarySize(pty, Path("out"), "x.KRN", 300000));
        kill(pty.pid, c.signal);
        int status = 0;
        ASSERT_TRUE(WaitEnd(pty, &status));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const long records = WholeKrnRecords(ReadFileBytes(Path("out/x.KRN")));
        ASSERT_GT(records, 0);
        for (const char* table : {"out/x.com.csv", "out/x.phys.csv", "out/x.clones.csv"}) {
            EXPECT_EQ(static_cast<long>(TableLines(ReadFileBytes(Path(table))).size()), records + 1) << table;
        }
        EXPECT_EQ(ReadFileBytes(Path("stderr.txt")), "Interrupted: out/x.KRN, out/x.com.csv, out/x.phys.csv and "
                                                      "out/x.clones.csv hold the first " + std::to_string(records) +
                                                      " of their 3000001 records\n");
        EXPECT_FALSE(fs::exists(Path("out/x.json")));
    }
}

TEST_F(OutputsTest, AFileHeldByAnotherRunIsNamedAndLeftWhole) {
    // Another run holds an earlier file at one of the names (locked as
    // the program locks it): this run says so, writes no name, and leaves
    // no temporary behind.
    for (const char* held : {"out/x.KRN", "out/x.cart.csv", "out/x.json"}) {
        SCOPED_TRACE(held);
        FreshFolders();
        WriteFileBytes(Path(held), kPrecious);
        const int fd = open(Path(held).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        const ProcessResult run = Run({"--seed", "1", "--format", "krn,cart", "433.eq0", "out/x", "20"});
        close(fd);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_TRUE(Contains(run.error, std::string("Cannot write ") + held + ": in use by another run"))
            << run.error;
        EXPECT_EQ(ReadFileBytes(Path(held)), kPrecious);
        std::vector<std::string> finals, temporaries;
        Names(Path("out"), finals, temporaries);
        EXPECT_TRUE(temporaries.empty());
        EXPECT_EQ(finals.size(), 1u);
    }
}

TEST_F(OutputsTest, AStopEndsTheWaitForAScratchFileHeldByAnotherRun) {
    // The wait for a scratch file that another run holds lasts up to ten
    // seconds; SIGTERM or Ctrl+C meanwhile ends the run at once, as a stop
    // (143, 130), with nothing written.
    struct Case {
        int signal;
        int status;
    };
    for (const Case c : {Case{SIGTERM, 143}, Case{SIGINT, 130}}) {
        SCOPED_TRACE(strsignal(c.signal));
        StopPty(pty);
        pty = PtyProcess();
        FreshFolders();
        WriteFileBytes(Path("COVAR.DAT"), "held by another run\r\n");
        const int fd = open(Path("COVAR.DAT").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        PtyOptions options;
        options.directory = dir;
        options.stdoutPath = Path("stdout.txt");
        options.stderrPath = Path("stderr.txt");
        ASSERT_TRUE(StartCommandOnPty({kExe, "--seed", "1", "433.eq0", "out/x", "5"}, options, pty));
        // Half a second in, the run is in its wait (it reaches it in a few
        // milliseconds; the wait lasts ten seconds).
        usleep(500000);
        kill(pty.pid, c.signal);
        int status = 0;
        ASSERT_TRUE(WaitEnd(pty, &status, 3000)) << "the wait went on after the signal";
        close(fd);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(ReadFileBytes(Path("stderr.txt")), "Interrupted: no clone file written\n");
        EXPECT_FALSE(fs::exists(Path("out/x.KRN")));
        EXPECT_EQ(ReadFileBytes(Path("COVAR.DAT")), "held by another run\r\n");
    }
}

}  // namespace
