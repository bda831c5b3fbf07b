// Bytes that could drive a terminal, shown as \xHH in messages.
#include "common/escaped_text.hpp"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(EscapedText, ControlsAndBrokenUtf8ShownAsHexAndEverythingElseKept) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"433.eq0", "433.eq0"},
        {"C:\\orbits\\a b.eq0", "C:\\orbits\\a b.eq0"},
        {"a\x1b[31mred", "a\\x1b[31mred"},
        {"line\rover\nnext\ttab", "line\\x0dover\\x0anext\\x09tab"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"x\xffy", "x\\xffy"},
        // Valid UTF-8 stays, a cut or overlong sequence does not.
        {"\xc3\xb6 \xe2\x82\xac \xf0\x9f\x98\x80", "\xc3\xb6 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"cut\xe2\x82", "cut\\xe2\\x82"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        // C1 controls in UTF-8 (U+009B is a CSI to some terminals); U+00A0 is a character.
        {"\xc2\x9b" "31m\xc2\x80\xc2\xa0", "\\xc2\\x9b31m\\xc2\\x80\xc2\xa0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapedText(c.text), c.shown) << c.text;
        // Showing it again changes nothing.
        EXPECT_EQ(EscapedText(c.shown), c.shown) << c.text;
    }
}

}  // namespace
