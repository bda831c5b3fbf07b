/*
 * Reads and sets signal actions through sigaction, each new action starting zeroed with an empty
 * mask.
 */
#include "system/posix/signals.hpp"

#include <csignal>

bool SignalIgnored(int signal) {
    struct sigaction previous{};
    // The null new action makes this a pure query, so the signal's action stays unchanged.
    return sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN;
}

void IgnoreSignal(int signal) {
    struct sigaction action{};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

bool CatchSignal(int signal, void (*handler)(int)) {
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(signal, &action, nullptr) == 0;
}
