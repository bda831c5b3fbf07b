// A record made ready for its clone loop: the header fields, the
// factorization, the sigma points' checks and the room for its files.
#include "run/prepare.hpp"

#include <utility>

#include "run/clone_step.hpp"
#include "run/room_check.hpp"
#include "stats/cholesky.hpp"
#include "stats/sigma_points.hpp"

namespace {

// The room check of where the record's files go.
Result<> RoomFor(const RoomPlan& room, const NominalOrbit& orbit, std::int32_t count, bool sigma) {
    switch (room.kind) {
        case RoomKind::kCloneFile: return CloneFileFits(room.name, orbit, count);
        case RoomKind::kRunFiles: return RunFilesFit(room.name, room.formats, orbit, count, sigma);
        case RoomKind::kRecordFiles:
            return RecordFilesFit(room.name, room.designation, room.formats.krn, *room.tables, orbit, count);
        case RoomKind::kNothing: return {};
    }
    return {};
}

// A failure of step with its text; the value keeps what was prepared.
Result<PreparedOrbit> Refused(PreparedOrbit prepared, PrepareStep step, std::string failure) {
    prepared.refused = step;
    return {std::move(prepared), std::move(failure)};
}

}  // namespace

Result<PreparedOrbit> PrepareOrbit(const std::string& path, Result<OrbitRead> read, const PrepareRules& rules,
                                   const RoomPlan& room) {
    // 1. The read, and from the command line its header fields.
    PreparedOrbit prepared;
    const bool readFailed = !read.failure.empty();
    if (rules.commandLine) {
        read = RefusingFaultyFields(path, std::move(read));
    }
    prepared.orbit = read.value.orbit;
    prepared.covariance = std::move(read.value.covariance);
    prepared.normal = std::move(read.value.normal);
    if (!read.failure.empty()) {
        return Refused(std::move(prepared), readFailed ? PrepareStep::kRead : PrepareStep::kFields,
                       std::move(read.failure));
    }
    const std::int32_t n = prepared.orbit.n;
    prepared.factor = MakeParamMatrix(n);

    // 2. The factor: by the eigendecomposition, or by Cholesky, which
    //    works in the matrix it is given (and leaves one it refuses as it
    //    was): the covariance as read stays for the listing.
    const Sampling& sampling = rules.sampling;
    ParamMatrix covariance = prepared.covariance;
    if (sampling.factor == Factor::kEigen) {
        Result<std::string> factored = FactorByEigen(n, covariance, prepared.factor);
        if (!factored.failure.empty()) {
            return Refused(std::move(prepared), PrepareStep::kEigen, std::move(factored.failure));
        }
        prepared.note = std::move(factored.value);
    } else if (CholDec(n, covariance, prepared.factor) != 0) {
        if (rules.commandLine) {
            prepared.hint = EigenFactorHint(n, covariance);
        }
        return Refused(std::move(prepared), PrepareStep::kCholesky,
                       "the covariance cannot be factored (it is not positive definite)");
    }

    // 3. The sigma points are 2n, for a spread n + lambda above 0, and
    //    refused when closer together than the texts can tell apart.
    prepared.count = rules.count;
    const bool sigma = sampling.method == Method::kSigma;
    if (sigma) {
        if (!SigmaSpreadValid(n, sampling.sigma)) {
            return Refused(std::move(prepared), PrepareStep::kSigmaSpread,
                           "--sigma gives n + lambda = ALPHA^2 (n + KAPPA) not above 0 for n = " + std::to_string(n));
        }
        if (Result<> texts = SigmaTextsFit(prepared.orbit, covariance, prepared.factor, sampling.sigma);
            !texts.failure.empty()) {
            return Refused(std::move(prepared), PrepareStep::kSigmaTexts, std::move(texts.failure));
        }
        prepared.count = 2 * n;
    }

    // 4. Room for every file, before any is opened.
    if (Result<> fits = RoomFor(room, prepared.orbit, prepared.count, sigma); !fits.failure.empty()) {
        return Refused(std::move(prepared), PrepareStep::kRoom, std::move(fits.failure));
    }
    return {std::move(prepared), {}};
}
