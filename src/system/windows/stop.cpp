// Stopping a run from outside on Windows: CTRL_CLOSE_EVENT (the console
// window closed) and, when asked, CTRL_C_EVENT and CTRL_BREAK_EVENT set a
// flag that the run reads between records.
#include "system/platform.hpp"

#include <windows.h>

namespace {

// How long the handler holds back the system's end of the process after a
// close, so that the run can stop and close its file first; the system
// allows about five seconds in all.
constexpr DWORD kCloseGraceMs = 4500;
constexpr DWORD kCloseGraceStepMs = 50;

// The cause asked, as a StopCause.
volatile LONG cause = static_cast<LONG>(StopCause::kNone);
volatile LONG breakStopsRun = 0;
bool watching = false;

// Runs on a thread of the system's.  A break key the run does not stop
// for goes on to the handler registered before (the dialog's, which
// swallows it).  After a close the process ends when this returns, or
// sooner when the run has stopped and ended it.
BOOL WINAPI AskStop(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            if (breakStopsRun == 0) {
                return FALSE;
            }
            InterlockedCompareExchange(&cause, static_cast<LONG>(StopCause::kInterrupt),
                                       static_cast<LONG>(StopCause::kNone));
            return TRUE;
        case CTRL_CLOSE_EVENT:
            InterlockedExchange(&cause, static_cast<LONG>(StopCause::kHangUp));
            for (DWORD waited = 0; waited < kCloseGraceMs; waited += kCloseGraceStepMs) {
                Sleep(kCloseGraceStepMs);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void StopWatchStart(bool breakStops) {
    InterlockedExchange(&cause, static_cast<LONG>(StopCause::kNone));
    InterlockedExchange(&breakStopsRun, breakStops ? 1 : 0);
    watching = SetConsoleCtrlHandler(AskStop, TRUE) != 0;
}

StopCause StopRequested() {
    return static_cast<StopCause>(InterlockedCompareExchange(&cause, 0, 0));
}

void StopWatchEnd() {
    if (watching) {
        SetConsoleCtrlHandler(AskStop, FALSE);
        watching = false;
    }
}
