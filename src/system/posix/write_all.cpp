/*
 * Repeats write until nothing is left; an empty view succeeds without a call.
 */
#include "system/posix/write_all.hpp"

#include <cerrno>
#include <cstddef>

#include <poll.h>
#include <unistd.h>

bool WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put > 0) {
            data += put;
            size -= static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            // No time limit; if a signal ends the wait, write is simply tried again.
            poll(&p, 1, -1);
            continue;
        }
        // A write returning 0 also ends here, so the loop cannot spin.
        return false;
    }
    return true;
}
