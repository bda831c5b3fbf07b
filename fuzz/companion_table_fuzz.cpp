// The companion table reader of --check (ReadCompanion) on arbitrary
// bytes, written as NAME.clones.csv in a scratch directory and read
// through the real file layer.
//
// What must hold (libFuzzer's -timeout catches a reader that does not end):
//   1. A file that is there is never taken for no table: the reader gives
//      Monte Carlo clones, sigma points or a failure that names the file
//      ("Cannot read PATH: reason").
//   2. Monte Carlo clones: the header, the first line (split at CR, CR LF
//      and LF, up to any Ctrl+Z), starts with the cells ObjID,H,d2,code
//      and names neither w_mean nor w_cov.
//   3. Sigma points: the header names both w_mean and w_cov; there is one
//      pair of weights for each line after it, 1 to 1000 of them; each
//      weight is finite and is, bit for bit, what strtold makes of the
//      whole cell in that line's w_mean or w_cov column (the last such
//      column of the header, as the reader takes it).
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.hpp"
#include "run/companion_table.hpp"

namespace {

// The lines the file reader gives, split independently of it: a CR, a
// CR LF or a LF ends a line, a Ctrl+Z ends the file.
std::vector<std::string> TableLines(std::string_view bytes) {
    if (const std::size_t stop = bytes.find('\x1a'); stop != std::string_view::npos) {
        bytes = bytes.substr(0, stop);
    }
    return SplitLines(bytes);
}

// The comma-separated cells of a line.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        cells.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            return cells;
        }
        start = comma + 1;
    }
}

// The last column of cells named name, or -1.
long LastColumn(const std::vector<std::string>& cells, std::string_view name) {
    long found = -1;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (cells[c] == name) {
            found = static_cast<long>(c);
        }
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = FuzzScratchDirectory() + "/clones.clones.csv";
    FuzzWriteFile(path, data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string input = Printable(bytes.substr(0, 300));

    const Result<Companion> read = ReadCompanion(path);

    // 1. A table or a failure naming the file.
    if (!read.failure.empty()) {
        FUZZ_CHECK(read.failure.starts_with("Cannot read " + path + ": "), input + " -> " + Printable(read.failure));
        return 0;
    }
    const Companion& table = read.value;
    FUZZ_CHECK(table.kind != CompanionKind::kNone, input + " -> no table");

    const std::vector<std::string> lines = TableLines(bytes);
    FUZZ_CHECK(!lines.empty(), input + " -> a table of no line");
    const std::vector<std::string> header = Cells(lines[0]);
    const long mean = LastColumn(header, "w_mean");
    const long cov = LastColumn(header, "w_cov");

    // 2. Monte Carlo clones.
    if (table.kind == CompanionKind::kMonteCarlo) {
        FUZZ_CHECK(header.size() >= 4 && header[0] == "ObjID" && header[1] == "H" && header[2] == "d2" &&
                       header[3] == "code",
                   input + " -> Monte Carlo clones under another header");
        FUZZ_CHECK(mean < 0 && cov < 0, input + " -> Monte Carlo clones under a header with weights");
        FUZZ_CHECK(table.mean.empty() && table.cov.empty(), input + " -> Monte Carlo clones with weights");
        return 0;
    }

    // 3. Sigma points: a pair of weights a row, each the cell's number.
    FUZZ_CHECK(mean >= 0 && cov >= 0, input + " -> sigma points without both weight columns");
    const std::size_t rows = lines.size() - 1;
    FUZZ_CHECK(table.mean.size() == rows && table.cov.size() == rows,
               input + " -> " + std::to_string(table.mean.size()) + " and " + std::to_string(table.cov.size()) +
                   " weights for " + std::to_string(rows) + " rows");
    FUZZ_CHECK(rows >= 1 && rows <= 1000, input + " -> " + std::to_string(rows) + " rows of weights");
    for (std::size_t r = 0; r < rows; ++r) {
        const std::vector<std::string> cells = Cells(lines[r + 1]);
        const std::pair<long, Real> weights[] = {{mean, table.mean[r]}, {cov, table.cov[r]}};
        for (const auto& [column, weight] : weights) {
            const std::string where = input + " -> row " + std::to_string(r + 1) + ", column " +
                                      std::to_string(column) + ": " + Describe(weight);
            FUZZ_CHECK(std::isfinite(weight), where);
            FUZZ_CHECK(static_cast<std::size_t>(column) < cells.size(), where + " from no cell");
            const std::string& cell = cells[static_cast<std::size_t>(column)];
            char* end = nullptr;
            errno = 0;
            const Real expected = std::strtold(cell.c_str(), &end);
            FUZZ_CHECK(!cell.empty() && end == cell.c_str() + cell.size(),
                       where + " from the cell " + Printable(cell) + ", which is no whole number");
            FUZZ_CHECK(SameBits(weight, expected), where + " from the cell " + Printable(cell) + ", which is " +
                                                       Describe(expected));
        }
    }
    return 0;
}
