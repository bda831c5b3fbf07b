// Open files on Windows: what the system calls add to the
// portable rules.  Another program's open excludes the program's as its
// sharing says, and a refused open for writing leaves the file whole;
// only disk files are read; errors carry the system's codes apart from
// the C library's numbers and read as the system words them; StoredName
// passes over hidden and system files and takes either separator; links
// are refused where asked; directories are resolved lexically, with
// drives and either separator.
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "system/files.hpp"
#include "system/files_fixture.hpp"

namespace {

// The system's own words for an error code, without the line end.
std::string SystemMessage(DWORD code) {
    char message[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        code, 0, message, sizeof message, nullptr);
    std::string text(message, length);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// Opens an existing file the way another program might.
HANDLE HoldFile(const char* name, DWORD access, DWORD sharing) {
    return CreateFileA(name, access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(Files, AnotherProgramsOpenExcludesAsItsSharingSays) {
    struct Case {
        const char* what;
        DWORD access;
        DWORD sharing;
        bool readerGetsIn;
    };
    const Case cases[] = {
        {"held alone", GENERIC_READ, 0, false},
        {"read and shared with readers", GENERIC_READ, FILE_SHARE_READ, true},
        {"written, shared with everyone", GENERIC_READ | GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put("other.txt", std::string(1000, 'o'));
        const HANDLE other = HoldFile("other.txt", c.access, c.sharing);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        EXPECT_EQ(OpenForWriting("other.txt").error, kErrorInUse);
        EXPECT_EQ(OpenForReading("other.txt").error, c.readerGetsIn ? 0 : kErrorInUse);
        CloseHandle(other);
        // The refused open for writing cut nothing; now it succeeds and
        // truncates.
        EXPECT_EQ(Get("other.txt"), std::string(1000, 'o'));
        EXPECT_EQ(OpenForWriting("other.txt").error, 0);
        EXPECT_EQ(Get("other.txt"), "");
    }
    // While the program reads a file, another program may read it too but
    // not write it; while it writes one, nobody else opens it.
    OpenResult reading = OpenForReading("other.txt");
    ASSERT_EQ(reading.error, 0);
    const HANDLE reader = HoldFile("other.txt", GENERIC_READ, FILE_SHARE_READ);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    EXPECT_EQ(HoldFile("other.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
    CloseFile(reading.file);
    OpenResult written = OpenForWriting("other.txt");
    ASSERT_EQ(written.error, 0);
    EXPECT_EQ(HoldFile("other.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
}

TEST_F(Files, OnlyDiskFilesAreReadOrWritten) {
    // A device is refused without a byte read from it or written to it.
    const OpenResult device = OpenForReading("NUL");
    EXPECT_EQ(device.error, kErrorNotRegularFile);
    EXPECT_EQ(device.file.mode, FileMode::kClosed);
    ASSERT_TRUE(std::filesystem::create_directory("sub"));
    EXPECT_EQ(OpenForReading("sub").error, kErrorNotRegularFile);
    EXPECT_EQ(OpenForWriting("NUL").error, kErrorNotRegularFile);
    EXPECT_EQ(OpenForWriting("sub").error, kErrorNotRegularFile);
    OutputFile output;
    EXPECT_EQ(OpenOutput("NUL", output), kErrorNotRegularFile);
    EXPECT_EQ(OpenOutput("sub", output), kErrorNotRegularFile);
}

TEST_F(Files, ErrorsReadAsTheSystemWordsThem) {
    // A system error is not one of the C library's numbers, and reads as
    // the system's message for its code.
    const int missing = OpenForReading("missing.txt").error;
    EXPECT_NE(missing, 0);
    EXPECT_NE(missing, ENOENT);
    EXPECT_EQ(ErrorText(missing), SystemMessage(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(ErrorText(missing), "");
    EXPECT_EQ(ErrorText(OpenForWriting("nodir\\out.txt").error), SystemMessage(ERROR_PATH_NOT_FOUND));
    // The portable layer's own numbers read as on the POSIX build.
    EXPECT_EQ(ErrorText(EINVAL), "Invalid argument");
    EXPECT_EQ(ErrorText(EBADF), "Bad file descriptor");
    EXPECT_EQ(ErrorText(ENODATA), "No data available");
}

TEST_F(Files, ReadOnlyFileIsNotOpenedForWriting) {
    Put("fixed.txt", "keep");
    ASSERT_TRUE(SetFileAttributesA("fixed.txt", FILE_ATTRIBUTE_READONLY));
    const HANDLE writer = CreateFileA("fixed.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (writer != INVALID_HANDLE_VALUE) {
        CloseHandle(writer);
        SetFileAttributesA("fixed.txt", FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "this system lets a read-only file be opened for writing (Wine run as root)";
    }
    EXPECT_NE(OpenForWriting("fixed.txt").error, 0);
    EXPECT_EQ(OpenForReading("fixed.txt").error, 0);
    EXPECT_EQ(Get("fixed.txt"), "keep");
    SetFileAttributesA("fixed.txt", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Files, StoredNamePassesOverHiddenAndSystemFiles) {
    Put("Shown.KRN", "");
    Put("Hidden.KRN", "");
    Put("System.KRN", "");
    ASSERT_TRUE(SetFileAttributesA("Hidden.KRN", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesA("System.KRN", FILE_ATTRIBUTE_SYSTEM));
    if ((GetFileAttributesA("Hidden.KRN") & FILE_ATTRIBUTE_HIDDEN) == 0) {
        GTEST_SKIP() << "this file system keeps no hidden attribute";
    }
    EXPECT_EQ(StoredName("shown.krn"), "Shown.KRN");
    EXPECT_EQ(StoredName("hidden.krn"), "");
    EXPECT_EQ(StoredName("system.krn"), "");
    // Hidden or not, the file exists.
    EXPECT_TRUE(FileExists("Hidden.KRN"));
    EXPECT_TRUE(FileExists("System.KRN"));
}

TEST_F(Files, StoredNameOfADotFileFollowsItsHiddenAttribute) {
    // The clone file of an empty name.  Wine marks a file whose name
    // starts with a dot as hidden (as the POSIX convention has it); Windows
    // itself does not.
    Put(".KRN", "");
    const bool hidden = (GetFileAttributesA(".KRN") & FILE_ATTRIBUTE_HIDDEN) != 0;
    EXPECT_EQ(StoredName(".krn"), hidden ? "" : ".KRN");
    EXPECT_TRUE(FileExists(".KRN"));
}

TEST_F(Files, StoredNameTakesEitherSeparatorAndListsAFolder) {
    ASSERT_TRUE(std::filesystem::create_directory("Sub"));
    ASSERT_TRUE(std::filesystem::create_directory("Sub\\Deeper"));
    Put("Sub\\Inner.KRN", "");
    EXPECT_EQ(StoredName("sub\\inner.krn"), "Inner.KRN");
    EXPECT_EQ(StoredName("sub/inner.krn"), "Inner.KRN");
    // A path ending in a separator stands for the entries inside: the
    // first that is not a directory.
    EXPECT_EQ(StoredName("Sub\\"), "Inner.KRN");
}

TEST_F(Files, LinksAreRefusedWhereAsked) {
    // A symbolic link to a file and a dangling one: OpenForWritingNoFollow
    // refuses both and cuts nothing; OpenForWriting follows a link.
    Put("victim.txt", "precious");
    const bool made = CreateSymbolicLinkA("to-file", "victim.txt", 0) &&
                      CreateSymbolicLinkA("dangling", "nowhere.txt", 0);
    const DWORD attributes = GetFileAttributesA("to-file");
    if (!made || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        // Without the privilege Windows refuses; Wine says yes and makes
        // nothing.
        GTEST_SKIP() << "this system makes no symbolic links for the program";
    }
    for (const char* link : {"to-file", "dangling"}) {
        SCOPED_TRACE(link);
        EXPECT_TRUE(IsSymbolicLink(link));
        EXPECT_EQ(OpenForWritingNoFollow(link).error, kErrorSymbolicLink);
    }
    EXPECT_EQ(Get("victim.txt"), "precious");
    EXPECT_FALSE(std::filesystem::exists("nowhere.txt"));
    EXPECT_FALSE(IsSymbolicLink("victim.txt"));
    EXPECT_FALSE(IsSymbolicLink("new.txt"));
    OpenResult followed = OpenForWriting("to-file");
    ASSERT_EQ(followed.error, 0);
    EXPECT_EQ(WriteText(followed.file, "new"), 0);
    CloseFile(followed.file);
    EXPECT_EQ(Get("victim.txt"), "new");
}

TEST_F(Files, DirectoryOfResolvesTheDirectoryPartLexically) {
    // Worked out by hand from the current directory (a full path with a
    // drive, say Z:\tmp\x); nothing need exist, either separator works,
    // and a ".." takes back the part before it by name.
    const std::string here = CurrentDirectory();
    ASSERT_GT(here.size(), 3u);
    ASSERT_EQ(here[1], ':');
    const std::string drive = here.substr(0, 2);
    const std::string parent = here.substr(0, here.find_last_of('\\'));
    struct Case {
        std::string path;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"y.KRN", here},
        {".\\y.KRN", here},
        {"adir/y.KRN", here + "\\adir"},
        {"adir\\y.KRN", here + "\\adir"},
        {"adir//b/./y.KRN", here + "\\adir\\b"},
        {"a\\b\\..\\..\\c\\y.KRN", here + "\\c"},
        {"..\\y.KRN", parent},
        {"\\abs\\dir\\y.KRN", drive + "\\abs\\dir"},
        {"\\abs\\.\\dir\\..\\y.KRN", drive + "\\abs"},
        {"\\y.KRN", drive + "\\"},
        {"\\..\\..\\y.KRN", drive + "\\"},
        {"Q:\\data\\y.KRN", "Q:\\data"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DirectoryOf(c.path), c.expected) << c.path;
    }
}

}  // namespace
