// Peak memory of whole runs, measured by the probe each run is started
// from.  The program's memory does not grow with the clone count: every
// clone is computed, written and forgotten, so a long run peaks where a
// short one does.  An orbit file of one huge line is held once, not
// copied line by line.
//
// The long run has 10^5 clones rather than 10^6: it writes 20 MB in about
// two seconds, where 10^6 clones write 200 MB in half a minute, too much
// for every test run.  A leak shows at 10^5 clones as soon as it keeps
// more than 10 bytes per clone, and every heap block takes at least 32.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/real.hpp"
#include "support/orbit_fixture.hpp"
#include "support/run_process.hpp"

namespace {

constexpr long kAllowedGrowthKiB = 1024;

// One run through the probe: its exit status and the two figures it
// reports, in KiB (-1 when the report is missing).
struct PeakRun {
    int exitStatus = -1;
    long programKiB = -1;
    long probeKiB = -1;
    std::string output;  // the run's console text, "\n" for each line end
};

PeakRun RunWithPeak(const std::string& dir, const std::string& name, long count,
                    const std::string& orbit = "orbit.eq0", const std::vector<std::string>& args = {}) {
    ProcessOptions options;
    options.directory = dir;
    if (args.empty()) {
        options.input = orbit + "\n" + name + "\n" + std::to_string(count) + "\n";
    }
    std::vector<std::string> argv = {ORBCLONE_PEAK_RSS_PROBE};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult result = RunCommandWithoutTerminal(argv, options);
    PeakRun run;
    run.exitStatus = result.exitStatus;
    run.output = FoldLineEnds(result.output);
    const std::string tag = "peak-rss-kib program=";
    const std::size_t at = result.output.rfind(tag);
    if (at != std::string::npos) {
        char* next = nullptr;
        run.programKiB = std::strtol(result.output.c_str() + at + tag.size(), &next, 10);
        if (std::string(next).rfind(" probe=", 0) == 0) {
            run.probeKiB = std::strtol(next + 7, nullptr, 10);
        }
    }
    return run;
}

// Lines of a file that ends each line with CR LF; -1 when it does not.
long CrLfLineCount(const std::string& bytes) {
    long lines = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
         at = bytes.find("\r\n", at + 2)) {
        ++lines;
    }
    const bool endsWithLineEnd = bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0;
    return endsWithLineEnd ? lines : -1;
}

TEST(Memory, PeakResidentSetDoesNotGrowWithTheCloneCount) {
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the quarantine and shadow pages grow with
    // every allocation made, not with what the program keeps.
    GTEST_SKIP() << "peak memory is measured in the build without sanitizers";
#endif
    const std::string dir = MakeTempDirectory();
    OrbitFixture orbit;
    orbit.covariance = MakeParamMatrix(6);
    const Real sigma[7] = {0, 1e-8L, 1e-7L, 1e-7L, 1e-7L, 1e-7L, 1e-5L};
    for (int i = 1; i <= 6; ++i) {
        orbit.covariance(i, i) = sigma[i] * sigma[i];
    }
    orbit.normal = InverseOf(orbit.covariance);
    WriteFileBytes(dir + "/orbit.eq0", FixedLayoutOrbitFile(orbit));

    const PeakRun shortRun = RunWithPeak(dir, "short", 10);
    const PeakRun longRun = RunWithPeak(dir, "long", 100000);
    const long longLines = CrLfLineCount(ReadFileBytes(dir + "/long.KRN"));
    RemoveTree(dir);

    ASSERT_EQ(shortRun.exitStatus, 0);
    ASSERT_EQ(longRun.exitStatus, 0);
    ASSERT_GT(shortRun.programKiB, 0) << "no peak reported";
    ASSERT_GT(longRun.programKiB, 0) << "no peak reported";
    // The long run wrote every record: the epoch line and four lines for
    // each of clones 0 to 100000.
    EXPECT_EQ(longLines, 1 + 4 * 100001L);
    // The figures are the program's own: the probe it was forked from was
    // smaller, so its pages do not make the peak.
    EXPECT_LT(shortRun.probeKiB, shortRun.programKiB);
    EXPECT_LT(longRun.probeKiB, longRun.programKiB);
    // The bound itself.
    EXPECT_LE(longRun.programKiB, shortRun.programKiB + kAllowedGrowthKiB)
        << "peak at 10 clones " << shortRun.programKiB << " KiB, at 100000 clones "
        << longRun.programKiB << " KiB";
    RecordProperty("peak_kib_10_clones", std::to_string(shortRun.programKiB));
    RecordProperty("peak_kib_100000_clones", std::to_string(longRun.programKiB));
}

TEST(Memory, HundredMegabyteOneLineOrbitFileEndsThroughTheFactorization) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "peak memory is measured in the build without sanitizers";
#endif
    // One line of 10^8 bytes, no line end: lines 2 onward are empty, so
    // the blocks are zeros and the factorization fails.
    const std::string dir = MakeTempDirectory();
    constexpr std::size_t kSize = 100000000;
    const std::string piece = "1.25E+00 -3.5 ";
    {
        std::string bytes;
        bytes.reserve(kSize);
        while (bytes.size() < kSize) {
            bytes.append(piece, 0, std::min(piece.size(), kSize - bytes.size()));
        }
        WriteFileBytes(dir + "/big.eq0", bytes);
    }
    const PeakRun run = RunWithPeak(dir, "out", 5, "big.eq0");
    const bool written = ReadFileBytes(dir + "/out.KRN").size() > 0;
    RemoveTree(dir);

    EXPECT_EQ(run.exitStatus, 1);
    // The empty lines 7 to 11 echoed, the empty line, six zero rows, the
    // failure; no clone file.
    EXPECT_NE(run.output.find("Number of Clones ? 5\n\n\n\n\n\n\n\n"), std::string::npos)
        << run.output.substr(0, 400);
    EXPECT_NE(run.output.find(" 0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00 \n"),
              std::string::npos);
    EXPECT_NE(run.output.find("Something wrong in the input file! Program terminated."), std::string::npos);
    EXPECT_FALSE(written);
    // Bounded by a small multiple of the one line held: near 125 MB.
    ASSERT_GT(run.programKiB, 0) << "no peak reported";
    EXPECT_LT(run.programKiB, 512L * 1024L) << "peak resident set in KiB";
}

TEST(Memory, CataloguePeakDoesNotGrowWithTheRecordCount) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "peak memory is measured in the build without sanitizers";
#endif
    // Files of 10^3 and 10^5 records (433.eq0's record under the names r1,
    // r2, ...; the larger about 260 MB), read whole in catalogue mode;
    // one record in 100 is cloned, so both runs write few files.  The
    // peak grows by the designations met, at most 16 bytes a record.
    const std::string dir = MakeTempDirectory();
    const std::string bytes = ReadFileBytes(std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits/433.eq0");
    const std::size_t name = bytes.find("\n433\n") + 1;
    const std::string header = bytes.substr(0, name);
    const std::string body = bytes.substr(name + 4);
    for (const long records : {1000L, 100000L}) {
        std::ofstream out(dir + "/c" + std::to_string(records) + ".eq0", std::ios::binary);
        out << header;
        for (long r = 1; r <= records; ++r) {
            out << 'r' << r << '\n' << body;
        }
    }
    const PeakRun small = RunWithPeak(dir, "", 0, "", {"--catalogue", "--threads", "4", "--seed", "1", "--shard", "1/100", "c1000.eq0", "small", "100"});
    const PeakRun large = RunWithPeak(dir, "", 0, "", {"--catalogue", "--threads", "4", "--seed", "1", "--shard", "1/100", "c100000.eq0", "large", "100"});
    const std::string manifest = ReadFileBytes(dir + "/large/manifest-1-of-100.json");
    RemoveTree(dir);

    ASSERT_EQ(small.exitStatus, 0) << small.output;
    ASSERT_EQ(large.exitStatus, 0) << large.output;
    EXPECT_NE(manifest.find("\"written\": 1000,"), std::string::npos);
    ASSERT_GT(small.programKiB, 0) << "no peak reported";
    // Each shard meets every record's designation (the first of each is
    // the one written, whichever shard takes it): 16 bytes a record.
    constexpr long kDesignationKiB = 16L * (100000L - 1000L) / 1024L;
    EXPECT_LE(large.programKiB, small.programKiB + kDesignationKiB + kAllowedGrowthKiB)
        << "peak at 10^3 records " << small.programKiB << " KiB, at 10^5 records " << large.programKiB << " KiB";
    RecordProperty("peak_kib_1000_records", std::to_string(small.programKiB));
    RecordProperty("peak_kib_100000_records", std::to_string(large.programKiB));
    std::printf("catalogue peak resident set: %ld KiB at 10^3 records, %ld KiB at 10^5\n", small.programKiB,
                large.programKiB);
}

}  // namespace
