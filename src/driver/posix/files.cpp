// Files on POSIX: the system calls under the open-file table.
//
// A handle is a file descriptor.  "Without sharing" is an exclusive,
// non-blocking flock on the open file: a second open of a file that is
// held, from this process or another, fails with EWOULDBLOCK.  Error
// numbers are errno values.
#include "driver/platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The descriptor a handle stands for.
int Descriptor(SystemHandle handle) {
    return static_cast<int>(handle);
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
    struct sigaction action{};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
    done = true;
}

}  // namespace

int SystemOpenForReading(const std::string& path, SystemHandle& handle, bool& isDisk) {
    // 1. The file must exist; it is opened for reading only.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno;
    }
    // 2. A directory opens on Linux but cannot be read: refuse it here.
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
    // 3. Without sharing: the exclusive lock, or no open at all.
    if (const int error = LockExclusive(fd); error != 0) {
        close(fd);
        return error;
    }
    handle = fd;
    isDisk = S_ISREG(st.st_mode);
    return 0;
}

int SystemOpenForWriting(const std::string& path, SystemHandle& handle, bool& isDisk) {
    // 1. Open for writing only, creating the file (0666 less the umask); a
    //    write past a file-size limit is to fail, not to kill.
    KeepFileSizeLimitFromKilling();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        return errno;
    }
    // 2. The lock comes before the truncation, so that an open that fails
    //    for want of the lock never empties a file another open holds.
    if (const int error = LockExclusive(fd); error != 0) {
        close(fd);
        return error;
    }
    // 3. Cut a regular file to length 0 (a device or pipe has no length).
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
    handle = fd;
    isDisk = S_ISREG(st.st_mode);
    return 0;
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

std::string SystemErrorText(int error) {
    return std::strerror(error);
}
