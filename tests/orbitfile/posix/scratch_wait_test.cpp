// Scratch files held by another run in the same folder: the reader waits
// for them to be free, and names the holder only after ten seconds.
#include <chrono>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "orbitfile/orbit_reading.hpp"
#include "orbitfile/well_formed_orbit.hpp"
#include "system/files.hpp"

namespace {

using ScratchWaitTest = OrbitScratchTest;

// Starts a child that holds name open for writing, as another run does
// while it writes, for holdMs milliseconds; returns once the file is held.
pid_t HoldInChild(const std::string& name, int holdMs) {
    int ready[2];
    if (pipe(ready) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        const OpenResult held = OpenForWriting(name);
        const char byte = held.error == 0 ? 'y' : 'n';
        if (write(ready[1], &byte, 1) != 1) {
            _exit(1);
        }
        usleep(static_cast<useconds_t>(holdMs) * 1000u);
        _exit(0);
    }
    close(ready[1]);
    char byte = 'n';
    const bool held = child > 0 && read(ready[0], &byte, 1) == 1 && byte == 'y';
    close(ready[0]);
    return held ? child : -1;
}

struct WaitCase {
    const char* held;   // the scratch file another run holds
    int holdMs;         // for how long
    bool read;          // whether the reader succeeds
};

TEST_F(ScratchWaitTest, HeldScratchFilesAreWaitedFor) {
    const std::vector<WaitCase> cases = {
        {"COVAR.DAT", 300, true},
        {"NORMAL.DAT", 300, true},
        {"COVAR.DAT", 12000, false},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " held for " + std::to_string(c.holdMs) + " ms");
        WriteBytes("ORBIT.EQ0", Join(WellFormedLines(), "\r\n"));
        const pid_t holder = HoldInChild(c.held, c.holdMs);
        ASSERT_GT(holder, 0);
        const auto start = std::chrono::steady_clock::now();
        const Outcome out = ReadOrbitOutcome("ORBIT.EQ0");
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
        EXPECT_EQ(out.ok, c.read) << out.failure;
        if (c.read) {
            // Written once the holder let go.
            EXPECT_GE(waited, c.holdMs - 50);
            EXPECT_FALSE(ReadBytes(c.held).empty());
        } else {
            EXPECT_EQ(out.failure, std::string("Cannot write ") + c.held + ": in use by another run");
            EXPECT_GE(waited, 10000);
        }
        waitpid(holder, nullptr, 0);
    }
}

}  // namespace
