// The companion table of --check: its header, its weight columns, its rows.
#include "run/companion_table.hpp"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "common/failure_text.hpp"
#include "system/files.hpp"
#include "system/platform.hpp"

namespace {

// The cells a run's companion table starts its header with.
constexpr std::string_view kCompanionHeader = "ObjID,H,d2,code";

// Hands each comma-separated cell of text, with its column (from 0), to
// take, in order, until take returns false; returns false then.
template <typename Take>
bool ForEachCell(std::string_view text, Take take) {
    // A cell runs up to the next comma or the end of the text, so empty cells count too: "a,,b"
    // gives (0, "a"), (1, ""), (2, "b"), an empty text gives one empty cell, and a closing comma
    // adds an empty last one. Quotes have no meaning here.
    for (std::size_t start = 0, column = 0;; ++column) {
        const std::size_t comma = text.find(',', start);
        if (!take(column, text.substr(start, comma == std::string_view::npos ? comma : comma - start))) {
            return false;
        }
        if (comma == std::string_view::npos) {
            return true;
        }
        start = comma + 1;
    }
}

}  // namespace

// The suffixes are compared with case and only the first that matches is cut: "x.cart.csv" gives
// "x.clones.csv", while "x.krn" keeps its ending and gives "x.krn.clones.csv".
std::string CompanionName(const std::string& cloneFile) {
    for (const std::string_view suffix : {".KRN", ".cart.csv", ".com.csv"}) {
        if (cloneFile.ends_with(suffix)) {
            return cloneFile.substr(0, cloneFile.size() - suffix.size()) + ".clones.csv";
        }
    }
    return cloneFile + ".clones.csv";
}

// A place is written only when its name is found, so callers must look at the flags before using
// mean or cov. Names must match exactly, without blanks around them; of a repeated name the last
// column counts.
bool WeightColumns(std::string_view header, std::size_t& mean, std::size_t& cov, bool& haveMean, bool& haveCov) {
    haveMean = false;
    haveCov = false;
    ForEachCell(header, [&](std::size_t column, std::string_view cell) {
        if (cell == "w_mean") {
            mean = column;
            haveMean = true;
        } else if (cell == "w_cov") {
            cov = column;
            haveCov = true;
        }
        return true;
    });
    return haveMean && haveCov;
}

// The scan stops at the first bad weight cell, so wMean or wCov may already be overwritten when
// this returns false. A row too short to reach a column leaves that column's flag false and is
// refused as well.
bool RowWeights(std::string_view row, std::size_t mean, std::size_t cov, Real& wMean, Real& wCov) {
    bool haveMean = false;
    bool haveCov = false;
    const bool formed = ForEachCell(row, [&](std::size_t column, std::string_view cell) {
        if (column != mean && column != cov) {
            return true;
        }
        Real value = 0.0L;
        const char* end = cell.data() + cell.size();
        const auto [stop, error] = std::from_chars(cell.data(), end, value);
        // The number must fill the whole cell: "0.5x" stops before the end and is refused. The
        // finiteness test is needed because from_chars also reads "inf" and "nan".
        if (cell.empty() || error != std::errc{} || stop != end || !std::isfinite(value)) {
            return false;
        }
        (column == mean ? wMean : wCov) = value;
        (column == mean ? haveMean : haveCov) = true;
        return true;
    });
    return formed && haveMean && haveCov;
}

namespace {

// The number of a cell, finite and decimal; false for any other text.
bool CellNumber(std::string_view cell, Real& value) {
    const char* end = cell.data() + cell.size();
    const auto [stop, error] = std::from_chars(cell.data(), end, value);
    // For a cell such as "1.5x" value has already been set to 1.5 when this returns false; it
    // holds the cell's number only on true.
    return !cell.empty() && error == std::errc{} && stop == end && std::isfinite(value);
}

// The column of header named name, or npos.
std::size_t ColumnOf(std::string_view header, std::string_view name) {
    std::size_t found = std::string_view::npos;
    ForEachCell(header, [&](std::size_t column, std::string_view cell) {
        if (cell == name) {
            found = column;
        }
        return true;
    });
    return found;
}

// The rows of a companion of the line of variations or a widened cloud,
// after its header: each row's d2, weight and sigma_lov or widen.
[[nodiscard]] Result<Companion> ReadLineRows(TextFile& file, const std::string& path, std::string_view header,
                                             Companion companion) {
    const bool lov = companion.kind == CompanionKind::kLov;
    const std::size_t weightColumn = ColumnOf(header, "weight");
    const std::size_t otherColumn = ColumnOf(header, lov ? "sigma_lov" : "widen");
    std::string line;
    std::int64_t row = 2;
    // ENODATA marks the end of the file; any other nonzero error is a failed read and ends in a
    // failure, not in a shorter table.
    for (int error = 0; (error = ReadLine(file, line)) != ENODATA; ++row) {
        if (error != 0) {
            return {{}, CannotText("read", path, ErrorText(error))};
        }
        Real d2 = 0.0L, weight = 0.0L, other = 0.0L;
        bool haveAll = ForEachCell(line, [&](std::size_t column, std::string_view cell) {
            // The place of d2 is fixed because ReadCompanion comes here only for a header that
            // begins with ObjID,H,d2,code; the two named columns therefore lie at 4 or beyond and
            // cannot clash with it.
            if (column == 2) {
                return CellNumber(cell, d2);
            }
            if (column == weightColumn) {
                return CellNumber(cell, weight);
            }
            if (column == otherColumn) {
                return CellNumber(cell, other);
            }
            return true;
        });
        // A short row never reaches the later columns, and their zeros would pass for numbers.
        // With weight at 4 and sigma_lov at 5 a row needs at least 5 commas, which also covers d2.
        haveAll = haveAll && std::count(line.begin(), line.end(), ',') >=
                                 static_cast<std::ptrdiff_t>(std::max(weightColumn, otherColumn));
        // The first row sets K and is exempt from the comparison; each later row must parse to
        // exactly the same value.
        if (!haveAll || (!lov && companion.d2.size() > 0 && other != companion.widen)) {
            return {{}, CannotText("read", path,
                                   "line " + std::to_string(row) + " has no numbers as d2, weight and " +
                                       (lov ? "sigma_lov" : "widen") + (lov ? "" : " (one K in every row)"))};
        }
        companion.d2.push_back(d2);
        companion.weight.push_back(weight);
        if (lov) {
            companion.sigmaLov.push_back(other);
        } else {
            companion.widen = other;
        }
    }
    if (companion.d2.empty()) {
        return {{}, CannotText("read", path, "it holds no row of weights")};
    }
    return {std::move(companion), {}};
}

}  // namespace

Result<Companion> ReadCompanion(const std::string& path) {
    Result<Companion> companion;
    if (!FileExists(path)) {
        return companion;
    }
    // Weights read before the failure stay in the returned value, so a caller has to test failure
    // first.
    const auto fail = [&](const std::string& reason) {
        companion.failure = CannotText("read", path, reason);
        return companion;
    };
    OpenResult opened = OpenForReading(path);
    if (opened.error != 0) {
        return fail(ErrorText(opened.error));
    }
    std::string line;
    if (const int error = ReadLine(opened.file, line); error != 0) {
        return fail(error == ENODATA ? "the file is empty" : ErrorText(error));
    }
    std::size_t mean = 0;
    std::size_t cov = 0;
    bool haveMean = false;
    bool haveCov = false;
    const bool weighted = WeightColumns(line, mean, cov, haveMean, haveCov);
    const bool lineColumns = ColumnOf(line, "weight") != std::string_view::npos &&
                             (ColumnOf(line, "sigma_lov") != std::string_view::npos ||
                              ColumnOf(line, "widen") != std::string_view::npos);
    // A header that also names w_mean or w_cov is not taken here but goes on to the sigma-point
    // tests below.
    if (lineColumns && !haveMean && !haveCov && line.starts_with(std::string(kCompanionHeader) + ",")) {
        Companion kind;
        // When a header names both sigma_lov and widen, sigma_lov decides the kind.
        kind.kind = ColumnOf(line, "sigma_lov") != std::string_view::npos ? CompanionKind::kLov
                                                                           : CompanionKind::kWidened;
        return ReadLineRows(opened.file, path, line, std::move(kind));
    }
    // This has to come before the Monte Carlo case, which would otherwise accept a table with just
    // one of the two columns and ignore its weights.
    if (haveMean != haveCov) {
        return fail(std::string("its header has ") + (haveMean ? "w_mean but no w_cov" : "w_cov but no w_mean") +
                    " column");
    }
    if (!weighted) {
        // The comma after the prefix keeps out a longer fourth name, such as "code2". The rows of
        // a Monte Carlo table are not read here.
        if (line != kCompanionHeader && !line.starts_with(std::string(kCompanionHeader) + ",")) {
            return fail("line 1 is neither a header from " + std::string(kCompanionHeader) +
                        " on nor one with the columns w_mean and w_cov");
        }
        companion.value.kind = CompanionKind::kMonteCarlo;
        return companion;
    }
    // A table of weights is one row per sigma point: a few dozen at most.
    constexpr std::size_t kMostRows = 1000;
    std::vector<Real>& wMean = companion.value.mean;
    std::int64_t row = 2;
    for (int error = 0; (error = ReadLine(opened.file, line)) != ENODATA; ++row) {
        if (error != 0) {
            return fail(ErrorText(error));
        }
        Real m = 0.0L;
        Real c = 0.0L;
        if (wMean.size() == kMostRows || !RowWeights(line, mean, cov, m, c)) {
            return fail("line " + std::to_string(row) +
                        (wMean.size() == kMostRows ? " is beyond the weights of any sigma points"
                                                   : " has no two numbers as w_mean and w_cov"));
        }
        wMean.push_back(m);
        companion.value.cov.push_back(c);
    }
    if (wMean.empty()) {
        return fail("it holds no row of weights");
    }
    // The kind is set only once every row has been read, so a failure above leaves it at kNone.
    companion.value.kind = CompanionKind::kSigmaPoints;
    return companion;
}
