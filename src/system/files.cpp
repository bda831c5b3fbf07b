// Text files by file number: the rules shared by every platform.
//
// An open file is an entry in a table keyed by the caller's file number.
// Only regular files are read, through a 128-byte buffer per file; writing
// is unbuffered, one system write per text.  The system calls themselves
// (open, lock, read, write, close, directory search) are the backend's
// (platform.hpp).
#include "system/files.hpp"

#include <cerrno>
#include <map>

#include "common/control_bytes.hpp"
#include "system/platform.hpp"

namespace {

constexpr std::size_t kBufferSize = 128;  // bytes of the read buffer

struct OpenFile {
    bool forReading;                    // mode: reading or writing
    SystemHandle handle;                // the system's handle
    unsigned char buffer[kBufferSize];  // read buffer
    std::size_t count;                  // bytes the buffer holds
    std::size_t position;               // next unread byte in the buffer
};

std::map<int, OpenFile> openFiles;

/*
 * PathRefused: the checks common to both opens and to the attribute query.
 *
 * Given the path; returns EINVAL when it is empty, holds "*" or "?", or
 * holds a NUL byte (which the system would take as the end of the path,
 * so a different file would be used); 0 otherwise.
 */
int PathRefused(std::string_view path) {
    if (path.empty()) {
        return EINVAL;
    }
    if (path.find_first_of(std::string_view("*?\0", 3)) != std::string_view::npos) {
        return EINVAL;
    }
    return 0;
}

/*
 * FindOpen: the entry of file number n when it is open in the given mode.
 *
 * Returns nullptr when n is not in the table or is open in the other mode.
 */
OpenFile* FindOpen(int n, bool forReading) {
    const auto it = openFiles.find(n);
    if (it == openFiles.end() || it->second.forReading != forReading) {
        return nullptr;
    }
    return &it->second;
}

/*
 * Refill: read the next 128 bytes of the file into the read buffer.
 *
 * Returns 0 with count > 0 when bytes came, 0 with count == 0 at the end
 * of the file, or the error number of a failed read.
 */
int Refill(OpenFile& f) {
    f.count = 0;
    f.position = 0;
    return SystemRead(f.handle, f.buffer, kBufferSize, f.count);
}

/*
 * NextByte: the byte at the read position, refilling the buffer first
 * when it is used up.
 *
 * Returns 0 to 255, or -1 at the end of the file or on a read failure
 * (then *error holds the error number, else 0).
 */
int NextByte(OpenFile& f, int* error) {
    *error = 0;
    if (f.position >= f.count) {
        *error = Refill(f);
        if (f.count == 0) {
            return -1;
        }
    }
    return f.buffer[f.position];
}

/*
 * Open: the steps the opens share around the backend's open.
 *
 * Given the path and number as the caller passed them, the mode, and for
 * writing whether a symbolic link at the path is followed; returns as
 * OpenForReading, OpenForWriting and OpenForWritingNoFollow do.
 */
int Open(std::string_view path, int n, bool forReading, bool followLinks) {
    // 1. Path and number checks: the entry under n, if any, stays as it was.
    if (const int refused = PathRefused(path); refused != 0) {
        return refused;
    }
    if (openFiles.count(n) != 0) {
        return EBUSY;
    }
    // 2. The system's open: shared for reading, without sharing for writing.
    OpenFile f{};
    f.forReading = forReading;
    const std::string name(path);
    const int opened = forReading ? SystemOpenForReading(name, f.handle)
                                  : SystemOpenForWriting(name, followLinks, f.handle);
    if (opened != 0) {
        return opened;
    }
    // 3. A file opened for reading has its first 128 bytes read at once.
    if (forReading) {
        if (const int error = Refill(f); error != 0) {
            SystemClose(f.handle);
            return error;
        }
    }
    // 4. The entry.
    openFiles.emplace(n, f);
    return 0;
}

}  // namespace

int OpenForReading(std::string_view path, int n) {
    return Open(path, n, true, true);
}

int OpenForWriting(std::string_view path, int n) {
    return Open(path, n, false, true);
}

int OpenForWritingNoFollow(std::string_view path, int n) {
    return Open(path, n, false, false);
}

bool IsSymbolicLink(std::string_view path) {
    if (PathRefused(path) != 0) {
        return false;
    }
    return SystemIsSymbolicLink(std::string(path));
}

int WriteText(int n, std::string_view text) {
    // 1. Only a file open for writing takes text.
    OpenFile* f = FindOpen(n, false);
    if (f == nullptr) {
        return EBADF;
    }
    // 2. The whole text in one system write.
    return SystemWrite(f->handle, text.data(), text.size());
}

int WriteLineEnd(int n) {
    return WriteText(n, kFileLineEnd);
}

int ReadLine(int n, std::string& line) {
    line.clear();
    // 1. Only a file open for reading gives lines.
    OpenFile* f = FindOpen(n, true);
    if (f == nullptr) {
        return EBADF;
    }
    // 2. Collect bytes up to a line end, the end of the file or a Ctrl+Z.
    int error = 0;
    for (;;) {
        const int c = NextByte(*f, &error);
        if (c < 0 || c == kEndOfText) {
            // End of the file, a Ctrl+Z (left in place) or a failed read:
            // a line with bytes succeeds, an empty one fails.
            if (!line.empty()) {
                return 0;
            }
            return error != 0 ? error : ENODATA;
        }
        ++f->position;
        if (c == kLineFeed) {
            // A lone LF ends a line.
            return 0;
        }
        if (c == kCarriageReturn) {
            // A CR ends a line; an LF right after it belongs to that end.
            if (NextByte(*f, &error) == kLineFeed) {
                ++f->position;
            }
            return 0;
        }
        line.push_back(static_cast<char>(c));
    }
}

int PeekByte(int n) {
    OpenFile* f = FindOpen(n, true);
    if (f == nullptr) {
        return -1;
    }
    int error = 0;
    return NextByte(*f, &error);
}

void SkipByte(int n) {
    OpenFile* f = FindOpen(n, true);
    if (f == nullptr) {
        return;
    }
    int error = 0;
    if (NextByte(*f, &error) >= 0) {
        ++f->position;
    }
}

bool IsOpenForReading(int n) {
    return FindOpen(n, true) != nullptr;
}

void CloseFile(int n) {
    const auto it = openFiles.find(n);
    if (it == openFiles.end()) {
        return;
    }
    SystemClose(it->second.handle);
    openFiles.erase(it);
}

void CloseAllFiles() {
    for (auto& entry : openFiles) {
        SystemClose(entry.second.handle);
    }
    openFiles.clear();
}

std::string StoredName(std::string_view path) {
    // A NUL byte would cut the path short: no file is named by it.
    if (path.find('\0') != std::string_view::npos) {
        return {};
    }
    return SystemStoredName(path);
}

std::string CurrentDirectory() {
    return SystemCurrentDirectory();
}

std::string DirectoryOf(std::string_view path) {
    // A NUL byte would cut the path short: no file is named by it.
    if (path.find('\0') != std::string_view::npos) {
        return {};
    }
    return SystemDirectoryOf(path);
}

int PathAttributes(std::string_view path) {
    if (const int refused = PathRefused(path); refused != 0) {
        return refused;
    }
    return SystemPathAttributes(std::string(path));
}

bool FileExists(std::string_view path) {
    return PathAttributes(path) == 0;
}

std::string ErrorText(int error) {
    // The failures every platform names alike, then the system's own.
    switch (error) {
        case kErrorInUse: return "in use by another run";
        case kErrorNotRegularFile: return "not a regular file";
        case kErrorSymbolicLink: return "it is a symbolic link";
        default: return SystemErrorText(error);
    }
}
