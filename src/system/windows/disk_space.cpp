// The room left for a file on Windows: GetDiskFreeSpaceExA of the folder
// that holds it.
#include "system/disk_space.hpp"

#include <string>

#include <windows.h>

int RoomForFile(std::string_view path, std::uint64_t& bytes) {
    const std::string file(path);
    const std::string::size_type cut = file.find_last_of("/\\:");
    std::string folder = ".\\";
    if (cut != std::string::npos) {
        // "C:" alone names the drive's current folder; "C:\" and "\" the root.
        folder = file.substr(0, cut + 1);
    }
    ULARGE_INTEGER freeToCaller{};
    if (!GetDiskFreeSpaceExA(folder.c_str(), &freeToCaller, nullptr, nullptr)) {
        return static_cast<int>(GetLastError());
    }
    std::uint64_t room = freeToCaller.QuadPart;
    WIN32_FILE_ATTRIBUTE_DATA existing{};
    if (GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &existing) &&
        (existing.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        room += (static_cast<std::uint64_t>(existing.nFileSizeHigh) << 32) | existing.nFileSizeLow;
    }
    bytes = room;
    return 0;
}
