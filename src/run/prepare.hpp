// The second step of the pipeline every mode walks (read, prepare, seed,
// clone, finish): a record as read made ready for its clone loop.
#pragma once

#include <cstdint>
#include <string>

#include "common/real.hpp"
#include "common/result.hpp"
#include "stats/line_of_variations.hpp"
#include "orbitfile/orbit_file.hpp"
#include "run/arguments.hpp"
#include "stats/gaussian_source.hpp"

struct Tables;

// Which check refused a record: each mode words some of them its own way.
enum class PrepareStep {
    kNone,         // prepared
    kRead,         // the reader's own failure, passed on
    kFields,       // a header field that holds no number (HeaderFieldRefusal)
    kOrbit,        // a fit in another set than the equinoctial one that describes no orbit
    kEllipse,      // with the clone file: an orbit that is not an ellipse
    kCholesky,     // CholDec refused the covariance (not positive definite)
    kEigen,        // the eigendecomposition refused it (FactorByEigen)
    kSigmaSpread,  // --sigma gives a spread n + lambda not above 0
    kSigmaTexts,   // the written texts cannot carry the sigma points
    kLov,          // --method lov finds no line in the scaled covariance
    kRoom,         // a file of the record cannot fit where it goes
};

// Where a record's files go, for the room check.
enum class RoomKind {
    kCloneFile,    // the dialog: the clone file alone (CloneFileFits)
    kRunFiles,     // argument mode: NAME.KRN and NAME's tables (RunFilesFit)
    kRecordFiles,  // catalogue mode: OUTDIR/DESIGNATION.KRN and the shard's tables
    kNothing,      // no room to check here: in memory (the Python module), or a
                   // catalogue record prepared on a worker, whose writer checks it
};

struct RoomPlan {
    RoomKind kind = RoomKind::kCloneFile;
    std::string name;                // NAME.KRN, NAME, or OUTDIR/DESIGNATION.KRN
    OutputFormats formats;           // argument and catalogue mode: the files asked for
    std::string designation;         // catalogue mode: the ObjID's prefix, without "_"
    const Tables* tables = nullptr;  // catalogue mode: the shard's tables as they stand
};

// How a mode prepares its records.
struct PrepareRules {
    Sampling sampling;         // the factorization and the sampler
    std::int32_t count = 0;    // COUNT as asked (the sigma points set their own)
    bool commandLine = false;  // the header fields are checked, and a covariance
                               // that Cholesky refuses is given EigenFactorHint
};

// A record ready for its clone loop.
struct PreparedOrbit {
    OrbitOrigin origin;     // the file's format, block and time scale, as read
    NominalOrbit orbit;     // the nominal orbit, n included
    ParamMatrix covariance; // as read (the listing shows it), whatever the factorization did
    ParamMatrix normal;     // as read, or for a file that holds none (size 0 as read)
                            // the covariance's inverse (InverseOfCovariance)
    ParamMatrix factor;     // the covariance's lower-triangular square root
    std::int32_t count = 0; // the clones after the nominal orbit: COUNT, or 2n sigma points
    std::string note;       // the eigendecomposition's note (eigenvalues set to 0), or empty
    PrepareStep refused = PrepareStep::kNone;  // on failure, the check that refused
    std::string hint;       // after kCholesky from the command line: EigenFactorHint, or empty
    // --method lov: the scaling, the line (one sigma along it in
    // lov.direction) and, when lambda1 / lambda2 is below kLovLeastRatio,
    // the warning that the line does not represent the region (else empty).
    ParamVector lovScaling;
    LovLine lov;
    std::string warning;
};

// The six elements of a fit in its set's order: a to lambda for the
// equinoctial set, orbit.fit for every other.
SixElements FitElements(const NominalOrbit& orbit);

// The scaling's words for the manifest: "EQU a, 1, 1, 1, 1, 2 pi" and so on.
std::string LovScalingText(ElementSet set);

/*
 * PrepareOrbit: a record as read, checked and factored for the loop.
 *
 * Given:   path   the orbit file's name, for the header fields' text
 *          read   the reader's Result (ReadOrbitFile, ReadNamedOrbitRecord,
 *                 ReadOrbitRecord)
 *          rules  how the mode prepares
 *          room   where the record's files go
 * Returns: the record ready, or the failure with value.refused naming the
 *          check: the reader's own (kRead) or, from the command line, a
 *          header field that refuses the record; a fit in another set
 *          than the equinoctial one whose elements give no orbit (kOrbit:
 *          e < 0, q <= 0, a of the wrong sign, a value that is no number),
 *          or that is not an ellipse when the clone file is written
 *          (kEllipse, naming --format com,cart); the factorization by
 *          Cholesky (failure: "the covariance cannot be factored (it is not
 *          positive definite)", value.hint the eigendecomposition's hint) or
 *          by the eigendecomposition (FactorByEigen's failure, its note in
 *          value.note on success); the sigma points' spread and their texts
 *          (SigmaTextsFit); the room for the files (the FilesFit texts).
 *          The value holds the orbit and the matrices once they were read,
 *          whatever check refused.
 * Notes:   writes nothing: the echo, the listing and the messages are the
 *          mode's.  The dialog (commandLine false) reads a field that holds
 *          no number as 0, as it always has.
 */
[[nodiscard]] Result<PreparedOrbit> PrepareOrbit(const std::string& path, Result<OrbitRead> read,
                                                 const PrepareRules& rules, const RoomPlan& room);

/*
 * ClonesRefusal: whether every clone of a run is an orbit its files can
 * hold, found before anything is written.
 *
 * Given:   prepared   the record ready
 *          sampling   Monte Carlo clones or sigma points
 *          generator  seeded as the loop's is; copied, so the loop then
 *                     draws the very same clones
 *          krn        the clone file is written: every clone must be an
 *                     ellipse
 * Returns: empty text when they all are, else why clone k is refused:
 *          "clone K describes no orbit (...)", whatever the formats, or
 *          "clone K is not an ellipse (e = E); a clone file holds
 *          ellipses only: use --format com,cart".
 * Notes:   a dry pass over the offsets alone, no conversion.  Only a fit
 *          in another set than the equinoctial one is looked at: an
 *          equinoctial run goes on exactly as it always has, at its speed.
 *          The pass is spared for a Keplerian or cometary fit whose
 *          elements, moved by the largest offsets any deviate can give
 *          (every normal deviate is below 151 in size), stay clear of
 *          e = 1 and of the other bounds: the usual asteroid orbit.
 */
[[nodiscard]] std::string ClonesRefusal(const PreparedOrbit& prepared, const Sampling& sampling,
                                        const Generator& generator, bool krn);
