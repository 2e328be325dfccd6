/*
 * Keeps a TBitmap's pixels in one TDIBImage and rebuilds that image whenever the size or pixel
 * format changes. Resize and SetPixelFormat each build a new image, fill it through the BGRA row
 * helpers, then move it into dib_ and call Changed. width_ and height_ hold the requested size and
 * are updated together with dib_. Loading reads the rest of the stream into memory with
 * ReadRemaining before the BMP reader sees it, and saving writes dib_ as it stands.
 */
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics/canvas.h"
#include "platform/imaging/bmp_reader.h"
#include "platform/imaging/bmp_writer.h"
#include "platform/imaging/decode_limits.h"
#include "platform/imaging/palettes.h"
#include "platform/imaging/pixel_rows.h"

namespace {

// Copies the first Count pixels of a row of BitCount bits per pixel.
void CopyPixelSpan(const uint8_t* source, uint8_t* target, int64_t count, int bitCount) {
    // Whole bytes are copied directly. A trailing partial byte takes only its high-order bits from
    // source, since pixels are packed from the most significant bit. For example, 3 pixels at 4
    // bits are 12 bits: 1 byte is copied, rest is 4, and mask 0xF0 keeps the target's low nibble.
    const int64_t bits = count * bitCount;
    std::memcpy(target, source, static_cast<size_t>(bits / 8));
    if (const int rest = static_cast<int>(bits % 8)) {
        const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - rest));
        target[bits / 8] =
            static_cast<uint8_t>((source[bits / 8] & mask) | (target[bits / 8] & ~mask));
    }
}

} // namespace

TBitmap::TBitmap() : canvas_(std::make_unique<TCanvas>(*this)) {}

TBitmap::~TBitmap() = default;

void TBitmap::SetWidth(int Value) {
    Resize(Value, height_);
}

void TBitmap::SetHeight(int Value) {
    Resize(width_, Value);
}

void TBitmap::SetSize(int NewWidth, int NewHeight) {
    Resize(NewWidth, NewHeight);
}

void TBitmap::Resize(int NewWidth, int NewHeight) {
    // Negative sizes count as 0. An unchanged size returns before Changed, so listeners are not
    // notified.
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);
    if (NewWidth == width_ && NewHeight == height_) return;
    TDIBImage next;
    next.PixelFormat = dib_.PixelFormat;
    // With either side 0 the new image stays unallocated and only carries the colour table, which
    // leaves the bitmap empty.
    if (NewWidth > 0 && NewHeight > 0) {
        next.Allocate(NewWidth, NewHeight, dib_.PixelFormat);
        next.ColorTable = dib_.ColorTable;
        // The brush colour is built as one BGRA row with alpha 0 and converted once into the
        // bitmap's format. For indexed formats each pixel is matched to the nearest entry of the
        // kept table. The result is then reused for every row.
        const TColor brush = canvas_->Brush.Color;
        std::vector<uint8_t> fill(static_cast<size_t>(NewWidth) * 4);
        for (size_t i = 0; i < fill.size(); i += 4) {
            fill[i] = GetBValue(brush);
            fill[i + 1] = GetGValue(brush);
            fill[i + 2] = GetRValue(brush);
        }
        TColorMatcher matcher(next.ColorTable);
        std::vector<uint8_t> blank(static_cast<size_t>(next.RowBytes()), 0);
        WriteRowBGRA(next.PixelFormat, fill.data(), 0, NewWidth, &matcher, blank.data());
        // The kept region is the overlap of the old and new sizes. Its raw bits can be copied
        // because the format does not change.
        const int keepWidth = std::min(NewWidth, dib_.Width);
        const int keepHeight = std::min(NewHeight, dib_.Height);
        for (int y = 0; y < NewHeight; ++y) {
            uint8_t* row = next.Row(y);
            // Every row first gets the brush row, then the kept pixels overwrite its start, so new
            // area to the right and below shows the brush.
            std::memcpy(row, blank.data(), blank.size());
            if (y < keepHeight)
                CopyPixelSpan(dib_.Row(y), row, keepWidth, BitsPerPixel(dib_.PixelFormat));
        }
    } else {
        next.ColorTable = dib_.ColorTable;
    }
    // Size and pixels are replaced before Changed, so listeners see the new state.
    width_ = NewWidth;
    height_ = NewHeight;
    dib_ = std::move(next);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    // Formats with 0 bits per pixel, such as pfCustom, raise. Asking for the current format
    // returns without Changed.
    if (Value == pfDevice) Value = pf24bit;
    if (BitsPerPixel(Value) == 0) throw EInvalidGraphic("Invalid pixel format");
    if (Value == dib_.PixelFormat) return;
    TDIBImage next;
    next.PixelFormat = Value;
    if (!dib_.Empty()) {
        next.Allocate(dib_.Width, dib_.Height, Value);
        next.ColorTable = DefaultColorTable(Value);
        // Each row is decoded to BGRA through the padded old table, then written with every pixel
        // matched to the new format's default table.
        const std::vector<TRGBQuad> table = PaddedColorTable(dib_.ColorTable);
        TColorMatcher matcher(next.ColorTable);
        std::vector<uint8_t> row(static_cast<size_t>(dib_.Width) * 4);
        for (int y = 0; y < dib_.Height; ++y) {
            ReadRowBGRA(dib_.PixelFormat, dib_.Row(y), dib_.Width, table.data(), row.data());
            WriteRowBGRA(Value, row.data(), 0, dib_.Width, &matcher, next.Row(y));
        }
    } else {
        next.ColorTable = DefaultColorTable(Value);
    }
    dib_ = std::move(next);
    Changed();
}

uint8_t* TBitmap::ScanLine(int Y) {
    // The non-const overload forwards to the const one so both share the range check.
    return const_cast<uint8_t*>(static_cast<const TBitmap*>(this)->ScanLine(Y));
}

const uint8_t* TBitmap::ScanLine(int Y) const {
    if (Y < 0 || Y >= dib_.Height) throw EInvalidGraphic("Scan line index out of range");
    return dib_.Row(Y);
}

void TBitmap::SetColorTable(const std::vector<TRGBQuad>& Table) {
    if (!IsIndexedFormat(dib_.PixelFormat))
        throw EInvalidGraphic("Only indexed bitmaps have a colour table");
    // The limit is 2 to the power of the bits per pixel, so pf4bit takes up to 16 entries. A
    // shorter table is accepted.
    if (Table.size() > (size_t{1} << BitsPerPixel(dib_.PixelFormat)))
        throw EInvalidGraphic("Too many colours for the bitmap's pixel format");
    dib_.ColorTable = Table;
    Changed();
}

TDIBSection TBitmap::Handle() const {
    TDIBSection section;
    section.dsBmih = DIBHeaderOf(dib_);
    // Only pf16bit carries masks (5-6-5); the other formats leave dsBitfields zero.
    if (dib_.PixelFormat == pf16bit) {
        section.dsBitfields[0] = 0xF800;
        section.dsBitfields[1] = 0x07E0;
        section.dsBitfields[2] = 0x001F;
    }
    // These pointers point into dib_, so they go stale as soon as dib_ is replaced or resized.
    if (section.dsBmih.biClrUsed != 0) section.ColorTable = dib_.ColorTable.data();
    if (!dib_.Empty()) section.Bits = dib_.Bits.data();
    return section;
}

TCanvas& TBitmap::Canvas() {
    return *canvas_;
}

void TBitmap::SetDIB(TDIBImage Image) {
    // An empty image is normalised to 0 x 0 with no bits, so width_ and height_ read 0.
    if (Image.Empty()) {
        Image.Width = Image.Height = 0;
        Image.Bits.clear();
    }
    width_ = Image.Width;
    height_ = Image.Height;
    dib_ = std::move(Image);
    Changed();
}

TDIBImage TBitmap::ReleaseDIB() {
    TDIBImage image = std::move(dib_);
    // The left-behind empty image keeps the pixel format, so a later Resize allocates in that same
    // format.
    dib_ = TDIBImage{};
    dib_.PixelFormat = image.PixelFormat;
    width_ = height_ = 0;
    Changed();
    return image;
}

void TBitmap::Draw(TCanvas& Canvas, const TRect& Rect) {
    // The whole bitmap is scaled into Rect as a plain copy.
    Canvas.StretchPixels(Rect, *this, ::Rect(0, 0, width_, height_), TCanvas::TBlend::Copy);
}

void TBitmap::LoadFromStream(TStream& Stream) {
    // SetDIB runs only after a successful decode, so a failing read or decode leaves the bitmap
    // untouched.
    const std::vector<uint8_t> data = ReadRemaining(Stream);
    SetDIB(ReadBMP(data.data(), data.size()));
}

void TBitmap::SaveToStream(TStream& Stream) {
    WriteBMP(Stream, dib_);
}

void TBitmap::Assign(const TPersistent* Source) {
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(Source)) {
        // Self-assignment is skipped. Pixels, size and transparency settings are copied, but the
        // canvas and its brush are not. Any other kind of source goes to TGraphic.
        if (bitmap == this) return;
        width_ = bitmap->width_;
        height_ = bitmap->height_;
        dib_ = bitmap->dib_;
        Transparent = bitmap->Transparent;
        TransparentColor = bitmap->TransparentColor;
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

std::vector<uint8_t> ReadRemaining(TStream& Stream) {
    // The size runs from the current position to the end, clamped at 0 when the position lies past
    // the end. It is refused before anything is allocated. ReadBuffer raises if the stream
    // delivers fewer bytes.
    const int64_t size = std::max<int64_t>(0, Stream.GetSize() - Stream.GetPosition());
    if (size > MaxDecodeBytes()) throw EInvalidGraphic("Picture file is too large to load");
    std::vector<uint8_t> data(static_cast<size_t>(size));
    Stream.ReadBuffer(data.data(), size);
    return data;
}
