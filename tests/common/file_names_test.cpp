// The device names of Windows, refused on every system.
#include "common/file_names.hpp"

#include <string_view>

#include <gtest/gtest.h>

namespace {

TEST(ReservedName, DeviceNamesWithAnyExtensionAndCase) {
    // C2 B9, C2 B2 and C2 B3 are superscript 1, 2 and 3 in UTF-8, and count as device digits;
    // spaces before the extension or at the end hide nothing.
    for (const std::string_view name :
         {"CON", "con", "Prn", "AUX", "NUL", "COM0", "com9", "LPT0", "lpt5", "CONIN$", "conout$", "CON.txt",
          "NUL.tar", "nul.tar.gz", "AUX.", "CON .KRN", "NUL  ", "CONIN$.KRN", "COM\xc2\xb9", "lpt\xc2\xb2.KRN",
          "COM\xc2\xb3"}) {
        EXPECT_TRUE(IsReservedName(name)) << name;
    }
}

TEST(ReservedName, NamesThatOnlyLookLikeDevices) {
    // Near misses: C2 B4 directly follows superscript 3, a lone C2 is a cut sequence, and a
    // leading space makes another name.
    for (const std::string_view name :
         {"", "CONS", "CO", "ICON", "NULL.txt", "COM", "COM10", "LPT", "LPTA", "CONIN", "CONOUT$$", " CON",
          "x.CON", "433", "COM\xc2\xb4", "COM\xc2", "CON_1.KRN", "aux-file"}) {
        EXPECT_FALSE(IsReservedName(name)) << name;
    }
}

}  // namespace
