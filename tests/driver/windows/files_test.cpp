// The open-file table on Windows: what the system calls add to the
// portable rules.  A file held by another program (any open handle) cannot
// be opened, and a refused open for writing leaves it whole; errors carry
// the system's codes apart from the C library's numbers and read as the
// system words them; StoredName passes over hidden and system files and
// takes either separator.
#include <cerrno>
#include <filesystem>
#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "driver/files.hpp"
#include "driver/files_fixture.hpp"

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

// Opens a file the way another program might, with the given sharing.
HANDLE HoldFile(const char* name, DWORD sharing) {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

TEST_F(Files, FileHeldByAnotherProgramCannotBeOpened) {
    const DWORD sharings[] = {0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
    for (const DWORD sharing : sharings) {
        SCOPED_TRACE("other open shares " + std::to_string(sharing));
        Put("other.txt", std::string(1000, 'o'));
        const HANDLE other = HoldFile("other.txt", sharing);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        const int refusedWrite = OpenForWriting("other.txt", 1);
        const int refusedRead = OpenForReading("other.txt", 2);
        EXPECT_NE(refusedWrite, 0);
        EXPECT_NE(refusedRead, 0);
        EXPECT_EQ(ErrorText(refusedWrite), SystemMessage(ERROR_SHARING_VIOLATION));
        CloseHandle(other);
        // The refused open for writing cut nothing; now the open succeeds
        // and truncates.
        EXPECT_EQ(Get("other.txt"), std::string(1000, 'o'));
        EXPECT_EQ(OpenForWriting("other.txt", 1), 0);
        CloseFile(1);
        EXPECT_EQ(Get("other.txt"), "");
    }
    // And while the program holds a file, nobody else opens it.
    ASSERT_EQ(OpenForReading("other.txt", 3), 0);
    const HANDLE late = HoldFile("other.txt", FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(late, INVALID_HANDLE_VALUE);
    if (late != INVALID_HANDLE_VALUE) {
        CloseHandle(late);
    }
}

TEST_F(Files, ErrorsReadAsTheSystemWordsThem) {
    // A system error is not one of the C library's numbers, and reads as
    // the system's message for its code.
    const int missing = OpenForReading("missing.txt", 1);
    EXPECT_NE(missing, 0);
    EXPECT_NE(missing, ENOENT);
    EXPECT_EQ(ErrorText(missing), SystemMessage(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(ErrorText(missing), "");
    EXPECT_EQ(ErrorText(OpenForWriting("nodir\\out.txt", 2)), SystemMessage(ERROR_PATH_NOT_FOUND));
    // The portable layer's own numbers read as on the POSIX build.
    EXPECT_EQ(ErrorText(EINVAL), "Invalid argument");
    EXPECT_EQ(ErrorText(EBUSY), "Device or resource busy");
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
    EXPECT_NE(OpenForWriting("fixed.txt", 1), 0);
    EXPECT_EQ(OpenForReading("fixed.txt", 2), 0);
    CloseFile(2);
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

}  // namespace
