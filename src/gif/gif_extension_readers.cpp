// Reading the body of each kind of extension.
#include <cstring>

#include "gif/gif_extensions.h"
#include "gif/gif_load_budget.h"
#include "gif/gif_read_bytes.h"
#include "gif/gif_sub_image.h"

namespace {

// Data sub-blocks up to the zero-length one (or the end of the stream), one line each,
// cut at a zero byte.
void ReadTextSubBlocks(TStream& Stream, std::vector<std::string>& Lines, TGIFImage* Image) {
    Lines.clear();
    uint8_t size = 0;
    char block[255];
    while (ReadByte(Stream, size) && size != 0) {
        ChargeLoadBytes(Image, LineLoadBytes + size);
        ReadExactly(Stream, block, size);
        Lines.emplace_back(block, strnlen(block, size));
    }
}

void Skip(TStream& Stream, int Count) {
    if (Count > 0) Stream.Seek(Count, soCurrent);
}

} // namespace

void TGIFExtension::LoadFromStream(TStream& Stream) {
    uint8_t head[2];
    ReadExactly(Stream, head, 2);
    if (head[0] != 0x21) throw GIFException("Invalid extension introducer");
    if (head[1] != GetExtensionType())
        throw GIFException("Internal error: Extension Instance does not match Extension Label");
}

void TGIFGraphicControlExtension::LoadFromStream(TStream& Stream) {
    TGIFExtension::LoadFromStream(Stream);
    // A block cut short keeps the bytes that arrived over those it was made with.
    uint8_t record[6] = {ControlRecord.BlockSize,
                         ControlRecord.PackedFields,
                         static_cast<uint8_t>(ControlRecord.DelayTime),
                         static_cast<uint8_t>(ControlRecord.DelayTime >> 8),
                         ControlRecord.TransparentColorIndex,
                         ControlRecord.Terminator};
    const int64_t got = Stream.Read(record, sizeof(record));
    ControlRecord.BlockSize = record[0];
    ControlRecord.PackedFields = record[1];
    ControlRecord.DelayTime = GetWord(record + 2);
    ControlRecord.TransparentColorIndex = record[4];
    ControlRecord.Terminator = record[5];
    if (got < static_cast<int64_t>(sizeof(record)))
        Warning(gsWarning, "Premature end of data");
    else if (GetTransparent() && OwnerFrame != nullptr)
        OwnerFrame->HasTransparency = true;
}

void TGIFTextExtension::LoadFromStream(TStream& Stream) {
    TGIFExtension::LoadFromStream(Stream);
    uint8_t record[13];
    ReadExactly(Stream, record, sizeof(record));
    PlainTextExtension.BlockSize = record[0];
    PlainTextExtension.Left = GetWord(record + 1);
    PlainTextExtension.Top = GetWord(record + 3);
    PlainTextExtension.Width = GetWord(record + 5);
    PlainTextExtension.Height = GetWord(record + 7);
    PlainTextExtension.CellWidth = record[9];
    PlainTextExtension.CellHeight = record[10];
    PlainTextExtension.TextFGColorIndex = record[11];
    PlainTextExtension.TextBGColorIndex = record[12];
    ReadTextSubBlocks(Stream, Text, OwnerImage);
}

void TGIFCommentExtension::LoadFromStream(TStream& Stream) {
    TGIFExtension::LoadFromStream(Stream);
    ReadTextSubBlocks(Stream, Text, OwnerImage);
}

void TGIFApplicationExtension::LoadFromStream(TStream& Stream) {
    TGIFExtension::LoadFromStream(Stream);
    uint8_t size = 0;
    // The identifier block's size is a fixed part of the extension like the two bytes
    // before it.
    if (!ReadByte(Stream, size)) throw GIFException("Premature end of data");
    uint8_t identifier[11] = {};
    if (size == 10) {
        // The 10 bytes and the one after them make the identifier; that byte is read
        // again as the first of the data.
        if (Stream.Read(identifier, 11) == 11) Stream.Seek(-1, soCurrent);
    } else if (size < 10) {
        throw GIFException("Unsupported Application Extension block size");
    } else {
        ReadExactly(Stream, identifier, 11);
        Skip(Stream, size - 11);
    }
    std::memcpy(AppIdent.Identifier, identifier, 8);
    std::memcpy(AppIdent.Authentication, identifier + 8, 3);
    LoadData(Stream);
}

void TGIFUnknownAppExtension::LoadData(TStream& Stream) {
    Blocks.clear();
    uint8_t size = 0;
    while (ReadByte(Stream, size) && size != 0) {
        ChargeLoadBytes(OwnerImage, LineLoadBytes + size);
        auto block = std::make_unique<TGIFBlock>();
        block->Size = size;
        block->Data.resize(size);
        ReadExactly(Stream, block->Data.data(), size);
        Blocks.push_back(std::move(block));
    }
}

// The end of the stream inside the sub-blocks ends them, as the zero-length block would:
// what was read of the loop count and buffering size is kept.
void TGIFAppExtNSLoop::LoadData(TStream& Stream) {
    uint8_t size = 0, id = 0;
    while (ReadByte(Stream, size) && size != 0 && ReadByte(Stream, id)) {
        uint8_t value[4];
        switch (id & 7) {
        case 1:
            if (size < 3) throw GIFException("Invalid GIF data");
            ReadExactly(Stream, value, 2);
            LoopCount = GetWord(value);
            Skip(Stream, size - 3);
            break;
        case 2:
            if (size < 5) throw GIFException("Invalid GIF data");
            ReadExactly(Stream, value, 4);
            BufferingSize = GetLong(value);
            Skip(Stream, size - 5);
            break;
        default:
            Skip(Stream, size - 1);
            break;
        }
    }
}
