// JSON with its numbers kept as text: the values come from the 80-bit
// parser (a double would lose them), the faults of a value and of a text
// each with its reason.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbitfile/json_numbers.hpp"

namespace {

using nlohmann::json;

json Parsed(const std::string& text) {
    Result<json> parsed = ParseJsonKeepingNumbers(text);
    EXPECT_EQ(parsed.failure, "") << text;
    return parsed.value;
}

// Each value is one a double cannot hold: read through a double it would
// come out other than the 80-bit value nearest its text.  The expected
// values are the compiler's correctly rounded literals of the same text.
TEST(JsonNumbers, NumbersAndNumberStringsGiveTheirEightyBitValues) {
    const json document = Parsed(
        "{\"tenth\": 0.1, \"float\": -2.029662261279699E-14, \"big\": 123456789012345679,"
        " \"negative\": -922337203685477581, \"text\": \".2299151720454501\","
        " \"plus\": \"+1.5e+2\", \"exact\": \"2452765.04275464034\"}");
    const struct {
        const char* key;
        Real expected;
    } cases[] = {
        {"tenth", 0.1L},
        {"float", -2.029662261279699E-14L},
        {"big", 123456789012345679.0L},
        {"negative", -922337203685477581.0L},
        {"text", .2299151720454501L},
        {"plus", 150.0L},
        {"exact", 2452765.04275464034L},
    };
    for (const auto& c : cases) {
        const Result<Real> value = JsonReal(JsonMember(document, c.key), c.key);
        EXPECT_EQ(value.failure, "") << c.key;
        EXPECT_EQ(value.value, c.expected) << c.key;
    }
    // The number's own text is what the document holds.
    EXPECT_EQ(document["float"], "-2.029662261279699E-14");
}

TEST(JsonNumbers, ValuesThatHoldNoNumberSayWhy) {
    const json document = Parsed(
        "{\"null\": null, \"word\": \"abc\", \"nan\": \"NaN\", \"inf\": \"-Infinity\","
        " \"blank\": \" 1\", \"exp\": \"1e\", \"points\": \"1.2.3\", \"huge\": \"1e5000\","
        " \"flag\": true, \"list\": [1]}");
    const struct {
        const char* key;
        const char* reason;
    } cases[] = {
        {"missing", "missing is missing"},
        {"null", "null is null"},
        {"word", "word holds \"abc\", not a number"},
        {"nan", "nan holds \"NaN\", which is no finite number"},
        {"inf", "inf holds \"-Infinity\", which is no finite number"},
        {"blank", "blank holds \" 1\", not a number"},
        {"exp", "exp holds \"1e\", not a number"},
        {"points", "points holds \"1.2.3\", not a number"},
        {"huge", "huge holds \"1e5000\", which is no finite number"},
        {"flag", "flag holds true, not a number"},
        {"list", "list holds an array, not a number"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonReal(JsonMember(document, c.key), c.key).failure, c.reason) << c.key;
    }
    // Near the end of Real's range a number is still one.
    EXPECT_EQ(JsonReal(JsonMember(Parsed("{\"x\": \"1e4931\"}"), "x"), "x").failure, "");
}

TEST(JsonNumbers, BrokenTextsSayWhereAndWhy) {
    const struct {
        std::string text;
        std::string reason;  // the start of the reason
    } cases[] = {
        {"{\"a\": [1, 2,\n", "its JSON ends early, at line 2 (a truncated file?)"},
        {"{\"a\": \"abc", "its JSON ends early"},
        {"{\"a\": NaN}", "its JSON is broken at line 1, column 7: "},
        {"{\"a\": 1}\n}", "its JSON is broken at line 2, column 1: "},
        {"{\"a\": 1, \"a\": 2}", "its JSON names \"a\" twice in one object"},
        {"", "its JSON ends early, at line 1"},
    };
    for (const auto& c : cases) {
        const std::string failure = ParseJsonKeepingNumbers(c.text).failure;
        EXPECT_EQ(failure.substr(0, c.reason.size()), c.reason) << c.text << "\n" << failure;
    }
}

TEST(JsonNumbers, JsonIsToldByItsFirstByte) {
    const std::vector<std::string> json_lines = {"\xEF\xBB\xBF  ", "\t{\"a\": 1", "}"};
    EXPECT_TRUE(OpensJsonObject(json_lines));
    EXPECT_EQ(Parsed(JoinedLines(json_lines))["a"], "1");
    const std::vector<std::string> oef = {"format  = 'OEF2.0'", "{"};
    EXPECT_FALSE(OpensJsonObject(oef));
    EXPECT_FALSE(OpensJsonObject(std::vector<std::string>{"", " "}));
}

}  // namespace
