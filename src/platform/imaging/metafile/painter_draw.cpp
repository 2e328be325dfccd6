// Pens, brushes and figures: what the drawing records draw.
#include "platform/imaging/metafile/painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/imaging/metafile/gradient_triangle.h"
#include "platform/imaging/metafile/painter_state.h"

// ---- pens, brushes and drawing ----

double TPainter::DevicePenWidth(const TPen& Pen) {
    // A zero or negative width is a one-pixel pen, PixelScale output units wide.
    if (Pen.Width <= 0) return s_->Setup.PixelScale;
    const cairo_matrix_t& m = Matrix();
    // This is the output length of one logical x unit; xx = 3 and yx = 4 give 5.
    const double scale = std::hypot(m.xx, m.yx);
    // Round ends of a pen far wider than the picture would take cairo ever more corners
    // for no visible difference: such pens are as wide as twice the picture's diagonal.
    const double widest = s_->SurfaceWidth > 0 ? 2 * std::hypot(s_->SurfaceWidth, s_->SurfaceHeight)
                                               : 2.0 * Everywhere;
    // Pens never get thinner than one output unit.
    return std::clamp(Pen.Width * scale, 1.0, widest);
}

namespace {

// Dashes a stroke may be cut into at most: cairo walks every one of them, also those far
// outside the picture, so longer strokes are drawn solid.
constexpr double MaxDashes = 200000;

// Sets the width, cap, join, miter limit and dashes on Cr for the path already emitted. StrokeWith
// calls it again after a solid background pass has cleared the dashes.
void SetStrokeStyle(cairo_t* Cr, const TPen& Pen, double Width, double PixelScale,
                    double LogicalScale, double MiterLimit, double PathLength) {
    cairo_set_line_width(Cr, Width);
    const uint32_t style = Pen.LineStyle();
    const bool dashed = style >= PS_DASH && style <= PS_DASHDOTDOT;
    // Thin means at most one and a half device pixels.
    const bool thin = Width <= 1.5 * PixelScale;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND;
    switch (Pen.Style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE:
        cap = CAIRO_LINE_CAP_SQUARE;
        break;
    case PS_ENDCAP_FLAT:
        cap = CAIRO_LINE_CAP_BUTT;
        break;
    default:
        break;
    }
    // Butt caps keep short dashes and the one-pixel dots of PS_ALTERNATE at their length.
    if (thin || style == PS_ALTERNATE) cap = CAIRO_LINE_CAP_BUTT;
    cairo_set_line_cap(Cr, cap);
    cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND;
    switch (Pen.Style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL:
        join = CAIRO_LINE_JOIN_BEVEL;
        break;
    case PS_JOIN_MITER:
        join = CAIRO_LINE_JOIN_MITER;
        break;
    default:
        break;
    }
    if (thin) join = CAIRO_LINE_JOIN_MITER;
    cairo_set_line_join(Cr, join);
    // The miter limit is held between 1 and 100 whatever the picture asks.
    cairo_set_miter_limit(Cr, std::clamp(MiterLimit, 1.0, 100.0));

    std::vector<double> dashes;
    if (dashed) {
        static const double Pixels[4][6] = {{18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
        static const double Widths[4][6] = {{3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
        static const int Counts[4] = {2, 2, 4, 6};
        // The dashed styles are contiguous, so style minus one indexes the tables.
        const int k = static_cast<int>(style) - 1;
        for (int i = 0; i < Counts[k]; ++i)
            dashes.push_back(thin ? Pixels[k][i] * PixelScale : Widths[k][i] * Width);
    } else if (style == PS_ALTERNATE) {
        dashes = {PixelScale, PixelScale};
    } else if (style == PS_USERSTYLE && !Pen.Dashes.empty()) {
        double total = 0;
        for (double d : Pen.Dashes) {
            // Geometric pens measure user dashes in logical units and others in pixels. fabs
            // counts negative entries by their size.
            const double length = std::fabs(d) * (Pen.Geometric() ? LogicalScale : PixelScale);
            dashes.push_back(length);
            total += length;
        }
        // Dashes finer than a pixel cannot be seen and would only take time: solid.
        if (!(total >= 1)) dashes.clear();
    }
    double period = 0;
    for (double d : dashes)
        period += d;
    // A path 1e7 long with a period of 24 would need about 416667 dashes, more than MaxDashes, so
    // it is drawn solid. A NaN ratio also goes solid.
    if (!dashes.empty() && !(PathLength / period <= MaxDashes)) dashes.clear();
    // An empty list turns dashing off.
    cairo_set_dash(Cr, dashes.data(), static_cast<int>(dashes.size()), 0);
}

} // namespace

void TPainter::StrokeWith(const TPath& Path, const TPen& Pen) {
    if (Pen.LineStyle() == PS_NULL || Path.Empty()) return;
    const int rop = dc_.Rop2;
    // R2_NOP leaves the picture untouched.
    if (rop == R2_NOP) return;
    cairo_t* cr = s_->Cr;
    const double width = DevicePenWidth(Pen);
    const cairo_matrix_t& m = Matrix();
    const double logicalScale = std::hypot(m.xx, m.yx);
    TColor color = Pen.Color;
    // These modes reduce to a fixed colour. R2_NOTCOPYPEN inverts the 24-bit RGB, so white becomes
    // black.
    if (rop == R2_BLACK) color = clBlack;
    if (rop == R2_WHITE) color = clWhite;
    if (rop == R2_NOTCOPYPEN) color = ~color & 0xFFFFFF;
    // The path and the width are in output units, so the path is emitted under an identity matrix.
    cairo_identity_matrix(cr);
    Path.Emit(cr);
    const double length = Path.Length();
    SetStrokeStyle(cr, Pen, width, s_->Setup.PixelScale, logicalScale, dc_.MiterLimit, length);
    const uint32_t style = Pen.LineStyle();
    // Other modes depend on the pixels already there. CombineWithRop2 writes them itself; when it
    // declines, the stroke is drawn plainly in the colour.
    if (rop != R2_COPYPEN && rop != R2_BLACK && rop != R2_WHITE && rop != R2_NOTCOPYPEN &&
        CombineWithRop2(Path, true, color, CAIRO_FILL_RULE_WINDING)) {
        cairo_new_path(cr);
        return;
    }
    // For opaque backgrounds a solid stroke in the background colour goes down first, and the
    // dashes are then restored for the pen's own stroke.
    if (style >= PS_DASH && style <= PS_DASHDOTDOT && dc_.BkMode == OPAQUE) {
        // Gaps of styled lines show the background colour.
        cairo_set_dash(cr, nullptr, 0, 0);
        SetSourceColor(cr, dc_.BkColor);
        cairo_stroke_preserve(cr);
        SetStrokeStyle(cr, Pen, width, s_->Setup.PixelScale, logicalScale, dc_.MiterLimit, length);
    }
    // A pen's brush is used only for plain copies; other modes paint its colour.
    if (Pen.Brush && rop == R2_COPYPEN) {
        // A geometric pen painted with a hatch or a pattern.
        const TBrush& brush = *Pen.Brush;
        if (brush.Style == BS_HATCHED && brush.Hatch <= HS_DIAGCROSS && dc_.BkMode == OPAQUE) {
            SetSourceColor(cr, dc_.BkColor);
            cairo_stroke_preserve(cr);
        }
        SetBrushSource(cr, brush);
    } else {
        SetSourceColor(cr, color);
    }
    cairo_stroke(cr);
    // Setting a plain source drops the reference to any tile pattern left on Cr.
    cairo_set_source_rgb(cr, 0, 0, 0);
}

void TPainter::FillWith(const TPath& Path, const TBrush& Brush, cairo_fill_rule_t Rule) {
    if (Brush.Style == BS_NULL || Path.Empty()) return;
    const int rop = dc_.Rop2;
    if (rop == R2_NOP) return;
    cairo_t* cr = s_->Cr;
    cairo_identity_matrix(cr);
    Path.Emit(cr);
    cairo_set_fill_rule(cr, Rule);
    // Every mode other than a plain copy ends here with the path cleared, whether it was filled or
    // combined.
    if (rop != R2_COPYPEN) {
        TColor color = Brush.Color;
        if (rop == R2_BLACK) color = clBlack;
        if (rop == R2_WHITE) color = clWhite;
        if (rop == R2_NOTCOPYPEN) color = ~color & 0xFFFFFF;
        if (rop == R2_BLACK || rop == R2_WHITE || rop == R2_NOTCOPYPEN ||
            !CombineWithRop2(Path, false, color, Rule)) {
            SetSourceColor(cr, color);
            cairo_fill(cr);
        }
        cairo_new_path(cr);
        return;
    }
    // Hatch tiles are transparent between their lines, so an opaque background is filled under
    // them first.
    if (Brush.Style == BS_HATCHED && Brush.Hatch <= HS_DIAGCROSS && dc_.BkMode == OPAQUE) {
        SetSourceColor(cr, dc_.BkColor);
        cairo_fill_preserve(cr);
    }
    SetBrushSource(cr, Brush);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
}

namespace {

// Makes Tile (whose pixels have just been written) Cr's source, repeated, each of its pixels
// Scale output pixels wide; the source keeps the only reference to the tile.
void SetTileSource(cairo_t* Cr, cairo_surface_t* Tile, double Scale) {
    // After direct writes cairo must be told the pixels changed. The pattern holds its own
    // references, so the tile and the pattern are released here without ending them.
    cairo_surface_mark_dirty(Tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(Tile);
    cairo_surface_destroy(Tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    // The pattern matrix maps output to tile space. At Scale 2, the 8-pixel tile repeats every 16
    // output pixels.
    cairo_matrix_init_scale(&m, 1 / Scale, 1 / Scale);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(Cr, pattern);
    cairo_pattern_destroy(pattern);
}

} // namespace

void TPainter::SetBrushSource(cairo_t* Cr, const TBrush& Brush) {
    const double scale = s_->Setup.PixelScale;
    if (Brush.Style == BS_HATCHED && Brush.Hatch <= HS_DIAGCROSS) {
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        // Flushing before writing makes the pixel data current.
        cairo_surface_flush(tile);
        uint32_t* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(tile));
        // The stride is in bytes; dividing by 4 gives pixels per row.
        const int stride = cairo_image_surface_get_stride(tile) / 4;
        // Hatch pixels are opaque ink; the others are written as 0, fully transparent.
        const uint32_t ink = 0xFF000000u | SurfacePixel(Brush.Color);
        if (data != nullptr) {
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    bool on = false;
                    switch (Brush.Hatch) {
                    case HS_HORIZONTAL:
                        on = y == 7;
                        break;
                    case HS_VERTICAL:
                        on = x == 7;
                        break;
                    case HS_FDIAGONAL:
                        on = x == y;
                        break;
                    case HS_BDIAGONAL:
                        on = x == 7 - y;
                        break;
                    case HS_CROSS:
                        on = y == 7 || x == 7;
                        break;
                    default:
                        // The remaining hatch draws both diagonals.
                        on = x == y || x == 7 - y;
                        break;
                    }
                    data[y * stride + x] = on ? ink : 0;
                }
        }
        SetTileSource(Cr, tile, scale);
        return;
    }
    const bool patterned = Brush.Style == BS_PATTERN || Brush.Style == BS_DIBPATTERN ||
                           Brush.Style == BS_DIBPATTERNPT || Brush.Style == BS_PATTERN8X8 ||
                           Brush.Style == BS_DIBPATTERN8X8 || Brush.Style == BS_MONOPATTERN;
    // Patterned brushes without a usable image fall through to a solid colour.
    if (patterned && Brush.Pattern && Brush.Pattern->Width > 0 && Brush.Pattern->Height > 0) {
        const TMetafileImage& image = *Brush.Pattern;
        cairo_surface_t* tile =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.Width, image.Height);
        cairo_surface_flush(tile);
        uint8_t* data = cairo_image_surface_get_data(tile);
        const int stride = cairo_image_surface_get_stride(tile);
        if (data != nullptr) {
            const uint32_t fore = 0xFF000000u | SurfacePixel(dc_.TextColor);
            const uint32_t back = 0xFF000000u | SurfacePixel(dc_.BkColor);
            for (int y = 0; y < image.Height; ++y) {
                uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
                // Pattern pixels are stored row after row, Width to a row, while the surface rows
                // are stride bytes apart.
                const uint32_t* from = image.Pixels.data() + static_cast<size_t>(y) * image.Width;
                for (int x = 0; x < image.Width; ++x)
                    row[x] = image.Monochrome ? ((from[x] & 0xFFFFFF) != 0 ? back : fore) : from[x];
            }
        }
        SetTileSource(Cr, tile, scale);
        return;
    }
    // These hatch values are solid fills in the device's text or background colour instead of the
    // brush's.
    TColor color = Brush.Color;
    if (Brush.Style == BS_HATCHED &&
        (Brush.Hatch == HS_SOLIDTEXTCLR || Brush.Hatch == HS_DITHEREDTEXTCLR))
        color = dc_.TextColor;
    if (Brush.Style == BS_HATCHED &&
        (Brush.Hatch == HS_SOLIDBKCLR || Brush.Hatch == HS_DITHEREDBKCLR))
        color = dc_.BkColor;
    SetSourceColor(Cr, color);
}

bool TPainter::CombineWithRop2(const TPath& Path, bool Stroke, TColor Color,
                               cairo_fill_rule_t Rule) {
    // Returning false while measuring or without a sized surface makes the caller draw plainly.
    if (s_->Measuring || s_->SurfaceWidth <= 0) return false;
    cairo_t* cr = s_->Cr;
    // Cr holds the path and the stroke style already.
    double x0, y0, x1, y1;
    // The extents are in device space because Cr's matrix is the identity here.
    if (Stroke)
        cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
    else
        cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    const double width = s_->SurfaceWidth, height = s_->SurfaceHeight;
    // The drawn area is intersected with the clip and the surface, then rounded outward. For
    // example, extents 10.4 to 20.2 with a clip of 0 to 15 give columns 10 to 15.
    const int ix0 = static_cast<int>(std::floor(std::clamp(std::max(x0, cx0), 0.0, width)));
    const int iy0 = static_cast<int>(std::floor(std::clamp(std::max(y0, cy0), 0.0, height)));
    const int ix1 = static_cast<int>(std::ceil(std::clamp(std::min(x1, cx1), 0.0, width)));
    const int iy1 = static_cast<int>(std::ceil(std::clamp(std::min(y1, cy1), 0.0, height)));
    // Nothing falls on the surface, yet the figure counts as done, so the caller draws nothing
    // more.
    if (ix0 >= ix1 || iy0 >= iy1) return true;
    const int w = ix1 - ix0, h = iy1 - iy0;

    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* m = cairo_create(mask);
    // The clip and path are shifted by the same amounts, so mask pixel (0, 0) is surface pixel
    // (ix0, iy0).
    ApplyClipTo(m, dc_.Clip.get(), -ix0, -iy0);
    cairo_identity_matrix(m);
    cairo_translate(m, -ix0, -iy0);
    Path.Emit(m);
    cairo_set_source_rgb(m, 0, 0, 0);
    if (Stroke) {
        // The mask is stroked with Cr's width, cap, join and dashes so it covers what cairo would
        // paint.
        cairo_set_line_width(m, cairo_get_line_width(cr));
        cairo_set_line_cap(m, cairo_get_line_cap(cr));
        cairo_set_line_join(m, cairo_get_line_join(cr));
        const int count = cairo_get_dash_count(cr);
        std::vector<double> dashes(static_cast<size_t>(count));
        double offset = 0;
        if (count > 0) cairo_get_dash(cr, dashes.data(), &offset);
        cairo_set_dash(m, dashes.data(), count, offset);
        cairo_stroke(m);
    } else {
        cairo_set_fill_rule(m, Rule);
        cairo_fill(m);
    }
    cairo_destroy(m);
    cairo_surface_flush(mask);
    // Both surfaces are flushed before their bytes are read and written directly.
    cairo_surface_flush(s_->Surface);
    const uint8_t* coverage = cairo_image_surface_get_data(mask);
    uint8_t* target = cairo_image_surface_get_data(s_->Surface);
    if (coverage != nullptr && target != nullptr) {
        const int maskStride = cairo_image_surface_get_stride(mask);
        const int stride = cairo_image_surface_get_stride(s_->Surface);
        const uint32_t pen = SurfacePixel(Color);
        // Rop2 minus one is a 4-bit truth table applied per bit: bit 0 for pen 0 and destination
        // 0, bit 1 for pen 0 and destination 1, bit 2 for pen 1 and destination 0, bit 3 for both
        // 1. R2_XORPEN gives 6, that is pen XOR destination.
        const unsigned code = static_cast<unsigned>(dc_.Rop2 - 1);
        for (int y = 0; y < h; ++y) {
            const uint8_t* c = coverage + static_cast<size_t>(y) * maskStride;
            uint32_t* row =
                reinterpret_cast<uint32_t*>(target + static_cast<size_t>(y + iy0) * stride) + ix0;
            for (int x = 0; x < w; ++x) {
                // Pixels less than half covered are left alone, so combined figures have hard
                // edges.
                if (c[x] < 128) continue;
                const uint32_t d = row[x];
                uint32_t r = 0;
                if (code & 1) r |= ~pen & ~d;
                if (code & 2) r |= ~pen & d;
                if (code & 4) r |= pen & ~d;
                if (code & 8) r |= pen & d;
                // The destination's alpha is kept; only RGB is combined.
                row[x] = (d & 0xFF000000u) | (r & 0xFFFFFF);
            }
        }
    }
    cairo_surface_destroy(mask);
    // Cairo must learn that the area was changed behind its back.
    cairo_surface_mark_dirty_rectangle(s_->Surface, ix0, iy0, w, h);
    return true;
}

void TPainter::Draw(const TPath& Path, bool Fill, bool Stroke, bool Closed) {
    if (Path.Empty()) return;
    // Inside a bracket the figure is collected, and FigureOpen tells later "To" records whether
    // they continue it.
    if (s_->InPath) {
        s_->Bracket.Append(Path);
        s_->FigureOpen = !Closed;
        return;
    }
    ApplyClip();
    if (Fill && dc_.Brush) FillWith(Path, *dc_.Brush, FillRule());
    if (Stroke && dc_.Pen) StrokeWith(Path, *dc_.Pen);
}

// ---- figures ----

void TPainter::MoveTo(TPointD P) {
    // The current position always moves; inside a bracket it also starts a new figure.
    dc_.Position = P;
    if (s_->InPath) {
        s_->Bracket.MoveTo(PathPoint(P));
        s_->FigureOpen = true;
    }
}

void TPainter::LineTo(TPointD P) {
    PolylineTo(&P, 1);
}

void TPainter::AppendFigure(TPath& Path, const TPointD* Points, size_t Count, bool Close) {
    // Points[0] must exist: every caller passes at least two points.
    Path.MoveTo(PathPoint(Points[0]));
    for (size_t i = 1; i < Count; ++i)
        Path.LineTo(PathPoint(Points[i]));
    if (Close) Path.Close();
}

void TPainter::AppendFigures(TPath& Path, const TPointD* Points, const uint32_t* Counts,
                             size_t Figures, bool Close) {
    size_t at = 0;
    for (size_t k = 0; k < Figures; ++k) {
        const size_t count = Counts[k];
        // Figures of fewer than two points are skipped but still use up their points.
        if (count >= 2) AppendFigure(Path, Points + at, count, Close);
        at += count;
    }
}

void TPainter::Polyline(const TPointD* Points, size_t Count) {
    if (Count < 2) return;
    TPath path;
    AppendFigure(path, Points, Count, false);
    Draw(path, false, true, false);
}

TPath TPainter::BeginFromPosition() {
    TPath path;
    // Inside a bracket with an open figure, the segments continue that figure instead of starting
    // at the current position.
    if (!s_->InPath || !s_->FigureOpen) path.MoveTo(PathPoint(dc_.Position));
    return path;
}

void TPainter::EndFromPosition(const TPath& Path) {
    if (s_->InPath && s_->FigureOpen)
        s_->Bracket.Append(Path);
    else
        Draw(Path, false, true, false);
}

void TPainter::PolylineTo(const TPointD* Points, size_t Count) {
    if (Count == 0) return;
    TPath path = BeginFromPosition();
    for (size_t i = 0; i < Count; ++i)
        path.LineTo(PathPoint(Points[i]));
    EndFromPosition(path);
    // The current position ends at the last point given.
    dc_.Position = Points[Count - 1];
}

void TPainter::PolyBezier(const TPointD* Points, size_t Count) {
    if (Count < 4) return;
    TPath path;
    path.MoveTo(PathPoint(Points[0]));
    // Points after the start go in threes; extra points are ignored. With Count 6, points 1 to 3
    // make one curve and 4 and 5 are unused.
    for (size_t i = 1; i + 2 < Count; i += 3)
        path.CurveTo(PathPoint(Points[i]), PathPoint(Points[i + 1]), PathPoint(Points[i + 2]));
    Draw(path, false, true, false);
}

void TPainter::PolyBezierTo(const TPointD* Points, size_t Count) {
    if (Count < 3) return;
    TPath path = BeginFromPosition();
    size_t i = 0;
    for (; i + 2 < Count; i += 3)
        path.CurveTo(PathPoint(Points[i]), PathPoint(Points[i + 1]), PathPoint(Points[i + 2]));
    EndFromPosition(path);
    // i stops just past the last full group. With Count 7, i ends at 6 and the position is
    // Points[5]. Count of 3 or more guarantees i is at least 3.
    dc_.Position = Points[i - 1];
}

void TPainter::Polygon(const TPointD* Points, size_t Count) {
    if (Count < 2) return;
    TPath path;
    AppendFigure(path, Points, Count, true);
    Draw(path, true, true, true);
}

void TPainter::PolyPolygon(const TPointD* Points, const uint32_t* Counts, size_t Polygons) {
    TPath path;
    AppendFigures(path, Points, Counts, Polygons, true);
    Draw(path, true, true, true);
}

void TPainter::PolyPolyline(const TPointD* Points, const uint32_t* Counts, size_t Lines) {
    TPath path;
    AppendFigures(path, Points, Counts, Lines, false);
    Draw(path, false, true, false);
}

void TPainter::PolyDraw(const TPointD* Points, const uint8_t* Types, size_t Count) {
    constexpr uint8_t PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6;
    TPath path;
    // The path starts at the current position, so a leading line or curve continues from there.
    path.MoveTo(PathPoint(dc_.Position));
    TPointD start = dc_.Position;
    for (size_t i = 0; i < Count; ++i) {
        // The close flag is stripped to read the kind, then checked on the point just used.
        const uint8_t type = Types[i] & ~PT_CLOSEFIGURE;
        if (type == PT_MOVETO) {
            path.MoveTo(PathPoint(Points[i]));
            start = Points[i];
            dc_.Position = Points[i];
        } else if (type == PT_LINETO) {
            path.LineTo(PathPoint(Points[i]));
            dc_.Position = Points[i];
        } else if (type == PT_BEZIERTO && i + 2 < Count) {
            path.CurveTo(PathPoint(Points[i]), PathPoint(Points[i + 1]), PathPoint(Points[i + 2]));
            dc_.Position = Points[i + 2];
            i += 2;
        } else {
            continue;
        }
        // After a curve, i is its end point, so that point's close flag decides.
        if (Types[i] & PT_CLOSEFIGURE) {
            path.Close();
            // Closing a figure returns the current position to its start.
            dc_.Position = start;
        }
    }
    Draw(path, false, true, false);
}

void TPainter::Rectangle(TRectD Box) {
    Box = Normalized(Box);
    // Inside-frame pens keep their stroke within the box by shrinking it by half the width. At
    // width 4, a box from 0 to 100 becomes 2 to 98.
    if (dc_.Pen && dc_.Pen->LineStyle() == PS_INSIDEFRAME && dc_.Pen->Width > 1) {
        const double half = dc_.Pen->Width / 2;
        Box = {Box.Left + half, Box.Top + half, Box.Right - half, Box.Bottom - half};
    }
    TPath path;
    path.MoveTo(PathPoint({Box.Left, Box.Top}));
    path.LineTo(PathPoint({Box.Right, Box.Top}));
    path.LineTo(PathPoint({Box.Right, Box.Bottom}));
    path.LineTo(PathPoint({Box.Left, Box.Bottom}));
    path.Close();
    Draw(path, true, true, true);
}

void TPainter::AppendArc(TPath& Path, TPointD Center, double Rx, double Ry, double Start,
                         double Sweep, bool Connect) {
    auto at = [&](double a) {
        return TPointD{Center.X + Rx * std::cos(a), Center.Y + Ry * std::sin(a)};
    };
    const TPointD first = PathPoint(at(Start));
    // With Connect, a straight segment joins the path's end to the arc's start.
    if (Connect && !Path.Empty())
        Path.LineTo(first);
    else
        Path.MoveTo(first);
    // Pieces never exceed a quarter turn: a full turn gives 4. The 1e-9 keeps an exact multiple of
    // π/2 from gaining an extra piece, and a zero sweep still makes one piece.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(Sweep) / (Pi / 2) - 1e-9)));
    const double step = Sweep / pieces;
    // The handle length for a cubic Bézier arc of angle step is 4/3·tan(step/4), about 0.552 for a
    // quarter turn.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = Start;
    for (int i = 0; i < pieces; ++i, a += step) {
        const double b = a + step;
        const TPointD p0 = at(a), p3 = at(b);
        // Handles run along the ellipse's tangent at each end of the piece.
        const TPointD p1{p0.X - k * Rx * std::sin(a), p0.Y + k * Ry * std::cos(a)};
        const TPointD p2{p3.X + k * Rx * std::sin(b), p3.Y - k * Ry * std::cos(b)};
        Path.CurveTo(PathPoint(p1), PathPoint(p2), PathPoint(p3));
    }
}

void TPainter::AppendEllipse(TPath& Path, TRectD Box) {
    const TPointD center{(Box.Left + Box.Right) / 2, (Box.Top + Box.Bottom) / 2};
    AppendArc(Path, center, (Box.Right - Box.Left) / 2, (Box.Bottom - Box.Top) / 2, 0, 2 * Pi,
              false);
    Path.Close();
}

void TPainter::Ellipse(TRectD Box) {
    Box = Normalized(Box);
    if (dc_.Pen && dc_.Pen->LineStyle() == PS_INSIDEFRAME && dc_.Pen->Width > 1) {
        const double half = dc_.Pen->Width / 2;
        Box = {Box.Left + half, Box.Top + half, Box.Right - half, Box.Bottom - half};
    }
    TPath path;
    AppendEllipse(path, Box);
    Draw(path, true, true, true);
}

void TPainter::RoundRect(TRectD Box, double CornerWidth, double CornerHeight) {
    Box = Normalized(Box);
    // Corner radii are half the corner sizes but never more than half the box.
    const double rx = std::min(std::fabs(CornerWidth) / 2, (Box.Right - Box.Left) / 2);
    const double ry = std::min(std::fabs(CornerHeight) / 2, (Box.Bottom - Box.Top) / 2);
    // Without rounding, a plain rectangle is drawn.
    if (rx <= 0 || ry <= 0) {
        Rectangle(Box);
        return;
    }
    TPath path;
    // The four corners are joined in order of increasing angle, from top right round through
    // bottom right, bottom left and top left. Connect draws the straight sides between them.
    AppendArc(path, {Box.Right - rx, Box.Top + ry}, rx, ry, -Pi / 2, Pi / 2, false);
    AppendArc(path, {Box.Right - rx, Box.Bottom - ry}, rx, ry, 0, Pi / 2, true);
    AppendArc(path, {Box.Left + rx, Box.Bottom - ry}, rx, ry, Pi / 2, Pi / 2, true);
    AppendArc(path, {Box.Left + rx, Box.Top + ry}, rx, ry, Pi, Pi / 2, true);
    path.Close();
    Draw(path, true, true, true);
}

void TPainter::Arc(TRectD Box, TPointD Start, TPointD End, TArcKind Kind) {
    Box = Normalized(Box);
    const TPointD center{(Box.Left + Box.Right) / 2, (Box.Top + Box.Bottom) / 2};
    const double rx = (Box.Right - Box.Left) / 2, ry = (Box.Bottom - Box.Top) / 2;
    if (rx <= 0 || ry <= 0) return;
    // Start and End only give directions from the centre; they need not lie on the ellipse.
    const double a0 = std::atan2((Start.Y - center.Y) / ry, (Start.X - center.X) / rx);
    const double a1 = std::atan2((End.Y - center.Y) / ry, (End.X - center.X) / rx);
    // Counter-clockwise as seen on the output: with y down in logical space that is
    // towards smaller angles, unless the mapping mirrors.
    const cairo_matrix_t& m = Matrix();
    // A negative determinant means the mapping mirrors.
    const bool mirrored = m.xx * m.yy - m.xy * m.yx < 0;
    bool decreasing = !mirrored;
    if (dc_.ArcDirection == AD_CLOCKWISE) decreasing = !decreasing;
    double sweep = a1 - a0;
    if (decreasing) {
        // The sweep is brought into (-2π, 0) or (0, 2π) according to direction.
        while (sweep >= 0)
            sweep -= 2 * Pi;
    } else {
        while (sweep <= 0)
            sweep += 2 * Pi;
    }
    // Equal angles draw the whole ellipse.
    if (std::fabs(a1 - a0) < 1e-12) sweep = decreasing ? -2 * Pi : 2 * Pi;

    if (Kind == ArcTo) {
        TPath path = BeginFromPosition();
        AppendArc(path, center, rx, ry, a0, sweep, true);
        EndFromPosition(path);
        // The current position ends where the arc ends.
        dc_.Position = {center.X + rx * std::cos(a0 + sweep), center.Y + ry * std::sin(a0 + sweep)};
        return;
    }
    TPath path;
    // A pie starts at the centre and Connect draws its first radius; closing draws the other. A
    // chord closes with a straight line.
    if (Kind == Pie) path.MoveTo(PathPoint(center));
    AppendArc(path, center, rx, ry, a0, sweep, Kind == Pie);
    if (Kind == ArcOnly) {
        Draw(path, false, true, false);
        return;
    }
    path.Close();
    Draw(path, true, true, true);
}

void TPainter::AngleArc(TPointD Center, double Radius, double StartDegrees, double SweepDegrees) {
    if (!std::isfinite(StartDegrees) || !std::isfinite(SweepDegrees) || Radius <= 0) return;
    // The sweep is held to ten turns. Angles are negated because degrees turn towards smaller
    // angles here.
    const double sweep = std::clamp(SweepDegrees, -3600.0, 3600.0) * Pi / 180;
    const double start = -std::fmod(StartDegrees, 360.0) * Pi / 180;
    TPath path = BeginFromPosition();
    AppendArc(path, Center, Radius, Radius, start, -sweep, true);
    EndFromPosition(path);
    dc_.Position = {Center.X + Radius * std::cos(start - sweep),
                    Center.Y + Radius * std::sin(start - sweep)};
}

void TPainter::SetPixel(TPointD P, TColor Color) {
    if (s_->InPath) return;
    ApplyClip();
    const TPointD o = ToOutput(P);
    cairo_t* cr = s_->Cr;
    cairo_identity_matrix(cr);
    const double size = s_->Setup.PixelScale;
    cairo_new_path(cr);
    // The pixel is a PixelScale square at the output pixel containing the point.
    cairo_rectangle(cr, std::floor(o.X), std::floor(o.Y), size, size);
    SetSourceColor(cr, Color);
    cairo_fill(cr);
}

void TPainter::GradientFillRect(const TGradientVertex& A, const TGradientVertex& B, bool Vertical) {
    if (s_->InPath) return;
    ApplyClip();
    cairo_t* cr = s_->Cr;
    // Rectangle and gradient points are logical, so the logical matrix is set before the path is
    // built.
    cairo_set_matrix(cr, &Matrix());
    cairo_pattern_t* pattern = Vertical ? cairo_pattern_create_linear(0, A.Y, 0, B.Y)
                                        : cairo_pattern_create_linear(A.X, 0, B.X, 0);
    cairo_pattern_add_color_stop_rgb(pattern, 0, A.Red, A.Green, A.Blue);
    cairo_pattern_add_color_stop_rgb(pattern, 1, B.Red, B.Green, B.Blue);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_new_path(cr);
    cairo_rectangle(cr, A.X, A.Y, B.X - A.X, B.Y - A.Y);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
    cairo_identity_matrix(cr);
}

void TPainter::GradientFillTriangle(const TGradientVertex& A, const TGradientVertex& B,
                                    const TGradientVertex& C) {
    if (s_->InPath) return;
    ApplyClip();
    const cairo_matrix_t& m = Matrix();
    TGradientVertex corners[3] = {A, B, C};
    for (TGradientVertex& corner : corners) {
        cairo_matrix_transform_point(&m, &corner.X, &corner.Y);
        // A corner that maps to a non-finite point draws nothing.
        if (!std::isfinite(corner.X) || !std::isfinite(corner.Y)) return;
    }
    std::vector<TGradientVertex> polygon(corners, corners + 3);
    // cairo shades a triangle in time that grows with its area in pixels, also the area off
    // the surface: one reaching far beyond the picture is cut to the part over it first.
    const double width = s_->SurfaceWidth, height = s_->SurfaceHeight;
    // Reach is at least 256 pixels.
    const double reach = std::max({width, height, 256.0});
    const auto beyondReach = [&](const TGradientVertex& V) {
        return V.X < -reach || V.X > width + reach || V.Y < -reach || V.Y > height + reach;
    };
    if (!s_->Measuring && width > 0 && std::any_of(corners, corners + 3, beyondReach))
        polygon = CutTriangle(corners, {-1, -1, width + 1, height + 1});
    if (polygon.empty()) return;

    cairo_t* cr = s_->Cr;
    cairo_identity_matrix(cr);
    cairo_pattern_t* pattern = cairo_pattern_create_mesh();
    // The polygon is split into a fan from its first vertex: a pentagon makes 3 patches, each with
    // its corners' colours.
    for (size_t i = 1; i + 1 < polygon.size(); ++i) {
        const TGradientVertex* patch[3] = {&polygon[0], &polygon[i], &polygon[i + 1]};
        cairo_mesh_pattern_begin_patch(pattern);
        cairo_mesh_pattern_move_to(pattern, patch[0]->X, patch[0]->Y);
        cairo_mesh_pattern_line_to(pattern, patch[1]->X, patch[1]->Y);
        cairo_mesh_pattern_line_to(pattern, patch[2]->X, patch[2]->Y);
        for (unsigned k = 0; k < 3; ++k)
            cairo_mesh_pattern_set_corner_color_rgb(pattern, k, patch[k]->Red, patch[k]->Green,
                                                    patch[k]->Blue);
        cairo_mesh_pattern_end_patch(pattern);
    }
    // The polygon outline is filled with the mesh as its source.
    cairo_new_path(cr);
    cairo_move_to(cr, polygon[0].X, polygon[0].Y);
    for (size_t i = 1; i < polygon.size(); ++i)
        cairo_line_to(cr, polygon[i].X, polygon[i].Y);
    cairo_close_path(cr);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}
