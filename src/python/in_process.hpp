// The pipeline run inside another program (the Python module): an orbit
// read and prepared as from the command line, its clones computed into
// the caller's memory, or its clone file written, with no process started
// and nothing else written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/real.hpp"
#include "common/result.hpp"
#include "orbitfile/orbit_read.hpp"
#include "run/arguments.hpp"
#include "run/prepare.hpp"

// The form the six elements of each clone are given in.
enum class CloneForm {
    kKeplerian,  // a, e, inc, node, argPeri, ma: the Keplerian table's
    kCartesian,  // x, y, z, xdot, ydot, zdot: the Cartesian table's
    kCometary,   // q, e, inc, node, argPeri, t_p (MJD): the cometary table's
    kFit,        // the fit's own set (EQU: a, h, k, p, q, lambda)
};

// What a caller asks for.
struct InProcessRequest {
    std::string path;          // the orbit file
    std::string record;        // the record's designation; empty: the file's first
    Sampling sampling;         // the sampler and the factorization
    std::int32_t count = 0;    // Monte Carlo: the clones after the nominal orbit
    std::uint64_t seed = 0;    // Monte Carlo: the seed, 1 to 2^64 - 1
    bool krn = false;          // the clone file is written: every clone an ellipse
};

// An orbit read and prepared: what the file says of it, and the record
// ready for the loop.
struct InProcessOrbit {
    OrbitOrigin origin;
    PreparedOrbit prepared;
};

/*
 * ReadInProcess: an orbit file's record through the program's readers.
 *
 * Given:   path    the orbit file
 *          record  the record's designation, or empty for the first
 * Returns: the read (orbit, covariance, normal matrix, origin), or the
 *          program's message for a file it cannot read.
 * Notes:   no scratch file is written.
 */
[[nodiscard]] Result<OrbitRead> ReadInProcess(const std::string& path, const std::string& record);

/*
 * PrepareInProcess: the request's record read and prepared as a run from
 * the command line prepares it.
 *
 * Given:   request  as above (the count is checked: 0 to 2^31 - 1)
 * Returns: the orbit ready for SampleInto, or the message the program
 *          shows for the check that refused it: the reader's, a header
 *          field's, the orbit's (one that is not an ellipse, with krn),
 *          the factorization's (with the hint of --factor eigen when it
 *          applies), the sigma points', a clone's (ClonesRefusal).
 * Notes:   no room is checked and nothing is written.
 */
[[nodiscard]] Result<InProcessOrbit> PrepareInProcess(const InProcessRequest& request);

// The longest ObjID SampleInto writes, in UTF-32 units: the prefix and
// the 10 digits of the largest index fit.
inline constexpr std::size_t kLongestObjectId = 256;

// Where SampleInto puts each value of a row: rows of stride bytes from
// base, each value at its byte offset (doubles, and the code as a 32-bit
// integer); the ObjID as `idWidth` UTF-32 units, zero-filled, at idOffset.
struct RowLayout {
    unsigned char* base = nullptr;
    std::size_t stride = 0;
    std::size_t idOffset = 0;
    std::size_t idWidth = 0;
    std::size_t elements[6] = {};
    std::size_t H = 0;
    std::size_t d2 = 0;
    std::size_t code = 0;
    std::vector<std::size_t> extras;  // parameters 7 to n
    std::size_t weights[2] = {};      // sigma points: w_mean, w_cov
};

/*
 * SampleInto: clones 0 to prepared.count, computed as the program's loop
 * computes them, each value rounded once to double.
 *
 * Given:    orbit     PrepareInProcess's value
 *           request   the sampler and the seed it was prepared with
 *           form      the form of the six elements
 *           idPrefix  the ObjID's prefix (NAME_), as UTF-32 units
 *           threads   the threads to spread the rows over (at most one
 *                     for each 4096 rows); the rows are the same for any
 * Returned: rows      prepared.count + 1 rows, laid out as layout says
 * Notes:    reads and writes nothing else; a caller may run it without
 *           holding any lock of its own.
 */
void SampleInto(const InProcessOrbit& orbit, const InProcessRequest& request, CloneForm form,
                const std::u32string& idPrefix, const RowLayout& layout, int threads);

/*
 * WriteCloneFileInProcess: the clone file the program writes for the
 * request, under the name given.
 *
 * Given:   orbit, request  as SampleInto
 *          name            the clone file's name (NAME.KRN)
 * Returns: the message for a file that cannot be written ("Cannot write
 *          NAME: reason"); the file is written whole under a temporary
 *          name and renamed, as from the command line.
 */
[[nodiscard]] Result<> WriteCloneFileInProcess(const InProcessOrbit& orbit, const InProcessRequest& request,
                                               const std::string& name);

// The labels of the six elements of a form, for the fit's set.
std::vector<std::string> FormColumnNames(CloneForm form, ElementSet set);

// The names of parameters 7 to n, as the companion table's header has them.
std::vector<std::string> ExtraColumnNames(const NominalOrbit& orbit);
