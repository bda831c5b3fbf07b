// The room left for a file that is about to be written.
#pragma once

#include <cstdint>
#include <string_view>

/*
 * RoomForFile: the bytes a file written at path may take.
 *
 * Given:    path   the file's path as typed (it need not exist)
 * Returned: bytes  the free space of the file system that holds the
 *                  path's directory, as this process may use it, plus the
 *                  size of a regular file already at path (it is cut
 *                  before anything is written)
 * Returns:  0, or the system's error number when the free space cannot be
 *           had (bytes is then left as it was).
 * Notes:    supplied by each backend.
 */
[[nodiscard]] int RoomForFile(std::string_view path, std::uint64_t& bytes);
