// Stopping a run from outside on POSIX: SIGHUP (the terminal hung up) and
// SIGINT (Ctrl+C) set a flag that the run reads between records, in place
// of what they did before the watch.
#include "system/platform.hpp"

#include <csignal>

#include "system/posix/signals.hpp"

namespace {

// The cause asked, as a StopCause; written only by AskStop.
volatile sig_atomic_t cause = static_cast<sig_atomic_t>(StopCause::kNone);

struct sigaction hangUpBefore;  // SIGHUP's action before the watch
struct sigaction breakBefore;   // SIGINT's action before the watch
bool hangUpWatched = false;
bool breakWatched = false;

// The handler of both signals: only a flag is written.
void AskStop(int signal) {
    if (signal == SIGHUP) {
        cause = static_cast<sig_atomic_t>(StopCause::kHangUp);
    } else if (cause == static_cast<sig_atomic_t>(StopCause::kNone)) {
        cause = static_cast<sig_atomic_t>(StopCause::kInterrupt);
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
    if (breakWatched) {
        sigaction(SIGINT, &breakBefore, nullptr);
        breakWatched = false;
    }
}
