// The fixture of the file tests: every test runs in a temporary directory
// of its own, which is also the current directory while it runs.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "system/files.hpp"
#include "support/scratch_test.hpp"

class Files : public ScratchDirectoryTest {
protected:
    // Writes bytes to a file directly, outside the code under test.
    static void Put(const std::string& name, const std::string& bytes) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        ASSERT_TRUE(out.is_open()) << name;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << name;
    }

    // The file's bytes, read directly; "<missing>" when it cannot be
    // opened (on Windows also while the program holds it).
    static std::string Get(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        if (!in.is_open()) {
            return "<missing>";
        }
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

};
