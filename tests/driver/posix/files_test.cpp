// The open-file table on POSIX: what the system calls add to the portable
// rules.  Pipes are read byte by byte, written bytes are in the file before
// it is closed, a full device's failure comes back, "without sharing" is
// an flock that another program's lock also stops, and the errno values
// of the refusals.  Names are spelled with letter case, as the file
// system stores them.
#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "driver/files.hpp"
#include "driver/files_fixture.hpp"

namespace {

TEST_F(Files, PipeIsReadOneByteAtATime) {
    // Through a pipe nothing past the bytes consumed is taken, so the rest
    // stays in the pipe for its next reader.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string bytes = "A\r\nrest";
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fds[1]);
    const std::string path = "/proc/self/fd/" + std::to_string(fds[0]);
    ASSERT_EQ(OpenForReading(path, 1), 0);
    std::string line;
    EXPECT_EQ(ReadLine(1, line), 0);
    EXPECT_EQ(line, "A");
    CloseFile(1);
    char rest[16] = {};
    EXPECT_EQ(read(fds[0], rest, sizeof rest), 4);
    EXPECT_STREQ(rest, "rest");
    close(fds[0]);
}

TEST_F(Files, WrittenBytesAreInTheFileBeforeClose) {
    // An flock does not stop a plain read, so the file can be looked at
    // while the program holds it.
    const mode_t previousMask = umask(022);
    ASSERT_EQ(OpenForWriting("out.txt", 1), 0);
    EXPECT_EQ(Get("out.txt"), "");
    EXPECT_EQ(WriteText(1, "abc"), 0);
    EXPECT_EQ(Get("out.txt"), "abc");
    EXPECT_EQ(WriteLineEnd(1), 0);
    EXPECT_EQ(Get("out.txt"), "abc\r\n");
    // Created with 0666 less the umask.
    struct stat st{};
    ASSERT_EQ(stat("out.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    umask(previousMask);
}

TEST_F(Files, WriteFailureIsReturned) {
    // /dev/full refuses every write with "no space left on device".
    ASSERT_EQ(OpenForWriting("/dev/full", 1), 0);
    EXPECT_EQ(WriteText(1, "x"), ENOSPC);
    EXPECT_EQ(WriteLineEnd(1), ENOSPC);
    EXPECT_EQ(WriteText(1, ""), 0);
}

TEST_F(Files, LockedFileCannotBeOpenedAgain) {
    // Held by this program under another number.
    ASSERT_EQ(OpenForWriting("held.txt", 1), 0);
    EXPECT_EQ(OpenForWriting("held.txt", 2), EWOULDBLOCK);
    EXPECT_EQ(OpenForReading("held.txt", 3), EWOULDBLOCK);
    CloseFile(1);

    // Held by someone else: the failed open for writing leaves the file
    // whole; once the lock is gone the open succeeds and truncates.
    Put("other.txt", std::string(1000, 'o'));
    const int other = open("other.txt", O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(OpenForWriting("other.txt", 4), EWOULDBLOCK);
    EXPECT_EQ(Get("other.txt"), std::string(1000, 'o'));
    EXPECT_EQ(OpenForReading("other.txt", 4), EWOULDBLOCK);
    close(other);
    EXPECT_EQ(OpenForWriting("other.txt", 4), 0);
    EXPECT_EQ(Get("other.txt"), "");
}

TEST_F(Files, RefusalsCarryTheSystemsErrorNumbers) {
    // A file whose name holds "*" exists here and is still refused.
    Put("a*b", "star\r\n");
    EXPECT_EQ(OpenForReading("a*b", 1), EINVAL);
    EXPECT_EQ(PathAttributes("a*b"), EINVAL);
    EXPECT_EQ(OpenForReading("missing.txt", 1), ENOENT);
    EXPECT_EQ(OpenForWriting("nodir/out.txt", 2), ENOENT);
    EXPECT_EQ(PathAttributes("nothing"), ENOENT);
    ASSERT_TRUE(std::filesystem::create_directory("sub"));
    EXPECT_EQ(OpenForReading("sub", 1), EISDIR);
    EXPECT_EQ(OpenForWriting("sub", 2), EISDIR);
    EXPECT_EQ(ErrorText(ENOENT), "No such file or directory");
}

TEST_F(Files, StoredNameOfADotFile) {
    // The clone file of an empty name: a dot file is a file like any other.
    Put(".KRN", "");
    EXPECT_EQ(StoredName(".KRN"), ".KRN");
    EXPECT_EQ(StoredName(".krn"), ".KRN");
}

TEST_F(Files, StoredNameKeepsLetterCaseApart) {
    // An entry spelled exactly as asked wins over one in other case; a
    // directory part must be spelled as stored.
    Put("Data.txt", "");
    Put("data.txt", "");
    EXPECT_EQ(StoredName("data.txt"), "data.txt");
    EXPECT_EQ(StoredName("Data.txt"), "Data.txt");
    EXPECT_EQ(StoredName("DATA.txt"), "Data.txt");
    ASSERT_TRUE(std::filesystem::create_directory("Sub"));
    Put("Sub/Inner.KRN", "");
    EXPECT_EQ(StoredName("sub/inner.krn"), "");
}

TEST_F(Files, CurrentDirectoryOfAnyLength) {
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

}  // namespace
