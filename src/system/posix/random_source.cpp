// The system's random source on POSIX: getrandom.
#include "system/random_source.hpp"

#include <cerrno>

#include <sys/random.h>

int SystemRandomSeed(std::uint64_t& value) {
    value = 0;
    while (value == 0) {
        const ssize_t got = getrandom(&value, sizeof value, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return errno;
        }
        if (got != static_cast<ssize_t>(sizeof value)) {
            return EIO;
        }
    }
    return 0;
}
