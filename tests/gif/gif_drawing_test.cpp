/*
 * Reads small GIF files built in memory, draws them onto bitmaps and checks each pixel's colour.
 * Read turns builder bytes into a TGIFImage through a memory stream, and Target makes the canvas.
 * At reads one pixel back, and Entry gives the colour the builder writes for a table index. So
 * each expected pixel is either Entry of the source index or the canvas's own fill. The cases
 * cover placement and clipping, transparency masks, local and global tables, animations, 8-bit
 * targets, missing tables, release of the composition, tiling and dithering. AutoDither changes
 * the global DoAutoDither and puts it back when it leaves scope.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "gif/color/reduction_palettes.h"
#include "gif/gif_drawing_defaults.h"
#include "gif/gif_image.h"
#include "gif_file_builder.h"
#include "gif_test_support.h"
#include "platform/graphics/canvas.h"
#include "support/error_message.h"

using namespace giftest;

namespace {

using TRGB = std::array<uint8_t, 3>;

// The stream is rewound to 0 after writing; otherwise LoadFromStream would start at its end and
// find no data.
std::unique_ptr<TGIFImage> Read(const Bytes& Data) {
    auto image = std::make_unique<TGIFImage>();
    TMemoryStream stream;
    stream.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
    stream.SetPosition(0);
    image->LoadFromStream(stream);
    return image;
}

// A 24-bit canvas of Width x Height filled with Color, so that every colour drawn onto it
// is kept exactly.
std::unique_ptr<TBitmap> Target(int Width, int Height, TColor Color = clWhite) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->Canvas().Brush.Color = Color;
    bitmap->SetSize(Width, Height);
    return bitmap;
}

TRGB At(const TBitmap& Bitmap, int X, int Y) {
    // A pf24bit row holds three bytes per pixel, stored blue, green, red, so they are swapped back
    // into red, green, blue order. X and Y must lie inside the bitmap.
    const uint8_t* p = Bitmap.ScanLine(Y) + 3 * X;
    return TRGB{p[2], p[1], p[0]};
}

// Expected colour of index Index in every table the builder writes; for example, index 2 gives
// (85, 249, 110).
TRGB Entry(int Index) {
    return TRGB{TableRed(Index), TableGreen(Index), TableBlue(Index)};
}

const TRGB White{255, 255, 255};
const TRGB Red{255, 0, 0};

// Sets the automatic dithering decision for one test.
class AutoDither {
  public:
    // Saves the global flag before overwriting it, and the destructor restores it, so one test's
    // setting does not carry into later tests.
    explicit AutoDither(bool Value) : saved(DoAutoDither) { DoAutoDither = Value; }
    ~AutoDither() { DoAutoDither = saved; }

  private:
    bool saved;
};

} // namespace

TEST(GIFDrawing, ScaleRect) {
    struct TCase {
        int ScreenWidth, ScreenHeight;
        TRect Frame; // left, top, right, bottom on the screen
        TRect Shown;
        TRect Expected;
    };
    // ScaleRect maps the frame's screen rectangle into Shown by the ratio of Shown's size to the
    // screen's. In the second case Shown is 50 x 25 on a 100 x 50 screen, a scale of 0.5 each way,
    // so left is 5 + 10*0.5 = 10, top 5 + 20*0.5 = 15, right 25 and bottom 20. The fourth case
    // scales y by 1.5: 3*1.5 = 4.5 gives 5 and 9*1.5 = 13.5 gives 14.
    const TCase cases[] = {
        {100, 50, Rect(10, 20, 40, 30), Rect(0, 0, 100, 50), Rect(10, 20, 40, 30)},
        {100, 50, Rect(10, 20, 40, 30), Rect(5, 5, 55, 30), Rect(10, 15, 25, 20)},
        // 3.3 and 13.2 round down, 1.5 and 4.5 away from zero.
        {100, 50, Rect(10, 20, 40, 30), Rect(0, 0, 33, 50), Rect(3, 20, 13, 30)},
        {100, 10, Rect(10, 3, 30, 9), Rect(0, 0, 15, 15), Rect(2, 5, 5, 14)},
        // A screen without width or height shows nothing of the frame.
        {0, 0, Rect(0, 0, 4, 4), Rect(0, 0, 0, 0), Rect(0, 0, 0, 0)},
    };
    for (const TCase& c : cases) {
        TGIFImage image;
        // Each case builds a fresh document and frame. The screen size is set only through the
        // header, and the frame's bounds only through its descriptor.
        image.Header->ScreenDescriptor.ScreenWidth = static_cast<uint16_t>(c.ScreenWidth);
        image.Header->ScreenDescriptor.ScreenHeight = static_cast<uint16_t>(c.ScreenHeight);
        TGIFSubImage frame(&image);
        frame.Descriptor.Left = static_cast<uint16_t>(c.Frame.Left);
        frame.Descriptor.Top = static_cast<uint16_t>(c.Frame.Top);
        frame.Descriptor.Width = static_cast<uint16_t>(c.Frame.Width());
        frame.Descriptor.Height = static_cast<uint16_t>(c.Frame.Height());
        const TRect got = frame.ScaleRect(c.Shown);
        EXPECT_EQ(got, c.Expected)
            << got.Left << "," << got.Top << "," << got.Right << "," << got.Bottom;
    }
}

// A single frame lands at its place at its own size; only its own pixels change.
TEST(GIFDrawing, AFrameIsDrawnWhereItLiesAndCutAtTheScreensEdge) {
    struct TCase {
        const char* What;
        int Left, Top, Width, Height;
    };
    const TCase cases[] = {
        {"inside the screen", 3, 2, 4, 3},
        {"over the right and bottom edges", 8, 6, 5, 5},
        {"wholly outside", 12, 0, 3, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const Bytes pixels = Noise(c.Width, c.Height, 4);
        auto image =
            Read(Cat({Header(10, 8, 4),
                      Image({c.Left, c.Top, c.Width, c.Height, pixels, 0, false, 2}), Trailer()}));
        // Red is none of the four table entries, so any pixel still red was not drawn.
        auto target = Target(10, 8, RGBColor(255, 0, 0));
        target->Canvas().Draw(0, 0, image.get());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) {
                // A pixel takes the frame's colour only where it lies inside the frame; the source
                // index is found by subtracting the frame's origin. In the second case the frame
                // spans x 8..12 and y 6..10, so only the 2 x 2 corner at (8..9, 6..7) changes on
                // the 10 x 8 canvas.
                const bool inFrame =
                    x >= c.Left && x < c.Left + c.Width && y >= c.Top && y < c.Top + c.Height;
                const TRGB expected =
                    inFrame ? Entry(pixels[(y - c.Top) * c.Width + (x - c.Left)]) : Red;
                ASSERT_EQ(At(*target, x, y), expected) << x << "," << y;
            }
    }
}

TEST(GIFDrawing, TransparentPixelsLeaveTheCanvasAsItWas) {
    const Bytes pixels{0, 1, 2, 1, 3, 1};
    struct TCase {
        const char* What;
        Bytes Control;
        TGIFDrawOptions Options;
        bool Masked;  // drawn through the mask
        bool HasMask; // some pixel uses the transparent index
    };
    const TGIFDrawOptions defaults = GIFImageDefaultDrawOptions;
    // GraphicControl's first argument sets the transparency flag in bit 0, and its third names the
    // transparent index. The second case clears goTransparent, so index 1 is drawn in its colour
    // although a mask still exists. The third case names index 7, which no pixel holds, and the
    // fourth leaves the flag off, so neither builds a mask.
    const TCase cases[] = {
        {"transparent index 1", GraphicControl(0x01, 0, 1), defaults, true, true},
        {"transparency not asked for", GraphicControl(0x01, 0, 1),
         static_cast<TGIFDrawOptions>(defaults & ~DrawOption(goTransparent)), false, true},
        {"a transparent index no pixel uses", GraphicControl(0x01, 0, 7), defaults, false, false},
        {"the flag not set", GraphicControl(0x00, 0, 1), defaults, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto image = Read(
            Cat({Header(3, 2, 8), c.Control, Image({0, 0, 3, 2, pixels, 0, false, 3}), Trailer()}));
        image->DrawOptions = c.Options;
        auto target = Target(3, 2, RGBColor(255, 0, 0));
        target->Canvas().Draw(0, 0, image.get());
        for (int i = 0; i < 6; ++i) {
            // Where the mask applies, the three pixels of index 1 (positions 1, 3 and 5) keep the
            // red fill; every other pixel takes its table colour.
            const TRGB expected = c.Masked && pixels[i] == 1 ? Red : Entry(pixels[i]);
            EXPECT_EQ(At(*target, i % 3, i / 3), expected) << i;
        }
        TGIFSubImage& frame = *image->Frames->GetImage(0);
        EXPECT_EQ(frame.HasMask(), c.HasMask);
    }
}

TEST(GIFDrawing, TheMaskMarksEveryTransparentPixel) {
    // A width of 21 makes each 1-bit mask row span three bytes, so the bit addressing is tested
    // past the first byte.
    const int width = 21, height = 5;
    Bytes pixels = Noise(width, height, 4, 7);
    auto image = Read(Cat({Header(width, height, 4), GraphicControl(0x01, 0, 2),
                           Image({0, 0, width, height, pixels, 0, false, 2}), Trailer()}));
    TGIFSubImage& frame = *image->Frames->GetImage(0);
    ASSERT_TRUE(frame.HasMask());
    const TBitmap& mask = *frame.MaskHandle;
    ASSERT_EQ(mask.PixelFormat(), pf1bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Mask bits run most significant first: pixel x lives in byte x / 8 at bit 7 - x % 8.
            // A set bit marks a pixel of the transparent index 2.
            const bool bit = (mask.ScanLine(y)[x / 8] >> (7 - x % 8)) & 1;
            EXPECT_EQ(bit, pixels[y * width + x] == 2) << x << "," << y;
        }
    // The bitmap keeps the indices and the table's colours, the others black.
    TBitmap* bitmap = frame.GetBitmap();
    ASSERT_EQ(bitmap->PixelFormat(), pf8bit);
    EXPECT_EQ(bitmap->ScanLine(3)[4], pixels[3 * width + 4]);
    // The 8-bit bitmap carries a full 256-entry table stored blue, green, red, reserved. Entries
    // past the header's four colours are zero, as entry 4 shows.
    ASSERT_EQ(bitmap->ColorTable().size(), 256u);
    EXPECT_EQ(bitmap->ColorTable()[3], (TRGBQuad{TableBlue(3), TableGreen(3), TableRed(3), 0}));
    EXPECT_EQ(bitmap->ColorTable()[4], TRGBQuad{});
}

TEST(GIFDrawing, ColoursComeFromTheLocalTableElseTheGlobalOne) {
    const Bytes pixels{0, 1, 2, 3};
    auto image = Read(Cat({Header(2, 2, 4), Image({0, 0, 2, 2, pixels, 0, false, 2}),
                           Image({0, 0, 2, 2, pixels, 4, false, 2}), Trailer()}));
    // The local table is the builder's too; make it differ.
    TGIFSubImage& second = *image->Frames->GetImage(1);
    // Colour (1,2,3) is no builder entry, so reading it back shows that the local table, not the
    // global one, fed the second frame's palette.
    second.LocalColorMap->SetColor(2, RGBColor(1, 2, 3));
    // The first frame has no local table, so it takes the global entry, flagged PC_NOCOLLAPSE.
    EXPECT_EQ(image->Frames->GetImage(0)->GetPalette()[2],
              (TPaletteEntry{TableRed(2), TableGreen(2), TableBlue(2), PC_NOCOLLAPSE}));
    EXPECT_EQ(second.GetPalette()[2], (TPaletteEntry{1, 2, 3, PC_NOCOLLAPSE}));
    // A change of the table releases the palette made from it.
    second.LocalColorMap->SetColor(2, RGBColor(4, 5, 6));
    EXPECT_EQ(second.GetPalette()[2], (TPaletteEntry{4, 5, 6, PC_NOCOLLAPSE}));
    // The same release holds for the global table and the document's palette.
    image->GetColorMap()->SetColor(1, RGBColor(7, 8, 9));
    EXPECT_EQ(image->GetPalette()[1], (TPaletteEntry{7, 8, 9, PC_NOCOLLAPSE}));
}

// GraphicControl(0x09, ...) sets the transparency flag with index 3, plus disposal bits. The
// second frame would paint index 1 everywhere, so white in the right half shows that frame was
// never drawn.
TEST(GIFDrawing, AnAnimationShowsItsFirstFrameOnly) {
    // Frame 0 covers the left half, transparent at index 3; frame 1 all of the screen.
    // No table entry is white, so the white that shows through must be the target's own.
    const Bytes first{0, 3, 1, 3, 2, 3};
    const Bytes animation =
        Cat({Header(4, 3, 4), Loop(0), GraphicControl(0x09, 100, 3),
             Image({0, 0, 2, 3, first, 0, false, 2}), GraphicControl(0x00, 1, 0),
             Image({0, 0, 4, 3, Bytes(12, 1), 0, false, 2}), Trailer()});
    const TGIFDrawOptions defaults = GIFImageDefaultDrawOptions;
    // Run once with the default options and once without goAsync; both ways must give the same
    // pixels.
    for (const TGIFDrawOptions options :
         {defaults, static_cast<TGIFDrawOptions>(defaults & ~DrawOption(goAsync))}) {
        SCOPED_TRACE(options);
        auto image = Read(animation);
        image->DrawOptions = options;
        for (int round = 0; round < 2; ++round) { // the second drawing reuses the composition
            auto target = Target(4, 3);
            target->Canvas().Draw(0, 0, image.get());
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) {
                    // Right of x = 2 lies outside the first frame, so it is treated as index 3 and
                    // the check expects the target's white there.
                    const int index = x < 2 ? first[y * 2 + x] : 3;
                    EXPECT_EQ(At(*target, x, y), index == 3 ? White : Entry(index))
                        << x << "," << y;
                }
        }
    }
}

TEST(GIFDrawing, OnAnEightBitCanvasTheColoursAreMatchedToItsPalette) {
    const Bytes animation = Cat({Header(2, 1, 4), Image({0, 0, 2, 1, Bytes{0, 1}, 0, false, 2}),
                                 Image({0, 0, 2, 1, Bytes{2, 2}, 0, false, 2}), Trailer()});
    // With animated false the second frame is deleted. Both a one-frame and a two-frame document
    // must give the pixel index that TColorMatcher picks from the target's own colour table.
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated);
        auto image = Read(animation);
        if (!animated) image->Frames->Delete(1);
        TBitmap target;
        target.SetPixelFormat(pf8bit);
        target.SetSize(2, 1);
        target.Canvas().Draw(0, 0, image.get());
        TColorMatcher matcher(target.ColorTable());
        EXPECT_EQ(target.ScanLine(0)[0], matcher.Match(TableRed(0), TableGreen(0), TableBlue(0)));
        EXPECT_EQ(target.ScanLine(0)[1], matcher.Match(TableRed(1), TableGreen(1), TableBlue(1)));
    }
}

TEST(GIFDrawing, NoColourTableAtAllFailsTheDrawing) {
    // A header of 0 colours and LocalColors 0 leave the frame with no table at all; the one-frame
    // file also lacks a trailer.
    const Bytes frame = Image({0, 0, 2, 2, Bytes(4, 1), 0, false, 1});
    for (const int frames : {1, 2}) {
        SCOPED_TRACE(frames);
        auto image = Read(frames == 1 ? Cat({Header(2, 2, 0), frame})
                                      : Cat({Header(2, 2, 0), frame, frame}));
        auto target = Target(2, 2);
        EXPECT_EQ(MessageOf<Exception>([&] { target->Canvas().Draw(0, 0, image.get()); }),
                  "No global or local color table defined");
        // Nothing is left running or half made: a second try fails the same way.
        EXPECT_EQ(image->RenderBitmap, nullptr);
        EXPECT_EQ(MessageOf<Exception>([&] { target->Canvas().Draw(0, 0, image.get()); }),
                  "No global or local color table defined");
    }
}

TEST(GIFDrawing, DocumentsAreReleasedRightAfterDrawing) {
    const Bytes animation =
        Cat({Header(16, 16, 4), Image({0, 0, 16, 16, Noise(16, 16, 4), 0, false, 2}),
             Image({0, 0, 16, 16, Noise(16, 16, 4, 2), 0, false, 2}), Trailer()});
    auto target = Target(16, 16);
    // Each round's document is destroyed right after it drew its two frames, and this repeats
    // fifty times.
    for (int round = 0; round < 50; ++round) {
        auto image = Read(animation);
        target->Canvas().Draw(0, 0, image.get());
    }
    // And packed, cleared or reloaded while a composition exists.
    auto image = Read(animation);
    target->Canvas().Draw(0, 0, image.get());
    ASSERT_NE(image->RenderBitmap, nullptr);
    // Pack and Clear each drop the composition. The draw between them builds it again, so Clear
    // has one to drop.
    image->Pack();
    EXPECT_EQ(image->RenderBitmap, nullptr);
    target->Canvas().Draw(0, 0, image.get());
    ASSERT_NE(image->RenderBitmap, nullptr);
    image->Clear();
    EXPECT_EQ(image->RenderBitmap, nullptr);
}

TEST(GIFDrawing, AFrameOfNoPixelsDrawsNothing) {
    // A file holding only a comment still reads as one frame. That frame has no bitmap, and
    // StretchDraw leaves the red fill.
    auto image = Read(Cat({Header(3, 3, 2), Comment({"only"}), Trailer()}));
    ASSERT_EQ(image->Frames->GetCount(), 1);
    auto target = Target(3, 3, RGBColor(255, 0, 0));
    target->Canvas().StretchDraw(Rect(0, 0, 3, 3), image.get());
    EXPECT_EQ(At(*target, 1, 1), Red);
    EXPECT_EQ(image->Frames->GetImage(0)->GetBitmap(), nullptr);
}

TEST(GIFDrawing, TilingRepeatsTheFrameInStepsOfTheScreen) {
    auto image = Read(
        Cat({Header(3, 3, 4), Image({1, 1, 2, 2, Bytes{0, 1, 2, 3}, 0, false, 2}), Trailer()}));
    // With goTile the frame repeats every screen width and height, 3 pixels here. The 2 x 2 frame
    // at (1,1) reappears at (4,1), (1,4) and (4,4), while (0,0) and (3,3), which no copy covers,
    // stay red.
    image->DrawOptions |= DrawOption(goTile);
    auto target = Target(6, 6, RGBColor(255, 0, 0));
    target->Canvas().StretchDraw(Rect(0, 0, 6, 6), image.get());
    for (const auto& [x, y] :
         {std::pair{1, 1}, std::pair{4, 1}, std::pair{1, 4}, std::pair{4, 4}}) {
        EXPECT_EQ(At(*target, x, y), Entry(0));
        EXPECT_EQ(At(*target, x + 1, y + 1), Entry(3));
    }
    EXPECT_EQ(At(*target, 0, 0), Red);
    EXPECT_EQ(At(*target, 3, 3), Red);
}

TEST(GIFDrawing, DitheringIsForPaletteScreensOnly) {
    TGIFImage image;
    EXPECT_FALSE(image.GetDoDither()); // our screen shows true colour
    {
        const AutoDither palette(true);
        EXPECT_TRUE(image.GetDoDither());
    }
    // goDither alone forces dithering. goAutoDither alone leaves the decision to DoAutoDither,
    // which is false again once the scope above has restored it.
    image.DrawOptions = DrawOption(goDither);
    EXPECT_TRUE(image.GetDoDither());
    image.DrawOptions = DrawOption(goAutoDither);
    EXPECT_FALSE(image.GetDoDither());
}

// The road of palette screens: every pixel's colour dithered into the web palette,
// transparent pixels stepped over and masked.
TEST(GIFDrawing, DitheredFramesUseTheWebPalette) {
    // Columns 0 to 2 hold index 0, columns 3 and 6 the transparent index 2, and the rest index 1.
    const int width = 9, height = 4;
    // Index 0: a web colour; 1: mid grey, between web levels; 2: transparent.
    Bytes pixels(static_cast<size_t>(width * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[y * width + x] = static_cast<uint8_t>(x < 3 ? 0 : x % 3 == 0 ? 2 : 1);
    auto image = Read(Cat({Header(width, height, 4), GraphicControl(0x01, 0, 2),
                           Image({0, 0, width, height, pixels, 0, false, 2}), Trailer()}));
    image->GetColorMap()->SetColor(0, RGBColor(51, 102, 153));
    image->GetColorMap()->SetColor(1, RGBColor(128, 128, 128));
    // goDither without goAutoDither forces the dithered path whatever the screen is.
    image->DrawOptions = DrawOption(goDither) | DrawOption(goTransparent);

    TGIFSubImage& frame = *image->Frames->GetImage(0);
    // Web palette indices are 36*r + 6*g + b, with each level a multiple of 51. So (51,102,153) is
    // levels 1, 2 and 3, and index 36 + 12 + 3 = 51.
    EXPECT_EQ(frame.GetPalette(), WebPalette());
    TBitmap* bitmap = frame.GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(frame.HasMask());
    bitmap = frame.GetBitmap();
    const TBitmap& mask = *frame.MaskHandle;
    int darker = 0, lighter = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t index = pixels[y * width + x];
            const uint8_t got = bitmap->ScanLine(y)[x];
            const bool masked = (mask.ScanLine(y)[x / 8] >> (7 - x % 8)) & 1;
            EXPECT_EQ(masked, index == 2) << x << "," << y;
            if (index == 0) {
                EXPECT_EQ(got, 36 * 1 + 6 * 2 + 3) << x << "," << y;
            }
            if (index != 1) continue;
            // Grey 128 lies between the levels 102 and 153: dithered, it takes both.
            EXPECT_TRUE(got == 36 * 2 + 6 * 2 + 2 || got == 36 * 3 + 6 * 3 + 3) << int(got);
            (got == 86 ? darker : lighter) += 1;
        }
    EXPECT_GT(darker, 0);
    EXPECT_GT(lighter, 0);

    // Drawn, the transparent pixels keep the canvas.
    auto target = Target(width, height, RGBColor(255, 0, 0));
    target->Canvas().Draw(0, 0, image.get());
    EXPECT_EQ(At(*target, 3, 0), Red);
    EXPECT_EQ(At(*target, 0, 0), (TRGB{51, 102, 153}));
}
