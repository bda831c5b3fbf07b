// A GoogleTest fixture that runs the real program without a terminal in a
// fresh temporary directory, its standard error captured.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_process.hpp"

struct ProgramDirectoryTest : ::testing::Test {
    std::string dir;
    void SetUp() override { dir = MakeTempDirectory(); }
    void TearDown() override { RemoveTree(dir); }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // Runs the program with these arguments in dir.
    ProcessResult Run(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {ORBCLONE_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCommandWithoutTerminal(argv, {.directory = dir, .captureError = true});
    }
};
