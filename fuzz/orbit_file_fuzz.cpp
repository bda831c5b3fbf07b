// ReadOrbitFile on arbitrary file bytes, through the real file layer.
//
// The bytes become the orbit file in a scratch directory, which is also
// the current directory, so the scratch files COVAR.DAT and NORMAL.DAT are
// written there.  What must hold:
//   1. Success comes with an empty failure text, failure with a message.
//   2. On success: n is 6 to 9 (6 to 10 for the services' files, in
//      another element set), both matrices have size n, row and column 0
//      stay zero, both are symmetric bit for bit, and every entry and
//      every field of the orbit is a number (never NaN or infinite: the
//      parser gives none).  An equinoctial file has both scratch files
//      and an echo of five lines; the services' files neither scratch
//      file and an echo of at most five; no echo line holds a line end.
//   3. Either way no file is left open: the orbit file and both scratch
//      files open for writing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "system/files.hpp"
#include "fuzz_support.hpp"
#include "orbitfile/orbit_file.hpp"

namespace {

bool Finite(const ParamMatrix& m) {
    for (const Real x : m.cells) {
        if (!std::isfinite(x)) {
            return false;
        }
    }
    return true;
}

// Symmetric bit for bit, row and column 0 all zero.
bool SymmetricWithZeroBorder(const ParamMatrix& m) {
    for (std::int32_t i = 0; i <= m.n; ++i) {
        if (m(0, i) != 0 || m(i, 0) != 0) {
            return false;
        }
        for (std::int32_t j = 1; j <= m.n; ++j) {
            if (!SameBits(m(i, j), m(j, i))) {
                return false;
            }
        }
    }
    return true;
}

bool Exists(const char* name) {
    struct stat st{};
    return stat(name, &st) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The scratch files go to the current directory: make it the scratch one.
    if (chdir(FuzzScratchDirectory().c_str()) != 0) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = FuzzScratchDirectory() + "/orbit.eq0";
    FuzzWriteFile(path, data, size);
    unlink("COVAR.DAT");
    unlink("NORMAL.DAT");

    const Result<OrbitRead> read = ReadOrbitFile(path);
    const bool ok = read.failure.empty();
    const std::string& failure = read.failure;
    const NominalOrbit& orbit = read.value.orbit;
    const ParamMatrix& covariance = read.value.covariance;
    const ParamMatrix& normal = read.value.normal;
    const std::vector<std::string>& echo = read.value.echo;
    const std::string input(reinterpret_cast<const char*>(data), size > 200 ? 200 : size);

    // 1. A failure is told in the one form "Cannot VERB NAME: reason".
    FUZZ_CHECK(ok || failure.starts_with("Cannot "), Printable(input) + " -> " + Printable(failure));

    // 2. What a successful read gives.
    if (ok) {
        const bool equinoctial = orbit.set == ElementSet::kEquinoctial;
        FUZZ_CHECK(orbit.n >= 6 && orbit.n <= (equinoctial ? 9 : 10),
                   Printable(input) + ": n = " + std::to_string(orbit.n));
        FUZZ_CHECK(covariance.n == orbit.n && normal.n == orbit.n, Printable(input));
        const std::size_t cells = static_cast<std::size_t>(orbit.n + 1) * static_cast<std::size_t>(orbit.n + 1);
        FUZZ_CHECK(covariance.cells.size() == cells && normal.cells.size() == cells, Printable(input));
        FUZZ_CHECK(SymmetricWithZeroBorder(covariance) && SymmetricWithZeroBorder(normal), Printable(input));
        FUZZ_CHECK(Finite(covariance) && Finite(normal), Printable(input));
        for (const Real x : {orbit.a, orbit.h, orbit.k, orbit.p, orbit.q, orbit.lambda, orbit.H, orbit.epoch}) {
            FUZZ_CHECK(std::isfinite(x), Printable(input) + ": field " + Describe(x));
        }
        for (const Real x : orbit.fit) {
            FUZZ_CHECK(std::isfinite(x), Printable(input) + ": element " + Describe(x));
        }
        FUZZ_CHECK((Exists("COVAR.DAT") && Exists("NORMAL.DAT")) == equinoctial, Printable(input));
        FUZZ_CHECK(equinoctial ? echo.size() == 5 : echo.size() <= 5,
                   Printable(input) + ": " + std::to_string(echo.size()) + " echo lines");
        for (const std::string& line : echo) {
            FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos,
                       Printable(input) + ": echo line " + Printable(line));
        }
    }

    // 3. Nothing left open.
    for (const std::string& name : {path, std::string("COVAR.DAT"), std::string("NORMAL.DAT")}) {
        FUZZ_CHECK(OpenForWriting(name).error != kErrorInUse, Printable(input) + ": " + name + " left open");
    }
    return 0;
}
