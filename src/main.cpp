// orbclone: set-up, the run, restore.
#include "driver/console.hpp"
#include "driver/run_flow.hpp"

int main() {
    ConsoleOpen();
    const int status = RunFlow();
    ConsoleRestore();
    return status;
}
