// Reading a GIF file into a document: the header, the frame list and the trailer.
#include <algorithm>

#include "gif/gif_image.h"
#include "gif/gif_load_budget.h"
#include "gif/gif_read_bytes.h"
#include "platform/graphics/picture.h"
#include "platform/imaging/decode_limits.h"

namespace {

// GIF pictures can be held and loaded by extension like the platform's own kinds.
[[maybe_unused]] const bool GIFImageRegistered = [] {
    TPicture::RegisterFileFormat(".gif", [] { return std::unique_ptr<TGraphic>(new TGIFImage()); });
    return true;
}();

// "GIF" in the first three bytes, letter case aside; a zero byte ends the text early.
bool IsGIFSignature(const uint8_t* Bytes) {
    for (int i = 0; i < 3; ++i) {
        uint8_t c = Bytes[i];
        if (c == 0) return false;
        if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
        if (c != "GIF"[i]) return false;
    }
    return true;
}

// The next byte that is not zero; false at the end of the stream.
bool ReadNonZeroByte(TStream& Stream, uint8_t& Value) {
    while (ReadByte(Stream, Value))
        if (Value != 0) return true;
    return false;
}

} // namespace

void TGIFItem::LoadFromFile(const std::string& FileName) {
    TFileStream stream(FileName, fmOpenRead);
    LoadFromStream(stream);
}

void TGIFColorMap::LoadFromStream(TStream& Stream, int Count) {
    Clear();
    Count = std::clamp(Count, 0, 256);
    SetCapacity(Count);
    uint8_t triples[256 * 3];
    ReadExactly(Stream, triples, 3 * Count);
    for (int i = 0; i < Count; ++i)
        Entries[static_cast<size_t>(i)] =
            TGIFColor{triples[3 * i], triples[3 * i + 1], triples[3 * i + 2]};
    EntryCount = Count;
    Changed();
}

void TGIFHeader::LoadFromStream(TStream& Stream) {
    const int64_t start = Stream.GetPosition();
    uint8_t signature[6];
    ReadExactly(Stream, signature, 6);
    if (!IsGIFSignature(signature)) {
        // A stream may carry 4 bytes of its own before the file.
        Stream.SetPosition(start + 4);
        ReadExactly(Stream, signature, 6);
        if (!IsGIFSignature(signature)) throw GIFException("Invalid GIF signature");
    }
    uint8_t descriptor[7];
    ReadExactly(Stream, descriptor, 7);
    ScreenDescriptor.ScreenWidth = GetWord(descriptor);
    ScreenDescriptor.ScreenHeight = GetWord(descriptor + 2);
    ScreenDescriptor.PackedFields = descriptor[4];
    ScreenDescriptor.BackgroundColorIndex = descriptor[5];
    ScreenDescriptor.AspectRatio = descriptor[6];
    // The picture is drawn into a bitmap of the logical screen's size, which counts with
    // what the frames make.
    if (ScreenDescriptor.ScreenWidth > 0 && ScreenDescriptor.ScreenHeight > 0) {
        CheckDecodeSize("GIF", ScreenDescriptor.ScreenWidth, ScreenDescriptor.ScreenHeight, 8);
        ChargeLoadBytes(OwnerImage,
                        int64_t{ScreenDescriptor.ScreenWidth} * ScreenDescriptor.ScreenHeight);
    }
    if ((ScreenDescriptor.PackedFields & 0x80) != 0)
        GlobalColorMap->LoadFromStream(Stream, 2 << (ScreenDescriptor.PackedFields & 7));
    else
        GlobalColorMap->Clear();
}

void TGIFTrailer::LoadFromStream(TStream& Stream) {
    uint8_t trailer = 0;
    if (ReadByte(Stream, trailer) && trailer != 0x3B) Warning(gsWarning, "Invalid Image trailer");
}

void TGIFImageList::LoadFromStream(TStream& Stream, TPersistent* Parent) {
    auto* image = dynamic_cast<TGIFImage*>(Parent);
    if (image == nullptr) image = OwnerImage;
    uint8_t block = 0;
    if (!ReadNonZeroByte(Stream, block)) return;
    while (block != 0x3B) {
        Stream.Seek(-1, soCurrent);
        if (block != 0x21 && block != 0x2C) {
            Warning(gsWarning, "Unknown GIF block type");
            Stream.Seek(-1, soCurrent);
            return;
        }
        ChargeLoadBytes(image, FrameLoadBytes);
        auto frame = std::make_unique<TGIFSubImage>(image);
        frame->LoadFromStream(Stream);
        Add(std::move(frame));
        if (image != nullptr) {
            const int64_t size = std::max<int64_t>(1, Stream.GetSize());
            const int64_t position = std::clamp<int64_t>(Stream.GetPosition(), 0, size);
            image->Progress(psRunning, static_cast<int>((position * 200 + size) / (size * 2)),
                            "Loading...");
        }
        if (!ReadNonZeroByte(Stream, block)) return;
    }
    Stream.Seek(-1, soCurrent);
}

void TGIFImage::LoadFromStream(TStream& Stream) {
    Progress(psStarting, 0, "Loading...");
    Clear();
    LoadBytes = 0;
    const int64_t start = Stream.GetPosition();
    try {
        // The file is read from memory, where reading a byte costs no system call; the
        // stream is left where the reading stopped, as if it had been read directly.
        const int64_t size = std::max<int64_t>(0, Stream.GetSize() - start);
        if (size > MaxDecodeBytes()) throw EPictureTooLarge("Picture file is too large to load");
        TMemoryStream memory;
        memory.SetSize(size);
        Stream.ReadBuffer(memory.Memory(), size);
        memory.SetPosition(0);

        Header->LoadFromStream(memory);
        Frames->LoadFromStream(memory, this);
        TGIFTrailer trailer(this);
        trailer.LoadFromStream(memory);
        Stream.SetPosition(start + std::min(memory.GetPosition(), size));
    } catch (...) {
        Stream.SetPosition(start);
        Progress(psEnding, 0, "Loading...");
        throw;
    }
    Progress(psEnding, 100, "Loading...");
    Changed();
}
