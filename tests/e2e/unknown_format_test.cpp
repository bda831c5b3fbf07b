// Files that are no orbit file of a known format, as a user may hand
// them over (a web page saved in place of the file, an error answer of a
// service, a cut download, a table, binary data, an OEF file without
// elements):
// every mode of the command line refuses them in one line that says what
// the file looks like and what orbclone reads, never with a message of
// the factorization.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_directory_test.hpp"
#include "support/run_process.hpp"
#include "support/whole_file.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kTestData = ORBCLONE_TEST_DATA_DIR;

struct UnknownFormatTest : ProgramDirectoryTest {};

TEST_F(UnknownFormatTest, EveryModeSaysWhatTheFileLooksLike) {
    const std::string tail =
        ", not an orbit file; orbclone reads OEF orbit files with a covariance (EQU or KEP elements: "
        "NEODyS, AstDyS, NEOCC), JPL SBDB JSON (asked with cov=mat), the MPC's mpc_orb.json and Find_Orb's "
        "covar.json";
    std::string eros = ReadFileBytes(kTestData + "/orbits/433.eq0");
    const std::size_t equ = eros.find(" EQU ");
    ASSERT_NE(equ, std::string::npos);
    const std::string noElements = eros.erase(equ, eros.find('\n', equ) + 1 - equ);
    struct Case {
        std::string name;
        std::string bytes;
        std::string reason;     // after "Cannot read NAME: ", before the tail
        std::string catalogue;  // the reason in catalogue mode, when it differs
    };
    const std::vector<Case> cases = {
        {"page.eq0",
         "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>404 Not Found</title></head>\n"
         "<body><h1>Not Found</h1></body>\n</html>\n",
         "it looks like an HTML page (a web page saved in place of the file?)", ""},
        {"answer.json",
         "{\"signature\": {\"source\": \"NASA/JPL Small-Body Database (SBDB) API\", \"version\": \"1.3\"},\n"
         " \"message\": \"specified object was not found\"}\n",
         "it looks like JSON of no known kind (its members: message, signature)", ""},
        {"cut.json", "{\"data\": [[1.5, 0.25,\n", "it looks like JSON of no known kind, and its JSON ends early, "
                                                  "at line 1 (a truncated file?)", ""},
        {"eros.cart.csv", "ObjID,FORMAT,x,y,z,xdot,ydot,zdot,epochMJD_TDB\neros_0,CART,1.1,0.2,0.1,0,0.01,0,53787.5\n",
         "it looks like a CSV table (its first line: ObjID,FORMAT,x,y,z,xdot,ydot,zdot,epochMJD_TDB)", ""},
                {"zeros.bin", std::string(64, '\0'), "it looks like binary data", ""},
        {"noelements.eq0", noElements, "it looks like an OEF file without elements orbclone reads (no EQU or KEP line)",
         "the record has no EQU line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(Path(c.name), c.bytes);
        const std::string line = "Cannot read " + c.name + ": " + c.reason + tail + "\n";
        const ProcessResult run = Run({"--seed", "3", c.name, "out", "2"});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.error, line);
        EXPECT_EQ(run.output, "");
        EXPECT_FALSE(fs::exists(Path("out.KRN")));
        const ProcessResult check = Run({"--check", c.name, "any.KRN"});
        EXPECT_EQ(check.exitStatus, 1);
        EXPECT_EQ(check.error, line);
        const ProcessResult catalogue = Run({"--catalogue", "--seed", "3", c.name, "cat", "2"});
        EXPECT_EQ(catalogue.exitStatus, 1);
        const std::string why = c.catalogue.empty() ? c.reason + tail : c.catalogue;
        EXPECT_NE(catalogue.error.find(c.name + ": record 1"), std::string::npos) << catalogue.error;
        EXPECT_NE(catalogue.error.find(why + "\n"), std::string::npos) << catalogue.error;
        EXPECT_EQ(catalogue.error.find("CholDec"), std::string::npos) << catalogue.error;
        fs::remove_all(Path("cat"));
    }
}

}  // namespace
