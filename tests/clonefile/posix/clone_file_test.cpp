// The clone file writer when the system stops taking bytes part way
// through a record: here a POSIX file size limit just after the record's
// first piece.  The error of the first failed write comes back, the
// record's later writes are not attempted, and what was accepted stays in
// the file.
#include "clonefile/clone_file.hpp"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "support/scratch_directory.hpp"
#include "support/whole_file.hpp"
#include "system/files.hpp"

namespace {

TEST(CloneFileLimit, FailedWriteMidRecordReportsTheError) {
    const std::filesystem::path dir = MakeScratchDirectory("clonefile");
    ASSERT_FALSE(dir.empty());
    const std::string path = (dir / "ab.KRN").string();
    OpenResult clone = OpenForWriting(path);
    ASSERT_EQ(clone.error, 0);
    ASSERT_EQ(WriteEpochLine(clone.file, 2459000.5L), 0);  // "-2459000.5 " CR LF: 13 bytes
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 13 + 6;  // room for "0  0  " only
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    const int err = WriteCloneRecord(clone.file, "ab.KRN", 15.3L, 6, 0, KeplerianSet{}, 9900, MakeParamVector(6));

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    CloseFile(clone.file);
    EXPECT_EQ(err, EFBIG);
    EXPECT_EQ(ReadFileBytes(path), "-2459000.5 \r\n0  0  ");
    std::filesystem::remove_all(dir);
}

}  // namespace
