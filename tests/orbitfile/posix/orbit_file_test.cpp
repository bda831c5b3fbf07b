// The orbit file reader on POSIX: a FIFO named as the orbit file is
// refused at once, without waiting for a writer, and a scratch file that
// stops growing under a file-size limit ends the read with the system's
// reason.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "system/files.hpp"
#include "orbitfile/orbit_file.hpp"
#include "orbitfile/orbit_reading.hpp"
#include "orbitfile/well_formed_orbit.hpp"
#include "support/console_capture.hpp"

namespace {

namespace fs = std::filesystem;

using OrbitFilePosixTest = OrbitScratchTest;

TEST_F(OrbitFilePosixTest, FifoIsNotReadAndNotWaitedFor) {
    ASSERT_EQ(mkfifo("pipe.eq0", 0644), 0);
    const Outcome out = ReadOrbitOutcome("pipe.eq0");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.failure, "Cannot read pipe.eq0: not a regular file");
    EXPECT_EQ(out.echo, "");
    EXPECT_FALSE(out.covarExists);
    ExpectReaderFilesClosed();
    EXPECT_EQ(ErrorText(OpenForReading("missing.eq0", 1)), std::strerror(ENOENT));
}

TEST_F(OrbitFilePosixTest, ScratchWriteThatFails) {
    // A file-size limit that COVAR.DAT just fits and NORMAL.DAT (longer
    // lines) does not: the write to NORMAL.DAT fails with the system's
    // reason.
    WriteBytes("ORBIT.EQ0", Join(WellFormedLines(), "\r\n"));
    const std::string covar = ScratchOf(WellFormedLines(), 14);
    ASSERT_GT(ScratchOf(WellFormedLines(), 21).size(), covar.size());
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limit = before;
    limit.rlim_cur = covar.size();
    const sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    NominalOrbit orbit;
    ParamMatrix covariance;
    ParamMatrix normal;
    std::string failure;
    const bool ok = ReadOrbitFile("ORBIT.EQ0", orbit, covariance, normal, failure);
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(failure, std::string("Cannot write NORMAL.DAT: ") + std::strerror(EFBIG));
    // COVAR.DAT was written in full before the failure.
    EXPECT_EQ(ReadBytes("COVAR.DAT"), covar);
    ExpectReaderFilesClosed();
}

}  // namespace
