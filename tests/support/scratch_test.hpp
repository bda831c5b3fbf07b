// A GoogleTest fixture whose tests each run in a fresh scratch directory,
// the current directory while the test runs; leaving it goes back and
// removes it.
#pragma once

#include <gtest/gtest.h>

#include "support/scratch_directory.hpp"

class ScratchDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = EnterScratchDirectory("test");
        ASSERT_FALSE(scratch_.dir.empty()) << "no temporary directory could be made";
    }
    void TearDown() override { LeaveScratchDirectory(scratch_); }

    ScratchDirectory scratch_;
};
