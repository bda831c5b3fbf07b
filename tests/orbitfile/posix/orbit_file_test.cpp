// The orbit file reader on POSIX: a FIFO named as the orbit file is
// refused at once, without waiting for a writer; scratch files that can be
// written but never read back leave the matrices as the bytes written say;
// and a scratch file that stops growing under a file-size limit ends the
// read with the system's reason.
#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "system/files.hpp"
#include "orbitfile/orbit_file.hpp"
#include "orbitfile/orbit_reading.hpp"
#include "orbitfile/well_formed_orbit.hpp"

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
    EXPECT_EQ(ErrorText(OpenForReading("missing.eq0").error), std::strerror(ENOENT));
}

// Everything left in a FIFO by a writer that has closed it.
std::string Drain(int fd) {
    std::string bytes;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

TEST_F(OrbitFilePosixTest, MatricesComeFromTheBytesWrittenNotFromTheScratchFiles) {
    // Both scratch names are FIFOs with a reader held here: the run writes
    // its blocks into them, but what stands under the names afterwards
    // tells nothing (no regular file, its bytes taken by the reader).  The
    // matrices are still the file's, and the bytes went out as always.
    const std::vector<std::string> lines = WellFormedLines();
    WriteBytes("ORBIT.EQ0", Join(lines, "\r\n"));
    ASSERT_EQ(mkfifo("COVAR.DAT", 0644), 0);
    ASSERT_EQ(mkfifo("NORMAL.DAT", 0644), 0);
    const int covar = open("COVAR.DAT", O_RDONLY | O_NONBLOCK);
    const int normal = open("NORMAL.DAT", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(covar, 0);
    ASSERT_GE(normal, 0);
    const Outcome out = ReadOrbitOutcome("ORBIT.EQ0");
    ASSERT_TRUE(out.ok) << out.failure;
    // Entry (i, j) of the covariance is 10 i + j, of the normal matrix
    // -(100 i + j) / 8 (well_formed_orbit.hpp).
    for (std::int32_t i = 1; i <= 6; ++i) {
        for (std::int32_t j = 1; j <= 6; ++j) {
            const std::int32_t row = std::min(i, j);
            const std::int32_t column = std::max(i, j);
            EXPECT_EQ(out.covariance(i, j), static_cast<Real>(10 * row + column)) << i << "," << j;
            EXPECT_EQ(out.normal(i, j), -static_cast<Real>(100 * row + column) / 8) << i << "," << j;
        }
    }
    EXPECT_EQ(Drain(covar), ScratchOf(lines, 14));
    EXPECT_EQ(Drain(normal), ScratchOf(lines, 21));
    close(covar);
    close(normal);
    ExpectReaderFilesClosed();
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
    const std::string failure = ReadOrbitFile("ORBIT.EQ0").failure;
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(failure, std::string("Cannot write NORMAL.DAT: ") + std::strerror(EFBIG));
    // COVAR.DAT was written in full before the failure.
    EXPECT_EQ(ReadBytes("COVAR.DAT"), covar);
    ExpectReaderFilesClosed();
}

}  // namespace
