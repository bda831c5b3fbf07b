// Text files by file number, on POSIX.
//
// An open file is an entry in a table keyed by the caller's file number.
// Reading goes through a 128-byte buffer per file; writing is unbuffered,
// one system write per text.  "Without sharing" is an exclusive,
// non-blocking flock on the open file: a second open of a file that is
// held, from this process or another, fails.
//
// Error numbers returned besides those of the system calls:
//   EINVAL  empty path, "*" or "?" in the path, or a NUL byte in it
//   EBUSY   the file number is already in the table
//   EBADF   the number is not in the table, or is open in the other mode
//   EISDIR  a directory opened for reading
//   ENODATA end of the file (or a Ctrl+Z) before any byte of a line
#include "driver/files.hpp"

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kBufferSize = 128;       // bytes of the read buffer
constexpr unsigned char kCR = 13;      // carriage return
constexpr unsigned char kLF = 10;      // line feed
constexpr unsigned char kCtrlZ = 26;   // end-of-file mark in text files

struct OpenFile {
    bool forReading;                   // mode: reading or writing
    int fd;                            // the system's descriptor
    bool isDisk;                       // regular file (else pipe, tty, ...)
    unsigned char buffer[kBufferSize]; // read buffer
    int count;                         // bytes the buffer holds
    int position;                      // next unread byte in the buffer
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
 * LockExclusive: take the exclusive lock on fd without waiting.
 *
 * Returns 0, or the errno of flock (EWOULDBLOCK when another open of the
 * file holds it).
 */
int LockExclusive(int fd) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

/*
 * Refill: read the next bytes of the file into the read buffer.
 *
 * A disk file is read 128 bytes at a time, any other file one byte at a
 * time (so that nothing is taken from a pipe or a terminal beyond what the
 * caller consumes).  Returns 0 with count > 0 when bytes came, 0 with
 * count == 0 at the end of the file, or the errno of a failed read.
 */
int Refill(OpenFile& f) {
    f.count = 0;
    f.position = 0;
    const std::size_t want = f.isDisk ? kBufferSize : 1;
    for (;;) {
        const ssize_t got = read(f.fd, f.buffer, want);
        if (got >= 0) {
            f.count = static_cast<int>(got);
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

/*
 * NextByte: the byte at the read position, refilling the buffer first
 * when it is used up.
 *
 * Returns 0 to 255, or -1 at the end of the file or on a read failure
 * (then *error holds the errno, else 0).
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

// ASCII letter folded to lower case; every other byte as it is.
unsigned char FoldCase(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// True when a and b are equal with ASCII letter case ignored.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

/*
 * IsDirectoryEntry: true when a directory entry read from the open
 * directory dirFd is itself a directory (a link to one counts as one).
 */
bool IsDirectoryEntry(int dirFd, const dirent* entry) {
    if (entry->d_type == DT_DIR) {
        return true;
    }
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) {
        return false;
    }
    struct stat st{};
    if (fstatat(dirFd, entry->d_name, &st, 0) != 0) {
        return false;
    }
    return S_ISDIR(st.st_mode);
}

}  // namespace

int OpenForReading(std::string_view path, int n) {
    // 1. Path and number checks: the entry under n, if any, stays as it was.
    if (const int refused = PathRefused(path); refused != 0) {
        return refused;
    }
    if (openFiles.count(n) != 0) {
        return EBUSY;
    }
    // 2. The file must exist; it is opened for reading only.
    const std::string name(path);
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno;
    }
    // 3. A directory opens on Linux but cannot be read: refuse it here.
    struct stat st{};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return error;
    }
    if (S_ISDIR(st.st_mode)) {
        close(fd);
        return EISDIR;
    }
    // 4. Without sharing: the exclusive lock, or no open at all.
    if (const int error = LockExclusive(fd); error != 0) {
        close(fd);
        return error;
    }
    // 5. The entry; a disk file has its first 128 bytes read at once.
    OpenFile f{};
    f.forReading = true;
    f.fd = fd;
    f.isDisk = S_ISREG(st.st_mode);
    if (f.isDisk) {
        if (const int error = Refill(f); error != 0) {
            close(fd);
            return error;
        }
    }
    openFiles.emplace(n, f);
    return 0;
}

int OpenForWriting(std::string_view path, int n) {
    // 1. Path and number checks: the entry under n, if any, stays as it was.
    if (const int refused = PathRefused(path); refused != 0) {
        return refused;
    }
    if (openFiles.count(n) != 0) {
        return EBUSY;
    }
    // 2. Open for writing only, creating the file (0666 less the umask).
    const std::string name(path);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        return errno;
    }
    // 3. The lock comes before the truncation, so that an open that fails
    //    for want of the lock never empties a file another open holds.
    if (const int error = LockExclusive(fd); error != 0) {
        close(fd);
        return error;
    }
    // 4. Cut a regular file to length 0 (a device or pipe has no length).
    struct stat st{};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return error;
    }
    if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
        const int error = errno;
        close(fd);
        return error;
    }
    // 5. The entry.
    OpenFile f{};
    f.forReading = false;
    f.fd = fd;
    f.isDisk = S_ISREG(st.st_mode);
    openFiles.emplace(n, f);
    return 0;
}

int WriteText(int n, std::string_view text) {
    // 1. Only a file open for writing takes text.
    OpenFile* f = FindOpen(n, false);
    if (f == nullptr) {
        return EBADF;
    }
    // 2. One system write for the whole text; a short write or an
    //    interrupted one is continued with the rest, a failure returned.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = write(f->fd, text.data() + done, text.size() - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

int WriteLineEnd(int n) {
    return WriteText(n, "\r\n");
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
        if (c < 0 || c == kCtrlZ) {
            // End of the file, a Ctrl+Z (left in place) or a failed read:
            // a line with bytes succeeds, an empty one fails.
            if (!line.empty()) {
                return 0;
            }
            return error != 0 ? error : ENODATA;
        }
        ++f->position;
        if (c == kLF) {
            // A lone LF ends a line.
            return 0;
        }
        if (c == kCR) {
            // A CR ends a line; an LF right after it belongs to that end.
            if (NextByte(*f, &error) == kLF) {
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
    // Closing the descriptor releases its lock as well.
    close(it->second.fd);
    openFiles.erase(it);
}

void CloseAllFiles() {
    for (auto& entry : openFiles) {
        close(entry.second.fd);
    }
    openFiles.clear();
}

std::string StoredName(std::string_view path) {
    // 1. Split the path into its directory and the file's own name.
    if (path.find('\0') != std::string_view::npos) {
        return {};
    }
    const std::size_t slash = path.rfind('/');
    const std::string directory =
        slash == std::string_view::npos ? std::string(".") : std::string(path.substr(0, slash + 1));
    const std::string_view wanted = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (wanted.empty() || wanted == "." || wanted == "..") {
        return {};
    }
    // 2. Search the directory: an entry spelled exactly as asked wins;
    //    otherwise the first (in byte order) that differs only in letter
    //    case.  Directories and "." and ".." are passed over.
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) {
        return {};
    }
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        if (!EqualIgnoringCase(name, wanted) || IsDirectoryEntry(dirfd(dir), entry)) {
            continue;
        }
        if (name == wanted) {
            found = std::string(name);
            break;
        }
        if (found.empty() || name < found) {
            found = std::string(name);
        }
    }
    closedir(dir);
    return found;
}

std::string CurrentDirectory() {
    // getcwd with a buffer that grows until the path fits.
    std::vector<char> buffer(256);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            return std::string(buffer.data());
        }
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

int PathAttributes(std::string_view path) {
    if (const int refused = PathRefused(path); refused != 0) {
        return refused;
    }
    const std::string name(path);
    struct stat st{};
    if (stat(name.c_str(), &st) != 0) {
        return errno;
    }
    return 0;
}

bool FileExists(std::string_view path) {
    return PathAttributes(path) == 0;
}
