// The clone file in blocks of whole records.
#include "clonefile/block_writer.hpp"

#include "clonefile/number_formatting.hpp"
#include "common/control_bytes.hpp"
#include "system/files.hpp"

BlockWriter BlockWriterFor(TextFile& file) {
    BlockWriter writer;
    writer.file = &file;
    writer.block.reserve(kBlockBytes);
    return writer;
}

int BlockFlush(BlockWriter& writer) {
    if (writer.block.empty()) {
        return 0;
    }
    const int error = WriteText(*writer.file, writer.block);
    writer.block.clear();
    return error;
}

int BlockAppend(BlockWriter& writer, std::string_view text) {
    if (writer.block.size() + text.size() > kBlockBytes) {
        if (const int error = BlockFlush(writer); error != 0) {
            return error;
        }
    }
    // A text too long for any block goes out on its own.
    while (text.size() > kBlockBytes) {
        if (const int error = WriteText(*writer.file, text.substr(0, kBlockBytes));
            error != 0) {
            return error;
        }
        text.remove_prefix(kBlockBytes);
    }
    writer.block += text;
    return 0;
}

std::string EpochLineText(Real epoch) {
    std::string line = NumberText(-epoch);
    line += kFileLineEnd;
    return line;
}

std::string RecordText(const RecordTexts& texts) {
    std::string record;
    for (const std::string_view piece : PiecesOf(texts)) {
        record += piece;
    }
    return record;
}
