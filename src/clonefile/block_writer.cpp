// The clone file in blocks of whole records.
#include "clonefile/block_writer.hpp"

#include <cassert>
#include <span>

#include "clonefile/number_formatting.hpp"
#include "common/control_bytes.hpp"
#include "system/files.hpp"

int BlockFlush(BlockWriter& writer) {
    if (writer.block.empty()) {
        return 0;
    }
    const int error = WriteText(*writer.file, writer.block);
    if (error == 0) {
        writer.textsWritten += writer.textsInBlock;
    }
    // Emptied after a failed write too: its texts are dropped and not counted, so calling again
    // returns 0 without retrying them.
    writer.block.clear();
    writer.textsInBlock = 0;
    return error;
}

namespace {

// Adds pieces that make one whole text, writing the block first when they
// do not fit beside it.
int AppendWhole(BlockWriter& writer, std::span<const std::string_view> pieces) {
    std::size_t size = 0;
    for (const std::string_view piece : pieces) {
        size += piece.size();
    }
    assert(size <= kBlockBytes);
    // With 65500 bytes waiting, a text of 36 still fits and one of 37 sends the block out first;
    // if that write fails, the new text is not added.
    if (!writer.ownerFlushes && writer.block.size() + size > kBlockBytes) {
        if (const int error = BlockFlush(writer); error != 0) {
            return error;
        }
    }
    for (const std::string_view piece : pieces) {
        writer.block += piece;
    }
    ++writer.textsInBlock;
    return 0;
}

}  // namespace

int BlockAppend(BlockWriter& writer, std::string_view text) {
    return AppendWhole(writer, {&text, 1});
}

int BlockAppendRecord(BlockWriter& writer, const RecordTexts& texts) {
    // This view points into texts, but its bytes are copied into the block before the return, so
    // texts can be reused at once.
    const std::string_view bytes = RecordBytes(texts);
    return AppendWhole(writer, {&bytes, 1});
}

std::string EpochLineText(Real epoch) {
    // Must match WriteEpochLine byte for byte, joined here so that the line counts as one text.
    std::string line = NumberText(-epoch);
    line += kFileLineEnd;
    return line;
}
