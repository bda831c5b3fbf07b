// A GoogleTest fixture that runs the real program without a terminal in a
// fresh scratch directory and keeps its status and both output streams.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_process.hpp"
#include "support/scratch_test.hpp"

// How a run of the program ended: its exit status (-1 when a signal ended
// it) and what it wrote to standard output and standard error.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class ProgramRunTest : public ScratchDirectoryTest {
protected:
    // Copies a file of tests/data into the scratch directory under a name.
    void Copy(const std::string& from, const std::string& to) {
        std::filesystem::copy_file(std::string(ORBCLONE_TEST_DATA_DIR) + "/" + from,
                                   (scratch_.dir / to).string(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Runs the program with these arguments in the scratch directory.
    Outcome Run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {ORBCLONE_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.directory = scratch_.dir.string();
        options.captureError = true;
        const ProcessResult run = RunCommandWithoutTerminal(argv, options);
        return {run.signal == 0 ? run.exitStatus : -1, run.output, run.error};
    }
    std::string Path(const std::string& name) { return (scratch_.dir / name).string(); }
};
