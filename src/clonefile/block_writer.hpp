// The clone file written in blocks of whole records, for runs without the
// dialog: one system write per block instead of twelve per record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clonefile/clone_file.hpp"
#include "common/real.hpp"
#include "system/files.hpp"

// The most bytes one write of a block holds.
constexpr std::size_t kBlockBytes = 65536;

// The texts waiting for the next write to one open clone file.
struct BlockWriter {
    TextFile* file = nullptr;  // the open clone file, which outlives the writer
    std::string block;         // whole texts, at most kBlockBytes in all
    std::int64_t textsInBlock = 0;  // the whole texts the block holds
    std::int64_t textsWritten = 0;  // the whole texts the file holds: after a
                                    // failed write, those of its first
                                    // file->written bytes
    // True: a text that does not fit beside the block's texts is added
    // all the same (the block grows past kBlockBytes) and the owner writes
    // the block, so that several files are written at the same record.
    bool ownerFlushes = false;
};

/*
 * BlockAppend: add a whole text (a line) to the block.
 *
 * Given and returned: writer, its block
 * Returns: 0, or the error number of the write that failed.
 * Notes: when the text does not fit beside the block's texts, the block
 * is written first, so each write holds whole texts only.  A text must
 * fit a block on its own, as every line and record of a clone file does.
 */
[[nodiscard]] int BlockAppend(BlockWriter& writer, std::string_view text);

// BlockAppend for a record: its bytes (RecordBytes, the pieces in the
// order WriteRecordTexts writes them) as one whole text.
[[nodiscard]] int BlockAppendRecord(BlockWriter& writer, const RecordTexts& texts);

// Writes what the block holds and empties it.  Returns 0, or the error
// number of the write that failed.
[[nodiscard]] int BlockFlush(BlockWriter& writer);

// The epoch line's bytes: what WriteEpochLine writes.
std::string EpochLineText(Real epoch);
