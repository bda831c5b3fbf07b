// The Cartesian and cometary tables of a run, and its companion table,
// read back row by row for --check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/element_set.hpp"
#include "common/real.hpp"
#include "common/result.hpp"
#include "system/files.hpp"

// What a file's first line makes of it: a Cartesian table, a cometary
// table, or neither (a clone file, say).
enum class TableKind { kNone, kCart, kCom };

// The element set a table's rows are in: CAR for the Cartesian table,
// COM for the cometary one.
ElementSet TableSet(TableKind kind);

// A table, open after its header line.
struct TableRows {
    TextFile file;
    std::string name;        // the path, for messages
    std::int64_t line = 1;   // the lines taken so far
    TableKind kind = TableKind::kNone;
};

// One row of a table: the ObjID, the six values (x, y, z, xdot, ydot,
// zdot; or q, e, inc, node, argPeri, t_p as an MJD) and the epoch, an MJD.
struct TableRow {
    std::string objId;
    SixElements values = {};
    Real epochMjd = 0.0L;
};

/*
 * OpenTableRows: a file open for its rows when its first line is the
 * Cartesian or the cometary table's header.
 *
 * Given:   path  the file
 * Returns: the rows open after the header, kind kCart or kCom; kind kNone
 *          (the file closed) when its first line is neither header, or
 *          the file is empty; the failure "Cannot read NAME: reason" when
 *          it cannot be opened or read.
 */
[[nodiscard]] Result<TableRows> OpenTableRows(const std::string& path);

/*
 * NextTableRow: the next row of a table.
 *
 * Returned: row  its values, each the nearest Real to its text
 * Returns:  true for a row, false at the end of the file; the failure
 *           naming the line for a read error or a row that is not an
 *           ObjID, the table's FORMAT (CART or COM) and seven numbers
 *           ("nan" and "inf" are numbers there: the check names them).
 */
[[nodiscard]] Result<bool> NextTableRow(TableRows& rows, TableRow& row);

// How far a value of a table, or of the companion table, may lie from the
// value it was written for: the shortest text of the double nearest it
// reads back to that double, half a unit of its last bit away, and the
// text itself lies within half a unit more; 2^-52 of the value.
Real TableTextMargin(Real value);

// A run's companion table, open after its header line, for the distance
// codes and the extra parameters of its rows.
struct CompanionRows {
    TextFile file;
    std::string name;
    std::int64_t line = 1;
    std::int32_t extras = 0;  // the columns after code read as parameters 7 on
};

// One row of the companion table.
struct CompanionRowRead {
    std::string objId;
    std::int32_t code = 0;
    Real extra[4] = {};  // parameters 7 to 6 + extras, as written (nominal plus offset)
};

/*
 * OpenCompanionRows: a companion table open for its rows.
 *
 * Given:   path    NAME.clones.csv
 *          extras  the parameters after the six that its rows must hold,
 *                  in the columns after ObjID,H,d2,code
 * Returns: the rows open after the header; the failure "Cannot read NAME:
 *          reason" when it cannot be opened or read, is empty, or its
 *          header does not begin ObjID,H,d2,code and name extras more
 *          columns (none of them w_mean or w_cov).
 */
[[nodiscard]] Result<CompanionRows> OpenCompanionRows(const std::string& path, std::int32_t extras);

/*
 * NextCompanionRow: the next row of a companion table.
 *
 * Returns: true for a row, false at the end of the file; the failure
 *          naming the line for a read error, or a row without a six-digit
 *          code and a number in each parameter column.
 */
[[nodiscard]] Result<bool> NextCompanionRow(CompanionRows& rows, CompanionRowRead& row);
