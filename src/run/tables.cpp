// The Cartesian, cometary and companion tables.
#include "run/tables.hpp"

#include <charconv>

#include "orbitfile/orbit_layout.hpp"

void AppendShortest(std::string& out, Real x) {
    char buffer[32];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(x));
    out.append(buffer, written.ptr);
}

std::string ObjectIdPrefix(std::string_view name) {
    const std::size_t cut = name.find_last_of(FolderSeparators());
    const std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
    return std::string(last) + "_";
}

void AppendCartRow(std::string& out, std::string_view objId, const StateVector& state,
                   std::string_view epochText) {
    out.append(objId);
    out.append(",CART");
    for (const Real x : {state.x, state.y, state.z, state.xdot, state.ydot, state.zdot}) {
        out += ',';
        AppendShortest(out, x);
    }
    out += ',';
    out.append(epochText);
    out += '\n';
}

void AppendComRow(std::string& out, std::string_view objId, const CometarySet& c) {
    out.append(objId);
    out.append(",COM");
    for (const Real x : {c.q, c.e, c.i, c.node, c.argPeri, c.tPeri}) {
        out += ',';
        AppendShortest(out, x);
    }
    out += '\n';
}

std::string CompanionHeader(const NominalOrbit& orbit) {
    std::string header = "ObjID,H,d2,code";
    for (std::int32_t p = 7; p <= orbit.n; ++p) {
        const std::int32_t number = orbit.extraNumber[static_cast<std::size_t>(p)];
        header += number > 0 ? ",A" + std::to_string(number) : ",param" + std::to_string(p);
    }
    return header;
}

void AppendCompanionRow(std::string& out, std::string_view objId, const NominalOrbit& orbit,
                        const CloneValues& clone, const ParamVector& d) {
    out.append(objId);
    out += ',';
    AppendShortest(out, orbit.H);
    out += ',';
    AppendShortest(out, clone.d2);
    out += ',';
    // The code as the clone file writes it: six digits, leading zeros.
    char digits[6];
    std::int32_t code = clone.code;
    for (int place = 5; place >= 0; --place) {
        digits[place] = static_cast<char>('0' + code % 10);
        code /= 10;
    }
    out.append(digits, sizeof digits);
    for (std::int32_t p = 7; p <= orbit.n; ++p) {
        out += ',';
        AppendShortest(out, orbit.extraNominal[static_cast<std::size_t>(p)] + d(p));
    }
    out += '\n';
}

namespace {

// Opens one table and writes its header line.
int OpenTable(TableFile& table, std::string name, std::string_view header, std::string& failed) {
    table.name = std::move(name);
    OpenResult opened = OpenForWriting(table.name);
    int error = opened.error;
    if (error == 0) {
        table.file = std::move(opened.file);
        table.writer.file = &table.file;
        table.writer.block.reserve(kBlockBytes);
        error = BlockAppend(table.writer, std::string(header) + "\n");
    }
    if (error != 0) {
        failed = table.name;
    }
    return error;
}

// Appends the row built in tables.row to one table.
int AppendRow(TableFile& table, const std::string& row, std::string& failed) {
    const int error = BlockAppend(table.writer, row);
    if (error != 0) {
        failed = table.name;
    }
    return error;
}

}  // namespace

int OpenTables(Tables& tables, const std::string& name, const OutputFormats& formats,
               const NominalOrbit& orbit, std::string& failed) {
    tables.idPrefix = ObjectIdPrefix(name);
    tables.epochMjd = orbit.epoch - kMjdZero;
    tables.epochText.clear();
    AppendShortest(tables.epochText, tables.epochMjd);
    int error = 0;
    if (formats.cart) {
        error = OpenTable(tables.cart, name + ".cart.csv", kCartHeader, failed);
    }
    if (error == 0 && formats.com) {
        error = OpenTable(tables.com, name + ".com.csv", kComHeader, failed);
    }
    if (error == 0 && (formats.cart || formats.com || tables.sigmaWeights)) {
        error = OpenTable(tables.companion, name + ".clones.csv",
                          CompanionHeader(orbit) + (tables.sigmaWeights ? ",w_mean,w_cov" : ""), failed);
    }
    return error;
}

int AppendTableRows(Tables& tables, std::int64_t k, const NominalOrbit& orbit, const CloneValues& clone,
                    const ParamVector& d, std::string& failed) {
    std::string& id = tables.id;
    id.assign(tables.idPrefix);
    char digits[24];
    id.append(digits, std::to_chars(digits, digits + sizeof digits, k).ptr);
    std::string& row = tables.row;
    int error = 0;
    if (tables.cart.writer.file != nullptr) {
        row.clear();
        AppendCartRow(row, id, KeplerianToState(clone.elements, kSunGM), tables.epochText);
        error = AppendRow(tables.cart, row, failed);
    }
    if (error == 0 && tables.com.writer.file != nullptr) {
        row.clear();
        AppendComRow(row, id, KeplerianToCometary(clone.elements, tables.epochMjd, kSunGM));
        error = AppendRow(tables.com, row, failed);
    }
    if (error == 0 && tables.companion.writer.file != nullptr) {
        row.clear();
        AppendCompanionRow(row, id, orbit, clone, d);
        if (tables.sigmaWeights) {
            const SigmaWeights& w = tables.weights;
            row.pop_back();  // the row's "\n"
            row += ',';
            AppendShortest(row, k == 0 ? w.meanCentre : w.other);
            row += ',';
            AppendShortest(row, k == 0 ? w.covCentre : w.other);
            row += '\n';
        }
        error = AppendRow(tables.companion, row, failed);
    }
    return error;
}

int FlushTables(Tables& tables, std::string& failed) {
    for (TableFile* table : {&tables.cart, &tables.com, &tables.companion}) {
        if (table->writer.file == nullptr) {
            continue;
        }
        if (const int error = BlockFlush(table->writer); error != 0) {
            failed = table->name;
            return error;
        }
    }
    return 0;
}

void CloseTables(Tables& tables) {
    for (TableFile* table : {&tables.cart, &tables.com, &tables.companion}) {
        CloseFile(table->file);
        table->writer.file = nullptr;
    }
}
