#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "platform/graphics/bitmap.h"

namespace giftest {

struct RGB {
    uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(const RGB&, const RGB&) = default;
};

// A 24-bit bitmap of Width x Height whose pixels, row by row from the top, are Pixels.
std::unique_ptr<TBitmap> Bitmap24(int Width, int Height, const std::vector<RGB>& Pixels);
// An indexed bitmap (1, 4 or 8 bits) with Table as its colour table and Indices, row by
// row from the top, as its pixels.
std::unique_ptr<TBitmap> IndexedBitmap(TPixelFormat Format, int Width, int Height,
                                       const std::vector<RGB>& Table,
                                       const std::vector<uint8_t>& Indices);

// The colour of every pixel of Frame through its active colour table, rows from the top.
std::vector<RGB> FrameColors(const TGIFSubImage& Frame);
// The entries of a colour table.
std::vector<RGB> TableColors(const TGIFColorMap& Map);

// A frame of Width x Height with a local table of Table and pixels Indices, appended to
// Image.
TGIFSubImage* AddIndexedFrame(TGIFImage& Image, int Width, int Height,
                              const std::vector<RGB>& Table, const std::vector<uint8_t>& Indices);
// A graphic control extension on Frame, transparent with index Index when Index >= 0.
TGIFGraphicControlExtension* AddControl(TGIFSubImage& Frame, int TransparentIndex = -1);

// Collects the warnings of a document.
struct WarningCatcher {
    std::vector<std::string> Texts;
    void Attach(TGIFImage& Image);
};

} // namespace giftest
