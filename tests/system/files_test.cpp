// The open-file table on every platform: line reading, unbuffered
// writing, readers sharing a file and a writer holding it alone, what may
// be read, the number and path checks, stored names, path attributes and
// directories.  The error numbers checked here are the portable layer's
// own and those every backend shares (kErrorInUse, ...); what the system
// says for its own failures is checked per platform (posix/files_test.cpp,
// windows/files_test.cpp).
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "system/files.hpp"
#include "system/files_fixture.hpp"

namespace {

// One read: whether it succeeds, and the line it yields.
struct Read {
    bool ok;
    std::string line;
};

struct ReadCase {
    const char* what;
    std::string bytes;
    std::vector<Read> reads;
};

TEST_F(Files, ReadLineCases) {
    const std::string a127(127, 'a');
    const std::string b300(300, 'b');
    const std::vector<ReadCase> cases = {
        {"CR LF, CR and lone LF all end a line", "A\r\nB\rC\nD",
         {{true, "A"}, {true, "B"}, {true, "C"}, {true, "D"}, {false, ""}}},
        {"last line without a line end", "A\r\nB", {{true, "A"}, {true, "B"}, {false, ""}, {false, ""}}},
        {"Ctrl+Z acts as the end and stays", "A\x1a" "B", {{true, "A"}, {false, ""}, {false, ""}}},
        {"Ctrl+Z first", "\x1a" "A\r\n", {{false, ""}, {false, ""}}},
        {"empty file", "", {{false, ""}, {false, ""}}},
        {"CR LF endings", "x\r\ny\r\n", {{true, "x"}, {true, "y"}, {false, ""}}},
        {"LF endings", "x\ny\n", {{true, "x"}, {true, "y"}, {false, ""}}},
        {"CR endings", "x\ry\r", {{true, "x"}, {true, "y"}, {false, ""}}},
        {"empty lines succeed", "\r\n\r\n", {{true, ""}, {true, ""}, {false, ""}}},
        {"LF CR is two line ends", "\n\r", {{true, ""}, {true, ""}, {false, ""}}},
        {"CR LF split across the 128-byte buffer", a127 + "\r\nz", {{true, a127}, {true, "z"}, {false, ""}}},
        {"line longer than the buffer", b300 + "\r\n" + b300, {{true, b300}, {true, b300}, {false, ""}}},
        {"bytes above 127 and NUL kept", std::string("\xe9\0\xff\r\n", 5),
         {{true, std::string("\xe9\0\xff", 3)}, {false, ""}}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        Put("in.txt", c.bytes);
        ASSERT_EQ(OpenForReading("in.txt", 1), 0);
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            SCOPED_TRACE("read " + std::to_string(i + 1));
            std::string line = "junk";
            const int status = ReadLine(1, line);
            EXPECT_EQ(status == 0, c.reads[i].ok);
            EXPECT_EQ(line, c.reads[i].line);
        }
        CloseFile(1);
    }
}

TEST_F(Files, PeekAndSkipWalkTheBytesAcrossBufferRefills) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        bytes.push_back(static_cast<char>(i % 256));
    }
    Put("in.bin", bytes);
    ASSERT_EQ(OpenForReading("in.bin", 2), 0);
    EXPECT_TRUE(IsOpenForReading(2));
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(PeekByte(2), i % 256) << "byte " << i;
        ASSERT_EQ(PeekByte(2), i % 256) << "peek does not consume, byte " << i;
        SkipByte(2);
    }
    EXPECT_EQ(PeekByte(2), -1);
    SkipByte(2);
    EXPECT_EQ(PeekByte(2), -1);
    // Ctrl+Z is an ordinary byte at this level, and a line read after
    // peeking starts at the peeked byte.
    CloseFile(2);
    Put("z.txt", "\x1a" "Q\r\n");
    ASSERT_EQ(OpenForReading("z.txt", 2), 0);
    EXPECT_EQ(PeekByte(2), 26);
    SkipByte(2);
    EXPECT_EQ(PeekByte(2), 'Q');
    std::string line;
    EXPECT_EQ(ReadLine(2, line), 0);
    EXPECT_EQ(line, "Q");
}

TEST_F(Files, ByteAccessOnNumbersNotOpenForReading) {
    ASSERT_EQ(OpenForWriting("out.txt", 3), 0);
    EXPECT_FALSE(IsOpenForReading(3));
    EXPECT_FALSE(IsOpenForReading(4));
    EXPECT_EQ(PeekByte(3), -1);
    EXPECT_EQ(PeekByte(4), -1);
    SkipByte(3);
    SkipByte(4);
}

TEST_F(Files, WritesGoOutAsGiven) {
    ASSERT_EQ(OpenForWriting("out.txt", 1), 0);
    EXPECT_EQ(WriteText(1, "abc"), 0);
    EXPECT_EQ(WriteText(1, ""), 0);
    EXPECT_EQ(WriteLineEnd(1), 0);
    EXPECT_EQ(WriteText(1, std::string("\xff\0\n", 3)), 0);
    CloseFile(1);
    EXPECT_EQ(Get("out.txt"), std::string("abc\r\n\xff\0\n", 8));
}

TEST_F(Files, OpenForWritingTruncatesAnExistingFile) {
    Put("old.txt", std::string(1000, 'q'));
    ASSERT_EQ(OpenForWriting("old.txt", 1), 0);
    ASSERT_EQ(WriteText(1, "x"), 0);
    ASSERT_EQ(WriteLineEnd(1), 0);
    CloseFile(1);
    EXPECT_EQ(Get("old.txt"), "x\r\n");
}


TEST_F(Files, ReadersShareAFileAndAWriterHoldsItAlone) {
    // Held for writing by this program under another number: no second
    // open of either kind, and the refused open for writing cuts nothing.
    ASSERT_EQ(OpenForWriting("held.txt", 1), 0);
    ASSERT_EQ(WriteText(1, "keep"), 0);
    EXPECT_EQ(OpenForWriting("held.txt", 2), kErrorInUse);
    EXPECT_EQ(OpenForReading("held.txt", 3), kErrorInUse);
    EXPECT_EQ(WriteText(2, "x"), EBADF);
    CloseFile(1);
    EXPECT_EQ(Get("held.txt"), "keep");
    // Held for reading: further readers share it, a writer is refused and
    // the file stays whole.
    ASSERT_EQ(OpenForReading("held.txt", 3), 0);
    ASSERT_EQ(OpenForReading("held.txt", 5), 0);
    EXPECT_EQ(OpenForWriting("held.txt", 4), kErrorInUse);
    EXPECT_EQ(Get("held.txt"), "keep");
    std::string line;
    EXPECT_EQ(ReadLine(5, line), 0);
    EXPECT_EQ(line, "keep");
    CloseFile(3);
    CloseFile(5);
    EXPECT_EQ(OpenForWriting("held.txt", 4), 0);
    CloseFile(4);
    EXPECT_EQ(Get("held.txt"), "");
}

TEST_F(Files, ErrorTextOfTheFailuresNamedAlikeEverywhere) {
    EXPECT_EQ(ErrorText(kErrorInUse), "in use by another run");
    EXPECT_EQ(ErrorText(kErrorNotRegularFile), "not a regular file");
    EXPECT_EQ(ErrorText(kErrorSymbolicLink), "it is a symbolic link");
}

TEST_F(Files, NumberInUseRefusesTheOpenAndKeepsTheEntry) {
    Put("a.txt", "first\r\nsecond\r\n");
    Put("b.txt", "other\r\n");
    ASSERT_EQ(OpenForReading("a.txt", 1), 0);
    std::string line;
    ASSERT_EQ(ReadLine(1, line), 0);
    EXPECT_EQ(OpenForReading("b.txt", 1), EBUSY);
    EXPECT_EQ(OpenForWriting("new.txt", 1), EBUSY);
    EXPECT_FALSE(std::filesystem::exists("new.txt"));
    ASSERT_EQ(ReadLine(1, line), 0);
    EXPECT_EQ(line, "second");
    // The refused open did not lock b.txt.
    EXPECT_EQ(OpenForReading("b.txt", 2), 0);
}


TEST_F(Files, WrongModeAndUnknownNumbers) {
    Put("in.txt", "data\r\n");
    ASSERT_EQ(OpenForReading("in.txt", 1), 0);
    ASSERT_EQ(OpenForWriting("out.txt", 2), 0);
    EXPECT_EQ(WriteText(1, "x"), EBADF);
    EXPECT_EQ(WriteLineEnd(1), EBADF);
    EXPECT_EQ(WriteText(7, "x"), EBADF);
    std::string line = "junk";
    EXPECT_EQ(ReadLine(2, line), EBADF);
    EXPECT_EQ(line, "");
    line = "junk";
    EXPECT_EQ(ReadLine(7, line), EBADF);
    EXPECT_EQ(line, "");
    CloseFile(7);
    CloseFile(1);
    CloseFile(1);
    EXPECT_EQ(ReadLine(1, line), EBADF);
    // The entries still open work as before.
    EXPECT_EQ(WriteText(2, "ok"), 0);
    CloseFile(2);
    EXPECT_EQ(Get("out.txt"), "ok");
    EXPECT_EQ(Get("in.txt"), "data\r\n");
}


TEST_F(Files, RefusedPaths) {
    // Refused before the system is asked: nothing is created.
    for (const std::string& path : {std::string(""), std::string("a*b"), std::string("x?y"),
                                    std::string("in\0.txt", 7)}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(OpenForReading(path, 1), EINVAL);
        EXPECT_EQ(OpenForWriting(path, 2), EINVAL);
        EXPECT_EQ(PathAttributes(path), EINVAL);
        EXPECT_FALSE(FileExists(path));
    }
    EXPECT_FALSE(std::filesystem::exists("in"));
    // Refused by the system: a missing file, a missing directory.
    EXPECT_NE(OpenForReading("missing.txt", 1), 0);
    EXPECT_FALSE(std::filesystem::exists("missing.txt"));
    EXPECT_NE(OpenForWriting("nodir/out.txt", 2), 0);
    std::string line = "junk";
    EXPECT_NE(ReadLine(1, line), 0);
    EXPECT_EQ(line, "");
    EXPECT_EQ(WriteText(2, "x"), EBADF);
}

TEST_F(Files, DirectoryExistsButReadsAsNothing) {
    ASSERT_TRUE(std::filesystem::create_directory("sub"));
    EXPECT_TRUE(FileExists("sub"));
    EXPECT_TRUE(FileExists("."));
    EXPECT_EQ(OpenForReading("sub", 1), kErrorNotRegularFile);
    std::string line = "junk";
    EXPECT_NE(ReadLine(1, line), 0);
    EXPECT_EQ(line, "");
    EXPECT_NE(OpenForWriting("sub", 2), 0);
    EXPECT_TRUE(std::filesystem::is_directory("sub"));
    Put("plain.txt", "");
    EXPECT_TRUE(FileExists("plain.txt"));
    EXPECT_FALSE(FileExists("plain.txt2"));
    EXPECT_NE(PathAttributes("nothing"), 0);
}

TEST_F(Files, StoredNameSpellsTheNameAsStored) {
    Put("Data.txt", "");
    ASSERT_TRUE(std::filesystem::create_directory("Sub"));
    EXPECT_EQ(StoredName("DATA.TXT"), "Data.txt");
    EXPECT_EQ(StoredName("data.txt"), "Data.txt");
    EXPECT_EQ(StoredName("Data.txt"), "Data.txt");
    EXPECT_EQ(StoredName((scratch_.dir / "DATA.TXT").string()), "Data.txt");
    EXPECT_EQ(StoredName("./Sub/../data.TXT"), "Data.txt");
    // Directories and missing names give empty text.
    EXPECT_EQ(StoredName("Sub"), "");
    EXPECT_EQ(StoredName("sub"), "");
    EXPECT_EQ(StoredName("Sub/"), "");
    EXPECT_EQ(StoredName("."), "");
    EXPECT_EQ(StoredName("none.txt"), "");
    EXPECT_EQ(StoredName("nodir/Data.txt"), "");
    EXPECT_EQ(StoredName(""), "");
    // A file inside a directory is found there.
    Put("Sub/Inner.KRN", "");
    EXPECT_EQ(StoredName("Sub/inner.krn"), "Inner.KRN");
}

TEST_F(Files, CurrentDirectoryIsTheProcessDirectory) {
    EXPECT_EQ(CurrentDirectory(), std::filesystem::canonical(scratch_.dir).string());
    ASSERT_TRUE(std::filesystem::create_directory("Sub"));
    std::filesystem::current_path("Sub");
    EXPECT_EQ(CurrentDirectory(), std::filesystem::canonical(scratch_.dir / "Sub").string());
}

TEST_F(Files, DirectoryOfANameWithoutDirectoryIsTheCurrentOne) {
    EXPECT_EQ(DirectoryOf("y.KRN"), CurrentDirectory());
    EXPECT_EQ(DirectoryOf(".KRN"), CurrentDirectory());
    EXPECT_EQ(DirectoryOf(std::string("a\0b", 3)), "");
}

}  // namespace
