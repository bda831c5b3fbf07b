// The room left for a file on POSIX: statvfs of the folder that holds it.
#include "system/disk_space.hpp"

#include <cerrno>
#include <string>

#include <sys/stat.h>
#include <sys/statvfs.h>

int RoomForFile(std::string_view path, std::uint64_t& bytes) {
    const std::string file(path);
    const std::string::size_type slash = file.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) != 0) {
        return errno;
    }
    // Blocks free to a process without privileges, in fragment units.
    std::uint64_t room = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    struct stat existing {};
    if (stat(file.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        room += static_cast<std::uint64_t>(existing.st_size);
    }
    bytes = room;
    return 0;
}
