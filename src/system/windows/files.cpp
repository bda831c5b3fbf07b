// Files, names and error texts on Windows.
//
// Files are opened with CreateFileA.  A file open for reading is shared
// with readers only (FILE_SHARE_READ), a file open for writing with nobody:
// an open that the other's sharing excludes, from this process or another,
// fails with a sharing violation, which is kErrorInUse.  Only disk files
// are opened, for reading or writing; a directory or a device is refused
// before a byte is read or written.  Reading and writing are plain ReadFile and WriteFile
// calls on the handle, one WriteFile per text handed in.
//
// Every file-system call runs with the system's error dialogs switched
// off (SetErrorMode), so that a drive without a medium or an unreadable
// network path fails quietly instead of asking the user.
//
// Error numbers: a Windows error code e (GetLastError) is returned as
// kSystemErrorBase + e, so that it can never be taken for one of the
// <cerrno> numbers that the portable layer returns on its own.
// SystemErrorText turns both kinds into words.  The failures of files.hpp
// (kErrorInUse, kErrorNotRegularFile, kErrorSymbolicLink) keep their own
// numbers.
#include "system/platform.hpp"

#include <cerrno>
#include <climits>
#include <cstring>

#include <windows.h>

namespace {

// Windows error codes are returned above this value (see the head).
constexpr int kSystemErrorBase = 0x10000;

// Dialogs the system could show from a file-system call, switched off.
constexpr UINT kQuietErrorMode = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

// The largest single ReadFile or WriteFile request.
constexpr std::size_t kMaxTransfer = 0x40000000;

// The <cerrno> numbers the portable layer returns, in the words the C
// library of the POSIX build uses for them, so that a message reads the
// same on both systems.
struct PortableErrorText {
    int error;
    const char* text;
};
constexpr PortableErrorText kPortableErrorTexts[] = {
    {EINVAL, "Invalid argument"},
    {EBADF, "Bad file descriptor"},
    {ENODATA, "No data available"},
    {EIO, "Input/output error"},
};

// The error number of a Windows error code.
int EncodedError(DWORD code) {
    if (code == 0) {
        // A call that failed without saying why.
        code = ERROR_GEN_FAILURE;
    }
    if (code > static_cast<DWORD>(INT_MAX - kSystemErrorBase)) {
        code = ERROR_GEN_FAILURE;
    }
    return kSystemErrorBase + static_cast<int>(code);
}

// The error number of the calling thread's last Windows error; a
// sharing violation is another open holding the file.
int LastError() {
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
        return kErrorInUse;
    }
    return EncodedError(code);
}

// Closes a handle and gives back the error number.
int CloseWith(HANDLE handle, int error) {
    CloseHandle(handle);
    return error;
}

/*
 * QuietFileSystem: the system's error dialogs off for the life of the
 * object, the previous error mode back afterwards; the last-error value
 * is cleared on entry, so that what a call leaves there is its own.
 */
struct QuietFileSystem {
    UINT previous;
    QuietFileSystem() : previous(SetErrorMode(kQuietErrorMode)) { SetLastError(0); }
    ~QuietFileSystem() { SetErrorMode(previous); }
    QuietFileSystem(const QuietFileSystem&) = delete;
    QuietFileSystem& operator=(const QuietFileSystem&) = delete;
};

HANDLE AsHandle(SystemHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

SystemHandle AsSystemHandle(HANDLE handle) {
    return reinterpret_cast<SystemHandle>(handle);
}

// Hands file over to handle when it is a disk file; a console, a pipe or
// another device is closed and refused before a byte goes through it.
int HandedOverWhenOnDisk(HANDLE file, SystemHandle& handle) {
    if (GetFileType(file) != FILE_TYPE_DISK) {
        return CloseWith(file, kErrorNotRegularFile);
    }
    handle = AsSystemHandle(file);
    return 0;
}

// 0 when the open file is no reparse point; else (or when its attributes
// cannot be read) the file is closed and the error given back.
int ReparsePointRefused(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information)) {
        return CloseWith(file, LastError());
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return CloseWith(file, kErrorSymbolicLink);
    }
    return 0;
}

// True when the directory entry is one that StoredName passes over.
bool PassedOver(const WIN32_FIND_DATAA& entry) {
    constexpr DWORD kSkipped = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
    if ((entry.dwFileAttributes & kSkipped) != 0) {
        return true;
    }
    return std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0;
}

}  // namespace

int SystemOpenForReading(const std::string& path, SystemHandle& handle) {
    const QuietFileSystem quiet;
    // 1. A directory is refused by its attributes (CreateFileA would only
    //    say "access denied").
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return LastError();
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return kErrorNotRegularFile;
    }
    // 2. An existing file, for reading, shared with readers only.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return LastError();
    }
    // 3. Only a disk file is read: a console, a pipe or another device is
    //    refused without a byte read from it.
    return HandedOverWhenOnDisk(file, handle);
}

int SystemOpenForWriting(const std::string& path, bool followLinks, SystemHandle& handle) {
    const QuietFileSystem quiet;
    // 1. Refusing links: a link at the path is refused before anything is
    //    created; one that appears after the check is opened as itself
    //    (FILE_FLAG_OPEN_REPARSE_POINT) and refused below, before it is cut.
    if (!followLinks && SystemIsSymbolicLink(path)) {
        return kErrorSymbolicLink;
    }
    // A directory is refused by its attributes (CreateFileA would only
    // say "access denied").
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return kErrorNotRegularFile;
    }
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    // 2. Created when missing, opened when present, shared with nobody;
    //    nothing is cut yet, so an open that fails leaves the file whole.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return LastError();
    }
    if (!followLinks) {
        if (const int refused = ReparsePointRefused(file); refused != 0) {
            return refused;
        }
    }
    // 3. Only a disk file is written: a console, a pipe or another device
    //    is refused before a byte goes to it; a disk file is cut to
    //    length 0 now that the program holds it.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        return CloseWith(file, kErrorNotRegularFile);
    }
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER || !SetEndOfFile(file)) {
        return CloseWith(file, LastError());
    }
    handle = AsSystemHandle(file);
    return 0;
}

int SystemCreateNew(const std::string& path, SystemHandle& handle) {
    const QuietFileSystem quiet;
    // CREATE_NEW fails on anything at the path; a reparse point there is
    // opened as itself, never followed.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? EEXIST : LastError();
    }
    return HandedOverWhenOnDisk(file, handle);
}

int SystemOpenToHold(const std::string& path, SystemHandle& handle) {
    const QuietFileSystem quiet;
    if (SystemIsSymbolicLink(path)) {
        return kErrorSymbolicLink;
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return kErrorNotRegularFile;
    }
    // Read access, shared with nobody: no other run opens it meanwhile.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return LastError();
    }
    if (const int refused = ReparsePointRefused(file); refused != 0) {
        return refused;
    }
    return HandedOverWhenOnDisk(file, handle);
}

int SystemPathKind(const std::string& path, PathKind& kind) {
    const QuietFileSystem quiet;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const DWORD code = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
        kind = PathKind::kAbsent;
        return 0;
    }
    if (code == 0 && SystemIsSymbolicLink(path)) {
        kind = PathKind::kSymbolicLink;
        return 0;
    }
    if (code == 0 && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        kind = PathKind::kOther;
        return 0;
    }
    // A device name (NUL, CON, ...) may have attributes of a file, or none
    // at all: its handle tells, opened without access to its contents.
    const HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (code != 0) {
            return EncodedError(code);
        }
        kind = PathKind::kRegularFile;
        return 0;
    }
    kind = GetFileType(file) == FILE_TYPE_DISK ? PathKind::kRegularFile : PathKind::kOther;
    CloseHandle(file);
    return 0;
}

bool SystemIsSymbolicLink(const std::string& path) {
    // The entry itself, its last part not followed: a symbolic link or a
    // junction is a reparse point with a tag that names another path.
    if (path.find_first_of("*?") != std::string::npos) {
        return false;
    }
    const QuietFileSystem quiet;
    WIN32_FIND_DATAA entry{};
    const HANDLE search = FindFirstFileA(path.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(search);
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (entry.dwReserved0 == IO_REPARSE_TAG_SYMLINK || entry.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

int SystemWaitReadable(SystemHandle, int) {
    return 0;
}

int SystemRead(SystemHandle handle, unsigned char* buffer, std::size_t want, std::size_t& got) {
    const QuietFileSystem quiet;
    got = 0;
    const DWORD request = static_cast<DWORD>(want < kMaxTransfer ? want : kMaxTransfer);
    DWORD read = 0;
    if (!ReadFile(AsHandle(handle), buffer, request, &read, nullptr)) {
        // The writing end of a pipe has gone: that is the end of the input.
        if (GetLastError() == ERROR_BROKEN_PIPE) {
            return 0;
        }
        return LastError();
    }
    got = read;
    return 0;
}

int SystemWrite(SystemHandle handle, const char* data, std::size_t size) {
    const QuietFileSystem quiet;
    // One WriteFile for the whole text; what a short write leaves over is
    // written by the next, and a write that takes nothing is a full disk.
    while (size > 0) {
        const DWORD request = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
        DWORD written = 0;
        if (!WriteFile(AsHandle(handle), data, request, &written, nullptr)) {
            return LastError();
        }
        if (written == 0) {
            return EncodedError(ERROR_DISK_FULL);
        }
        data += written;
        size -= written;
    }
    return 0;
}

int SystemCutFile(SystemHandle handle, std::uint64_t size) {
    const QuietFileSystem quiet;
    // The end of the file is set at the file pointer, moved there for the
    // cut; it stays there, so that the next write continues the file.
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(AsHandle(handle), at, nullptr, FILE_BEGIN) || !SetEndOfFile(AsHandle(handle))) {
        return LastError();
    }
    return 0;
}

void SystemClose(SystemHandle handle) {
    const QuietFileSystem quiet;
    CloseHandle(AsHandle(handle));
}

int SystemPathAttributes(const std::string& path) {
    const QuietFileSystem quiet;
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return LastError();
    }
    return 0;
}

std::string SystemStoredName(std::string_view path) {
    // 1. A path that names a drive or ends in a separator stands for the
    //    entries inside it.
    std::string pattern(path);
    if (pattern.find('\0') != std::string::npos) {
        return {};
    }
    if (!pattern.empty() && (pattern.back() == ':' || pattern.back() == '\\')) {
        pattern += "*.*";
    }
    // 2. The first matching entry that is not hidden, a system file or a
    //    directory, spelled as the file system stores it.
    const QuietFileSystem quiet;
    WIN32_FIND_DATAA entry{};
    const HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string found;
    do {
        if (!PassedOver(entry)) {
            found = entry.cFileName;
            break;
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return found;
}

int SystemFolderNames(const std::string& folder, std::vector<std::string>& names) {
    const QuietFileSystem quiet;
    std::string pattern = folder;
    if (pattern.back() != ':' && pattern.back() != '\\' && pattern.back() != '/') {
        pattern += '\\';
    }
    pattern += '*';
    WIN32_FIND_DATAA entry{};
    const HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return LastError();
    }
    int error = 0;
    for (;;) {
        if (std::strcmp(entry.cFileName, ".") != 0 && std::strcmp(entry.cFileName, "..") != 0) {
            names.emplace_back(entry.cFileName);
        }
        if (!FindNextFileA(search, &entry)) {
            if (GetLastError() != ERROR_NO_MORE_FILES) {
                error = LastError();
            }
            break;
        }
    }
    FindClose(search);
    return error;
}

std::string SystemCurrentDirectory() {
    const QuietFileSystem quiet;
    // The size first (with its terminating NUL), then the path; the
    // directory may change in between, so the second answer is checked.
    for (;;) {
        const DWORD size = GetCurrentDirectoryA(0, nullptr);
        if (size == 0) {
            return {};
        }
        std::string directory(size, '\0');
        const DWORD length = GetCurrentDirectoryA(size, directory.data());
        if (length == 0) {
            return {};
        }
        if (length < size) {
            directory.resize(length);
            return directory;
        }
    }
}

std::string SystemDirectoryOf(std::string_view path) {
    // 1. No directory part (no separator, no drive): the current
    //    directory as it is.
    if (path.find_first_of("/\\:") == std::string_view::npos) {
        return SystemCurrentDirectory();
    }
    // 2. The full path, resolved by the system without asking the file
    //    system: against the current directory (or the drive's), "." and
    //    ".." parts and doubled separators taken out, "/" made "\\".
    const std::string name(path);
    std::string full(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetFullPathNameA(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return {};
        }
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    // 3. The directory: up to the last separator, which stays only where
    //    it is the root ("C:\\").
    const std::size_t last = full.find_last_of('\\');
    if (last == std::string::npos) {
        return full;
    }
    std::string directory = full.substr(0, last);
    if (directory.size() == 2 && directory[1] == ':') {
        directory += '\\';
    }
    return directory;
}

std::string_view FolderSeparators() {
    return "/\\:";
}

std::string SystemErrorText(int error) {
    // 1. The portable layer's own numbers.
    for (const PortableErrorText& known : kPortableErrorTexts) {
        if (known.error == error) {
            return known.text;
        }
    }
    if (error < kSystemErrorBase) {
        return std::strerror(error);
    }
    // 2. A Windows error code: the system's message, without the line end
    //    it comes with.
    const DWORD code = static_cast<DWORD>(error - kSystemErrorBase);
    char message[512] = {};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       0, message, sizeof message, nullptr);
    std::string text(message, length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        return "Windows error " + std::to_string(code);
    }
    return text;
}

int SystemMakeDirectory(const std::string& path) {
    const QuietFileSystem quiet;
    if (CreateDirectoryA(path.c_str(), nullptr) != 0) {
        return 0;
    }
    const DWORD code = GetLastError();
    return code == ERROR_ALREADY_EXISTS ? EEXIST : EncodedError(code);
}

int SystemRemoveFile(const std::string& path) {
    const QuietFileSystem quiet;
    return DeleteFileA(path.c_str()) != 0 ? 0 : LastError();
}

int SystemRenameFile(const std::string& from, const std::string& to) {
    const QuietFileSystem quiet;
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0 ? 0 : LastError();
}

int SystemDuplicateStandardInput(SystemHandle& handle) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE copy = nullptr;
    if (input == nullptr || input == INVALID_HANDLE_VALUE) {
        return EBADF;
    }
    if (DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS) == 0) {
        return LastError();
    }
    handle = AsSystemHandle(copy);
    return 0;
}
