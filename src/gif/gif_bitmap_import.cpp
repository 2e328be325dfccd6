/*
 * Turns a platform bitmap into a GIF frame's colour indices and local colour table. ImportBitmap
 * sets the frame size, keeps an indexed bitmap or reduces any other with the document's settings,
 * and stores the result as the frame's bitmap. It then reads that bitmap row by row through
 * TDIBReader with the importer for its depth; each importer writes IndexData as Width bytes per
 * row, one row after another. A transparent source then has its see-through pixels sent to an
 * added black entry. Progress reaches the owning document, if there is one, at the start, every 32
 * rows and at the end, even when an error is raised.
 */
#include "gif/gif_bitmap_import.h"

#include <array>
#include <cstring>
#include <memory>

#include "gif/color/color_reduction.h"
#include "gif/color/dib_reader.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_sub_image.h"

namespace {

// The largest width and height the descriptors of a GIF file hold.
constexpr int LargestSide = 65535;
// Rows between two progress steps of an importer.
constexpr int ProgressRows = 32;
const char* const Converting = "Converting...";

// A frame without an owning document reports nothing.
void Progress(TGIFSubImage& Frame, TProgressStage Stage, int Percent) {
    if (Frame.OwnerImage != nullptr) Frame.OwnerImage->Progress(Stage, Percent, Converting);
}

// Before every 32nd row: the share of rows done, rounded to the nearest percent.
void RowProgress(TGIFSubImage& Frame, int Row) {
    if (Row % ProgressRows != 0) return;
    const int64_t height = Frame.Height();
    // For example, row 32 of a 48-row frame gives (6400 + 48) / 96 = 67, which is 66.7% rounded
    // up.
    Progress(Frame, psRunning, static_cast<int>((Row * int64_t{200} + height) / (height * 2)));
}

uint8_t* FrameRow(TGIFSubImage& Frame, int Row) {
    // This assumes IndexData already holds Width × Height bytes.
    return Frame.IndexData.data() + static_cast<size_t>(Row) * Frame.Width();
}

TPalette PaletteOf(const TBitmap& Bitmap) {
    TPalette palette;
    for (const TRGBQuad& entry : Bitmap.ColorTable())
        palette.push_back(TPaletteEntry{entry.rgbRed, entry.rgbGreen, entry.rgbBlue, 0});
    return palette;
}

// The pixels of Source that have its transparent colour: 1 for those, 0 for the others,
// rows top first.
std::vector<uint8_t> TransparencyMask(const TBitmap& Source) {
    // A 24-bit copy lets every source format be compared the same way, as blue, green, red byte
    // triples.
    TBitmap rgb;
    rgb.Assign(&Source);
    rgb.SetPixelFormat(pf24bit);
    TColor color = Source.TransparentColor;
    // With no transparent colour set, the first pixel of the last scan line supplies it.
    if (color == clDefault) {
        const uint8_t* corner = rgb.ScanLine(rgb.Height() - 1);
        color = RGBColor(corner[2], corner[1], corner[0]);
    }
    const int width = rgb.Width();
    std::vector<uint8_t> mask(static_cast<size_t>(width) * static_cast<size_t>(rgb.Height()));
    for (int y = 0; y < rgb.Height(); ++y) {
        const uint8_t* row = rgb.ScanLine(y);
        uint8_t* out = mask.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x, row += 3)
            out[x] = RGBColor(row[2], row[1], row[0]) == color ? 1 : 0;
    }
    return mask;
}

// Drops the colours of the frame's local table that no pixel uses, keeping the order of
// the others, and renumbers the pixels.
void DropUnusedLocalColors(TGIFSubImage& Frame) {
    // For example, a 5-colour table whose pixels use 0, 2 and 4 becomes 3 colours, with 2
    // renumbered to 1 and 4 to 2.
    TGIFColorMap& map = *Frame.LocalColorMap;
    std::array<bool, 256> used{};
    for (uint8_t index : Frame.IndexData)
        used[index] = true;
    std::array<uint8_t, 256> renumbered{};
    std::vector<TGIFColor> kept;
    for (int i = 0; i < map.GetCount(); ++i) {
        if (!used[static_cast<size_t>(i)]) continue;
        renumbered[static_cast<size_t>(i)] = static_cast<uint8_t>(kept.size());
        kept.push_back(map.Entries[static_cast<size_t>(i)]);
    }
    // When every colour is in use, the pixels and table stay untouched.
    if (static_cast<int>(kept.size()) == map.GetCount()) return;
    for (uint8_t& index : Frame.IndexData)
        index = renumbered[index];
    map.ImportColorMap(kept.data(), static_cast<int>(kept.size()));
}

} // namespace

void ImportIndexed8(TGIFSubImage& Frame, TDIBReader& Reader) {
    Frame.LocalColorMap->ImportDIBColors(*Frame.CachedBitmap);
    const int width = Frame.Width();
    for (int y = 0; y < Frame.Height(); ++y) {
        RowProgress(Frame, y);
        // 8-bit rows map one byte to one index, so each row is copied whole.
        std::memcpy(FrameRow(Frame, y), Reader.RowAt(y), static_cast<size_t>(width));
    }
}

// Pixels of 1 or 4 bits, the leftmost in the high bits of each byte.
void ImportPacked(TGIFSubImage& Frame, TDIBReader& Reader, int Bits) {
    Frame.LocalColorMap->ImportPalette(PaletteOf(*Frame.CachedBitmap));
    // For example, with 4 bits perByte is 2 and the mask is 15: pixel 3 is the low nibble of byte
    // 1 (shift 8 − 4 − 4 = 0). With 1 bit, pixel 0 is bit 7.
    const int width = Frame.Width(), perByte = 8 / Bits, mask = (1 << Bits) - 1;
    for (int y = 0; y < Frame.Height(); ++y) {
        RowProgress(Frame, y);
        const uint8_t* source = Reader.RowAt(y);
        uint8_t* target = FrameRow(Frame, y);
        for (int x = 0; x < width; ++x)
            target[x] = (source[x / perByte] >> (8 - Bits - x % perByte * Bits)) & mask;
    }
}

void ImportTrueColor(TGIFSubImage& Frame, TDIBReader& Reader) {
    // The colours met last and their indices: a photograph's neighbouring pixels are
    // mostly found here without a search of the table.
    struct TCachedColor {
        TColor Color = 0;
        int Index = -1; // -1: empty
    };
    constexpr int RingSize = 8;
    // The ring fills slot after slot from slot 1, so an empty slot met while searching backwards
    // means no older colour remains.
    std::array<TCachedColor, RingSize> ring{};
    int current = 0;
    TGIFColorMap& map = *Frame.LocalColorMap;
    const int width = Frame.Width();
    for (int y = 0; y < Frame.Height(); ++y) {
        RowProgress(Frame, y);
        const uint8_t* source = Reader.RowAt(y);
        uint8_t* target = FrameRow(Frame, y);
        for (int x = 0; x < width; ++x, source += 3) {
            // Source rows hold blue, green, red bytes per pixel.
            const TColor color = RGBColor(source[2], source[1], source[0]);
            int index = -1;
            int position = current;
            do {
                if (ring[static_cast<size_t>(position)].Index < 0) break;
                if (ring[static_cast<size_t>(position)].Color == color) {
                    index = ring[static_cast<size_t>(position)].Index;
                    // A hit becomes the current slot, so the next pixel's search starts from it.
                    current = position;
                    break;
                }
                position = position == 0 ? RingSize - 1 : position - 1;
            } while (position != current);
            if (index < 0) {
                // A colour not in the ring is looked up in the table, or appended to it; appending
                // the 257th colour raises "Color table overflow".
                index = map.AddUnique(color);
                // A new colour takes the next slot, overwriting the colour met eight slots
                // earlier.
                current = (current + 1) % RingSize;
                ring[static_cast<size_t>(current)] = TCachedColor{color, index};
            }
            target[x] = static_cast<uint8_t>(index);
        }
    }
}

void ApplyMaskTransparency(TGIFSubImage& Frame, const std::vector<uint8_t>& Mask) {
    // A mask whose size differs from the frame's pixel count is ignored.
    if (Mask.size() != Frame.IndexData.size()) return;
    // Dropping unused colours first can make room for black in a full table.
    DropUnusedLocalColors(Frame);
    TGIFColorMap& map = *Frame.LocalColorMap;
    if (map.GetCount() < 1 || map.GetCount() > 255) return;
    // Black is appended as a new last entry, for example index 40 for a 40-colour table, even if
    // the table already holds black.
    const int black = map.Add(clBlack);
    bool any = false;
    for (size_t i = 0; i < Mask.size(); ++i) {
        if (Mask[i] == 0) continue;
        Frame.IndexData[i] = static_cast<uint8_t>(black);
        any = true;
    }
    if (!any) {
        map.Delete(black);
        return;
    }
    auto control = std::make_unique<TGIFGraphicControlExtension>(&Frame);
    control->SetTransparent(true);
    control->SetTransparentColorIndex(black);
    Frame.ExtensionList->Add(std::move(control));
}

void ImportBitmap(TGIFSubImage& Frame, const TBitmap& Source) {
    // The frame is cleared first, so an empty source leaves an empty frame.
    Frame.Clear();
    if (Source.Empty()) return;
    if (Source.Width() > LargestSide || Source.Height() > LargestSide)
        throw GIFException("Image too large for GIF: width and height must be at most 65535");
    // Bounds 3 and 4 hold the width and height; the check above keeps both within 16 bits.
    Frame.SetBounds(3, static_cast<uint16_t>(Source.Width()));
    Frame.SetBounds(4, static_cast<uint16_t>(Source.Height()));

    TPixelFormat format = Source.PixelFormat();
    if (format == pf1bit || format == pf4bit || format == pf8bit) {
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(&Source);
        Frame.SetBitmap(std::move(copy));
    } else {
        // A frame without a document uses the default reduction, dither and bit settings.
        const TGIFImage* document = Frame.OwnerImage;
        const TColorReduction method =
            document != nullptr ? document->ColorReduction : GIFImageDefaultColorReduction;
        const TDitherMode dither =
            document != nullptr ? document->DitherMode : GIFImageDefaultDitherMode;
        const int bits =
            document != nullptr ? document->ReductionBits : GIFImageDefaultColorReductionBits;
        std::unique_ptr<TBitmap> reduced;
        if (format == pf24bit) {
            // Reading a 24-bit bitmap at 24 bits leaves it as it is.
            reduced = ReduceColors(const_cast<TBitmap&>(Source), method, dither, bits, nullptr);
        } else {
            // Any format other than 24-bit is reduced from a copy, so Source keeps its state.
            TBitmap copy;
            copy.Assign(&Source);
            reduced = ReduceColors(copy, method, dither, bits, nullptr);
        }
        // The reduced bitmap's own format, not the source's, picks the importer.
        format = reduced->PixelFormat();
        Frame.SetBitmap(std::move(reduced));
    }

    Progress(Frame, psStarting, 0);
    try {
        if (format != pf1bit && format != pf4bit && format != pf8bit) format = pf24bit;
        TDIBReader reader(*Frame.CachedBitmap, format);
        switch (format) {
        case pf1bit:
            ImportPacked(Frame, reader, 1);
            break;
        case pf4bit:
            ImportPacked(Frame, reader, 4);
            break;
        case pf8bit:
            ImportIndexed8(Frame, reader);
            break;
        default:
            ImportTrueColor(Frame, reader);
            break;
        }
        // The mask comes from Source, not from the reduced bitmap, so dithering cannot shift which
        // pixels are see-through.
        if (Source.Transparent) ApplyMaskTransparency(Frame, TransparencyMask(Source));
    } catch (...) {
        // A failure still reports the ending stage, at 0%, before the exception is raised again.
        Progress(Frame, psEnding, 0);
        throw;
    }
    Progress(Frame, psEnding, 100);
}
