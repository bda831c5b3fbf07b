// The check of a clone file (CheckCloneFile) on arbitrary clone-file
// bytes against a fixed orbit, (433) Eros of tests/data; bytes after a
// NUL, when there is one, are the companion table NAME.clones.csv.
//
// What must hold (libFuzzer's -timeout catches a check that does not end):
//   1. A check that stops gives a failure and no table ("Cannot read
//      NAME: reason" or "orbclone: ..."); one that goes through, a table
//      of status 0 or 1.
//   2. A table's status is 1 exactly when a row FAILS; a table of status 0
//      shows no value that is not a number or infinite.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

#include "fuzz_support.hpp"
#include "run/check.hpp"
#include "system/platform.hpp"

// The console is not linked into the fuzz targets: RunCheck, which would
// write the table, is never called here.
void StandardOutputWrite(std::string_view) {
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = FuzzScratchDirectory() + "/clones.KRN";
    static const std::string companion = FuzzScratchDirectory() + "/clones.clones.csv";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\0');
    FuzzWriteFile(path, data, split == std::string_view::npos ? size : split);
    if (split == std::string_view::npos) {
        unlink(companion.c_str());
    } else {
        FuzzWriteFile(companion, data + split + 1, size - split - 1);
    }

    const Result<CheckFound> checked = CheckCloneFile(ORBCLONE_FUZZ_ORBIT, path);
    const std::string input = Printable(bytes.substr(0, 300));

    // 1. A failure or a table.
    if (!checked.failure.empty()) {
        FUZZ_CHECK(checked.value.table.empty(), input + " -> " + Printable(checked.failure));
        FUZZ_CHECK(checked.failure.starts_with("Cannot read ") || checked.failure.starts_with("orbclone: "),
                   input + " -> " + Printable(checked.failure));
        return 0;
    }
    const CheckFound& outcome = checked.value;
    FUZZ_CHECK(outcome.status == 0 || outcome.status == 1, input + ": status " + std::to_string(outcome.status));
    FUZZ_CHECK(outcome.table.starts_with("quantity"), input + " -> " + Printable(outcome.table));

    // 2. The status follows the rows.
    const bool fails = outcome.table.find("FAILS") != std::string::npos;
    FUZZ_CHECK(fails == (outcome.status == 1), input + " -> " + Printable(outcome.table));
    if (outcome.status == 0) {
        FUZZ_CHECK(outcome.table.find("nan") == std::string::npos && outcome.table.find("inf") == std::string::npos,
                   input + " -> " + Printable(outcome.table));
    }
    return 0;
}
