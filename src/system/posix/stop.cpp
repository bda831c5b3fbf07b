// Stopping a run from outside on POSIX: SIGHUP (the terminal hung up),
// SIGTERM (kill, a batch system's time limit) and SIGINT (Ctrl+C) set a
// flag that the run reads between records, in place of what they did
// before the watch.
#include "system/platform.hpp"

#include <csignal>

#include "system/posix/signals.hpp"

namespace {

// The cause asked, as a StopCause; written only by AskStop.
volatile sig_atomic_t cause = static_cast<sig_atomic_t>(StopCause::kNone);

struct sigaction hangUpBefore;     // SIGHUP's action before the watch
struct sigaction terminateBefore;  // SIGTERM's
struct sigaction breakBefore;      // SIGINT's
bool hangUpWatched = false;
bool terminateWatched = false;
bool breakWatched = false;

// The handler of the three signals: only a flag is written.  A hang-up
// wins over what came before it; otherwise the first cause stays.
void AskStop(int signal) {
    if (signal == SIGHUP) {
        cause = static_cast<sig_atomic_t>(StopCause::kHangUp);
    } else if (cause == static_cast<sig_atomic_t>(StopCause::kNone)) {
        cause = static_cast<sig_atomic_t>(signal == SIGTERM ? StopCause::kTerminate
                                                            : StopCause::kInterrupt);
    }
}

// Puts AskStop on signal, keeping its action before in previous; false,
// with nothing changed, when the signal is ignored.
bool Watch(int signal, struct sigaction& previous) {
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
        return false;
    }
    return CatchSignal(signal, AskStop);
}

}  // namespace

void StopWatchStart(bool breakStops) {
    cause = static_cast<sig_atomic_t>(StopCause::kNone);
    hangUpWatched = Watch(SIGHUP, hangUpBefore);
    terminateWatched = Watch(SIGTERM, terminateBefore);
    breakWatched = breakStops && Watch(SIGINT, breakBefore);
}

StopCause StopRequested() {
    return static_cast<StopCause>(cause);
}

void StopWatchEnd() {
    if (hangUpWatched) {
        sigaction(SIGHUP, &hangUpBefore, nullptr);
        hangUpWatched = false;
    }
    if (terminateWatched) {
        sigaction(SIGTERM, &terminateBefore, nullptr);
        terminateWatched = false;
    }
    if (breakWatched) {
        sigaction(SIGINT, &breakBefore, nullptr);
        breakWatched = false;
    }
}
