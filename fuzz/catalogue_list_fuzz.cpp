// A @LIST of catalogue mode on arbitrary bytes, run in process through
// RunCatalogueCommand:
//
//   orbclone --catalogue --seed 1 @SCRATCH/list SCRATCH/out 0
//
// The scratch folder, made once per process, holds (433) Eros of
// tests/data as 433.eq0, and is the current folder while a list runs, so
// that a line "433.eq0" names a real orbit file (COUNT 0 writes its
// nominal record alone, quickly) and a line "list" the list itself; the
// other lines name files that are not there and fail at once.  OUT is
// removed before each list.  Standard output and standard error are
// /dev/null while a list runs (each failed line is a message); the
// sanitizers report to the real standard error.
//
// What must hold (libFuzzer's -timeout catches a run that does not end):
//   1. The status is 0 or 1: no usage error, no crash.
//   2. OUT holds no .part file and no temporary .NAME.tmp; nothing is
//      written in the scratch folder beside OUT.
//   3. Each manifest OUT holds (manifest-1-of-1.json, or its interrupted
//      name) is JSON; status 0 leaves manifest-1-of-1.json.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "fuzz_support.hpp"
#include "run/catalogue.hpp"

namespace fs = std::filesystem;

namespace {

struct Scratch {
    std::string list;
    std::string out;
    int home = -1;         // the folder the fuzzer started in
    int output = -1;       // the real standard output
    int errorOutput = -1;  // the real standard error
    int nothing = -1;      // /dev/null
};

const Scratch& ScratchFolder() {
    static const Scratch scratch = [] {
        Scratch made;
        const std::string& dir = FuzzScratchDirectory();
        made.list = dir + "/list";
        made.out = dir + "/out";
        std::error_code error;
        fs::copy_file(ORBCLONE_FUZZ_ORBIT, dir + "/433.eq0", error);
        made.home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        made.output = fcntl(1, F_DUPFD_CLOEXEC, 3);
        made.errorOutput = fcntl(2, F_DUPFD_CLOEXEC, 3);
        made.nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (error || made.home < 0 || made.output < 0 || made.errorOutput < 0 || made.nothing < 0) {
            std::perror("no scratch folder for the lists");
            std::abort();
        }
        // A line may name standard input (/dev/stdin): it holds nothing.
        dup2(made.nothing, 0);
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(made.errorOutput)));
        return made;
    }();
    return scratch;
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Scratch& scratch = ScratchFolder();
    std::error_code error;
    fs::remove_all(scratch.out, error);
    FUZZ_CHECK(!error, "OUT not removed: " + error.message());
    FuzzWriteFile(scratch.list, data, size);
    const std::string input = Printable(std::string_view(reinterpret_cast<const char*>(data), size).substr(0, 300));

    const std::vector<std::string> args = {"--catalogue", "--seed", "1", "@" + scratch.list, scratch.out, "0"};
    FUZZ_CHECK(chdir(FuzzScratchDirectory().c_str()) == 0, "no chdir");
    dup2(scratch.nothing, 1);
    dup2(scratch.nothing, 2);
    const int status = RunCatalogueCommand(args);
    dup2(scratch.output, 1);
    dup2(scratch.errorOutput, 2);
    FUZZ_CHECK(fchdir(scratch.home) == 0, "no chdir back");

    // 1. The status.
    FUZZ_CHECK(status == 0 || status == 1, input + ": status " + std::to_string(status));

    // 2. No half-written file, nothing beside OUT.
    std::vector<fs::path> manifests;
    if (fs::is_directory(scratch.out)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(scratch.out)) {
            const std::string name = entry.path().filename().string();
            FUZZ_CHECK(!name.ends_with(".part"), input + " left " + Printable(name));
            FUZZ_CHECK(!(name.starts_with(".") && name.ends_with(".tmp")), input + " left " + Printable(name));
            if (name.starts_with("manifest-") && name.ends_with(".json")) {
                manifests.push_back(entry.path());
            }
        }
    }
    std::set<std::string> beside;
    for (const fs::directory_entry& entry : fs::directory_iterator(FuzzScratchDirectory())) {
        beside.insert(entry.path().filename().string());
    }
    for (const std::string& name : beside) {
        FUZZ_CHECK(name == "list" || name == "433.eq0" || name == "out",
                   input + " wrote " + Printable(name) + " beside OUT");
    }

    // 3. Every manifest is JSON; a run of status 0 leaves its manifest.
    for (const fs::path& manifest : manifests) {
        const std::string text = Slurp(manifest);
        FUZZ_CHECK(nlohmann::json::accept(text),
                   input + ": " + manifest.filename().string() + " is no JSON: " + Printable(text.substr(0, 2000)));
    }
    if (status == 0) {
        FUZZ_CHECK(fs::exists(scratch.out + "/manifest-1-of-1.json"), input + ": status 0 and no manifest");
    }
    return 0;
}
