/*
 * Tests TDIBWriter, which fills a bitmap through rows it hands out and passes the result to the
 * target bitmap when the writer is destroyed. It refuses formats other than 8 and 24 bits and
 * sizes that are not positive. At 8 bits the colour table always has 256 entries, and at 24 bits
 * there is no table. A negative height is taken as the height without its sign, and row 0 is still
 * the top row. Rows are range-checked, and memory is only sought when the first row is asked for.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "gif/color/color_types.h"
#include "gif/color/dib_access.h"
#include "gif/color/dib_writer.h"
#include "reduction_test_support.h"

using reducetest::Indices;
using reducetest::Palette;
using reducetest::PixelAt;
using reducetest::RGB;
using reducetest::TableColor;

namespace {} // namespace

TEST(DIBWriter, RefusesOtherFormatsAndZeroSizes) {
    TBitmap target;
    struct Case {
        TPixelFormat format;
        int width, height;
        const char* message;
    };
    // Negative widths are refused as well as zero ones; 4-bit and 32-bit formats are rejected
    // before the size is checked.
    const Case cases[] = {{pf4bit, 2, 2, "Unsupported PixelFormat"},
                          {pf32bit, 2, 2, "Unsupported PixelFormat"},
                          {pf8bit, 0, 2, "Invalid image dimensions"},
                          {pf24bit, 2, 0, "Invalid image dimensions"},
                          {pf8bit, -3, 2, "Invalid image dimensions"}};
    for (const Case& c : cases)
        EXPECT_EQ(
            MessageOf<GIFException>([&] { TDIBWriter(target, c.format, c.width, c.height, {}); }),
            c.message);
}

TEST(DIBWriter, EightBitsCarryThePaletteAs256Entries) {
    TBitmap target;
    {
        TPalette palette = Palette({{10, 20, 30}, {200, 100, 0}});
        // The flag is set only so that the test can check that the colour table drops it.
        palette[1].peFlags = PC_NOCOLLAPSE;
        TDIBWriter writer(target, pf8bit, 3, 2, palette);
        // Rows are padded to a multiple of four bytes, so a width of 3 takes 4 bytes.
        EXPECT_EQ(writer.GetRowBytes(), 4);
        writer.RowAt(0)[0] = 1;
        writer.RowAt(0)[2] = 7;
        writer.RowAt(1)[1] = 1;
        // Until the writer is destroyed, the target still has no image.
        EXPECT_TRUE(target.GetEmpty()); // handed over on release
    }
    ASSERT_EQ(target.PixelFormat(), pf8bit);
    ASSERT_EQ(target.GetWidth(), 3);
    ASSERT_EQ(target.GetHeight(), 2);
    ASSERT_EQ(target.ColorTable().size(), 256u);
    EXPECT_EQ(TableColor(target, 0), (RGB{10, 20, 30}));
    EXPECT_EQ(TableColor(target, 1), (RGB{200, 100, 0}));
    EXPECT_EQ(target.ColorTable()[1].rgbReserved, 0); // flags dropped
    for (int i = 2; i < 256; ++i)
        EXPECT_EQ(TableColor(target, i), (RGB{0, 0, 0}));
    // Bytes that were never written read as 0. Index 7 is kept as written, though the palette has
    // only two colours.
    EXPECT_EQ(Indices(target), (std::vector<int>{1, 0, 7, 0, 1, 0}));
}

TEST(DIBWriter, APaletteOfMoreThan256EntriesGivesItsFirst256) {
    TBitmap target;
    // There are 300 entries, and entry 255 is the only one that differs, so it shows that the cut
    // falls after the first 256.
    TPalette palette(300, TPaletteEntry{1, 2, 3, 0});
    palette[255] = TPaletteEntry{9, 9, 9, 0};
    { TDIBWriter(target, pf8bit, 1, 1, palette).RowAt(0)[0] = 255; }
    ASSERT_EQ(target.ColorTable().size(), 256u);
    EXPECT_EQ(TableColor(target, 255), (RGB{9, 9, 9}));
}

TEST(DIBWriter, TwentyFourBitsAndTopDownRows) {
    // Both signs of the height must give the same picture and a stored height of 2.
    for (int height : {2, -2}) {
        TBitmap target;
        {
            TDIBWriter writer(target, pf24bit, 1, height, Palette({{1, 1, 1}}));
            // One 24-bit pixel takes 3 bytes, padded to 4.
            EXPECT_EQ(writer.GetRowBytes(), 4);
            uint8_t* top = writer.RowAt(0);
            // The bytes go in blue, green, red order, so 3, 2, 1 reads back as RGB 1, 2, 3.
            top[0] = 3, top[1] = 2, top[2] = 1;
            uint8_t* bottom = writer.RowAt(1);
            bottom[0] = 6, bottom[1] = 5, bottom[2] = 4;
        }
        ASSERT_EQ(target.PixelFormat(), pf24bit) << height;
        // At 24 bits the palette that was passed in is ignored.
        EXPECT_TRUE(target.ColorTable().empty());
        EXPECT_EQ(target.GetHeight(), 2);
        EXPECT_EQ(PixelAt(target, 0, 0), (RGB{1, 2, 3})) << height;
        EXPECT_EQ(PixelAt(target, 0, 1), (RGB{4, 5, 6})) << height;
    }
}

TEST(DIBWriter, RowsOutsideTheImageRaise) {
    TBitmap target;
    TDIBWriter writer(target, pf8bit, 2, 2, {});
    // With a height of 2 only rows 0 and 1 are valid, and the same holds for a top-down height of
    // -2.
    for (int y : {-1, 2})
        EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { writer.RowAt(y); }),
                  "Scan line index out of range");
    TDIBWriter topDown(target, pf8bit, 2, -2, {});
    EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { topDown.RowAt(2); }),
              "Scan line index out of range");
}

TEST(DIBWriter, NothingIsHandedOverWithoutARow) {
    // The target starts with its own 24-bit picture, so any handover would show as a change.
    auto target = reducetest::Bitmap24(1, 1, {{5, 6, 7}});
    { TDIBWriter writer(*target, pf8bit, 4, 4, {}); }
    EXPECT_EQ(target->PixelFormat(), pf24bit);
    EXPECT_EQ(PixelAt(*target, 0, 0), (RGB{5, 6, 7}));
}

TEST(DIBWriter, MemoryBeyondReachRaisesOutOfMemory) {
    TBitmap target;
    // The constructor accepts the huge size; the allocation fails only at the first RowAt.
    TDIBWriter writer(target, pf24bit, INT_MAX, INT_MAX, {});
    EXPECT_EQ(MessageOf<EOutOfMemory>([&] { writer.RowAt(0); }),
              "Failed to allocate memory for GIF DIB");
}
