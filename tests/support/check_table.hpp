// The check's table as tests read it.
#pragma once

#include <cstddef>
#include <string>

// The table's line for a quantity, from its first words; empty when the
// table has none.
inline std::string RowOf(const std::string& table, const std::string& quantity) {
    for (std::size_t start = 0; start < table.size();) {
        const std::size_t end = table.find('\n', start);
        const std::string line = table.substr(start, end - start);
        if (line.starts_with(quantity)) return line;
        start = end == std::string::npos ? table.size() : end + 1;
    }
    return "";
}
