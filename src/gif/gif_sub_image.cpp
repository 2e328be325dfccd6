/*
 * Holds one frame of a document and moves it between forms. A frame is filled by assignment from a
 * bitmap or other graphic, sized and placed through the bounds setters, and written out with its
 * extensions, descriptor, local colour table and image data. Changing width or height through
 * DoSetBounds drops the cached bitmap and mask and reallocates the index data, so anything drawn
 * earlier must be rendered again. Bounds that reach past the owning document's logical screen grow
 * that screen. The active colour table is the local one when it has entries, else the document's
 * global one.
 */
#include "gif/gif_sub_image.h"

#include "gif/gif_bitmap_import.h"
#include "gif/gif_bytes.h"
#include "gif/gif_extensions.h"
#include "gif/gif_header.h"
#include "gif/gif_image.h"
#include "gif/lzw/lzw_encoder.h"
#include "platform/graphics/canvas.h"

TGIFSubImage::TGIFSubImage(TGIFImage* GIFImage)
    : TGIFItem(GIFImage), LocalColorMap(std::make_unique<TGIFLocalColorMap>(this)),
      ExtensionList(std::make_unique<TGIFExtensionList>(GIFImage)) {}

TGIFSubImage::~TGIFSubImage() {
    // This runs before the extension list is cleared, so the document's frame list no longer names
    // this frame while its parts go.
    if (OwnerImage != nullptr) OwnerImage->Frames->Remove(this);
    // The extensions still find their frame while they go.
    ExtensionList->Clear();
}

void TGIFSubImage::Assign(const TPersistent* Source) {
    if (Source == this) return;
    // A null source empties the frame rather than raising.
    if (Source == nullptr) {
        Clear();
        return;
    }
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(Source)) {
        ImportBitmap(*this, *bitmap);
        return;
    }
    if (const auto* graphic = dynamic_cast<const TGraphic*>(Source)) {
        TBitmap drawn;
        drawn.SetPixelFormat(pf24bit);
        drawn.SetSize(graphic->Width(), graphic->Height());
        // Drawing reads the graphic; the platform's drawing call just does not say so.
        drawn.Canvas().Draw(0, 0, const_cast<TGraphic*>(graphic));
        ImportBitmap(*this, drawn);
        return;
    }
    // Sources that are neither bitmaps nor graphics go to the base class.
    TGIFItem::Assign(Source);
}

TGIFVersion TGIFSubImage::GetVersion() const {
    // Version 89a is needed once the local table is marked sorted or the frame carries any
    // extension; otherwise 87a is enough.
    return LocalColorMap->SortedByUsage || ExtensionList->GetCount() > 0 ? gv89a : gv87a;
}

void TGIFSubImage::Clear() {
    ExtensionList->Clear();
    LocalColorMap->Clear();
    FreeImage();
    // Height goes to 0 first, so the resize path in DoSetBounds frees the bitmap and mask at once
    // and allocates no data; the width step then leaves a 0 x 0 frame.
    SetBounds(4, 0);
    SetBounds(3, 0);
    HasTransparency = false;
    ControlExtension = nullptr;
    FreeBitmap();
    FreeMask();
    SetPalette(nullptr);
}

uint16_t TGIFSubImage::GetBounds(int Index) const {
    switch (Index) {
    case 1:
        return Descriptor.Left;
    case 2:
        return Descriptor.Top;
    case 3:
        return Descriptor.Width;
    case 4:
        return Descriptor.Height;
    default:
        return 0;
    }
}

void TGIFSubImage::SetBounds(int Index, uint16_t Value) {
    uint16_t left = Descriptor.Left, top = Descriptor.Top;
    uint16_t width = Descriptor.Width, height = Descriptor.Height;
    switch (Index) {
    case 1:
        left = Value;
        break;
    case 2:
        top = Value;
        break;
    case 3:
        width = Value;
        break;
    case 4:
        height = Value;
        break;
    default:
        return;
    }
    DoSetBounds(left, top, width, height);
}

void TGIFSubImage::DoSetBounds(uint16_t ALeft, uint16_t ATop, uint16_t AWidth, uint16_t AHeight) {
    // Only a change of width or height counts as a resize; moving the frame keeps its pixels and
    // cached bitmap.
    const bool resized = AWidth != Descriptor.Width || AHeight != Descriptor.Height;
    Descriptor.Left = ALeft;
    Descriptor.Top = ATop;
    Descriptor.Width = AWidth;
    Descriptor.Height = AHeight;
    if (resized) {
        FreeBitmap();
        FreeMask();
        // Fresh index data is all zeros, so the pixels of a resized frame are lost, not scaled.
        NewImage();
    }

    if (OwnerImage == nullptr) return;
    TLogicalScreenDescriptor& screen = OwnerImage->Header->ScreenDescriptor;
    bool warned = false;
    const int right = ALeft + AWidth;
    if (screen.ScreenWidth < right) {
        // A screen of width 0 is still unset and is grown silently; only a screen that already had
        // a width earns a warning.
        if (screen.ScreenWidth > 0) {
            Warning(gsWarning, "Image width too small for contained frames");
            warned = true;
        }
        screen.ScreenWidth = static_cast<uint16_t>(right);
    }
    const int bottom = ATop + AHeight;
    if (screen.ScreenHeight < bottom) {
        if (screen.ScreenHeight > 0) {
            Warning(gsWarning, "Image height too small for contained frames");
            warned = true;
        }
        screen.ScreenHeight = static_cast<uint16_t>(bottom);
    }
    if (warned) Warning(gsWarning, "Image exceeds Logical Screen size");
}

void TGIFSubImage::NewImage() {
    FreeImage();
    IndexDataSize = int64_t{Descriptor.Width} * Descriptor.Height;
    if (IndexDataSize > 0) IndexData.assign(static_cast<size_t>(IndexDataSize), 0);
}

void TGIFSubImage::FreeImage() {
    IndexData.clear();
    IndexData.shrink_to_fit();
    IndexDataSize = 0;
}

void TGIFSubImage::NeedImage() {
    if (IndexData.empty()) NewImage();
    // This raises only when the frame has no area; otherwise data is allocated lazily, zeroed, on
    // first access.
    if (IndexDataSize == 0) throw GIFException("Image is empty");
}

bool TGIFSubImage::GetEmpty() const {
    return IndexData.empty() || IndexDataSize == 0 || Descriptor.Width == 0 ||
           Descriptor.Height == 0;
}

uint8_t* TGIFSubImage::GetScanline(int Row) {
    if (Row < 0 || Row >= Descriptor.Height) throw GIFException("Invalid pixel coordinates");
    NeedImage();
    // Rows are Width bytes with no padding, so row 2 of a 10-wide frame starts at byte 20.
    return IndexData.data() + static_cast<size_t>(Row) * Descriptor.Width;
}

uint8_t TGIFSubImage::GetPixel(int Column, int Row) {
    if (Column < 0 || Column >= Descriptor.Width) throw GIFException("Invalid pixel coordinates");
    return GetScanline(Row)[Column];
}

TGIFColorMap* TGIFSubImage::GetActiveColorMap() const {
    if (LocalColorMap->GetCount() > 0) return LocalColorMap.get();
    if (OwnerImage != nullptr && OwnerImage->Header->GlobalColorMap->GetCount() > 0)
        return OwnerImage->Header->GlobalColorMap.get();
    // With neither table filled, the empty local map is returned, so callers get a map rather than
    // null.
    return LocalColorMap.get();
}

void TGIFSubImage::SetInterlaced(bool Value) {
    if (Value)
        Descriptor.PackedFields |= 0x40;
    else
        Descriptor.PackedFields &= static_cast<uint8_t>(~0x40);
}

void TGIFSubImage::Prepare() {
    if (LocalColorMap->GetCount() > 0) {
        // This sets the local-table flag, the sort flag when sorted, and bits per pixel minus 1 in
        // the low three bits: a table of 4 bits per pixel gives 0x83.
        uint8_t packed = 0x80;
        if (LocalColorMap->SortedByUsage) packed |= 0x20;
        packed |= static_cast<uint8_t>((LocalColorMap->GetBitsPerPixel() - 1) & 7);
        Descriptor.PackedFields = packed;
    } else {
        // Without a local table, only the interlace bit 0x40 and the reserved bits 0x18 survive;
        // the table flag, sort flag and size field are cleared.
        Descriptor.PackedFields &= 0x58;
    }
}

void TGIFSubImage::SaveToStream(TStream& Stream) {
    SaveToStream(Stream, nullptr);
}

void TGIFSubImage::SaveToStream(TStream& Stream, TMemoryStream* EncodedData) {
    ExtensionList->SaveToStream(Stream);
    // An empty frame still writes its extensions but no descriptor or data.
    if (GetEmpty()) return;

    Prepare();
    // Separator, four 16-bit fields and the packed byte: 1 + 8 + 1 = 10 bytes.
    uint8_t descriptor[10];
    uint8_t* out = PutByte(descriptor, Descriptor.Separator);
    out = PutWord(out, Descriptor.Left);
    out = PutWord(out, Descriptor.Top);
    out = PutWord(out, Descriptor.Width);
    out = PutWord(out, Descriptor.Height);
    PutByte(out, Descriptor.PackedFields);
    Stream.WriteBuffer(descriptor, sizeof(descriptor));

    if (LocalColorMap->GetCount() > 0) LocalColorMap->SaveToStream(Stream);
    if (EncodedData != nullptr)
        Stream.WriteBuffer(EncodedData->Memory(), EncodedData->GetSize());
    else
        Compress(Stream);
}

void TGIFSubImage::Compress(TStream& Stream) {
    int bits;
    int indexLimit;
    // With a local table, the encoder limits indices to its entry count; otherwise it uses the
    // full range of the document's bit depth, or 8 bits when the frame has no document.
    if (LocalColorMap->GetCount() > 0) {
        bits = LocalColorMap->GetBitsPerPixel();
        indexLimit = LocalColorMap->GetCount();
    } else {
        bits = OwnerImage != nullptr ? OwnerImage->GetBitsPerPixel() : 8;
        indexLimit = 1 << bits;
    }
    std::unique_ptr<TGIFEncoder> encoder;
    // RLE is used only when the document asks for it; LZW is the default, also for a frame without
    // a document.
    if (OwnerImage != nullptr && OwnerImage->Compression == gcRLE)
        encoder = std::make_unique<TRLEEncoder>();
    else
        encoder = std::make_unique<TLZWEncoder>();
    if (OwnerImage != nullptr) {
        TGIFImage* image = OwnerImage;
        // Encoder warnings are passed to the document, so they reach the same handler as its own.
        encoder->WarningHook = [image](TPersistent* Sender, TGIFSeverity Severity,
                                       const std::string& Message) {
            image->Warning(Sender, Severity, Message);
        };
    }
    // Empty index data is passed as null rather than as a pointer into an empty vector.
    encoder->EncodeFrame(Stream, bits, indexLimit, IndexData.empty() ? nullptr : IndexData.data(),
                         GetInterlaced(), Descriptor.Height, Descriptor.Width);
}
