// Scratch files held by another run in the same folder: the reader waits
// for them, and names the holder only after ten seconds.  This program
// links a steady clock that moves only when paused (support/paused_clock),
// so those ten seconds pass at once.  The wait for a holder that lets go
// is OpenForWritingNoFollowWhenFree's (tests/system).
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "orbitfile/orbit_reading.hpp"
#include "orbitfile/well_formed_orbit.hpp"
#include "support/paused_clock.hpp"
#include "system/files.hpp"

namespace {

using ScratchWaitTest = OrbitScratchTest;

TEST_F(ScratchWaitTest, ScratchFileHeldThroughTheWaitIsNamed) {
    for (const std::string held : {"COVAR.DAT", "NORMAL.DAT"}) {
        SCOPED_TRACE(held);
        WriteBytes("ORBIT.EQ0", Join(WellFormedLines(), "\r\n"));
        // Another run's open, made here: it excludes every other open.
        OpenResult other = OpenForWriting(held);
        ASSERT_EQ(other.error, 0);
        const std::int64_t before = PausedMilliseconds();
        const Outcome out = ReadOrbitOutcome("ORBIT.EQ0");
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.failure, "Cannot write " + held + ": in use by another run");
        EXPECT_GE(PausedMilliseconds() - before, 10000);
        CloseFile(other.file);
    }
}

}  // namespace
