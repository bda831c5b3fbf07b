// The records of an orbit file, one at a time.
#include "orbitfile/record_stream.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/failure_text.hpp"
#include "orbitfile/json_numbers.hpp"
#include "orbitfile/orbit_layout.hpp"
#include "orbitfile/orbit_lines.hpp"
#include "orbitfile/orbit_file.hpp"

namespace {

// True for a line of Ctrl+Z bytes alone: the end-of-text mark some
// systems put after a file's last line.  It is passed over; the lines
// after it are read all the same.
bool IsEndOfTextMark(const std::string& line) {
    return !line.empty() && line.find_first_not_of('\x1a') == std::string::npos;
}

// The next line of the file, or false at its end (or a read that failed).
// A line longer than a record may be is cut to kRecordByteLimit + 1 bytes
// (so that it overflows the record) and the rest of it passed over.
bool ReadNext(OrbitRecords& records, std::string& line) {
    for (;;) {
        if (records.ended) {
            return false;
        }
        bool whole = true;
        if (ReadLinePart(records.file, line, kRecordByteLimit + 1, whole) != 0) {
            records.ended = true;
            return false;
        }
        std::string rest;
        while (!whole) {
            if (ReadLinePart(records.file, rest, kRecordByteLimit, whole) != 0) {
                break;
            }
        }
        if (!IsEndOfTextMark(line)) {
            return true;
        }
    }
}

}  // namespace

Result<OrbitRecords> OpenOrbitRecords(std::string_view path) {
    Result<OrbitRecords> open;
    OrbitRecords& records = open.value;
    OpenResult opened = OpenForReading(path);
    if (opened.error != 0) {
        open.failure = CannotText("read", path, ErrorText(opened.error));
        return open;
    }
    records.file = std::move(opened.file);

    // The lines up to an END_OF_HEADER line or an element line (EQU, KEP), whichever
    // comes first: the header in the first case, the first record's first
    // lines in the second (and at the file's end).  A header longer than a
    // record may be is no header.
    std::vector<std::string> read;
    std::string line;
    while (read.size() < kRecordLineLimit && ReadNext(records, line)) {
        const bool headerEnd = IsHeaderEnd(line);
        const bool elements = IsElementLine(line);
        read.push_back(std::move(line));
        if (headerEnd) {
            records.header = std::move(read);
            return open;
        }
        if (elements) {
            break;
        }
    }
    records.carried = std::move(read);
    return open;
}

bool NextOrbitRecord(OrbitRecords& records, std::vector<std::string>& lines, bool& tooLong) {
    tooLong = false;
    if (records.yielded && records.carried.empty() && records.ended) {
        return false;
    }
    records.yielded = true;

    // 1. The header, then the lines read ahead.
    lines = records.header;
    std::size_t bytes = 0;
    bool elementsSeen = false;
    bool named = false;
    for (std::string& line : records.carried) {
        bytes += line.size();
        elementsSeen = elementsSeen || IsElementLine(line);
        named = named || NamesRecord(line);
        lines.push_back(std::move(line));
    }
    records.carried.clear();

    // 2. Further lines up to the next name line: one after an EQU line, or
    //    one after the record's own name line while it has no EQU line yet
    //    (that record then fails for want of its EQU line instead of
    //    merging into the next).
    std::string line;
    std::size_t count = lines.size();
    while (ReadNext(records, line)) {
        if ((elementsSeen && IsNameLine(line)) || (named && NamesRecord(line))) {
            records.carried.push_back(std::move(line));
            break;
        }
        named = named || NamesRecord(line);
        elementsSeen = elementsSeen || IsElementLine(line);
        ++count;
        if (count > kRecordLineLimit || bytes + line.size() > kRecordByteLimit) {
            tooLong = true;
            continue;
        }
        bytes += line.size();
        lines.push_back(std::move(line));
    }
    return true;
}

std::string RecordLinesDesignation(std::span<const std::string> lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (IsElementLine(lines[i])) {
            return RecordDesignation(lines, i);
        }
    }
    // No EQU line: the record's first name line past the header.
    std::size_t first = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (IsHeaderEnd(lines[i])) {
            first = i + 1;
        }
    }
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (NamesRecord(lines[i])) {
            return RecordDesignation(lines, i + 1);
        }
    }
    return std::string();
}

Result<OrbitRead> ReadNamedOrbitRecord(std::string_view path, std::string_view designation,
                                       bool scratch) {
    Result<OrbitRead> found;
    Result<OrbitRecords> open = OpenOrbitRecords(path);
    if (!open.failure.empty()) {
        found.failure = std::move(open.failure);
        return found;
    }
    OrbitRecords& records = open.value;
    // A JSON orbit file is one record, named as its object: read whole.
    if (OpensJsonObject(records.carried)) {
        Result<OrbitRead> read = ReadOrbitFile(path, scratch);
        if (read.failure.empty() && read.value.orbit.designation != designation) {
            found.failure = CannotText("read", path, "no record " + std::string(designation) + "; it holds " +
                                                         (read.value.orbit.designation.empty()
                                                              ? std::string("(a record without a name)")
                                                              : read.value.orbit.designation));
            return found;
        }
        return read;
    }
    // The records in order until one has the designation; the others'
    // designations kept for the message, the first 20 of them.
    constexpr std::size_t kNamesShown = 20;
    std::string held;
    std::size_t count = 0;
    std::vector<std::string> lines;
    bool tooLong = false;
    while (NextOrbitRecord(records, lines, tooLong)) {
        const std::string name = RecordLinesDesignation(lines);
        if (name == designation) {
            if (tooLong) {
                found.failure = CannotText("read", path, "record " + name + " is too long");
                return found;
            }
            if (std::none_of(lines.begin(), lines.end(),
                             [](const std::string& line) { return IsElementLine(line); })) {
                found.failure = CannotText("read", path, "record " + name + " has no EQU line");
                return found;
            }
            return ReadOrbitRecord(path, lines, scratch);
        }
        if (++count <= kNamesShown) {
            held += (count > 1 ? ", " : "") + (name.empty() ? std::string("(a record without a name)") : name);
        }
    }
    if (count > kNamesShown) {
        held += " and " + std::to_string(count - kNamesShown) + " more";
    }
    found.failure = CannotText("read", path, "no record " + std::string(designation) + "; it holds " + held);
    return found;
}
