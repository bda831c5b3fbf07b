// The orbit file reader on POSIX: a FIFO named as the orbit file is
// refused at once, without waiting for a writer; so is a FIFO named as a
// scratch file, without waiting for a reader; and a scratch file that stops growing under a file-size limit ends the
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

TEST_F(OrbitFilePosixTest, ScratchNamesThatAreFifosAreRefusedAtOnce) {
    // A FIFO at a scratch name, with a reader held here or without one,
    // is refused at once (an open without a reader would wait for ever):
    // the run names it and nothing goes into the FIFO.  (Until scratch
    // files were held to regular files, a FIFO with a reader took the
    // bytes.)
    const std::vector<std::string> lines = WellFormedLines();
    WriteBytes("ORBIT.EQ0", Join(lines, "\r\n"));
    for (const bool withReader : {true, false}) {
        SCOPED_TRACE(withReader ? "with a reader" : "without a reader");
        fs::remove("COVAR.DAT");
        ASSERT_EQ(mkfifo("COVAR.DAT", 0644), 0);
        const int covar = withReader ? open("COVAR.DAT", O_RDONLY | O_NONBLOCK) : -1;
        ASSERT_TRUE(!withReader || covar >= 0);
        const Outcome out = ReadOrbitOutcome("ORBIT.EQ0");
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.failure, "Cannot write COVAR.DAT: not a regular file");
        if (withReader) {
            EXPECT_EQ(Drain(covar), "");
            close(covar);
        }
        ExpectReaderFilesClosed();
    }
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
