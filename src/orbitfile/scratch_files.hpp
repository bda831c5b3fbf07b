// The scratch files COVAR.DAT and NORMAL.DAT: the two matrix blocks of
// the record read, each line from column 7 on.  Writing them is one step
// after the reader, whatever the layout.
#pragma once

#include <span>
#include <string>

#include "common/result.hpp"

// The two blocks of lines that go to the scratch files.
struct MatrixBlocks {
    std::span<const std::string> covariance;  // to COVAR.DAT
    std::span<const std::string> normal;      // to NORMAL.DAT
};

// The bytes a block's lines give a scratch file: each line from column 7
// on, followed by CR LF.
[[nodiscard]] std::string ScratchBytes(std::span<const std::string> block);

/*
 * WriteScratchFiles: create COVAR.DAT and NORMAL.DAT in the current
 * folder and write the two blocks' ScratchBytes into them; both are closed
 * on return.
 *
 * Given:   blocks  the block lines
 * Returns: success; "Cannot write NAME: reason" when a scratch file
 *          cannot be created or written, or is a symbolic link.
 * Notes:   neither file is read back: what another run in the same folder
 *          writes there at the same moment never reaches this one.
 */
[[nodiscard]] Result<> WriteScratchFiles(const MatrixBlocks& blocks);
