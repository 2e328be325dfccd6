// WMF playback, record family by record family, on pictures built in code. The pictures
// are 100 x 100 pixels with one logical unit to a pixel unless a test says otherwise.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/imaging/graphic_errors.h"
#include "platform/metafile/metafile_builder.h"
#include "support/error_message.h"

namespace {

constexpr uint32_t Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000, Black = 0, White = 0xFFFFFF;
// Pixels come back as 0xRRGGBB.
constexpr uint32_t RedPixel = 0xFF0000, GreenPixel = 0x00FF00, BluePixel = 0x0000FF, BlackPixel = 0,
                   WhitePixel = 0xFFFFFF;

constexpr int PS_NULL = 5, BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2;

TRGBPicture Play(const TWmfBuilder& Builder) {
    return PlayMetafile(Builder.Placeable(0, 0, 100, 100, 96));
}

// A builder whose shapes have no outline and fill with Color.
TWmfBuilder Filled(uint32_t Color) {
    TWmfBuilder b;
    b.Window(0, 0, 100, 100).Pen(PS_NULL, 0, 0).Select(0).Brush(BS_SOLID, Color).Select(1);
    return b;
}

// Whether the system has the font itself (fontconfig's own tool says; without it, no).
bool InstalledFont(const std::string& Face) {
    const std::string command = "fc-match -f '%{family}' '" + Face + "' 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char found[256] = {};
    const size_t length = std::fread(found, 1, sizeof found - 1, pipe);
    ::pclose(pipe);
    return std::string(found, length).starts_with(Face);
}

// A font record's body: weight 400, no escapement, style or character set.
TBytes Font(int Height, int Width = 0, int PitchAndFamily = 0,
            const std::string& Face = "DejaVu Sans") {
    return TBytes()
        .I16(Height)
        .I16(Width)
        .I16(0)
        .I16(0)
        .I16(400)
        .U8(0)
        .U8(0)
        .U8(0)
        .U8(0)
        .U8(0)
        .U8(0)
        .U8(0)
        .U8(static_cast<uint32_t>(PitchAndFamily))
        .Text(Face, 32);
}

} // namespace

TEST(WmfShapes, RectangleFillsWithTheBrushAndOutlinesWithThePen) {
    TWmfBuilder b;
    b.Window(0, 0, 100, 100).Pen(0, 4, Blue).Select(0).Brush(BS_SOLID, Red).Select(1);
    b.Rectangle(20, 20, 80, 60);
    const TRGBPicture picture = Play(b);
    EXPECT_EQ(PixelAt(picture, 50, 40), RedPixel);
    EXPECT_EQ(PixelAt(picture, 50, 20), BluePixel);
    EXPECT_EQ(PixelAt(picture, 80, 40), BluePixel);
    EXPECT_EQ(PixelAt(picture, 50, 70), WhitePixel);
    EXPECT_EQ(PixelAt(picture, 10, 40), WhitePixel);
}

TEST(WmfShapes, EllipseRoundRectAndPolygonCoverTheirInsidesOnly) {
    struct TCase {
        const char* Name;
        TWmfBuilder Shape;
        int InX, InY, OutX, OutY;
    };
    std::vector<TCase> cases;
    cases.push_back({"ellipse", Filled(Green).Add(0x0418, {90, 90, 10, 10}), 50, 50, 15, 15});
    cases.push_back(
        {"round rectangle", Filled(Green).Add(0x061C, {40, 40, 90, 90, 10, 10}), 50, 15, 11, 11});
    cases.push_back(
        {"polygon", Filled(Green).Add(0x0324, {3, 10, 10, 90, 10, 10, 90}), 20, 30, 80, 70});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRGBPicture picture = Play(c.Shape);
        EXPECT_EQ(PixelAt(picture, c.InX, c.InY), GreenPixel);
        EXPECT_EQ(PixelAt(picture, c.OutX, c.OutY), WhitePixel);
    }
}

TEST(WmfShapes, PolyFillModeDecidesWhetherNestedFiguresLeaveAHole) {
    for (const int mode : {1, 2}) { // ALTERNATE, WINDING
        SCOPED_TRACE(mode);
        TWmfBuilder b = Filled(Blue);
        b.Add(0x0106, {mode});
        // Two squares drawn the same way round, one inside the other.
        b.Add(0x0538, {2, 4, 4, 10, 10, 90, 10, 90, 90, 10, 90, 30, 30, 70, 30, 70, 70, 30, 70});
        const TRGBPicture picture = Play(b);
        EXPECT_EQ(PixelAt(picture, 20, 20), BluePixel);
        EXPECT_EQ(PixelAt(picture, 50, 50), mode == 1 ? WhitePixel : BluePixel);
    }
}

TEST(WmfShapes, PieChordAndArcFollowTheStartAndEndPointsCounterClockwise) {
    // From the point on the right to the point on top: the upper right quarter.
    const std::vector<int> geometry = {10, 50, 50, 90, 90, 90, 10, 10};
    TWmfBuilder pie = Filled(Red);
    pie.Add(0x081A, geometry);
    TRGBPicture picture = Play(pie);
    EXPECT_EQ(PixelAt(picture, 65, 35), RedPixel);
    EXPECT_EQ(PixelAt(picture, 35, 35), WhitePixel);
    EXPECT_EQ(PixelAt(picture, 65, 65), WhitePixel);

    TWmfBuilder chord = Filled(Red);
    chord.Add(0x0830, geometry);
    picture = Play(chord);
    EXPECT_EQ(PixelAt(picture, 80, 30), RedPixel);
    EXPECT_EQ(PixelAt(picture, 60, 30), WhitePixel); // inside the chord's straight side

    TWmfBuilder arc;
    arc.Window(0, 0, 100, 100).Pen(0, 6, Blue).Select(0).Add(0x0817, geometry);
    picture = Play(arc);
    EXPECT_EQ(PixelAt(picture, 78, 21), BluePixel); // on the circle at 45 degrees
    EXPECT_EQ(PixelAt(picture, 21, 78), WhitePixel);
    EXPECT_EQ(PixelAt(picture, 65, 35), WhitePixel); // an arc is not filled
}

TEST(WmfShapes, LinesRunFromTheCurrentPosition) {
    TWmfBuilder b;
    b.Window(0, 0, 100, 100).Pen(0, 6, Red).Select(0);
    b.Add(0x0214, {50, 10}).Add(0x0213, {50, 90}); // MoveTo (10, 50), LineTo (90, 50)
    b.Add(0x0213, {90, 90});                       // on to (90, 90)
    b.Add(0x0325, {2, 10, 80, 50, 80});            // a polyline apart
    const TRGBPicture picture = Play(b);
    EXPECT_EQ(PixelAt(picture, 50, 50), RedPixel);
    EXPECT_EQ(PixelAt(picture, 90, 70), RedPixel);
    EXPECT_EQ(PixelAt(picture, 30, 80), RedPixel);
    EXPECT_EQ(PixelAt(picture, 50, 70), WhitePixel);
}

TEST(WmfPens, StylesWidthsAndTheBackgroundOfGaps) {
    // A dashed line of one pixel across the picture at y = 50 (its pixel row 50).
    auto dashed = [](int BkMode) {
        TWmfBuilder b;
        b.Window(0, 0, 100, 100).Add(0x0201, TBytes().U32(Green)).Add(0x0102, {BkMode});
        b.Pen(1, 0, Black).Select(0).Add(0x0214, {50, 0}).Add(0x0213, {50, 100});
        // A one-pixel line is centred on the pixel edge: offset by half a pixel the test
        // would see grey; both rows get half the ink, so count dark pixels on both.
        return Play(b);
    };
    const TRGBPicture transparent = dashed(1), opaque = dashed(2);
    int dark = 0, gaps = 0;
    for (int x = 0; x < 100; ++x) {
        const uint32_t p = PixelAt(transparent, x, 50);
        dark += p != WhitePixel;
        gaps += p == WhitePixel;
    }
    EXPECT_GT(dark, 30);
    EXPECT_GT(gaps, 10); // dashes, not a solid line
    EXPECT_EQ(CountColor(opaque, WhitePixel, 0, 50, 100, 51), 0) << "gaps show the background";

    TWmfBuilder none;
    none.Window(0, 0, 100, 100).Pen(PS_NULL, 10, Black).Select(0).Rectangle(20, 20, 80, 80);
    EXPECT_EQ(CountColor(Play(none), WhitePixel), 100 * 100);
}

TEST(WmfBrushes, HatchesDrawLinesOverTheBackgroundColourWhenOpaque) {
    for (const int bkMode : {1, 2}) {
        SCOPED_TRACE(bkMode);
        TWmfBuilder b;
        b.Window(0, 0, 100, 100).Add(0x0201, TBytes().U32(Green)).Add(0x0102, {bkMode});
        b.Pen(PS_NULL, 0, 0).Select(0).Brush(BS_HATCHED, Red, 0).Select(1);
        b.Rectangle(0, 0, 100, 100);
        const TRGBPicture picture = Play(b);
        // Horizontal hatch: one line every eight pixels.
        const int lines = CountColor(picture, RedPixel, 50, 0, 51, 100);
        EXPECT_GE(lines, 11);
        EXPECT_LE(lines, 13);
        EXPECT_EQ(CountColor(picture, bkMode == 2 ? GreenPixel : WhitePixel, 50, 0, 51, 100),
                  100 - lines);
    }
}

TEST(WmfBrushes, DibPatternBrushTilesItsBitmap) {
    // A 2 x 2 pattern: red and blue on top, blue and red below (rows stored bottom-up).
    TWmfBuilder b;
    b.Window(0, 0, 100, 100).Pen(PS_NULL, 0, 0).Select(0);
    TBytes params;
    params.U16(5).U16(0).Raw(
        PackedDIB(2, 2, 8, {0xFF0000, 0x0000FF}, {0, 1, 0, 0, 1, 0, 0, 0}).Data());
    b.Add(0x0142, params).Select(1).Rectangle(0, 0, 100, 100);
    const TRGBPicture picture = Play(b);
    EXPECT_EQ(PixelAt(picture, 40, 40), PixelAt(picture, 41, 41));
    EXPECT_NE(PixelAt(picture, 40, 40), PixelAt(picture, 41, 40));
    EXPECT_EQ(CountColor(picture, BluePixel) + CountColor(picture, RedPixel), 100 * 100);
}

TEST(WmfObjects, NewObjectsTakeTheLowestFreeSlot) {
    TWmfBuilder b = Filled(Red);          // pen in slot 0, red brush in slot 1
    b.Brush(BS_SOLID, Green).Delete(1);   // green in slot 2; slot 1 free again
    b.Brush(BS_SOLID, Blue);              // blue takes slot 1
    b.Select(1).Rectangle(0, 0, 50, 100); // blue
    b.Select(2).Rectangle(50, 0, 100, 100);
    const TRGBPicture picture = Play(b);
    EXPECT_EQ(PixelAt(picture, 25, 50), BluePixel);
    EXPECT_EQ(PixelAt(picture, 75, 50), GreenPixel);
}

TEST(WmfObjects, SelectingMissingOrDeletedObjectsChangesNothing) {
    TWmfBuilder b = Filled(Red);
    b.Brush(BS_SOLID, Green).Delete(2).Select(2).Select(500).Rectangle(0, 0, 100, 100);
    EXPECT_EQ(PixelAt(Play(b), 50, 50), RedPixel);
}

TEST(WmfState, RestoreBringsBackTheSavedObjectsAndColours) {
    TWmfBuilder b = Filled(Red);
    b.Add(0x001E, TBytes()).Brush(BS_SOLID, Blue).Select(2).Add(0x0127, {-1});
    b.Rectangle(0, 0, 100, 100);
    EXPECT_EQ(PixelAt(Play(b), 50, 50), RedPixel);

    // Restores past what was saved are ignored.
    TWmfBuilder unbalanced = Filled(Red);
    unbalanced.Add(0x0127, {-3}).Add(0x0127, {5}).Rectangle(0, 0, 100, 100);
    EXPECT_EQ(PixelAt(Play(unbalanced), 50, 50), RedPixel);
}

TEST(WmfMapping, WindowRecordsMapLogicalUnitsOntoThePicture) {
    // A window of 1000 x -1000 units with its origin at the bottom left: y grows upwards.
    TWmfBuilder b = Filled(Red);
    b.Window(0, 1000, 1000, -1000).Rectangle(0, 0, 500, 250);
    const TRGBPicture picture = Play(b);
    EXPECT_EQ(PixelAt(picture, 25, 90), RedPixel);   // bottom left quarter...
    EXPECT_EQ(PixelAt(picture, 25, 60), WhitePixel); // ...a quarter high
    EXPECT_EQ(PixelAt(picture, 75, 90), WhitePixel);

    // The placeable box alone places a file without window records.
    TWmfBuilder boxed;
    boxed.Pen(PS_NULL, 0, 0).Select(0).Brush(BS_SOLID, Blue).Select(1).Rectangle(-50, -50, 0, 0);
    const TRGBPicture shifted = PlayMetafile(boxed.Placeable(-100, -100, 100, 100, 192));
    ASSERT_EQ(shifted.Width, 100);
    EXPECT_EQ(PixelAt(shifted, 37, 37), BluePixel);
    EXPECT_EQ(PixelAt(shifted, 60, 60), WhitePixel);
}

TEST(WmfClipping, ClipRectanglesAndRegionsLimitDrawing) {
    TWmfBuilder intersect = Filled(Red);
    intersect.Add(0x0416, {100, 50, 0, 0}).Rectangle(0, 0, 100, 100);
    TRGBPicture picture = Play(intersect);
    EXPECT_EQ(PixelAt(picture, 25, 50), RedPixel);
    EXPECT_EQ(PixelAt(picture, 75, 50), WhitePixel);

    TWmfBuilder exclude = Filled(Red);
    exclude.Add(0x0415, {60, 60, 40, 40}).Rectangle(0, 0, 100, 100);
    picture = Play(exclude);
    EXPECT_EQ(PixelAt(picture, 50, 50), WhitePixel);
    EXPECT_EQ(PixelAt(picture, 20, 20), RedPixel);

    // A region of two scans selected as the clip, then filled with its own brush.
    TBytes region;
    region.I16(0).I16(6).I32(0).I16(46).I16(2).I16(0).I16(0).I16(0).I16(100).I16(100);
    region.U16(2).I16(0).I16(50).I16(0).I16(50).U16(2);     // top half: left
    region.U16(2).I16(50).I16(100).I16(50).I16(100).U16(2); // bottom half: right
    TWmfBuilder selected = Filled(Red);
    selected.Add(0x06FF, region).Add(0x012C, {2}).Rectangle(0, 0, 100, 100);
    picture = Play(selected);
    EXPECT_EQ(PixelAt(picture, 25, 25), RedPixel);
    EXPECT_EQ(PixelAt(picture, 75, 25), WhitePixel);
    EXPECT_EQ(PixelAt(picture, 75, 75), RedPixel);
    EXPECT_EQ(PixelAt(picture, 25, 75), WhitePixel);

    TWmfBuilder filled;
    filled.Window(0, 0, 100, 100).Add(0x06FF, region).Brush(BS_SOLID, Green).Add(0x0228, {0, 1});
    picture = Play(filled);
    EXPECT_EQ(PixelAt(picture, 25, 25), GreenPixel);
    EXPECT_EQ(PixelAt(picture, 75, 25), WhitePixel);
}

TEST(WmfClipping, EachSavedStateDrawsWithItsOwnClip) {
    // Clips come and go with the saved states; each drawing must use the clip of its
    // moment, also when a new clip is made right after an old one was dropped.
    TWmfBuilder b = Filled(Red);
    b.Add(0x001E, TBytes()).Add(0x0416, {10, 10, 0, 0}).Rectangle(0, 0, 100, 100).Add(0x0127, {-1});
    b.Add(0x001E, TBytes()).Add(0x0416, {100, 100, 90, 90}).Brush(BS_SOLID, Blue).Select(2);
    b.Rectangle(0, 0, 100, 100).Add(0x0127, {-1});
    b.Brush(BS_SOLID, Green).Select(3).Rectangle(40, 40, 60, 60);
    const TRGBPicture picture = Play(b);
    EXPECT_EQ(CountColor(picture, RedPixel), 100);
    EXPECT_EQ(CountColor(picture, BluePixel), 100);
    EXPECT_EQ(CountColor(picture, GreenPixel), 400);
}

TEST(WmfText, TextOutDrawsAtTheReferencePointInTheTextColour) {
    auto text = [](int Align, int BkMode) {
        TWmfBuilder b;
        b.Window(0, 0, 100, 100).Add(0x0209, TBytes().U32(Blue)).Add(0x0102, {BkMode});
        b.Add(0x0201, TBytes().U32(Green)).Add(0x012E, {Align});
        b.Add(0x02FB, Font(-20));
        b.Select(0).Add(0x0521, TBytes().I16(4).Text("HHHH").I16(40).I16(50));
        return Play(b);
    };
    auto inkBox = [](const TRGBPicture& P, uint32_t Color, int& Left, int& Right, int& Top,
                     int& Bottom) {
        Left = Top = 1000;
        Right = Bottom = -1;
        for (int y = 0; y < P.Height; ++y)
            for (int x = 0; x < P.Width; ++x)
                if (PixelAt(P, x, y) == Color) {
                    Left = std::min(Left, x);
                    Right = std::max(Right, x);
                    Top = std::min(Top, y);
                    Bottom = std::max(Bottom, y);
                }
    };
    int l, r, t, bt;
    inkBox(text(0, 1), BluePixel, l, r, t, bt); // left, top
    EXPECT_GE(l, 50);
    EXPECT_LE(l, 53);
    EXPECT_GE(t, 40);
    EXPECT_LE(bt, 60);
    EXPECT_GT(r - l, 30);
    inkBox(text(6 | 24, 1), BluePixel, l, r, t, bt); // centred on the baseline
    EXPECT_LT(l, 40);
    EXPECT_GT(r, 60);
    EXPECT_LE(bt, 41);
    EXPECT_EQ(CountColor(text(0, 1), GreenPixel), 0);
    EXPECT_GT(CountColor(text(0, 2), GreenPixel), 100); // opaque background
}

TEST(WmfBitmaps, StretchDibScalesItsBitmapIntoTheRectangle) {
    // 2 x 2 pixels, 24-bit, rows bottom-up: bottom red, green; top blue, white.
    const std::vector<uint8_t> rows = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    TWmfBuilder b;
    b.Window(0, 0, 100, 100);
    TBytes params;
    params.U32(0x00CC0020).U16(0).I16(2).I16(2).I16(0).I16(0).I16(80).I16(80).I16(10).I16(10);
    params.Raw(PackedDIB(2, 2, 24, {}, rows).Data());
    b.Add(0x0F43, params);
    const TRGBPicture picture = Play(b);
    EXPECT_EQ(PixelAt(picture, 20, 20), BluePixel);
    EXPECT_EQ(PixelAt(picture, 80, 20), WhitePixel);
    EXPECT_EQ(PixelAt(picture, 20, 80), RedPixel);
    EXPECT_EQ(PixelAt(picture, 80, 80), GreenPixel);
    EXPECT_EQ(PixelAt(picture, 5, 5), WhitePixel);
}

TEST(WmfBitmaps, RasterOperationsCombineSourcePatternAndDestination) {
    struct TCase {
        uint32_t Rop;
        uint32_t Expected; // over a red ground, with a green source and a blue brush
    };
    const TCase cases[] = {
        {0x00CC0020, GreenPixel},             // SRCCOPY
        {0x00EE0086, RedPixel | GreenPixel},  // SRCPAINT
        {0x008800C6, BlackPixel},             // SRCAND
        {0x00660046, RedPixel | GreenPixel},  // SRCINVERT
        {0x00330008, RedPixel | BluePixel},   // NOTSRCCOPY
        {0x00550009, GreenPixel | BluePixel}, // DSTINVERT
        {0x00F00021, BluePixel},              // PATCOPY
        {0x005A0049, RedPixel | BluePixel},   // PATINVERT
        {0x00000042, BlackPixel},             // BLACKNESS
        {0x00FF0062, WhitePixel},             // WHITENESS
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Rop);
        TWmfBuilder b = Filled(Red);
        b.Rectangle(0, 0, 101, 101).Brush(BS_SOLID, Blue).Select(2);
        TBytes params;
        params.U32(c.Rop).I16(1).I16(1).I16(0).I16(0).I16(50).I16(50).I16(25).I16(25);
        params.Raw(PackedDIB(1, 1, 24, {}, {0, 255, 0, 0}).Data());
        b.Add(0x0B41, params);
        const TRGBPicture picture = Play(b);
        EXPECT_EQ(PixelAt(picture, 50, 50), c.Expected);
        EXPECT_EQ(PixelAt(picture, 10, 10), RedPixel);
    }
}

TEST(WmfPalettes, PaletteIndicesTakeTheSelectedPalettesColours) {
    TWmfBuilder b;
    b.Window(0, 0, 100, 100);
    b.Add(0x00F7, TBytes().U16(0x300).U16(2).U8(0).U8(0).U8(0).U8(0).U8(0).U8(200).U8(0).U8(0));
    b.Add(0x0234, {0}).Pen(PS_NULL, 0, 0).Select(1).Brush(BS_SOLID, 0x01000001).Select(2);
    b.Rectangle(0, 0, 100, 100);
    EXPECT_EQ(PixelAt(Play(b), 50, 50), 0x00C800u);
}

TEST(WmfRecords, DamagedRecordsStopThePictureWithTheirNumber) {
    struct TCase {
        const char* Name;
        TWmfBuilder Records;
        const char* Message;
    };
    std::vector<TCase> cases;
    cases.push_back(
        {"polygon counting more points than it holds",
         TWmfBuilder().Add(0x0324, {50, 10, 10, 20, 20}),
         "Invalid WMF picture: record 1 (function 0x0324) has fewer points than it counts"});
    cases.push_back({"poly-polygon counting more polygons than it holds",
                     TWmfBuilder().Add(0x0538, {9, 3}),
                     "Invalid WMF picture: record 1 (function 0x0538) has fewer polygons than it "
                     "counts"});
    cases.push_back({"rectangle with three corners",
                     TWmfBuilder().Window(0, 0, 10, 10).Add(0x041B, {1, 2, 3}),
                     "Invalid WMF picture: record 3 (function 0x041B) is too short"});
    cases.push_back({"text longer than its record",
                     TWmfBuilder().Add(0x0521, TBytes().I16(200).Text("ab").I16(0).I16(0)),
                     "Invalid WMF picture: record 1 (function 0x0521) is too short"});
    for (const TCase& c : cases)
        EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { Play(c.Records); }), c.Message) << c.Name;
}

TEST(WmfRecords, UnknownAndUnsupportedRecordsAreSkipped) {
    TWmfBuilder b = Filled(Red);
    b.Add(0x0777, {1, 2, 3}).Add(0x0626, {15, 4, 1, 2}).Add(0x0419, {0, 0, 5, 5}); // flood fill
    b.Rectangle(0, 0, 100, 100);
    EXPECT_EQ(PixelAt(Play(b), 50, 50), RedPixel);
}

TEST(WmfText, MissingFontsAreDrawnInDejaVuOfTheirFamily) {
    auto text = [](const std::string& Face, int PitchAndFamily) {
        TWmfBuilder b;
        b.Window(0, 0, 100, 100).Add(0x0102, {1});
        b.Add(0x02FB, Font(-24, 0, PitchAndFamily, Face));
        b.Select(0).Add(0x0521, TBytes().I16(5).Text("Rag 1").U8(0).I16(20).I16(5));
        return Play(b).RGB;
    };
    constexpr int Roman = 0x10, Swiss = 0x20, Modern = 0x30, Fixed = 1;
    EXPECT_EQ(text("No Such Font Anywhere", Swiss), text("DejaVu Sans", Swiss));
    EXPECT_EQ(text("No Such Font Anywhere", Roman), text("DejaVu Serif", Roman));
    EXPECT_EQ(text("No Such Font Anywhere", Modern | Fixed), text("DejaVu Sans Mono", 0));
    EXPECT_NE(text("DejaVu Serif", 0), text("DejaVu Sans", 0));
    // Names fontconfig files under a generic family whose defaults are other designs (here
    // a dingbat font among them, which draws symbols in place of letters).
    constexpr int Decorative = 0x50, Script = 0x40;
    for (const auto& [face, family] :
         {std::pair{"Impact", Decorative}, {"Comic Sans MS", Script}}) {
        if (!InstalledFont(face)) {
            EXPECT_EQ(text(face, family | 2), text("DejaVu Sans", Swiss)) << face;
        }
    }
}

TEST(WmfText, TextTooLargeToDrawIsLeftOutAndItsFaceStillDraws) {
    // Letters 60,000 pixels high, then the same face at 20 pixels: the first are left
    // out (font engines refuse such sizes, and a refused size would spoil the face).
    TWmfBuilder b;
    b.Window(0, 0, 100, 100).Add(0x0209, TBytes().U32(Blue)).Add(0x0102, {1});
    b.Add(0x02FB, Font(-30000, 0))
        .Select(0)
        .Add(0x0521, TBytes().I16(1).Text("H").U8(0).I16(0).I16(0));
    b.Add(0x02FB, Font(-2000, 30000))
        .Select(1)
        .Add(0x0521, TBytes().I16(1).Text("H").U8(0).I16(0).I16(0));
    b.Add(0x02FB, Font(-20, 0)).Select(2).Add(0x0521, TBytes().I16(4).Text("HHHH").I16(40).I16(10));
    const TRGBPicture picture = Play(b);
    EXPECT_GT(CountColor(picture, BluePixel, 0, 40, 100, 60), 20);
    EXPECT_EQ(CountColor(picture, BluePixel, 0, 0, 100, 39), 0);
}
