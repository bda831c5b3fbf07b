// Open files on POSIX: what the system calls add to the portable
// rules.  Only regular files are read, and opening never waits (FIFOs,
// devices, sockets, pipes); written bytes are in the file before it is
// closed, created with 0666 less the umask; a full device's failure comes
// back; another process's flock excludes as this program's does; links
// are refused where asked; a waiting open takes a file once another
// process lets go of it; the errno values of the refusals; names are
// spelled with letter case; directories are resolved lexically.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "system/files.hpp"
#include "system/files_fixture.hpp"

namespace {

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
    // An open that waits (for a FIFO's writer, say) would wait for ever:
    // the alarm's default action then ends the test process.
    alarm(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OpenResult opened = OpenForReading(c.path);
        EXPECT_EQ(opened.error, c.expected);
        EXPECT_EQ(opened.file.mode == FileMode::kReading, c.expected == 0);
    }
    alarm(0);
    // Nothing was taken from the pipe.
    close(fds[1]);
    char rest[16] = {};
    EXPECT_EQ(read(fds[0], rest, sizeof rest), 7);
    EXPECT_STREQ(rest, "A\r\nrest");
    close(fds[0]);
    close(listener);
}


// What a child process found on opening a file without read permission.
struct UnreadableOpen {
    int dropFailure = 0;  // errno of giving up root, 0 when not needed or done
    int readable = -1;    // OpenForReading of a readable file beside it
    int unreadable = -1;  // OpenForReading of the file without read permission
    bool heldAfterFailure = true;
};

// Opens both files in a forked child; a child of root first becomes the
// unprivileged user 65534 ("nobody"), since root reads any file.
UnreadableOpen OpenInUnprivilegedChild(const std::string& readable, const std::string& unreadable) {
    UnreadableOpen found;
    int channel[2];
    if (pipe(channel) != 0) {
        found.dropFailure = errno;
        return found;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (geteuid() == 0) {
            const gid_t nobody = 65534;
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) {
                found.dropFailure = errno;
            }
        }
        if (found.dropFailure == 0) {
            found.readable = OpenForReading(readable).error;
            const OpenResult opened = OpenForReading(unreadable);
            found.unreadable = opened.error;
            found.heldAfterFailure = opened.file.mode != FileMode::kClosed;
        }
        const bool sent = write(channel[1], &found, sizeof found) == static_cast<ssize_t>(sizeof found);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    if (child < 0 || read(channel[0], &found, sizeof found) != static_cast<ssize_t>(sizeof found)) {
        found.dropFailure = child < 0 ? errno : EIO;
    }
    close(channel[0]);
    if (child > 0) {
        waitpid(child, nullptr, 0);
    }
    return found;
}

TEST_F(Files, UnreadableFileGivesTheSystemsReason) {
    // The scratch folder is opened to every user, so that only the file's
    // own mode stands in the way.
    ASSERT_EQ(chmod(".", 0755), 0);
    Put("open.txt", "x\r\n");
    ASSERT_EQ(chmod("open.txt", 0644), 0);
    Put("secret.txt", "x\r\n");
    ASSERT_EQ(chmod("secret.txt", 0200), 0);
    const std::string here = std::filesystem::current_path().string();
    const UnreadableOpen found = OpenInUnprivilegedChild(here + "/open.txt", here + "/secret.txt");
    if (found.dropFailure != 0) {
        GTEST_SKIP() << "run as root without the right to become user 65534: " << std::strerror(found.dropFailure);
    }
    if (found.readable != 0) {
        GTEST_SKIP() << "the temporary directory " << here << " is out of reach of user 65534";
    }
    EXPECT_EQ(found.unreadable, EACCES);
    EXPECT_FALSE(found.heldAfterFailure);
}


TEST_F(Files, WrittenBytesAreInTheFileBeforeClose) {
    const mode_t previousMask = umask(022);
    OpenResult out = OpenForWriting("out.txt");
    ASSERT_EQ(out.error, 0);
    EXPECT_EQ(Get("out.txt"), "");
    EXPECT_EQ(WriteText(out.file, "abc"), 0);
    EXPECT_EQ(Get("out.txt"), "abc");
    EXPECT_EQ(WriteText(out.file, ""), 0);
    EXPECT_EQ(WriteLineEnd(out.file), 0);
    EXPECT_EQ(WriteText(out.file, std::string("\xff\0", 2)), 0);
    EXPECT_EQ(Get("out.txt"), std::string("abc\r\n\xff\0", 7));
    // Created with 0666 less the umask.
    struct stat st{};
    ASSERT_EQ(stat("out.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    umask(previousMask);
}


TEST_F(Files, WritingNeverWaitsOnAFifoAndNeverGoesThroughALink) {
    // A FIFO without a reader would hold an open for writing for ever: it
    // is refused at once, by every open for writing.
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    EXPECT_EQ(OpenForWriting("pipe").error, kErrorNotRegularFile);
    EXPECT_EQ(OpenForWritingNoFollow("pipe").error, kErrorNotRegularFile);
    OutputFile output;
    EXPECT_EQ(OpenOutput("pipe", output), kErrorNotRegularFile);
    EXPECT_EQ(OpenOutput("/dev/null", output), kErrorNotRegularFile);
    // A link at an output's name, before the open or before the commit:
    // refused, its target untouched.
    Put("victim", "precious\n");
    ASSERT_EQ(symlink("victim", "link"), 0);
    EXPECT_EQ(OpenOutput("link", output), kErrorSymbolicLink);
    ASSERT_EQ(OpenOutput("late", output), 0);
    ASSERT_EQ(WriteText(output.file, "x"), 0);
    ASSERT_EQ(symlink("victim", "late"), 0);
    EXPECT_EQ(CommitOutput(output), kErrorSymbolicLink);
    EXPECT_EQ(Get("victim"), "precious\n");
    struct stat st{};
    ASSERT_EQ(lstat("late", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(Files, WriteFailureIsReturned) {
    // A file-size limit of 0 refuses every write that adds a byte with
    // "file too large" (SIGXFSZ is ignored from the first open for
    // writing on), as a full disk refuses it with its own number.
    OpenResult full = OpenForWriting("limited.txt");
    ASSERT_EQ(full.error, 0);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit none = before;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    const int text = WriteText(full.file, "x");
    const int lineEnd = WriteLineEnd(full.file);
    const int empty = WriteText(full.file, "");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    EXPECT_EQ(text, EFBIG);
    EXPECT_EQ(lineEnd, EFBIG);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(full.file.written, 0u);
}


TEST_F(Files, AnotherProcessesLockExcludesAsThisProgramsDoes) {
    // Its exclusive lock refuses both opens, and the failed open for
    // writing leaves the file whole; its shared lock lets a reader in and
    // keeps a writer out.
    Put("other.txt", std::string(1000, 'o'));
    const int other = open("other.txt", O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(OpenForWriting("other.txt").error, kErrorInUse);
    EXPECT_EQ(Get("other.txt"), std::string(1000, 'o'));
    EXPECT_EQ(OpenForReading("other.txt").error, kErrorInUse);
    ASSERT_EQ(flock(other, LOCK_SH | LOCK_NB), 0);
    EXPECT_EQ(OpenForWriting("other.txt").error, kErrorInUse);
    EXPECT_EQ(Get("other.txt"), std::string(1000, 'o'));
    EXPECT_EQ(OpenForReading("other.txt").error, 0);
    close(other);
    EXPECT_EQ(OpenForWriting("other.txt").error, 0);
    EXPECT_EQ(Get("other.txt"), "");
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
        EXPECT_EQ(OpenForWritingNoFollow(link).error, kErrorSymbolicLink);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    EXPECT_EQ(Get("victim.txt"), "precious");
    EXPECT_FALSE(std::filesystem::exists("nowhere.txt"));
    // A plain file or a new name opens as with OpenForWriting.
    EXPECT_FALSE(IsSymbolicLink("victim.txt"));
    EXPECT_FALSE(IsSymbolicLink("new.txt"));
    EXPECT_FALSE(IsSymbolicLink("dir"));
    ASSERT_EQ(OpenForWritingNoFollow("victim.txt").error, 0);
    EXPECT_EQ(Get("victim.txt"), "");
    OpenResult created = OpenForWritingNoFollow("new.txt");
    ASSERT_EQ(created.error, 0);
    EXPECT_EQ(WriteText(created.file, "n"), 0);
    EXPECT_EQ(Get("new.txt"), "n");
    // OpenForWriting follows a link, as any open does.
    Put("target.txt", "old");
    std::filesystem::create_symlink("target.txt", "follow");
    OpenResult followed = OpenForWriting("follow");
    ASSERT_EQ(followed.error, 0);
    EXPECT_EQ(WriteText(followed.file, "new"), 0);
    EXPECT_EQ(Get("target.txt"), "new");
}


// Starts a child that holds path open for writing, as another run does
// while it writes, and lets go of it by ending once an open of the file by
// someone else has been closed again (inotify tells): a waiting open is
// then sure to have found the file held first.  Returns the child, or -1.
pid_t HoldUntilTried(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        const OpenResult held = OpenForWriting(path);
        const int watch = inotify_init1(IN_CLOEXEC);
        const bool holding =
            held.error == 0 && watch >= 0 && inotify_add_watch(watch, path.c_str(), IN_CLOSE) >= 0;
        const char byte = holding ? 'y' : 'n';
        char events[sizeof(inotify_event) + NAME_MAX + 1];
        if (write(ready[1], &byte, 1) != 1 || !holding || read(watch, events, sizeof events) <= 0) {
            _exit(1);
        }
        _exit(0);
    }
    close(ready[1]);
    char byte = 'n';
    const bool held = child > 0 && read(ready[0], &byte, 1) == 1 && byte == 'y';
    close(ready[0]);
    if (!held && child > 0) {
        waitpid(child, nullptr, 0);
    }
    return held ? child : -1;
}

TEST_F(Files, WaitingOpenTakesTheFileOnceItsHolderLetsGo) {
    // The holder lets go only after the first try has failed; the wait
    // allowed is far longer than that takes.
    const pid_t holder = HoldUntilTried("scratch.txt");
    ASSERT_GT(holder, 0);
    OpenResult taken = OpenForWritingNoFollowWhenFree("scratch.txt", 60000);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the holder saw no try";
    ASSERT_EQ(taken.error, 0);
    EXPECT_EQ(WriteText(taken.file, "mine"), 0);
    EXPECT_EQ(Get("scratch.txt"), "mine");
}

TEST_F(Files, RefusalsCarryTheSystemsErrorNumbers) {
    // A file whose name holds "*" exists here and is still refused.
    Put("a*b", "star\r\n");
    EXPECT_EQ(OpenForReading("a*b").error, EINVAL);
    EXPECT_EQ(PathAttributes("a*b"), EINVAL);
    EXPECT_EQ(OpenForReading("missing.txt").error, ENOENT);
    EXPECT_EQ(OpenForWriting("nodir/out.txt").error, ENOENT);
    EXPECT_EQ(PathAttributes("nothing"), ENOENT);
    ASSERT_TRUE(std::filesystem::create_directory("sub"));
    // A directory is refused as every file that is not a regular one.
    EXPECT_EQ(OpenForWriting("sub").error, kErrorNotRegularFile);
    EXPECT_EQ(ErrorText(ENOENT), std::strerror(ENOENT));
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
