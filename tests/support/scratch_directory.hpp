// A fresh temporary directory made the current one for a test: the
// scratch files and every file a test writes land there, and leaving it
// closes all files, goes back and removes it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "driver/files.hpp"

struct ScratchDirectory {
    std::filesystem::path dir;       // the temporary directory
    std::filesystem::path previous;  // the current directory before it
};

// Makes a directory /tmp/orbclone-NAME-XXXXXX and enters it; dir is empty
// when it could not be made.
inline ScratchDirectory EnterScratchDirectory(const std::string& name) {
    ScratchDirectory scratch;
    std::string pattern = "/tmp/orbclone-" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return scratch;
    }
    scratch.dir = pattern;
    scratch.previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch.dir);
    return scratch;
}

// Closes every open file, returns to the previous directory and removes
// the scratch directory.
inline void LeaveScratchDirectory(const ScratchDirectory& scratch) {
    CloseAllFiles();
    if (scratch.dir.empty()) {
        return;
    }
    std::error_code ignored;
    std::filesystem::current_path(scratch.previous, ignored);
    std::filesystem::remove_all(scratch.dir, ignored);
}
