/*
 * Plays the records of an EMF onto a TPainter. PlayEmf walks the records after the header and
 * passes each one to TEmfPlayer::Play. Play reads each record's fields at fixed byte offsets, then
 * either writes drawing state straight into the painter's device context or calls a painter
 * operation. Pens, brushes, fonts and palettes that records create go into an index table. Select
 * later puts them into the context; stock objects are built on demand instead. Counts that overrun
 * a record go to RefuseEmfRecord, but a damaged pattern bitmap still leaves a usable pen or brush.
 * EmfPlacement turns the header's frame into device pixels.
 */
#include "platform/imaging/metafile/emf_player.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/imaging/metafile/emf_records.h"
#include "platform/imaging/metafile/metafile_dib.h"
#include "platform/imaging/metafile/text_encoding.h"

namespace {

// EMF object indices the player keeps; real pictures use a few hundred.
constexpr size_t EmfObjectLimit = 65536;

// Holds one object table for a whole playback, so records must reach Play in file order: an object
// must be created before it is selected, and deleting it empties its slot.
class TEmfPlayer {
  public:
    // The table has EmfObjectLimit slots, so valid indices run from 0 to 65535.
    explicit TEmfPlayer(TPainter& Painter) : p_(Painter), objects_(EmfObjectLimit) {}

    void Play(const TEmfRecord& R);

  private:
    // A reference: the painter must outlive the player.
    TPainter& p_;
    TObjectTable objects_;

    // Two 32-bit integers at At and At + 4, taken as x and y.
    static TPointD Point(const TEmfRecord& R, size_t At) {
        return {static_cast<double>(R.I32(At)), static_cast<double>(R.I32(At + 4))};
    }
    // Four 32-bit integers in record order from At.
    static TRectD Box(const TEmfRecord& R, size_t At) {
        return {static_cast<double>(R.I32(At)), static_cast<double>(R.I32(At + 4)),
                static_cast<double>(R.I32(At + 8)), static_cast<double>(R.I32(At + 12))};
    }
    // The palette selected in the context, or null if none has been selected; colour values
    // resolve against it.
    const TLogicalPalette* Palette() { return p_.DC().Palette.get(); }
    TColor Color(uint32_t Value) { return ResolveColorRef(Value, Palette()); }
    // Count points of 8 (32-bit) or 4 (16-bit) bytes from At.
    std::vector<TPointD> Points(const TEmfRecord& R, size_t At, size_t Count, bool Small);
    // The object at Index in the table, or the stock object Index names (made in Stock).
    const TGdiObject* Object(uint32_t Index, TGdiObject& Stock);
    std::shared_ptr<const TMetafileImage> Bitmap(const TEmfRecord& R, size_t At, uint32_t Usage,
                                                 bool KeepAlpha = false);
    TRegion Region(const TEmfRecord& R, size_t At, uint32_t Bytes);

    void Poly(const TEmfRecord& R, bool Small);
    void PolyPoly(const TEmfRecord& R, bool Small);
    void PolyDraw(const TEmfRecord& R, bool Small);
    void Select(uint32_t Index);
    void CreatePen(const TEmfRecord& R);
    void ExtCreatePen(const TEmfRecord& R);
    void CreateBrush(const TEmfRecord& R);
    void CreatePatternBrush(const TEmfRecord& R, bool Monochrome);
    void CreateFont(const TEmfRecord& R);
    void CreatePalette(const TEmfRecord& R);
    void Text(const TEmfRecord& R, bool Wide);
    void SmallText(const TEmfRecord& R);
    void Blit(const TEmfRecord& R);
    void StretchDIBits(const TEmfRecord& R, bool SetBits);
    void GradientFill(const TEmfRecord& R);
};

// Reads 32-bit pairs through Point, or 16-bit pairs as signed shorts, every point moved to double.
std::vector<TPointD> TEmfPlayer::Points(const TEmfRecord& R, size_t At, size_t Count, bool Small) {
    const size_t each = Small ? 4 : 8;
    // Count is compared with how many points fit between At and the record's end. Dividing instead
    // of multiplying means a huge count cannot overflow, and min makes the room zero when At lies
    // past the end. For example, Size 44, At 28 and 16-bit points allow at most 4 points.
    if (Count > (R.Size - std::min(R.Size, At)) / each)
        RefuseEmfRecord(R, "has fewer points than it counts");
    std::vector<TPointD> points(Count);
    for (size_t i = 0; i < Count; ++i) {
        const size_t p = At + i * each;
        points[i] = Small
                        ? TPointD{static_cast<double>(R.I16(p)), static_cast<double>(R.I16(p + 2))}
                        : Point(R, p);
    }
    return points;
}

// An index with StockObjectFlag set names a stock object. It is built into the caller's Stock, so
// the pointer is only good while that variable lives. Any other index comes from the table, which
// may return null.
const TGdiObject* TEmfPlayer::Object(uint32_t Index, TGdiObject& Stock) {
    if ((Index & StockObjectFlag) == 0) return objects_.Get(Index);
    Stock = StockObject(Index & ~StockObjectFlag);
    return &Stock;
}

// The four 32-bit words at At are: info header offset, info header size, pixel offset, pixel size.
std::shared_ptr<const TMetafileImage> TEmfPlayer::Bitmap(const TEmfRecord& R, size_t At,
                                                         uint32_t Usage, bool KeepAlpha) {
    // Offset and size of the info header, then of the pixels, each from the record start.
    const uint32_t offInfo = R.U32(At), infoSize = R.U32(At + 4);
    const uint32_t offBits = R.U32(At + 8), bitsSize = R.U32(At + 12);
    // A record with no info header carries no bitmap; the null return tells Blit to paint with the
    // brush instead.
    if (infoSize == 0) return nullptr;
    // Both ranges are checked against the record before any pointer is formed from them.
    if (!R.Has(offInfo, infoSize) || !R.Has(offBits, bitsSize))
        RefuseEmfRecord(R, "has a bitmap outside the record");
    return DecodeMetafileDIB(R.Data + offInfo, infoSize, R.Data + offBits, bitsSize, Usage,
                             Palette(), KeepAlpha);
}

// Region data is a 32-byte header, with the rectangle count at offset 8, followed by 16 bytes per
// rectangle.
TRegion TEmfPlayer::Region(const TEmfRecord& R, size_t At, uint32_t Bytes) {
    TRegion region;
    if (Bytes < 32 || !R.Has(At, Bytes)) RefuseEmfRecord(R, "has a region outside the record");
    const uint32_t count = R.U32(At + 8);
    // For example, Bytes = 64 leaves room for 2 rectangles after the header.
    if (count > (Bytes - 32) / 16)
        RefuseEmfRecord(R, "has a region with more rectangles than it holds");
    region.Rects.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        region.Rects.push_back(Box(R, At + 32 + 16 * static_cast<size_t>(i)));
    return region;
}

// The point count is at 24 and the points start at 28.
void TEmfPlayer::Poly(const TEmfRecord& R, bool Small) {
    const uint32_t count = R.U32(24);
    const std::vector<TPointD> points = Points(R, 28, count, Small);
    const TPointD* p = points.data();
    switch (R.Type) {
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
        p_.PolyBezier(p, count);
        break;
    case EMR_POLYGON:
    case EMR_POLYGON16:
        p_.Polygon(p, count);
        break;
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
        p_.Polyline(p, count);
        break;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16:
        p_.PolyBezierTo(p, count);
        break;
    // Play sends only the five polyline and Bezier kinds of each size here, so the default case is
    // always PolylineTo or PolylineTo16.
    default:
        p_.PolylineTo(p, count);
        break;
    }
}

// Layout: figure count at 24, total point count at 28, then one count per figure from 32, then the
// points.
void TEmfPlayer::PolyPoly(const TEmfRecord& R, bool Small) {
    const uint32_t figures = R.U32(24), total = R.U32(28);
    // Each figure count is 4 bytes, so the figure count is limited by the room after offset 32.
    if (figures > (R.Size - 32) / 4) RefuseEmfRecord(R, "has fewer figures than it counts");
    std::vector<uint32_t> counts(figures);
    // The sum is 64-bit, so many large figure counts cannot wrap around and slip under total.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < figures; ++i) {
        counts[i] = R.U32(32 + 4 * static_cast<size_t>(i));
        sum += counts[i];
    }
    // The sum may be less than total; Points then reads all total points, and the figure counts
    // decide which ones are drawn.
    if (sum > total) RefuseEmfRecord(R, "has figures with more points than it holds");
    const std::vector<TPointD> points =
        Points(R, 32 + 4 * static_cast<size_t>(figures), total, Small);
    if (R.Type == EMR_POLYPOLYGON || R.Type == EMR_POLYPOLYGON16)
        p_.PolyPolygon(points.data(), counts.data(), figures);
    else
        p_.PolyPolyline(points.data(), counts.data(), figures);
}

// One type byte for each point follows the last point; Points has already checked that the points
// fit.
void TEmfPlayer::PolyDraw(const TEmfRecord& R, bool Small) {
    const uint32_t count = R.U32(24);
    const std::vector<TPointD> points = Points(R, 28, count, Small);
    const size_t typesAt = 28 + static_cast<size_t>(count) * (Small ? 4 : 8);
    const uint8_t* types = R.Need(typesAt, count);
    p_.PolyDraw(points.data(), types, count);
}

// The chosen object's shared pointer is copied into the context, so a stock object built in the
// local outlives this call. A null lookup, or an object of any other kind, leaves the context as
// it was.
void TEmfPlayer::Select(uint32_t Index) {
    TGdiObject stock;
    const TGdiObject* object = Object(Index, stock);
    if (object == nullptr) return;
    TDeviceContext& dc = p_.DC();
    switch (object->Kind) {
    case TGdiObject::Pen:
        dc.Pen = object->PenObject;
        break;
    case TGdiObject::Brush:
        dc.Brush = object->BrushObject;
        break;
    case TGdiObject::Font:
        dc.Font = object->FontObject;
        break;
    case TGdiObject::Palette:
        dc.Palette = object->PaletteObject;
        break;
    default:
        break;
    }
}

// Table index at 8, style at 12, width at 16 (its absolute value is used, so a negative width
// draws), colour at 24.
void TEmfPlayer::CreatePen(const TEmfRecord& R) {
    auto pen = std::make_shared<TPen>();
    pen->Style = R.U32(12);
    pen->Width = std::abs(static_cast<double>(R.I32(16)));
    pen->Color = Color(R.U32(24));
    objects_.Put(R.U32(8), TGdiObject::Of(std::shared_ptr<const TPen>(std::move(pen))));
}

// Layout: index 8, style 28, width 32, brush style 36, colour 40, hatch or colour usage 44, dash
// count 48, dashes from 52.
void TEmfPlayer::ExtCreatePen(const TEmfRecord& R) {
    auto pen = std::make_shared<TPen>();
    pen->Style = R.U32(28);
    // Only geometric pens take the record's width; any other pen gets width 0.
    pen->Width = pen->Geometric() ? static_cast<double>(R.U32(32)) : 0;
    const uint32_t brushStyle = R.U32(36);
    pen->Color = Color(R.U32(40));
    // A null brush makes the line style PS_NULL, while the style's other bits are kept.
    if (brushStyle == BS_NULL) pen->Style = (pen->Style & ~PS_STYLE_MASK) | PS_NULL;
    if (pen->Geometric() && brushStyle == BS_HATCHED) {
        auto brush = std::make_shared<TBrush>();
        brush->Style = BS_HATCHED;
        brush->Color = pen->Color;
        brush->Hatch = R.U32(44);
        pen->Brush = std::move(brush);
    } else if (pen->Geometric() && (brushStyle == BS_PATTERN || brushStyle == BS_DIBPATTERN ||
                                    brushStyle == BS_DIBPATTERNPT)) {
        // The pattern: a bitmap given like a blit's, with the colour usage in the hatch.
        std::shared_ptr<const TMetafileImage> image;
        try {
            // This record's bitmap offsets start at 12. The hatch field picks palette colours only
            // when it equals DIB_PAL_COLORS; any other value means RGB.
            image = Bitmap(R, 12, R.U32(44) == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS);
        } catch (const EInvalidGraphic&) {
            // A damaged pattern leaves the pen solid.
        }
        if (image) {
            auto brush = std::make_shared<TBrush>();
            brush->Style = BS_DIBPATTERN;
            // The pen works on its own copy with Monochrome cleared; the image that Bitmap
            // returned is not changed.
            auto pattern = std::make_shared<TMetafileImage>(*image);
            pattern->Monochrome = false;
            brush->Pattern = std::move(pattern);
            pen->Brush = std::move(brush);
        }
    }
    const uint32_t entries = R.U32(48);
    if (pen->LineStyle() == PS_USERSTYLE) {
        // The room check covers every counted dash, even though at most 64 are kept. It is made
        // only for PS_USERSTYLE pens, the only ones whose dashes are read.
        if (entries > (R.Size - 52) / 4) RefuseEmfRecord(R, "has fewer dashes than it counts");
        for (uint32_t i = 0; i < entries && i < 64; ++i)
            pen->Dashes.push_back(R.U32(52 + 4 * static_cast<size_t>(i)));
    }
    objects_.Put(R.U32(8), TGdiObject::Of(std::shared_ptr<const TPen>(std::move(pen))));
}

// Index at 8, style 12, colour 16, hatch 20.
void TEmfPlayer::CreateBrush(const TEmfRecord& R) {
    auto brush = std::make_shared<TBrush>();
    brush->Style = R.U32(12);
    brush->Color = Color(R.U32(16));
    brush->Hatch = R.U32(20);
    // Any style other than solid, null or hatched becomes a solid brush in the record's colour.
    if (brush->Style != BS_SOLID && brush->Style != BS_NULL && brush->Style != BS_HATCHED)
        brush->Style = BS_SOLID;
    objects_.Put(R.U32(8), TGdiObject::Of(std::shared_ptr<const TBrush>(std::move(brush))));
}

// If no image is decoded, the brush keeps TBrush's default style and mid grey, so the slot is
// still filled.
void TEmfPlayer::CreatePatternBrush(const TEmfRecord& R, bool Monochrome) {
    auto brush = std::make_shared<TBrush>();
    brush->Color = RGBColor(128, 128, 128);
    const uint32_t usage = R.U32(12);
    std::shared_ptr<const TMetafileImage> image;
    try {
        image = Bitmap(R, 16, usage);
    } catch (const EInvalidGraphic&) {
        // The brush must still take its slot; a damaged pattern paints grey.
    }
    if (image) {
        auto pattern = std::make_shared<TMetafileImage>(*image);
        // The pattern stays monochrome only when the record asks for it and the decoded image is
        // itself monochrome.
        pattern->Monochrome = Monochrome && pattern->Monochrome;
        brush->Style = BS_DIBPATTERN;
        brush->Pattern = std::move(pattern);
    }
    objects_.Put(R.U32(8), TGdiObject::Of(std::shared_ptr<const TBrush>(std::move(brush))));
}

// Index at 8; font fields from 12, signed words up to 28 and single bytes up to 39; bytes 36 to 38
// are skipped.
void TEmfPlayer::CreateFont(const TEmfRecord& R) {
    auto font = std::make_shared<TFont>();
    font->Height = R.I32(12);
    font->Width = R.I32(16);
    font->Escapement = R.I32(20);
    font->Orientation = R.I32(24);
    font->Weight = R.I32(28);
    font->Italic = R.U8(32) != 0;
    font->Underline = R.U8(33) != 0;
    font->StrikeOut = R.U8(34) != 0;
    font->CharSet = R.U8(35);
    font->PitchAndFamily = R.U8(39);
    // The face name: up to 32 wide characters; damaged records may carry fewer.
    const size_t available = R.Size > 40 ? (R.Size - 40) / 2 : 0;
    if (available > 0)
        font->FaceName = FaceNameFromWide(R.Data + 40, std::min<size_t>(available, 32));
    objects_.Put(R.U32(8), TGdiObject::Of(std::shared_ptr<const TFont>(std::move(font))));
}

// Entry count as 16 bits at 14, then 4 bytes per entry from 16; the fourth byte of each entry is
// not read.
void TEmfPlayer::CreatePalette(const TEmfRecord& R) {
    auto palette = std::make_shared<TLogicalPalette>();
    const size_t count = R.U16(14);
    const uint8_t* entries = R.Need(16, 4 * count);
    for (size_t i = 0; i < count; ++i)
        palette->Entries.push_back(
            RGBColor(entries[4 * i], entries[4 * i + 1], entries[4 * i + 2]));
    objects_.Put(R.U32(8),
                 TGdiObject::Of(std::shared_ptr<const TLogicalPalette>(std::move(palette))));
}

// Layout: reference point 36, character count 44, string offset 48, options 52, rectangle 56,
// advance array offset 72.
void TEmfPlayer::Text(const TEmfRecord& R, bool Wide) {
    TTextRun run;
    run.Reference = Point(R, 36);
    const uint32_t count = R.U32(44), offString = R.U32(48);
    run.Options = R.U32(52);
    run.Rect = Box(R, 56);
    run.HasRect = (run.Options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    const uint32_t offDx = R.U32(72);
    // An empty run still reaches TextOut, carrying its rectangle and options.
    if (count == 0) {
        p_.TextOut(run);
        return;
    }
    const size_t unitSize = Wide ? 2 : 1;
    const uint8_t* text = R.Need(offString, static_cast<size_t>(count) * unitSize);
    std::vector<int> units;
    // Glyph indices are passed through undecoded, as little-endian 16-bit values when wide, one
    // code unit per character.
    if (run.Options & ETO_GLYPH_INDEX) {
        for (uint32_t i = 0; i < count; ++i) {
            run.Chars.push_back(Wide ? static_cast<uint32_t>(text[2 * i] | (text[2 * i + 1] << 8))
                                     : text[i]);
            units.push_back(1);
        }
    } else if (Wide) {
        // The decoders may turn several code units into one character; units receives how many
        // units each character used.
        run.Chars = DecodeWideText(text, count, units);
    } else {
        run.Chars = DecodeCodePageText(text, count, p_.DC().Font->CharSet, units);
    }
    // With ETO_PDY, each code unit has an x and a y entry, so the advance array is twice as long.
    const bool pairs = (run.Options & ETO_PDY) != 0;
    const size_t dxCount = static_cast<size_t>(count) * (pairs ? 2 : 1);
    // If the array is absent or not wholly inside the record, the run gets no advances at all.
    if (offDx != 0 && R.Has(offDx, dxCount * 4)) {
        size_t unit = 0;
        // Advances are summed over each character's units. For example, a character made of 2
        // units with dx 7 and 0 gets one advance of 7. With pairs, the x and y sums are pushed
        // alternately.
        for (int n : units) {
            double advance = 0, rise = 0;
            for (int k = 0; k < n; ++k) {
                const size_t i = unit + static_cast<size_t>(k);
                advance += R.I32(offDx + 4 * (pairs ? 2 * i : i));
                if (pairs) rise += R.I32(offDx + 4 * (2 * i + 1));
            }
            unit += static_cast<size_t>(n);
            run.Advances.push_back(advance);
            if (pairs) run.Advances.push_back(rise);
        }
    }
    p_.TextOut(run);
}

// Reference point at 8, count 16, options 20; the rectangle sits at 36 unless ETO_NO_RECT is set,
// and the text follows.
void TEmfPlayer::SmallText(const TEmfRecord& R) {
    constexpr uint32_t ETO_NO_RECT = 0x100, ETO_SMALL_CHARS = 0x200;
    TTextRun run;
    run.Reference = Point(R, 8);
    const uint32_t count = R.U32(16);
    run.Options = R.U32(20);
    size_t at = 36;
    if (!(run.Options & ETO_NO_RECT)) {
        run.Rect = Box(R, at);
        run.HasRect = (run.Options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
        at += 16;
    }
    std::vector<int> units;
    // ETO_SMALL_CHARS means one byte per character in the selected font's character set; otherwise
    // 16-bit units.
    if (run.Options & ETO_SMALL_CHARS)
        run.Chars = DecodeCodePageText(R.Need(at, count), count, p_.DC().Font->CharSet, units);
    else
        run.Chars = DecodeWideText(R.Need(at, 2 * static_cast<size_t>(count)), count, units);
    // The characters here are always decoded text, so the glyph-index flag is dropped before the
    // painter sees it.
    run.Options &= ~ETO_GLYPH_INDEX;
    p_.TextOut(run);
}

// Layout: destination rectangle 24 to 36, raster operation 40, source origin 44 and 48, colour
// usage 80, bitmap offsets 84 to 96, source size at 100 and 104 for stretching kinds.
void TEmfPlayer::Blit(const TEmfRecord& R) {
    TBlit blit;
    blit.DestX = R.I32(24);
    blit.DestY = R.I32(28);
    blit.DestWidth = R.I32(32);
    blit.DestHeight = R.I32(36);
    blit.Rop = R.U32(40);
    blit.SrcX = R.I32(44);
    blit.SrcY = R.I32(48);
    const uint32_t usage = R.U32(80);
    // BitBlt and MaskBlt copy at the destination's size, so they have no source size of their own.
    const bool stretched = R.Type != EMR_BITBLT && R.Type != EMR_MASKBLT;
    blit.SrcWidth = stretched ? R.I32(100) : blit.DestWidth;
    blit.SrcHeight = stretched ? R.I32(104) : blit.DestHeight;
    if (R.Type == EMR_ALPHABLEND) {
        blit.Kind = TBlit::AlphaBlend;
        // For an alpha blend, the word at 40 is read as bytes: byte 42 is the constant alpha, and
        // bit 0 of byte 43 turns on per-pixel alpha.
        blit.ConstantAlpha = R.U8(42);
        blit.SourceAlpha = (R.U8(43) & 1) != 0;
    } else if (R.Type == EMR_TRANSPARENTBLT) {
        blit.Kind = TBlit::Transparent;
        // For a transparent blit, the low 24 bits of the word at 40 are the colour to leave out.
        blit.TransparentColor = R.U32(40) & 0xFFFFFF;
    } else {
        // For other kinds, only the low 24 bits of the raster operation are kept.
        blit.Rop &= 0x00FFFFFF;
    }
    // The bitmap's alpha is kept only for an alpha blend that uses per-pixel alpha.
    blit.Source = Bitmap(R, 84, usage, blit.Kind == TBlit::AlphaBlend && blit.SourceAlpha);
    // Without a bitmap a blit paints with the brush; with one that does not decode it
    // paints nothing.
    if (!blit.Source && (blit.Kind != TBlit::RasterOp || R.U32(88) != 0)) return;
    // Done only for BitBlt and MaskBlt, whose source size was copied from the destination.
    if (blit.Source && !stretched) FitSourceToImage(blit);
    p_.Blit(blit);
}

// Layout: destination origin 24 and 28, source rectangle 32 to 44, bitmap offsets from 48, colour
// usage 64. StretchDIBits adds a raster operation at 68 and a destination size at 72 and 76;
// SetDIBitsToDevice draws at the source size.
void TEmfPlayer::StretchDIBits(const TEmfRecord& R, bool SetBits) {
    TBlit blit;
    blit.DestX = R.I32(24);
    blit.DestY = R.I32(28);
    blit.SrcX = R.I32(32);
    blit.SrcY = R.I32(36);
    blit.SrcWidth = R.I32(40);
    blit.SrcHeight = R.I32(44);
    const uint32_t usage = R.U32(64);
    if (SetBits) {
        blit.DestWidth = blit.SrcWidth;
        blit.DestHeight = blit.SrcHeight;
    } else {
        blit.Rop = R.U32(68);
        blit.DestWidth = R.I32(72);
        blit.DestHeight = R.I32(76);
    }
    blit.Source = Bitmap(R, 48, usage);
    // Unlike Blit, no bitmap here means nothing is drawn.
    if (!blit.Source) return;
    // A bottom-up bitmap counts source rows from its bottom. For example, Height 100, SrcY 10 and
    // SrcHeight 20 become SrcY 70.
    if (blit.Source->BottomUp) blit.SrcY = blit.Source->Height - blit.SrcY - blit.SrcHeight;
    p_.Blit(blit);
}

// Vertex count at 24, shape count 28, mode 32; vertices of 16 bytes from 36, then shapes of two
// indices (8 bytes) or three (12 bytes).
void TEmfPlayer::GradientFill(const TEmfRecord& R) {
    const uint32_t vertices = R.U32(24), shapes = R.U32(28), mode = R.U32(32);
    constexpr uint32_t RectV = 1, Triangle = 2; // 0: rectangles shaded across
    // Modes above 2 are skipped without drawing anything.
    if (mode > Triangle) return;
    const size_t shapeSize = mode == Triangle ? 12 : 8;
    // Vertices are checked first, so the second subtraction cannot wrap. For example, Size 116
    // allows 5 vertices; with 4 of them, 16 bytes remain, enough for 2 rectangles or 1 triangle.
    if (vertices > (R.Size - 36) / 16 ||
        shapes > (R.Size - 36 - 16 * static_cast<size_t>(vertices)) / shapeSize)
        RefuseEmfRecord(R, "has more vertices or shapes than it holds");
    auto vertex = [&](uint32_t Index) {
        TGradientVertex v;
        const size_t at = 36 + 16 * static_cast<size_t>(Index);
        v.X = R.I32(at);
        v.Y = R.I32(at + 4);
        // Each 16-bit channel is divided by 65280, so 65280 gives 1.0 and larger values go above
        // 1.
        v.Red = R.U16(at + 8) / 65280.0;
        v.Green = R.U16(at + 10) / 65280.0;
        v.Blue = R.U16(at + 12) / 65280.0;
        return v;
    };
    const size_t shapesAt = 36 + 16 * static_cast<size_t>(vertices);
    for (uint32_t i = 0; i < shapes; ++i) {
        const size_t at = shapesAt + shapeSize * i;
        const uint32_t a = R.U32(at), b = R.U32(at + 4);
        // Rectangles use index 0 for c, so the range test below still works for them.
        const uint32_t c = mode == Triangle ? R.U32(at + 8) : 0;
        // A shape with any index out of range is skipped; the rest are still drawn.
        if (a >= vertices || b >= vertices || c >= vertices) continue;
        if (mode == Triangle)
            p_.GradientFillTriangle(vertex(a), vertex(b), vertex(c));
        else
            p_.GradientFillRect(vertex(a), vertex(b), mode == RectV);
    }
}

// Setters write the context fields unchecked, except ROP2, whose range is tested; everything else
// goes to the painter or to the helpers above.
void TEmfPlayer::Play(const TEmfRecord& R) {
    TDeviceContext& dc = p_.DC();
    switch (R.Type) {
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
        Poly(R, false);
        break;
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
        Poly(R, true);
        break;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
        PolyPoly(R, false);
        break;
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
        PolyPoly(R, true);
        break;
    case EMR_POLYDRAW:
        PolyDraw(R, false);
        break;
    case EMR_POLYDRAW16:
        PolyDraw(R, true);
        break;
    case EMR_SETWINDOWEXTEX:
        p_.SetWindowExt(Point(R, 8));
        break;
    case EMR_SETWINDOWORGEX:
        p_.SetWindowOrg(Point(R, 8));
        break;
    case EMR_SETVIEWPORTEXTEX:
        p_.SetViewportExt(Point(R, 8));
        break;
    case EMR_SETVIEWPORTORGEX:
        p_.SetViewportOrg(Point(R, 8));
        break;
    case EMR_SCALEVIEWPORTEXTEX:
        p_.ScaleViewportExt(R.I32(8), R.I32(12), R.I32(16), R.I32(20));
        break;
    case EMR_SCALEWINDOWEXTEX:
        p_.ScaleWindowExt(R.I32(8), R.I32(12), R.I32(16), R.I32(20));
        break;
    case EMR_SETBRUSHORGEX:
        dc.BrushOrg = Point(R, 8);
        break;
    case EMR_SETPIXELV:
        p_.SetPixel(Point(R, 8), Color(R.U32(16)));
        break;
    case EMR_SETMAPMODE:
        p_.SetMapMode(R.I32(8));
        break;
    case EMR_SETBKMODE:
        dc.BkMode = R.I32(8);
        break;
    case EMR_SETPOLYFILLMODE:
        dc.PolyFillMode = R.I32(8);
        break;
    case EMR_SETROP2:
        // A value outside R2_BLACK to R2_WHITE keeps the previous ROP2.
        if (R.I32(8) >= R2_BLACK && R.I32(8) <= R2_WHITE) dc.Rop2 = R.I32(8);
        break;
    case EMR_SETSTRETCHBLTMODE:
        dc.StretchMode = R.I32(8);
        break;
    case EMR_SETTEXTALIGN:
        dc.TextAlign = R.U32(8);
        break;
    case EMR_SETTEXTCOLOR:
        dc.TextColor = Color(R.U32(8));
        break;
    case EMR_SETBKCOLOR:
        dc.BkColor = Color(R.U32(8));
        break;
    case EMR_OFFSETCLIPRGN:
        p_.OffsetClip(Point(R, 8));
        break;
    case EMR_MOVETOEX:
        p_.MoveTo(Point(R, 8));
        break;
    case EMR_EXCLUDECLIPRECT:
        p_.ExcludeClipRect(Box(R, 8));
        break;
    case EMR_INTERSECTCLIPRECT:
        p_.IntersectClipRect(Box(R, 8));
        break;
    case EMR_SAVEDC:
        p_.SaveDC();
        break;
    case EMR_RESTOREDC:
        p_.RestoreDC(R.I32(8));
        break;
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
        // Six 32-bit floats from 8, in the order M11, M12, M21, M22, Dx, Dy;
        // ModifyWorldTransform's mode is at 32.
        const TXForm transform{R.F32(8), R.F32(12), R.F32(16), R.F32(20), R.F32(24), R.F32(28)};
        if (R.Type == EMR_SETWORLDTRANSFORM)
            p_.SetWorldTransform(transform);
        else
            p_.ModifyWorldTransform(transform, static_cast<int>(R.U32(32)));
        break;
    }
    case EMR_SELECTOBJECT:
        Select(R.U32(8));
        break;
    // The index goes through the same Select, so whatever kind of object it holds is selected.
    case EMR_SELECTPALETTE:
        Select(R.U32(8));
        break;
    case EMR_CREATEPEN:
        CreatePen(R);
        break;
    case EMR_EXTCREATEPEN:
        ExtCreatePen(R);
        break;
    case EMR_CREATEBRUSHINDIRECT:
        CreateBrush(R);
        break;
    case EMR_CREATEMONOBRUSH:
        CreatePatternBrush(R, true);
        break;
    case EMR_CREATEDIBPATTERNBRUSHPT:
        CreatePatternBrush(R, false);
        break;
    case EMR_EXTCREATEFONTINDIRECTW:
        CreateFont(R);
        break;
    case EMR_CREATEPALETTE:
        CreatePalette(R);
        break;
    case EMR_DELETEOBJECT:
        objects_.Delete(R.U32(8));
        break;
    case EMR_ANGLEARC:
        p_.AngleArc(Point(R, 8), R.U32(16), R.F32(20), R.F32(24));
        break;
    case EMR_ELLIPSE:
        p_.Ellipse(Box(R, 8));
        break;
    case EMR_RECTANGLE:
        p_.Rectangle(Box(R, 8));
        break;
    case EMR_ROUNDRECT:
        p_.RoundRect(Box(R, 8), R.I32(24), R.I32(28));
        break;
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO:
        p_.Arc(Box(R, 8), Point(R, 24), Point(R, 32),
               R.Type == EMR_ARC     ? TPainter::ArcOnly
               : R.Type == EMR_CHORD ? TPainter::Chord
               : R.Type == EMR_PIE   ? TPainter::Pie
                                     : TPainter::ArcTo);
        break;
    case EMR_LINETO:
        p_.LineTo(Point(R, 8));
        break;
    case EMR_SETARCDIRECTION:
        dc.ArcDirection = R.I32(8);
        break;
    case EMR_SETMITERLIMIT:
        // The limit is read as an unsigned integer, so it has no fractional part.
        dc.MiterLimit = R.U32(8);
        break;
    case EMR_BEGINPATH:
        p_.BeginPath();
        break;
    case EMR_ENDPATH:
        p_.EndPath();
        break;
    case EMR_CLOSEFIGURE:
        p_.CloseFigure();
        break;
    case EMR_FILLPATH:
        p_.FillPath();
        break;
    case EMR_STROKEANDFILLPATH:
        p_.StrokeAndFillPath();
        break;
    case EMR_STROKEPATH:
        p_.StrokePath();
        break;
    case EMR_FLATTENPATH:
        p_.FlattenPath();
        break;
    case EMR_WIDENPATH:
        p_.WidenPath();
        break;
    case EMR_SELECTCLIPPATH:
        p_.SelectClipPath(R.I32(8));
        break;
    case EMR_ABORTPATH:
        p_.AbortPath();
        break;
    case EMR_FILLRGN: {
        // Fill region layout: bounds 8 to 23, region byte count at 24, brush index 28, region data
        // from 32.
        const TRegion region = Region(R, 32, R.U32(24));
        TGdiObject stock;
        const TGdiObject* brush = Object(R.U32(28), stock);
        // A missing object, or one that is not a brush, fills nothing.
        if (brush != nullptr && brush->Kind == TGdiObject::Brush)
            p_.FillRegion(region, false, *brush->BrushObject);
        break;
    }
    case EMR_FRAMERGN: {
        // Frame region adds the frame's width at 32 and height at 36, so its region data starts at
        // 40.
        const TRegion region = Region(R, 40, R.U32(24));
        TGdiObject stock;
        const TGdiObject* brush = Object(R.U32(28), stock);
        if (brush != nullptr && brush->Kind == TGdiObject::Brush)
            p_.FrameRegion(region, false, *brush->BrushObject, R.I32(32), R.I32(36));
        break;
    }
    case EMR_INVERTRGN:
        p_.InvertRegion(Region(R, 28, R.U32(24)), false);
        break;
    case EMR_PAINTRGN:
        // Paint region uses the selected brush; with none selected, the region is not even read.
        if (dc.Brush) p_.FillRegion(Region(R, 28, R.U32(24)), false, *dc.Brush);
        break;
    case EMR_EXTSELECTCLIPRGN: {
        const uint32_t bytes = R.U32(8);
        const int mode = R.I32(12);
        // A record with no region data passes null to SelectClipRegion together with its mode.
        if (bytes == 0) {
            p_.SelectClipRegion(nullptr, false, mode);
        } else {
            const TRegion region = Region(R, 16, bytes);
            p_.SelectClipRegion(&region, false, mode);
        }
        break;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_MASKBLT:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
        Blit(R);
        break;
    case EMR_SETDIBITSTODEVICE:
        StretchDIBits(R, true);
        break;
    case EMR_STRETCHDIBITS:
        StretchDIBits(R, false);
        break;
    case EMR_EXTTEXTOUTA:
        Text(R, false);
        break;
    case EMR_EXTTEXTOUTW:
        Text(R, true);
        break;
    case EMR_SMALLTEXTOUT:
        SmallText(R);
        break;
    case EMR_GRADIENTFILL:
        GradientFill(R);
        break;
    default:
        // Comments (EMF+ records among them), colour management, palettes changed in
        // place, flood fills, parallelogram blits and unknown records.
        break;
    }
}

} // namespace

// The frame is in hundredths of a millimetre. For example, 0 to 2540 at 1920 pixels over 508 mm
// (about 3.78 per mm) gives 96 pixels.
TEmfPlacement EmfPlacement(const TMetafileHeader& Header) {
    TEmfPlacement placement;
    // Devices of 2.54 to 25,400 dpi are taken at their word; other sizes are damage.
    auto density = [](int32_t Pixels, int32_t Millimetres) {
        // Zero or negative millimetres give density 0, which falls back to 96 dpi like any other
        // out-of-range density.
        const double perMm = Millimetres > 0 ? static_cast<double>(Pixels) / Millimetres : 0;
        return perMm >= 0.1 && perMm <= 1000 ? perMm : 96 / 25.4;
    };
    placement.PixelsPerMmX = density(Header.DevicePixelsX, Header.DeviceMillimetresX);
    placement.PixelsPerMmY = density(Header.DevicePixelsY, Header.DeviceMillimetresY);
    // Taking the smaller edge keeps the top left correct when the frame's edges are given
    // reversed.
    const double left = std::min(Header.FrameLeft, Header.FrameRight);
    const double top = std::min(Header.FrameTop, Header.FrameBottom);
    placement.FrameLeft = left * placement.PixelsPerMmX / 100;
    placement.FrameTop = top * placement.PixelsPerMmY / 100;
    placement.FrameWidth =
        std::fabs(double(Header.FrameRight) - Header.FrameLeft) * placement.PixelsPerMmX / 100;
    placement.FrameHeight =
        std::fabs(double(Header.FrameBottom) - Header.FrameTop) * placement.PixelsPerMmY / 100;
    // Written as !(x > 0) so that NaN, as well as zero, becomes 1.
    if (!(placement.FrameWidth > 0)) placement.FrameWidth = 1;
    if (!(placement.FrameHeight > 0)) placement.FrameHeight = 1;

    // Some writers put the frame at the origin while what they draw lies elsewhere: a
    // frame that misses most of the drawing's bounds is moved onto them, keeping its size,
    // rather than showing an empty picture.
    const double bl = Header.BoundsLeft, bt = Header.BoundsTop;
    // The bounds are inclusive; adding 1 makes them exclusive, so bounds 0 to 99 span 100 pixels.
    const double br = double(Header.BoundsRight) + 1, bb = double(Header.BoundsBottom) + 1;
    if (br > bl && bb > bt) {
        const double ix = std::min(br, placement.FrameLeft + placement.FrameWidth) -
                          std::max(bl, placement.FrameLeft);
        const double iy = std::min(bb, placement.FrameTop + placement.FrameHeight) -
                          std::max(bt, placement.FrameTop);
        const double inside = ix > 0 && iy > 0 ? ix * iy : 0;
        // The frame is moved when less than half the bounds' area lies inside it. For example,
        // bounds 500 to 599 each way against a 96-pixel frame at 0, 0 overlap nothing, so the
        // frame moves to 500, 500.
        if (inside < (br - bl) * (bb - bt) / 2) {
            placement.FrameLeft = bl;
            placement.FrameTop = bt;
        }
    }
    return placement;
}

// Records are walked from Header.RecordsOffset; one player, and so one object table, serves the
// whole file.
void PlayEmf(const uint8_t* Data, size_t Size, const TMetafileHeader& Header, TPainter& Painter) {
    TEmfPlayer player(Painter);
    TEmfRecordWalker walker(Data + Header.RecordsOffset, Size - Header.RecordsOffset);
    TEmfRecord record;
    while (walker.Next(record)) {
        // EMR_EOF ends playback even if more bytes follow it.
        if (record.Type == EMR_EOF) break;
        if (record.Index == 0) continue; // the header
        player.Play(record);
    }
}
