/*
 * Replays the records of a Windows metafile onto a TPainter. PlayWmf sets up an anisotropic
 * mapping from a TWmfPlacement, then passes each record from TWmfRecordWalker to TWmfPlayer::Play
 * until the end-of-file record. Play either changes the painter's device context or decodes the
 * record's words into a drawing call. Create records put pens, brushes, fonts, palettes and
 * regions into the player's object table, and later select, fill and delete records refer to them
 * by slot index, so the table's numbering must follow the file's own. Reading a word past a
 * record's end raises EInvalidGraphic through RefuseWmfRecord, and that exception leaves PlayWmf.
 */
#include "platform/imaging/metafile/wmf_player.h"

#include <algorithm>
#include <vector>

#include "platform/imaging/metafile/metafile_dib.h"
#include "platform/imaging/metafile/text_encoding.h"
#include "platform/imaging/metafile/wmf_records.h"

namespace {

// WMF object indices are 16-bit.
constexpr size_t WmfObjectLimit = 65536;

// Holds the painter and the object table for one playback; its slots only have meaning for the
// file being played, so each file needs its own player.
class TWmfPlayer {
  public:
    // The table is built with WmfObjectLimit, the number of distinct 16-bit indices, so any index
    // a record names can be looked up.
    TWmfPlayer(TPainter& Painter) : p_(Painter), objects_(WmfObjectLimit) {}

    void Play(const TWmfRecord& R);

  private:
    TPainter& p_;
    TObjectTable objects_;

    // WMF stores a point y first: for YWord 4, y comes from word 4 and x from word 5.
    static TPointD Point(const TWmfRecord& R, size_t YWord) {
        return {static_cast<double>(R.I16(YWord + 1)), static_cast<double>(R.I16(YWord))};
    }
    // A rectangle stored bottom, right, top, left from word First.
    static TRectD Box(const TWmfRecord& R, size_t First) {
        return {static_cast<double>(R.I16(First + 3)), static_cast<double>(R.I16(First + 2)),
                static_cast<double>(R.I16(First + 1)), static_cast<double>(R.I16(First))};
    }
    const TLogicalPalette* Palette() { return p_.DC().Palette.get(); }
    // Colours are resolved when the setting or object is created, against whatever palette is
    // selected at that moment, not when it is drawn.
    TColor Color(uint32_t Value) { return ResolveColorRef(Value, Palette()); }
    std::vector<TPointD> Points(const TWmfRecord& R, size_t First, size_t Count);
    // Every create record calls this once, even when its contents are damaged; skipping it would
    // shift the slot numbers that later records use.
    void Add(TGdiObject Object) { objects_.AddToFreeSlot(std::move(Object)); }
    const TRegion* RegionAt(uint16_t Index);
    const TBrush* BrushAt(uint16_t Index);

    void Select(uint16_t Index);
    void CreatePen(const TWmfRecord& R);
    void CreateBrush(const TWmfRecord& R);
    void CreateFont(const TWmfRecord& R);
    void CreatePalette(const TWmfRecord& R);
    void CreatePatternBrush(const TWmfRecord& R);
    void CreateDibPatternBrush(const TWmfRecord& R);
    void CreateRegion(const TWmfRecord& R);
    void PolyPolygon(const TWmfRecord& R);
    void Text(const TWmfRecord& R);
    void ExtText(const TWmfRecord& R);
    void Blit(const TWmfRecord& R);
};

// Unlike Point, these pairs are stored x then y. The length is checked up front so a short record
// is refused with a clear message. Example: First 1 and Count 3 need words 1 to 6, so at least 7
// words.
std::vector<TPointD> TWmfPlayer::Points(const TWmfRecord& R, size_t First, size_t Count) {
    if (!R.HasWords(First + 2 * Count)) RefuseWmfRecord(R, "has fewer points than it counts");
    std::vector<TPointD> points(Count);
    for (size_t i = 0; i < Count; ++i)
        points[i] = {static_cast<double>(R.I16(First + 2 * i)),
                     static_cast<double>(R.I16(First + 2 * i + 1))};
    return points;
}

// Null when the slot is empty or holds another kind of object, so a region record given a brush
// index finds no region.
const TRegion* TWmfPlayer::RegionAt(uint16_t Index) {
    const TGdiObject* object = objects_.Get(Index);
    return object != nullptr && object->Kind == TGdiObject::Region ? object->RegionObject.get()
                                                                   : nullptr;
}

const TBrush* TWmfPlayer::BrushAt(uint16_t Index) {
    const TGdiObject* object = objects_.Get(Index);
    return object != nullptr && object->Kind == TGdiObject::Brush ? object->BrushObject.get()
                                                                  : nullptr;
}

// An empty index is ignored, and a kind not listed changes nothing. A region is not kept as a
// current object; it replaces the clip instead.
void TWmfPlayer::Select(uint16_t Index) {
    const TGdiObject* object = objects_.Get(Index);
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
    case TGdiObject::Region:
        p_.SelectClipRegion(object->RegionObject.get(), true, RGN_COPY);
        break;
    default:
        break;
    }
}

// Word 1 is the width and word 2 is skipped; the colour spans words 3 and 4. A negative width is
// made positive.
void TWmfPlayer::CreatePen(const TWmfRecord& R) {
    auto pen = std::make_shared<TPen>();
    pen->Style = R.U16(0);
    pen->Width = std::abs(R.I16(1));
    pen->Color = Color(R.U32(3));
    Add(TGdiObject::Of(std::shared_ptr<const TPen>(std::move(pen))));
}

void TWmfPlayer::CreateBrush(const TWmfRecord& R) {
    auto brush = std::make_shared<TBrush>();
    brush->Style = R.U16(0);
    brush->Color = Color(R.U32(1));
    // The hatch word is optional: a record with fewer than 4 words gets hatch 0.
    brush->Hatch = R.HasWords(4) ? R.U16(3) : 0;
    // Pattern brushes cannot be made from a logical brush alone.
    if (brush->Style != BS_SOLID && brush->Style != BS_NULL && brush->Style != BS_HATCHED)
        brush->Style = BS_SOLID;
    Add(TGdiObject::Of(std::shared_ptr<const TBrush>(std::move(brush))));
}

// Words 0 to 4 are required. The byte flags and face name are read only when the 18-byte fixed
// part is present. Bytes 14 to 16 are skipped, and the face name is cut at 32 bytes.
void TWmfPlayer::CreateFont(const TWmfRecord& R) {
    auto font = std::make_shared<TFont>();
    font->Height = R.I16(0);
    font->Width = R.I16(1);
    font->Escapement = R.I16(2);
    font->Orientation = R.I16(3);
    font->Weight = R.I16(4);
    const uint8_t* b = R.Params;
    if (R.ParamBytes >= 18) {
        font->Italic = b[10] != 0;
        font->Underline = b[11] != 0;
        font->StrikeOut = b[12] != 0;
        font->CharSet = b[13];
        font->PitchAndFamily = b[17];
        font->FaceName =
            FaceNameFromCodePage(b + 18, std::min<size_t>(R.ParamBytes - 18, 32), font->CharSet);
    }
    Add(TGdiObject::Of(std::shared_ptr<const TFont>(std::move(font))));
}

void TWmfPlayer::CreatePalette(const TWmfRecord& R) {
    auto palette = std::make_shared<TLogicalPalette>();
    // Word 0 is not used. Word 1 counts the entries, 4 bytes each from byte 4, and the fourth byte
    // of each entry is ignored. Example: 3 entries need 16 parameter bytes.
    const size_t count = R.U16(1);
    if (R.ParamBytes < 4 + 4 * count) RefuseWmfRecord(R, "has fewer colours than it counts");
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = R.Params + 4 + 4 * i;
        palette->Entries.push_back(RGBColor(e[0], e[1], e[2]));
    }
    Add(TGdiObject::Of(std::shared_ptr<const TLogicalPalette>(std::move(palette))));
}

void TWmfPlayer::CreatePatternBrush(const TWmfRecord& R) {
    // The bitmap's 10-byte head, a pointer and 18 reserved bytes, then its rows.
    constexpr size_t Head = 10, RowsAt = 32;
    auto brush = std::make_shared<TBrush>();
    brush->Color = RGBColor(128, 128, 128);
    // Records shorter than 32 bytes keep the grey brush without a pattern. Longer ones are rebuilt
    // as the 10-byte head followed by the rows, dropping bytes 10 to 31.
    if (R.ParamBytes >= RowsAt) {
        std::vector<uint8_t> bitmap(R.Params, R.Params + Head);
        bitmap.insert(bitmap.end(), R.Params + RowsAt, R.Params + R.ParamBytes);
        try {
            if (auto image = DecodeBitmap16(bitmap.data(), bitmap.size())) {
                brush->Style = BS_PATTERN;
                brush->Pattern = std::move(image);
            }
        } catch (const EInvalidGraphic&) {
            // The brush must still take its slot; a damaged pattern paints grey.
        }
    }
    Add(TGdiObject::Of(std::shared_ptr<const TBrush>(std::move(brush))));
}

void TWmfPlayer::CreateDibPatternBrush(const TWmfRecord& R) {
    // A packed DIB, or for some BS_PATTERN brushes a device-dependent bitmap: a DIB starts
    // with the size of its info header.
    const uint16_t style = R.U16(0), usage = R.U16(1);
    const uint8_t* bitmap = R.Params + 4;
    const size_t bytes = R.ParamBytes - 4;
    auto brush = std::make_shared<TBrush>();
    brush->Color = RGBColor(128, 128, 128);
    std::shared_ptr<const TMetafileImage> image;
    try {
        // Word 2 is the bitmap's first four bytes. If they hold one of the listed info-header
        // sizes, the bitmap is treated as a DIB.
        const uint32_t head = bytes >= 4 ? R.U32(2) : 0;
        const bool dib =
            head == 12 || head == 40 || head == 52 || head == 56 || head == 108 || head == 124;
        image = style == BS_PATTERN && !dib ? DecodeBitmap16(bitmap, bytes)
                                            : DecodePackedDIB(bitmap, bytes, usage, Palette());
    } catch (const EInvalidGraphic&) {
        // The brush must still take its slot; a damaged pattern paints grey.
    }
    if (image) {
        // The decoded image is copied so its Monochrome flag can be changed; the flag survives
        // only for BS_PATTERN brushes.
        auto pattern = std::make_shared<TMetafileImage>(*image);
        pattern->Monochrome = style == BS_PATTERN && image->Monochrome;
        brush->Style = BS_DIBPATTERN;
        brush->Pattern = std::move(pattern);
    }
    Add(TGdiObject::Of(std::shared_ptr<const TBrush>(std::move(brush))));
}

void TWmfPlayer::CreateRegion(const TWmfRecord& R) {
    // The head's object count is written in 4 bytes by some programs and in 2 by others:
    // the region size that follows it tells which.
    const size_t head = R.U16(3) == R.ParamBytes ? 10 : 11;
    const int scans = R.I16(head - 6);
    const TRectD bounds{static_cast<double>(R.I16(head - 4)), static_cast<double>(R.I16(head - 3)),
                        static_cast<double>(R.I16(head - 2)), static_cast<double>(R.I16(head - 1))};
    auto region = std::make_shared<TRegion>();
    size_t at = head;
    bool whole = true;
    for (int s = 0; s < scans && whole; ++s) {
        if (!R.HasWords(at + 3)) {
            whole = false;
            break;
        }
        // Each scan holds its value count, top, bottom, count x values in left/right pairs, then
        // the count again. Example: count 4 spans 8 words and adds two rectangles.
        const size_t count = R.U16(at);
        const double top = R.I16(at + 1), bottom = R.I16(at + 2);
        // An odd count, a scan running past the record or a trailing count that differs all stop
        // the walk.
        if (count % 2 != 0 || !R.HasWords(at + 3 + count + 1) || R.U16(at + 3 + count) != count) {
            whole = false;
            break;
        }
        for (size_t i = 0; i < count; i += 2)
            region->Rects.push_back({static_cast<double>(R.I16(at + 3 + i)), top,
                                     static_cast<double>(R.I16(at + 4 + i)), bottom});
        at += 3 + count + 1;
    }
    // Scans that do not add up leave the region its bounding box.
    if (!whole || scans <= 0) {
        // A partly read region is discarded, not kept; empty or inverted bounds leave a region
        // with no rectangles.
        region->Rects.clear();
        if (bounds.Right > bounds.Left && bounds.Bottom > bounds.Top)
            region->Rects.push_back(bounds);
    }
    Add(TGdiObject::Of(std::shared_ptr<const TRegion>(std::move(region))));
}

// Word 0 counts the polygons, then come one point count per polygon, then all points together.
// Example: 2 polygons of 3 and 4 points put the points at word 3 and need 17 words.
void TWmfPlayer::PolyPolygon(const TWmfRecord& R) {
    const size_t polygons = R.U16(0);
    if (!R.HasWords(1 + polygons)) RefuseWmfRecord(R, "has fewer polygons than it counts");
    std::vector<uint32_t> counts(polygons);
    size_t total = 0;
    for (size_t i = 0; i < polygons; ++i) {
        counts[i] = R.U16(1 + i);
        total += counts[i];
    }
    const std::vector<TPointD> points = Points(R, 1 + polygons, total);
    p_.PolyPolygon(points.data(), counts.data(), polygons);
}

// The string starts at byte 2 and is padded to whole words, with y and then x after it. Example:
// length 5 takes 3 words, so y is word 4 and x word 5. Reading the point before decoding also
// proves the string lies inside the record.
void TWmfPlayer::Text(const TWmfRecord& R) {
    const int length = R.I16(0);
    if (length < 0) RefuseWmfRecord(R, "has a negative string length");
    const size_t words = (static_cast<size_t>(length) + 1) / 2;
    const TPointD at = Point(R, 1 + words);
    TTextRun run;
    run.Reference = at;
    std::vector<int> units;
    run.Chars =
        DecodeCodePageText(R.Params + 2, static_cast<size_t>(length), p_.DC().Font->CharSet, units);
    p_.TextOut(run);
}

// Words 0 and 1 hold y and x, word 2 the byte length and word 3 the options. The rectangle in
// words 4 to 7, stored left, top, right, bottom, is present only with ETO_OPAQUE or ETO_CLIPPED,
// and it moves the string from word 4 to word 8.
void TWmfPlayer::ExtText(const TWmfRecord& R) {
    TTextRun run;
    run.Reference = Point(R, 0);
    const int length = R.I16(2);
    if (length < 0) RefuseWmfRecord(R, "has a negative string length");
    run.Options = R.U16(3);
    size_t at = 4;
    if (run.Options & (ETO_OPAQUE | ETO_CLIPPED)) {
        run.HasRect = true;
        run.Rect = {static_cast<double>(R.I16(4)), static_cast<double>(R.I16(5)),
                    static_cast<double>(R.I16(6)), static_cast<double>(R.I16(7))};
        at = 8;
    }
    const size_t bytes = static_cast<size_t>(length);
    if (R.ParamBytes < 2 * at + bytes) RefuseWmfRecord(R, "has a string past its end");
    std::vector<int> units;
    const uint8_t* text = R.Params + 2 * at;
    if (run.Options & ETO_GLYPH_INDEX) {
        // Glyph indices are 16-bit here too: pairs of bytes.
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            // A trailing odd byte forms no glyph and is dropped; each glyph counts as one unit.
            run.Chars.push_back(static_cast<uint32_t>(text[i] | (text[i + 1] << 8)));
            units.push_back(1);
        }
    } else {
        run.Chars = DecodeCodePageText(text, bytes, p_.DC().Font->CharSet, units);
    }
    // The spacing array follows the string (padded to a whole word), one entry per byte.
    const size_t dxAt = at + (bytes + 1) / 2;
    // Spacing is used only when every entry is present; otherwise Advances stays empty.
    if (R.HasWords(dxAt + bytes) && bytes > 0 && !(run.Options & ETO_GLYPH_INDEX)) {
        size_t unit = 0;
        // A character's advance is the sum of the entries for the bytes it was decoded from, so a
        // two-byte character uses two entries.
        for (int n : units) {
            double advance = 0;
            for (int k = 0; k < n; ++k)
                advance += R.I16(dxAt + unit + k);
            unit += static_cast<size_t>(n);
            run.Advances.push_back(advance);
        }
    }
    p_.TextOut(run);
}

void TWmfPlayer::Blit(const TWmfRecord& R) {
    const uint16_t f = R.Function;
    // Records carrying no bitmap are one word longer than their fixed part: a reserved
    // word after the source position.
    const bool noBitmap = R.Words() + 3 == static_cast<size_t>((f >> 8) + 3);
    TBlit blit;
    blit.Rop = R.U32(0);
    size_t bitmapAt = 0;
    uint32_t usage = DIB_RGB_COLORS;
    bool fromBottom = false;
    switch (f) {
    case META_PATBLT:
        blit.DestHeight = R.I16(2);
        blit.DestWidth = R.I16(3);
        blit.DestY = R.I16(4);
        blit.DestX = R.I16(5);
        break;
    case META_BITBLT:
    case META_DIBBITBLT: {
        // k steps over the reserved word, so every destination field moves up by one.
        const size_t k = noBitmap ? 1 : 0;
        blit.SrcY = R.I16(2);
        blit.SrcX = R.I16(3);
        blit.DestHeight = blit.SrcHeight = R.I16(4 + k);
        blit.DestWidth = blit.SrcWidth = R.I16(5 + k);
        blit.DestY = R.I16(6 + k);
        blit.DestX = R.I16(7 + k);
        bitmapAt = 8;
        break;
    }
    case META_STRETCHBLT:
    case META_DIBSTRETCHBLT: {
        const size_t k = noBitmap ? 1 : 0;
        blit.SrcHeight = R.I16(2);
        blit.SrcWidth = R.I16(3);
        blit.SrcY = R.I16(4);
        blit.SrcX = R.I16(5);
        blit.DestHeight = R.I16(6 + k);
        blit.DestWidth = R.I16(7 + k);
        blit.DestY = R.I16(8 + k);
        blit.DestX = R.I16(9 + k);
        bitmapAt = 10;
        fromBottom = true;
        break;
    }
    case META_STRETCHDIB:
        usage = R.U16(2);
        blit.SrcHeight = R.I16(3);
        blit.SrcWidth = R.I16(4);
        blit.SrcY = R.I16(5);
        blit.SrcX = R.I16(6);
        blit.DestHeight = R.I16(7);
        blit.DestWidth = R.I16(8);
        blit.DestY = R.I16(9);
        blit.DestX = R.I16(10);
        bitmapAt = 11;
        fromBottom = true;
        break;
    case META_SETDIBTODEV:
        // Here word 0 holds the colour usage, not a raster operation, so the ROP is set to a
        // constant. Words 1 and 2 are not read.
        blit.Rop = 0x00CC0020;
        usage = R.U16(0);
        blit.SrcY = R.I16(3);
        blit.SrcX = R.I16(4);
        blit.DestHeight = blit.SrcHeight = R.I16(5);
        blit.DestWidth = blit.SrcWidth = R.I16(6);
        blit.DestY = R.I16(7);
        blit.DestX = R.I16(8);
        bitmapAt = 9;
        fromBottom = true;
        break;
    default:
        return;
    }
    // META_PATBLT leaves bitmapAt at 0 and is drawn with a destination only.
    const bool oldBitmap = f == META_BITBLT || f == META_STRETCHBLT;
    if (bitmapAt != 0 && !noBitmap) {
        // Device-dependent bitmaps of the oldest records are not drawn.
        if (oldBitmap) return;
        // Guards the ParamBytes - 2 * bitmapAt subtraction on the next line from wrapping.
        if (!R.HasWords(bitmapAt)) RefuseWmfRecord(R, "is too short");
        blit.Source =
            DecodePackedDIB(R.Params + 2 * bitmapAt, R.ParamBytes - 2 * bitmapAt, usage, Palette());
        // A DIB that decodes to nothing draws nothing.
        if (!blit.Source) return;
        if (f == META_DIBBITBLT) FitSourceToImage(blit);
        // For stretch and DIB-to-device records, a bottom-up source has SrcY mirrored within the
        // image. Example: height 100, SrcY 10 and SrcHeight 20 give 70.
        if (fromBottom && blit.Source->BottomUp)
            blit.SrcY = blit.Source->Height - blit.SrcY - blit.SrcHeight;
    }
    p_.Blit(blit);
}

void TWmfPlayer::Play(const TWmfRecord& R) {
    TDeviceContext& dc = p_.DC();
    switch (R.Function) {
    case META_SAVEDC:
        p_.SaveDC();
        break;
    case META_RESTOREDC:
        p_.RestoreDC(R.I16(0));
        break;
    case META_SETBKCOLOR:
        dc.BkColor = Color(R.U32(0));
        break;
    case META_SETTEXTCOLOR:
        dc.TextColor = Color(R.U32(0));
        break;
    case META_SETBKMODE:
        dc.BkMode = R.U16(0);
        break;
    case META_SETPOLYFILLMODE:
        dc.PolyFillMode = R.U16(0);
        break;
    case META_SETROP2:
        // Values outside R2_BLACK to R2_WHITE leave the current mode unchanged.
        if (R.U16(0) >= R2_BLACK && R.U16(0) <= R2_WHITE) dc.Rop2 = R.U16(0);
        break;
    case META_SETSTRETCHBLTMODE:
        dc.StretchMode = R.U16(0);
        break;
    case META_SETTEXTALIGN:
        dc.TextAlign = R.U16(0);
        break;
    case META_SETTEXTCHAREXTRA:
        dc.TextCharExtra = R.I16(0);
        break;
    case META_SETWINDOWORG:
        p_.SetWindowOrg(Point(R, 0));
        break;
    case META_SETWINDOWEXT:
        p_.SetWindowExt(Point(R, 0));
        break;
    case META_OFFSETWINDOWORG: {
        const TPointD d = Point(R, 0);
        // The offset is added to the device context's current window origin rather than to the one
        // the file began with.
        p_.SetWindowOrg({dc.WindowOrg.X + d.X, dc.WindowOrg.Y + d.Y});
        break;
    }
    case META_SCALEWINDOWEXT:
        // The record stores its four scale words last first, so they are passed in reverse order.
        p_.ScaleWindowExt(R.I16(3), R.I16(2), R.I16(1), R.I16(0));
        break;
    case META_MOVETO:
        p_.MoveTo(Point(R, 0));
        break;
    case META_LINETO: {
        const TPointD to = Point(R, 0);
        p_.LineTo(to);
        break;
    }
    case META_POLYLINE:
    case META_POLYGON: {
        const int count = R.I16(0);
        if (count < 0) RefuseWmfRecord(R, "has a negative point count");
        const std::vector<TPointD> points = Points(R, 1, static_cast<size_t>(count));
        if (R.Function == META_POLYLINE)
            p_.Polyline(points.data(), points.size());
        else
            p_.Polygon(points.data(), points.size());
        break;
    }
    case META_POLYPOLYGON:
        PolyPolygon(R);
        break;
    case META_RECTANGLE:
        p_.Rectangle(Box(R, 0));
        break;
    case META_ELLIPSE:
        p_.Ellipse(Box(R, 0));
        break;
    case META_ROUNDRECT:
        // The box starts at word 2; words 1 and 0 give the corner sizes.
        p_.RoundRect(Box(R, 2), R.I16(1), R.I16(0));
        break;
    case META_ARC:
    case META_PIE:
    case META_CHORD:
        // The box starts at word 4. The point in words 2 and 3 is passed before the point in words
        // 0 and 1.
        p_.Arc(Box(R, 4), Point(R, 2), Point(R, 0),
               R.Function == META_ARC   ? TPainter::ArcOnly
               : R.Function == META_PIE ? TPainter::Pie
                                        : TPainter::Chord);
        break;
    case META_SETPIXEL:
        // The colour is in words 0 and 1 and the point in words 2 and 3.
        p_.SetPixel(Point(R, 2), Color(R.U32(0)));
        break;
    case META_INTERSECTCLIPRECT:
        p_.IntersectClipRect(Box(R, 0));
        break;
    case META_EXCLUDECLIPRECT:
        p_.ExcludeClipRect(Box(R, 0));
        break;
    case META_OFFSETCLIPRGN:
        p_.OffsetClip(Point(R, 0));
        break;
    case META_SELECTCLIPREGION: {
        const TRegion* region = RegionAt(R.U16(0));
        // An index that names no region passes null to the painter.
        p_.SelectClipRegion(region, true, RGN_COPY);
        break;
    }
    case META_SELECTOBJECT:
        Select(R.U16(0));
        break;
    case META_SELECTPALETTE:
        Select(R.U16(0));
        break;
    case META_DELETEOBJECT:
        objects_.Delete(R.U16(0));
        break;
    case META_CREATEPENINDIRECT:
        CreatePen(R);
        break;
    case META_CREATEBRUSHINDIRECT:
        CreateBrush(R);
        break;
    case META_CREATEFONTINDIRECT:
        CreateFont(R);
        break;
    case META_CREATEPALETTE:
        CreatePalette(R);
        break;
    case META_CREATEPATTERNBRUSH:
        CreatePatternBrush(R);
        break;
    case META_DIBCREATEPATTERNBRUSH:
        CreateDibPatternBrush(R);
        break;
    case META_CREATEREGION:
        CreateRegion(R);
        break;
    case META_FILLREGION:
    case META_PAINTREGION: {
        const TRegion* region = RegionAt(R.U16(0));
        // PAINTREGION fills with the brush currently selected, while FILLREGION names its brush in
        // word 1. A missing region or brush draws nothing.
        const TBrush* brush = R.Function == META_FILLREGION ? BrushAt(R.U16(1)) : dc.Brush.get();
        if (region != nullptr && brush != nullptr) p_.FillRegion(*region, true, *brush);
        break;
    }
    case META_FRAMEREGION: {
        const TRegion* region = RegionAt(R.U16(0));
        const TBrush* brush = BrushAt(R.U16(1));
        if (region != nullptr && brush != nullptr)
            p_.FrameRegion(*region, true, *brush, R.I16(3), R.I16(2));
        break;
    }
    case META_INVERTREGION:
        if (const TRegion* region = RegionAt(R.U16(0))) p_.InvertRegion(*region, true);
        break;
    case META_TEXTOUT:
        Text(R);
        break;
    case META_EXTTEXTOUT:
        ExtText(R);
        break;
    case META_PATBLT:
    case META_BITBLT:
    case META_DIBBITBLT:
    case META_STRETCHBLT:
    case META_DIBSTRETCHBLT:
    case META_STRETCHDIB:
    case META_SETDIBTODEV:
        Blit(R);
        break;
    default:
        // Viewport and mapping-mode records (the picture's placement is fixed by its
        // header), palettes changed in place, flood fills, escapes and unknown records.
        break;
    }
}

} // namespace

// Example: a placeable header with box 0,0 to 1440,720 and size 96 by 48 maps a 1440x720 window
// onto 96x48 pixels, 15 units per pixel. Without a placeable box, or with a zero-wide or zero-high
// one, the window origin stays 0,0 and window and viewport extents match, one unit per pixel.
TWmfPlacement WmfPlacement(const TMetafileHeader& Header) {
    TWmfPlacement placement;
    placement.ViewportExt = {static_cast<double>(Header.Width), static_cast<double>(Header.Height)};
    const double boxWidth = Header.BoxRight - Header.BoxLeft;
    const double boxHeight = Header.BoxBottom - Header.BoxTop;
    if (Header.Placeable && boxWidth != 0 && boxHeight != 0) {
        placement.WindowOrg = {static_cast<double>(Header.BoxLeft),
                               static_cast<double>(Header.BoxTop)};
        placement.WindowExt = {boxWidth, boxHeight};
    } else {
        placement.WindowExt = placement.ViewportExt;
    }
    return placement;
}

// The mapping is set before any record plays, so window records in the file change only the window
// side. Playback stops at META_EOF without playing it, or at the end of the data.
void PlayWmf(const uint8_t* Data, size_t Size, const TMetafileHeader& Header,
             const TWmfPlacement& Placement, TPainter& Painter) {
    Painter.SetMapMode(MM_ANISOTROPIC);
    Painter.SetViewportOrg(Placement.ViewportOrg);
    Painter.SetViewportExt(Placement.ViewportExt);
    Painter.SetWindowOrg(Placement.WindowOrg);
    Painter.SetWindowExt(Placement.WindowExt);
    TWmfPlayer player(Painter);
    TWmfRecordWalker walker(Data, Size, Header.RecordsOffset);
    TWmfRecord record;
    while (walker.Next(record)) {
        if (record.Function == META_EOF) break;
        player.Play(record);
    }
}
