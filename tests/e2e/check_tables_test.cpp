// orbclone --check on the Cartesian and cometary tables of a run: the
// tables of equinoctial orbits pass, with their companion table and
// without it; a row moved by many sigma fails; a table of another orbit,
// a companion out of step with its table and rows that are no rows stop
// the check at once.
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "elements/element_sets.hpp"
#include "orbitfile/orbit_file.hpp"
#include "run/check.hpp"
#include "support/check_table.hpp"
#include "support/program_run_test.hpp"
#include "support/whole_file.hpp"

namespace {

class CheckTablesTest : public ProgramRunTest {};

// text with line (from 1) replaced by what change makes of it.
template <typename Change>
std::string WithLine(std::string text, int line, Change change) {
    std::size_t at = 0;
    for (int l = 1; l < line; ++l) at = text.find('\n', at) + 1;
    const std::size_t end = text.find('\n', at);
    text.replace(at, end - at, change(text.substr(at, end - at)));
    return text;
}

// A table's row with its first element (x, or q) times 1 + 1e-4: for
// these orbits thousands of sigma.
std::string Moved(const std::string& row) {
    const std::size_t first = row.find(',', row.find(',') + 1) + 1;
    const std::size_t end = row.find(',', first);
    const double value = std::stod(row.substr(first, end - first)) * (1.0 + 1e-4);
    return row.substr(0, first) + std::to_string(value) + row.substr(end);
}

TEST_F(CheckTablesTest, TheTablesOfARunPassAndAMovedRowFails) {
    const struct {
        std::string file, orbit;
        std::string dof, dofAlone;  // with the companion, and without it
    } cases[] = {{"orbits/433.eq0", "433.eq0", "6 degrees", "6 degrees"},
                 {"orbits-labelled/99942.eq1", "99942.eq1", "7 degrees", "6 degrees"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orbit);
        Copy(c.file, c.orbit);
        ASSERT_EQ(Run({"--seed", "4", "--format", "cart,com", c.orbit, "tab", "3000"}).status, 0);
        const std::string companion = ReadFileBytes(Path("tab.clones.csv"));
        for (const std::string table : {"tab.cart.csv", "tab.com.csv"}) {
            SCOPED_TRACE(table);
            WriteFileBytes(Path("tab.clones.csv"), companion);
            const Outcome good = Run({"--check", c.orbit, table});
            EXPECT_EQ(good.status, 0) << good.out << good.err;
            EXPECT_EQ(good.err, "");
            EXPECT_EQ(good.out.find("FAILS"), std::string::npos) << good.out;
            EXPECT_TRUE(RowOf(good.out, "Kolmogorov-Smirnov distance, chi-square " + c.dof).ends_with("holds"))
                << good.out;
            EXPECT_TRUE(RowOf(good.out, "distance codes differing").ends_with("holds")) << good.out;

            // The row of clone 7 (line 9) moved: its code in the
            // companion is no longer the one of its offsets.
            const std::string bytes = ReadFileBytes(Path(table));
            const std::string movedTable = "moved" + table.substr(3);
            WriteFileBytes(Path(movedTable), WithLine(bytes, 9, Moved));
            WriteFileBytes(Path("moved.clones.csv"), companion);
            const Outcome moved = Run({"--check", c.orbit, movedTable});
            EXPECT_EQ(moved.status, 1) << moved.out << moved.err;
            EXPECT_TRUE(RowOf(moved.out, "distance codes differing (the first: record 7)").ends_with("FAILS"))
                << moved.out;

            // Without the companion: the six elements alone, no codes;
            // the moved row still fails (its variance, 10^8 sigma^2 over
            // 3000 clones).
            std::filesystem::remove(Path("tab.clones.csv"));
            std::filesystem::remove(Path("moved.clones.csv"));
            const Outcome alone = Run({"--check", c.orbit, table});
            EXPECT_EQ(alone.status, 0) << alone.out << alone.err;
            EXPECT_TRUE(RowOf(alone.out, "Kolmogorov-Smirnov distance, chi-square " + c.dofAlone).ends_with("holds"))
                << alone.out;
            EXPECT_TRUE(RowOf(alone.out, "distance codes (not held").ends_with("not applicable")) << alone.out;
            const Outcome movedAlone = Run({"--check", c.orbit, movedTable});
            EXPECT_EQ(movedAlone.status, 1) << movedAlone.out << movedAlone.err;
            EXPECT_NE(movedAlone.out.find("FAILS"), std::string::npos) << movedAlone.out;
        }
    }
}

// Sigma points written as a table pass by their weights in the companion.
TEST_F(CheckTablesTest, SigmaPointsOfATablePassByTheirWeights) {
    Copy("orbits-labelled/99942.eq1", "99942.eq1");
    ASSERT_EQ(Run({"--method", "sigma", "--format", "com", "99942.eq1", "pts"}).status, 0);
    const Outcome check = Run({"--check", "99942.eq1", "pts.com.csv"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_TRUE(RowOf(check.out, "weighted covariance").ends_with("holds")) << check.out;
    EXPECT_TRUE(RowOf(check.out, "records, one per row of pts.clones.csv").ends_with("holds")) << check.out;
}

TEST_F(CheckTablesTest, ATableOfAnotherOrbitOrOutOfStepStops) {
    Copy("orbits/433.eq0", "433.eq0");
    Copy("orbits-labelled/99942.eq1", "99942.eq1");
    ASSERT_EQ(Run({"--seed", "4", "--format", "cart", "433.eq0", "tab", "20"}).status, 0);
    const std::string table = ReadFileBytes(Path("tab.cart.csv"));
    const std::string companion = ReadFileBytes(Path("tab.clones.csv"));
    const std::string header = table.substr(0, table.find('\n') + 1);
    const auto rename = [](const std::string&) { return std::string("tab_77,10.853,0,009900"); };
    const struct {
        std::string orbit, table, companion;
        std::string err;
    } cases[] = {
        {"99942.eq1", table, "",
         "orbclone: x.cart.csv was not drawn from 99942.eq1: its nominal row (line 2) has the epoch JD "
         "2453788.09651792, not the orbit's, JD 2459400.5\n"},
        {"433.eq0", table, WithLine(companion, 5, rename),
         "orbclone: x.clones.csv: line 5 is the row of tab_77, where the row of clone 3 (tab_3) stands\n"},
        {"433.eq0", table, companion.substr(0, companion.rfind('\n', companion.size() - 2) + 1),
         "Cannot read x.clones.csv: it ends before x.cart.csv does, at its clone 20\n"},
        {"433.eq0", table, companion + "tab_21,10.853,0,009900\n",
         "Cannot read x.clones.csv: it goes on after the last clone of x.cart.csv\n"},
        {"433.eq0", header, "", "Cannot read x.cart.csv: it holds its header line and no row\n"},
        {"433.eq0", WithLine(table, 3, [](const std::string& row) { return row.substr(0, row.rfind(',')); }), "",
         "Cannot read x.cart.csv: line 3 is not a row of an ObjID, CART and seven numbers\n"},
        {"433.eq0", WithLine(table, 4, [](const std::string& row) { return "tab_9" + row.substr(5); }), "",
         "orbclone: x.cart.csv: line 4 is the row of tab_9, where the row of clone 2 (ObjID NAME_2) stands\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        std::filesystem::remove(Path("x.clones.csv"));
        WriteFileBytes(Path("x.cart.csv"), c.table);
        if (!c.companion.empty()) WriteFileBytes(Path("x.clones.csv"), c.companion);
        const Outcome run = Run({"--check", c.orbit, "x.cart.csv"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace

namespace {

// An equinoctial orbit moved into another element set: the nominal
// through the state, the covariance by J C J^T (J the Jacobian of the
// conversion, the extra parameters as they are), the normal matrix by
// T^-T N T^-1.  Clones drawn in the equinoctial set are then, to first
// order, clones of the moved orbit (433 and 99942 are known so well that
// the second order lies far below the check's bounds).
OrbitRead Moved(const OrbitRead& equinoctial, ElementSet set) {
    OrbitRead read = equinoctial;
    NominalOrbit& o = read.orbit;
    const SixElements x = {o.a, o.h, o.k, o.p, o.q, o.lambda};
    o.set = set;
    o.fit = ElementsOfState(set, StateOfElements(ElementSet::kEquinoctial, x, o.epoch, kSunGM), o.epoch, kSunGM);
    const SixBySix J = ElementJacobian(ElementSet::kEquinoctial, set, x, o.epoch, kSunGM);
    using Matrix = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>;
    const int n = o.n;
    Matrix T = Matrix::Identity(n, n);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) T(r, c) = J[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    Matrix C(n, n), N(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            C(r, c) = equinoctial.covariance(r + 1, c + 1);
            N(r, c) = equinoctial.normal(r + 1, c + 1);
        }
    const Matrix inverse = T.inverse();
    const Matrix movedC = T * C * T.transpose();
    const Matrix movedN = inverse.transpose() * N * inverse;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            read.covariance(r + 1, c + 1) = movedC(r, c);
            read.normal(r + 1, c + 1) = movedN(r, c);
        }
    // A seven-parameter fit's A2 stands in place 2 of a named orbit's
    // line, where the equinoctial files' positional layout puts it too.
    if (n == 7) {
        o.extraName[7] = "A2";
        o.extraPlace[7] = 2;
    }
    return read;
}

// An orbit of every set checks the clone file and both tables of one
// run, each read back through its own conversion; the clone file of a
// hyperbola is refused.
TEST_F(CheckTablesTest, AnOrbitInEverySetChecksTheClonesOfOneRun) {
    for (const std::string file : {"orbits/433.eq0", "orbits-labelled/99942.eq1"}) {
        SCOPED_TRACE(file);
        Copy(file, "orbit.eq");
        ASSERT_EQ(Run({"--seed", "6", "--format", "krn,cart,com", "orbit.eq", "mc", "2000"}).status, 0);
        const Result<OrbitRead> read = ReadOrbitFile(Path("orbit.eq"));
        ASSERT_EQ(read.failure, "");
        for (const ElementSet set : {ElementSet::kKeplerian, ElementSet::kCometary, ElementSet::kCartesian}) {
            const OrbitRead moved = Moved(read.value, set);
            for (const std::string input : {"mc.KRN", "mc.cart.csv", "mc.com.csv"}) {
                SCOPED_TRACE(std::string(ElementSetLabel(set)) + " " + input);
                const Result<CheckFound> check = CheckAgainstOrbit(moved, "orbit.eq", Path(input));
                ASSERT_EQ(check.failure, "");
                const std::string& table = check.value.table;
                const std::string codes = RowOf(table, "distance codes differing");
                std::string rest = table;
                rest.erase(rest.find(codes), codes.size());
                EXPECT_EQ(rest.find("FAILS"), std::string::npos) << table;
                EXPECT_TRUE(RowOf(table, "nominal record").ends_with("holds")) << table;
                if (set != ElementSet::kCartesian) {
                    EXPECT_EQ(check.value.status, 0) << table;
                } else {
                    // The Cartesian normal matrix made here, T^-T N T^-1,
                    // is rounded at eps |N| |T|^2, and the Cartesian form
                    // of these orbits is far worse conditioned than the
                    // equinoctial one: the squared distances it gives miss
                    // the run's by enough to move the odd code next to a
                    // band's edge (a band is 1 % wide).  A run of a
                    // Cartesian fit and its check take one matrix.
                    std::istringstream cells(codes);
                    std::vector<std::string> words{std::istream_iterator<std::string>(cells), {}};
                    EXPECT_LE(std::stoi(words[words.size() - 3]), 20) << table;
                }
            }
        }
        OrbitRead hyperbola = Moved(read.value, ElementSet::kCometary);
        hyperbola.orbit.fit[1] = 1.002L;
        EXPECT_EQ(CheckAgainstOrbit(hyperbola, "orbit.eq", Path("mc.KRN")).failure,
                  "orbclone: the orbit of orbit.eq is not an ellipse: no clone file holds its clones "
                  "(--format com,cart writes the tables that do; check those)");
    }
}

}  // namespace
