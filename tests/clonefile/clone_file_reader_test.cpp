// The clone file's number texts read back: every text the writer makes
// gives its value to within half a unit of its last digit, and texts that
// are not numbers are refused.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "clonefile/clone_file_reader.hpp"
#include "clonefile/number_formatting.hpp"
#include "support/real_bits.hpp"
#include "support/scratch_test.hpp"
#include "support/whole_file.hpp"

namespace {

Real Read(const std::string& text, ReadNumber& number) {
    std::size_t used = 0;
    EXPECT_TRUE(ParseNumberText(text, number, used)) << text;
    EXPECT_EQ(used, text.size()) << text;
    return number.value;
}

TEST(ParseNumberText, TextsOfTheWriterReadBackWithinHalfAUnit) {
    const Real values[] = {0.22276791328427888L, 10.828984429456008L, -178.65619563262617L, 1.4580835432521406L,
                           4.93485741435472e-6L,  -1.87285104655851e-7L, 2453788.09651792L,  0.5L,
                           -0.5L,                 1e-40L,               123456789012345.0L, 3.5e300L};
    for (const Real x : values) {
        for (const bool mask : {false, true}) {
            const std::string text = mask ? MaskFormat(kLongMask, {x}) : NumberText(x);
            // Without the sign position's blank and the closing blank.
            std::string trimmed = text.substr(text[0] == ' ' ? 1 : 0);
            trimmed.pop_back();
            ReadNumber number;
            const Real read = Read(trimmed, number);
            const Real half = HalfUnit(number);
            EXPECT_LE(std::fabs(read - x), half * 1.0000001L) << text;
            // The mask writes 17 digits: the half unit is that of the
            // 17th.
            if (mask) {
                EXPECT_LE(half, std::fabs(x) * 5e-16L) << text;
            }
        }
    }
    ReadNumber number;
    EXPECT_EQ(Read(".5", number), 0.5L);
    EXPECT_EQ(HalfUnit(number), 0.05L);
    EXPECT_EQ(Read("-1.5E-06", number), -1.5e-6L);
    EXPECT_EQ(Read("0", number), 0.0L);
    EXPECT_EQ(HalfUnit(number), 0.0L);  // the writer's zero is exact
    EXPECT_EQ(Read("9.99999999999999E+998", number), 9.99999999999999e998L);
}

// Texts beyond what the writer writes: the first 19 significant digits
// are kept (leading zeros are not significant), the rest only move the
// point; an exponent past any Real reads as infinity or 0.
TEST(ParseNumberText, KeepsNineteenDigitsAndTakesFarExponents) {
    struct Case {
        const char* text;
        Real value;
        std::int32_t lastDigit;
    };
    const Case cases[] = {
        {"0.000123456789012345678901", 1.234567890123456789e-4L, -22},
        {"12345678901234567890123.5", 1.234567890123456789e22L, 4},
        {"-00012.50", -12.5L, -2},
        {"98765432.10987654", 98765432.10987654L, -8},
        {"1E+99999", std::numeric_limits<Real>::infinity(), 99999},
        {"1E-99999", 0.0L, -99999},
        {"0.000E+99999", 0.0L, 99996},
    };
    for (const Case& c : cases) {
        ReadNumber number;
        EXPECT_SAME_REAL(Read(c.text, number), c.value, c.text);
        EXPECT_EQ(number.lastDigit, c.lastDigit) << c.text;
    }
}

TEST(ParseNumberText, RefusesWhatIsNoNumber) {
    for (const std::string text : {"", "-", ".", "E+05", "abc", "1.5E", "1.5E+", "+"}) {
        ReadNumber number;
        std::size_t used = 0;
        EXPECT_FALSE(ParseNumberText(text, number, used)) << text;
    }
    // A number stops where its characters end.
    ReadNumber number;
    std::size_t used = 0;
    ASSERT_TRUE(ParseNumberText("2.5x", number, used));
    EXPECT_EQ(used, 3u);
}

// The extra-parameter line of a named orbit holds A1, A2, A3 and DT at
// their places whatever n; the equinoctial files' positional layout reads
// the same line otherwise (n = 7: the second number is d7).
class PlacedExtrasTest : public ScratchDirectoryTest {};

TEST_F(PlacedExtrasTest, TheLineIsReadByItsPlaces) {
    const std::string record = "0  0   10.853 0  mc.1      009988\r\n"
                               " 2.2E-01  1.0E+01  1.7E+02 \r\n"
                               " 3.0E+02  1.4E+00  2.3E+02 0  0\r\n";
    WriteFileBytes("c.KRN", "-2459000.5 \r\n" + record + "1.5E-10  -2.5E-11  0  7.25E-03\r\n" + record +
                                "0  0  0  0.111262\r\n");
    const struct {
        bool placed;
        std::int32_t n;
        Real first[4];  // placed[0..3], or extra[0..n-7]
    } cases[] = {{true, 10, {1.5e-10L, -2.5e-11L, 0.0L, 7.25e-3L}},
                 {true, 7, {1.5e-10L, -2.5e-11L, 0.0L, 7.25e-3L}},
                 {false, 7, {-2.5e-11L}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.placed << " " << c.n);
        Result<CloneFileReader> opened = OpenCloneFile("c.KRN");
        ASSERT_EQ(opened.failure, "");
        opened.value.placedExtras = c.placed;
        CloneRecordRead read;
        const Result<RecordRead> first = ReadCloneRecord(opened.value, c.n, read);
        ASSERT_EQ(first.failure, "");
        for (int j = 0; j < (c.placed ? 4 : c.n - 6); ++j) {
            EXPECT_EQ((c.placed ? read.placed : read.extra)[j].value, c.first[j]) << j;
        }
        // The six-parameter line: no offset anywhere (its 0.111262 is
        // no DT).
        const Result<RecordRead> second = ReadCloneRecord(opened.value, c.n, read);
        ASSERT_EQ(second.failure, "");
        for (int j = 0; j < (c.placed ? 4 : c.n - 6); ++j) {
            const ReadNumber& number = (c.placed ? read.placed : read.extra)[j];
            EXPECT_EQ(number.value, 0.0L) << j;
            EXPECT_EQ(HalfUnit(number), 0.0L) << j;
        }
    }
}

}  // namespace
