/*
 * Builds inputs for the GIF tests and reads their results back: bitmaps filled from lists of
 * colours or palette indices, frames and graphic control extensions appended to a TGIFImage, and
 * colour lists read out of frames and colour maps. Every pixel list is laid out row by row from
 * the top, with pixel (x, y) at y * Width + x, so callers must pass at least Width * Height
 * entries. The raw pointers returned by AddIndexedFrame and AddControl stay owned by the image or
 * frame they were added to. WarningCatcher routes a document's warning hook into a list of texts.
 */
#include "bitmap_fixtures.h"

#include <cstring>

namespace giftest {

std::unique_ptr<TBitmap> Bitmap24(int Width, int Height, const std::vector<RGB>& Pixels) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(Width, Height);
    for (int y = 0; y < Height; ++y) {
        uint8_t* row = bitmap->ScanLine(y);
        for (int x = 0; x < Width; ++x) {
            const RGB& c = Pixels[static_cast<size_t>(y * Width + x)];
            // 24-bit scan lines hold each pixel as blue, green, red, so the RGB fields are written
            // in reverse order.
            row[x * 3] = c.B;
            row[x * 3 + 1] = c.G;
            row[x * 3 + 2] = c.R;
        }
    }
    return bitmap;
}

std::unique_ptr<TBitmap> IndexedBitmap(TPixelFormat Format, int Width, int Height,
                                       const std::vector<RGB>& Table,
                                       const std::vector<uint8_t>& Indices) {
    TDIBImage image;
    image.Allocate(Width, Height, Format);
    for (const RGB& c : Table)
        image.ColorTable.push_back(TRGBQuad{c.B, c.G, c.R, 0});
    const int bits = BitsPerPixel(Format);
    for (int y = 0; y < Height; ++y) {
        uint8_t* row = image.Row(y);
        for (int x = 0; x < Width; ++x) {
            const uint8_t index = Indices[static_cast<size_t>(y * Width + x)];
            // Pixels are packed from the most significant bit of each byte: at 4 bits, x = 3 gives
            // bit 12, byte 1, shift 8 - 4 - 4 = 0 (the low nibble); at 1 bit, x = 2 gives shift 8
            // - 1 - 2 = 5.
            const int bit = x * bits;
            const int shift = 8 - bits - bit % 8;
            // The index is ORed in, so each pixel adds its bits to a byte it shares with its
            // neighbours.
            row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | index << shift);
        }
    }
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetDIB(std::move(image));
    return bitmap;
}

std::vector<RGB> FrameColors(const TGIFSubImage& Frame) {
    // The frame must have an active colour map, since it is dereferenced without a check.
    const TGIFColorMap& map = *Frame.GetActiveColorMap();
    std::vector<RGB> colors;
    for (uint8_t index : Frame.IndexData) {
        const TGIFColor& c = map.Entries[index];
        colors.push_back(RGB{c.Red, c.Green, c.Blue});
    }
    return colors;
}

std::vector<RGB> TableColors(const TGIFColorMap& Map) {
    std::vector<RGB> colors;
    for (int i = 0; i < Map.GetCount(); ++i) {
        const TGIFColor& c = Map.Entries[static_cast<size_t>(i)];
        colors.push_back(RGB{c.Red, c.Green, c.Blue});
    }
    return colors;
}

TGIFSubImage* AddIndexedFrame(TGIFImage& Image, int Width, int Height,
                              const std::vector<RGB>& Table, const std::vector<uint8_t>& Indices) {
    auto frame = std::make_unique<TGIFSubImage>(&Image);
    // The pointer is taken before the frame is moved into Image, which then owns it.
    TGIFSubImage* raw = frame.get();
    frame->DoSetBounds(0, 0, static_cast<uint16_t>(Width), static_cast<uint16_t>(Height));
    for (const RGB& c : Table)
        frame->LocalColorMap->Add(RGBColor(c.R, c.G, c.B));
    frame->IndexData = Indices;
    Image.Add(std::move(frame));
    return raw;
}

TGIFGraphicControlExtension* AddControl(TGIFSubImage& Frame, int TransparentIndex) {
    auto control = std::make_unique<TGIFGraphicControlExtension>(&Frame);
    TGIFGraphicControlExtension* raw = control.get();
    // A negative index leaves the extension without transparency.
    if (TransparentIndex >= 0) {
        control->SetTransparent(true);
        control->SetTransparentColorIndex(TransparentIndex);
    }
    Frame.ExtensionList->Add(std::move(control));
    return raw;
}

void WarningCatcher::Attach(TGIFImage& Image) {
    // The hook captures this, so the catcher must outlive any warning the image raises; sender and
    // severity are dropped.
    Image.WarningHook = [this](TPersistent*, TGIFSeverity, const std::string& Text) {
        Texts.push_back(Text);
    };
}

} // namespace giftest
