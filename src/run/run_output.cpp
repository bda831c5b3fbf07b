// The echo, the covariance listing and the written file's name.
#include "run/run_output.hpp"

#include <cstdint>

#include "clonefile/number_formatting.hpp"
#include "common/escaped_text.hpp"
#include "system/console.hpp"
#include "system/files.hpp"

void ShowEcho(const std::vector<std::string>& echo) {
    if (echo.empty()) {
        return;
    }
    for (const std::string& line : echo) {
        ConsoleWrite(line);
        ConsoleLineEnd();
    }
    ConsoleLineEnd();
}

// Elements are addressed from 1, so both loops run from 1 up to and including n. With n = 0 no row
// is shown, but the closing empty line still is.
void ListCovariance(const ParamMatrix& covariance) {
    for (std::int32_t i = 1; i <= covariance.n; ++i) {
        for (std::int32_t j = 1; j <= covariance.n; ++j) {
            ConsoleWrite(MaskFormat(kShortMask, {covariance(i, j)}));
        }
        ConsoleLineEnd();
    }
    ConsoleLineEnd();
}

void ShowWrittenFile(const std::string& fileName, bool escaped) {
    // Both the stored name and the folder must pass through this one choice, or a command line run
    // would show one of them with its control bytes unescaped.
    const auto shown = [escaped](const std::string& text) { return escaped ? EscapedText(text) : text; };
    ConsoleWrite("File ");
    ConsoleWrite(shown(StoredName(fileName)));
    ConsoleWrite(" written to ");
    ConsoleWrite(shown(DirectoryOf(fileName)));
    ConsoleLineEnd();
}
