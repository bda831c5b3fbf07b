/*
 * Builds the paths and command lines with which tests start Windows programs under Wine, and reads
 * back the reports those programs leave. Everything hangs off one build folder, which holds both
 * the executables and the Wine prefix. WindowsProgramReady takes the host path from
 * WindowsProgram, before any translation to drive Z:.
 */
#include "wine_run.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

std::string WindowsBuildDir() {
    return ORBCLONE_WINDOWS_BUILD;
}

std::string WindowsProgram(const std::string& name) {
    return WindowsBuildDir() + "/" + name + ".exe";
}

std::vector<std::string> UnderWine(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {ORBCLONE_WINE_RUN, "--prefix=" + WindowsBuildDir() + "/wineprefix",
                                        program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

::testing::AssertionResult WindowsProgramReady(const std::string& program) {
    // The shell lookup's exit status is zero only when wine is on the PATH.
    if (std::system("command -v wine >/dev/null 2>&1") != 0) {
        return ::testing::AssertionFailure() << "wine is not installed (Debian packages wine and wine64)";
    }
    if (!std::filesystem::exists(program)) {
        return ::testing::AssertionFailure()
               << program << " is missing: build it with cmake --preset windows && cmake --build --preset windows";
    }
    return ::testing::AssertionSuccess();
}

std::string WindowsPathOf(const std::string& path) {
    // Expects an absolute path: "/tmp/a" becomes "Z:\tmp\a".
    std::string windows = "Z:" + path;
    for (char& c : windows) {
        if (c == '/') {
            c = '\\';
        }
    }
    return windows;
}

std::map<std::string, std::string> ReadReport(const std::string& path) {
    std::map<std::string, std::string> report;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // A file that can't be opened ends the loop at once, giving an empty map.
    while (std::getline(in, line)) {
        // Splits at the first '=', so "a=b=c" stores "b=c" under "a"; lines without one are
        // skipped.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            report[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return report;
}
