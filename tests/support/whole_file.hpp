// Whole files for tests: read or written at once, bytes as they are.
#pragma once

#include <filesystem>
#include <cstdint>
#include <fstream>
#include <system_error>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// The file's bytes; empty when it cannot be read.
inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's size in bytes; -1 when it does not exist.
inline long FileSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<long>(size);
}

// Writes bytes as the whole file, replacing one that exists.
inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Splits at LF (a CR before it stays in the line); a last line without
// LF is kept as it is.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Splits at CR LF; a last line without CR LF is kept as it is.
inline std::vector<std::string> CrLfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The records in a clone file's bytes: an epoch line, then whole
// four-line records, every line ended by CR LF; -1 for bytes that end
// inside a line or a record, or hold no epoch line.
inline long WholeRecordCount(const std::string& bytes) {
    const std::vector<std::string> lines = CrLfLines(bytes);
    if (lines.empty() || !bytes.ends_with("\r\n") || (lines.size() - 1) % 4 != 0) {
        return -1;
    }
    return static_cast<long>((lines.size() - 1) / 4);
}
