// The exit statuses of the program: every way a run can end.
#pragma once

// The clone file was written in full.
constexpr int kExitCloneFileWritten = 0;

// The run ended without a clone file: no orbit file found, one that cannot
// be read, a failed factorization, a file that cannot be written.  A
// script can tell such a run from a good one.
constexpr int kExitNoCloneFile = 1;

// The console was closed or hung up while the run used it; the run ends
// at once, as one that wrote no clone file.
constexpr int kConsoleGoneStatus = kExitNoCloneFile;

// A command line that cannot be used: one usage line on standard error.
constexpr int kExitUsage = 2;

// A run from the command line stopped by Ctrl+C (128 + SIGINT, as a shell
// reports a run that the key ended); the clone file holds the records
// written before, flushed.
constexpr int kExitInterrupted = 130;

// A run from the command line asked to end (128 + SIGTERM, as a shell
// reports a run that the signal ended): kill, a batch system's time limit
// or its cancel.  The clone file holds the records written before.
constexpr int kExitTerminated = 143;

// Memory ran out, or something the run cannot go on from happened.
constexpr int kExitInternalFailure = 255;
