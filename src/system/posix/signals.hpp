// Within the POSIX backend: setting the action of a signal.
#pragma once

// True when signal's action is to be ignored now (as under nohup, or a
// shell without job control for the stop signals).
bool SignalIgnored(int signal);

// Ignores signal from now on.
void IgnoreSignal(int signal);

// Installs handler for signal, with interrupted system calls restarted
// and no other signal blocked while it runs.  Safe in a signal handler.
// Returned: false when the system refused the action.
[[nodiscard]] bool CatchSignal(int signal, void (*handler)(int));
