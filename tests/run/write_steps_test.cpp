// The steps of src/run that write: each failure is the whole message the
// user reads, naming the file and the reason, as the modes show it.
#include <gtest/gtest.h>

#include <string>

#include "run/check.hpp"
#include "run/manifest.hpp"
#include "run/tables.hpp"
#include "support/scratch_test.hpp"
#include "system/files.hpp"

namespace {

class WriteSteps : public ScratchDirectoryTest {};

// "Cannot VERB NAME: " and a reason after it.
void ExpectNamed(const std::string& failure, const std::string& head) {
    ASSERT_TRUE(failure.starts_with(head)) << failure;
    EXPECT_GT(failure.size(), head.size()) << "no reason: " << failure;
}

TEST_F(WriteSteps, EachFailureNamesItsFileAndReason) {
    // A table whose folder is not there.
    Tables tables;
    OutputFormats formats;
    formats.cart = true;
    const Result<> opened = OpenTables(tables, "absent/run", formats, NominalOrbit{});
    ExpectNamed(opened.failure, "Cannot write absent/run.cart.csv: ");
    CloseTables(tables);

    // A manifest of a file that is not there: the file is named, and no
    // manifest is left.
    OutputFile manifest;
    ASSERT_EQ(OpenOutput("run.json", manifest), 0);
    ManifestFacts facts;
    facts.files.push_back({"absent.KRN", "krn", {}});
    const Result<> written = WriteManifest(manifest, facts);
    ExpectNamed(written.failure, "Cannot read absent.KRN: ");
    EXPECT_FALSE(FileExists("run.json"));

    // The check of a clone file that is not there: the failure and no table.
    const Result<CheckFound> checked =
        CheckCloneFile(std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits/433.eq0", "absent.KRN");
    ExpectNamed(checked.failure, "Cannot read absent.KRN: ");
    EXPECT_TRUE(checked.value.table.empty());
}

TEST_F(WriteSteps, TheKepTableRefusesAHyperbolaByName) {
    Tables tables;
    OutputFormats formats;
    formats.kep = true;
    ASSERT_EQ(OpenTables(tables, "run", formats, NominalOrbit{}).failure, "");
    CloneValues clone;
    clone.elements.a = 2.0L;
    clone.elements.e = 0.5L;
    EXPECT_EQ(TablesHold(tables, 3, clone).failure, "");
    clone.elements.e = 1.5L;
    EXPECT_EQ(TablesHold(tables, 3, clone).failure,
              "Cannot write run.kep.csv: clone 3 is not an ellipse (e = 1.5); the KEP table holds ellipses only: "
              "use --format com");
    EXPECT_EQ(tables.refusal, "clone 3 is not an ellipse (e = 1.5); the KEP table holds ellipses only: use --format com");
    CloseTables(tables);
}

}  // namespace
