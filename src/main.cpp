// orbclone: set-up, the run, restore.
#include <cstdlib>
#include <exception>
#include <new>

#include "common/exit_status.hpp"
#include "system/console.hpp"
#include "run/run_flow.hpp"

namespace {

/*
 * InternalFailure: memory ran out, or something the run cannot go on from
 * happened.  The terminal gets its mode back and the process ends at
 * once, without a message.
 */
[[noreturn]] void InternalFailure() {
    ConsoleRestore();
    std::_Exit(kExitInternalFailure);
}

}  // namespace

int main() {
    // 1. Out of memory and uncaught exceptions end as internal failures.
    std::set_new_handler(InternalFailure);
    std::set_terminate(InternalFailure);
    // 2. The console for the run, the run, the console back.
    ConsoleOpen();
    int status = 0;
    try {
        status = RunFlow();
    } catch (...) {
        InternalFailure();
    }
    ConsoleRestore();
    return status;
}
