// The clone file writer: the epoch line and the four-line records, byte
// for byte, written to a real file and read back.
//
// Every expected text is laid out by hand: "0  0  ", H by the general rule,
// "0  ", the first three characters of the file name, the index, six
// blanks, the six-digit code; element values under the long mask; the
// extra-parameter line by the parameter count; CR LF after every line.

#include "clonefile/clone_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "system/files.hpp"
#include "support/scratch_directory.hpp"
#include "support/whole_file.hpp"

namespace {

// Offsets d(1) to d(9), with distinct extra parameters: under the general
// rule d7 = 0.5 reads " .5 ", d8 = -0.25 reads "-.25 ", d9 = 123.456 reads
// " 123.456 ".
ParamVector Offsets(std::int32_t n) {
    ParamVector d = MakeParamVector(n);
    for (std::int32_t i = 1; i <= n; ++i) {
        d(i) = 0.001L * i;
    }
    if (n >= 7) d(7) = 0.5L;
    if (n >= 8) d(8) = -0.25L;
    if (n >= 9) d(9) = 123.456L;
    if (n >= 10) d(10) = 7.5L;
    return d;
}

// An element set whose long-mask texts are:
//   e 0.5          " 5.0000000000000000E-01 "
//   i 10           " 1.0000000000000000E+01 "
//   omega 0.25     " 2.5000000000000000E-01 "
//   node 123.456   " 1.2345600000000000E+02 "
//   a 1            " 1.0000000000000000E+00 "
//   M -0.000123456 "-1.2345600000000000E-04 "
KeplerianSet SetA() {
    KeplerianSet s;
    s.e = 0.5L;
    s.i = 10.0L;
    s.omega = 0.25L;
    s.node = 123.456L;
    s.a = 1.0L;
    s.M = -0.000123456L;
    return s;
}
const char kSetALine1[] =
    " 5.0000000000000000E-01  1.0000000000000000E+01  2.5000000000000000E-01 \r\n";
const char kSetALine2[] =
    " 1.2345600000000000E+02  1.0000000000000000E+00 -1.2345600000000000E-04 0  0\r\n";

// A second set:
//   e 0.1, i 12.5, omega -359.999 (the three-value example of the long mask)
//   node 0         " 0.0000000000000000E+00 "
//   a 2.5          " 2.5000000000000000E+00 "
//   M 0.0000001    " 1.0000000000000000E-07 "
KeplerianSet SetB() {
    KeplerianSet s;
    s.e = 0.1L;
    s.i = 12.5L;
    s.omega = -359.999L;
    s.node = 0.0L;
    s.a = 2.5L;
    s.M = 0.0000001L;
    return s;
}
const char kSetBLine1[] =
    " 1.0000000000000000E-01  1.2500000000000000E+01 -3.5999900000000000E+02 \r\n";
const char kSetBLine2[] =
    " 0.0000000000000000E+00  2.5000000000000000E+00  1.0000000000000000E-07 0  0\r\n";

class CloneFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = MakeScratchDirectory("clonefile");
        ASSERT_FALSE(dir_.empty());
        path_ = (dir_ / "ab.KRN").string();
        Reopen();
    }
    void TearDown() override {
        CloseFile(file_);
        std::filesystem::remove_all(dir_);
    }

    // Opens the clone file anew, cut to length 0.
    void Reopen() {
        CloseFile(file_);
        OpenResult opened = OpenForWriting(path_);
        ASSERT_EQ(opened.error, 0);
        file_ = std::move(opened.file);
    }

    // Closes the clone file and returns its bytes.
    std::string ReadBack() {
        CloseFile(file_);
        return ReadFileBytes(path_);
    }

    // One record of clone k with set A, alone in the file.
    std::string Record(std::string_view name, Real H, std::int32_t n, std::int64_t k,
                       std::int32_t code) {
        EXPECT_EQ(WriteCloneRecord(file_, name, H, n, k, SetA(), code, Offsets(n)), 0);
        return ReadBack();
    }

    // The designation line alone (the record's first line).
    std::string Designation(std::string_view name, Real H, std::int64_t k, std::int32_t code) {
        const std::string all = Record(name, H, 6, k, code);
        return all.substr(0, all.find('\n') + 1);
    }

    // The extra-parameter line alone (the record's last line).
    std::string ExtraLine(std::int32_t n, std::int64_t k) {
        const std::string all = Record("ab.KRN", 15.3L, n, k, 9900);
        const std::size_t start = all.rfind('\n', all.size() - 2) + 1;
        return all.substr(start);
    }

    std::filesystem::path dir_;
    std::string path_;
    TextFile file_;
};

// The whole file of a run with H = 15.3, epoch 2459000.5, n = 6, name ab,
// N = 1: nine lines.
TEST_F(CloneFile, WorkedLayoutOfATwoCloneFile) {
    ASSERT_EQ(WriteEpochLine(file_, 2459000.5L), 0);
    ASSERT_EQ(WriteCloneRecord(file_, "ab.KRN", 15.3L, 6, 0, SetA(), 9900, MakeParamVector(6)), 0);
    ASSERT_EQ(WriteCloneRecord(file_, "ab.KRN", 15.3L, 6, 1, SetB(), 10203, Offsets(6)), 0);
    const std::string expected = std::string("-2459000.5 \r\n") +
                                 "0  0   15.3 0  ab.0      009900\r\n" +
                                 kSetALine1 + kSetALine2 +
                                 "0  0  0  0.111262\r\n" +
                                 "0  0   15.3 0  ab.1      010203\r\n" +
                                 kSetBLine1 + kSetBLine2 +
                                 "0  0  0  0.111262\r\n";
    EXPECT_EQ(ReadBack(), expected);
}

TEST_F(CloneFile, EpochLine) {
    ASSERT_EQ(WriteEpochLine(file_, 2451545.0L), 0);
    ASSERT_EQ(WriteEpochLine(file_, -0.5L), 0);
    EXPECT_EQ(ReadBack(), "-2451545 \r\n .5 \r\n");
}

// The extra-parameter line by n: the single offset of n = 7 stands in the
// second place; n = 8 and 9 fill the first places; the fourth is always 0.
TEST_F(CloneFile, ExtraParameterLineByCount) {
    struct Case {
        std::int32_t n;
        const char* line;
    };
    const Case cases[] = {
        {6, "0  0  0  0.111262\r\n"},
        {7, " 0  .5  0  0 \r\n"},
        {8, " .5 -.25  0  0 \r\n"},
        {9, " .5 -.25  123.456  0 \r\n"},
        {10, " .5 -.25  123.456  7.5 \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(ExtraLine(c.n, 3), c.line);
    }
}

// Clone 0 has zero offsets: four general-form zeros for n = 7 to 9.
TEST_F(CloneFile, ExtraParameterLineOfTheNominalOrbit) {
    for (std::int32_t n = 7; n <= 9; ++n) {
        SCOPED_TRACE(n);
        ASSERT_NO_FATAL_FAILURE(Reopen());
        ASSERT_EQ(WriteCloneRecord(file_, "ab.KRN", 15.3L, n, 0, SetA(), 9900, MakeParamVector(n)), 0);
        const std::string all = ReadBack();
        EXPECT_EQ(all.substr(all.rfind('\n', all.size() - 2) + 1), " 0  0  0  0 \r\n");
    }
}

// The index has no width: the separator and the code move right with it.
TEST_F(CloneFile, IndexWidthsAndCodes) {
    struct Case {
        std::int64_t k;
        std::int32_t code;
        const char* line;
    };
    const Case cases[] = {
        {9, 99, "0  0   15.3 0  ab.9      000099\r\n"},
        {10, 990000, "0  0   15.3 0  ab.10      990000\r\n"},
        {100, 999999, "0  0   15.3 0  ab.100      999999\r\n"},
        {2147483647, 10203, "0  0   15.3 0  ab.2147483647      010203\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(Designation("ab.KRN", 15.3L, c.k, c.code), c.line);
    }
}

// The prefix is the first three characters of the name with ".KRN",
// without the folders of its path.
TEST_F(CloneFile, NamePrefix) {
    struct Case {
        const char* name;
        const char* line;
    };
    const Case cases[] = {
        {"a.KRN", "0  0   15.3 0  a.K0      009900\r\n"},
        {".KRN", "0  0   15.3 0  .KR0      009900\r\n"},
        {"abcdef.KRN", "0  0   15.3 0  abc0      009900\r\n"},
        {"sub/x.KRN", "0  0   15.3 0  x.K0      009900\r\n"},
        {"../names/sub/bcde.KRN", "0  0   15.3 0  bcd0      009900\r\n"},
        {"/data/x/d.KRN", "0  0   15.3 0  d.K0      009900\r\n"},
        {"sub/.KRN", "0  0   15.3 0  .KR0      009900\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(Designation(c.name, 15.3L, 0, 9900), c.line);
    }
}

// Which bytes end a folder part is the system's rule: only "/" on POSIX;
// "/", "\\" and a drive's ":" on Windows.
TEST(DesignationPrefix, FolderSeparatorsOfEachSystem) {
    struct Case {
        const char* name;
        const char* posix;
        const char* windows;
    };
    const Case cases[] = {
        {"abcdef.KRN", "abc", "abc"},
        {"sub/abcd.KRN", "abc", "abc"},
        {"sub\\abcd.KRN", "sub", "abc"},
        {"C:abcd.KRN", "C:a", "abc"},
        {"C:\\data/x\\yz.KRN", "x\\y", "yz."},
        {"a/b\\.KRN", "b\\.", ".KR"},
        {"/.KRN", ".KR", ".KR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesignationPrefix(c.name, "/"), c.posix);
        EXPECT_EQ(DesignationPrefix(c.name, "/\\:"), c.windows);
    }
}

// The three bytes never end inside a UTF-8 character: the bytes of one
// that the cut splits are blanks; bytes that are not UTF-8 stay.
TEST(DesignationPrefix, NeverSplitsAUtf8Character) {
    struct Case {
        const char* name;
        const char* prefix;
    };
    const Case cases[] = {
        {"ab\xc3\xa9.KRN", "ab "},               // abé
        {"a\xe2\x82\xacx.KRN", "a  "},          // a€x
        {"a\xc3\xa9.KRN", "a\xc3\xa9"},          // aé, whole
        {"\xf0\x9f\x9a\x80.KRN", "   "},        // a rocket, four bytes
        {"sub/x\xc3\xa9z.KRN", "x\xc3\xa9"},     // after the folder
        {"cl\xf6ne.KRN", "cl\xf6"},              // Latin-1 clone: kept
        {"ab\xc3(.KRN", "ab\xc3"},               // a lead byte without its follower
        {"ab\xe0\x80\x80.KRN", "ab\xe0"},        // overlong: not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesignationPrefix(c.name, "/"), c.prefix);
    }
}

// A negative H takes the sign position right after "0  0  ".
TEST_F(CloneFile, NegativeH) {
    EXPECT_EQ(Designation("ab.KRN", -0.25L, 0, 9900), "0  0  -.25 0  ab.0      009900\r\n");
}

// Writes to a file that is not open fail, and the failure comes back.
TEST_F(CloneFile, FileNotOpenReportsTheError) {
    TextFile closed;
    EXPECT_EQ(WriteEpochLine(closed, 2459000.5L), EBADF);
    EXPECT_EQ(WriteCloneRecord(closed, "ab.KRN", 15.3L, 6, 0, SetA(), 9900, MakeParamVector(6)), EBADF);
    EXPECT_EQ(ReadBack(), "");
}

// A parameter count outside 6 to 9, or offsets of another size, stop the
// program at the check in the builds that keep asserts.
TEST(CloneRecordDeathTest, CountsThatDisagreeWithTheOffsetsStop) {
#ifdef NDEBUG
    GTEST_SKIP() << "built with NDEBUG (a Release build): the asserts are compiled out";
#else
    EXPECT_DEATH(CloneRecordTexts("ab.KRN", 15.3L, 8, 1, SetA(), 9900, Offsets(7)), "Assertion");
    EXPECT_DEATH(CloneRecordTexts("ab.KRN", 15.3L, 11, 1, SetA(), 9900, Offsets(11)), "Assertion");
    EXPECT_DEATH(CloneRecordTexts("ab.KRN", 15.3L, 5, 1, SetA(), 9900, Offsets(5)), "Assertion");
#endif
}

}  // namespace
