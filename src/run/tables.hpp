// The tables written beside the clone file for other programs
// (propagators above all): Cartesian states, cometary elements, and the
// companion that carries what those two cannot.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "clonefile/block_writer.hpp"
#include "common/real.hpp"
#include "elements/cartesian.hpp"
#include "run/arguments.hpp"
#include "run/clone_step.hpp"
#include "stats/sigma_points.hpp"
#include "system/files.hpp"

// The header lines (each table's first line, before its "\n").
inline constexpr std::string_view kCartHeader = "ObjID,FORMAT,x,y,z,xdot,ydot,zdot,epochMJD_TDB";
inline constexpr std::string_view kComHeader = "ObjID,FORMAT,q,e,inc,node,argPeri,t_p_MJD_TDB";

// Appends the shortest decimal text that reads back to the double nearest
// x (std::to_chars: "." as the decimal point whatever the locale, an
// exponent only where it is shorter; "nan", "inf" for those values).
void AppendShortest(std::string& out, Real x);

// The ObjID prefix: the last part of NAME (after the last folder
// separator of this system) and "_"; ObjID is the prefix and k.
std::string ObjectIdPrefix(std::string_view name);

/*
 * AppendCartRow, AppendComRow: one row of each table.
 *
 * Given:   objId      the clone's ObjID
 *          state      the clone's heliocentric state (au, au/day)
 *          cometary   the clone's cometary elements
 *          epochText  the epoch's text (MJD), the same in every row
 * Returned: out with "ObjID,CART,x,y,z,xdot,ydot,zdot,epoch\n" (or
 *          "ObjID,COM,q,e,inc,node,argPeri,t_p\n") appended.
 */
void AppendCartRow(std::string& out, std::string_view objId, const StateVector& state,
                   std::string_view epochText);
void AppendComRow(std::string& out, std::string_view objId, const CometarySet& cometary);

/*
 * CompanionHeader, AppendCompanionRow: the companion table NAME.clones.csv.
 *
 * Header: "ObjID,H,d2,code", then for each parameter 7 to n a column named
 * A and the number the orbit file lists it under (A2 for the Yarkovsky
 * parameter of a seven-parameter fit), or param and its place (param7)
 * when the file does not list it.
 * Row:    the ObjID, H, the squared distance d2 under the normal matrix,
 *         the distance code in six digits as the clone file writes it
 *         (0 to 990099), and
 *         each extra parameter's value for the clone: the nominal value
 *         the orbit file gives plus the clone's offset.
 */
std::string CompanionHeader(const NominalOrbit& orbit);
void AppendCompanionRow(std::string& out, std::string_view objId, const NominalOrbit& orbit,
                        const CloneValues& clone, const ParamVector& d);

// One table file of a run, written in blocks.  writer.file points at file
// once open, so a TableFile stays where it was made.
struct TableFile {
    std::string name;  // NAME.cart.csv, ...; empty when not written
    TextFile file;
    BlockWriter writer;

    TableFile() = default;
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;
};

// The tables of one run and what every row shares.
struct Tables {
    std::string idPrefix;   // ObjectIdPrefix of NAME
    std::string epochText;  // the epoch as MJD, shortest text
    Real epochMjd = 0.0L;
    TableFile cart, com, companion;
    // Sigma points: the companion is written whatever the formats, its
    // header ends in w_mean,w_cov and each row in the point's weights
    // (point 0 the centre's, the others the same pair).
    bool sigmaWeights = false;
    SigmaWeights weights;
    std::string id;   // the ObjID of the clone, kept for its room
    std::string row;  // the row being built, kept for its room
};

/*
 * OpenTables: create the tables the formats ask for and write their
 * headers.
 *
 * Given:   name     NAME, without extension
 *          formats  cart and com: NAME.cart.csv, NAME.com.csv, and with
 *                   either (or with tables.sigmaWeights) NAME.clones.csv
 *          orbit    the nominal orbit (epoch, n, the extra parameters)
 * Returned:
 *          tables   the open files; failed names the file that failed
 * Returns: 0, or the error number of the open or write that failed; the
 *          files opened before it stay open for CloseTables.
 */
int OpenTables(Tables& tables, const std::string& name, const OutputFormats& formats,
               const NominalOrbit& orbit, std::string& failed);

// Appends clone k's rows to each open table (written whenever a block
// fills).  Returns 0 or the error number of a failed write, naming its
// file in failed.
int AppendTableRows(Tables& tables, std::int64_t k, const NominalOrbit& orbit, const CloneValues& clone,
                    const ParamVector& d, std::string& failed);

// Writes what each open table's block holds; 0 or the error number,
// naming the file in failed.
int FlushTables(Tables& tables, std::string& failed);

// Closes every open table.
void CloseTables(Tables& tables);
