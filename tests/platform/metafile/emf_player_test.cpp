// EMF playback, record family by record family, on pictures built in code: 100 x 100
// pixels on a 96 dpi reference device, one logical unit to a pixel unless a test maps
// otherwise.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "platform/imaging/graphic_errors.h"
#include "platform/metafile/metafile_builder.h"
#include "support/error_message.h"

namespace {

constexpr uint32_t Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000;
constexpr uint32_t RedPixel = 0xFF0000, GreenPixel = 0x00FF00, BluePixel = 0x0000FF,
                   WhitePixel = 0xFFFFFF;

constexpr uint32_t Stock = 0x80000000;
constexpr uint32_t BLACK_BRUSH = Stock | 4, NULL_BRUSH = Stock | 5, NULL_PEN = Stock | 8;

enum : uint32_t {
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_OFFSETCLIPRGN = 26,
    EMR_MOVETOEX = 27,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_ARC = 45,
    EMR_SETARCDIRECTION = 57,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_GDICOMMENT = 70,
    EMR_FILLRGN = 71,
    EMR_FRAMERGN = 72,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYPOLYGON16 = 91,
    EMR_EXTCREATEPEN = 95,
    EMR_ALPHABLEND = 114,
    EMR_TRANSPARENTBLT = 116,
    EMR_GRADIENTFILL = 118,
};

TRGBPicture Play(const TEmfBuilder& Builder) {
    return PlayMetafile(Builder.Bytes());
}

// A picture whose shapes have no outline and fill with Color (brush in slot 1).
TEmfBuilder Filled(uint32_t Color) {
    TEmfBuilder b(100, 100);
    b.Select(NULL_PEN).Brush(1, 0, Color).Select(1);
    return b;
}

TBytes Bounds() {
    return TBytes().I32(0).I32(0).I32(100).I32(100);
}

// A region of whole rectangles (left, top, right, bottom each) in reference pixels.
TBytes Region(const std::vector<std::vector<int>>& Rects) {
    TBytes data;
    data.U32(32).U32(1).U32(static_cast<uint32_t>(Rects.size())).U32(16 * Rects.size());
    data.I32(0).I32(0).I32(100).I32(100);
    for (const auto& r : Rects)
        data.I32(r[0]).I32(r[1]).I32(r[2]).I32(r[3]);
    return data;
}

TBytes SelectClipRegion(const std::vector<std::vector<int>>& Rects, int Mode) {
    const TBytes region = Region(Rects);
    return TBytes().U32(static_cast<uint32_t>(region.Size())).U32(Mode).Raw(region.Data());
}

// Parameters of a StretchDIBits record drawing Dib (header and table, then Rows).
TBytes StretchDIBits(int X, int Y, int Width, int Height, int SrcWidth, int SrcHeight, uint32_t Rop,
                     const TBytes& Info, const std::vector<uint8_t>& Rows) {
    const uint32_t infoAt = 80;
    const uint32_t bitsAt = infoAt + static_cast<uint32_t>(Info.Size());
    TBytes p = Bounds();
    p.I32(X).I32(Y).I32(0).I32(0).I32(SrcWidth).I32(SrcHeight);
    p.U32(infoAt)
        .U32(static_cast<uint32_t>(Info.Size()))
        .U32(bitsAt)
        .U32(static_cast<uint32_t>(Rows.size()));
    p.U32(0).U32(Rop).I32(Width).I32(Height);
    p.Raw(Info.Data()).Raw(Rows);
    return p;
}

// A blit record (BitBlt layout followed by the source size) with a 1 x 1 source of
// Pixel (blue, green, red, fourth byte).
TBytes StretchBlt(int X, int Y, int Width, int Height, uint32_t RopOrBlend,
                  const std::vector<uint8_t>& Pixel, int BitCount = 24) {
    TBytes info;
    info.U32(40).I32(1).I32(1).U16(1).U16(BitCount).U32(0).U32(0).I32(0).I32(0).U32(0).U32(0);
    std::vector<uint8_t> rows = Pixel;
    rows.resize(4, 0);
    TBytes p = Bounds();
    p.I32(X).I32(Y).I32(Width).I32(Height).U32(RopOrBlend).I32(0).I32(0);
    p.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0);
    p.U32(108).U32(40).U32(148).U32(4).I32(1).I32(1);
    p.Raw(info.Data()).Raw(rows);
    return p;
}

// An extended pen record's body: object 1, no bitmap, the brush style and hatch given,
// and the user dash lengths given.
TBytes ExtPen(uint32_t Style, uint32_t Width, uint32_t BrushStyle, uint32_t Color,
              uint32_t Hatch = 0, const std::vector<uint32_t>& Dashes = {}) {
    TBytes pen;
    pen.U32(1).U32(0).U32(0).U32(0).U32(0).U32(Style).U32(Width).U32(BrushStyle).U32(Color);
    pen.U32(Hatch).U32(static_cast<uint32_t>(Dashes.size()));
    for (uint32_t dash : Dashes)
        pen.U32(dash);
    return pen;
}

} // namespace

TEST(EmfShapes, SixteenAndThirtyTwoBitPointsDrawTheSame) {
    TEmfBuilder wide = Filled(Green), narrow = Filled(Green);
    wide.Add(EMR_POLYGON, {0, 0, 100, 100, 3, 10, 10, 90, 10, 10, 90});
    narrow.Add(
        EMR_POLYGON16,
        TBytes().Raw(Bounds().Data()).U32(3).I16(10).I16(10).I16(90).I16(10).I16(10).I16(90));
    const TRGBPicture a = Play(wide), b = Play(narrow);
    EXPECT_EQ(a.RGB, b.RGB);
    EXPECT_EQ(PixelAt(a, 20, 30), GreenPixel);
    EXPECT_EQ(PixelAt(a, 80, 70), WhitePixel);
}

TEST(EmfShapes, PolyPolygonBeziersAndEllipses) {
    TEmfBuilder poly = Filled(Blue);
    poly.Add(EMR_POLYPOLYGON16, TBytes()
                                    .Raw(Bounds().Data())
                                    .U32(2)
                                    .U32(6)
                                    .U32(3)
                                    .U32(3)
                                    .I16(0)
                                    .I16(0)
                                    .I16(40)
                                    .I16(0)
                                    .I16(0)
                                    .I16(40)
                                    .I16(100)
                                    .I16(100)
                                    .I16(60)
                                    .I16(100)
                                    .I16(100)
                                    .I16(60));
    TRGBPicture picture = Play(poly);
    EXPECT_EQ(PixelAt(picture, 10, 10), BluePixel);
    EXPECT_EQ(PixelAt(picture, 90, 90), BluePixel);
    EXPECT_EQ(PixelAt(picture, 50, 50), WhitePixel);

    // A curve from (10, 50) to (90, 50) pulled up to y = 10 by both control points
    // reaches y = 20 at its middle.
    TEmfBuilder curve(100, 100);
    curve.Pen(1, 0, 4, Red)
        .Select(1)
        .Add(EMR_POLYBEZIER, {0, 0, 100, 100, 4, 10, 50, 10, 10, 90, 10, 90, 50});
    picture = Play(curve);
    EXPECT_EQ(PixelAt(picture, 50, 20), RedPixel);
    EXPECT_EQ(PixelAt(picture, 50, 50), WhitePixel);

    TEmfBuilder ellipse = Filled(Red);
    ellipse.Add(EMR_ELLIPSE, {10, 30, 90, 70});
    picture = Play(ellipse);
    EXPECT_EQ(PixelAt(picture, 50, 50), RedPixel);
    EXPECT_EQ(PixelAt(picture, 50, 25), WhitePixel);
    EXPECT_EQ(PixelAt(picture, 12, 32), WhitePixel);
}

TEST(EmfShapes, ArcDirectionChoosesTheWayRound) {
    for (const int direction : {1, 2}) { // counter-clockwise, clockwise
        SCOPED_TRACE(direction);
        TEmfBuilder b(100, 100);
        b.Pen(1, 0, 6, Blue).Select(1).Add(EMR_SETARCDIRECTION, {direction});
        b.Add(EMR_ARC, {10, 10, 90, 90, 90, 50, 50, 10}); // from the right to the top
        const TRGBPicture picture = Play(b);
        const bool upperRight = PixelAt(picture, 78, 21) == BluePixel;
        const bool lowerLeft = PixelAt(picture, 21, 78) == BluePixel;
        EXPECT_EQ(upperRight, direction == 1);
        EXPECT_EQ(lowerLeft, direction == 2);
    }
}

TEST(EmfMapping, MappingModesPlaceLogicalUnits) {
    // Anisotropic: a window of 10 x 20 units over the whole picture.
    TEmfBuilder aniso = Filled(Red);
    aniso.Add(EMR_SETMAPMODE, {8})
        .Add(EMR_SETWINDOWEXTEX, {10, 20})
        .Add(EMR_SETVIEWPORTEXTEX, {100, 100})
        .Rectangle(0, 0, 5, 5);
    TRGBPicture picture = Play(aniso);
    EXPECT_EQ(PixelAt(picture, 45, 20), RedPixel);
    EXPECT_EQ(PixelAt(picture, 45, 30), WhitePixel);

    // Isotropic: the same window keeps its units square, so 20 units fit the height.
    TEmfBuilder iso = Filled(Red);
    iso.Add(EMR_SETMAPMODE, {7})
        .Add(EMR_SETWINDOWEXTEX, {10, 20})
        .Add(EMR_SETVIEWPORTEXTEX, {100, 100})
        .Rectangle(0, 0, 5, 5);
    picture = Play(iso);
    EXPECT_EQ(PixelAt(picture, 20, 20), RedPixel);
    EXPECT_EQ(PixelAt(picture, 30, 20), WhitePixel);

    // HIMETRIC: 0.01 mm units, y upwards: 10 mm below the origin is 37.8 pixels down.
    TEmfBuilder metric = Filled(Red);
    metric.Add(EMR_SETMAPMODE, {3}).Rectangle(0, 0, 1000, -1000);
    picture = Play(metric);
    EXPECT_EQ(PixelAt(picture, 36, 36), RedPixel);
    EXPECT_EQ(PixelAt(picture, 40, 20), WhitePixel);

    // Window and viewport origins.
    TEmfBuilder moved = Filled(Red);
    moved.Add(EMR_SETWINDOWORGEX, {-50, 0})
        .Add(EMR_SETVIEWPORTORGEX, {0, 50})
        .Rectangle(0, 0, 10, 10);
    picture = Play(moved);
    EXPECT_EQ(PixelAt(picture, 55, 55), RedPixel);
    EXPECT_EQ(PixelAt(picture, 5, 5), WhitePixel);
}

TEST(EmfMapping, WorldTransformsTurnScaleAndCompose) {
    auto transform = [](float M11, float M12, float M21, float M22, float Dx, float Dy) {
        return TBytes().F32(M11).F32(M12).F32(M21).F32(M22).F32(Dx).F32(Dy);
    };
    // Turned a quarter (x onto y): a bar along x stands up along y.
    TEmfBuilder turned = Filled(Red);
    turned.Add(EMR_SETWORLDTRANSFORM, transform(0, 1, -1, 0, 50, 0)).Rectangle(0, 10, 80, 20);
    TRGBPicture picture = Play(turned);
    EXPECT_EQ(PixelAt(picture, 35, 40), RedPixel);
    EXPECT_EQ(PixelAt(picture, 45, 15), WhitePixel);

    // Doubled, then moved by a left multiplication (applied before the doubling).
    TEmfBuilder composed = Filled(Red);
    composed.Add(EMR_SETWORLDTRANSFORM, transform(2, 0, 0, 2, 0, 0))
        .Add(EMR_MODIFYWORLDTRANSFORM, TBytes().Raw(transform(1, 0, 0, 1, 10, 0).Data()).U32(2))
        .Rectangle(0, 0, 10, 10);
    picture = Play(composed);
    EXPECT_EQ(PixelAt(picture, 30, 10), RedPixel);
    EXPECT_EQ(PixelAt(picture, 10, 10), WhitePixel);

    // Transforms that cannot be inverted or hold no numbers are ignored.
    TEmfBuilder ignored = Filled(Red);
    ignored.Add(EMR_SETWORLDTRANSFORM, transform(0, 0, 0, 0, 0, 0))
        .Add(EMR_SETWORLDTRANSFORM, transform(NAN, 0, 0, 1, 0, 0))
        .Add(EMR_SETWORLDTRANSFORM, transform(INFINITY, 0, 0, 1, 0, 0))
        .Rectangle(0, 0, 50, 50);
    picture = Play(ignored);
    EXPECT_EQ(PixelAt(picture, 40, 40), RedPixel);
    EXPECT_EQ(PixelAt(picture, 60, 60), WhitePixel);
}

TEST(EmfPaths, PathsFillStrokeAndClip) {
    auto triangle = [](TEmfBuilder& B) {
        B.Add(EMR_BEGINPATH, TBytes()).Add(EMR_MOVETOEX, {10, 10});
        B.Add(EMR_POLYBEZIERTO16,
              TBytes().Raw(Bounds().Data()).U32(3).I16(30).I16(10).I16(60).I16(10).I16(90).I16(10));
        B.Add(89, TBytes().Raw(Bounds().Data()).U32(1).I16(10).I16(90)); // POLYLINETO16
        B.Add(EMR_CLOSEFIGURE, TBytes()).Add(EMR_ENDPATH, TBytes());
    };
    TEmfBuilder fill = Filled(Green);
    triangle(fill);
    fill.Add(EMR_FILLPATH, Bounds());
    TRGBPicture picture = Play(fill);
    EXPECT_EQ(PixelAt(picture, 20, 30), GreenPixel);
    EXPECT_EQ(PixelAt(picture, 80, 70), WhitePixel);

    TEmfBuilder both(100, 100);
    both.Pen(1, 0, 6, Blue).Select(1).Brush(2, 0, Green).Select(2);
    triangle(both);
    both.Add(EMR_STROKEANDFILLPATH, Bounds());
    picture = Play(both);
    EXPECT_EQ(PixelAt(picture, 20, 30), GreenPixel);
    EXPECT_EQ(PixelAt(picture, 50, 10), BluePixel);

    TEmfBuilder clip = Filled(Red);
    triangle(clip);
    clip.Add(EMR_SELECTCLIPPATH, {5}).Rectangle(0, 0, 100, 100);
    picture = Play(clip);
    EXPECT_EQ(PixelAt(picture, 20, 30), RedPixel);
    EXPECT_EQ(PixelAt(picture, 80, 70), WhitePixel);

    // Inside a path bracket figures only build the path; an aborted path draws nothing.
    TEmfBuilder aborted = Filled(Red);
    aborted.Add(EMR_BEGINPATH, TBytes()).Rectangle(0, 0, 100, 100).Add(EMR_ABORTPATH, TBytes());
    aborted.Add(EMR_FILLPATH, Bounds());
    EXPECT_EQ(CountColor(Play(aborted), WhitePixel), 100 * 100);
}

TEST(EmfClipping, RegionsInDevicePixelsCombineWithTheClip) {
    struct TCase {
        const char* Name;
        std::vector<TBytes> Records;
        std::vector<std::pair<int, int>> Red, White;
    };
    const std::vector<TCase> cases = {
        {"copy", {SelectClipRegion({{0, 0, 50, 50}}, 5)}, {{25, 25}}, {{75, 25}, {75, 75}}},
        {"and",
         {SelectClipRegion({{0, 0, 50, 100}}, 5), SelectClipRegion({{0, 0, 100, 50}}, 1)},
         {{25, 25}},
         {{25, 75}, {75, 25}}},
        {"or",
         {SelectClipRegion({{0, 0, 50, 50}}, 5), SelectClipRegion({{50, 50, 100, 100}}, 2)},
         {{25, 25}, {75, 75}},
         {{75, 25}}},
        {"difference",
         {SelectClipRegion({{0, 0, 100, 100}}, 5), SelectClipRegion({{25, 25, 75, 75}}, 4)},
         {{10, 10}},
         {{50, 50}}},
        {"exclusive or",
         {SelectClipRegion({{0, 0, 60, 100}}, 5), SelectClipRegion({{40, 0, 100, 100}}, 3)},
         {{10, 50}, {90, 50}},
         {{50, 50}}},
        {"removed again",
         {SelectClipRegion({{0, 0, 10, 10}}, 5), TBytes().U32(0).U32(5)},
         {{50, 50}},
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEmfBuilder b = Filled(Red);
        for (const TBytes& r : c.Records)
            b.Add(EMR_EXTSELECTCLIPRGN, r);
        b.Rectangle(0, 0, 100, 100);
        const TRGBPicture picture = Play(b);
        for (auto [x, y] : c.Red)
            EXPECT_EQ(PixelAt(picture, x, y), RedPixel) << x << "," << y;
        for (auto [x, y] : c.White)
            EXPECT_EQ(PixelAt(picture, x, y), WhitePixel) << x << "," << y;
    }

    TEmfBuilder offset = Filled(Red);
    offset.Add(EMR_EXTSELECTCLIPRGN, SelectClipRegion({{0, 0, 20, 20}}, 5))
        .Add(EMR_OFFSETCLIPRGN, {40, 40})
        .Rectangle(0, 0, 100, 100);
    const TRGBPicture moved = Play(offset);
    EXPECT_EQ(PixelAt(moved, 50, 50), RedPixel);
    EXPECT_EQ(PixelAt(moved, 10, 10), WhitePixel);
}

// Filling and framing a region take the brush from the object table or a stock brush. The
// frame lies inside the region, as wide and as high as the record says, and goes round the
// region as a whole: not between the rectangles it is made of.
TEST(EmfClipping, RegionsAreFilledAndFramedWithTableOrStockBrushes) {
    const TBytes region = Region({{20, 20, 80, 50}, {20, 50, 80, 80}});
    const uint32_t size = static_cast<uint32_t>(region.Size());
    auto fill = [&](uint32_t Brush) { return Bounds().U32(size).U32(Brush).Raw(region.Data()); };
    auto frame = [&](uint32_t Brush) {
        return Bounds().U32(size).U32(Brush).I32(4).I32(2).Raw(region.Data());
    };
    struct TCase {
        const char* Name;
        uint32_t Type;
        TBytes Record;
        uint32_t Paint;
        std::vector<std::pair<int, int>> Painted, Untouched;
    };
    const std::vector<std::pair<int, int>> outside = {{10, 50}, {50, 10}, {85, 50}, {50, 85}};
    std::vector<std::pair<int, int>> inside = {{50, 50}, {25, 50}, {50, 23}, {74, 50}, {50, 76}};
    inside.insert(inside.end(), outside.begin(), outside.end());
    const TCase cases[] = {
        {"fill, table brush", EMR_FILLRGN, fill(1), GreenPixel, {{50, 50}, {21, 21}}, outside},
        {"fill, stock brush", EMR_FILLRGN, fill(BLACK_BRUSH), 0, {{50, 50}, {21, 21}}, outside},
        {"frame, table brush",
         EMR_FRAMERGN,
         frame(1),
         GreenPixel,
         {{20, 50}, {23, 50}, {50, 20}, {50, 21}, {76, 50}, {79, 50}, {50, 78}, {50, 79}},
         inside},
        {"frame, stock brush",
         EMR_FRAMERGN,
         frame(BLACK_BRUSH),
         0,
         {{20, 50}, {23, 50}, {50, 20}, {50, 21}, {76, 50}, {79, 50}, {50, 78}, {50, 79}},
         inside},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEmfBuilder b(100, 100);
        b.Brush(1, 0, Green).Add(c.Type, c.Record);
        const TRGBPicture picture = Play(b);
        for (auto [x, y] : c.Painted)
            EXPECT_EQ(PixelAt(picture, x, y), c.Paint) << x << "," << y;
        for (auto [x, y] : c.Untouched)
            EXPECT_EQ(PixelAt(picture, x, y), WhitePixel) << x << "," << y;
    }
}

TEST(EmfObjects, StockObjectsAndHandlesOutOfRange) {
    TEmfBuilder b(100, 100);
    b.Select(NULL_PEN).Select(BLACK_BRUSH).Rectangle(0, 0, 50, 100);
    b.Select(NULL_BRUSH).Pen(1, 0, 1, Red).Rectangle(50, 0, 100, 100); // no fill
    b.Brush(70000, 0, Green).Select(70000).Rectangle(60, 60, 90, 90);  // refused handle
    b.Add(EMR_DELETEOBJECT, {1}).Select(1).Select(Stock | 99);
    const TRGBPicture picture = Play(b);
    EXPECT_EQ(PixelAt(picture, 25, 50), 0u);
    EXPECT_EQ(PixelAt(picture, 75, 50), WhitePixel);
}

TEST(EmfPens, GeometricPensKeepTheirCapsAndDashes) {
    // A 20-pixel pen across the picture's middle, flat and square ends.
    for (const uint32_t cap : {0x200u, 0x100u}) {
        SCOPED_TRACE(cap);
        TEmfBuilder b(100, 100);
        b.Add(EMR_EXTCREATEPEN, ExtPen(0x10000 | cap, 20, 0, Blue));
        b.Select(1).Add(EMR_POLYLINE16,
                        TBytes().Raw(Bounds().Data()).U32(2).I16(30).I16(50).I16(70).I16(50));
        const TRGBPicture picture = Play(b);
        EXPECT_EQ(PixelAt(picture, 50, 45), BluePixel);
        EXPECT_EQ(PixelAt(picture, 25, 50), cap == 0x100 ? BluePixel : WhitePixel);
    }
    // A user style of 10 on, 10 off for a geometric pen 2 wide: lengths in logical units.
    TEmfBuilder dashed(100, 100);
    dashed.Add(EMR_EXTCREATEPEN, ExtPen(0x10207, 2, 0, Blue, 0, {10, 10}));
    dashed.Select(1).Add(EMR_POLYLINE16,
                         TBytes().Raw(Bounds().Data()).U32(2).I16(0).I16(50).I16(100).I16(50));
    const TRGBPicture picture = Play(dashed);
    EXPECT_EQ(PixelAt(picture, 5, 50), BluePixel);
    EXPECT_EQ(PixelAt(picture, 15, 50), WhitePixel);
    EXPECT_EQ(PixelAt(picture, 25, 50), BluePixel);
}

TEST(EmfBitmaps, StretchDIBitsScalesAndRasterOperationsCombine) {
    // 2 x 2, 24-bit, rows bottom-up: bottom red, green; top blue, white.
    const std::vector<uint8_t> rows = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    TBytes info;
    info.U32(40).I32(2).I32(2).U16(1).U16(24).U32(0).U32(0).I32(0).I32(0).U32(0).U32(0);
    TEmfBuilder b(100, 100);
    b.Add(EMR_STRETCHDIBITS, StretchDIBits(10, 10, 80, 80, 2, 2, 0x00CC0020, info, rows));
    TRGBPicture picture = Play(b);
    EXPECT_EQ(PixelAt(picture, 20, 20), BluePixel);
    EXPECT_EQ(PixelAt(picture, 80, 20), WhitePixel);
    EXPECT_EQ(PixelAt(picture, 20, 80), RedPixel);
    EXPECT_EQ(PixelAt(picture, 80, 80), GreenPixel);

    // SRCINVERT of green over red makes yellow; a BitBlt without a bitmap paints with
    // the brush (PATCOPY).
    TEmfBuilder ops = Filled(Red);
    ops.Rectangle(0, 0, 101, 101);
    ops.Add(77, StretchBlt(0, 0, 50, 100, 0x00660046, {0, 255, 0}));
    ops.Brush(2, 0, Blue).Select(2);
    TBytes patBlt = Bounds();
    patBlt.I32(50).I32(0).I32(50).I32(50).U32(0x00F00021).I32(0).I32(0);
    patBlt.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    ops.Add(EMR_BITBLT, patBlt);
    picture = Play(ops);
    EXPECT_EQ(PixelAt(picture, 25, 50), 0xFFFF00u);
    EXPECT_EQ(PixelAt(picture, 75, 25), BluePixel);
    EXPECT_EQ(PixelAt(picture, 75, 75), RedPixel);
}

TEST(EmfBitmaps, AlphaBlendAndTransparentBlt) {
    TEmfBuilder alpha = Filled(Red);
    alpha.Rectangle(0, 0, 101, 101);
    alpha.Add(EMR_ALPHABLEND, StretchBlt(0, 0, 100, 100, 0x00800000, {255, 0, 0})); // blue, half
    TRGBPicture picture = Play(alpha);
    const uint32_t mixed = PixelAt(picture, 50, 50);
    EXPECT_NEAR(static_cast<int>(mixed >> 16), 127, 2);
    EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 128, 2);

    // Per-pixel alpha: a premultiplied pixel of opacity 0 leaves the ground.
    TEmfBuilder clear = Filled(Red);
    clear.Rectangle(0, 0, 101, 101);
    clear.Add(EMR_ALPHABLEND, StretchBlt(0, 0, 100, 100, 0x01FF0000, {0, 0, 0, 0}, 32));
    EXPECT_EQ(PixelAt(Play(clear), 50, 50), RedPixel);

    // The transparent colour (green here) is left out.
    TEmfBuilder keyed = Filled(Red);
    keyed.Rectangle(0, 0, 101, 101);
    keyed.Add(EMR_TRANSPARENTBLT, StretchBlt(0, 0, 100, 100, Green, {0, 255, 0}));
    EXPECT_EQ(PixelAt(Play(keyed), 50, 50), RedPixel);
}

TEST(EmfGradients, RectanglesShadeBetweenTheirCorners) {
    TEmfBuilder b(100, 100);
    TBytes p = Bounds();
    p.U32(2).U32(1).U32(0); // two vertices, one rectangle, shaded across
    p.I32(0).I32(0).U16(0xFF00).U16(0).U16(0).U16(0);
    p.I32(100).I32(100).U16(0).U16(0).U16(0xFF00).U16(0);
    p.U32(0).U32(1);
    b.Add(EMR_GRADIENTFILL, p);
    const TRGBPicture picture = Play(b);
    EXPECT_GE(PixelAt(picture, 0, 50) >> 16, 0xFCu);
    EXPECT_GE(PixelAt(picture, 99, 50) & 0xFF, 0xFCu);
    const uint32_t middle = PixelAt(picture, 50, 50);
    EXPECT_NEAR(static_cast<int>(middle >> 16), 127, 4);
    EXPECT_NEAR(static_cast<int>(middle & 0xFF), 127, 4);
}

TEST(EmfGradients, TrianglesReachingFarBeyondThePictureShadeThePartOverIt) {
    // Red and green corners along the top, the blue one two billion pixels below: cairo
    // would shade all of that triangle, for hours. Over the picture the blue corner's
    // share is at most 100 / 2,000,000,000, so the colour runs from red to green across.
    TEmfBuilder b(100, 100);
    TBytes p = Bounds();
    p.U32(3).U32(1).U32(2); // three vertices, one triangle
    p.I32(0).I32(0).U16(0xFF00).U16(0).U16(0).U16(0);
    p.I32(100).I32(0).U16(0).U16(0xFF00).U16(0).U16(0);
    p.I32(50).I32(2000000000).U16(0).U16(0).U16(0xFF00).U16(0);
    p.U32(0).U32(1).U32(2);
    b.Add(EMR_GRADIENTFILL, p);
    const TRGBPicture picture = Play(b);
    for (int x : {5, 25, 50, 75, 95})
        for (int y : {1, 50, 98}) {
            const uint32_t pixel = PixelAt(picture, x, y);
            const double across = (x + 0.5) / 100;
            EXPECT_NEAR(static_cast<int>(pixel >> 16), 255 * (1 - across), 4) << x << "," << y;
            EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 255 * across, 4) << x << "," << y;
            EXPECT_LE(static_cast<int>(pixel & 0xFF), 2) << x << "," << y;
        }
}

TEST(EmfText, ExtTextOutSpacesCharactersByItsAdvances) {
    auto text = [](const std::vector<int>& Dx, uint32_t Options, int Escapement,
                   const std::string& Chars = "II") {
        TEmfBuilder b(100, 100);
        TBytes font;
        font.U32(1)
            .I32(-20)
            .I32(0)
            .I32(Escapement)
            .I32(0)
            .I32(400)
            .U32(0)
            .U32(0)
            .Wide("DejaVu Sans", 32);
        b.Add(EMR_EXTCREATEFONTINDIRECTW, font).Select(1);
        b.Add(EMR_SETTEXTCOLOR, {static_cast<int>(Blue)}).Add(EMR_SETBKMODE, {1});
        b.Add(EMR_SETBKCOLOR, {static_cast<int>(Green)}).Add(EMR_SETTEXTALIGN, {24});
        TBytes p = Bounds();
        p.U32(1).F32(1).F32(1);
        const uint32_t stringAt = 76;
        const uint32_t dxAt = stringAt + 2 * static_cast<uint32_t>(Chars.size());
        p.I32(10).I32(60).U32(static_cast<uint32_t>(Chars.size())).U32(stringAt).U32(Options);
        p.I32(5).I32(5).I32(95).I32(95).U32(Dx.empty() ? 0 : dxAt).Wide(Chars);
        for (int d : Dx)
            p.I32(d);
        b.Add(EMR_EXTTEXTOUTW, p);
        return Play(b);
    };
    auto columns = [](const TRGBPicture& P) {
        std::vector<int> inked;
        for (int x = 0; x < P.Width; ++x)
            for (int y = 0; y < P.Height; ++y)
                if (PixelAt(P, x, y) == BluePixel) {
                    inked.push_back(x);
                    break;
                }
        return inked;
    };
    const std::vector<int> wide = columns(text({60, 10}, 0, 0));
    ASSERT_FALSE(wide.empty());
    EXPECT_GE(wide.back() - wide.front(), 58); // the second I sixty pixels on
    const std::vector<int> tight = columns(text({}, 0, 0));
    ASSERT_FALSE(tight.empty());
    EXPECT_LT(tight.back() - tight.front(), 15);
    // An opaque rectangle fills with the background colour, whatever the mode.
    EXPECT_GT(CountColor(text({}, 2, 0), GreenPixel), 80 * 80);
    // Escapement 900: the text runs upwards from the reference point (10, 60), its
    // letters standing to the left of that baseline.
    const TRGBPicture upright = text({}, 0, 900, "HHH");
    const std::vector<int> across = columns(upright);
    ASSERT_FALSE(across.empty());
    EXPECT_LE(across.back(), 11);
    EXPECT_EQ(CountColor(upright, BluePixel, 0, 61, 100, 100), 0);
    EXPECT_GT(CountColor(upright, BluePixel, 0, 15, 100, 25), 10);
}

TEST(EmfRecords, CommentsAndUnknownRecordsAreSkipped) {
    TEmfBuilder b = Filled(Red);
    // An EMF+ comment carrying a record that would clear the picture if it were played.
    b.Add(EMR_GDICOMMENT, TBytes().U32(16).Text("EMF+").U16(0x4009).U16(0).U32(12).U32(0));
    b.Add(200, {1, 2, 3})
        .Add(EMR_SAVEDC, TBytes())
        .Add(EMR_RESTOREDC, {-7})
        .Add(EMR_RESTOREDC, {40});
    b.Rectangle(0, 0, 100, 100);
    EXPECT_EQ(PixelAt(Play(b), 50, 50), RedPixel);
}

TEST(EmfRecords, DamagedRecordsStopThePictureWithTheirNumber) {
    struct TCase {
        const char* Name;
        TEmfBuilder Records;
        const char* Message;
    };
    std::vector<TCase> cases;
    auto make = [](uint32_t Type, const TBytes& Params) {
        TEmfBuilder b(10, 10);
        b.Add(Type, Params);
        return b;
    };
    cases.push_back({"polygon counting more points than it holds",
                     make(EMR_POLYGON16, TBytes().Raw(Bounds().Data()).U32(1000).I16(1).I16(1)),
                     "Invalid EMF picture: record 2 (type 86) has fewer points than it counts"});
    cases.push_back(
        {"poly-polygon whose figures hold more points than it has",
         make(EMR_POLYPOLYGON16, TBytes().Raw(Bounds().Data()).U32(1).U32(1).U32(5).I16(1).I16(1)),
         "Invalid EMF picture: record 2 (type 91) has figures with more points than it "
         "holds"});
    cases.push_back({"region counting more rectangles than it holds",
                     make(EMR_EXTSELECTCLIPRGN, TBytes()
                                                    .U32(48)
                                                    .U32(5)
                                                    .U32(32)
                                                    .U32(1)
                                                    .U32(9)
                                                    .U32(0)
                                                    .I32(0)
                                                    .I32(0)
                                                    .I32(1)
                                                    .I32(1)
                                                    .I32(0)
                                                    .I32(0)
                                                    .I32(1)
                                                    .I32(1)),
                     "Invalid EMF picture: record 2 (type 75) has a region with more rectangles "
                     "than it holds"});
    cases.push_back({"bitmap outside its record",
                     make(EMR_STRETCHDIBITS, TBytes()
                                                 .Raw(Bounds().Data())
                                                 .I32(0)
                                                 .I32(0)
                                                 .I32(0)
                                                 .I32(0)
                                                 .I32(1)
                                                 .I32(1)
                                                 .U32(5000)
                                                 .U32(40)
                                                 .U32(80)
                                                 .U32(4)
                                                 .U32(0)
                                                 .U32(0x00CC0020)
                                                 .I32(1)
                                                 .I32(1)),
                     "Invalid EMF picture: record 2 (type 81) has a bitmap outside the record"});
    cases.push_back({"text outside its record",
                     make(EMR_EXTTEXTOUTW, TBytes()
                                               .Raw(Bounds().Data())
                                               .U32(1)
                                               .F32(1)
                                               .F32(1)
                                               .I32(0)
                                               .I32(0)
                                               .U32(50)
                                               .U32(76)
                                               .U32(0)
                                               .I32(0)
                                               .I32(0)
                                               .I32(0)
                                               .I32(0)
                                               .U32(0)),
                     "Invalid EMF picture: record 2 (type 84) is too short"});
    cases.push_back({"rectangle with three corners", make(43, TBytes().I32(1).I32(2).I32(3)),
                     "Invalid EMF picture: record 2 (type 43) is too short"});
    for (const TCase& c : cases)
        EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { Play(c.Records); }), c.Message) << c.Name;
}

// Strips across strips make a grid of far more rectangles than either has: a region that
// would become such a grid, alone, combined with the clip or framed, is refused before it
// is made.
TEST(EmfClipping, RegionsThatWouldBecomeGridsAreRefused) {
    auto strips = [](int Count, bool Across) {
        std::vector<std::vector<int>> rects;
        for (int i = 0; i < Count; ++i)
            rects.push_back(Across ? std::vector<int>{0, 4 * i, 4 * Count, 4 * i + 1}
                                   : std::vector<int>{4 * i, 0, 4 * i + 1, 4 * Count});
        return rects;
    };
    auto both = [&](int Count) {
        std::vector<std::vector<int>> rects = strips(Count, true);
        for (const auto& r : strips(Count, false))
            rects.push_back(r);
        return rects;
    };
    const TBytes grid = Region(both(600));
    const uint32_t gridSize = static_cast<uint32_t>(grid.Size());
    const std::string clipText = "Invalid metafile picture: a clip region is too complex";
    struct TCase {
        const char* Name;
        std::vector<std::pair<uint32_t, TBytes>> Records;
        std::string Message;
    };
    const TCase cases[] = {
        {"a clip of strips across strips",
         {{EMR_EXTSELECTCLIPRGN, SelectClipRegion(both(600), 5)}},
         clipText},
        {"strips down combined with a clip of strips across",
         {{EMR_EXTSELECTCLIPRGN, SelectClipRegion(strips(600, true), 5)},
          {EMR_EXTSELECTCLIPRGN, SelectClipRegion(strips(600, false), 3)}},
         clipText},
        {"a frame round strips across strips",
         {{EMR_FRAMERGN, Bounds().U32(gridSize).U32(BLACK_BRUSH).I32(1).I32(1).Raw(grid.Data())}},
         "Invalid metafile picture: a framed region is too complex"},
    };
    for (const TCase& c : cases) {
        TEmfBuilder b(100, 100);
        for (const auto& [type, record] : c.Records)
            b.Add(type, record);
        EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { Play(b); }), c.Message) << c.Name;
    }
    // Fewer strips are a grid that is drawn.
    TEmfBuilder few(100, 100);
    const TBytes small = Region(both(20));
    few.Add(EMR_FRAMERGN, Bounds()
                              .U32(static_cast<uint32_t>(small.Size()))
                              .U32(BLACK_BRUSH)
                              .I32(1)
                              .I32(1)
                              .Raw(small.Data()));
    const TRGBPicture picture = Play(few);
    EXPECT_EQ(PixelAt(picture, 4, 2), 0u);
    EXPECT_EQ(PixelAt(picture, 2, 2), WhitePixel);
}

TEST(EmfRecords, MillionsOfTinyRecordsPlayWithBoundedMemory) {
    // A million saves without restores, then a million restores: the drawing state
    // kept for them is bounded, and the picture plays.
    TEmfBuilder b = Filled(Red);
    for (int i = 0; i < 1000000; ++i)
        b.Add(EMR_SAVEDC, TBytes());
    b.Rectangle(0, 0, 50, 50);
    for (int i = 0; i < 1000000; ++i)
        b.Add(EMR_RESTOREDC, {-1});
    b.Rectangle(50, 50, 100, 100);
    const TRGBPicture picture = Play(b);
    EXPECT_EQ(PixelAt(picture, 25, 25), RedPixel);
    EXPECT_EQ(PixelAt(picture, 75, 75), RedPixel);
}

TEST(EmfRecords, TextOfUnknownCharactersAndFontsPlaysInBoundedTime) {
    // Forty thousand characters, 6,400 different ones of the private use area, which the
    // chosen face lacks: stand-in faces are searched for a limited number of them, the
    // rest show the missing-glyph box, and the picture plays.
    TEmfBuilder b(100, 100);
    b.Add(EMR_EXTCREATEFONTINDIRECTW,
          TBytes().U32(1).I32(-10).I32(0).I32(0).I32(0).I32(400).U32(0).U32(0).Wide("DejaVu Sans",
                                                                                    32));
    b.Select(1);
    constexpr uint32_t Count = 40000;
    TBytes p = Bounds();
    p.U32(1).F32(1).F32(1).I32(0).I32(50).U32(Count).U32(76).U32(0).I32(0).I32(0).I32(0).I32(0).U32(
        0);
    for (uint32_t i = 0; i < Count; ++i)
        p.U16(0xE000 + i % 6400);
    b.Add(EMR_EXTTEXTOUTW, p);
    // And three thousand fonts of different names, each used once: fonts are searched
    // for a limited number of them, the rest take DejaVu.
    for (int i = 0; i < 3000; ++i) {
        b.Add(EMR_EXTCREATEFONTINDIRECTW,
              TBytes().U32(2).I32(-10).I32(0).I32(0).I32(0).I32(400).U32(0).U32(0).Wide(
                  "Font" + std::to_string(i), 32));
        b.Select(2);
        TBytes one = Bounds();
        one.U32(1)
            .F32(1)
            .F32(1)
            .I32(0)
            .I32(50)
            .U32(1)
            .U32(76)
            .U32(0)
            .I32(0)
            .I32(0)
            .I32(0)
            .I32(0)
            .U32(0)
            .Wide("x");
        b.Add(EMR_EXTTEXTOUTW, one);
    }
    const TRGBPicture picture = Play(b);
    EXPECT_EQ(picture.Width, 100);
}

TEST(EmfBrushes, SolidHatchesTakeTheBrushTextOrBackgroundColour) {
    struct TCase {
        int Hatch;
        uint32_t Expected;
    };
    const TCase cases[] = {{6, RedPixel},   {7, RedPixel},   {8, GreenPixel},
                           {9, GreenPixel}, {10, BluePixel}, {11, BluePixel}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Hatch);
        TEmfBuilder b(100, 100);
        b.Add(EMR_SETTEXTCOLOR, {static_cast<int>(Green)})
            .Add(EMR_SETBKCOLOR, {static_cast<int>(Blue)});
        b.Select(NULL_PEN).Brush(1, 2, Red, c.Hatch).Select(1).Rectangle(-5, -5, 105, 105);
        EXPECT_EQ(CountColor(Play(b), c.Expected), 100 * 100);
    }
}

TEST(EmfPens, HatchedGeometricPensPaintTheirStrokeWithTheHatch) {
    // A pen 40 wide with vertical hatch lines, over a transparent background.
    TEmfBuilder b(100, 100);
    b.Add(EMR_SETBKMODE, {1});
    b.Add(EMR_EXTCREATEPEN, ExtPen(0x10200, 40, 2, Blue, 1));
    b.Select(1).Add(EMR_POLYLINE16,
                    TBytes().Raw(Bounds().Data()).U32(2).I16(0).I16(50).I16(100).I16(50));
    const TRGBPicture picture = Play(b);
    const int lines = CountColor(picture, BluePixel, 0, 50, 100, 51);
    EXPECT_GE(lines, 11);
    EXPECT_LE(lines, 14);
    EXPECT_EQ(CountColor(picture, WhitePixel, 0, 50, 100, 51), 100 - lines);
    EXPECT_EQ(CountColor(picture, BluePixel, 0, 0, 100, 25), 0);
}

TEST(EmfBitmaps, BitBltBeyondItsBitmapTakesTheWholeBitmap) {
    // A 1 x 1 green bitmap copied into 50 x 50 pixels: the system would copy undefined
    // pixels beyond the first; the whole bitmap fills the destination instead.
    TEmfBuilder b(100, 100);
    TBytes p = StretchBlt(25, 25, 50, 50, 0x00CC0020, {0, 255, 0});
    b.Add(EMR_BITBLT, p);
    const TRGBPicture picture = Play(b);
    EXPECT_EQ(CountColor(picture, GreenPixel, 26, 26, 74, 74), 48 * 48);
    EXPECT_EQ(PixelAt(picture, 20, 20), WhitePixel);
}

TEST(EmfRecords, DashesOfStrokesFarLongerThanThePictureAreDrawnSolid) {
    // A dashed line two billion pixels long through the middle (a world transform
    // stretches it): cut into dashes it would take minutes; it is drawn solid.
    TEmfBuilder b(100, 100);
    b.Pen(1, 1, 0, Blue).Select(1);
    b.Add(EMR_SETWORLDTRANSFORM, TBytes().F32(1).F32(0).F32(0).F32(1e6f).F32(0).F32(50));
    b.Add(EMR_POLYLINE16,
          TBytes().Raw(Bounds().Data()).U32(2).I16(50).I16(-1000).I16(50).I16(1000));
    const TRGBPicture picture = Play(b);
    for (int y = 0; y < 100; ++y)
        ASSERT_NE(PixelAt(picture, 50, y), WhitePixel) << y;
}

TEST(EmfMapping, ADeviceOfImpossibleSizeIsTakenAsNinetySixDpi) {
    // The header's reference device claims 960 pixels in a thousand kilometres.
    std::vector<uint8_t> data = Filled(Red).Rectangle(25, 25, 75, 75).Bytes();
    const int32_t millimetres = 1000000000;
    std::memcpy(&data[84], &millimetres, 4);
    const TRGBPicture picture = PlayMetafile(data);
    EXPECT_EQ(PixelAt(picture, 50, 50), RedPixel);
    EXPECT_EQ(PixelAt(picture, 10, 10), WhitePixel);
    EXPECT_EQ(PixelAt(picture, 50, 90), WhitePixel);
}

TEST(EmfPens, PensFarWiderThanThePictureCoverIt) {
    // A round-ended pen two billion units wide across the picture: it covers all of it
    // (drawn no wider than needed, its ends would otherwise take cairo minutes).
    TEmfBuilder b(100, 100);
    b.Add(EMR_EXTCREATEPEN, ExtPen(0x10000, 2000000000, 0, Blue));
    b.Select(1).Add(
        EMR_POLYLINE16,
        TBytes().Raw(Bounds().Data()).U32(3).I16(10).I16(10).I16(90).I16(50).I16(10).I16(90));
    EXPECT_EQ(CountColor(Play(b), BluePixel), 100 * 100);
}
