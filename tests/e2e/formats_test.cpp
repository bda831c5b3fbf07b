// --format: the Cartesian, cometary and Keplerian tables, the physical
// table, their companion and the manifest, written by the real program
// beside the same clone file.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_process.hpp"
#include "support/sha256.hpp"
#include "support/whole_file.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kExe = ORBCLONE_EXE;
const std::string kTestData = ORBCLONE_TEST_DATA_DIR;

struct Outcome {
    int status = -1;
    std::string out, err;
};

struct FormatsTest : ::testing::Test {
    std::string dir;
    void SetUp() override { dir = MakeTempDirectory(); }
    void TearDown() override { RemoveTree(dir); }

    std::string Path(const std::string& name) const { return dir + "/" + name; }

    Outcome Run(const std::vector<std::string>& args, const std::string& in, long fileSizeLimit = -1) {
        std::vector<std::string> argv = {kExe};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.directory = in;
        options.captureError = true;
        options.fileSizeLimit = fileSizeLimit;
        const ProcessResult run = RunCommandWithoutTerminal(argv, options);
        return {run.signal == 0 ? run.exitStatus : -1, run.output, run.error};
    }
};

std::vector<std::string> Fields(const std::string& row) {
    std::vector<std::string> fields;
    std::istringstream in(row);
    for (std::string field; std::getline(in, field, ',');) {
        fields.push_back(field);
    }
    return fields;
}

// The manifest's line that names path, or "".
std::string ManifestEntry(const std::string& manifest, const std::string& path) {
    for (const std::string& line : Lines(manifest)) {
        if (line.find("\"path\": \"" + path + "\"") != std::string::npos) {
            return line;
        }
    }
    return {};
}

// The tables of a run of (433) Eros, beside a clone file that is byte for
// byte the one a run without --format writes, with every row, header and
// ObjID in place and every file in the manifest under its digest; and the
// same Cartesian rows from a run that writes them alone.
TEST_F(FormatsTest, TablesBesideTheSameCloneFileAndTheManifestLast) {
    const std::string plain = dir + "/plain";
    const std::string formats = dir + "/formats";
    fs::create_directories(plain);
    fs::create_directories(formats + "/runs");
    for (const std::string& in : {plain, formats}) {
        fs::copy_file(kTestData + "/orbits/433.eq0", in + "/433.eq0");
    }
    constexpr int kCount = 40;
    const Outcome without = Run({"--seed", "9", "433.eq0", "eros", std::to_string(kCount)}, plain);
    const Outcome with =
        Run({"--seed", "9", "--format", "kep,com,krn,cart", "433.eq0", "runs/eros", std::to_string(kCount)}, formats);
    ASSERT_EQ(without.status, 0) << without.err;
    ASSERT_EQ(with.status, 0) << with.err;

    // The clone file and the scratch files are those of a run without it.
    for (const auto& [a, b] : {std::pair{"eros.KRN", "runs/eros.KRN"}, std::pair{"COVAR.DAT", "COVAR.DAT"},
                               std::pair{"NORMAL.DAT", "NORMAL.DAT"}}) {
        EXPECT_TRUE(ReadFileBytes(plain + "/" + a) == ReadFileBytes(formats + "/" + b)) << b;
    }
    // Each written file named, the manifest last, then the repeat line.
    const std::string folder = formats + "/runs";
    EXPECT_TRUE(with.out.ends_with("File eros.KRN written to " + folder + "\nFile eros.cart.csv written to " + folder +
                                   "\nFile eros.com.csv written to " + folder + "\nFile eros.kep.csv written to " +
                                   folder + "\nFile eros.phys.csv written to " + folder + "\nFile eros.clones.csv written to " +
                                   folder + "\nFile eros.json written to " + folder + "\n" +
                                   std::to_string(kCount) + " clones written; repeat with --seed 9\n"))
        << with.out;

    // Headers exact; rows 0 to COUNT in order, ObjID NAME's last part _ k.
    struct Table {
        const char* file;
        const char* header;
        const char* format;  // the FORMAT column, or "" for the companion
        std::size_t fields;
    };
    const Table tables[] = {
        {"eros.cart.csv", "ObjID,FORMAT,x,y,z,xdot,ydot,zdot,epochMJD_TDB", "CART", 9},
        {"eros.com.csv", "ObjID,FORMAT,q,e,inc,node,argPeri,t_p_MJD_TDB,epochMJD_TDB", "COM", 9},
        {"eros.kep.csv", "ObjID,FORMAT,a,e,inc,node,argPeri,ma,epochMJD_TDB", "KEP", 9},
        {"eros.phys.csv", "ObjID,H", "", 2},
        {"eros.clones.csv", "ObjID,H,d2,code", "", 4},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.file);
        const std::string bytes = ReadFileBytes(folder + "/" + t.file);
        EXPECT_EQ(bytes.find('\r'), std::string::npos);
        const std::vector<std::string> lines = Lines(bytes);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(kCount + 2));
        EXPECT_EQ(lines[0], t.header);
        for (int k = 0; k <= kCount; ++k) {
            const std::vector<std::string> f = Fields(lines[static_cast<std::size_t>(k + 1)]);
            ASSERT_EQ(f.size(), t.fields) << lines[static_cast<std::size_t>(k + 1)];
            EXPECT_EQ(f[0], "eros_" + std::to_string(k));
            if (*t.format != '\0') {
                EXPECT_EQ(f[1], t.format);
            }
        }
    }
    // The same clones whichever files are written: a run of cart alone,
    // which converts no clone to Keplerian elements, writes the same rows.
    fs::create_directories(formats + "/cart");
    const Outcome cartAlone =
        Run({"--seed", "9", "--format", "cart", "433.eq0", "cart/eros", std::to_string(kCount)}, formats);
    ASSERT_EQ(cartAlone.status, 0) << cartAlone.err;
    for (const char* file : {"eros.cart.csv", "eros.phys.csv", "eros.clones.csv"}) {
        EXPECT_TRUE(ReadFileBytes(formats + "/cart/" + file) == ReadFileBytes(folder + "/" + file)) << file;
    }

    // The epoch as the orbit file gives it, the nominal orbit's H and code.
    EXPECT_EQ(Fields(Lines(ReadFileBytes(folder + "/eros.cart.csv"))[1])[8], "53787.596517922");
    EXPECT_EQ(Lines(ReadFileBytes(folder + "/eros.clones.csv"))[1], "eros_0,10.853,0,009900");

    // The manifest: every file under the digest of its bytes, the orbit
    // file's too, and the facts of the run.
    const std::string manifest = ReadFileBytes(folder + "/eros.json");
    for (const char* file :
         {"eros.KRN", "eros.cart.csv", "eros.com.csv", "eros.kep.csv", "eros.phys.csv", "eros.clones.csv"}) {
        const std::string entry = ManifestEntry(manifest, std::string("runs/") + file);
        EXPECT_NE(entry.find("\"sha256\": \"" + Sha256(ReadFileBytes(folder + "/" + file)) + "\""),
                  std::string::npos)
            << file << ": " << entry;
    }
    for (const std::string& piece :
         {"\"sha256\": \"" + Sha256(ReadFileBytes(formats + "/433.eq0")) + "\"", std::string("\"designation\": \"433\""),
          std::string("\"n\": 6,"), "\"count\": " + std::to_string(kCount) + ",",
          std::string("\"kind\": \"seed\", \"value\": 9,"),
          "\"repeat_command\": \"orbclone --seed 9 --format krn,cart,com,kep 433.eq0 runs/eros " +
              std::to_string(kCount) + "\"",
          std::string("\"frame\": \"ecliptic J2000\""), std::string("\"origin\": \"Sun\""),
          std::string("\"gm\": 0.0002959122082855911,")}) {
        EXPECT_NE(manifest.find(piece), std::string::npos) << piece << "\n" << manifest;
    }
}

// Degrees in [0, 360).
double Turned(double degrees) {
    const double r = std::fmod(degrees, 360.0);
    return r < 0 ? r + 360.0 : r;
}

// The values of the tables against sources of their own: every KEP row
// against the clone file's record of that clone, the nominal row against
// the orbit file's equinoctial elements converted here; q of the COM row
// as a (1 - e) of the KEP row; the epoch of both as the orbit file's MJD
// line gives it; the physical table's H as its MAG line gives it.
TEST_F(FormatsTest, KeplerianCometaryAndPhysicalRowsAgreeWithTheirSources) {
    fs::copy_file(kTestData + "/orbits/433.eq0", Path("433.eq0"));
    constexpr std::size_t kCount = 30;
    const Outcome run = Run({"--seed", "4", "--format", "krn,com,kep", "433.eq0", "eros", std::to_string(kCount)}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> kep = Lines(ReadFileBytes(Path("eros.kep.csv")));
    const std::vector<std::string> com = Lines(ReadFileBytes(Path("eros.com.csv")));
    const std::vector<std::string> phys = Lines(ReadFileBytes(Path("eros.phys.csv")));
    const std::vector<std::string> krn = CrLfLines(ReadFileBytes(Path("eros.KRN")));
    ASSERT_EQ(kep.size(), kCount + 2);
    ASSERT_EQ(com.size(), kCount + 2);
    ASSERT_EQ(phys.size(), kCount + 2);
    ASSERT_GE(krn.size(), 1 + 4 * (kCount + 1));
    const auto near = [](double value, double expected, double relative) {
        return std::fabs(value - expected) <= relative * std::fmax(1.0, std::fabs(expected));
    };
    for (std::size_t k = 0; k <= kCount; ++k) {
        SCOPED_TRACE(k);
        const std::vector<std::string> kf = Fields(kep[k + 1]);
        const std::vector<std::string> cf = Fields(com[k + 1]);
        ASSERT_EQ(kf.size(), 9u);
        ASSERT_EQ(cf.size(), 9u);
        EXPECT_EQ(kf[1], "KEP");
        EXPECT_EQ(kf[8], "53787.596517922");
        EXPECT_EQ(cf[8], "53787.596517922");
        EXPECT_EQ(phys[k + 1], "eros_" + std::to_string(k) + ",10.853");
        // The clone file: e i omega, then node a M.
        double e = 0, i = 0, omega = 0, node = 0, a = 0, m = 0;
        std::istringstream(krn[2 + 4 * k]) >> e >> i >> omega;
        std::istringstream(krn[3 + 4 * k]) >> node >> a >> m;
        const double expected[6] = {a, e, i, Turned(node), Turned(omega), Turned(m)};
        for (std::size_t c = 0; c < 6; ++c) {
            EXPECT_TRUE(near(std::stod(kf[c + 2]), expected[c], 1e-15)) << c << ": " << kep[k + 1];
        }
        EXPECT_TRUE(near(std::stod(cf[2]), std::stod(kf[2]) * (1.0 - std::stod(kf[3])), 1e-15)) << com[k + 1];
        EXPECT_EQ(cf[3], kf[3]);
    }
    // The nominal orbit from the EQU line of 433.eq0: a h k p q lambda.
    const double h = 0.186731548622843, kk = -0.121477866041295, p = -0.078216343748682, q = 0.053535288884293;
    const double lambda = 356.226834917799;
    const double deg = 180.0 / std::acos(-1.0);
    const double varpi = std::atan2(h, kk) * deg;
    const double node = Turned(std::atan2(p, q) * deg);
    const double nominal[6] = {1.4580835432521406,     std::hypot(h, kk),      2.0 * std::atan(std::hypot(p, q)) * deg,
                               node,                   Turned(varpi - node), Turned(lambda - varpi)};
    const std::vector<std::string> row = Fields(kep[1]);
    for (std::size_t c = 0; c < 6; ++c) {
        EXPECT_TRUE(near(std::stod(row[c + 2]), nominal[c], 1e-12)) << c << ": " << kep[1];
    }
}

// The KEP table holds ellipses only: a nominal orbit that is none is
// refused before a file is written, a clone that is none ends the run at
// that clone; either way status 1, com named, no KEP table left.  The
// same orbits give the COM table.
TEST_F(FormatsTest, KepRefusesWhatIsNotAnEllipse) {
    // e = 1 - 6e-9 at the nominal orbit: about a third of the clones lie
    // beyond 1.  (A nominal orbit that is no ellipse is refused in every
    // format: FieldChecksTest.)
    const std::string eros = ReadFileBytes(kTestData + "/orbits/433.eq0");
    const std::string hk = "0.186731548622843  -0.121477866041295";
    ASSERT_NE(eros.find(hk), std::string::npos);
    std::string text = eros;
    text.replace(text.find(hk), hk.size(), "0.800000000000000   0.599999990000000");
    WriteFileBytes(Path("near.eq0"), text);
    const Outcome refused = Run({"--seed", "9", "--format", "krn,kep", "near.eq0", "near", "40"}, dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.starts_with("Cannot write near.kep.csv: clone ")) << refused.err;
    // A clone refused part way: the other files are cut back to the
    // records before the last write of them all, and named.
    EXPECT_TRUE(refused.err.ends_with(" of their 41 records\n")) << refused.err;
    EXPECT_NE(refused.err.find("; the KEP table holds ellipses only: use --format com"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("is not an ellipse (e = 1"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(Path("near.kep.csv")));
    EXPECT_FALSE(fs::exists(Path("near.json")));
    const Outcome cometary = Run({"--seed", "9", "--format", "com", "near.eq0", "near", "40"}, dir);
    EXPECT_EQ(cometary.status, 0) << cometary.err;
}

// The companion of a seven-parameter fit: the extra parameter under the
// name the LSP line gives it (A2), holding the nominal value of the NGR
// line plus the clone's offset, which the clone file holds; the code is
// the clone file's.
TEST_F(FormatsTest, CompanionCarriesTheExtraParameterAndTheCode) {
    fs::copy_file(kTestData + "/orbits-labelled/99942.eq1", Path("99942.eq1"));
    const Outcome run = Run({"--seed", "3", "--format", "krn,cart", "99942.eq1", "apophis", "25"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = Lines(ReadFileBytes(Path("apophis.clones.csv")));
    const std::vector<std::string> krn = CrLfLines(ReadFileBytes(Path("apophis.KRN")));
    ASSERT_EQ(rows.size(), 27u);
    EXPECT_EQ(rows[0], "ObjID,H,d2,code,A2");
    EXPECT_EQ(rows[1], "apophis_0,18.937,0,009900,-0.000290058798774592");
    const long double nominal = -2.90058798774592e-04L;
    for (std::size_t k = 0; k <= 25; ++k) {
        SCOPED_TRACE(k);
        const std::vector<std::string> f = Fields(rows[k + 1]);
        ASSERT_EQ(f.size(), 5u);
        // The clone file: designation line ends in the code; for n = 7 the
        // offset stands second on the extra-parameter line.
        const std::string& designation = krn[1 + 4 * k];
        EXPECT_EQ(f[3], designation.substr(designation.size() - 6));
        std::istringstream extra(krn[4 + 4 * k]);
        long double first = 0, offset = 0;
        extra >> first >> offset;
        const long double value = std::strtold(f[4].c_str(), nullptr);
        EXPECT_NEAR(static_cast<double>(value), static_cast<double>(nominal + offset), 1e-15);
        // d2 lies in the band the code names: under 100 t / n = 99 for the
        // codes 0099vv.
        const double d2 = std::strtod(f[2].c_str(), nullptr);
        if (f[3].starts_with("0099")) {
            EXPECT_NEAR(100.0 * d2 / 7.0, std::stod(f[3].substr(4)), 0.5);
        }
    }
}

// A write that fails leaves no manifest: not the one of an earlier run,
// not a part of its own.
TEST_F(FormatsTest, AWriteFailureLeavesNoManifest) {
    fs::copy_file(kTestData + "/orbits/433.eq0", Path("433.eq0"));
    // 1. A table cut short by a file-size limit, after an earlier run's
    //    manifest: the run ends with status 1, naming the file.
    ASSERT_EQ(Run({"--seed", "1", "--format", "cart", "433.eq0", "eros", "5"}, dir).status, 0);
    ASSERT_TRUE(fs::exists(Path("eros.json")));
    const Outcome cut = Run({"--seed", "1", "--format", "krn,cart", "433.eq0", "eros", "3000"}, dir, 200000);
    EXPECT_EQ(cut.status, 1);
    EXPECT_TRUE(cut.err.starts_with("Cannot write eros.")) << cut.err;
    EXPECT_FALSE(fs::exists(Path("eros.json")));
    EXPECT_EQ(cut.out.find("written to"), std::string::npos) << cut.out;

    // 2. The manifest itself cut short: the tables are small enough, the
    //    manifest is not, and nothing of it stays.
    const Outcome manifestCut = Run({"--seed", "1", "--format", "cart", "433.eq0", "small", "0"}, dir, 600);
    EXPECT_EQ(manifestCut.status, 1);
    EXPECT_TRUE(manifestCut.err.starts_with("Cannot write small.json: ")) << manifestCut.err;
    EXPECT_TRUE(fs::exists(Path("small.cart.csv")));
    EXPECT_FALSE(fs::exists(Path("small.json")));

    // 3. An earlier manifest that cannot be removed ends the run before a
    //    file is touched.
    fs::create_directory(Path("held.json"));
    const Outcome held = Run({"--format", "cart", "433.eq0", "held", "2"}, dir);
    EXPECT_EQ(held.status, 1);
    EXPECT_TRUE(held.err.starts_with("Cannot write held.json: ")) << held.err;
    EXPECT_FALSE(fs::exists(Path("held.cart.csv")));
}

// Command lines that --format cannot use: status 2, the usage line, no file.
TEST_F(FormatsTest, UsageErrors) {
    fs::copy_file(kTestData + "/orbits/433.eq0", Path("433.eq0"));
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--format", "csv", "433.eq0", "x", "2"}, "--format takes a comma list of krn, cart, com and kep, not csv"},
        {{"--format", "cart,", "433.eq0", "x", "2"}, "--format takes a comma list of krn, cart, com and kep, not cart,"},
        {{"--format", "", "433.eq0", "x", "2"}, "--format takes a comma list of krn, cart, com and kep, not "},
        {{"--format", "phys", "433.eq0", "x", "2"}, "--format takes a comma list of krn, cart, com and kep, not phys"},
        {{"--format=cart,cart", "433.eq0", "x", "2"}, "--format names cart twice"},
        {{"--format=kep,krn,kep", "433.eq0", "x", "2"}, "--format names kep twice"},
        {{"--format", "cart", "--format", "com", "433.eq0", "x", "2"}, "--format given twice"},
        {{"--format", "cart"}, "--format needs ORBIT_FILE NAME COUNT"},
        {{"--format", "com", "433.eq0", "a,b", "2"}, "NAME must not end in a part holding a comma"},
        {{"--format", "kep", "433.eq0", "a\"b", "2"}, "NAME must not end in a part holding a comma"},
        {{"--format", "krn", "433.eq0"}, "expected ORBIT_FILE NAME COUNT, got 1 argument"},
    };
    for (const auto& [args, message] : cases) {
        const Outcome run = Run(args, dir);
        EXPECT_EQ(run.status, 2) << message;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("usage: orbclone"), std::string::npos) << run.err;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
