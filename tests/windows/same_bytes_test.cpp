// The same bytes from both builds: the Linux program and the Windows
// program (under Wine), both with the clock fixed at 12:34:56.789 and both
// without a console (answers through a pipe, text to standard output),
// run on the same orbit file with the same answers in folders of their
// own.  Every file each run leaves behind (COVAR.DAT, NORMAL.DAT, the
// clone file), the console text and the exit status must be the same byte
// for byte.  The one difference allowed is the current directory in the
// closing message, which each system spells its own way: /tmp/x on Linux,
// Z:\tmp\x under Wine.
//
// The orbit files: every fixture of tests/data/orbits and
// tests/data/orbits-labelled, and generated ones:
// the fixed layout with n = 6 to 9 and either line end, labelled layouts
// (seven to nine parameters, and the older format without an LSP line), a
// covariance that cannot be factored, and counts that are negative, large,
// fractional or not numbers at all.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/real.hpp"
#include "support/orbit_fixture.hpp"
#include "support/run_process.hpp"
#include "wine_run.hpp"

namespace {

namespace fs = std::filesystem;

struct Case {
    std::string what;
    std::string orbitName;    // the orbit file's name in the run's folder
    std::string orbitBytes;
    std::string answers;      // the dialog's answers, one per line
};

// Every file of a folder, by name.
std::map<std::string, std::string> FilesIn(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    }
    return files;
}

// The Linux build run with linuxArguments in linuxDir, and the Windows
// program under Wine with windowsArguments in windowsDir.
std::pair<ProcessResult, ProcessResult> RunBoth(const std::string& linuxDir,
                                                const std::vector<std::string>& linuxArguments,
                                                const std::string& windowsDir, const std::string& windowsProgram,
                                                const std::vector<std::string>& windowsArguments) {
    std::vector<std::string> argv = {ORBCLONE_EXE};
    argv.insert(argv.end(), linuxArguments.begin(), linuxArguments.end());
    ProcessOptions options;
    options.directory = linuxDir;
    ProcessResult onLinux = RunCommandWithoutTerminal(argv, options);
    options.directory = windowsDir;
    return {std::move(onLinux), RunCommandWithoutTerminal(UnderWine(windowsProgram, windowsArguments), options)};
}

// Every file of the Linux run is a file of the Windows run with the same
// bytes, and the Windows run has no other.
void ExpectSameFiles(const std::map<std::string, std::string>& linuxFiles,
                     const std::map<std::string, std::string>& windowsFiles) {
    for (const auto& [name, bytes] : linuxFiles) {
        const auto other = windowsFiles.find(name);
        ASSERT_NE(other, windowsFiles.end()) << name << " is missing from the Windows run";
        EXPECT_TRUE(other->second == bytes) << name << " differs (" << bytes.size() << " bytes on Linux, "
                                            << other->second.size() << " under Wine)";
    }
    EXPECT_EQ(windowsFiles.size(), linuxFiles.size());
}

// The console text with the folder's name in the closing message put as
// <dir>.
std::string WithoutDirectory(std::string text, const std::string& dir) {
    for (std::size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at)) {
        text.replace(at, dir.size(), "<dir>");
    }
    return text;
}

// A correlated n x n covariance C = A * A^T, A lower triangular, with
// standard deviations about 1e-7 in a, 1e-6 in h, k, p, q, 1e-4 degrees in
// lambda and 1e-14 in the extra parameters.
ParamMatrix Covariance(int n) {
    const Real scale[10] = {0, 1e-7L, 1e-6L, 1e-6L, 1e-6L, 1e-6L, 1e-4L, 1e-14L, 1e-14L, 1e-14L};
    ParamMatrix A = MakeParamMatrix(n);
    for (int i = 1; i <= n; ++i) {
        A(i, i) = scale[i];
        for (int j = 1; j < i; ++j) {
            A(i, j) = scale[i] * 0.3L * ((i + 2 * j) % 3 == 0 ? -1.0L : 1.0L);
        }
    }
    ParamMatrix C = MakeParamMatrix(n);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            for (int m = 1; m <= n; ++m) {
                C(i, j) += A(i, m) * A(j, m);
            }
        }
    }
    return C;
}

OrbitFixture Orbit(int n) {
    OrbitFixture orbit;
    orbit.n = n;
    orbit.covariance = Covariance(n);
    orbit.normal = InverseOf(orbit.covariance);
    return orbit;
}

// The upper triangle of m as lines of three numbers after a label.
std::string Block(const std::string& label, const ParamMatrix& m, const std::string& end) {
    std::string text;
    int onLine = 0;
    for (int i = 1; i <= m.n; ++i) {
        for (int j = i; j <= m.n; ++j) {
            char number[64];
            std::snprintf(number, sizeof number, "%.18Le", m(i, j));
            text += (onLine == 0 ? " " + label + "  " : std::string("  ")) + number;
            if (++onLine == 3) {
                text += end;
                onLine = 0;
            }
        }
    }
    return onLine == 0 ? text : text + end;
}

// A labelled orbit file; without the LSP line (the older format) it holds
// six parameters.
std::string LabelledOrbitFile(const OrbitFixture& orbit, bool withLsp, const std::string& end) {
    std::string text = "format  = 'OEF2.0'       ! file format" + end +
                       "rectype = 'ML'           ! record type (1L/ML)" + end +
                       "refsys  = ECLM J2000     ! default reference system" + end + "END_OF_HEADER" + end +
                       "GENERATED" + end + "! Equinoctial elements" + end +
                       " EQU   2.5   0.1   0.05   0.02   0.03   100.0" + end + " MJD     59000.0 TDT" + end +
                       " MAG  15.300  0.150" + end;
    if (withLsp) {
        text += "! Non-grav parameters: model used, actual number in use, dimension" + end + " LSP   1  " +
                std::to_string(orbit.n - 6) + "    " + std::to_string(orbit.n) + end +
                " NGR   1.000000000E-12  2.000000000E-14" + end;
    }
    text += "! RMS    1.00000E-06" + end + "! EIG    1.00000E-06" + end + "! WEA    0.50000" + end;
    return text + Block("COV", orbit.covariance, end) + Block("NOR", orbit.normal, end);
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // 1. The real orbit files.
    const fs::path data = fs::path(ORBCLONE_TEST_DATA_DIR);
    std::vector<fs::path> files;
    for (const char* folder : {"orbits", "orbits-labelled"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(data / folder)) {
            if (entry.path().extension() != ".md") {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        cases.push_back({"fixture " + name, name, ReadFileBytes(file.string()), name + "\nclones\n40\n"});
    }
    // 2. The fixed layout, n = 6 to 9, with either line end.
    for (int n = 6; n <= 9; ++n) {
        for (const std::string end : {"\n", "\r\n"}) {
            cases.push_back({"fixed layout n = " + std::to_string(n) + (end == "\n" ? " LF" : " CR LF"),
                             "orbit.eq0", FixedLayoutOrbitFile(Orbit(n), end), "orbit.eq0\nfixed\n30\n"});
        }
    }
    // 3. Labelled layouts: seven to nine parameters, and the older format.
    for (int n = 7; n <= 9; ++n) {
        cases.push_back({"labelled n = " + std::to_string(n), "orbit.eq1", LabelledOrbitFile(Orbit(n), true, "\n"),
                         "orbit.eq1\nlabelled\n30\n"});
    }
    cases.push_back({"labelled, older format, CR LF", "orbit.eq1", LabelledOrbitFile(Orbit(6), false, "\r\n"),
                     "orbit.eq1\nolder\n30\n"});
    // 4. Covariances that cannot be factored: a negative variance, and a
    //    matrix of zeros.
    OrbitFixture negative = Orbit(6);
    negative.covariance(3, 3) = -negative.covariance(3, 3);
    cases.push_back({"negative variance", "orbit.eq0", FixedLayoutOrbitFile(negative), "orbit.eq0\nnone\n10\n"});
    OrbitFixture zeros = Orbit(7);
    zeros.covariance = MakeParamMatrix(7);
    cases.push_back({"zero covariance", "orbit.eq0", FixedLayoutOrbitFile(zeros), "orbit.eq0\nnone\n10\n"});
    // 5. Counts: negative, large, fractional (ties to even), not numbers;
    //    names not found before the right one, and three times.
    const std::string eros = ReadFileBytes((data / "orbits" / "433.eq0").string());
    const std::pair<const char*, const char*> counts[] = {
        {"-1", "count -1"},          {"-7", "count -7"},         {"-2147483648", "count -2^31"},
        {"0", "count 0"},            {"2.5", "count 2.5"},       {"3.5", "count 3.5"},
        {"abc", "count abc"},        {"", "empty count"},        {"10000", "count 10000"},
        {"1e3", "count 1e3"},        {"  17  ", "count with blanks"},
    };
    for (const auto& [count, what] : counts) {
        cases.push_back({what, "433.eq0", eros, std::string("433.eq0\ncount\n") + count + "\n"});
    }
    cases.push_back({"two names not found first", "433.eq0", eros, "nothing.eq0\n*.eq0\n433.eq0\nx.y\n5\n"});
    cases.push_back({"three names not found", "433.eq0", eros, "a\nb\nc\n"});
    return cases;
}

TEST(WineSameBytes, BothBuildsWriteTheSameFilesAndText) {
    const std::string windowsProgram = WindowsProgram("orbclone_fixed_clock");
    ASSERT_TRUE(WindowsProgramReady(windowsProgram));
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const std::string linuxDir = MakeTempDirectory();
        const std::string windowsDir = MakeTempDirectory();
        WriteFileBytes(linuxDir + "/" + c.orbitName, c.orbitBytes);
        WriteFileBytes(windowsDir + "/" + c.orbitName, c.orbitBytes);
        ProcessOptions options;
        options.input = c.answers;
        options.directory = linuxDir;
        const ProcessResult onLinux = RunWithoutTerminal(ORBCLONE_FIXED_CLOCK_EXE, options);
        options.directory = windowsDir;
        const ProcessResult onWindows = RunCommandWithoutTerminal(UnderWine(windowsProgram), options);

        EXPECT_EQ(onWindows.exitStatus, onLinux.exitStatus);
        EXPECT_EQ(WithoutDirectory(onWindows.output, WindowsPathOf(windowsDir)),
                  WithoutDirectory(onLinux.output, linuxDir));
        const std::map<std::string, std::string> linuxFiles = FilesIn(linuxDir);
        const std::map<std::string, std::string> windowsFiles = FilesIn(windowsDir);
        ExpectSameFiles(linuxFiles, windowsFiles);
        RemoveTree(linuxDir);
        RemoveTree(windowsDir);
    }
}

// The .exe needs only the DLLs doc/windows.md names, all parts of Windows.
TEST(WineBuild, NeedsOnlyTheDllsTheWindowsPageNames) {
    const std::string windowsProgram = WindowsProgram("orbclone");
    ASSERT_TRUE(fs::exists(windowsProgram));
    const ProcessResult dump =
        RunCommandWithoutTerminal({"/usr/bin/x86_64-w64-mingw32-objdump", "-p", windowsProgram}, ProcessOptions{});
    if (dump.exitStatus != 0) {
        GTEST_SKIP() << "x86_64-w64-mingw32-objdump (binutils-mingw-w64) is not installed";
    }
    std::set<std::string> dlls;
    std::istringstream lines(dump.output);
    for (std::string line; std::getline(lines, line);) {
        if (const std::size_t at = line.find("DLL Name: "); at != std::string::npos) {
            dlls.insert(line.substr(at + 10));
        }
    }
    EXPECT_EQ(dlls, (std::set<std::string>{"KERNEL32.dll", "bcrypt.dll", "msvcrt.dll"}));
    const std::string page = ReadFileBytes(std::string(ORBCLONE_SOURCE_DIR) + "/doc/windows.md");
    EXPECT_NE(page.find("KERNEL32.dll, msvcrt.dll and bcrypt.dll"), std::string::npos);
}

// --format from the command line: the clone file, every table (the
// companion too) and the manifest (whose digests cover them all) are the
// same bytes from both builds, for every real orbit file; and the Windows
// build on three threads (its workers' x87 control word, the blocks of a
// --clock run drawn in order) writes what the Linux build writes on one.
TEST(WineSameBytes, FormatsWriteTheSameTables) {
    const std::string windowsProgram = WindowsProgram("orbclone");
    ASSERT_TRUE(WindowsProgramReady(windowsProgram));
    const fs::path data = fs::path(ORBCLONE_TEST_DATA_DIR);
    struct FormatsRun {
        std::vector<std::string> seeding;
        const char* count;
        const char* windowsThreads;
    };
    const std::vector<FormatsRun> runs = {{{"--seed", "7"}, "300", "1"},
                                    {{"--seed", "7"}, "1300", "3"},
                                    {{"--clock", "01:02:03.456"}, "1300", "3"}};
    for (const char* file : {"orbits/433.eq0", "orbits/219071.eq1", "orbits/2015RN35.eq0", "orbits-labelled/99942.eq1"}) {
        for (const FormatsRun& run : runs) {
            SCOPED_TRACE(testing::Message() << file << ", " << run.seeding.front() << ", --threads "
                                            << run.windowsThreads);
            const std::string name = fs::path(file).filename().string();
            std::vector<std::string> arguments = run.seeding;
            arguments.insert(arguments.end(), {"--format", "krn,cart,com,kep", name, "clones", run.count});
            std::vector<std::string> windowsArguments = {"--threads", run.windowsThreads};
            windowsArguments.insert(windowsArguments.end(), arguments.begin(), arguments.end());
            arguments.insert(arguments.begin(), {"--threads", "1"});
            const std::string linuxDir = MakeTempDirectory();
            const std::string windowsDir = MakeTempDirectory();
            for (const std::string& dir : {linuxDir, windowsDir}) {
                fs::copy_file(data / file, fs::path(dir) / name);
            }
            const auto [onLinux, onWindows] =
                RunBoth(linuxDir, arguments, windowsDir, windowsProgram, windowsArguments);

            EXPECT_EQ(onLinux.exitStatus, 0);
            EXPECT_EQ(onWindows.exitStatus, 0);
            EXPECT_EQ(WithoutDirectory(onWindows.output, WindowsPathOf(windowsDir)),
                      WithoutDirectory(onLinux.output, linuxDir));
            const std::map<std::string, std::string> linuxFiles = FilesIn(linuxDir);
            const std::map<std::string, std::string> windowsFiles = FilesIn(windowsDir);
            EXPECT_EQ(linuxFiles.count("clones.json"), 1u);
            ExpectSameFiles(linuxFiles, windowsFiles);
            RemoveTree(linuxDir);
            RemoveTree(windowsDir);
        }
    }
}

// A catalogue whose records run on three threads in the Windows build
// (its workers of the records and of a larger record's clones, each
// taking the x87 control word) writes the files, tables and manifest the
// Linux build writes on one; so do the line of variations and a widened
// cloud, with each record's companion.
TEST(WineSameBytes, ACatalogueOnThreadsWritesTheSameFiles) {
    const std::string windowsProgram = WindowsProgram("orbclone");
    ASSERT_TRUE(WindowsProgramReady(windowsProgram));
    const fs::path data = fs::path(ORBCLONE_TEST_DATA_DIR);
    const std::vector<std::vector<std::string>> samplers = {
        {"--seed", "9"}, {"--seed", "9", "--widen", "2"}, {"--method", "lov"}};
    for (const std::vector<std::string>& sampler : samplers) {
        for (const char* count : {"600", "2500"}) {
            SCOPED_TRACE(testing::PrintToString(sampler) + " " + count);
            std::vector<std::string> arguments = {"--catalogue"};
            arguments.insert(arguments.end(), sampler.begin(), sampler.end());
            arguments.insert(arguments.end(),
                             {"--format", "krn,cart", "433.eq0", "three.oel", "219071.eq1", "out", count});
            const std::string linuxDir = MakeTempDirectory();
            const std::string windowsDir = MakeTempDirectory();
            for (const std::string& dir : {linuxDir, windowsDir}) {
                fs::copy_file(data / "orbits/433.eq0", fs::path(dir) / "433.eq0");
                fs::copy_file(data / "orbits/219071.eq1", fs::path(dir) / "219071.eq1");
                fs::copy_file(data / "orbits-labelled/three-records.oel", fs::path(dir) / "three.oel");
        }
        std::vector<std::string> linuxArguments = {"--threads", "1"};
        linuxArguments.insert(linuxArguments.end(), arguments.begin(), arguments.end());
        std::vector<std::string> windowsArguments = {"--threads", "3"};
        windowsArguments.insert(windowsArguments.end(), arguments.begin(), arguments.end());
        const auto [onLinux, onWindows] =
            RunBoth(linuxDir, linuxArguments, windowsDir, windowsProgram, windowsArguments);
        EXPECT_EQ(onLinux.exitStatus, 0);
        EXPECT_EQ(onWindows.exitStatus, 0);
        EXPECT_EQ(onWindows.output, onLinux.output);
        const std::map<std::string, std::string> linuxFiles = FilesIn(linuxDir + "/out");
        const std::map<std::string, std::string> windowsFiles = FilesIn(windowsDir + "/out");
        EXPECT_EQ(linuxFiles.count("manifest-1-of-1.json"), 1u);
        ExpectSameFiles(linuxFiles, windowsFiles);
        EXPECT_EQ(linuxFiles.count("433.clones.csv"), &sampler == &samplers.front() ? 0u : 1u);
        RemoveTree(linuxDir);
        RemoveTree(windowsDir);
        }
    }
}

TEST(WineSameBytes, FilesThatCannotBeWrittenEndTheRunAlike) {
    // A scratch file in the place of a directory, and a clone file in a
    // folder that does not exist: both builds name the file, give the
    // system's reason (in each system's words) and end with status 1.
    const std::string windowsProgram = WindowsProgram("orbclone_fixed_clock");
    ASSERT_TRUE(WindowsProgramReady(windowsProgram));
    const std::string eros =
        ReadFileBytes((fs::path(ORBCLONE_TEST_DATA_DIR) / "orbits" / "433.eq0").string());
    struct Failure {
        const char* directory;  // made in the run's folder first, or empty
        const char* answers;
        const char* message;    // the text up to the system's reason
    };
    const Failure failures[] = {
        {"NORMAL.DAT", "433.eq0\nx\n5\n", "Cannot write NORMAL.DAT: "},
        {"", "433.eq0\nnofolder/x\n5\n", "Cannot write nofolder/x.KRN: "},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.message);
        ProcessResult results[2];
        std::string dirs[2];
        for (int build = 0; build < 2; ++build) {
            dirs[build] = MakeTempDirectory();
            WriteFileBytes(dirs[build] + "/433.eq0", eros);
            if (*f.directory != '\0') {
                fs::create_directory(dirs[build] + "/" + f.directory);
            }
            ProcessOptions options;
            options.input = f.answers;
            options.directory = dirs[build];
            results[build] = build == 0 ? RunWithoutTerminal(ORBCLONE_FIXED_CLOCK_EXE, options)
                                        : RunCommandWithoutTerminal(UnderWine(windowsProgram), options);
        }
        for (int build = 0; build < 2; ++build) {
            SCOPED_TRACE(build == 0 ? "Linux" : "Windows");
            EXPECT_EQ(results[build].exitStatus, 1);
            EXPECT_NE(results[build].output.find(f.message), std::string::npos) << results[build].output;
            RemoveTree(dirs[build]);
        }
        const std::size_t start = results[0].output.find(f.message);
        EXPECT_EQ(results[1].output.substr(0, start), results[0].output.substr(0, start));
    }
}

}  // namespace
