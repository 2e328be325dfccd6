// Regions, clipping and path brackets.
#include "platform/imaging/metafile/painter.h"

#include <algorithm>
#include <cmath>

#include "platform/imaging/graphic_errors.h"
#include "platform/imaging/metafile/clip_region.h"
#include "platform/imaging/metafile/painter_state.h"

namespace {

// Beyond this many rectangles a clip region, or a region to frame, is refused: only damaged
// files build them. A combination that could come to more than MaxRegionWork is refused
// before it is made (the bound is loose, a few times what usual regions come to).
constexpr size_t MaxRegionRectangles = 200000;
constexpr size_t MaxRegionWork = 4 * MaxRegionRectangles;

constexpr const char* TooComplexClip = "Invalid metafile picture: a clip region is too complex";
constexpr const char* TooComplexFrame = "Invalid metafile picture: a framed region is too complex";

// Rects, or the picture refused with TooComplex when they are too many.
std::vector<cairo_rectangle_int_t> Bounded(std::vector<cairo_rectangle_int_t> Rects,
                                           const char* TooComplex) {
    // A vector of exactly MaxRegionRectangles passes. The count is checked on the finished list,
    // so every caller still pays for building it.
    if (Rects.size() > MaxRegionRectangles) throw EInvalidGraphic(TooComplex);
    return Rects;
}

// Regions combined, or the picture refused with TooComplex when the result has or could
// have too many rectangles.
std::vector<cairo_rectangle_int_t> Combined(const std::vector<cairo_rectangle_int_t>& A,
                                            const std::vector<cairo_rectangle_int_t>& B, int Mode,
                                            const char* TooComplex) {
    // CombinationBound is checked before CombineRegions runs, so an oversized combination is never
    // computed. Bounded still checks the real result, which can be smaller than the bound.
    if (CombinationBound(A, B) > MaxRegionWork) throw EInvalidGraphic(TooComplex);
    return Bounded(CombineRegions(A, B, Mode), TooComplex);
}

// The rectangles of a region in output pixels, under a mapping that does not turn them.
// Rectangles may overlap in damaged files: their union is meant.
std::vector<cairo_rectangle_int_t> PixelRects(const TRegion& Region, const cairo_matrix_t& M,
                                              const char* TooComplex) {
    std::vector<cairo_rectangle_int_t> rects;
    rects.reserve(Region.Rects.size());
    auto pixel = [](double Value) {
        // Each edge is rounded to the nearest pixel and held within ±Everywhere, so the int
        // conversions below stay in range even for huge or infinite coordinates.
        return std::clamp(std::round(Value), -1.0 * Everywhere, 1.0 * Everywhere);
    };
    for (const TRectD& r : Region.Rects) {
        // Two opposite corners are enough because the mapping does not turn. min and max undo
        // mirroring: with xx = -1, Left 2 and Right 5 map to -2 and -5, which gives x0 = -5 and a
        // width of 3.
        const TPointD a = Apply(M, {r.Left, r.Top}), b = Apply(M, {r.Right, r.Bottom});
        const double x0 = pixel(std::min(a.X, b.X)), x1 = pixel(std::max(a.X, b.X));
        const double y0 = pixel(std::min(a.Y, b.Y)), y1 = pixel(std::max(a.Y, b.Y));
        // Rectangles that round to no width or height are dropped; for example, 0.2 to 0.4 rounds
        // to 0 to 0.
        if (x1 > x0 && y1 > y0)
            rects.push_back({static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                             static_cast<int>(y1 - y0)});
    }
    // ORing with an empty region merges overlapping rectangles into their union and applies both
    // complexity checks.
    return Combined({}, rects, RGN_OR, TooComplex);
}

} // namespace

// ---- regions ----

TPath TPainter::RegionPath(const TRegion& Region, bool Logical) {
    TPath path;
    // Logical chooses the current logical-to-output matrix; otherwise region coordinates are in
    // reference units. Each rectangle becomes a closed four-corner figure, and a turning matrix
    // makes it a parallelogram.
    const cairo_matrix_t m = Logical ? Matrix() : s_->Setup.ReferenceToOutput;
    for (const TRectD& r : Region.Rects) {
        path.MoveTo(Apply(m, {r.Left, r.Top}));
        path.LineTo(Apply(m, {r.Right, r.Top}));
        path.LineTo(Apply(m, {r.Right, r.Bottom}));
        path.LineTo(Apply(m, {r.Left, r.Bottom}));
        path.Close();
    }
    return path;
}

void TPainter::FillRegion(const TRegion& Region, bool Logical, const TBrush& Brush) {
    // While a path bracket is open, region records are ignored rather than added to the bracket.
    if (s_->InPath) return;
    ApplyClip();
    // The winding rule fills overlapping rectangles as their union. Even-odd would leave holes
    // where two overlap.
    FillWith(RegionPath(Region, Logical), Brush, CAIRO_FILL_RULE_WINDING);
}

void TPainter::FrameRegion(const TRegion& Region, bool Logical, const TBrush& Brush, double Width,
                           double Height) {
    if (s_->InPath) return;
    ApplyClip();
    const int rop = dc_.Rop2;
    // The frame is always painted as a plain copy, whatever Rop2 the picture set. The old mode is
    // restored at the end.
    dc_.Rop2 = R2_COPYPEN;
    const cairo_matrix_t& logical = Matrix();
    const cairo_matrix_t m = Logical ? logical : s_->Setup.ReferenceToOutput;
    // Frame sizes are scaled by logical.xx and logical.yy, so the pixel path needs both the
    // logical mapping and the region's mapping to be unturned.
    if (AxisAligned(m) && AxisAligned(logical)) {
        // The frame's width and height are logical units; one that is not nothing covers a
        // pixel at least.
        auto pixels = [](double Size, double Scale) {
            // For example, Width 0.3 at xx 2 gives 0.6, which rounds to 1. Width 0.1 gives 0.2,
            // which rounds to 0 and is raised to 1. Only an exact 0 stays 0. fabs covers mirrored
            // scales.
            const double size = std::fabs(Size * Scale);
            return Size == 0
                       ? 0
                       : static_cast<int>(std::clamp(std::round(size), 1.0, 1.0 * Everywhere));
        };
        // RegionFrame is given MaxRegionWork as its limit and returns nothing when the frame would
        // exceed it.
        std::optional<std::vector<cairo_rectangle_int_t>> frame =
            RegionFrame(PixelRects(Region, m, TooComplexFrame), pixels(Width, logical.xx),
                        pixels(Height, logical.yy), MaxRegionWork);
        if (!frame) throw EInvalidGraphic(TooComplexFrame);
        TPath path;
        // Frame rectangles are already output pixels, and FillWith emits with an identity matrix,
        // so they go into the path unscaled.
        for (const cairo_rectangle_int_t& r : Bounded(std::move(*frame), TooComplexFrame)) {
            path.MoveTo({1.0 * r.x, 1.0 * r.y});
            path.LineTo({1.0 * r.x + r.width, 1.0 * r.y});
            path.LineTo({1.0 * r.x + r.width, 1.0 * r.y + r.height});
            path.LineTo({1.0 * r.x, 1.0 * r.y + r.height});
            path.Close();
        }
        FillWith(path, Brush, CAIRO_FILL_RULE_WINDING);
    } else {
        // A turned region has no pixel rectangles: the outline of every rectangle, as wide
        // as the frame.
        TPen pen;
        pen.Color = Brush.Color;
        pen.Style = PS_SOLID | PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER;
        // The pen width is in logical units and is scaled by StrokeWith. The larger frame size is
        // used, and flat ends with mitred joins keep the corners square.
        pen.Width = std::max(std::fabs(Width), std::fabs(Height));
        // The stroke is centred on each rectangle's outline, so half its width falls outside the
        // region.
        StrokeWith(RegionPath(Region, Logical), pen);
    }
    dc_.Rop2 = rop;
}

void TPainter::InvertRegion(const TRegion& Region, bool Logical) {
    if (s_->InPath) return;
    ApplyClip();
    const int rop = dc_.Rop2;
    // R2_NOT maps to truth-table code 5 in CombineWithRop2, which keeps the terms ~pen&~d and
    // pen&~d, that is ~d. Covered pixels are therefore inverted whatever the default brush's
    // colour.
    dc_.Rop2 = R2_NOT;
    TBrush brush;
    FillWith(RegionPath(Region, Logical), brush, CAIRO_FILL_RULE_WINDING);
    dc_.Rop2 = rop;
}

// ---- clipping ----

void TPainter::ApplyClipTo(cairo_t* Cr, const TClip* Clip, double Dx, double Dy) {
    // Resetting first makes the new clip replace the old one instead of intersecting it.
    cairo_reset_clip(Cr);
    if (Clip == nullptr) return;
    cairo_identity_matrix(Cr);
    // Clip geometry is in output pixels. Dx and Dy shift it onto a surface whose origin lies
    // elsewhere, as in the mask of CombineWithRop2.
    cairo_translate(Cr, Dx, Dy);
    if (Clip->HasRegion) {
        cairo_new_path(Cr);
        for (const cairo_rectangle_int_t& r : Clip->Region)
            cairo_rectangle(Cr, r.x, r.y, r.width, r.height);
        // All region rectangles form one path, so the winding rule clips to their union.
        cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(Cr);
    }
    // Each cairo_clip intersects with the clip so far, so every shape narrows the visible area
    // further.
    for (const TClip::TShape& shape : Clip->Shapes) {
        shape.Path.Emit(Cr);
        if (shape.Outside) {
            // The shape plus a rectangle covering Everything, filled even-odd, leaves visible only
            // what lies outside the shape.
            const cairo_rectangle_int_t all = Everything();
            cairo_rectangle(Cr, all.x, all.y, all.width, all.height);
            cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_EVEN_ODD);
        } else {
            cairo_set_fill_rule(Cr, shape.Rule);
        }
        cairo_clip(Cr);
    }
    cairo_identity_matrix(Cr);
}

void TPainter::ApplyClip() {
    // ChangeClip and OffsetClip install a fresh TClip rather than editing the one held. An
    // unchanged pointer therefore means the cairo clip is already current.
    if (s_->ClipApplied && s_->AppliedClip == dc_.Clip) return;
    ApplyClipTo(s_->Cr, dc_.Clip.get(), 0, 0);
    s_->AppliedClip = dc_.Clip;
    s_->ClipApplied = true;
}

void TPainter::ChangeClip(const TPath* Path, const TRegion* Region, bool Logical, int Mode,
                          cairo_fill_rule_t Rule) {
    // Modes outside RGN_AND to RGN_COPY are ignored.
    if (Mode < RGN_AND || Mode > RGN_COPY) return;
    if (Region == nullptr && Path == nullptr) {
        // With nothing to combine, only RGN_COPY acts, and it clears the clip so everything is
        // visible.
        if (Mode == RGN_COPY) dc_.Clip.reset();
        return;
    }
    const TClip* old = dc_.Clip.get();
    // The old clip is copied, not edited, because s_->AppliedClip may still point at it.
    auto clip = old != nullptr ? std::make_shared<TClip>(*old) : std::make_shared<TClip>();

    std::vector<cairo_rectangle_int_t> rects;
    TPath shapePath;
    bool asShape = Path != nullptr;
    if (Path != nullptr) shapePath = *Path;
    if (Region != nullptr) {
        const cairo_matrix_t m = Logical ? Matrix() : s_->Setup.ReferenceToOutput;
        // A turned mapping yields no pixel rectangles, so the region becomes a shape path clipped
        // with the winding rule.
        if (!AxisAligned(m)) {
            asShape = true;
            shapePath = RegionPath(*Region, Logical);
            Rule = CAIRO_FILL_RULE_WINDING;
        } else {
            rects = PixelRects(*Region, m, TooComplexClip);
        }
    }

    if (asShape) {
        TClip::TShape shape;
        shape.Path = std::move(shapePath);
        shape.Rule = Rule;
        switch (Mode) {
        case RGN_AND:
            clip->Shapes.push_back(std::move(shape));
            break;
        case RGN_DIFF:
            // RGN_DIFF keeps the old clip and adds the shape as an area to exclude.
            shape.Outside = true;
            clip->Shapes.push_back(std::move(shape));
            break;
        case RGN_OR:
            if (old == nullptr) return; // everything stays visible
            [[fallthrough]];
        default:
            // Unions and exclusive-ors of shapes are not kept exactly: the new shape
            // replaces the clip.
            clip = std::make_shared<TClip>();
            // Everything XOR a shape is the area outside it.
            if (Mode == RGN_XOR && old == nullptr) shape.Outside = true;
            clip->Shapes.push_back(std::move(shape));
            break;
        }
    } else {
        // RGN_COPY replaces the whole clip, shapes included, with the new rectangles.
        if (Mode == RGN_COPY) {
            clip = std::make_shared<TClip>();
            clip->HasRegion = true;
            clip->Region = std::move(rects);
        } else {
            if (Mode == RGN_OR && old == nullptr) return;
            // A clip without a region leaves all pixels visible in its region part. Against no
            // clip, RGN_DIFF therefore gives Everything minus the rectangles.
            const std::vector<cairo_rectangle_int_t> present =
                clip->HasRegion ? clip->Region : std::vector<cairo_rectangle_int_t>{Everything()};
            clip->Region = Combined(present, rects, Mode, TooComplexClip);
            clip->HasRegion = true;
            // Shapes that limited the old clip would wrongly cut a union or exclusive-or, so they
            // are dropped. AND and DIFF keep them, since intersecting again gives the same area.
            if (Mode == RGN_OR || Mode == RGN_XOR) clip->Shapes.clear();
        }
    }
    dc_.Clip = std::move(clip);
}

void TPainter::IntersectClipRect(TRectD Box) {
    TRegion region;
    // Normalized lets a box given with swapped corners still clip.
    region.Rects.push_back(Normalized(Box));
    ChangeClip(nullptr, &region, true, RGN_AND, CAIRO_FILL_RULE_WINDING);
}

void TPainter::ExcludeClipRect(TRectD Box) {
    TRegion region;
    region.Rects.push_back(Normalized(Box));
    ChangeClip(nullptr, &region, true, RGN_DIFF, CAIRO_FILL_RULE_WINDING);
}

void TPainter::SelectClipRegion(const TRegion* Region, bool Logical, int Mode) {
    ChangeClip(nullptr, Region, Logical, Mode, CAIRO_FILL_RULE_WINDING);
}

void TPainter::OffsetClip(TPointD Delta) {
    // Without a clip everything is visible, so there is nothing to move.
    if (!dc_.Clip) return;
    const cairo_matrix_t& m = Matrix();
    double dx = Delta.X, dy = Delta.Y;
    // transform_distance applies scale and shear but no translation, turning a logical offset into
    // an output distance.
    cairo_matrix_transform_distance(&m, &dx, &dy);
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    auto clip = std::make_shared<TClip>(*dc_.Clip);
    // Region rectangles move by whole pixels; shapes move by the exact distance.
    const int ix =
        static_cast<int>(std::clamp(std::round(dx), -1.0 * Everywhere, 1.0 * Everywhere));
    const int iy =
        static_cast<int>(std::clamp(std::round(dy), -1.0 * Everywhere, 1.0 * Everywhere));
    for (cairo_rectangle_int_t& r : clip->Region) {
        // Positions are held within twice Everywhere, so repeated offsets keep them bounded.
        r.x = std::clamp(r.x + ix, -2 * Everywhere, 2 * Everywhere);
        r.y = std::clamp(r.y + iy, -2 * Everywhere, 2 * Everywhere);
    }
    for (TClip::TShape& shape : clip->Shapes)
        shape.Path.Translate(dx, dy);
    dc_.Clip = std::move(clip);
}

void TPainter::SelectClipPath(int Mode) {
    s_->InPath = false;
    // The bracket is reset after the move so it is known to be empty. The path is already in
    // output coordinates, so Logical does not matter.
    TPath path = std::move(s_->Bracket);
    s_->Bracket = TPath();
    ChangeClip(&path, nullptr, false, Mode, FillRule());
}

// ---- path brackets ----

void TPainter::BeginPath() {
    // Starting a bracket discards anything collected before.
    s_->Bracket = TPath();
    s_->InPath = true;
    // With no open figure, the next "To" record starts from the current position (see
    // BeginFromPosition).
    s_->FigureOpen = false;
}

void TPainter::EndPath() {
    // The collected path is kept for a later FillPath, StrokePath or SelectClipPath; drawing
    // records stop adding to it.
    s_->InPath = false;
}

void TPainter::CloseFigure() {
    // Only a bracket with content can have a figure to close.
    if (s_->InPath && !s_->Bracket.Empty()) {
        s_->Bracket.Close();
        s_->FigureOpen = false;
    }
}

void TPainter::AbortPath() {
    s_->Bracket = TPath();
    s_->InPath = false;
}

void TPainter::FillPath() {
    s_->InPath = false;
    // The bracket is consumed even when no brush is selected.
    const TPath path = std::move(s_->Bracket);
    s_->Bracket = TPath();
    ApplyClip();
    if (dc_.Brush) FillWith(path, *dc_.Brush, FillRule());
}

void TPainter::StrokePath() {
    s_->InPath = false;
    const TPath path = std::move(s_->Bracket);
    s_->Bracket = TPath();
    ApplyClip();
    if (dc_.Pen) StrokeWith(path, *dc_.Pen);
}

void TPainter::StrokeAndFillPath() {
    s_->InPath = false;
    TPath path = std::move(s_->Bracket);
    s_->Bracket = TPath();
    ApplyClip();
    // The fill goes first so the outline is drawn on top of it.
    if (dc_.Brush) FillWith(path, *dc_.Brush, FillRule());
    if (dc_.Pen) StrokeWith(path, *dc_.Pen);
}

void TPainter::FlattenPath() {}

void TPainter::WidenPath() {}
