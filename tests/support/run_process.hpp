// Runs a program as a child process without a controlling terminal, with
// standard input fed from a text and standard output (and, if asked,
// standard error) collected.
#pragma once

#include <string>
#include <vector>

#include "support/whole_file.hpp"

struct ProcessResult {
    int exitStatus = -1;  // exit status, or -1 when killed by a signal
    int signal = 0;       // the signal that ended the child, or 0
    std::string output;   // everything written to standard output
    std::string error;    // everything written to standard error, with captureError
};

struct ProcessOptions {
    std::string directory = {};   // working directory of the child
    std::string input = {};       // bytes fed to standard input, then closed
    long fileSizeLimit = -1;      // RLIMIT_FSIZE in bytes, or -1 for none
    int timeoutSeconds = 120;     // the child is killed after this long
    bool captureError = false;    // standard error collected too (else inherited)
    // Standard output a pipe whose reading end is closed before the child
    // starts, as after a reader that went away: every write to it fails.
    bool outputWithoutReader = false;
    // Standard output this existing file (such as /dev/full) instead of
    // the collecting pipe, when not empty.
    std::string outputPath = {};
};

// In a forked child before exec: enters directory (when not empty),
// puts SIGXFSZ and SIGPIPE at their default actions (killing, as a shell
// leaves them) and sets RLIMIT_FSIZE (when not -1).  False when the
// directory cannot be entered.
bool PrepareChild(const std::string& directory, long fileSizeLimit);

// Starts program in a new session (so it has no controlling terminal),
// feeds options.input, collects standard output (and standard error, when
// asked) and waits for the end.
ProcessResult RunWithoutTerminal(const std::string& program, const ProcessOptions& options);

// The same for a command with arguments: argv[0] is the program.
ProcessResult RunCommandWithoutTerminal(const std::vector<std::string>& argv, const ProcessOptions& options);

// A fresh temporary directory (MakeScratchDirectory's), removed by
// RemoveTree; throws when none can be made.
std::string MakeTempDirectory();
void RemoveTree(const std::string& path);

// Console text with every CR LF folded to "\n", whatever the console writes.
std::string FoldLineEnds(const std::string& text);

