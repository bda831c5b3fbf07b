// The fixture of the end-to-end tests that may put the program on a
// pseudo-terminal: a fresh temporary directory for the run, and the
// terminal session, both ended after each test.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "support/pty_process.hpp"
#include "support/run_process.hpp"

struct PtyDirectoryTest : ::testing::Test {
    std::string dir;  // the test's own directory
    PtyProcess pty;   // the program on a terminal, once started

    void SetUp() override { dir = MakeTempDirectory(); }
    void TearDown() override {
        StopPty(pty);
        RemoveTree(dir);
    }
};
