// The names that Windows keeps for devices.
#include "common/file_names.hpp"

#include <string>

// Reduces the name to an upper-case stem, then matches it whole against the fixed names or as a
// three-letter prefix plus a number.
bool IsReservedName(std::string_view name) {
    std::string_view stem = name.substr(0, name.find('.'));
    // Runs after the cut at the dot, so "nul .txt" also comes down to "nul".
    while (!stem.empty() && stem.back() == ' ') {
        stem.remove_suffix(1);
    }
    std::string upper(stem);
    for (char& c : upper) {
        // Plain ASCII ranges ignore the locale and leave the UTF-8 bytes of the superscripts
        // unchanged.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
        upper == "CONOUT$") {
        return true;
    }
    if (!upper.starts_with("COM") && !upper.starts_with("LPT")) {
        return false;
    }
    // A digit, or the superscripts 1, 2 and 3 (U+00B9, U+00B2, U+00B3).
    const std::string_view number = std::string_view(upper).substr(3);
    // "COM" leaves an empty number and "COM10" two digits, so both give false; the size test must
    // precede number[0].
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xc2\xb9" ||
           number == "\xc2\xb2" || number == "\xc2\xb3";
}
