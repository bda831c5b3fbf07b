// Runs from the command line on both builds: the Linux program and the
// Windows program under Wine, both without a console, given the same
// arguments in folders of their own.  The files each run leaves, standard
// output (but for the folder in the closing message), standard error and
// the exit status must be the same; where the system's reason for a
// failure is shown, only the text before it.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_process.hpp"
#include "wine_run.hpp"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    std::map<std::string, std::string> files;  // every file of the folder, by name
};

// Runs command in a fresh folder holding 433.eq0 and 219071.eq1, with
// input on standard input.
Outcome RunIn(const std::vector<std::string>& command, const std::string& input = {}) {
    const std::string dir = MakeTempDirectory();
    const fs::path data = fs::path(ORBCLONE_TEST_DATA_DIR) / "orbits";
    fs::copy_file(data / "433.eq0", dir + "/433.eq0");
    fs::copy_file(data / "433.eq0", dir + "/\xce\xb1\xce\xb2.eq0");  // αβ.eq0
    fs::copy_file(data / "219071.eq1", dir + "/219071.eq1");
    ProcessOptions options;
    options.directory = dir;
    options.input = input;
    options.captureError = true;
    const ProcessResult run = RunCommandWithoutTerminal(command, options);
    Outcome outcome;
    outcome.status = run.signal == 0 ? run.exitStatus : -1;
    outcome.err = run.error;
    // The folder as each system spells it.
    outcome.out = run.output;
    for (const std::string& spelled : {WindowsPathOf(dir), dir}) {
        for (std::size_t at = outcome.out.find(spelled); at != std::string::npos; at = outcome.out.find(spelled, at)) {
            outcome.out.replace(at, spelled.size(), "<dir>");
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        outcome.files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    }
    RemoveTree(dir);
    return outcome;
}

TEST(WineArguments, BothBuildsRunFromTheCommandLineAlike) {
    const std::string windowsProgram = WindowsProgram("orbclone");
    ASSERT_TRUE(WindowsProgramReady(windowsProgram));
    struct Case {
        std::vector<std::string> args;
        std::string input;       // for the dialog without a console
        std::string untilReason; // compare standard error only up to here, or all
    };
    const std::vector<Case> cases = {
        {{"--clock", "12:34:56.789", "433.eq0", "eros", "3000"}, "", ""},
        {{"--seed", "4611686014132420608", "219071.eq1", "s", "500"}, "", ""},
        {{"--seed", "77"}, "433.eq0\ndialog\n200\n", ""},
        {{"--clock=00:00:00.000"}, "219071.eq1\nmidnight\n200\n", ""},
        {{"433.eq0", "zero", "0"}, "", ""},
        // UTF-8 names: the orbit file found, the clone file named and its
        // designation bytes as on Linux.
        {{"--seed", "4", "\xce\xb1\xce\xb2.eq0", "\xc3\x89ros out", "3"}, "", ""},
        {{"--seed", "4", "\xce\xb1\xce\xb2.eq0", "ab\xc3\xa9", "3"}, "", ""},
        {{"missing.eq0", "out", "5"}, "", "Cannot read missing.eq0: "},
        {{"433.eq0", "nofolder/x", "5"}, "", "Cannot write nofolder/x.KRN: "},
        {{"433.eq0", "out", "1e4"}, "", ""},
        {{"--seed", "0", "433.eq0", "out", "5"}, "", ""},
        {{"--version"}, "", ""},
        {{"--help"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> linuxCommand = {ORBCLONE_EXE};
        linuxCommand.insert(linuxCommand.end(), c.args.begin(), c.args.end());
        const Outcome onLinux = RunIn(linuxCommand, c.input);
        Outcome onWindows = RunIn(UnderWine(windowsProgram, c.args), c.input);
        // Wine has been seen, once in many runs, to lose the one short
        // write to standard error of a program that ends right after it;
        // a second run tells such a loss from a fault of the program.
        if (onWindows.err.empty() && !onLinux.err.empty()) {
            onWindows = RunIn(UnderWine(windowsProgram, c.args), c.input);
        }
        EXPECT_EQ(onWindows.status, onLinux.status);
        EXPECT_EQ(onWindows.out, onLinux.out);
        if (c.untilReason.empty()) {
            EXPECT_EQ(onWindows.err, onLinux.err);
        } else {
            EXPECT_EQ(onLinux.err.substr(0, c.untilReason.size()), c.untilReason) << onLinux.err;
            EXPECT_EQ(onWindows.err.substr(0, c.untilReason.size()), c.untilReason) << onWindows.err;
        }
        EXPECT_EQ(onWindows.files.size(), onLinux.files.size());
        for (const auto& [name, bytes] : onLinux.files) {
            const auto other = onWindows.files.find(name);
            ASSERT_NE(other, onWindows.files.end()) << name << " is missing from the Windows run";
            EXPECT_TRUE(other->second == bytes) << name << " differs";
        }
    }
}

}  // namespace
