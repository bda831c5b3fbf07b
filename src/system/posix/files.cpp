// Files on POSIX: the system calls under the open files.
//
// A handle is a file descriptor.  A file open for reading holds a shared
// flock, one open for writing an exclusive flock, both taken without
// waiting: an open that the other's lock excludes, from this process or
// another, fails with kErrorInUse.  Only regular files are opened, for
// reading or writing, and an open never waits: a FIFO, a device or a
// socket is refused at once.  Error numbers are errno values,
// besides the three of files.hpp.
#include "system/platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/posix/signals.hpp"

namespace {

// The descriptor a handle stands for.
int Descriptor(SystemHandle handle) {
    return static_cast<int>(handle);
}

/*
 * Lock: take the lock on fd without waiting.
 *
 * Given the descriptor and the lock, LOCK_SH or LOCK_EX.
 * Returns 0, kErrorInUse when another open of the file holds a lock that
 * excludes this one, or the errno of flock.
 */
int Lock(int fd, int operation) {
    while (flock(fd, operation | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return kErrorInUse;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// Closes fd and gives back the error number.
int CloseWith(int fd, int error) {
    close(fd);
    return error;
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

/*
 * KeepFileSizeLimitFromKilling: ignore SIGXFSZ, once, before the first
 * file is opened for writing.  Under a file-size limit (ulimit -f) a write
 * past it then fails with EFBIG, which is reported like a full disk,
 * instead of killing the process without a word and leaving a cut file.
 */
void KeepFileSizeLimitFromKilling() {
    static bool done = false;
    if (done) {
        return;
    }
    IgnoreSignal(SIGXFSZ);
    done = true;
}

/*
 * RegularForWriting: refuse an open descriptor that is not a regular
 * file, and take it back to blocking writes.
 *
 * Returns 0, kErrorNotRegularFile, or the errno of fstat or fcntl.
 */
int RegularForWriting(int fd) {
    struct stat st{};
    if (fstat(fd, &st) != 0) {
        return errno;
    }
    if (!S_ISREG(st.st_mode)) {
        return kErrorNotRegularFile;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return errno;
    }
    return 0;
}

}  // namespace

int SystemOpenForReading(const std::string& path, SystemHandle& handle) {
    // 1. Open without waiting: a FIFO without a writer, or a device that
    //    would wait, opens at once with O_NONBLOCK, so that it can be
    //    refused; a terminal is never taken as the controlling one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno;
    }
    // 2. Only a regular file is read: a directory, a FIFO, a device or a
    //    socket is refused without a byte read from it.
    struct stat st{};
    if (fstat(fd, &st) != 0) {
        return CloseWith(fd, errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return CloseWith(fd, kErrorNotRegularFile);
    }
    // 3. Plain blocking reads from here on.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return CloseWith(fd, errno);
    }
    // 4. Shared with other readers: the shared lock, or no open at all.
    if (const int error = Lock(fd, LOCK_SH); error != 0) {
        return CloseWith(fd, error);
    }
    handle = fd;
    return 0;
}

int SystemOpenForWriting(const std::string& path, bool followLinks, SystemHandle& handle) {
    // 1. A write past a file-size limit is to fail, not to kill.
    KeepFileSizeLimitFromKilling();
    // 2. Refusing links: a link at the path is refused before anything is
    //    created; O_NOFOLLOW refuses one that appears after the check.
    if (!followLinks && SystemIsSymbolicLink(path)) {
        return kErrorSymbolicLink;
    }
    // 3. Open for writing only, creating the file (0666 less the umask),
    //    without waiting: a FIFO without a reader fails at once (ENXIO)
    //    rather than waiting for one.
    const int noFollow = followLinks ? 0 : O_NOFOLLOW;
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | noFollow, 0666);
    if (fd < 0) {
        const int error = errno;
        if (!followLinks && error == ELOOP && SystemIsSymbolicLink(path)) {
            return kErrorSymbolicLink;
        }
        if (error == ENXIO || error == EISDIR || error == EOPNOTSUPP) {
            return kErrorNotRegularFile;
        }
        return error;
    }
    // 4. Only a regular file is written: a FIFO with a reader, a device or
    //    a socket is refused before a byte goes to it.
    if (const int error = RegularForWriting(fd); error != 0) {
        return CloseWith(fd, error);
    }
    // 5. The lock comes before the truncation, so that an open that fails
    //    for want of the lock never empties a file another open holds.
    if (const int error = Lock(fd, LOCK_EX); error != 0) {
        return CloseWith(fd, error);
    }
    if (ftruncate(fd, 0) != 0) {
        return CloseWith(fd, errno);
    }
    handle = fd;
    return 0;
}

int SystemCreateNew(const std::string& path, SystemHandle& handle) {
    KeepFileSizeLimitFromKilling();
    // O_EXCL with O_CREAT never follows a link: anything at the path,
    // a link included, is EEXIST.
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        return errno;
    }
    if (const int error = Lock(fd, LOCK_EX); error != 0) {
        return CloseWith(fd, error);
    }
    handle = fd;
    return 0;
}

int SystemOpenToHold(const std::string& path, SystemHandle& handle) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        return error == ELOOP && SystemIsSymbolicLink(path) ? kErrorSymbolicLink : error;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0) {
        return CloseWith(fd, errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return CloseWith(fd, kErrorNotRegularFile);
    }
    if (const int error = Lock(fd, LOCK_EX); error != 0) {
        return CloseWith(fd, error);
    }
    handle = fd;
    return 0;
}

int SystemPathKind(const std::string& path, PathKind& kind) {
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            kind = PathKind::kAbsent;
            return 0;
        }
        return errno;
    }
    kind = S_ISLNK(st.st_mode)   ? PathKind::kSymbolicLink
           : S_ISREG(st.st_mode) ? PathKind::kRegularFile
                                 : PathKind::kOther;
    return 0;
}

bool SystemIsSymbolicLink(const std::string& path) {
    struct stat st{};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int SystemRead(SystemHandle handle, unsigned char* buffer, std::size_t want, std::size_t& got) {
    // One read, repeated only when a signal interrupted it.
    got = 0;
    for (;;) {
        const ssize_t count = read(Descriptor(handle), buffer, want);
        if (count >= 0) {
            got = static_cast<std::size_t>(count);
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

int SystemWaitReadable(SystemHandle handle, int milliseconds) {
    pollfd wanted{Descriptor(handle), POLLIN, 0};
    const int ready = poll(&wanted, 1, milliseconds);
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        return ETIMEDOUT;
    }
    return 0;
}

int SystemWrite(SystemHandle handle, const char* data, std::size_t size) {
    // A short write or an interrupted one is continued with the rest.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = write(Descriptor(handle), data + done, size - done);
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

int SystemCutFile(SystemHandle handle, std::uint64_t size) {
    // Cutting a file shorter is never refused by a size limit or a full
    // disk; an interrupted cut is tried again.
    for (;;) {
        if (ftruncate(Descriptor(handle), static_cast<off_t>(size)) == 0) {
            return lseek(Descriptor(handle), static_cast<off_t>(size), SEEK_SET) < 0 ? errno : 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

void SystemClose(SystemHandle handle) {
    // Closing the descriptor releases its lock as well.
    close(Descriptor(handle));
}

int SystemPathAttributes(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) {
        return errno;
    }
    return 0;
}

int SystemFolderNames(const std::string& folder, std::vector<std::string>& names) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return errno;
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    closedir(dir);
    return error;
}

std::string SystemStoredName(std::string_view path) {
    // 1. Split the path into its directory and the file's own name.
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

std::string SystemCurrentDirectory() {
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

std::string SystemDirectoryOf(std::string_view path) {
    // 1. No directory part: the current directory as it is.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return SystemCurrentDirectory();
    }
    // 2. A relative directory part starts from the current directory.
    std::string start;
    if (path.front() != '/') {
        start = SystemCurrentDirectory();
        if (start.empty()) {
            return {};
        }
    }
    const std::string whole = start + "/" + std::string(path.substr(0, slash));
    // 3. The parts in order: empty parts and "." dropped, ".." taking back
    //    the part before it (at the root there is none to take).
    std::vector<std::string_view> parts;
    const std::string_view all(whole);
    for (std::size_t begin = 0; begin <= all.size();) {
        std::size_t end = all.find('/', begin);
        if (end == std::string_view::npos) {
            end = all.size();
        }
        const std::string_view part = all.substr(begin, end - begin);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        begin = end + 1;
    }
    // 4. Joined from the root; the root alone is "/".
    std::string directory;
    for (const std::string_view part : parts) {
        directory += "/";
        directory += part;
    }
    return directory.empty() ? std::string("/") : directory;
}

std::string_view FolderSeparators() {
    return "/";
}

std::string SystemErrorText(int error) {
    return std::strerror(error);
}

int SystemMakeDirectory(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int SystemRemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0 ? 0 : errno;
}

int SystemRenameFile(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int SystemDuplicateStandardInput(SystemHandle& handle) {
    const int fd = dup(STDIN_FILENO);
    if (fd < 0) {
        return errno;
    }
    handle = fd;
    return 0;
}
