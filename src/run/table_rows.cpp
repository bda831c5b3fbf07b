// The tables of a run read back for --check: the Cartesian and cometary
// rows, and the companion's codes and extra parameters.
#include "run/table_rows.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <vector>

#include "common/failure_text.hpp"
#include "run/tables.hpp"

namespace {

// The comma-separated cells of text, in order.
void SplitCells(std::string_view text, std::vector<std::string_view>& cells) {
    cells.clear();
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        cells.push_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) {
            return;
        }
        start = comma + 1;
    }
}

// A cell read whole as a number (any Real, NaN and infinity included).
bool CellNumber(std::string_view cell, Real& value) {
    const char* end = cell.data() + cell.size();
    const auto [stop, error] = std::from_chars(cell.data(), end, value);
    return !cell.empty() && error == std::errc{} && stop == end;
}

// "Cannot read NAME: line L is not WHAT".
std::string LineFailure(const std::string& name, std::int64_t line, std::string_view what) {
    return CannotText("read", name, "line " + std::to_string(line) + " is not " + std::string(what));
}

// The next line of file; false at its end, error set for a read error.
bool NextLine(TextFile& file, std::string& line, std::int64_t& count, int& error) {
    error = ReadLine(file, line);
    if (error == ENODATA) {
        error = 0;
        return false;
    }
    if (error != 0) {
        return false;
    }
    ++count;
    return true;
}

// The file at path opened and its first line read into header.
// Returns: 0, or the error of the read (ENODATA for an empty file); when
// the file does not open, -1 with failure saying why.
int OpenWithHeader(const std::string& path, TextFile& file, std::string& header, std::string& failure) {
    OpenResult opened = OpenForReading(path);
    if (opened.error != 0) {
        failure = CannotText("read", path, ErrorText(opened.error));
        return -1;
    }
    file = std::move(opened.file);
    return ReadLine(file, header);
}

// The next line of a table split into its cells (views into line); false
// at the end of the file or on a read error, which failure then tells.
bool NextCells(TextFile& file, const std::string& name, std::int64_t& count, std::string& line,
               std::vector<std::string_view>& cells, std::string& failure) {
    int error = 0;
    if (!NextLine(file, line, count, error)) {
        failure = error == 0 ? std::string() : CannotText("read", name, ErrorText(error));
        return false;
    }
    SplitCells(line, cells);
    return true;
}

}  // namespace

ElementSet TableSet(TableKind kind) {
    return kind == TableKind::kCart ? ElementSet::kCartesian : ElementSet::kCometary;
}

Real TableTextMargin(Real value) {
    return std::fabs(value) / 4503599627370496.0L;
}

Result<TableRows> OpenTableRows(const std::string& path) {
    Result<TableRows> rows;
    TextFile file;
    std::string header;
    if (const int error = OpenWithHeader(path, file, header, rows.failure); error != 0) {
        if (error > 0 && error != ENODATA) {
            rows.failure = CannotText("read", path, ErrorText(error));
        }
        return rows;
    }
    rows.value.kind = header == kCartHeader ? TableKind::kCart
                      : header == kComHeader ? TableKind::kCom
                                             : TableKind::kNone;
    if (rows.value.kind != TableKind::kNone) {
        rows.value.file = std::move(file);
        rows.value.name = path;
    }
    return rows;
}

Result<bool> NextTableRow(TableRows& rows, TableRow& row) {
    std::string line;
    std::vector<std::string_view> cells;
    if (std::string failure; !NextCells(rows.file, rows.name, rows.line, line, cells, failure)) {
        return {false, failure};
    }
    const std::string_view tag = rows.kind == TableKind::kCart ? "CART" : "COM";
    bool formed = cells.size() == 9 && !cells[0].empty() && cells[1] == tag;
    for (std::size_t c = 0; formed && c < 6; ++c) {
        formed = CellNumber(cells[2 + c], row.values[c]);
    }
    formed = formed && CellNumber(cells[8], row.epochMjd);
    if (!formed) {
        return {false, LineFailure(rows.name, rows.line,
                                   "a row of an ObjID, " + std::string(tag) + " and seven numbers")};
    }
    row.objId.assign(cells[0]);
    return {true, {}};
}

Result<CompanionRows> OpenCompanionRows(const std::string& path, std::int32_t extras) {
    Result<CompanionRows> rows;
    TextFile file;
    std::string header;
    if (const int error = OpenWithHeader(path, file, header, rows.failure); error != 0) {
        if (error > 0) {
            rows.failure = CannotText("read", path, error == ENODATA ? "the file is empty" : ErrorText(error));
        }
        return rows;
    }
    std::vector<std::string_view> cells;
    SplitCells(header, cells);
    const auto columns = static_cast<std::size_t>(4 + extras);
    bool formed = cells.size() >= columns && cells[0] == "ObjID" && cells[1] == "H" && cells[2] == "d2" &&
                  cells[3] == "code";
    for (std::size_t c = 4; formed && c < columns; ++c) {
        formed = cells[c] != "w_mean" && cells[c] != "w_cov";
    }
    if (!formed) {
        rows.failure = CannotText("read", path,
                                  "line 1 is not a header of ObjID,H,d2,code and a column for each of the " +
                                      std::to_string(extras) + " parameters after the six");
        return rows;
    }
    rows.value.file = std::move(file);
    rows.value.name = path;
    rows.value.extras = extras;
    return rows;
}

Result<bool> NextCompanionRow(CompanionRows& rows, CompanionRowRead& row) {
    std::string line;
    std::vector<std::string_view> cells;
    if (std::string failure; !NextCells(rows.file, rows.name, rows.line, line, cells, failure)) {
        return {false, failure};
    }
    const auto columns = static_cast<std::size_t>(4 + rows.extras);
    bool formed = cells.size() >= columns && !cells[0].empty() && cells[3].size() == 6;
    row.code = 0;
    for (std::size_t c = 0; formed && c < 6; ++c) {
        const char digit = cells[3][c];
        formed = digit >= '0' && digit <= '9';
        row.code = row.code * 10 + (digit - '0');
    }
    for (std::size_t c = 4; formed && c < columns; ++c) {
        formed = CellNumber(cells[c], row.extra[c - 4]);
    }
    if (!formed) {
        return {false, LineFailure(rows.name, rows.line,
                                   "a row of an ObjID, H, d2, a six-digit code and " + std::to_string(rows.extras) +
                                       " parameters")};
    }
    row.objId.assign(cells[0]);
    return {true, {}};
}
