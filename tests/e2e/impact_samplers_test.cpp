// The samplers for impact monitoring through the real program: points of
// the line of variations and widened Monte Carlo clouds with their
// weights, and --check of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run_test.hpp"
#include "support/sha256.hpp"

namespace {

namespace fs = std::filesystem;

class ImpactSamplersTest : public ProgramRunTest {
   protected:
    std::string File(const std::string& name) { return ReadFileBytes((scratch_.dir / name).string()); }
    void Write(const std::string& name, const std::string& bytes) {
        WriteFileBytes((scratch_.dir / name).string(), bytes);
    }
};

// The cells of a companion table's rows after its header, split at commas.
std::vector<std::vector<std::string>> Rows(const std::string& bytes) {
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = Lines(bytes);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t comma; (comma = lines[i].find(',', start)) != std::string::npos; start = comma + 1) {
            cells.push_back(lines[i].substr(start, comma - start));
        }
        cells.push_back(lines[i].substr(start));
        rows.push_back(cells);
    }
    return rows;
}

long double Number(const std::string& text) { return std::strtold(text.c_str(), nullptr); }

// Every real orbit: COUNT points on the line and the nominal orbit, each
// point at d2 = sigma^2 under the normal matrix (one sigma along the
// line is one unit of the covariance's metric), sigma symmetric about 0,
// weight 1/COUNT; the same file from any run; --check passes it.  (433)
// Eros's region is wide in more than one direction: lambda1/lambda2 =
// 1.24 in the equinoctial scaling, warned of and recorded; 2015 RN35's is
// elongated, without a warning.
TEST_F(ImpactSamplersTest, PointsOfTheLineOfVariations) {
    const struct {
        std::string file;
        std::string warning;  // what standard error holds
    } orbits[] = {
        {"orbits/433.eq0",
         "orbclone: --method lov: lambda1/lambda2 = 1.24, below 10: the region is wide in more than one direction "
         "and the line of variations does not represent it\n"},
        {"orbits/2015RN35.eq0", ""},
    };
    for (const auto& orbit : orbits) {
        SCOPED_TRACE(orbit.file);
        Copy(orbit.file, "orbit.eq");
        const Outcome run = Run({"--method", "lov", "--format", "krn,cart", "--no-scratch", "orbit.eq", "lov", "20"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, orbit.warning);
        EXPECT_TRUE(
            run.out.ends_with("the nominal orbit and 20 points of the line of variations written; they draw "
                              "nothing at random\n"))
            << run.out;
        EXPECT_NE(File("lov.json")
                      .find(orbit.warning.empty() ? "\"represents_region\": true" : "\"represents_region\": false"),
                  std::string::npos);
        const auto rows = Rows(File("lov.clones.csv"));
        EXPECT_EQ(Lines(File("lov.clones.csv"))[0], "ObjID,H,d2,code,sigma_lov,weight");
        ASSERT_EQ(rows.size(), 21u);
        EXPECT_EQ(rows[0][4], "0");
        EXPECT_EQ(rows[0][5], "0");
        for (std::size_t k = 1; k <= 20; ++k) {
            const long double sigma = Number(rows[k][4]);
            EXPECT_LE(std::fabs(Number(rows[k][2]) - sigma * sigma), 1e-9L * sigma * sigma) << k;
            EXPECT_EQ(rows[k][5], "0.05") << k;
            EXPECT_EQ(Number(rows[k][4]), -Number(rows[21 - k][4])) << k;
        }
        const std::string first = File("lov.KRN");
        ASSERT_EQ(Run({"--method=lov", "--format", "krn,cart", "--no-scratch", "orbit.eq", "lov", "20"}).status, 0);
        EXPECT_TRUE(File("lov.KRN") == first);
        const Outcome check = Run({"--check", "orbit.eq", "lov.KRN"});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        // A point moved along the line, its sigma left: off the line.
        std::string moved = File("lov.clones.csv");
        const std::string sigma = rows[3][4];
        moved.replace(moved.find("," + sigma + ","), sigma.size() + 2, "," + rows[4][4] + ",");
        Write("lov.clones.csv", moved);
        const Outcome off = Run({"--check", "orbit.eq", "lov.KRN"});
        EXPECT_EQ(off.status, 1);
        EXPECT_NE(off.out.find("FAILS"), std::string::npos) << off.out;
    }
}

// A cloud widened by K = 2 is the plain cloud of the same seed with every
// offset doubled (d2 four times as large), each clone's weight
// K^n exp(-d2 (1 - 1/K^2) / 2) of its d2, the nominal's 0; --check passes
// it against K^2 C and its weighted moments against C, and fails it when
// its K is said to be 3.
TEST_F(ImpactSamplersTest, AWidenedCloudAndItsWeights) {
    Copy("orbits/433.eq0", "433.eq0");
    ASSERT_EQ(Run({"--seed", "11", "--format", "krn,cart", "--no-scratch", "433.eq0", "plain", "3000"}).status, 0);
    const Outcome run = Run({"--widen", "2", "--seed", "11", "--no-scratch", "433.eq0", "wide", "3000"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto plain = Rows(File("plain.clones.csv"));
    const auto wide = Rows(File("wide.clones.csv"));
    ASSERT_EQ(wide.size(), 3001u);
    EXPECT_EQ(wide[0][4], "0");
    for (std::size_t k = 1; k < wide.size(); ++k) {
        const long double d2 = Number(wide[k][2]);
        EXPECT_LE(std::fabs(d2 - 4.0L * Number(plain[k][2])), 1e-12L * d2) << k;
        const long double w = 64.0L * std::exp(-0.5L * d2 * 0.75L);
        EXPECT_LE(std::fabs(Number(wide[k][4]) - w), 1e-14L * w) << k;
        EXPECT_EQ(wide[k][5], "2");
    }
    const Outcome check = Run({"--check", "433.eq0", "wide.KRN"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("widened: weighted covariance against C"), std::string::npos);
    std::string three = File("wide.clones.csv");
    for (std::size_t at; (at = three.find(",2\n")) != std::string::npos;) {
        three.replace(at, 3, ",3\n");
    }
    Write("wide.clones.csv", three);
    const Outcome wrong = Run({"--check", "433.eq0", "wide.KRN"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.out.find("FAILS"), std::string::npos) << wrong.out;
}

// The services' orbits, sampled in their own elements (cometary, Keplerian,
// Cartesian; hyperbolic C/2024 A1 too): the line's points and a widened
// cloud written as tables, and --check passing each table.
TEST_F(ImpactSamplersTest, EveryServicesOrbit) {
    for (const std::string file : {"54509.json", "C_2024_A1.json", "2023BU.ke1", "99942.ke1", "covar.json",
                                   "2012HN13_mpcorb_yarkovski.json", "54509_n10.json"}) {
        SCOPED_TRACE(file);
        Copy("orbits-services/" + file, file);
        const Outcome lov = Run({"--method", "lov", "--format", "cart,com", "--no-scratch", file, "lov", "25"});
        ASSERT_EQ(lov.status, 0) << lov.err;
        const Outcome onLine = Run({"--check", file, "lov.com.csv"});
        EXPECT_EQ(onLine.status, 0) << onLine.out << onLine.err;
        EXPECT_NE(onLine.out.find("LOV points off the line"), std::string::npos) << onLine.out;
        const Outcome wide =
            Run({"--widen", "1.5", "--seed", "3", "--format", "cart,com", "--no-scratch", file, "wide", "4000"});
        ASSERT_EQ(wide.status, 0) << wide.err;
        const Outcome weighted = Run({"--check", file, "wide.cart.csv"});
        EXPECT_EQ(weighted.status, 0) << weighted.out << weighted.err;
        EXPECT_NE(weighted.out.find("widened: weighted mean"), std::string::npos) << weighted.out;
    }
}

// Catalogue mode: each record's points of the line, the same records as
// argument mode writes; the warning named by its record; --widen beside
// the line refused, as argument mode refuses it.
TEST_F(ImpactSamplersTest, TheLineInCatalogueMode) {
    Copy("orbits/433.eq0", "433.eq0");
    Copy("orbits/2015RN35.eq0", "2015RN35.eq0");
    const Outcome run = Run({"--catalogue", "--method", "lov", "433.eq0", "2015RN35.eq0", "out", "12"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("433.eq0: record 1 (433): --method lov: lambda1/lambda2 = 1.24"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("2015RN35"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("points of the line of variations draw nothing at random"), std::string::npos) << run.out;
    EXPECT_NE(File("out/manifest-1-of-1.json").find("\"method\": \"lov\",\n  \"lov_sigma\": 5,"), std::string::npos);
    const Outcome status = Run({"--catalogue-status", "out"});
    EXPECT_EQ(status.status, 0) << status.out << status.err;
    ASSERT_EQ(Run({"--method", "lov", "--no-scratch", "2015RN35.eq0", "2015RN35", "12"}).status, 0);
    const std::string alone = File("2015RN35.KRN");
    const std::string listed = File("out/2015RN35.KRN");
    // The records' names differ by NAME; their numbers are the same.
    const auto numbers = [](const std::string& bytes) {
        std::vector<std::string> lines = CrLfLines(bytes);
        for (std::size_t i = 1; i < lines.size(); i += 4) {
            lines[i].clear();
        }
        return lines;
    };
    EXPECT_EQ(numbers(listed), numbers(alone));
    const Outcome widened = Run({"--catalogue", "--method", "lov", "--widen", "2", "433.eq0", "wide", "12"});
    EXPECT_EQ(widened.status, 2);
    EXPECT_NE(widened.err.find("--widen needs --method mc"), std::string::npos) << widened.err;
}

// Catalogue mode's weights: each record's companion beside its clone file,
// the same bytes as argument mode writes for the record and seed (the
// line's 40 points, formed whole on a worker of the records; a widened
// cloud of 3000, through the clone loop's threads), the same files for one
// thread and three, listed in the manifest with its digest, and --check
// passing each record's clone file against its companion.  (2000 PH5)'s
// fit has four extra parameters: its companion has their columns, 433's
// none.
TEST_F(ImpactSamplersTest, WeightsInCatalogueMode) {
    Copy("orbits/433.eq0", "433.eq0");
    Copy("orbits-services/54509_n10.json", "54509_n10.json");
    const struct {
        std::string file, designation, header;
    } records[] = {
        {"433.eq0", "433", "ObjID,H,d2,code,"},
        {"54509_n10.json", "54509 YORP (2000 PH5)", "ObjID,H,d2,code,A2,DT,A1,A3,"},
    };
    const struct {
        std::vector<std::string> sampler;
        std::string count, columns, checked;
    } samplers[] = {
        {{"--method", "lov"}, "40", "sigma_lov,weight", "LOV points off the line"},
        {{"--widen", "2", "--seed", "7"}, "3000", "weight,widen", "widened: weighted covariance against C"},
    };
    for (const auto& sampler : samplers) {
        SCOPED_TRACE(sampler.sampler[0]);
        const auto catalogue = [&](const std::string& threads, const std::string& outDir) {
            std::vector<std::string> line = {"--catalogue", "--threads", threads};
            line.insert(line.end(), sampler.sampler.begin(), sampler.sampler.end());
            line.insert(line.end(), {"433.eq0", "54509_n10.json", outDir, sampler.count});
            return Run(line);
        };
        const Outcome one = catalogue("1", "one");
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_EQ(catalogue("3", "three").status, 0);
        const std::string manifest = File("one/manifest-1-of-1.json");
        EXPECT_EQ(File("three/manifest-1-of-1.json"), manifest);
        for (const auto& record : records) {
            SCOPED_TRACE(record.designation);
            const std::string companion = File("one/" + record.designation + ".clones.csv");
            ASSERT_EQ(Lines(companion).at(0), record.header + sampler.columns);
            EXPECT_EQ(File("three/" + record.designation + ".clones.csv"), companion);
            EXPECT_EQ(File("three/" + record.designation + ".KRN"), File("one/" + record.designation + ".KRN"));
            EXPECT_NE(manifest.find("\"companion\": {\"path\": \"" + record.designation +
                                    ".clones.csv\", \"sha256\": \"" + Sha256(companion) + "\"}"),
                      std::string::npos)
                << manifest;
            std::vector<std::string> alone = sampler.sampler;
            alone.insert(alone.end(), {"--no-scratch", "--record", record.designation, record.file,
                                       record.designation, sampler.count});
            ASSERT_EQ(Run(alone).status, 0);
            EXPECT_EQ(File(record.designation + ".clones.csv"), companion);
            EXPECT_EQ(File(record.designation + ".KRN"), File("one/" + record.designation + ".KRN"));
            const Outcome check = Run({"--check", record.file, "one/" + record.designation + ".KRN"});
            EXPECT_EQ(check.status, 0) << check.out << check.err;
            EXPECT_NE(check.out.find(sampler.checked), std::string::npos) << check.out;
        }
        EXPECT_EQ(Run({"--catalogue-status", "one"}).status, 0);
    }
    // --catalogue-status holds each companion to its digest.
    Write("one/433.clones.csv", File("one/433.clones.csv") + "433_3001,10.853,0,009900,1,2\n");
    fs::remove(scratch_.dir / "one" / "54509 YORP (2000 PH5).clones.csv");
    const Outcome amiss = Run({"--catalogue-status", "one"});
    EXPECT_EQ(amiss.status, 1);
    EXPECT_NE(amiss.err.find("one/433.clones.csv: its SHA-256 is not the one manifest-1-of-1.json gives"),
              std::string::npos)
        << amiss.err;
    EXPECT_NE(amiss.err.find("record 2 (54509 YORP (2000 PH5)): its companion 54509 YORP (2000 PH5).clones.csv is "
                             "missing"),
              std::string::npos)
        << amiss.err;
    EXPECT_NE(amiss.out.find("2 tables not as the manifests give; not whole"), std::string::npos) << amiss.out;
}

// A record that fails inside its clone loop (the KEP table refuses the
// hyperbolic C/2024 A1) leaves no companion, and the next record's is
// written whole.
TEST_F(ImpactSamplersTest, AFailedRecordLeavesNoCompanion) {
    Copy("orbits-services/C_2024_A1.json", "C_2024_A1.json");
    Copy("orbits/433.eq0", "433.eq0");
    const Outcome run = Run({"--catalogue", "--method", "lov", "--format", "kep", "C_2024_A1.json", "433.eq0",
                             "out", "20"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the KEP table holds ellipses only"), std::string::npos) << run.err;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch_.dir / "out")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"433.clones.csv", "catalogue-1-of-1.kep.csv",
                                               "catalogue-1-of-1.phys.csv", "manifest-1-of-1.json"}));
    EXPECT_EQ(Lines(File("out/433.clones.csv")).size(), 22U);
}

// A record after the first of a file of several: --check --record
// DESIGNATION checks its clone file against that record (without it, the
// first record's orbit is not the one the file was drawn from).
TEST_F(ImpactSamplersTest, CheckingALaterRecordOfAFile) {
    Copy("orbits-labelled/three-records.oel", "three.oel");
    for (const std::vector<std::string>& sampler :
         {std::vector<std::string>{"--method", "lov"}, std::vector<std::string>{"--widen", "2", "--seed", "5"}}) {
        SCOPED_TRACE(sampler[0]);
        fs::remove_all(scratch_.dir / "out");
        std::vector<std::string> line = {"--catalogue"};
        line.insert(line.end(), sampler.begin(), sampler.end());
        line.insert(line.end(), {"three.oel", "out", "3000"});
        ASSERT_EQ(Run(line).status, 0);
        const std::string clones = "out/2015TF202_3=K15T02Z.KRN";
        const Outcome first = Run({"--check", "three.oel", clones});
        EXPECT_EQ(first.status, 1);
        EXPECT_NE(first.err.find("was not drawn from"), std::string::npos) << first.err;
        const Outcome named = Run({"--check", "--record", "2015TF202_3=K15T02Z", "three.oel", clones});
        EXPECT_EQ(named.status, 0) << named.out << named.err;
        const Outcome absent = Run({"--check", "--record", "2015TF202_4", "three.oel", clones});
        EXPECT_EQ(absent.status, 1);
        EXPECT_NE(absent.err.find("no record 2015TF202_4; it holds 2015TF202, 2015TF202_2=K15T02Z, "
                                  "2015TF202_3=K15T02Z"),
                  std::string::npos)
            << absent.err;
    }
}

// Two shards of one catalogue widened by other K, or with the line over
// other SMAX, are of two runs: --catalogue-status names the field.
TEST_F(ImpactSamplersTest, ShardsOfAnotherSamplerAreAnotherRun) {
    Copy("orbits/433.eq0", "433.eq0");
    Copy("orbits/2015RN35.eq0", "2015RN35.eq0");
    const struct {
        std::vector<std::string> first, second;
        std::string said;
    } cases[] = {
        {{"--seed", "3", "--widen", "2"},
         {"--seed", "3", "--widen", "3"},
         "its widen is 3, where manifest-1-of-2.json has 2"},
        {{"--method", "lov"},
         {"--method", "lov", "--lov-sigma", "3"},
         "its lov_sigma is 3, where manifest-1-of-2.json has 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        fs::remove_all(scratch_.dir / "out");
        for (const auto* options : {&c.first, &c.second}) {
            std::vector<std::string> line = {"--catalogue", "--shard", options == &c.first ? "1/2" : "2/2"};
            line.insert(line.end(), options->begin(), options->end());
            line.insert(line.end(), {"433.eq0", "2015RN35.eq0", "out", "20"});
            ASSERT_EQ(Run(line).status, 0);
        }
        const Outcome status = Run({"--catalogue-status", "out"});
        EXPECT_EQ(status.status, 1);
        EXPECT_NE(status.err.find("manifest-2-of-2.json: another run's: " + c.said), std::string::npos) << status.err;
    }
}

}  // namespace
