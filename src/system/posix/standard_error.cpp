// Standard error on POSIX: messages of a run without the dialog, and its
// status line when standard error is a terminal.
#include "system/platform.hpp"

#include <csignal>

#include <unistd.h>

#include "system/posix/signals.hpp"
#include "system/posix/status_line.hpp"
#include "system/posix/write_all.hpp"

namespace {

// The status line on standard error, drawn by the same rules as the
// console's.
StatusLine status{STDERR_FILENO};

}  // namespace

void StandardErrorWrite(std::string_view bytes) {
    (void)WriteAll(STDERR_FILENO, bytes);  // dropped: standard error is the last channel
}

std::size_t StandardErrorStatusWidth() {
    // The last column stays free, as on the dialog's terminal: a text that
    // fills it leaves the cursor waiting to wrap.
    if (isatty(STDERR_FILENO) == 0) {
        return 0;
    }
    const std::size_t columns = TerminalColumns(STDERR_FILENO);
    return columns > 0 ? columns - 1 : 0;
}

void StandardErrorShowStatus(std::string_view text) {
    (void)StatusLineShow(status, text);  // a lost status row costs nothing
}

void StandardErrorClearStatus() {
    (void)StatusLineClear(status);
}

void StandardStreamsForScripts() {
    // Bytes pass as they are on every POSIX system; only the broken pipe
    // is taken from the process's ends.
    IgnoreSignal(SIGPIPE);
}
