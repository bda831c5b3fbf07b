// The clone file written in blocks of whole records, for runs without the
// dialog: one system write per block instead of twelve per record.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "clonefile/clone_file.hpp"
#include "common/real.hpp"
#include "system/files.hpp"

// The most bytes one write of a block holds.
constexpr std::size_t kBlockBytes = 65536;

// The texts waiting for the next write to one open clone file.
struct BlockWriter {
    TextFile* file = nullptr;  // the open clone file
    std::string block;         // whole texts, at most kBlockBytes in all
};

/*
 * BlockWriterFor: a writer for an open clone file, which must stay open
 * while the writer is used.
 *
 * Returned: an empty block with room for kBlockBytes reserved.
 */
BlockWriter BlockWriterFor(TextFile& file);

/*
 * BlockAppend: add a whole text (a line or a record) to the block.
 *
 * Given and returned: writer, its block
 * Returns: 0, or the error number of the write that failed.
 * Notes: when the text does not fit beside the block's texts, the block
 * is written first, so each write holds whole texts only.  A text longer
 * than kBlockBytes on its own (never a clone file's) is written alone, in
 * writes of at most kBlockBytes.
 */
int BlockAppend(BlockWriter& writer, std::string_view text);

// Writes what the block holds and empties it.  Returns 0, or the error
// number of the write that failed.
int BlockFlush(BlockWriter& writer);

// The epoch line's bytes: what WriteEpochLine writes.
std::string EpochLineText(Real epoch);

// A record's bytes: what WriteRecordTexts writes for texts, in one text.
std::string RecordText(const RecordTexts& texts);
