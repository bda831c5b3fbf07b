// Whole runs against expected files: the clone file, COVAR.DAT, NORMAL.DAT
// and the console text of three real orbit files, 20 clones each, the
// clock at 12:34:56.789, through the dialog and from the command line with
// --clock, run in the test process on the stand-in console.
//
// The expected files in tests/data/golden were written by this program
// (orbclone_fixed_clock for the dialog, orbclone --clock for the command
// line, which wrote the same files) at commit 7412370, a build whose
// output the byte-identity checks of that time passed: Linux against the
// Windows build under Wine, --clock against the dialog, the formatting
// against its exact integer model.  They pin how the stages are put
// together, which the checks of each stage alone do not.  A change that
// makes this test fail has changed the program's output: find the cause;
// never write the files again from the changed program to make it pass.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/arguments.hpp"
#include "run/run_flow.hpp"
#include "support/console_capture.hpp"
#include "support/fixed_clock.hpp"
#include "support/scratch_test.hpp"
#include "support/whole_file.hpp"
#include "system/files.hpp"

namespace {

const std::string kData = ORBCLONE_TEST_DATA_DIR;

struct GoldenCase {
    std::string orbitFile;  // below tests/data
    std::string expected;   // the folder of its expected files, below tests/data/golden
};

const std::vector<GoldenCase> kCases = {
    {"orbits/433.eq0", "433"},
    {"orbits/219071.eq1", "219071"},
    {"orbits-labelled/99942.eq1", "99942"},
};

// The expected console text with the folder of the clone file put in
// place of @DIR@, as the system spells it.
std::string ExpectedConsole(const std::string& file) {
    std::string text = ReadFileBytes(file);
    const std::string mark = "@DIR@";
    if (const std::size_t at = text.find(mark); at != std::string::npos) {
        text.replace(at, mark.size(), DirectoryOf("golden.KRN"));
    }
    return text;
}

struct GoldenTest : ScratchDirectoryTest {
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        ClearConsoleCapture();
        SetFixedClock(12, 34, 56, 789);
    }

    // Copies the orbit file here; its name without folders.
    static std::string CopyOrbit(const GoldenCase& c) {
        const std::filesystem::path source = kData + "/" + c.orbitFile;
        const std::string name = source.filename().string();
        std::filesystem::copy_file(source, name, std::filesystem::copy_options::overwrite_existing);
        return name;
    }

    // The three files and the console text against the expected ones.
    static void ExpectGolden(const GoldenCase& c, const std::string& consoleFile) {
        const std::string dir = kData + "/golden/" + c.expected + "/";
        for (const char* file : {"golden.KRN", "COVAR.DAT", "NORMAL.DAT"}) {
            SCOPED_TRACE(file);
            const std::string expected = ReadFileBytes(dir + file);
            ASSERT_FALSE(expected.empty()) << "missing test data " << dir + file;
            EXPECT_EQ(ReadFileBytes(file), expected);
        }
        EXPECT_EQ(consoleCapture, ExpectedConsole(dir + consoleFile));
    }
};

TEST_F(GoldenTest, DialogWritesTheExpectedBytes) {
    for (const GoldenCase& c : kCases) {
        SCOPED_TRACE(c.orbitFile);
        const std::string name = CopyOrbit(c);
        ClearConsoleCapture();
        standIn.standardInput = name + "\ngolden\n20\n";
        EXPECT_EQ(RunFlow(), 0);
        ExpectGolden(c, "dialog.txt");
    }
}

TEST_F(GoldenTest, CommandLineWithClockWritesTheExpectedBytes) {
    for (const GoldenCase& c : kCases) {
        SCOPED_TRACE(c.orbitFile);
        const std::string name = CopyOrbit(c);
        const Arguments arguments = ParseArguments({"--clock", "12:34:56.789", name, "golden", "20"});
        ASSERT_EQ(arguments.action, Action::kScripted) << arguments.error;
        // The wall clock reads another time: --clock alone seeds.
        SetFixedClock(1, 2, 3, 4);
        ClearConsoleCapture();
        EXPECT_EQ(RunScripted(arguments), 0);
        ExpectGolden(c, "arguments.txt");
    }
}

}  // namespace
