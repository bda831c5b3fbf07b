// The tables written beside the clone file for other programs
// (propagators above all): Cartesian states, cometary and Keplerian
// elements, the physical parameters (H), and the companion that carries
// what those cannot.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "clonefile/block_writer.hpp"
#include "common/real.hpp"
#include "common/result.hpp"
#include "elements/cartesian.hpp"
#include "run/arguments.hpp"
#include "run/clone_step.hpp"
#include "stats/sigma_points.hpp"
#include "system/files.hpp"

// The header lines (each table's first line, before its "\n").
inline constexpr std::string_view kCartHeader = "ObjID,FORMAT,x,y,z,xdot,ydot,zdot,epochMJD_TDB";
inline constexpr std::string_view kComHeader = "ObjID,FORMAT,q,e,inc,node,argPeri,t_p_MJD_TDB,epochMJD_TDB";
inline constexpr std::string_view kKepHeader = "ObjID,FORMAT,a,e,inc,node,argPeri,ma,epochMJD_TDB";
inline constexpr std::string_view kPhysHeader = "ObjID,H";

// Appends the shortest decimal text that reads back to the double nearest
// x (std::to_chars: "." as the decimal point whatever the locale, an
// exponent only where it is shorter; "nan", "inf" for those values).
void AppendShortest(std::string& out, Real x);

// The ObjID prefix: the last part of NAME (after the last folder
// separator of this system) and "_"; ObjID is the prefix and k.
std::string ObjectIdPrefix(std::string_view name);

/*
 * ElementsRow: one row of the Cartesian, cometary or Keplerian table.
 *
 * Given:   objId   the clone's ObjID
 *          tag     the FORMAT field: CART, COM or KEP
 *          values  x, y, z, xdot, ydot, zdot (au, au/day); q, e, inc,
 *                  node, argPeri, t_p; or a, e, inc, node, argPeri, ma
 *          last    a field after the six ("" for none): the epoch's text,
 *                  the same in every row
 * Returned: buffer  holds the row; grown as a row needs, never shrunk, so
 *          that a buffer kept from row to row is allocated once
 * Returns: "ObjID,TAG,v1,v2,v3,v4,v5,v6[,last]\n", a view into buffer.
 */
std::string_view ElementsRow(std::string& buffer, std::string_view objId, std::string_view tag,
                             const std::array<Real, 6>& values, std::string_view last);

/*
 * CompanionHeader, CompanionRow: the companion table NAME.clones.csv.
 *
 * Header: "ObjID,H,d2,code", then for each parameter 7 to n a column named
 * as the orbit names it (NominalOrbit::extraName: A1, DT, yarkovsky, ...),
 * else A and the number the orbit file lists it under (A2 for the
 * Yarkovsky parameter of a seven-parameter fit), or param and its place
 * (param7) when the file does not list it.
 * Row:    the ObjID, H (hText: its shortest text, the same in every row),
 *         the squared distance d2 under the normal matrix, the distance
 *         code in six digits as the clone file writes it (0 to 990099),
 *         each extra parameter's value for the clone: the nominal value
 *         the orbit file gives plus the clone's offset, and the weights
 *         (for sigma points w_mean and w_cov; none for clones), all in
 *         buffer as ElementsRow keeps its row.
 */
std::string CompanionHeader(const NominalOrbit& orbit);
std::string_view CompanionRow(std::string& buffer, std::string_view objId, std::string_view hText,
                              const NominalOrbit& orbit, const CloneValues& clone, const ParamVector& d,
                              std::span<const Real> weights);

// One table file of a run, written in blocks under a temporary name
// (OutputFile) and given its name by CommitTables.  writer.file points at
// output.file once open, so a TableFile stays where it was made.
struct TableFile {
    std::string name;  // NAME.cart.csv, ...; empty when not written
    OutputFile output;
    BlockWriter writer;

    TableFile() = default;
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;
};

// The tables of one run and what every row of one orbit shares.
struct Tables {
    std::string idPrefix;   // ObjectIdPrefix of NAME, or DESIGNATION_
    std::string epochText;  // the epoch as MJD, shortest text
    Real epochMjd = 0.0L;
    std::string hText;      // H, shortest text
    TableFile cart, com, kep, phys, companion;
    // False: no companion is written (catalogue mode, whose records differ
    // in their parameters).
    bool withCompanion = true;
    // Sigma points: the companion is written whatever the formats, its
    // header ends in w_mean,w_cov and each row in the point's weights
    // (point 0 the centre's, the others the same pair).
    bool sigmaWeights = false;
    SigmaWeights weights;
    // The line of variations: the companion is written whatever the
    // formats, its header ends in sigma_lov,weight and each row in the
    // point's sigma and weight (CloneValues).
    bool lovColumns = false;
    // A widened cloud: likewise with weight,widen, each row the clone's
    // importance weight and K (widenText, the same in every row).
    bool widenColumns = false;
    std::string widenText;
    std::string id;   // the ObjID of the clone, kept for its room
    std::string row;  // the row being built, kept for its room
    std::string refusal;  // why the KEP table refused a clone (TablesHold)
};

// Whether the companion is written whatever the formats: it carries the
// weights (sigma points, the line of variations, a widened cloud) that
// --check needs.
bool CompanionAlways(const Tables& tables);

// Every table of a run, open or not, in the order they are written: the
// one list that flushing, closing and the manifests' file lists go
// through, so that a table added to Tables is added here alone.
std::array<TableFile*, 5> TableList(Tables& tables);

// Whether a set of elements is an ellipse (0 <= e < 1, a > 0), which the
// KEP table needs; when not, the failure gives the reason, for clone k.
[[nodiscard]] Result<> KepHolds(const KeplerianSet& elements, std::int64_t k);

// Sets what every row of the orbit's clones shares: the ObjID prefix,
// the epoch (MJD) and its text, the text of H.
void TablesForOrbit(Tables& tables, std::string idPrefix, const NominalOrbit& orbit);

// OpenCompanion: the companion table alone, at path, with the header
// OpenTables gives it (catalogue mode writes one for each record of a
// sampler with weights).  Returns the failure of its open or header.
[[nodiscard]] Result<> OpenCompanion(Tables& tables, const std::string& path, const NominalOrbit& orbit);

/*
 * OpenTables: create the tables the formats ask for and write their
 * headers.
 *
 * Given:   name     NAME, without extension
 *          formats  cart, com, kep: NAME.cart.csv, NAME.com.csv,
 *                   NAME.kep.csv; with any of them NAME.phys.csv, and
 *                   NAME.clones.csv (also with tables.sigmaWeights)
 *                   unless tables.withCompanion is false
 *          orbit    the nominal orbit (epoch, H, n, the extra parameters)
 * Returned:
 *          tables   the open files, and TablesForOrbit of ObjectIdPrefix
 *                   of name and orbit
 * Returns: the failure of the open or write that failed ("Cannot write
 *          NAME: reason"); the files opened before it stay open for
 *          CloseTables.
 */
[[nodiscard]] Result<> OpenTables(Tables& tables, const std::string& name, const OutputFormats& formats,
                                  const NominalOrbit& orbit);

// The forms of a clone's elements that the files of formats are written
// from: the clone file, the cometary and the Keplerian table need the
// Keplerian elements.
ElementForms ElementFormsFor(const OutputFormats& formats);

// Whether the open tables can hold clone k: the KEP table, when open,
// holds ellipses only.  The failure is "Cannot write NAME.kep.csv: why",
// tables.refusal the reason alone.
[[nodiscard]] Result<> TablesHold(Tables& tables, std::int64_t k, const CloneValues& clone);

// Appends clone k's rows to each open table (written whenever a block
// fills); clone holds the Keplerian elements when the cometary or the
// Keplerian table is open, and TablesHold it.  The failure names the
// table whose write failed.
[[nodiscard]] Result<> AppendTableRows(Tables& tables, std::int64_t k, const NominalOrbit& orbit,
                                       const CloneValues& clone, const ParamVector& d);

// Writes what each open table's block holds; the failure names the file.
[[nodiscard]] Result<> FlushTables(Tables& tables);

// The tables that are open, in the order of their files.
std::vector<TableFile*> OpenTableFiles(Tables& tables);

// Gives every open table its name (CommitOutput), closing it; the
// failure of the first that failed (the others are committed all the
// same).
[[nodiscard]] Result<> CommitTables(Tables& tables);

// Closes every open table that is not committed, and removes its
// temporary: its name on disk is left as it was.
void CloseTables(Tables& tables);
