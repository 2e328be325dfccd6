/*
 * Turns the bitmaps held in metafile records into premultiplied ARGB images. Embedded JPEG and PNG
 * data go straight to their readers. Every other device-independent bitmap is rebuilt in memory as
 * a BMP file (a 14-byte file header, the record's info header and masks, an RGB colour table, then
 * the pixels) and handed to ReadBMP. ReadInfo supplies the header fields that decide this layout,
 * and ToImage turns the decoded rows into the image words. DecodePackedDIB first splits one buffer
 * into info and pixels, while DecodeBitmap16 reads the old device-dependent layout itself.
 */
#include "platform/imaging/metafile/metafile_dib.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imaging/bmp_reader.h"
#include "platform/imaging/byte_reader.h"
#include "platform/imaging/decode_limits.h"
#include "platform/imaging/jpeg_reader.h"
#include "platform/imaging/pixel_rows.h"
#include "platform/imaging/png_reader.h"

namespace {

// The BMP file header holds 'BM', the total size at offset 2 and the pixel offset at offset 10;
// bytes 6 to 9 stay zero.
constexpr size_t FileHeaderSize = 14;

// The fields of a 12-byte core header or a longer info header that fix where the colour table and
// the pixels lie.
struct TInfo {
    uint32_t HeaderSize = 0;
    int64_t Width = 0;
    int64_t Height = 0;
    int BitCount = 0;
    uint32_t Compression = BI_RGB;
    uint32_t ColorsUsed = 0;

    // Entries of the colour table, and the bytes before it that belong to the header.
    size_t TableEntries() const {
        // Above 8 bits a table is optional: a core header has none, and any other header has
        // ColorsUsed entries.
        if (BitCount > 8) return HeaderSize == 12 ? 0 : ColorsUsed;
        const size_t most = size_t{1} << BitCount;
        // Up to 8 bits, ColorsUsed 0 means the full 2^BitCount entries, and larger counts are
        // capped. For example, 4 bits with ColorsUsed 20 gives 16. A core header always carries
        // the full table.
        return ColorsUsed == 0 || HeaderSize == 12 ? most : std::min<size_t>(ColorsUsed, most);
    }
    size_t MaskBytes() const {
        // Only a 40-byte header is followed by separate masks; longer headers carry them within
        // their own size.
        if (HeaderSize != 40) return 0;
        if (Compression == BI_BITFIELDS) return 12;
        if (Compression == BI_ALPHABITFIELDS) return 16;
        return 0;
    }
};

// A core header has unsigned 16-bit width and height at 4 and 6 and the bit count at 10. Others
// have signed 32-bit width and height at 4 and 8, and the bit count at 14. Compression and colours
// used are read only when the header reaches them, so a 16-byte header stays BI_RGB.
TInfo ReadInfo(const TByteReader& In) {
    TInfo info;
    info.HeaderSize = In.U32(0);
    if (info.HeaderSize == 12) {
        info.Width = In.U16(4);
        info.Height = In.U16(6);
        info.BitCount = In.U16(10);
    } else if (info.HeaderSize >= 16 && info.HeaderSize <= 4096) {
        In.Need(0, info.HeaderSize);
        info.Width = In.I32(4);
        info.Height = In.I32(8);
        info.BitCount = In.U16(14);
        if (info.HeaderSize >= 20) info.Compression = In.U32(16);
        if (info.HeaderSize >= 36) info.ColorsUsed = In.U32(32);
    } else {
        throw EInvalidGraphic("Invalid embedded bitmap: unknown header size");
    }
    // JPEG and PNG data carry their own pixel format, so only they may declare 0 bits per pixel.
    if (info.BitCount == 0 && info.Compression != BI_JPEG && info.Compression != BI_PNG)
        throw EInvalidGraphic("Invalid embedded bitmap: no bits per pixel");
    return info;
}

// Premultiplied ARGB words of a decoded picture.
std::shared_ptr<TMetafileImage> ToImage(const TDIBImage& Dib, bool KeepAlpha, bool Monochrome) {
    auto image = std::make_shared<TMetafileImage>();
    image->Width = Dib.Width;
    image->Height = Dib.Height;
    image->Monochrome = Monochrome;
    image->Pixels.resize(static_cast<size_t>(Dib.Width) * Dib.Height);
    const std::vector<TRGBQuad> table = PaddedColorTable(Dib.ColorTable);
    std::vector<uint8_t> row(static_cast<size_t>(Dib.Width) * 4);
    // The fourth byte counts only for 32-bit rows when the caller asks for it; every other pixel
    // gets opacity 0xFF.
    const bool alpha = KeepAlpha && Dib.PixelFormat == pf32bit;
    for (int y = 0; y < Dib.Height; ++y) {
        ReadRowBGRA(Dib.PixelFormat, Dib.Row(y), Dib.Width, table.data(), row.data());
        uint32_t* out = image->Pixels.data() + static_cast<size_t>(y) * Dib.Width;
        for (int x = 0; x < Dib.Width; ++x) {
            const uint8_t* p = row.data() + 4 * x;
            if (alpha) {
                // Per-pixel alpha arrives premultiplied; channels above it are clamped
                // so that the pixel stays valid.
                const uint8_t a = p[3];
                // For example, alpha 0x80 with red 0xC0 stores red 0x80.
                out[x] = (static_cast<uint32_t>(a) << 24) |
                         (static_cast<uint32_t>(std::min(p[2], a)) << 16) |
                         (static_cast<uint32_t>(std::min(p[1], a)) << 8) | std::min(p[0], a);
            } else {
                out[x] = 0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) |
                         (static_cast<uint32_t>(p[1]) << 8) | p[0];
            }
        }
    }
    return image;
}

} // namespace

std::shared_ptr<const TMetafileImage>
DecodeMetafileDIB(const uint8_t* Info, size_t InfoSize, const uint8_t* Bits, size_t BitsSize,
                  uint32_t Usage, const TLogicalPalette* Palette, bool KeepAlpha) {
    const TByteReader in(Info, InfoSize, "Embedded bitmap");
    const TInfo info = ReadInfo(in);
    // A negative height marks top-down rows. The size is checked against the decoding limit with
    // the absolute height, before anything is allocated.
    const int64_t height = info.Height < 0 ? -info.Height : info.Height;
    CheckDecodeSize("Embedded bitmap", info.Width, height, 32);

    if (info.Compression == BI_JPEG || info.Compression == BI_PNG) {
        // The record itself is sound when its JPEG or PNG data is not: such an image is
        // left out and the rest of the picture drawn.
        try {
            const TDIBImage dib = info.Compression == BI_JPEG
                                      ? ReadJPEG(Bits, BitsSize)
                                      : ReadPNG(Bits, BitsSize, TPNGAlpha::Keep);
            return ToImage(dib, KeepAlpha, false);
        } catch (const EInvalidGraphic&) {
            return nullptr;
        }
    }

    // A BMP file in memory: file header, info header (with an RGB colour table), pixels.
    const size_t entries = info.TableEntries();
    const size_t headerBytes = info.HeaderSize + info.MaskBytes();
    // Palette indices are used only for tables of bitmaps of up to 8 bits; deeper bitmaps keep an
    // RGB table.
    const bool paletteIndices = Usage == DIB_PAL_COLORS && info.BitCount <= 8;
    // A core header's table has 3-byte blue, green, red entries, and the other headers have 4-byte
    // entries.
    const size_t entrySize = info.HeaderSize == 12 ? 3 : 4;
    size_t tableBytes;
    // Every 2-byte index must be in Info. The rebuilt table gets a full RGB entry for each, so an
    // 8-bit bitmap reads 512 bytes and writes 1024.
    if (paletteIndices) {
        in.Need(headerBytes, entries * 2);
        tableBytes = entries * entrySize;
    } else {
        // An RGB table is taken only as far as Info holds it. For example, 256 declared entries
        // with 600 bytes left after the header copy 600 bytes.
        tableBytes =
            std::min(entries * entrySize, InfoSize > headerBytes ? InfoSize - headerBytes : 0);
    }
    // The header and masks must lie wholly in Info before they are copied.
    in.Need(0, headerBytes);
    std::vector<uint8_t> file(FileHeaderSize + headerBytes + tableBytes + BitsSize);
    // The pixels follow the table directly in the rebuilt file; the size field is clamped to 32
    // bits.
    const uint32_t offBits = static_cast<uint32_t>(FileHeaderSize + headerBytes + tableBytes);
    const uint32_t total = static_cast<uint32_t>(std::min<size_t>(file.size(), 0xFFFFFFFF));
    file[0] = 'B';
    file[1] = 'M';
    std::memcpy(&file[2], &total, 4);
    std::memcpy(&file[10], &offBits, 4);
    // The header is copied unchanged, so ReadBMP sees the record's own sizes, compression and
    // colour count.
    std::memcpy(&file[FileHeaderSize], Info, headerBytes);
    uint8_t* table = &file[FileHeaderSize + headerBytes];
    if (paletteIndices) {
        for (size_t i = 0; i < entries; ++i) {
            const uint16_t index = in.U16(headerBytes + 2 * i);
            TColor color = clBlack;
            // An index outside the palette, or any index when there is no palette, becomes a grey
            // of its low byte. For example, index 300 gives grey 44.
            if (Palette != nullptr && index < Palette->Entries.size())
                color = Palette->Entries[index];
            else
                color = RGBColor(static_cast<uint8_t>(index), static_cast<uint8_t>(index),
                                 static_cast<uint8_t>(index));
            // Only blue, green and red are written; the fourth byte of a 4-byte entry keeps the
            // vector's zero.
            uint8_t* e = table + i * entrySize;
            e[0] = GetBValue(color);
            e[1] = GetGValue(color);
            e[2] = GetRValue(color);
        }
    } else if (tableBytes > 0) {
        std::memcpy(table, Info + headerBytes, tableBytes);
    }
    // With no pixels, offBits equals file.size(), so indexing file[offBits] would go past the end.
    if (BitsSize > 0) std::memcpy(&file[offBits], Bits, BitsSize);
    const TDIBImage dib = ReadBMP(file.data(), file.size());
    // Only 1-bit bitmaps become Monochrome; BottomUp follows the sign of the declared height.
    auto image = ToImage(dib, KeepAlpha, info.BitCount == 1);
    image->BottomUp = info.Height > 0;
    return image;
}

std::shared_ptr<const TMetafileImage>
DecodePackedDIB(const uint8_t* Data, size_t Size, uint32_t Usage, const TLogicalPalette* Palette) {
    const TByteReader in(Data, Size, "Embedded bitmap");
    TInfo info = ReadInfo(in);
    // A packed table of palette indices has 2 bytes an entry.
    const size_t entrySize =
        (Usage == DIB_PAL_COLORS && info.BitCount <= 8) ? 2 : (info.HeaderSize == 12 ? 3 : 4);
    const size_t headerBytes = info.HeaderSize + info.MaskBytes();
    // This is the layout the header declares, which some writers break as the next comment
    // describes.
    size_t infoSize = headerBytes + info.TableEntries() * entrySize;
    // Some writers declare a full colour table (0 colours used) and store fewer entries:
    // when the pixels of an uncompressed bitmap fill the rest exactly, the table is what
    // lies between.
    const int64_t height = info.Height < 0 ? -info.Height : info.Height;
    // The fallback applies only to uncompressed or bit-field bitmaps of up to 8 bits, with a width
    // and height that fit DIBRowBytes.
    if ((info.Compression == BI_RGB || info.Compression == BI_BITFIELDS) && info.Width > 0 &&
        info.Width <= 0x7FFFFFFF && height <= 0x7FFFFFFF && info.BitCount <= 8) {
        const int64_t pixelBytes = DIBRowBytes(info.Width, info.BitCount) * height;
        // Take a 40-byte header, 8 bits and ColorsUsed 0, which declare 1024 table bytes, with 200
        // pixel bytes in 1200 bytes. Then 1064 + 200 > 1200, so the entries become (1200 - 40 -
        // 200) / 4 = 240 and infoSize becomes 1000.
        if (static_cast<int64_t>(infoSize) + pixelBytes > static_cast<int64_t>(Size) &&
            static_cast<int64_t>(headerBytes) + pixelBytes <= static_cast<int64_t>(Size)) {
            const size_t entries =
                (Size - headerBytes - static_cast<size_t>(pixelBytes)) / entrySize;
            infoSize = headerBytes + entries * entrySize;
        }
    }
    if (infoSize > Size)
        throw EInvalidGraphic("Invalid embedded bitmap: the colour table is truncated");
    // Alpha is not kept for packed bitmaps.
    return DecodeMetafileDIB(Data, infoSize, Data + infoSize, Size - infoSize, Usage, Palette);
}

std::shared_ptr<const TMetafileImage> DecodeBitmap16(const uint8_t* Data, size_t Size) {
    const TByteReader in(Data, Size, "Embedded bitmap");
    // Width, height and bytes a row are signed 16-bit values at 2, 4 and 6, and planes and bits a
    // pixel are single bytes at 8 and 9.
    const int width = static_cast<int16_t>(in.U16(2)), height = static_cast<int16_t>(in.U16(4));
    const int widthBytes = static_cast<int16_t>(in.U16(6));
    const int planes = in.U8(8), bits = in.U8(9);
    // A row must hold width × bits bits. For example, width 10 at 24 bits needs at least 30 bytes
    // a row.
    if (planes != 1 || (bits != 1 && bits != 24 && bits != 32) || width <= 0 || height <= 0 ||
        static_cast<int64_t>(widthBytes) * 8 < static_cast<int64_t>(width) * bits)
        return nullptr;
    CheckDecodeSize("Embedded bitmap", width, height, 32);
    // All rows must lie in Data from offset 10 before any is read.
    const uint8_t* pixels = in.Need(10, static_cast<size_t>(widthBytes) * height);
    auto image = std::make_shared<TMetafileImage>();
    image->Width = width;
    image->Height = height;
    image->Monochrome = bits == 1;
    image->Pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * widthBytes;
        uint32_t* out = image->Pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            if (bits == 1) {
                // The leftmost pixel is the highest bit, and a set bit becomes opaque white.
                out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFFu : 0xFF000000u;
            } else {
                // The first three bytes of a pixel are blue, green and red; the fourth byte of a
                // 32-bit pixel is ignored.
                const uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
                out[x] = 0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) |
                         (static_cast<uint32_t>(p[1]) << 8) | p[0];
            }
        }
    }
    return image;
}
