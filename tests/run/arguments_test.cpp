// The command line: what each form asks for, and every way it is refused.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "run/arguments.hpp"

namespace {

using Args = std::vector<std::string>;

// Options may stand before, between or after the plain arguments, and the rows mix these orders. A
// "--" ends the options, so "--help" after it is an orbit file name, while a lone "-" is a plain
// argument even without it. Help and version requests win over what would otherwise be refused:
// "--help" is followed by an unknown option, and "--version" comes with one plain argument where a
// run needs three.
TEST(ArgumentsTest, FormsThatAreAccepted) {
    struct Case {
        Args args;
        Action action;
        SeedKind seed;
        // Both stay empty unless the action is a scripted run: the row "a", "--version" expects no
        // orbit file name although "a" was given.
        std::string orbit, name;
        // Read in decimal whatever the leading zeros, so "007" gives 7. The largest accepted
        // value, 2147483647, is the top of a signed 32-bit integer; the refusals below begin one
        // higher.
        std::int32_t count;
    };
    const std::vector<Case> cases = {
        {{}, Action::kDialog, SeedKind::kWallClock, "", "", 0},
        {{"--seed", "7"}, Action::kDialog, SeedKind::kNumber, "", "", 0},
        {{"--clock=01:02:03.004"}, Action::kDialog, SeedKind::kClockGiven, "", "", 0},
        {{"433.eq0", "eros", "1000"}, Action::kScripted, SeedKind::kWallClock, "433.eq0", "eros", 1000},
        {{"433.eq0", "--seed=9", "eros", "0"}, Action::kScripted, SeedKind::kNumber, "433.eq0", "eros", 0},
        {{"a", "b", "2147483647", "--clock", "23:59:59.999"}, Action::kScripted, SeedKind::kClockGiven,
         "a", "b", 2147483647},
        {{"--", "-orbit", "-", "007"}, Action::kScripted, SeedKind::kWallClock, "-orbit", "-", 7},
        {{"-", "x", "1"}, Action::kScripted, SeedKind::kWallClock, "-", "x", 1},
        {{"--help", "--bogus"}, Action::kHelp, SeedKind::kWallClock, "", "", 0},
        {{"a", "--version"}, Action::kVersion, SeedKind::kWallClock, "", "", 0},
        {{"--", "--help", "b", "1"}, Action::kScripted, SeedKind::kWallClock, "--help", "b", 1},
    };
    for (const Case& c : cases) {
        // Names the failing row by its arguments, since the checks below are the same source lines
        // for each row.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Arguments a = ParseArguments(c.args);
        EXPECT_EQ(a.action, c.action) << a.error;
        EXPECT_EQ(a.seeding.kind, c.seed);
        EXPECT_EQ(a.orbitFileName, c.orbit);
        EXPECT_EQ(a.name, c.name);
        // 0 is also a count a run may ask for, as in the "--seed=9" row, so the action and not the
        // count tells a scripted run from the dialog.
        EXPECT_EQ(a.count, c.count);
    }
}

// --no-scratch takes no value and belongs to a run from the command line.
TEST(ArgumentsTest, NoScratchOption) {
    EXPECT_TRUE(ParseArguments({"a", "b", "1"}).scratch);
    // The flag is put in the middle on purpose: had it swallowed the argument after it, "b" would
    // be lost as the name and only two plain arguments would remain.
    const Arguments without = ParseArguments({"a", "--no-scratch", "b", "1"});
    ASSERT_EQ(without.action, Action::kScripted) << without.error;
    EXPECT_FALSE(without.scratch);
    EXPECT_EQ(without.name, "b");
    // Without plain arguments the line would ask for the dialog, where this option is refused
    // rather than ignored.
    EXPECT_EQ(ParseArguments({"--no-scratch"}).error, "--no-scratch needs ORBIT_FILE NAME COUNT");
    // A repeated flag is refused even though the second one changes nothing.
    EXPECT_EQ(ParseArguments({"--no-scratch", "--no-scratch", "a", "b", "1"}).error, "--no-scratch given twice");
}

// --threads N from 1 to 1024; without it 0, for the processors the run
// may use.
TEST(ArgumentsTest, ThreadsOption) {
    // 0 can stand for "not given" because a given value must be at least 1; "--threads 0" is among
    // the refused lines.
    EXPECT_EQ(ParseArguments({"a", "b", "1"}).threads, 0);
    EXPECT_EQ(ParseArguments({"a", "b", "1", "--threads", "1"}).threads, 1);
    EXPECT_EQ(ParseArguments({"--threads=1024", "a", "b", "1"}).threads, 1024);
    // A leading zero does not make the number octal, in which "08" would be invalid. This line
    // gives --method and no COUNT, and only the thread number is checked.
    EXPECT_EQ(ParseArguments({"--threads", "08", "--method", "sigma", "a", "b"}).threads, 8);
}

// --block: the block of an mpc_orb.json, for a run and for --check.
TEST(ArgumentsTest, BlockOption) {
    EXPECT_EQ(ParseArguments({"a", "b", "1"}).block, "");
    EXPECT_EQ(ParseArguments({"--block", "KEP", "a", "b", "1"}).block, "KEP");
    // With --check the plain arguments are two, without a COUNT.
    const Arguments check = ParseArguments({"--check", "--block=CAR", "a", "b"});
    ASSERT_EQ(check.action, Action::kCheck) << check.error;
    EXPECT_EQ(check.block, "CAR");
}

TEST(ArgumentsTest, OptionValues) {
    // The four parts differ from one another, so a swap of any two shows, and the leading zero of
    // "042" must give 42 milliseconds.
    const Arguments clock = ParseArguments({"--clock", "09:05:07.042"});
    EXPECT_EQ(clock.seeding.reading.hour, 9);
    EXPECT_EQ(clock.seeding.reading.minute, 5);
    EXPECT_EQ(clock.seeding.reading.second, 7);
    EXPECT_EQ(clock.seeding.reading.millisecond, 42);
    // --record's designation as given, blanks and "=" included.
    const Arguments record = ParseArguments({"--record=2015TF202_2=K15T02Z", "a", "b", "1"});
    ASSERT_EQ(record.action, Action::kScripted) << record.error;
    // Only the first "=" parts the option from its value; the second one belongs to the
    // designation.
    EXPECT_EQ(record.record, "2015TF202_2=K15T02Z");
    // The largest seed: 2^64 - 1.
    const Arguments largest = ParseArguments({"--seed", "18446744073709551615"});
    ASSERT_EQ(largest.action, Action::kDialog) << largest.error;
    EXPECT_EQ(largest.seeding.number, ~std::uint64_t{0});
}

// The empty command line is absent here because it asks for the dialog. Several rows sit one step
// outside a range whose end is accepted above: COUNT 2147483648, 1025 threads and seed 2^64.
TEST(ArgumentsTest, RefusedCommandLinesNameWhatIsWrong) {
    struct Case {
        Args args;
        // Kept to a piece, often the offending argument itself, so most of the wording can change
        // without touching the table.
        std::string named;  // a piece the error text must hold
    };
    const std::vector<Case> cases = {
        {{"a"}, "1 argument"},
        {{"a", "b"}, "2 arguments"},
        {{"a", "b", "1", "d"}, "4 arguments"},
        {{"a", "b", "10,000"}, "10,000"},
        {{"a", "b", "1e10"}, "1e10"},
        {{"a", "b", "abc"}, "abc"},
        {{"a", "b", ""}, "COUNT"},
        {{"a", "b", "+5"}, "+5"},
        {{"a", "b", " 5"}, " 5"},
        {{"a", "b", "2147483648"}, "2147483648"},
        {{"a", "b", "99999999999999999999999"}, "99999999999999999999999"},
        // A negative count is a count out of range, not an option.
        {{"a", "b", "-1"}, "COUNT must be a whole number from 0 to 2147483647 in decimal digits, not -1"},
        {{"-5", "a", "b"}, "COUNT must be a whole number from 0"},
        // A NAME that leaves no file name of its own.
        {{"a", "", "1"}, "NAME must end in a file name, not \"\""},
        {{"a", "x/", "1"}, "\"x/\""},
        {{"a", ".", "1"}, "\".\""},
        {{"a", "sub/..", "1"}, "\"sub/..\""},
        // A device name of Windows, with any extension, on every system.
        {{"a", "CON", "1"}, "NAME must not end in a device name"},
        {{"a", "sub/nul.tar", "1"}, "sub/nul.tar"},
        {{"a", "CONIN$", "1"}, "CONIN$"},
        {{"a", "conout$.x", "1"}, "conout$.x"},
        {{"a", "Com7", "1"}, "Com7"},
        {{"--bogus"}, "--bogus"},
        {{"-x", "a", "b", "1"}, "-x"},
        {{"--seed"}, "--seed needs a value"},
        {{"--clock"}, "--clock needs a value"},
        {{"--seed", "0"}, "0"},
        {{"--seed", "18446744073709551616"}, "18446744073709551616"},
        {{"--seed", "12x"}, "12x"},
        {{"--seed=", "a", "b", "1"}, "--seed"},
        {{"--clock", "24:00:00.000"}, "24:00:00.000"},
        {{"--clock", "12:60:00.000"}, "12:60:00.000"},
        {{"--clock", "12:00:60.000"}, "12:00:60.000"},
        {{"--clock", "12:00:00.1000"}, "12:00:00.1000"},
        {{"--clock", "1:02:03.004"}, "1:02:03.004"},
        {{"--clock", "01:02:03"}, "01:02:03"},
        {{"--clock", "01-02-03.004"}, "01-02-03.004"},
        {{"--seed", "1", "--clock", "01:02:03.004"}, "exclude"},
        {{"--seed", "1", "--seed", "2"}, "twice"},
        {{"--record", "433"}, "ORBIT_FILE NAME COUNT"},
        {{"--record=", "a", "b", "1"}, "designation"},
        {{"--record", "x", "--record", "y", "a", "b", "1"}, "twice"},
        // --threads: 1 to 1024 threads, and never the dialog.
        {{"--threads", "0", "a", "b", "1"}, "--threads needs a whole number from 1 to 1024, not 0"},
        {{"--threads", "-3", "a", "b", "1"}, "not -3"},
        {{"--threads", "four", "a", "b", "1"}, "not four"},
        {{"--threads", "1025", "a", "b", "1"}, "not 1025"},
        {{"--threads=", "a", "b", "1"}, "not "},
        {{"--threads", "2"}, "--threads needs ORBIT_FILE NAME COUNT"},
        // --block: CAR, COM or KEP as written, and never the dialog.
        {{"--block", "com", "a", "b", "1"}, "--block needs CAR, COM or KEP, not com"},
        {{"--block", "EQU", "a", "b", "1"}, "not EQU"},
        {{"--block", "CAR"}, "--block needs ORBIT_FILE NAME COUNT"},
        {{"--check", "--block", "CAR", "--seed", "4", "a", "b"}, "--check takes no other option but --block and --record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Arguments a = ParseArguments(c.args);
        EXPECT_EQ(a.action, Action::kUsageError);
        EXPECT_NE(a.error.find(c.named), std::string::npos) << a.error;
        // A refusal must fit on one line.
        EXPECT_EQ(a.error.find('\n'), std::string::npos) << a.error;
    }
}

// The scan both command-line forms share: options in the order given with
// their values, plain arguments apart, and the first fault; an unknown
// option is handed back for the caller's own wording.
TEST(ArgumentsTest, ScanSplitsOptionsFromPlainArguments) {
    static constexpr std::string_view kValued[] = {"--seed", "--shard"};
    static constexpr std::string_view kFlags[] = {"--catalogue"};
    // Expected split: "--shard=2/3" carries its own value, "--seed" takes the "5" after it, "-1"
    // counts as plain because it is a negative number, and the last "--seed" is plain because it
    // follows "--".
    const Args args = {"a", "--shard=2/3", "--catalogue", "-1", "--seed", "5", "--", "--seed"};
    const ScannedLine line = ScanCommandLine(args, kValued, kFlags);
    EXPECT_EQ(line.error, "");
    // Stops the test on a wrong size, since the lines below index the list.
    ASSERT_EQ(line.options.size(), 3u);
    EXPECT_EQ(line.options[0].name, "--shard");
    EXPECT_EQ(line.options[0].value, "2/3");
    EXPECT_EQ(line.options[1].name, "--catalogue");
    EXPECT_EQ(line.options[1].value, "");
    EXPECT_EQ(line.options[2].value, "5");
    // The "--" itself is dropped, and the plain arguments keep their order.
    EXPECT_EQ(line.plain, (Args{"a", "-1", "--seed"}));

    const std::vector<std::pair<Args, std::string>> faults = {
        {{"--clock", "1"}, "unknown option --clock"},
        {{"--catalogue=1"}, "--catalogue takes no value"},
        {{"a", "--seed"}, "--seed needs a value"},
        {{"--seed", "1", "--seed=2"}, "--seed given twice"},
    };
    for (const auto& [faulty, error] : faults) {
        SCOPED_TRACE(testing::PrintToString(faulty));
        const ScannedLine scanned = ScanCommandLine(faulty, kValued, kFlags);
        EXPECT_EQ(scanned.error, error);
        // The unknown name is filled for that one fault and empty for the others. The expected
        // "--clock" is the option of the first row, so another unknown option in the table needs
        // its own expected name here.
        EXPECT_EQ(scanned.unknown, error.starts_with("unknown") ? "--clock" : "");
    }
}

// Text is checked against fixed strings first, then parsed and written again, so the parser and
// the writer cannot agree on a shared mistake. The small values need padding: 9, 5, 7 and 42
// become "09:05:07.042".
TEST(ArgumentsTest, ClockReadingsAsTextAndBack) {
    struct Case {
        ClockReading reading;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, "00:00:00.000"},
        {{9, 5, 7, 42}, "09:05:07.042"},
        {{12, 34, 56, 789}, "12:34:56.789"},
        {{23, 59, 59, 999}, "23:59:59.999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClockReadingText(c.reading), c.text);
        const Arguments parsed = ParseArguments({"--clock", c.text});
        EXPECT_EQ(ClockReadingText(parsed.seeding.reading), c.text);
    }
}

}  // namespace
