#pragma once

#include <cairo.h>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/imaging/metafile/device_context.h"
#include "platform/imaging/metafile/gdi_objects.h"

// A path in output pixels.
struct TPath {
    enum TOp : uint8_t { OpMove, OpLine, OpCurve, OpClose };
    std::vector<TOp> Ops;
    std::vector<TPointD> Points; // one for Move and Line, three for Curve, none for Close

    bool Empty() const { return Ops.empty(); }
    void MoveTo(TPointD P);
    void LineTo(TPointD P);
    void CurveTo(TPointD A, TPointD B, TPointD C);
    void Close();
    void Append(const TPath& Other);
    void Translate(double Dx, double Dy);
    // The length of the lines, and of the control polygons of the curves.
    double Length() const;
    // Replaces the path of Cr (in Cr's present user space) by this one.
    void Emit(cairo_t* Cr) const;
    // The path Cr holds now.
    static TPath FromCairo(cairo_t* Cr);
};

// Where the playback draws: the reference device of the records (in its pixels) mapped
// onto the output surface.
struct TOutputSetup {
    cairo_matrix_t ReferenceToOutput{1, 0, 0, 1, 0, 0};
    // Reference device pixels per millimetre, for the metric and English mapping modes.
    double PixelsPerMmX = 96 / 25.4;
    double PixelsPerMmY = 96 / 25.4;
    // Output pixels per device pixel: the width of a cosmetic pen and the size of one
    // pixel of a hatch or a pattern brush.
    double PixelScale = 1;
};

// An image blit: Dest is a rectangle in logical units (x, y, width, height: a negative
// width or height mirrors), Src a rectangle of Source in its pixels.
struct TBlit {
    enum TKind { RasterOp, AlphaBlend, Transparent };
    TKind Kind = RasterOp;
    double DestX = 0, DestY = 0, DestWidth = 0, DestHeight = 0;
    double SrcX = 0, SrcY = 0, SrcWidth = 0, SrcHeight = 0;
    uint32_t Rop = 0x00CC0020;                    // SRCCOPY
    std::shared_ptr<const TMetafileImage> Source; // null for pattern-only operations
    uint8_t ConstantAlpha = 255;                  // AlphaBlend
    bool SourceAlpha = false;                     // AlphaBlend: per-pixel alpha
    TColor TransparentColor = 0;                  // Transparent
};

// A blit of the destination's size (BitBlt) whose source rectangle reaches beyond its
// bitmap, where the system would copy undefined pixels, takes the whole bitmap onto the
// destination instead.
void FitSourceToImage(TBlit& Blit);

// One text output. Chars are Unicode code points; Advances, when not empty, hold the
// distance from each character to the next in logical units.
struct TTextRun {
    TPointD Reference;
    std::vector<uint32_t> Chars;
    std::vector<double> Advances;
    uint32_t Options = 0;
    bool HasRect = false;
    TRectD Rect;
};

// ExtTextOut options.
enum : uint32_t {
    ETO_OPAQUE = 0x0002,
    ETO_CLIPPED = 0x0004,
    ETO_GLYPH_INDEX = 0x0010,
    ETO_RTLREADING = 0x0080,
    ETO_PDY = 0x2000,
};

class TFontCatalog;

// Draws what the records of a metafile describe onto a cairo surface, keeping the
// drawing state (TDeviceContext) the records change. Geometry comes in logical units.
// Measuring playbacks (a recording surface) draw everything as plain fills and strokes,
// so that the surface's ink extents show where the picture draws.
class TPainter {
  public:
    TPainter(cairo_surface_t* Surface, const TOutputSetup& Setup, bool Measuring = false);
    ~TPainter();
    TPainter(const TPainter&) = delete;
    TPainter& operator=(const TPainter&) = delete;

    TDeviceContext& DC() { return dc_; }
    // CAIRO_STATUS_SUCCESS unless cairo failed (out of memory).
    cairo_status_t Status() const;

    // Mapping. Records that would make the mapping singular are ignored.
    void SetMapMode(int Mode);
    void SetWindowOrg(TPointD P);
    void SetWindowExt(TPointD Extent);
    void SetViewportOrg(TPointD P);
    void SetViewportExt(TPointD Extent);
    void ScaleWindowExt(double XNum, double XDenom, double YNum, double YDenom);
    void ScaleViewportExt(double XNum, double XDenom, double YNum, double YDenom);
    void SetWorldTransform(const TXForm& Transform);
    // Mode: 1 identity, 2 left-multiply, 3 right-multiply, 4 set.
    void ModifyWorldTransform(const TXForm& Transform, int Mode);
    TPointD ToOutput(TPointD Logical);
    const cairo_matrix_t& Matrix();

    // SaveDC keeps at most a fixed number of states; deeper saves are counted and their
    // restores only uncount them.
    void SaveDC();
    // Negative: that many levels back; positive: the state of that save (1 the first).
    // Restores past what was saved are ignored.
    void RestoreDC(int Which);

    // Figures.
    void MoveTo(TPointD P);
    void LineTo(TPointD P);
    void Polyline(const TPointD* Points, size_t Count);
    void PolylineTo(const TPointD* Points, size_t Count);
    void PolyBezier(const TPointD* Points, size_t Count);
    void PolyBezierTo(const TPointD* Points, size_t Count);
    void Polygon(const TPointD* Points, size_t Count);
    void PolyPolygon(const TPointD* Points, const uint32_t* Counts, size_t Polygons);
    void PolyPolyline(const TPointD* Points, const uint32_t* Counts, size_t Lines);
    void PolyDraw(const TPointD* Points, const uint8_t* Types, size_t Count);
    void Rectangle(TRectD Box);
    void RoundRect(TRectD Box, double CornerWidth, double CornerHeight);
    void Ellipse(TRectD Box);
    enum TArcKind { ArcOnly, Chord, Pie, ArcTo };
    void Arc(TRectD Box, TPointD Start, TPointD End, TArcKind Kind);
    void AngleArc(TPointD Center, double Radius, double StartDegrees, double SweepDegrees);
    void SetPixel(TPointD P, TColor Color);
    // A rectangle filled with the selected brush combined by a ternary raster operation.
    void PatBlt(TRectD Box, uint32_t Rop);
    void GradientFillRect(const TGradientVertex& A, const TGradientVertex& B, bool Vertical);
    void GradientFillTriangle(const TGradientVertex& A, const TGradientVertex& B,
                              const TGradientVertex& C);

    // Regions. Logical: the rectangles are in logical units (WMF) rather than reference
    // device pixels (EMF).
    void FillRegion(const TRegion& Region, bool Logical, const TBrush& Brush);
    void FrameRegion(const TRegion& Region, bool Logical, const TBrush& Brush, double Width,
                     double Height);
    void InvertRegion(const TRegion& Region, bool Logical);

    // Clipping.
    void IntersectClipRect(TRectD Box);
    void ExcludeClipRect(TRectD Box);
    // A null region with RGN_COPY removes the clip.
    void SelectClipRegion(const TRegion* Region, bool Logical, int Mode);
    void OffsetClip(TPointD Delta);
    void SelectClipPath(int Mode);

    // Path brackets.
    void BeginPath();
    void EndPath();
    void CloseFigure();
    void AbortPath();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void FlattenPath();
    void WidenPath();

    void TextOut(const TTextRun& Run);
    void Blit(const TBlit& Blit);

  private:
    struct TState;
    std::unique_ptr<TState> s_;
    TDeviceContext dc_;

    void MappingChanged();
    double DevicePenWidth(const TPen& Pen);
    void ApplyClip();
    void ApplyClipTo(cairo_t* Cr, const TClip* Clip, double Dx, double Dy);
    void ChangeClip(const TPath* Path, const TRegion* Region, bool Logical, int Mode,
                    cairo_fill_rule_t Rule);
    TPath RegionPath(const TRegion& Region, bool Logical);
    TPointD PathPoint(TPointD Logical);
    void Draw(const TPath& Path, bool Fill, bool Stroke, bool Closed);
    // The ...To records: a line from the current position, or, inside an open figure of a
    // path bracket, more of that figure. Begin gives the path to extend, End strokes it or
    // adds it to the bracket.
    TPath BeginFromPosition();
    void EndFromPosition(const TPath& Path);
    void FillWith(const TPath& Path, const TBrush& Brush, cairo_fill_rule_t Rule);
    void StrokeWith(const TPath& Path, const TPen& Pen);
    void SetBrushSource(cairo_t* Cr, const TBrush& Brush);
    bool CombineWithRop2(const TPath& Path, bool Stroke, TColor Color, cairo_fill_rule_t Rule);
    void BlitPixels(const TBlit& Blit);
    void AppendArc(TPath& Path, TPointD Center, double Rx, double Ry, double Start, double Sweep,
                   bool Connect);
    void AppendEllipse(TPath& Path, TRectD Box);
    // Count (at least 1) points joined by lines, closed when Close.
    void AppendFigure(TPath& Path, const TPointD* Points, size_t Count, bool Close);
    // Figures of Counts[k] points each, one after the other in Points; a figure of fewer
    // than two points is left out.
    void AppendFigures(TPath& Path, const TPointD* Points, const uint32_t* Counts, size_t Figures,
                       bool Close);
    cairo_fill_rule_t FillRule() const;
};
