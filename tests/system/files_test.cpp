// Open files on every platform: line reading, unbuffered writing, readers
// sharing a file and a writer holding it alone, a waiting open giving up
// on a held file, what may be read, closing
// by scope and by hand, the mode and path checks, stored names, folder listings, path attributes and
// directories.  The error numbers checked here are the portable layer's
// own and those every backend shares (kErrorInUse, ...); what the system
// says for its own failures is checked per platform (posix/files_test.cpp,
// windows/files_test.cpp).
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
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
        OpenResult in = OpenForReading("in.txt");
        ASSERT_EQ(in.error, 0);
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            SCOPED_TRACE("read " + std::to_string(i + 1));
            std::string line = "junk";
            const int status = ReadLine(in.file, line);
            EXPECT_EQ(status == 0, c.reads[i].ok);
            EXPECT_EQ(line, c.reads[i].line);
        }
    }
}

TEST_F(Files, WritesGoOutAsGiven) {
    OpenResult out = OpenForWriting("out.txt");
    ASSERT_EQ(out.error, 0);
    EXPECT_EQ(WriteText(out.file, "abc"), 0);
    EXPECT_EQ(WriteText(out.file, ""), 0);
    EXPECT_EQ(WriteLineEnd(out.file), 0);
    EXPECT_EQ(WriteText(out.file, std::string("\xff\0\n", 3)), 0);
    CloseFile(out.file);
    EXPECT_EQ(Get("out.txt"), std::string("abc\r\n\xff\0\n", 8));
}

// A cut goes back to a length the writes reached, never past them, and
// a write after it continues the file there.
TEST_F(Files, CutFileGoesBackToWhatTheWritesHeld) {
    Put("in.txt", "data");
    OpenResult in = OpenForReading("in.txt");
    OpenResult out = OpenForWriting("out.txt");
    ASSERT_EQ(out.error, 0);
    ASSERT_EQ(WriteText(out.file, "abc"), 0);
    ASSERT_EQ(WriteText(out.file, "defg"), 0);
    EXPECT_EQ(out.file.written, 7u);
    EXPECT_EQ(CutFile(out.file, 8), EINVAL);
    EXPECT_EQ(CutFile(in.file, 0), EBADF);
    EXPECT_EQ(CutFile(out.file, 3), 0);
    EXPECT_EQ(out.file.written, 3u);
    ASSERT_EQ(WriteText(out.file, "xy"), 0);
    CloseFile(out.file);
    EXPECT_EQ(Get("out.txt"), "abcxy");
    EXPECT_EQ(Get("in.txt"), "data");
}

TEST_F(Files, OpenForWritingTruncatesAnExistingFile) {
    Put("old.txt", std::string(1000, 'q'));
    {
        OpenResult out = OpenForWriting("old.txt");
        ASSERT_EQ(out.error, 0);
        ASSERT_EQ(WriteText(out.file, "x"), 0);
        ASSERT_EQ(WriteLineEnd(out.file), 0);
    }
    EXPECT_EQ(Get("old.txt"), "x\r\n");
}

TEST_F(Files, ReadersShareAFileAndAWriterHoldsItAlone) {
    // Held for writing by this program: no second open of either kind, and
    // the refused open for writing cuts nothing.
    OpenResult writer = OpenForWriting("held.txt");
    ASSERT_EQ(writer.error, 0);
    ASSERT_EQ(WriteText(writer.file, "keep"), 0);
    OpenResult refused = OpenForWriting("held.txt");
    EXPECT_EQ(refused.error, kErrorInUse);
    EXPECT_EQ(OpenForReading("held.txt").error, kErrorInUse);
    EXPECT_EQ(WriteText(refused.file, "x"), EBADF);
    CloseFile(writer.file);
    EXPECT_EQ(Get("held.txt"), "keep");
    // Held for reading: further readers share it, a writer is refused and
    // the file stays whole.
    OpenResult reader = OpenForReading("held.txt");
    ASSERT_EQ(reader.error, 0);
    OpenResult second = OpenForReading("held.txt");
    ASSERT_EQ(second.error, 0);
    EXPECT_EQ(OpenForWriting("held.txt").error, kErrorInUse);
    EXPECT_EQ(Get("held.txt"), "keep");
    std::string line;
    EXPECT_EQ(ReadLine(second.file, line), 0);
    EXPECT_EQ(line, "keep");
    CloseFile(reader.file);
    CloseFile(second.file);
    EXPECT_EQ(OpenForWriting("held.txt").error, 0);
    EXPECT_EQ(Get("held.txt"), "");
}

TEST_F(Files, WaitingOpenGivesUpOnAFileHeldThroughTheWait) {
    // Held for writing for the whole wait, of none at all or of 20 ms:
    // refused as in use, and nothing cut.  (A holder that lets go during
    // the wait: posix/files_test.cpp.)
    OpenResult writer = OpenForWriting("held.txt");
    ASSERT_EQ(writer.error, 0);
    ASSERT_EQ(WriteText(writer.file, "keep"), 0);
    for (const std::int64_t waitMs : {0, 20}) {
        SCOPED_TRACE(waitMs);
        const OpenResult refused = OpenForWritingNoFollowWhenFree("held.txt", waitMs);
        EXPECT_EQ(refused.error, kErrorInUse);
        EXPECT_EQ(refused.file.mode, FileMode::kClosed);
    }
    CloseFile(writer.file);
    EXPECT_EQ(Get("held.txt"), "keep");
}

TEST_F(Files, ErrorTextOfTheFailuresNamedAlikeEverywhere) {
    EXPECT_EQ(ErrorText(kErrorInUse), "in use by another run");
    EXPECT_EQ(ErrorText(kErrorNotRegularFile), "not a regular file");
    EXPECT_EQ(ErrorText(kErrorSymbolicLink), "it is a symbolic link");
}

TEST_F(Files, AFileClosesWhenItsOwnerGoes) {
    // The lock goes with the file: at the end of its scope, when another
    // file is assigned over it, and not when it is moved to a new owner,
    // which reads on where the old one stopped.
    Put("a.txt", "first\r\nsecond\r\n");
    {
        OpenResult reader = OpenForReading("a.txt");
        ASSERT_EQ(reader.error, 0);
        EXPECT_EQ(OpenForWriting("a.txt").error, kErrorInUse);
    }
    OpenResult reader = OpenForReading("a.txt");
    ASSERT_EQ(reader.error, 0);
    std::string line;
    ASSERT_EQ(ReadLine(reader.file, line), 0);
    TextFile moved = std::move(reader.file);
    EXPECT_EQ(ReadLine(reader.file, line), EBADF);
    EXPECT_EQ(OpenForWriting("a.txt").error, kErrorInUse);
    ASSERT_EQ(ReadLine(moved, line), 0);
    EXPECT_EQ(line, "second");
    Put("b.txt", "other\r\n");
    moved = OpenForReading("b.txt").file;
    ASSERT_EQ(ReadLine(moved, line), 0);
    EXPECT_EQ(line, "other");
    OpenResult writer = OpenForWriting("a.txt");
    EXPECT_EQ(writer.error, 0);
    // Closing by hand twice, or a file never opened, is harmless.
    CloseFile(writer.file);
    CloseFile(writer.file);
    TextFile never;
    CloseFile(never);
    EXPECT_EQ(Get("a.txt"), "");
}

TEST_F(Files, WrongModeAndClosedFiles) {
    Put("in.txt", "data\r\n");
    OpenResult in = OpenForReading("in.txt");
    ASSERT_EQ(in.error, 0);
    OpenResult out = OpenForWriting("out.txt");
    ASSERT_EQ(out.error, 0);
    TextFile never;
    EXPECT_EQ(WriteText(in.file, "x"), EBADF);
    EXPECT_EQ(WriteLineEnd(in.file), EBADF);
    EXPECT_EQ(WriteText(never, "x"), EBADF);
    std::string line = "junk";
    EXPECT_EQ(ReadLine(out.file, line), EBADF);
    EXPECT_EQ(line, "");
    line = "junk";
    EXPECT_EQ(ReadLine(never, line), EBADF);
    EXPECT_EQ(line, "");
    CloseFile(in.file);
    EXPECT_EQ(ReadLine(in.file, line), EBADF);
    // The file still open works as before.
    EXPECT_EQ(WriteText(out.file, "ok"), 0);
    CloseFile(out.file);
    EXPECT_EQ(Get("out.txt"), "ok");
    EXPECT_EQ(Get("in.txt"), "data\r\n");
}

TEST_F(Files, RefusedPaths) {
    // Refused before the system is asked: nothing is created.
    for (const std::string& path : {std::string(""), std::string("a*b"), std::string("x?y"),
                                    std::string("in\0.txt", 7)}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(OpenForReading(path).error, EINVAL);
        EXPECT_EQ(OpenForWriting(path).error, EINVAL);
        EXPECT_EQ(PathAttributes(path), EINVAL);
        EXPECT_FALSE(FileExists(path));
    }
    EXPECT_FALSE(std::filesystem::exists("in"));
    // Refused by the system: a missing file, a missing directory.  The file
    // of a failed open is closed.
    OpenResult missing = OpenForReading("missing.txt");
    EXPECT_NE(missing.error, 0);
    EXPECT_FALSE(std::filesystem::exists("missing.txt"));
    OpenResult nodir = OpenForWriting("nodir/out.txt");
    EXPECT_NE(nodir.error, 0);
    std::string line = "junk";
    EXPECT_EQ(ReadLine(missing.file, line), EBADF);
    EXPECT_EQ(line, "");
    EXPECT_EQ(WriteText(nodir.file, "x"), EBADF);
}

TEST_F(Files, DirectoryExistsButReadsAsNothing) {
    ASSERT_TRUE(std::filesystem::create_directory("sub"));
    EXPECT_TRUE(FileExists("sub"));
    EXPECT_TRUE(FileExists("."));
    OpenResult sub = OpenForReading("sub");
    EXPECT_EQ(sub.error, kErrorNotRegularFile);
    std::string line = "junk";
    EXPECT_NE(ReadLine(sub.file, line), 0);
    EXPECT_EQ(line, "");
    EXPECT_NE(OpenForWriting("sub").error, 0);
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

TEST_F(Files, FolderNamesListEveryEntrySorted) {
    ASSERT_TRUE(std::filesystem::create_directory("Sub"));
    Put("b.json", "");
    Put("a.json", "");
    Put("Sub/inner.txt", "");
    Put("\xc3\xb6.KRN", "");  // a name beyond ASCII, in UTF-8
    std::vector<std::string> names;
    // Files and folders alike, by their bytes; "." and ".." left out.
    EXPECT_EQ(FolderNames(".", names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"Sub", "a.json", "b.json", "\xc3\xb6.KRN"}));
    EXPECT_EQ(FolderNames("Sub", names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"inner.txt"}));
    EXPECT_EQ(FolderNames((scratch_.dir / "Sub").string() + "/", names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"inner.txt"}));
    // A folder that is not there, a file, a refused path: an error, no names.
    EXPECT_NE(FolderNames("none", names), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_NE(FolderNames("a.json", names), 0);
    EXPECT_EQ(FolderNames("", names), EINVAL);
    EXPECT_EQ(FolderNames("S*", names), EINVAL);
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

// The temporaries in the current directory (".NAME.XXXXXX.tmp").
std::vector<std::string> Temporaries() {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".") && name.ends_with(".tmp")) {
            found.push_back(name);
        }
    }
    return found;
}

TEST_F(Files, AnOutputTakesItsNameOnlyWhenCommitted) {
    // Each case: an earlier file at the name or none; committed, discarded
    // or dropped.  Until the commit the name holds what it held; the
    // temporary is gone at every end.
    struct Case {
        const char* what;
        bool earlier;
        int end;  // 0 commit, 1 discard, 2 destroyed uncommitted
    };
    for (const Case c : {Case{"fresh, committed", false, 0}, Case{"over a file, committed", true, 0},
                         Case{"fresh, discarded", false, 1}, Case{"over a file, discarded", true, 1},
                         Case{"over a file, dropped", true, 2}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("out.txt");
        if (c.earlier) {
            Put("out.txt", "old\r\n");
        }
        {
            OutputFile output;
            ASSERT_EQ(OpenOutput("out.txt", output), 0);
            const std::vector<std::string> temporaries = Temporaries();
            ASSERT_EQ(temporaries.size(), 1u);
            EXPECT_EQ(temporaries[0].size(), std::string(".out.txt.XXXXXX.tmp").size()) << temporaries[0];
            EXPECT_TRUE(temporaries[0].starts_with(".out.txt.")) << temporaries[0];
            EXPECT_EQ(WriteText(output.file, "new\r\n"), 0);
            EXPECT_EQ(std::filesystem::exists("out.txt"), c.earlier);
            // A second run on the name: held by the first when it exists.
            OutputFile second;
            EXPECT_EQ(OpenOutput("out.txt", second), c.earlier ? kErrorInUse : 0);
            DiscardOutput(second);
            if (c.end == 0) {
                EXPECT_EQ(CommitOutput(output), 0);
                EXPECT_EQ(CommitOutput(output), EBADF);
            } else if (c.end == 1) {
                DiscardOutput(output);
            }
        }
        EXPECT_TRUE(Temporaries().empty());
        EXPECT_EQ(Get("out.txt"), c.end == 0 ? "new\r\n" : c.earlier ? "old\r\n" : "<missing>");
    }
}

TEST_F(Files, AnOutputRefusesAFolderAtItsName) {
    ASSERT_TRUE(std::filesystem::create_directory("sub"));
    OutputFile output;
    EXPECT_EQ(OpenOutput("sub", output), kErrorNotRegularFile);
    EXPECT_EQ(OutputNameRefused("sub"), kErrorNotRegularFile);
    EXPECT_EQ(OutputNameRefused("absent.txt"), 0);
    EXPECT_TRUE(Temporaries().empty());
    // A folder that appears at the name before the commit: the temporary
    // goes, the folder stays.
    ASSERT_EQ(OpenOutput("later", output), 0);
    ASSERT_TRUE(std::filesystem::create_directory("later"));
    EXPECT_EQ(CommitOutput(output), kErrorNotRegularFile);
    EXPECT_TRUE(std::filesystem::is_directory("later"));
    EXPECT_TRUE(Temporaries().empty());
}

}  // namespace
