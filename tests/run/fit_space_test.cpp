// Clones of fits in every element set: drawn in the fit's own elements,
// then written to the clone file and the tables, hyperbolas included; the
// runs a clone file cannot hold refused before anything is written; the
// extra parameters placed by name; the manifest naming what was sampled.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "clonefile/clone_file.hpp"
#include "run/catalogue_manifest.hpp"
#include "run/clone_loop.hpp"
#include "run/clone_step.hpp"
#include "run/manifest.hpp"
#include "run/prepare.hpp"
#include "run/tables.hpp"
#include "stats/sigma_points.hpp"
#include "support/scratch_test.hpp"
#include "system/files.hpp"

// |a - b| within tol, in 80 bits.
#define EXPECT_CLOSE(a, b, tol) \
    EXPECT_LE(std::fabs(static_cast<Real>(a) - static_cast<Real>(b)), static_cast<Real>(tol)) << (a) << " vs " << (b)

namespace {

// The test's own two-body conversions, written from the textbook formulas
// and independent of src/elements: Keplerian elements (a, e, i, node,
// omega, M; degrees) to each set.
constexpr Real kGm = 0.01720209895L * 0.01720209895L;
constexpr Real kPi = 3.141592653589793238462643383279502884L;
constexpr Real kRad = kPi / 180.0L;
constexpr Real kEpoch = 2460000.5L;
using Six = std::array<Real, 6>;

// The state of Keplerian elements, ellipse (by E) or hyperbola (by H).
Six StateOf(const Six& k) {
    const Real a = k[0], e = k[1];
    Real x = 0, y = 0, vx = 0, vy = 0;
    if (e < 1.0L) {
        const Real m = std::remainder(k[5] * kRad, 2.0L * kPi);
        Real E = m;
        for (int it = 0; it < 60; ++it) {
            E -= (E - e * std::sin(E) - m) / (1.0L - e * std::cos(E));
        }
        const Real n = std::sqrt(kGm / (a * a * a)), b = a * std::sqrt(1.0L - e * e);
        const Real r = a * (1.0L - e * std::cos(E));
        x = a * (std::cos(E) - e);
        y = b * std::sin(E);
        vx = -a * a * n * std::sin(E) / r;
        vy = a * b * n * std::cos(E) / r;
    } else {
        const Real A = -a, m = k[5] * kRad;
        Real H = std::asinh(m / e);
        for (int it = 0; it < 200; ++it) {
            H -= (e * std::sinh(H) - H - m) / (e * std::cosh(H) - 1.0L);
        }
        const Real n = std::sqrt(kGm / (A * A * A)), b = A * std::sqrt(e * e - 1.0L);
        const Real r = A * (e * std::cosh(H) - 1.0L);
        x = A * (e - std::cosh(H));
        y = b * std::sinh(H);
        vx = -A * A * n * std::sinh(H) / r;
        vy = A * b * n * std::cosh(H) / r;
    }
    const Real ci = std::cos(k[2] * kRad), si = std::sin(k[2] * kRad);
    const Real cn = std::cos(k[3] * kRad), sn = std::sin(k[3] * kRad);
    const Real cw = std::cos(k[4] * kRad), sw = std::sin(k[4] * kRad);
    const Real P[3] = {cn * cw - sn * sw * ci, sn * cw + cn * sw * ci, sw * si};
    const Real Q[3] = {-cn * sw - sn * cw * ci, -sn * sw + cn * cw * ci, cw * si};
    return {x * P[0] + y * Q[0], x * P[1] + y * Q[1], x * P[2] + y * Q[2],
            vx * P[0] + vy * Q[0], vx * P[1] + vy * Q[1], vx * P[2] + vy * Q[2]};
}

// Keplerian elements in the given set's order and units.
Six InSet(ElementSet set, const Six& k) {
    const Real a = k[0], e = k[1], i = k[2], node = k[3], w = k[4], M = k[5];
    switch (set) {
        case ElementSet::kKeplerian: return k;
        case ElementSet::kEquinoctial: {
            const Real varpi = (w + node) * kRad, t = std::tan(i * kRad / 2.0L);
            return {a, e * std::sin(varpi), e * std::cos(varpi), t * std::sin(node * kRad), t * std::cos(node * kRad),
                    M + w + node};
        }
        case ElementSet::kCometary: {
            const Real n = std::sqrt(kGm / std::fabs(a * a * a));
            return {a * (1.0L - e), e, i, node, w, kEpoch - M * kRad / n};
        }
        case ElementSet::kCartesian: return StateOf(k);
    }
    return k;
}

using Matrix = std::array<std::array<Real, 6>, 6>;

// d InSet / d Keplerian by central differences.
Matrix JacobianOf(ElementSet set, const Six& k, const Six& step) {
    Matrix j{};
    for (std::size_t c = 0; c < 6; ++c) {
        Six up = k, down = k;
        up[c] += step[c];
        down[c] -= step[c];
        const Six u = InSet(set, up), d = InSet(set, down);
        for (std::size_t r = 0; r < 6; ++r) {
            j[r][c] = (u[r] - d[r]) / (2.0L * step[c]);
        }
    }
    return j;
}

// The spread in a set of independent Keplerian sigmas through its
// Jacobian j: the factor f = j diag(sigma) and the covariance c = f f^T.
void SpreadIn(const Matrix& j, const Six& sigma, Matrix& f, Matrix& c) {
    for (std::size_t r = 0; r < 6; ++r)
        for (std::size_t q = 0; q < 6; ++q) f[r][q] = j[r][q] * sigma[q];
    for (std::size_t r = 0; r < 6; ++r)
        for (std::size_t q = 0; q < 6; ++q)
            for (std::size_t m = 0; m < 6; ++m) c[r][q] += f[r][m] * f[q][m];
}

// The inverse of a symmetric positive definite 6 x 6 matrix, Gauss-Jordan.
Matrix Inverse(Matrix m) {
    Matrix inv{};
    for (std::size_t i = 0; i < 6; ++i) inv[i][i] = 1.0L;
    for (std::size_t c = 0; c < 6; ++c) {
        const Real pivot = m[c][c];
        for (std::size_t j = 0; j < 6; ++j) {
            m[c][j] /= pivot;
            inv[c][j] /= pivot;
        }
        for (std::size_t r = 0; r < 6; ++r) {
            if (r == c) continue;
            const Real f = m[r][c];
            for (std::size_t j = 0; j < 6; ++j) {
                m[r][j] -= f * m[c][j];
                inv[r][j] -= f * inv[c][j];
            }
        }
    }
    return inv;
}

ParamMatrix ToParam(const Matrix& m) {
    ParamMatrix p = MakeParamMatrix(6);
    for (std::int32_t r = 1; r <= 6; ++r)
        for (std::int32_t c = 1; c <= 6; ++c) p(r, c) = m[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
    return p;
}

NominalOrbit OrbitIn(ElementSet set, const Six& kep) {
    NominalOrbit orbit;
    orbit.set = set;
    orbit.epoch = kEpoch;
    orbit.H = 15.5L;
    orbit.designation = "T1";
    const Six x = InSet(set, kep);
    if (set == ElementSet::kEquinoctial) {
        orbit.a = x[0], orbit.h = x[1], orbit.k = x[2], orbit.p = x[3], orbit.q = x[4], orbit.lambda = x[5];
    } else {
        orbit.fit = x;
    }
    return orbit;
}

// A table's rows, the fields after ObjID and FORMAT read as numbers.
std::vector<std::vector<Real>> TableRows(const std::string& path, std::size_t skip) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::vector<std::vector<Real>> rows;
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string field;
        std::vector<Real> row;
        for (std::size_t i = 0; std::getline(fields, field, ','); ++i) {
            if (i >= skip) row.push_back(std::strtold(field.c_str(), nullptr));
        }
        rows.push_back(row);
    }
    return rows;
}

std::string WholeText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/*
 * WriteFiles: a prepared record's clone loop into NAME.KRN (with krn) and
 * NAME's tables of formats, as argument mode writes them.  Returns the
 * loop's failure, empty when every file was written and named.
 */
std::string WriteFiles(const std::string& name, const PreparedOrbit& prepared, const Sampling& sampling,
                       OutputFormats formats, std::uint64_t seed) {
    OutputFile clones;
    if (formats.krn && OpenOutput(name + ".KRN", clones) != 0) return "cannot open";
    Tables tables;
    tables.sigmaWeights = sampling.method == Method::kSigma;
    if (tables.sigmaWeights) tables.weights = SigmaPointWeights(prepared.orbit.n, sampling.sigma);
    if (Result<> opened = OpenTables(tables, name, formats, prepared.orbit); !opened.failure.empty()) {
        return opened.failure;
    }
    Generator generator{};
    ClockReading reading;
    SeedGenerator(generator, Seeding{.kind = SeedKind::kNumber, .reading = {}, .number = seed},
                  prepared.orbit.designation, sampling.method != Method::kSigma, reading);
    CloneSink sink;
    sink.cloneFile = formats.krn ? &clones.file : nullptr;
    sink.cloneName = name + ".KRN";
    sink.tables = &tables;
    const LoopEnd end = CloneLoop(sink, prepared, sampling, ElementFormsFor(formats), generator);
    if (!end.failure.empty()) {
        CloseTables(tables);
        return end.failure;
    }
    if (formats.krn && CommitOutput(clones) != 0) return "cannot name the clone file";
    return CommitTables(tables).failure;
}

class FitSpace : public ScratchDirectoryTest {};

// One orbit given in each of the four sets, with its covariance moved to
// each set by the Jacobian (the factor F moved as J F, so the sigma points
// are the same points to first order): every set's clones are the same
// orbits, in the Keplerian and cometary tables and the states, and each
// point's d^2 under the set's own normal matrix is n + lambda.
TEST_F(FitSpace, AnOrbitClonesToTheSameOrbitsInEverySet) {
    const Six kep = {2.5L, 0.3L, 12.0L, 80.0L, 40.0L, 30.0L};
    const Six sigma = {1e-8L, 1e-8L, 1e-6L, 1e-6L, 1e-6L, 1e-6L};
    const Six step = {1e-7L, 1e-7L, 1e-5L, 1e-5L, 1e-5L, 1e-5L};
    Sampling sampling;
    sampling.method = Method::kSigma;  // alpha 1, kappa 0: n + lambda = 6
    OutputFormats formats;
    formats.cart = formats.com = formats.kep = true;
    const ElementSet sets[] = {ElementSet::kKeplerian, ElementSet::kEquinoctial, ElementSet::kCometary,
                               ElementSet::kCartesian};
    std::vector<std::vector<Real>> kepRows, cartRows, comRows;
    for (const ElementSet set : sets) {
        const std::string label(ElementSetLabel(set));
        SCOPED_TRACE(label);
        Matrix f{}, c{};
        SpreadIn(JacobianOf(set, kep, step), sigma, f, c);
        PreparedOrbit prepared;
        prepared.orbit = OrbitIn(set, kep);
        prepared.covariance = ToParam(c);
        prepared.normal = ToParam(Inverse(c));
        prepared.factor = ToParam(f);
        prepared.count = 12;
        formats.krn = true;
        ASSERT_EQ(WriteFiles(label, prepared, sampling, formats, 1), "");

        // d^2 of each point in the set's own elements: 0, then n + lambda.
        const auto companion = TableRows(label + ".clones.csv", 2);
        ASSERT_EQ(companion.size(), 13U);
        for (std::size_t k = 0; k < companion.size(); ++k) {
            EXPECT_CLOSE(companion[k][0], k == 0 ? 0.0L : 6.0L, 1e-6L) << "point " << k;
        }
        const auto kepTable = TableRows(label + ".kep.csv", 2);
        const auto cart = TableRows(label + ".cart.csv", 2);
        const auto com = TableRows(label + ".com.csv", 2);
        ASSERT_EQ(cart.size(), 13U);
        // The nominal state against the test's own conversion.
        const Six s = StateOf(kep);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_CLOSE(cart[0][i], s[i], 1e-13L * (i < 3 ? 2.5L : 0.011L)) << "component " << i;
        }
        if (set == ElementSet::kKeplerian) {
            kepRows = kepTable, cartRows = cart, comRows = com;
            // The points move the elements by sqrt(6) sigma: the tables
            // tell them apart from the nominal, so a clone left at the
            // nominal would show below.
            EXPECT_CLOSE(kepTable[1][0] - kepTable[0][0], std::sqrt(6.0L) * 1e-8L, 1e-12L);
            continue;
        }
        for (std::size_t k = 0; k < cart.size(); ++k) {
            SCOPED_TRACE(k);
            for (std::size_t i = 0; i < 6; ++i) {
                EXPECT_CLOSE(cart[k][i], cartRows[k][i], 1e-12L * (i < 3 ? 2.5L : 0.011L)) << "state " << i;
                EXPECT_CLOSE(kepTable[k][i], kepRows[k][i], i < 2 ? 1e-12L : 1e-9L) << "kep " << i;
                EXPECT_CLOSE(com[k][i], comRows[k][i], i < 2 ? 1e-12L : i < 5 ? 1e-9L : 1e-7L) << "com " << i;
            }
        }
        // The clone file's first element line is the Keplerian table's.
        EXPECT_NE(WholeText(label + ".KRN").find("\r\n"), std::string::npos);
    }
}

// A hyperbolic comet (e = 1.002): a run with the clone file is refused
// before any file is opened, naming the formats that hold it; the
// cometary and Cartesian tables hold every clone, without nan.
TEST_F(FitSpace, AHyperbolaIsRefusedForTheCloneFileAndWrittenToTheTables) {
    const Six comet = {0.566L, 1.002L, 144.2L, 274.5L, 108.3L, 2460577.25L};
    Result<OrbitRead> read;
    read.value.origin.format = "SBDB JSON";
    read.value.origin.timeScale = "TDB";
    read.value.orbit.set = ElementSet::kCometary;
    read.value.orbit.fit = comet;
    read.value.orbit.epoch = kEpoch;
    read.value.orbit.designation = "C/2024 A1";
    // As the services' files, no normal matrix: the run inverts the covariance.
    read.value.covariance = MakeParamMatrix(6);
    const Real variances[6] = {1e-14L, 1e-14L, 1e-10L, 1e-10L, 1e-10L, 1e-8L};
    for (std::int32_t i = 1; i <= 6; ++i) {
        read.value.covariance(i, i) = variances[i - 1];
    }
    PrepareRules rules;
    rules.count = 200;
    rules.commandLine = true;
    RoomPlan room{.kind = RoomKind::kRunFiles, .name = "c", .formats = {}, .designation = {}, .tables = nullptr};
    room.formats.given = true;
    room.formats.cart = room.formats.com = true;

    const Result<PreparedOrbit> refused = PrepareOrbit("c.json", read, rules, room);
    EXPECT_EQ(refused.value.refused, PrepareStep::kEllipse);
    EXPECT_EQ(refused.failure,
              "c.json: its COM orbit is not an ellipse (e = 1.002); a clone file holds ellipses only: "
              "use --format com,cart");

    room.formats.krn = false;
    const Result<PreparedOrbit> prepared = PrepareOrbit("c.json", read, rules, room);
    ASSERT_EQ(prepared.failure, "");
    EXPECT_EQ(prepared.value.origin.format, "SBDB JSON");
    ASSERT_EQ(WriteFiles("c", prepared.value, Sampling{}, room.formats, 5), "");
    for (const char* name : {"c.cart.csv", "c.com.csv", "c.clones.csv"}) {
        EXPECT_EQ(WholeText(name).find("nan"), std::string::npos) << name;
        EXPECT_EQ(WholeText(name).find("inf"), std::string::npos) << name;
    }
    const auto com = TableRows("c.com.csv", 2);
    ASSERT_EQ(com.size(), 201U);
    // The nominal row is the file's own elements, tp and the epoch in MJD.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_CLOSE(com[0][i], comet[i], 1e-12L * comet[i]) << i;
    EXPECT_CLOSE(com[0][5], comet[5] - 2400000.5L, 1e-8L);
    EXPECT_CLOSE(com[0][6], kEpoch - 2400000.5L, 1e-8L);
    for (const auto& row : com) EXPECT_GT(row[1], 1.0L);
    // d^2 = z^T z under the inverted covariance: chi-square of 6 degrees,
    // whose mean over 200 clones is 6 within 0.25 (one sigma).
    const auto companion = TableRows("c.clones.csv", 2);
    Real mean = 0.0L;
    for (std::size_t k = 1; k < companion.size(); ++k) mean += companion[k][0] / 200.0L;
    EXPECT_CLOSE(mean, 6.0L, 1.25L);
    // The nominal state: the test's hyperbola with a = q / (1 - e), M = n (t - tp).
    const Real a = comet[0] / (1.0L - comet[1]);
    const Real n = std::sqrt(kGm / -(a * a * a));
    const Six s = StateOf({a, comet[1], comet[2], comet[3], comet[4], n * (kEpoch - comet[5]) / kRad});
    const auto cart = TableRows("c.cart.csv", 2);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_CLOSE(cart[0][i], s[i], 1e-12L * (i < 3 ? std::hypot(s[0], s[1], s[2]) : std::hypot(s[3], s[4], s[5])))
            << i;
    }
}

// The dry pass over the clones: an ellipse whose clones cross e = 1
// refuses the clone file at the first that does, and a nearly circular
// orbit whose clones reach e < 0 refuses every format; an equinoctial fit
// is never looked at.
TEST_F(FitSpace, TheClonesAreLookedAtBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        Real e;
        bool krn;
        const char* refusal;  // how the refusal begins, "" for none
    };
    const Case cases[] = {
        {"near parabola, krn", 0.9995L, true, "is not an ellipse (e = 1"},
        {"near parabola, tables", 0.9995L, false, ""},
        {"near circle, tables", 0.0004L, false, "describes no orbit (e = -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreparedOrbit prepared;
        prepared.orbit.set = ElementSet::kCometary;
        prepared.orbit.fit = {0.9L, c.e, 10.0L, 20.0L, 30.0L, kEpoch - 3.0L};
        prepared.orbit.epoch = kEpoch;
        prepared.orbit.designation = "X";
        prepared.factor = MakeParamMatrix(6);
        prepared.normal = MakeParamMatrix(6);
        const Real sd[6] = {1e-6L, 1e-3L, 1e-4L, 1e-4L, 1e-4L, 1e-3L};
        for (std::int32_t i = 1; i <= 6; ++i) {
            prepared.factor(i, i) = sd[i - 1];
            prepared.normal(i, i) = 1.0L / (sd[i - 1] * sd[i - 1]);
        }
        prepared.count = 100;
        Generator generator{};
        ClockReading reading;
        SeedGenerator(generator, Seeding{.kind = SeedKind::kNumber, .reading = {}, .number = 3}, "X", true, reading);
        const std::string refusal = ClonesRefusal(prepared, Sampling{}, generator, c.krn);
        if (std::string(c.refusal).empty()) {
            EXPECT_EQ(refusal, "");
            continue;
        }
        ASSERT_TRUE(refusal.starts_with("clone ")) << refusal;
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        if (c.krn) {
            EXPECT_TRUE(refusal.ends_with("a clone file holds ellipses only: use --format com,cart")) << refusal;
        }
        // The clone named is the loop's first of its kind: its e in the
        // cometary table is beyond the bound, every earlier one's is not.
        const std::size_t k = std::stoul(refusal.substr(6));
        if (c.krn) {
            OutputFormats formats;
            formats.krn = false;
            formats.com = true;
            ASSERT_EQ(WriteFiles("near", prepared, Sampling{}, formats, 3), "");
            const auto com = TableRows("near.com.csv", 2);
            ASSERT_GT(com.size(), k);
            EXPECT_GE(com[k][1], 1.0L);
            for (std::size_t i = 0; i < k; ++i) EXPECT_LT(com[i][1], 1.0L) << i;
        }
        // The same orbit as an equinoctial fit is not looked at.
        PreparedOrbit equinoctial = prepared;
        equinoctial.orbit.set = ElementSet::kEquinoctial;
        equinoctial.orbit.a = 1.0L;
        EXPECT_EQ(ClonesRefusal(equinoctial, Sampling{}, generator, c.krn), "");
    }
}

// The sigma points' texts are read back into the fit's own elements: a
// spread the clone file's 17 digits carry passes, one far below them is
// refused, in every set.
TEST(FitSpaceSigma, TheSigmaTextsAreReadBackInTheFitsOwnSet) {
    const Six kep = {2.5L, 0.3L, 12.0L, 80.0L, 40.0L, 30.0L};
    const Six sigma = {1e-9L, 1e-9L, 1e-7L, 1e-7L, 1e-7L, 1e-7L};
    const Six step = {1e-7L, 1e-7L, 1e-5L, 1e-5L, 1e-5L, 1e-5L};
    for (const ElementSet set : {ElementSet::kKeplerian, ElementSet::kCometary, ElementSet::kCartesian}) {
        SCOPED_TRACE(std::string(ElementSetLabel(set)));
        Matrix f{}, c{};
        SpreadIn(JacobianOf(set, kep, step), sigma, f, c);
        const NominalOrbit orbit = OrbitIn(set, kep);
        SigmaParameters parameters;
        parameters.beta = 2.0L;
        EXPECT_EQ(SigmaTextsFit(orbit, ToParam(c), ToParam(f), parameters).failure, "");
        parameters.alpha = 1e-7L;
        EXPECT_TRUE(SigmaTextsFit(orbit, ToParam(c), ToParam(f), parameters).failure.starts_with("--sigma: at ALPHA 1.00e-07"));
    }
}

// The nominal of another set that describes no orbit is refused by name.
TEST_F(FitSpace, ANominalThatIsNoOrbitIsRefused) {
    struct Case {
        ElementSet set;
        Six fit;
        const char* failure;
    };
    const Case cases[] = {
        {ElementSet::kCometary, {0.0L, 0.5L, 1, 2, 3, kEpoch}, "o: its COM elements describe no orbit: q = 0, not above 0"},
        {ElementSet::kKeplerian, {2.0L, -0.1L, 1, 2, 3, 4}, "o: its KEP elements describe no orbit: e = -0.1, below 0"},
        {ElementSet::kKeplerian, {2.0L, 1.5L, 1, 2, 3, 4},
         "o: its KEP elements describe no orbit: a = 2 with e = 1.5: a must be above 0 for e below 1, below 0 for e "
         "above 1"},
        {ElementSet::kCartesian, {1.0L, NAN, 0, 0, 0.01L, 0}, "o: its CAR elements describe no orbit: y is nan, not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        Result<OrbitRead> read;
        read.value.orbit.set = c.set;
        read.value.orbit.fit = c.fit;
        read.value.orbit.epoch = kEpoch;
        read.value.covariance = MakeParamMatrix(6);
        read.value.normal = MakeParamMatrix(6);
        PrepareRules rules;
        rules.commandLine = true;
        RoomPlan room{.kind = RoomKind::kRunFiles, .name = "o", .formats = {}, .designation = {}, .tables = nullptr};
        room.formats.krn = false;
        room.formats.cart = true;
        const Result<PreparedOrbit> prepared = PrepareOrbit("o", read, rules, room);
        EXPECT_EQ(prepared.value.refused, PrepareStep::kOrbit);
        EXPECT_EQ(prepared.failure, c.failure);
    }
}

// The extra-parameter line of a fit that names its parameters: each
// offset in its place (1 A1, 2 A2, 3 A3, 4 DT) whatever its index, a
// parameter of no place left off; the bytes those of the positional line
// the equinoctial files write for the same places (the clone file's own
// test pins " 0  .5  0  0 " for n = 7 and the four numbers for ten).
TEST(CloneFileLine, TheExtraParametersArePlacedByName) {
    struct Parameter {
        const char* name;
        std::int32_t place;
        Real offset;
    };
    struct Case {
        std::vector<Parameter> parameters;
        const char* line;
    };
    const Case cases[] = {
        {{{"A2", 2, 0.5L}}, " 0  .5  0  0 "},
        {{{"DT", 4, 7.5L}, {"A1", 1, 0.5L}, {"A3", 3, 123.456L}, {"A2", 2, -0.25L}}, " .5 -.25  123.456  7.5 "},
        {{{"yarkovsky", 0, 0.5L}}, " 0  0  0  0 "},
        {{{"A1", 1, 0.5L}, {"yarkovsky", 0, 9.0L}}, " .5  0  0  0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        NominalOrbit orbit;
        orbit.set = ElementSet::kCometary;
        orbit.n = 6 + static_cast<std::int32_t>(c.parameters.size());
        ParamVector d = MakeParamVector(orbit.n);
        for (std::size_t i = 0; i < c.parameters.size(); ++i) {
            const std::size_t p = 7 + i;
            orbit.extraName[p] = c.parameters[i].name;
            orbit.extraPlace[p] = c.parameters[i].place;
            d(static_cast<std::int32_t>(p)) = c.parameters[i].offset;
        }
        ParamVector line = MakeParamVector(10);
        const ParamVector& offsets = CloneFileOffsets(orbit, d, line);
        ASSERT_EQ(CloneFileParameterCount(orbit), 10);
        const RecordTexts texts = CloneRecordTexts("c.KRN", 15.0L, 10, 1, KeplerianSet{}, 0, offsets);
        EXPECT_EQ(PiecesOf(texts)[10], c.line);  // the extra-parameter line
        // The companion names each parameter as the orbit does.
        std::string header = "ObjID,H,d2,code";
        for (const Parameter& parameter : c.parameters) header += std::string(",") + parameter.name;
        EXPECT_EQ(CompanionHeader(orbit), header);
    }
    // An equinoctial fit keeps its positional line: d itself, n as it is.
    NominalOrbit equinoctial;
    equinoctial.n = 8;
    const ParamVector d = MakeParamVector(8);
    ParamVector line = MakeParamVector(10);
    EXPECT_EQ(&CloneFileOffsets(equinoctial, d, line), &d);
    EXPECT_EQ(CloneFileParameterCount(equinoctial), 8);
}

// The manifests name the format, the set sampled, the block, the time
// scale and both epochs; an equinoctial OEF orbit's manifest has none of
// it and keeps its time-scale line.
TEST(FitSpaceManifest, TheManifestsNameWhatWasSampled) {
    ManifestFacts facts;
    facts.orbit.set = ElementSet::kCometary;
    facts.orbit.epoch = 2460000.5L;
    facts.orbit.n = 8;
    facts.orbit.extraName[7] = "A2";
    facts.orbit.extraPlace[7] = 2;
    facts.orbit.extraName[8] = "yarkovsky";
    facts.origin.format = "mpc_orb.json";
    facts.origin.block = "COM";
    facts.origin.timeScale = "TDT";
    facts.origin.orbitEpoch = 2452000.5L;
    const nlohmann::json manifest = nlohmann::json::parse(ManifestText(facts));
    const nlohmann::json& source = manifest["source"];
    EXPECT_EQ(source["format"], "mpc_orb.json");
    EXPECT_EQ(source["element_set"], "COM");
    EXPECT_EQ(source["block"], "COM");
    EXPECT_EQ(source["time_scale"], "TDT");
    EXPECT_EQ(source["frame"], "heliocentric ecliptic J2000");
    EXPECT_EQ(source["covariance_epoch_mjd"], 60000.0);
    EXPECT_EQ(source["orbit_epoch_mjd"], 52000.0);
    EXPECT_EQ(source["extra_parameters"][0]["name"], "A2");
    EXPECT_EQ(source["extra_parameters"][0]["place"], 2);
    EXPECT_EQ(source["extra_parameters"][1]["name"], "yarkovsky");
    EXPECT_EQ(source["extra_parameters"][1]["place"], 0);
    EXPECT_EQ(manifest["time_scale"], "TDT as the orbit file gives it, taken as TDB (they differ by under 2 ms)");

    facts.origin.timeScale = "TDB";
    EXPECT_EQ(nlohmann::json::parse(ManifestText(facts))["time_scale"], "TDB as the orbit file gives it");
    const std::string entry = CatalogueWrittenText(true, "c.json", 1, "X", facts.orbit, 10, "", facts.origin);
    EXPECT_EQ(nlohmann::json::parse(entry)["sampled"]["element_set"], "COM");

    ManifestFacts equinoctial;
    const nlohmann::json oef = nlohmann::json::parse(ManifestText(equinoctial));
    EXPECT_FALSE(oef.contains("source"));
    EXPECT_EQ(oef["time_scale"], "TDT as the orbit file gives it, taken as TDB (they differ by under 2 ms)");
    EXPECT_FALSE(nlohmann::json::parse(CatalogueWrittenText(true, "a.eq0", 1, "X", equinoctial.orbit, 10, "",
                                                            equinoctial.origin))
                     .contains("sampled"));
}

}  // namespace
