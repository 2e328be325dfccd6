// Reading one frame: its extensions, its image descriptor and colour table, and the
// decoding of its image data.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gif/gif_drawing_defaults.h"
#include "gif/gif_extension_class.h"
#include "gif/gif_image.h"
#include "gif/gif_load_budget.h"
#include "gif/gif_read_bytes.h"
#include "gif/lzw/lzw_decoder.h"
#include "platform/classes/format.h"
#include "platform/imaging/decode_limits.h"

namespace {

constexpr int MaxMinCodeSize = 11;

// No code stands for more than 4097 values, and a code of w bits for no more than 2^w + 1:
// 12-bit codes give the most, 342 values a bit, 2731 a byte. A frame beyond that times the
// bytes left in the file cannot be more than a little data and a large empty area.
constexpr int64_t MostLZWRatio = 2732;
// A frame this small is allowed whatever data follows it: a cut file shows what it holds.
constexpr int64_t SmallFramePixels = int64_t{1} << 20;

// Before the frame's pixels are allocated: refuses a frame the rest of the file cannot
// fill, and holds the pixels against the decoding limit, alone and with all that was read
// before them.
void ReserveFrameBytes(TGIFImage* Image, int64_t Width, int64_t Height, int64_t BytesLeft) {
    const int64_t bytes = Width * Height;
    if (bytes > SmallFramePixels && bytes / MostLZWRatio > BytesLeft)
        throw EInvalidGraphic(Format("Invalid GIF picture: the file is too short for a frame of "
                                     "%lld x %lld pixels",
                                     static_cast<long long>(Width),
                                     static_cast<long long>(Height)));
    if (bytes > MaxDecodeBytes())
        throw EPictureTooLarge(Format("GIF picture frame of %lld x %lld pixels is too large to "
                                      "load",
                                      static_cast<long long>(Width),
                                      static_cast<long long>(Height)));
    ChargeLoadBytes(Image, bytes);
}

} // namespace

void TGIFExtensionList::LoadFromStream(TStream& Stream, TPersistent* Parent) {
    auto* frame = dynamic_cast<TGIFSubImage*>(Parent);
    uint8_t introducer = 0;
    if (!ReadByte(Stream, introducer)) return;
    while (introducer != 0x2C && introducer != 0x3B) {
        if (introducer != 0x21) {
            Warning(gsWarning, "Invalid extension introducer");
            break;
        }
        const TGIFExtensionClass kind = TGIFExtension::FindExtension(Stream);
        if (kind == nullptr) throw GIFException("Unknown extension type");
        Stream.Seek(-1, soCurrent);
        ChargeLoadBytes(OwnerImage, ExtensionLoadBytes);
        std::unique_ptr<TGIFExtension> extension = kind->Create(frame);
        extension->LoadFromStream(Stream);
        Add(std::move(extension));
        if (!ReadByte(Stream, introducer)) return;
    }
    Stream.Seek(-1, soCurrent);
}

void TGIFSubImage::LoadFromStream(TStream& Stream) {
    Clear();
    ExtensionList->LoadFromStream(Stream, this);

    uint8_t next = 0;
    if (!ReadByte(Stream, next)) return;
    Stream.Seek(-1, soCurrent);
    if (next == 0x3B || next == 0) return; // a frame of extensions only

    uint8_t descriptor[10];
    ReadExactly(Stream, descriptor, 10);
    Descriptor.Separator = descriptor[0];
    Descriptor.Left = GetWord(descriptor + 1);
    Descriptor.Top = GetWord(descriptor + 3);
    Descriptor.Width = GetWord(descriptor + 5);
    Descriptor.Height = GetWord(descriptor + 7);
    Descriptor.PackedFields = descriptor[9];
    if (Descriptor.Width == 0 || Descriptor.Height == 0) {
        if (OwnerImage != nullptr) {
            Descriptor.Width = static_cast<uint16_t>(OwnerImage->GetWidth());
            Descriptor.Height = static_cast<uint16_t>(OwnerImage->GetHeight());
        }
        Warning(gsWarning, "Image exceeds Logical Screen size");
    }
    if ((Descriptor.PackedFields & 0x80) != 0)
        LocalColorMap->LoadFromStream(Stream, 2 << (Descriptor.PackedFields & 7));

    ReserveFrameBytes(OwnerImage, Descriptor.Width, Descriptor.Height,
                      std::max<int64_t>(0, Stream.GetSize() - Stream.GetPosition()));
    Decompress(Stream);
    if (GIFImageRenderOnLoad) GetBitmap();
}

void TGIFSubImage::Decompress(TStream& Stream) {
    NewImage();
    const uint8_t fill = HasTransparency && ControlExtension != nullptr
                             ? ControlExtension->GetTransparentColorIndex()
                             : 0;
    if (fill != 0 && !IndexData.empty()) std::memset(IndexData.data(), fill, IndexData.size());

    uint8_t minCodeSize = 0;
    if (!ReadByte(Stream, minCodeSize)) return;
    // A code size beyond 11 leaves no room for the string table: the data cannot be
    // decoded. Like other damaged data it leaves the pixels as they are, and the frames
    // after it are still read.
    const bool decodable = minCodeSize <= MaxMinCodeSize;
    if (!decodable) Warning(gsWarning, "Invalid LZW code size");

    TLZWDecoder decoder(Stream, decodable ? minCodeSize : 0,
                        [this](const std::string& Message) { Warning(gsWarning, Message); });
    if (!decodable) {
        decoder.SkipToTerminator();
        return;
    }
    const int width = Descriptor.Width, height = Descriptor.Height;
    try {
        if (IndexDataSize == 0) {
            // No pixels to fill.
        } else if (!GetInterlaced()) {
            decoder.FillFrame(IndexData.data(), static_cast<int>(IndexDataSize));
        } else {
            // Decoded in the order of the passes into pixels of their own, then each row
            // to its place: rows 0, 8, 16, ...; then 4, 12, ...; 2, 6, ...; 1, 3, 5, ...
            std::vector<uint8_t> passes(IndexData.size(), fill);
            decoder.FillFrame(passes.data(), static_cast<int>(IndexDataSize));
            int row = 0, step = 8, pass = 1;
            for (int done = 0; done < height; ++done) {
                std::memcpy(IndexData.data() + static_cast<size_t>(row) * width,
                            passes.data() + static_cast<size_t>(done) * width,
                            static_cast<size_t>(width));
                if (done + 1 == height) break;
                row += step;
                while (row >= height) {
                    if (pass > 1) step /= 2;
                    ++pass;
                    row = step / 2;
                }
            }
        }
    } catch (...) {
        // The code after the pixels is read whatever happened; only the first failure
        // is reported.
        try {
            decoder.NextIndex();
        } catch (const Exception&) {
        }
        throw;
    }
    // The code after the last pixel: in a sound file the end code. A frame whose pixels
    // are complete is not failed by what follows them, and whatever data remains is
    // passed over, so that the next block is read where it starts.
    try {
        decoder.NextIndex();
    } catch (const Exception&) {
    }
    decoder.SkipToTerminator();
}
