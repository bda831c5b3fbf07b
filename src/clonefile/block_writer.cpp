// The clone file in blocks of whole records.
#include "clonefile/block_writer.hpp"


#include "clonefile/number_formatting.hpp"
#include "system/files.hpp"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

BlockWriter BlockWriterFor(int fileNumber) {
    BlockWriter writer;
    writer.fileNumber = fileNumber;
    writer.block.reserve(kBlockBytes);
    return writer;
}

int BlockFlush(BlockWriter& writer) {
    if (writer.block.empty()) {
        return 0;
    }
    const int error = WriteText(writer.fileNumber, writer.block);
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
        if (const int error = WriteText(writer.fileNumber, text.substr(0, kBlockBytes));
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
    line += kLineEnd;
    return line;
}

std::string RecordText(const RecordTexts& texts) {
    // The pieces and literals of WriteRecordTexts, in its order.
    std::string record;
    record.reserve(texts.hText.size() + texts.designation.size() + texts.firstLine.size() +
                   texts.secondLine.size() + texts.extraLine.size() + 24);
    record += "0  0  ";
    record += texts.hText;
    record += "0  ";
    record += texts.designation;
    record += kLineEnd;
    record += texts.firstLine;
    record += kLineEnd;
    record += texts.secondLine;
    record += "0  0";
    record += kLineEnd;
    record += texts.extraLine;
    record += kLineEnd;
    return record;
}
