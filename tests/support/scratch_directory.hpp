// A fresh temporary directory made the current one for a test: the
// scratch files and every file a test writes land there, and leaving it
// goes back and removes it.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

struct ScratchDirectory {
    std::filesystem::path dir;       // the temporary directory
    std::filesystem::path previous;  // the current directory before it
};

// Makes a new directory orbclone-NAME-NNNNNNNN in the system's temporary
// directory; empty when none could be made.
inline std::filesystem::path MakeScratchDirectory(const std::string& name) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        return {};
    }
    std::random_device seed;
    std::mt19937 draw(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path dir = base / ("orbclone-" + name + "-" + std::to_string(draw() % 100000000u));
        if (std::filesystem::create_directory(dir, error)) {
            return dir;
        }
    }
    return {};
}

// Makes a scratch directory and enters it; dir is empty when it could not
// be made.
inline ScratchDirectory EnterScratchDirectory(const std::string& name) {
    ScratchDirectory scratch;
    scratch.dir = MakeScratchDirectory(name);
    if (scratch.dir.empty()) {
        return scratch;
    }
    scratch.previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch.dir);
    return scratch;
}

// Returns to the previous directory and removes the scratch directory.
inline void LeaveScratchDirectory(const ScratchDirectory& scratch) {
    if (scratch.dir.empty()) {
        return;
    }
    std::error_code ignored;
    std::filesystem::current_path(scratch.previous, ignored);
    std::filesystem::remove_all(scratch.dir, ignored);
}
