// The open-file table: line reading, unbuffered writing, locking, what
// may be read, the number and path checks, stored names and path
// attributes.  Every test
// runs in a temporary directory of its own, which is also the current
// directory while it runs.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "driver/files.hpp"
#include "support/scratch_directory.hpp"

namespace {

long long NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = EnterScratchDirectory("files");
        ASSERT_FALSE(scratch_.dir.empty());
    }
    void TearDown() override { LeaveScratchDirectory(scratch_); }

    // Writes bytes to a file directly, outside the code under test.
    static void Put(const std::string& name, const std::string& bytes) {
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
    }

    // The file's bytes, read directly (an flock does not stop this).
    static std::string Get(const std::string& name) {
        std::string bytes;
        const int fd = open(name.c_str(), O_RDONLY);
        if (fd < 0) {
            return "<missing>";
        }
        char buffer[4096];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        close(fd);
        return bytes;
    }

    ScratchDirectory scratch_;
};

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

TEST_F(Files, OnlyRegularFilesAreReadAndOpeningNeverWaits) {
    // A directory, a FIFO with or without a writer, devices and a socket
    // are refused without a byte read from them and without waiting; a
    // link is followed to what it names.
    ASSERT_TRUE(std::filesystem::create_directory("sub"));
    ASSERT_EQ(mkfifo("lonely.fifo", 0644), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "A\r\nrest", 7), 7);
    const std::string pipePath = "/proc/self/fd/" + std::to_string(fds[0]);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "sock");
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    Put("plain.txt", "plain\r\n");
    std::filesystem::create_symlink("/dev/zero", "zero.eq0");
    std::filesystem::create_symlink("plain.txt", "plain.eq0");

    struct Case {
        std::string path;
        int expected;
    };
    const std::vector<Case> cases = {
        {"sub", kErrorNotRegularFile},         {"lonely.fifo", kErrorNotRegularFile},
        {pipePath, kErrorNotRegularFile},      {"/dev/zero", kErrorNotRegularFile},
        {"/dev/null", kErrorNotRegularFile},   {"zero.eq0", kErrorNotRegularFile},
        {"sock", ENXIO},                       {"plain.eq0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const long long start = NowMs();
        EXPECT_EQ(OpenForReading(c.path, 1), c.expected);
        EXPECT_LT(NowMs() - start, 1000);
        EXPECT_EQ(IsOpenForReading(1), c.expected == 0);
        CloseFile(1);
    }
    // Nothing was taken from the pipe.
    close(fds[1]);
    char rest[16] = {};
    EXPECT_EQ(read(fds[0], rest, sizeof rest), 7);
    EXPECT_STREQ(rest, "A\r\nrest");
    close(fds[0]);
    close(listener);
}

TEST_F(Files, UnreadableFileGivesTheSystemsReason) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "run as root, which reads a file without read permission";
    }
    Put("secret.txt", "x\r\n");
    ASSERT_EQ(chmod("secret.txt", 0200), 0);
    EXPECT_EQ(OpenForReading("secret.txt", 1), EACCES);
    EXPECT_FALSE(IsOpenForReading(1));
}

TEST_F(Files, WrittenBytesAreInTheFileBeforeClose) {
    const mode_t previousMask = umask(022);
    ASSERT_EQ(OpenForWriting("out.txt", 1), 0);
    EXPECT_EQ(Get("out.txt"), "");
    EXPECT_EQ(WriteText(1, "abc"), 0);
    EXPECT_EQ(Get("out.txt"), "abc");
    EXPECT_EQ(WriteText(1, ""), 0);
    EXPECT_EQ(WriteLineEnd(1), 0);
    EXPECT_EQ(WriteText(1, std::string("\xff\0", 2)), 0);
    EXPECT_EQ(Get("out.txt"), std::string("abc\r\n\xff\0", 7));
    // Created with 0666 less the umask.
    struct stat st{};
    ASSERT_EQ(stat("out.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    umask(previousMask);
}

TEST_F(Files, OpenForWritingTruncatesAnExistingFile) {
    Put("old.txt", std::string(1000, 'q'));
    ASSERT_EQ(OpenForWriting("old.txt", 1), 0);
    ASSERT_EQ(WriteText(1, "x"), 0);
    ASSERT_EQ(WriteLineEnd(1), 0);
    CloseFile(1);
    EXPECT_EQ(Get("old.txt"), "x\r\n");
}

TEST_F(Files, WriteFailureIsReturned) {
    // /dev/full refuses every write with "no space left on device".
    ASSERT_EQ(OpenForWriting("/dev/full", 1), 0);
    EXPECT_EQ(WriteText(1, "x"), ENOSPC);
    EXPECT_EQ(WriteLineEnd(1), ENOSPC);
    EXPECT_EQ(WriteText(1, ""), 0);
}

TEST_F(Files, ReadersShareAFileAndAWriterHoldsItAlone) {
    // Held for writing by this program under another number: no second
    // open of either kind.
    ASSERT_EQ(OpenForWriting("held.txt", 1), 0);
    ASSERT_EQ(WriteText(1, "keep"), 0);
    EXPECT_EQ(OpenForWriting("held.txt", 2), kErrorInUse);
    EXPECT_EQ(OpenForReading("held.txt", 3), kErrorInUse);
    EXPECT_EQ(Get("held.txt"), "keep");
    EXPECT_EQ(WriteText(2, "x"), EBADF);
    CloseFile(1);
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

    // Held by another process: its exclusive lock refuses both opens, and
    // the failed open for writing leaves the file whole; its shared lock
    // lets a reader in and keeps a writer out.
    Put("other.txt", std::string(1000, 'o'));
    const int other = open("other.txt", O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(OpenForWriting("other.txt", 4), kErrorInUse);
    EXPECT_EQ(Get("other.txt"), std::string(1000, 'o'));
    EXPECT_EQ(OpenForReading("other.txt", 4), kErrorInUse);
    ASSERT_EQ(flock(other, LOCK_SH | LOCK_NB), 0);
    EXPECT_EQ(OpenForWriting("other.txt", 4), kErrorInUse);
    EXPECT_EQ(Get("other.txt"), std::string(1000, 'o'));
    EXPECT_EQ(OpenForReading("other.txt", 4), 0);
    CloseFile(4);
    close(other);
    EXPECT_EQ(OpenForWriting("other.txt", 4), 0);
    EXPECT_EQ(Get("other.txt"), "");
}

TEST_F(Files, ErrorTextOfTheFailuresNamedAlikeEverywhere) {
    EXPECT_EQ(ErrorText(kErrorInUse), "in use by another run");
    EXPECT_EQ(ErrorText(kErrorNotRegularFile), "not a regular file");
    EXPECT_EQ(ErrorText(kErrorSymbolicLink), "it is a symbolic link");
    EXPECT_EQ(ErrorText(ENOENT), std::strerror(ENOENT));
}

TEST_F(Files, OpenForWritingNoFollowRefusesEveryLink) {
    // A link to a file, a dangling link and a link to a directory: each is
    // refused, and neither the link nor its target is created or cut.
    Put("victim.txt", "precious");
    ASSERT_TRUE(std::filesystem::create_directory("dir"));
    std::filesystem::create_symlink("victim.txt", "to-file");
    std::filesystem::create_symlink("nowhere.txt", "dangling");
    std::filesystem::create_symlink("dir", "to-dir");
    for (const char* link : {"to-file", "dangling", "to-dir"}) {
        SCOPED_TRACE(link);
        EXPECT_TRUE(IsSymbolicLink(link));
        EXPECT_EQ(OpenForWritingNoFollow(link, 1), kErrorSymbolicLink);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    EXPECT_EQ(Get("victim.txt"), "precious");
    EXPECT_FALSE(std::filesystem::exists("nowhere.txt"));
    // A plain file or a new name opens as with OpenForWriting.
    EXPECT_FALSE(IsSymbolicLink("victim.txt"));
    EXPECT_FALSE(IsSymbolicLink("new.txt"));
    EXPECT_FALSE(IsSymbolicLink("dir"));
    ASSERT_EQ(OpenForWritingNoFollow("victim.txt", 1), 0);
    EXPECT_EQ(Get("victim.txt"), "");
    ASSERT_EQ(OpenForWritingNoFollow("new.txt", 2), 0);
    EXPECT_EQ(WriteText(2, "n"), 0);
    EXPECT_EQ(Get("new.txt"), "n");
    // OpenForWriting follows a link, as any open does.
    Put("target.txt", "old");
    std::filesystem::create_symlink("target.txt", "follow");
    ASSERT_EQ(OpenForWriting("follow", 3), 0);
    EXPECT_EQ(WriteText(3, "new"), 0);
    EXPECT_EQ(Get("target.txt"), "new");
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
    EXPECT_EQ(Get("in.txt"), "data\r\n");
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
    EXPECT_EQ(Get("out.txt"), "ok");
}

TEST_F(Files, RefusedPaths) {
    Put("a*b", "star\r\n");
    for (const std::string& path : {std::string(""), std::string("a*b"), std::string("x?y"),
                                    std::string("in\0.txt", 7)}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(OpenForReading(path, 1), EINVAL);
        EXPECT_EQ(OpenForWriting(path, 2), EINVAL);
        EXPECT_EQ(PathAttributes(path), EINVAL);
        EXPECT_FALSE(FileExists(path));
    }
    EXPECT_FALSE(std::filesystem::exists("x?y"));
    EXPECT_FALSE(std::filesystem::exists("in"));
    EXPECT_EQ(OpenForReading("missing.txt", 1), ENOENT);
    EXPECT_FALSE(std::filesystem::exists("missing.txt"));
    EXPECT_EQ(OpenForWriting("nodir/out.txt", 2), ENOENT);
}

TEST_F(Files, DirectoryExistsButReadsAsNothing) {
    ASSERT_TRUE(std::filesystem::create_directory("sub"));
    EXPECT_TRUE(FileExists("sub"));
    EXPECT_TRUE(FileExists("."));
    EXPECT_EQ(OpenForReading("sub", 1), kErrorNotRegularFile);
    std::string line = "junk";
    EXPECT_NE(ReadLine(1, line), 0);
    EXPECT_EQ(line, "");
    EXPECT_EQ(OpenForWriting("sub", 2), EISDIR);
    Put("plain.txt", "");
    EXPECT_TRUE(FileExists("plain.txt"));
    EXPECT_FALSE(FileExists("plain.txt2"));
    EXPECT_EQ(PathAttributes("nothing"), ENOENT);
}

TEST_F(Files, StoredNameSpellsTheNameAsStored) {
    Put("Data.txt", "");
    Put(".KRN", "");
    ASSERT_TRUE(std::filesystem::create_directory("Sub"));
    EXPECT_EQ(StoredName("DATA.TXT"), "Data.txt");
    EXPECT_EQ(StoredName("data.txt"), "Data.txt");
    EXPECT_EQ(StoredName("Data.txt"), "Data.txt");
    EXPECT_EQ(StoredName((scratch_.dir / "DATA.TXT").string()), "Data.txt");
    EXPECT_EQ(StoredName("./Sub/../data.TXT"), "Data.txt");
    EXPECT_EQ(StoredName(".KRN"), ".KRN");
    EXPECT_EQ(StoredName(".krn"), ".KRN");
    // Directories and missing names give empty text.
    EXPECT_EQ(StoredName("Sub"), "");
    EXPECT_EQ(StoredName("sub"), "");
    EXPECT_EQ(StoredName("Sub/"), "");
    EXPECT_EQ(StoredName("."), "");
    EXPECT_EQ(StoredName("none.txt"), "");
    EXPECT_EQ(StoredName("nodir/Data.txt"), "");
    EXPECT_EQ(StoredName(""), "");
    // An entry spelled exactly as asked wins over one in other case.
    Put("data.txt", "");
    EXPECT_EQ(StoredName("data.txt"), "data.txt");
    EXPECT_EQ(StoredName("Data.txt"), "Data.txt");
    // A file inside a directory is found there.
    Put("Sub/Inner.KRN", "");
    EXPECT_EQ(StoredName("sub/inner.krn"), "");
    EXPECT_EQ(StoredName("Sub/inner.krn"), "Inner.KRN");
}

TEST_F(Files, CurrentDirectoryIsTheProcessDirectory) {
    const std::string expected = std::filesystem::canonical(scratch_.dir).string();
    EXPECT_EQ(CurrentDirectory(), expected);
    // A path of some 2000 bytes: longer than a first guess at its size.
    std::filesystem::path deep = std::filesystem::canonical(scratch_.dir);
    for (int i = 0; i < 20; ++i) {
        deep /= std::string(100, static_cast<char>('a' + i % 26));
    }
    std::filesystem::create_directories(deep);
    std::filesystem::current_path(deep);
    EXPECT_GT(deep.string().size(), 2000u);
    EXPECT_EQ(CurrentDirectory(), deep.string());
}

TEST_F(Files, DirectoryOfResolvesTheDirectoryPartLexically) {
    // Worked out by hand from the current directory; nothing need exist,
    // and a ".." takes back the part before it by name.
    const std::string here = std::filesystem::canonical(scratch_.dir).string();
    const std::string parent = std::filesystem::path(here).parent_path().string();
    const std::string base = std::filesystem::path(here).filename().string();
    struct Case {
        std::string path;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"y.KRN", here},
        {"./y.KRN", here},
        {"adir/y.KRN", here + "/adir"},
        {"adir//b/./y.KRN", here + "/adir/b"},
        {"adir/../y.KRN", here},
        {"a/b/../../c/y.KRN", here + "/c"},
        {"../y.KRN", parent},
        {"../" + base + "/adir/y.KRN", here + "/adir"},
        {"adir/.KRN", here + "/adir"},
        {"/abs/dir/y.KRN", "/abs/dir"},
        {"/abs/./dir/../y.KRN", "/abs"},
        {"/y.KRN", "/"},
        {"/../../y.KRN", "/"},
        {"//abs//y.KRN", "/abs"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DirectoryOf(c.path), c.expected) << c.path;
    }
}

}  // namespace
