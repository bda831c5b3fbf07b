// Standard error on POSIX: messages of a run without the dialog, and its
// status line when standard error is a terminal.
#include "system/platform.hpp"

#include <cerrno>
#include <csignal>
#include <string>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr char kEraseToRowEnd[] = "\r\x1b[K";  // CR, then EL 0
constexpr char kEraseRestOfRow[] = "\x1b[K";

}  // namespace

void StandardErrorWrite(std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t put = write(STDERR_FILENO, data, size);
        if (put > 0) {
            data += put;
            size -= static_cast<std::size_t>(put);
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else if (put < 0 && errno == EAGAIN) {
            pollfd p{STDERR_FILENO, POLLOUT, 0};
            poll(&p, 1, -1);
        } else {
            return;
        }
    }
}

std::size_t StandardErrorStatusWidth() {
    // The last column stays free, as on the dialog's terminal: a text that
    // fills it leaves the cursor waiting to wrap.
    winsize size{};
    if (isatty(STDERR_FILENO) == 0 || ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 ||
        size.ws_col == 0) {
        return 0;
    }
    return static_cast<std::size_t>(size.ws_col) - 1;
}

void StandardErrorShowStatus(std::string_view text) {
    std::string frame(1, '\r');
    frame += text;
    frame += kEraseRestOfRow;
    StandardErrorWrite(frame);
}

void StandardErrorClearStatus() {
    StandardErrorWrite(kEraseToRowEnd);
}

void StandardStreamsForScripts() {
    // Bytes pass as they are on every POSIX system; only the broken pipe
    // is taken from the process's ends.
    struct sigaction action{};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}
