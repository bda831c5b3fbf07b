// Helpers shared by the fuzz targets: a checked invariant that ends the
// run with a report, a scratch directory, whole-file writing, lines split
// as the readers split them and a few facts about Real values.
#pragma once

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "common/real.hpp"
#include "common/real_bits.hpp"
#include "support/scratch_directory.hpp"

// An invariant that must hold for every input: when it does not, the
// condition and the detail go to standard error and the run aborts, which
// libFuzzer reports as a crash and saves the input.
#define FUZZ_CHECK(condition, detail)                                                    \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n  %s\n", __FILE__,         \
                         __LINE__, #condition, std::string(detail).c_str());             \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

// A fresh scratch directory under $TMPDIR (or /tmp), made once per process
// and removed at a normal exit (a crash leaves it for inspection).
inline const std::string& FuzzScratchDirectory() {
    static const std::string directory = [] {
        const std::filesystem::path made = MakeScratchDirectory("fuzz");
        if (made.empty()) {
            std::perror("no scratch directory");
            std::abort();
        }
        return made.string();
    }();
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(FuzzScratchDirectory(), ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    return directory;
}

// Writes bytes to path, replacing what it held; aborts when the system
// refuses (a fuzz run with a broken scratch directory proves nothing).
inline void FuzzWriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror(path.c_str());
        std::abort();
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = write(fd, data + done, size - done);
        if (put <= 0) {
            std::perror(path.c_str());
            std::abort();
        }
        done += static_cast<std::size_t>(put);
    }
    close(fd);
}

// The lines of bytes, split independently of the readers under test: a
// CR, a CR LF or a LF ends a line; a last line without an end counts when
// it holds a byte.
inline std::vector<std::string> SplitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// Bytes as text for reports: printable ASCII as it is, the rest as \xNN.
inline std::string Printable(std::string_view bytes) {
    std::string out;
    char hex[5];
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 32 && c < 127 && c != '\\') {
            out.push_back(byte);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// A Real as its ten encoding bytes in hex (sign-and-exponent word first)
// and its value, for reports.
inline std::string Describe(Real x) {
    const RealEncoding enc = EncodingOf(x);
    char text[96];
    std::snprintf(text, sizeof text, "%04x:%016" PRIx64 " (%.21Lg)",
                  static_cast<unsigned>(enc.signAndExponent), enc.significand, x);
    return text;
}

// True when a and b hold the same encoding (so -0 differs from +0 and a
// NaN equals itself).
inline bool SameBits(Real a, Real b) {
    const RealEncoding x = EncodingOf(a);
    const RealEncoding y = EncodingOf(b);
    return x.significand == y.significand && x.signAndExponent == y.signAndExponent;
}
