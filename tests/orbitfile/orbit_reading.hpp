// What the orbit file tests share: whole-file bytes, joining fixture
// lines, one call of ReadOrbitFile with everything it yields, and the
// checks made after it.
#pragma once

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/real.hpp"
#include "system/files.hpp"
#include "orbitfile/orbit_file.hpp"
#include "support/real_bits.hpp"
#include "support/scratch_test.hpp"
#include "support/whole_file.hpp"

// Each orbit file test runs in a fresh scratch directory of its own.
using OrbitScratchTest = ScratchDirectoryTest;

// A value read from a number's text, which the parser may round twice (a
// power of ten beyond 10^27): within 1e-18 of the literal, relatively.
inline void ExpectValue(Real got, Real want, const std::string& what) {
    EXPECT_LE(std::fabs(got - want), 1e-18L * std::fabs(want)) << what;
}

// The lines, each followed by the line end.
inline std::string Join(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + end;
    }
    return text;
}

// The bytes of a regular file; empty text for anything else (a FIFO left
// in a scratch file's place is never opened).
inline std::string ReadBytes(const std::string& path) {
    return std::filesystem::is_regular_file(path) ? ReadFileBytes(path) : std::string();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    WriteFileBytes(path, bytes);
}

// Everything one call of ReadOrbitFile yields, with the scratch files.
struct Outcome {
    bool ok = false;
    std::string failure;
    NominalOrbit orbit;
    ParamMatrix covariance;
    ParamMatrix normal;
    std::string echo;  // the echo lines, each ended by "\n", then "\n"; empty
                       // when there is no echo
    std::string covarBytes;
    std::string normalBytes;
    bool covarExists = false;
};

// Reads the orbit file at path in the current directory and collects the
// results, the echo and the scratch files.
inline Outcome ReadOrbitOutcome(const std::string& path, const ReadLimits& limits = {}) {
    Outcome out;
    Result<OrbitRead> read = ReadOrbitFile(path, true, limits);
    out.ok = read.failure.empty();
    out.failure = read.failure;
    out.orbit = read.value.orbit;
    out.covariance = read.value.covariance;
    out.normal = read.value.normal;
    const std::vector<std::string>& echo = read.value.echo;
    for (const std::string& line : echo) {
        out.echo += line + "\n";
    }
    if (!echo.empty()) {
        out.echo += "\n";
        EXPECT_EQ(echo.size(), 5u);
    }
    out.covarExists = std::filesystem::exists("COVAR.DAT");
    out.covarBytes = ReadBytes("COVAR.DAT");
    out.normalBytes = ReadBytes("NORMAL.DAT");
    return out;
}

// Every field of the nominal orbit, bit for bit.
inline void ExpectOrbit(const NominalOrbit& got, const NominalOrbit& want,
                        const std::string& label) {
    EXPECT_SAME_REAL(got.a, want.a, label + " a");
    EXPECT_SAME_REAL(got.h, want.h, label + " h");
    EXPECT_SAME_REAL(got.k, want.k, label + " k");
    EXPECT_SAME_REAL(got.p, want.p, label + " p");
    EXPECT_SAME_REAL(got.q, want.q, label + " q");
    EXPECT_SAME_REAL(got.lambda, want.lambda, label + " lambda");
    EXPECT_SAME_REAL(got.epoch, want.epoch, label + " epoch");
    EXPECT_SAME_REAL(got.H, want.H, label + " H");
    EXPECT_EQ(got.n, want.n) << label;
}

// After a return, no file of the reader may still be open: no regular file
// of the current directory is held, so each opens for writing (and gets
// its bytes back).
inline void ExpectReaderFilesClosed() {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        const std::string bytes = ReadBytes(name);
        OpenResult writer = OpenForWriting(name);
        EXPECT_NE(writer.error, kErrorInUse) << name;
        EXPECT_EQ(WriteText(writer.file, bytes), 0) << name;
    }
}
