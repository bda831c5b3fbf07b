// Writing the scratch files: no link followed, a file another run holds
// waited for, each block line copied from column 7 on.
#include "orbitfile/scratch_files.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/control_bytes.hpp"
#include "common/failure_text.hpp"
#include "orbitfile/number_parsing.hpp"
#include "system/files.hpp"

namespace {

constexpr std::string_view kCovarName = "COVAR.DAT";
constexpr std::string_view kNormalName = "NORMAL.DAT";
// How long a scratch file that another run holds is waited for.
constexpr std::int64_t kScratchWaitMs = 10000;

// A block line's data starts in column 7.
constexpr std::int32_t kBlockDataColumn = 7;

// Substring length meaning "to the end of the line".
constexpr std::int32_t kToEnd = 2147483647;

// "Cannot write NAME: reason".
std::string WriteFailure(std::string_view name, int error) {
    return CannotText("write", name, ErrorText(error));
}

/*
 * CopyBlock: copy orbit-file lines, from column 7 on, to a scratch file
 * open for writing, each followed by CR LF.
 *
 * Given:   scratch  the scratch file
 *          block    the lines to copy
 * Returns: 0, or the errno of the first write that failed (the copy
 *          stops there).
 */
[[nodiscard]] int CopyBlock(TextFile& scratch, std::span<const std::string> block) {
    for (const std::string& line : block) {
        if (const int error = WriteText(scratch, Substring(line, kBlockDataColumn, kToEnd));
            error != 0) {
            return error;
        }
        if (const int error = WriteLineEnd(scratch); error != 0) {
            return error;
        }
    }
    return 0;
}

}  // namespace

std::string ScratchBytes(std::span<const std::string> block) {
    std::string bytes;
    for (const std::string& line : block) {
        bytes += Substring(line, kBlockDataColumn, kToEnd);
        bytes += kFileLineEnd;
    }
    return bytes;
}

Result<> WriteScratchFiles(const MatrixBlocks& blocks) {
    Result<> written;
    // 1. Neither scratch file is ever written through a symbolic link (in a
    //    folder that others can write to, a link would let them have this
    //    run overwrite a file of their choice).  Both names are checked
    //    before either file is created or cut, so a refused run leaves both
    //    as they were; each open then refuses a link that appeared since.
    for (const std::string_view name : {kCovarName, kNormalName}) {
        if (IsSymbolicLink(name)) {
            written.failure = WriteFailure(name, kErrorSymbolicLink);
            return written;
        }
    }

    // 2. Create the scratch files; the orbit file stays open.  Another run
    //    in this folder holds them for a moment only, so a held one is
    //    waited for.  Every run takes COVAR.DAT before NORMAL.DAT, so two
    //    runs never wait for each other.
    OpenResult covar = OpenForWritingNoFollowWhenFree(kCovarName, kScratchWaitMs);
    if (covar.error != 0) {
        written.failure = WriteFailure(kCovarName, covar.error);
        return written;
    }
    OpenResult normal = OpenForWritingNoFollowWhenFree(kNormalName, kScratchWaitMs);
    if (normal.error != 0) {
        written.failure = WriteFailure(kNormalName, normal.error);
        return written;
    }

    // 3. Each block's lines from column 7 on.
    if (const int error = CopyBlock(covar.file, blocks.covariance); error != 0) {
        written.failure = WriteFailure(kCovarName, error);
        return written;
    }
    if (const int error = CopyBlock(normal.file, blocks.normal); error != 0) {
        written.failure = WriteFailure(kNormalName, error);
    }
    return written;
}
