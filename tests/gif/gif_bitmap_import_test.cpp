/*
 * Tests for adding a bitmap to a TGIFImage as a new frame. 1-, 4- and 8-bit bitmaps keep their own
 * table and indices. True-colour bitmaps are reduced according to ColorReduction, and rmNone
 * builds the table in the order colours are first met, throwing when it overflows. Further tests
 * cover size limits, Assign, progress reports, the transparent colour, and the case where a full
 * table leaves no slot for it. Fixture helpers from bitmap_fixtures build the source bitmaps and
 * read the results back.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bitmap_fixtures.h"
#include "gif/gif_image.h"
#include "support/error_message.h"

using namespace giftest;

namespace {

// Colours that lie in different 5-5-5 cells, so the reduction keeps each one exactly.
std::vector<RGB> DistinctColors(int Count) {
    std::vector<RGB> colors;
    // The precedence is 255 - ((i * 16) % 256). For example, i = 1 gives {40, 8, 239}.
    for (int i = 0; i < Count; ++i)
        colors.push_back(RGB{static_cast<uint8_t>(i * 40 % 256), static_cast<uint8_t>(i * 8),
                             static_cast<uint8_t>(255 - i * 16 % 256)});
    return colors;
}

} // namespace

TEST(BitmapImport, AnEightBitFrameKeepsItsOwnTableAndIndices) {
    const std::vector<RGB> table = {{1, 2, 3}, {250, 0, 0}, {0, 250, 0}, {9, 9, 9}, {0, 0, 0}};
    // Index 7 lies past the table: it is taken over as it stands.
    const std::vector<uint8_t> indices = {0, 1, 2, 3, 4, 7, 4, 3, 2, 1, 0, 1};
    auto bitmap = IndexedBitmap(pf8bit, 4, 3, table, indices);
    TGIFImage image;
    // The table and indices are still taken over unchanged, so an indexed source is not run
    // through the reduction here.
    image.ColorReduction = rmQuantize;
    WarningCatcher warnings;
    warnings.Attach(image);
    EXPECT_EQ(image.Add(*bitmap), 0);
    const TGIFSubImage& frame = *image.Frames->GetImage(0);
    EXPECT_EQ(TableColors(*frame.LocalColorMap), table);
    EXPECT_EQ(frame.IndexData, indices);
    EXPECT_EQ(frame.Width(), 4);
    EXPECT_EQ(frame.Height(), 3);
    EXPECT_EQ(image.GetWidth(), 4);
    EXPECT_EQ(image.GetHeight(), 3);
    ASSERT_NE(frame.CachedBitmap, nullptr);
    // The cached bitmap keeps the source's 8-bit format, and nothing is warned about, not even the
    // out-of-range index 7.
    EXPECT_EQ(frame.CachedBitmap->PixelFormat(), pf8bit);
    EXPECT_TRUE(warnings.Texts.empty());
}

TEST(BitmapImport, OneAndFourBitFramesUnpackTheirPixels) {
    struct Case {
        TPixelFormat format;
        std::vector<RGB> table;
    } cases[] = {
        {pf1bit, {{0, 0, 0}, {255, 255, 255}}},
        {pf4bit, DistinctColors(16)},
    };
    for (const Case& c : cases) {
        const int colors = static_cast<int>(c.table.size());
        std::vector<uint8_t> indices;
        // A width of 11 fills neither a whole byte at 1 bit nor at 4 bits, so each row ends
        // partway through a byte. Adding i / 11 shifts the pattern from row to row. For pf1bit, i
        // = 1 gives 7 % 2 = 1.
        for (int i = 0; i < 11 * 3; ++i)
            indices.push_back(static_cast<uint8_t>((i * 7 + i / 11) % colors));
        TGIFImage image;
        image.Add(*IndexedBitmap(c.format, 11, 3, c.table, indices));
        const TGIFSubImage& frame = *image.Frames->GetImage(0);
        EXPECT_EQ(frame.IndexData, indices) << colors;
        EXPECT_EQ(TableColors(*frame.LocalColorMap), c.table) << colors;
    }
}

TEST(BitmapImport, ATrueColourFrameIsReducedToTheDocumentsPalette) {
    const std::vector<RGB> colors = DistinctColors(5);
    std::vector<RGB> pixels;
    for (int i = 0; i < 6 * 5; ++i)
        pixels.push_back(colors[static_cast<size_t>((i * 3 + i / 6) % 5)]);
    for (TPixelFormat format : {pf15bit, pf16bit, pf24bit, pf32bit}) {
        auto bitmap = Bitmap24(6, 5, pixels);
        // Colours that survive 15 and 16 bits unchanged.
        if (format != pf24bit) {
            bitmap->SetPixelFormat(format);
            bitmap->SetPixelFormat(pf24bit);
        }
        const std::vector<RGB> expected = [&] {
            std::vector<RGB> rgb;
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 6; ++x) {
                    const uint8_t* p = bitmap->ScanLine(y) + x * 3;
                    // Scan lines store blue, green, red, so p[2] is the red channel.
                    rgb.push_back(RGB{p[2], p[1], p[0]});
                }
            return rgb;
        }();
        bitmap->SetPixelFormat(format);
        TGIFImage image;
        image.ColorReduction = rmQuantize;
        image.Add(*bitmap);
        const TGIFSubImage& frame = *image.Frames->GetImage(0);
        // Quantizing gives a full 256-entry local table, but only 5 of its indices appear in the
        // pixels.
        EXPECT_EQ(frame.LocalColorMap->GetCount(), 256) << "format " << format;
        EXPECT_EQ(FrameColors(frame), expected) << "format " << format;
        EXPECT_EQ(std::set<uint8_t>(frame.IndexData.begin(), frame.IndexData.end()).size(), 5u);
        EXPECT_EQ(bitmap->PixelFormat(), format) << "the source is left as it was";
        ASSERT_NE(frame.CachedBitmap, nullptr);
        EXPECT_EQ(frame.CachedBitmap->PixelFormat(), pf8bit);
    }
}

TEST(BitmapImport, WithoutReductionColoursAreTakenInTheOrderFirstMet) {
    TGIFImage image;
    image.ColorReduction = rmNone;
    // More than the eight colours the import remembers, met again after they fell out.
    std::vector<RGB> pixels;
    for (int i = 0; i < 40; ++i)
        pixels.push_back(RGB{static_cast<uint8_t>(i * 7 % 10 * 20), 0, 0});
    image.Add(*Bitmap24(8, 5, pixels));
    const TGIFSubImage& frame = *image.Frames->GetImage(0);
    std::vector<RGB> firstMet;
    for (const RGB& c : pixels)
        if (std::find(firstMet.begin(), firstMet.end(), c) == firstMet.end()) firstMet.push_back(c);
    EXPECT_EQ(TableColors(*frame.LocalColorMap), firstMet);
    EXPECT_EQ(FrameColors(frame), pixels);

    std::vector<RGB> many;
    for (int i = 0; i < 257; ++i)
        many.push_back(RGB{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0});
    // 257 distinct colours cannot fit in 256 entries, so the import throws and the frame list
    // stays as it was.
    EXPECT_EQ(MessageOf<Exception>([&] { image.Add(*Bitmap24(257, 1, many)); }),
              "Color table overflow");
    EXPECT_EQ(image.Frames->GetCount(), 1) << "the failed frame is not appended";
}

TEST(BitmapImport, EmptyAndOversizedSources) {
    TGIFImage image;
    TBitmap empty;
    // An empty bitmap still becomes frame 0, with no pixels and no colour table.
    EXPECT_EQ(image.Add(empty), 0);
    EXPECT_TRUE(image.Frames->GetImage(0)->GetEmpty());
    EXPECT_EQ(image.Frames->GetImage(0)->LocalColorMap->GetCount(), 0);

    auto wide = IndexedBitmap(pf8bit, 65536, 1, {{1, 1, 1}}, std::vector<uint8_t>(65536, 0));
    // 65536 is one more than a GIF dimension can hold, so this Add throws and the frame count
    // stays at 1.
    EXPECT_EQ(MessageOf<Exception>([&] { image.Add(*wide); }),
              "Image too large for GIF: width and height must be at most 65535");
    EXPECT_EQ(image.Frames->GetCount(), 1);
    auto widest = IndexedBitmap(pf8bit, 65535, 1, {{1, 1, 1}}, std::vector<uint8_t>(65535, 0));
    // 65535 is accepted as frame 1 and widens the logical screen to match.
    EXPECT_EQ(image.Add(*widest), 1);
    EXPECT_EQ(image.GetWidth(), 65535);
}

TEST(BitmapImport, AssignReplacesWhatTheFrameHeld) {
    TGIFImage image;
    auto frame = std::make_unique<TGIFSubImage>(&image);
    AddControl(*frame, 0);
    // Assigning a bitmap replaces the frame's extensions, so the control extension and its
    // transparency are gone.
    frame->Assign(IndexedBitmap(pf8bit, 2, 2, {{5, 5, 5}, {6, 6, 6}}, {0, 1, 1, 0}).get());
    EXPECT_EQ(frame->ExtensionList->GetCount(), 0);
    EXPECT_FALSE(frame->HasTransparency);
    EXPECT_EQ(frame->ControlExtension, nullptr);
    // Assigning null empties the frame, frees the cached bitmap and clears its local table.
    frame->Assign(nullptr);
    EXPECT_TRUE(frame->GetEmpty());
    EXPECT_EQ(frame->CachedBitmap, nullptr);
    EXPECT_EQ(frame->LocalColorMap->GetCount(), 0);
}

TEST(BitmapImport, ConvertingProgressStepsEvery32Rows) {
    TGIFImage image;
    std::vector<std::tuple<TProgressStage, int, std::string>> steps;
    image.OnProgress = [&](TGraphic&, TProgressStage stage, int percent, const std::string& text) {
        steps.emplace_back(stage, percent, text);
    };
    // With 100 rows, running reports come at rows 0, 32, 64 and 96. The expected percents here
    // equal those row counts, followed by an ending report at 100.
    image.Add(*IndexedBitmap(pf8bit, 3, 100, {{0, 0, 0}}, std::vector<uint8_t>(300, 0)));
    const std::string text = "Converting...";
    const std::vector<std::tuple<TProgressStage, int, std::string>> expected = {
        {psStarting, 0, text}, {psRunning, 0, text},  {psRunning, 32, text},
        {psRunning, 64, text}, {psRunning, 96, text}, {psEnding, 100, text}};
    EXPECT_EQ(steps, expected);

    steps.clear();
    image.ColorReduction = rmNone;
    std::vector<RGB> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(RGB{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0});
    // With rmNone, 300 distinct colours overflow the table. The progress sequence still ends, but
    // with psEnding at 0 instead of 100.
    EXPECT_THROW(image.Add(*Bitmap24(300, 1, many)), GIFException);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), std::make_tuple(psEnding, 0, text)) << "a failed import ends at 0";
}

TEST(BitmapImport, ATransparentBitmapMakesItsColourSeeThrough) {
    // Red where the picture is see-through; the bottom-left pixel names it by default.
    const RGB red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0};
    // The 3 by 2 picture's bottom row is red, blue, red, so its bottom-left pixel is red.
    const std::vector<RGB> pixels = {blue, red, green, red, blue, red};
    struct Case {
        TColor transparentColor;
        std::vector<bool> seeThrough;
    } cases[] = {
        {clDefault, {false, true, false, true, false, true}},
        {RGBColor(0, 0, 255), {true, false, false, false, true, false}},
        {RGBColor(1, 2, 3), {}},
    };
    for (const Case& c : cases) {
        auto bitmap = Bitmap24(3, 2, pixels);
        bitmap->Transparent = true;
        bitmap->TransparentColor = c.transparentColor;
        TGIFImage image;
        image.ColorReduction = rmQuantize;
        image.Add(*bitmap);
        TGIFSubImage& frame = *image.Frames->GetImage(0);
        // {1, 2, 3} matches no pixel, so no control extension is added, and only the three used
        // colours stay in the table.
        if (c.seeThrough.empty()) {
            EXPECT_FALSE(frame.HasTransparency) << "no pixel has the colour";
            EXPECT_EQ(frame.ExtensionList->GetCount(), 0);
            EXPECT_EQ(frame.LocalColorMap->GetCount(), 3) << "the unused colours are dropped";
            continue;
        }
        ASSERT_TRUE(frame.HasTransparency);
        ASSERT_NE(frame.ControlExtension, nullptr);
        const int index = frame.ControlExtension->GetTransparentColorIndex();
        EXPECT_EQ(frame.LocalColorMap->GetCount(), 4) << "the three colours in use and black";
        // Black is appended after the three used colours, at index 3, and serves as the
        // transparent index.
        EXPECT_EQ(index, 3);
        EXPECT_EQ(TableColors(*frame.LocalColorMap)[3], (RGB{0, 0, 0}));
        const std::vector<RGB> colors = FrameColors(frame);
        for (size_t i = 0; i < pixels.size(); ++i) {
            EXPECT_EQ(frame.IndexData[i] == index, c.seeThrough[i]) << i;
            if (!c.seeThrough[i]) {
                // Only pixels that are not see-through have a colour to compare.
                EXPECT_EQ(colors[i], pixels[i]) << i;
            }
        }
    }
}

TEST(BitmapImport, AFullTableLeavesNoRoomForTheTransparentColour) {
    std::vector<RGB> table;
    std::vector<uint8_t> indices;
    for (int i = 0; i < 256; ++i) {
        table.push_back(RGB{static_cast<uint8_t>(i), 0, 0});
        indices.push_back(static_cast<uint8_t>(i));
    }
    // Every one of the 256 entries is in use, so there is no free slot for a transparent index.
    // The indices then stay exactly as given.
    auto bitmap = IndexedBitmap(pf8bit, 16, 16, table, indices);
    bitmap->Transparent = true;
    TGIFImage image;
    image.Add(*bitmap);
    const TGIFSubImage& frame = *image.Frames->GetImage(0);
    EXPECT_FALSE(frame.HasTransparency);
    EXPECT_EQ(frame.IndexData, indices);
}
