// orbclone: the command line, set-up, the run, restore.
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "common/exit_status.hpp"
#include "common/failure_text.hpp"
#include "run/arguments.hpp"
#include "run/catalogue.hpp"
#include "run/catalogue_status.hpp"
#include "run/check.hpp"
#include "run/messages.hpp"
#include "run/run_flow.hpp"
#include "system/console.hpp"
#include "system/files.hpp"
#include "system/platform.hpp"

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

// Everything but the dialog: help, version, usage error, a run from the
// three arguments; returns the status.
int RunWithoutDialog(const Arguments& arguments) {
    switch (arguments.action) {
        case Action::kHelp:
            StandardOutputWrite(HelpText());
            return 0;
        case Action::kVersion:
            StandardOutputWrite(VersionText());
            return 0;
        case Action::kUsageError:
            StandardErrorMessage("orbclone: " + arguments.error + "; " + UsageText() + "\n");
            return kExitUsage;
        case Action::kCheck:
            return RunCheck(arguments);
        case Action::kScripted:
        case Action::kDialog:
            break;
    }
    return RunScripted(arguments);
}

// What the command line asks for, the run included; returns the status.
int Run(const Arguments& arguments) {
    // Everything but the dialog uses standard output and standard error
    // only: the terminal is never opened, so its mode and the break key
    // stay as they are.  Standard output that could not take its text (a
    // full disk, /dev/full) is a failure of the run, said on standard
    // error; a reader that went away is not.
    if (arguments.action != Action::kDialog) {
        StandardStreamsForScripts();
        const int status = RunWithoutDialog(arguments);
        if (const int failure = StandardOutputFailure(); failure != 0) {
            StandardErrorMessage(CannotText("write", "standard output", ErrorText(failure)) + "\n");
            return status == kExitCloneFileWritten ? kExitNoCloneFile : status;
        }
        return status;
    }
    // The console for the dialog, the dialog, the console back.
    ConsoleOpen();
    const int status = RunFlow(arguments.seeding);
    ConsoleRestore();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // 1. Out of memory and uncaught exceptions end as internal failures.
    std::set_new_handler(InternalFailure);
    std::set_terminate(InternalFailure);
    // 2. The command line, then the run it asks for.
    int status = 0;
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        status = AsksForCatalogueStatus(args) ? RunCatalogueStatusCommand(args)
                 : AsksForCatalogue(args)     ? RunCatalogueCommand(args)
                                              : Run(ParseArguments(args));
    } catch (...) {
        InternalFailure();
    }
    return status;
}
