// The Cartesian, cometary, Keplerian, physical and companion tables.
#include "run/tables.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <system_error>
#include <utility>

#include "common/failure_text.hpp"
#include "elements/element_sets.hpp"
#include "orbitfile/orbit_layout.hpp"

namespace {

// The most characters of the shortest text of a double: a sign, 17
// digits, the point and an exponent ("-2.2250738585072014e-308"); the
// fixed form is taken only when it is not longer.
constexpr std::size_t kShortestBytes = 24;
// Row sizes are reckoned from this upper limit before any digit is written, so a row can then be
// filled through a bare pointer with no check at each field.
constexpr std::size_t kFieldBytes = 1 + kShortestBytes;  // with its comma

// Writes the shortest text of x at out, which has kShortestBytes of room;
// returns the end of the text.
char* PutShortest(char* out, Real x) {
    // The cast to double comes first because kShortestBytes is counted for a double; the text of a
    // wider Real could need more digits.
    const std::to_chars_result written = std::to_chars(out, out + kShortestBytes, static_cast<double>(x));
    assert(written.ec == std::errc{});
    return written.ptr;
}

// The caller must have made the room. The returned end is where the next field starts, so the Put
// calls chain.
char* PutText(char* out, std::string_view text) {
    return std::copy(text.begin(), text.end(), out);
}

// Makes buffer at least size bytes long, keeping its room, and returns
// its first byte for a row to be written in place.
char* RowRoom(std::string& buffer, std::size_t size) {
    // The buffer only grows, so its size is that of the longest row so far and old bytes may
    // follow the current row.
    if (buffer.size() < size) {
        buffer.resize(size);
    }
    return buffer.data();
}

// The length comes from the two pointers, not from the buffer, which may be longer than the row.
// The view holds only until the buffer is next changed.
std::string_view RowFrom(const char* first, const char* end) {
    return {first, static_cast<std::size_t>(end - first)};
}

}  // namespace

void AppendShortest(std::string& out, Real x) {
    char buffer[kShortestBytes];
    out.append(buffer, PutShortest(buffer, x));
}

std::string ObjectIdPrefix(std::string_view name) {
    // With "/" as a separator, "out/run1" gives "run1_"; a name without a separator is taken
    // whole, and one that ends in a separator gives "_" alone.
    const std::size_t cut = name.find_last_of(FolderSeparators());
    const std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
    return std::string(last) + "_";
}

std::string_view ElementsRow(std::string& buffer, std::string_view objId, std::string_view tag,
                             const std::array<Real, 6>& values, std::string_view last) {
    char* const first =
        RowRoom(buffer, objId.size() + 1 + tag.size() + values.size() * kFieldBytes + 1 + last.size() + 1);
    char* out = PutText(first, objId);
    *out++ = ',';
    out = PutText(out, tag);
    for (const Real x : values) {
        *out++ = ',';
        out = PutShortest(out, x);
    }
    // An empty last field drops its comma too, so the row then has no empty column at its end.
    if (!last.empty()) {
        *out++ = ',';
        out = PutText(out, last);
    }
    *out++ = '\n';
    return RowFrom(first, out);
}

std::string CompanionHeader(const NominalOrbit& orbit) {
    std::string header = "ObjID,H,d2,code";
    for (std::int32_t p = 7; p <= orbit.n; ++p) {
        const std::string& name = orbit.extraName[static_cast<std::size_t>(p)];
        const std::int32_t number = orbit.extraNumber[static_cast<std::size_t>(p)];
        // A name wins over a number, and a number of 0 or less counts as not listed. Each
        // parameter gets exactly one column, in the order in which CompanionRow writes the values.
        header += !name.empty() ? "," + name : number > 0 ? ",A" + std::to_string(number) : ",param" + std::to_string(p);
    }
    return header;
}

std::string_view CompanionRow(std::string& buffer, std::string_view objId, std::string_view hText,
                              const NominalOrbit& orbit, const CloneValues& clone, const ParamVector& d,
                              std::span<const Real> weights) {
    // The difference is taken only above 6: a negative one cast to size_t would ask for an
    // enormous buffer.
    const std::size_t extras = orbit.n > 6 ? static_cast<std::size_t>(orbit.n - 6) : 0;
    // The 7 is the comma before the code and its six digits. For an ObjID of 8 characters, an H of
    // 4, n = 7 and two weights the room is 8 + 1 + 4 + 25 + 7 + 3 * 25 + 1 = 121 bytes.
    char* const first = RowRoom(buffer, objId.size() + 1 + hText.size() + kFieldBytes + 7 +
                                            (extras + weights.size()) * kFieldBytes + 1);
    char* out = PutText(first, objId);
    *out++ = ',';
    out = PutText(out, hText);
    *out++ = ',';
    out = PutShortest(out, clone.d2);
    *out++ = ',';
    // The code as the clone file writes it: six digits, leading zeros.
    std::int32_t code = clone.code;
    // The digits are filled from the right while out stays at the first: 1203 gives 3, 0, 2, 1, 0,
    // 0 and so reads "001203". A negative code or one above six digits would not come out right.
    for (int place = 5; place >= 0; --place) {
        out[place] = static_cast<char>('0' + code % 10);
        code /= 10;
    }
    out += 6;
    for (std::int32_t p = 7; p <= orbit.n; ++p) {
        *out++ = ',';
        out = PutShortest(out, orbit.extraNominal[static_cast<std::size_t>(p)] + d(p));
    }
    for (const Real w : weights) {
        *out++ = ',';
        out = PutShortest(out, w);
    }
    *out++ = '\n';
    return RowFrom(first, out);
}

namespace {

// A write of file name that failed with error: "Cannot write NAME: reason";
// none for error 0.
[[nodiscard]] Result<> WriteFailure(const std::string& name, int error) {
    // Error 0 becomes an empty failure, which is how success is told here, so the result of a
    // write can be passed in untested.
    return {{}, error == 0 ? std::string() : CannotText("write", name, ErrorText(error))};
}

// Opens one table and writes its header line.
[[nodiscard]] Result<> OpenTable(TableFile& table, std::string name, std::string_view header) {
    // The name is stored before the open, since the message of a failed open is built from it.
    table.name = std::move(name);
    int error = OpenOutput(table.name, table.output);
    if (error == 0) {
        // Set only once the open has succeeded: a writer.file that is not null is the mark of an
        // open table for the functions below.
        table.writer.file = &table.output.file;
        table.writer.block.reserve(kBlockBytes);
        error = BlockAppend(table.writer, std::string(header) + "\n");
    }
    return WriteFailure(table.name, error);
}

// Appends one row to a table.
[[nodiscard]] Result<> AppendRow(TableFile& table, std::string_view row) {
    return WriteFailure(table.name, BlockAppend(table.writer, row));
}

}  // namespace

bool CompanionAlways(const Tables& tables) {
    return tables.sigmaWeights || tables.lovColumns || tables.widenColumns;
}

std::array<TableFile*, 5> TableList(Tables& tables) {
    return {&tables.cart, &tables.com, &tables.kep, &tables.phys, &tables.companion};
}

Result<> KepHolds(const KeplerianSet& elements, std::int64_t k) {
    // Both comparisons are false for a NaN, so an eccentricity that is not a number is refused as
    // well.
    const bool eccentricity = elements.e >= 0.0L && elements.e < 1.0L;
    if (eccentricity && elements.a > 0.0L) {
        return {};
    }
    Result<> holds;
    // The eccentricity is blamed first, even when a is bad too: e = 1.2 with a = -3 for clone 4
    // gives "clone 4 is not an ellipse (e = 1.2)".
    holds.failure = "clone " + std::to_string(k) + " is not an ellipse (" + (eccentricity ? "a = " : "e = ");
    AppendShortest(holds.failure, eccentricity ? elements.a : elements.e);
    holds.failure += "); the KEP table holds ellipses only: use --format com";
    return holds;
}

Result<> OpenTables(Tables& tables, const std::string& name, const OutputFormats& formats,
                    const NominalOrbit& orbit) {
    TablesForOrbit(tables, ObjectIdPrefix(name), orbit);
    // Each step below runs only while this failure is empty, so the first failure ends the opening
    // and is the one returned.
    Result<> opened;
    if (formats.cart) {
        opened = OpenTable(tables.cart, name + ".cart.csv", kCartHeader);
    }
    if (opened.failure.empty() && formats.com) {
        opened = OpenTable(tables.com, name + ".com.csv", kComHeader);
    }
    if (opened.failure.empty() && formats.kep) {
        opened = OpenTable(tables.kep, name + ".kep.csv", kKepHeader);
    }
    // The krn format does not count here: alone it brings neither the physical table nor, without
    // weights to carry, the companion.
    const bool orbitTables = formats.cart || formats.com || formats.kep;
    if (opened.failure.empty() && orbitTables) {
        opened = OpenTable(tables.phys, name + ".phys.csv", kPhysHeader);
    }
    // withCompanion set to false overrides CompanionAlways as well.
    if (opened.failure.empty() && tables.withCompanion && (orbitTables || CompanionAlways(tables))) {
        opened = OpenCompanion(tables, name + ".clones.csv", orbit);
    }
    return opened;
}

Result<> OpenCompanion(Tables& tables, const std::string& path, const NominalOrbit& orbit) {
    // The flags are tested in the same order as in AppendTableRows, which keeps header and rows in
    // step if more than one is set. The shared texts are not set here, so TablesForOrbit must be
    // called before rows are appended.
    return OpenTable(tables.companion, path,
                     CompanionHeader(orbit) + (tables.sigmaWeights   ? ",w_mean,w_cov"
                                               : tables.lovColumns   ? ",sigma_lov,weight"
                                               : tables.widenColumns ? ",weight,widen"
                                                                     : ""));
}

void TablesForOrbit(Tables& tables, std::string idPrefix, const NominalOrbit& orbit) {
    tables.idPrefix = std::move(idPrefix);
    tables.epochMjd = orbit.epoch - kMjdZero;
    // AppendShortest adds to what is there, so without the clearing a second orbit's text would be
    // joined to the first's.
    tables.epochText.clear();
    AppendShortest(tables.epochText, tables.epochMjd);
    tables.hText.clear();
    AppendShortest(tables.hText, orbit.H);
}

ElementForms ElementFormsFor(const OutputFormats& formats) {
    // The Cartesian table does without the Keplerian elements: its states come from
    // clone.equinoctial or from clone.fit.
    return formats.krn || formats.com || formats.kep ? ElementForms::kWithKeplerian : ElementForms::kEquinoctial;
}

Result<> TablesHold(Tables& tables, std::int64_t k, const CloneValues& clone) {
    // AppendTableRows does not test for an ellipse itself, so this must be asked before it, while
    // no row of the clone has gone to any table.
    if (tables.kep.writer.file != nullptr) {
        if (Result<> holds = KepHolds(clone.elements, k); !holds.failure.empty()) {
            // The reason is moved first and then read from tables.refusal; holds.failure must not
            // be used after the move.
            tables.refusal = std::move(holds.failure);
            return {{}, CannotText("write", tables.kep.name, tables.refusal)};
        }
    }
    return {};
}

Result<> AppendTableRows(Tables& tables, std::int64_t k, const NominalOrbit& orbit, const CloneValues& clone,
                         const ParamVector& d) {
    std::string& id = tables.id;
    id.assign(tables.idPrefix);
    char digits[24];
    // The 24 bytes are enough for any 64-bit number, which takes 20 characters at most. The prefix
    // "run1_" and k = 12 give "run1_12".
    id.append(digits, std::to_chars(digits, digits + sizeof digits, k).ptr);
    // One string serves all the tables in turn, so each row must be handed to AppendRow before the
    // next is formed over it.
    std::string& row = tables.row;
    Result<> appended;
    // An equinoctial fit's rows as they have always been computed; any
    // other fit's from its own elements, hyperbolas included.
    const bool equinoctial = orbit.set == ElementSet::kEquinoctial;
    if (tables.cart.writer.file != nullptr) {
        const StateVector s = equinoctial ? EquinoctialToState(clone.equinoctial, kSunGM)
                                          : StateOfElements(orbit.set, clone.fit, orbit.epoch, kSunGM);
        appended = AppendRow(tables.cart,
                             ElementsRow(row, id, "CART", {s.x, s.y, s.z, s.xdot, s.ydot, s.zdot}, tables.epochText));
    }
    if (appended.failure.empty() && tables.com.writer.file != nullptr) {
        CometarySet c;
        if (equinoctial) {
            c = KeplerianToCometary(clone.elements, tables.epochMjd, kSunGM);
        } else {
            c = CometaryOf(orbit.set, clone.fit, orbit.epoch, kSunGM);
            // CometaryOf was given the epoch before kMjdZero was taken off, so its time of
            // perihelion still needs the subtraction; the branch above passes epochMjd and needs
            // none.
            c.tPeri -= kMjdZero;
        }
        appended = AppendRow(tables.com,
                             ElementsRow(row, id, "COM", {c.q, c.e, c.i, c.node, c.argPeri, c.tPeri}, tables.epochText));
    }
    if (appended.failure.empty() && tables.kep.writer.file != nullptr) {
        // Read for every kind of fit, so clone.elements must be filled whenever this table is
        // open.
        const KeplerianSet& e = clone.elements;
        appended = AppendRow(tables.kep,
                             ElementsRow(row, id, "KEP",
                                         {e.a, e.e, e.i, Degrees0To360(e.node), Degrees0To360(e.omega), Degrees0To360(e.M)},
                                         tables.epochText));
    }
    if (appended.failure.empty() && tables.phys.writer.file != nullptr) {
        // This row is built by appending, so the string ends exactly at its newline and can be
        // passed whole, unlike the views of ElementsRow.
        row.assign(id);
        row += ',';
        row += tables.hText;
        row += '\n';
        appended = AppendRow(tables.phys, row);
    }
    if (appended.failure.empty() && tables.companion.writer.file != nullptr) {
        const SigmaWeights& w = tables.weights;
        const Real sigmaWeights[2] = {k == 0 ? w.meanCentre : w.other, k == 0 ? w.covCentre : w.other};
        const Real lovWeights[2] = {clone.sigmaLov, clone.weight};
        // The spans point at the local arrays and at clone, which outlive the call below. The
        // widened cloud passes only its weight, as its second column is added as text afterwards.
        const std::span<const Real> tail = tables.sigmaWeights   ? std::span<const Real>(sigmaWeights)
                                           : tables.lovColumns   ? std::span<const Real>(lovWeights)
                                           : tables.widenColumns ? std::span<const Real>(&clone.weight, 1)
                                                                 : std::span<const Real>();
        std::string_view formed = CompanionRow(row, id, tables.hText, orbit, clone, d, tail);
        if (tables.widenColumns) {
            // K after the weight, the same text in every row.
            const std::size_t size = formed.size() - 1;
            // Cuts off the newline and any bytes left by a longer earlier row, so that the last
            // column follows the weight directly. The appends may move the string's storage, which
            // is why formed is then taken afresh from row.
            row.resize(size);
            row += ',';
            row += tables.widenText;
            row += '\n';
            formed = row;
        }
        appended = AppendRow(tables.companion, formed);
    }
    return appended;
}

std::vector<TableFile*> OpenTableFiles(Tables& tables) {
    std::vector<TableFile*> open;
    for (TableFile* table : TableList(tables)) {
        if (table->writer.file != nullptr) {
            open.push_back(table);
        }
    }
    return open;
}

Result<> FlushTables(Tables& tables) {
    for (TableFile* table : OpenTableFiles(tables)) {
        // Stops at the first failure, so the blocks of the tables after it are not written by this
        // call.
        if (const int error = BlockFlush(table->writer); error != 0) {
            return WriteFailure(table->name, error);
        }
    }
    return {};
}

Result<> CommitTables(Tables& tables) {
    Result<> first;
    for (TableFile* table : OpenTableFiles(tables)) {
        // CommitOutput is given the output and not the writer, so FlushTables must have run
        // before, or rows still held in a block would be missing from the file.
        const int error = CommitOutput(table->output);
        // Cleared whether or not the commit succeeded, so the table no longer counts as open and
        // later flushes and commits pass it by.
        table->writer.file = nullptr;
        if (error != 0 && first.failure.empty()) {
            first = WriteFailure(table->name, error);
        }
    }
    return first;
}

void CloseTables(Tables& tables) {
    // Goes through the full list rather than OpenTableFiles, so it also reaches a table whose
    // commit failed and whose writer.file is already null.
    for (TableFile* table : TableList(tables)) {
        DiscardOutput(table->output);
        table->writer.file = nullptr;
    }
}
