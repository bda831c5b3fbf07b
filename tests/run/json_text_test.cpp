// The manifests' JSON strings: valid for a strict parser whatever the
// bytes, the layout of UTF-8 text as it always was, and the exact bytes
// of any other text beside it.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "run/json_text.hpp"

namespace {

using nlohmann::json;

TEST(JsonText, EveryTextIsStrictJsonAndGivesBackItsBytes) {
    struct Case {
        std::string text;
        std::string member;  // JsonMember("k", text), by hand
    };
    const std::vector<Case> cases = {
        {"433 Eros", R"("k": "433 Eros")"},
        {"a\"b\\c", R"("k": "a\"b\\c")"},
        {"\t\n\x1b\x7f", R"("k": "\u0009\u000a\u001b\u007f")"},
        {"\xc3\xb6rbit \xe2\x82\xac \xf0\x9f\x98\x80", "\"k\": \"\xc3\xb6rbit \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"or\xff" "bit", R"("k": "or\ufffdbit", "k_bytes": "6f72ff626974")"},
        // A sequence cut at the end, an overlong "/", a surrogate's
        // encoding and a code point above U+10FFFF: a replacement a byte.
        {"e\xc3", R"("k": "e\ufffd", "k_bytes": "65c3")"},
        {"\xc0\xaf", R"("k": "\ufffd\ufffd", "k_bytes": "c0af")"},
        {"\xed\xa0\x80", R"("k": "\ufffd\ufffd\ufffd", "k_bytes": "eda080")"},
        {"\xf4\x90\x80\x80", R"("k": "\ufffd\ufffd\ufffd\ufffd", "k_bytes": "f4908080")"},
        // A continuation byte alone, then a whole character.
        {"\x80\xc3\xb6", "\"k\": \"\\ufffd\xc3\xb6\", \"k_bytes\": \"80c3b6\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const std::string member = JsonMember("k", c.text);
        EXPECT_EQ(member, c.member);
        // nlohmann-json refuses text that is not UTF-8, and a lone
        // surrogate escape.
        json object;
        ASSERT_NO_THROW(object = json::parse("{" + member + "}"));
        const std::optional<std::string> exact = object.contains("k_bytes")
                                                      ? BytesOfHex(object["k_bytes"].get<std::string>())
                                                      : object["k"].get<std::string>();
        EXPECT_EQ(exact, c.text);
        EXPECT_EQ(IsUtf8(c.text), !object.contains("k_bytes"));
    }
}

TEST(JsonText, HexadecimalThatStandsForNoBytesIsRefused) {
    EXPECT_EQ(BytesOfHex(""), std::string());
    EXPECT_EQ(BytesOfHex("6F72ff"), std::string("or\xff"));
    for (const char* hex : {"6", "6f7", "6g", "zz", "6f 7"}) {
        EXPECT_EQ(BytesOfHex(hex), std::nullopt) << hex;
    }
}

}  // namespace
