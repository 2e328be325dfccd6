/*
 * Holds TPath, a list of drawing operations in output pixels, and the mapping and saved-state
 * parts of TPainter. TPath keeps Ops and Points in step: each op owns a fixed number of points, so
 * readers walk Points by op. Emit replays a TPath into cairo, and FromCairo reads cairo's path
 * back. The mapping setters only change dc_ and mark the cached matrix stale. Matrix() then
 * rebuilds it when next asked, from the map mode, window, viewport, world transform and
 * ReferenceToOutput. SaveDC and RestoreDC copy dc_ to and from a bounded stack, and count any
 * saves made past its limit.
 */
#include "platform/imaging/metafile/painter.h"

#include <algorithm>
#include <cmath>

#include "platform/imaging/graphic_errors.h"
#include "platform/imaging/metafile/painter_state.h"

namespace {

// How many states SaveDC keeps; real pictures nest a few levels.
constexpr size_t MaxSavedStates = 4096;

} // namespace

// Scales each 0..255 channel to cairo's 0..1, so a red of 255 becomes 1.0.
void SetSourceColor(cairo_t* Cr, TColor Color) {
    cairo_set_source_rgb(Cr, GetRValue(Color) / 255.0, GetGValue(Color) / 255.0,
                         GetBValue(Color) / 255.0);
}

// Packs the colour as 0x00RRGGBB, the word layout of the surface's pixels. For example, R 0x12, G
// 0x34 and B 0x56 give 0x00123456.
uint32_t SurfacePixel(TColor Color) {
    return (static_cast<uint32_t>(GetRValue(Color)) << 16) |
           (static_cast<uint32_t>(GetGValue(Color)) << 8) | GetBValue(Color);
}

// With no shear or rotation, a rectangle maps to a rectangle in output pixels; pixel-by-pixel
// blits depend on this.
bool AxisAligned(const cairo_matrix_t& M) {
    return M.xy == 0 && M.yx == 0;
}

// ---- TPath ----

void TPath::MoveTo(TPointD P) {
    Ops.push_back(OpMove);
    Points.push_back(P);
}

void TPath::LineTo(TPointD P) {
    Ops.push_back(OpLine);
    Points.push_back(P);
}

void TPath::CurveTo(TPointD A, TPointD B, TPointD C) {
    Ops.push_back(OpCurve);
    Points.push_back(A);
    Points.push_back(B);
    Points.push_back(C);
}

void TPath::Close() {
    Ops.push_back(OpClose);
}

// Each op owns a fixed number of points, so joining both vectors end to end keeps every op paired
// with its own points.
void TPath::Append(const TPath& Other) {
    Ops.insert(Ops.end(), Other.Ops.begin(), Other.Ops.end());
    Points.insert(Points.end(), Other.Points.begin(), Other.Points.end());
}

void TPath::Translate(double Dx, double Dy) {
    for (TPointD& p : Points) {
        p.X += Dx;
        p.Y += Dy;
    }
}

// Index i points at the first point of the current op. A curve is measured through its three
// control points, so the result is at least the true curve length. Example: Move(0,0), Line(3,4),
// Close gives 5 + 5 = 10.
double TPath::Length() const {
    double length = 0;
    TPointD at{0, 0}, start{0, 0};
    size_t i = 0;
    for (TOp op : Ops) {
        const size_t points = op == OpCurve ? 3 : (op == OpClose ? 0 : 1);
        if (op == OpMove) {
            at = start = Points[i];
        } else if (op == OpClose) {
            length += std::hypot(start.X - at.X, start.Y - at.Y);
            at = start;
        } else {
            for (size_t k = 0; k < points; ++k) {
                length += std::hypot(Points[i + k].X - at.X, Points[i + k].Y - at.Y);
                at = Points[i + k];
            }
        }
        i += points;
    }
    return length;
}

// cairo_new_path drops whatever path Cr held, so the points are read in Cr's current user space.
void TPath::Emit(cairo_t* Cr) const {
    cairo_new_path(Cr);
    size_t at = 0;
    for (TOp op : Ops) {
        switch (op) {
        case OpMove:
            cairo_move_to(Cr, Points[at].X, Points[at].Y);
            ++at;
            break;
        case OpLine:
            cairo_line_to(Cr, Points[at].X, Points[at].Y);
            ++at;
            break;
        case OpCurve:
            cairo_curve_to(Cr, Points[at].X, Points[at].Y, Points[at + 1].X, Points[at + 1].Y,
                           Points[at + 2].X, Points[at + 2].Y);
            at += 3;
            break;
        case OpClose:
            cairo_close_path(Cr);
            break;
        }
    }
}

TPath TPath::FromCairo(cairo_t* Cr) {
    TPath path;
    cairo_path_t* copy = cairo_copy_path(Cr);
    if (copy->status == CAIRO_STATUS_SUCCESS) {
        // Each element's header.length counts the header plus its points, so i skips over them;
        // d[1] to d[3] are the points.
        for (int i = 0; i < copy->num_data; i += copy->data[i].header.length) {
            const cairo_path_data_t* d = &copy->data[i];
            switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO:
                path.MoveTo({d[1].point.x, d[1].point.y});
                break;
            case CAIRO_PATH_LINE_TO:
                path.LineTo({d[1].point.x, d[1].point.y});
                break;
            case CAIRO_PATH_CURVE_TO:
                path.CurveTo({d[1].point.x, d[1].point.y}, {d[2].point.x, d[2].point.y},
                             {d[3].point.x, d[3].point.y});
                break;
            case CAIRO_PATH_CLOSE_PATH:
                path.Close();
                break;
            }
        }
    }
    // The copy is freed whether or not its status was a success; a failed copy yields an empty
    // path.
    cairo_path_destroy(copy);
    return path;
}

// ---- set-up ----

TPainter::TPainter(cairo_surface_t* Surface, const TOutputSetup& Setup, bool Measuring)
    : s_(std::make_unique<TState>()) {
    s_->Surface = Surface;
    s_->Setup = Setup;
    s_->Measuring = Measuring;
    // Only image surfaces report a size; the pixel-reading code checks SurfaceWidth before
    // touching memory.
    if (cairo_surface_get_type(Surface) == CAIRO_SURFACE_TYPE_IMAGE) {
        s_->SurfaceWidth = cairo_image_surface_get_width(Surface);
        s_->SurfaceHeight = cairo_image_surface_get_height(Surface);
    }
    s_->Cr = cairo_create(Surface);
    // cairo_create returns an object even on failure, so its status is checked. It is destroyed
    // here because the destructor does not run when the constructor throws.
    if (cairo_status(s_->Cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(s_->Cr);
        throw EInvalidGraphic("Not enough memory to play the metafile picture");
    }
    // The starting pen, brush and font come from the stock objects.
    dc_.Pen = StockObject(7).PenObject;
    dc_.Brush = StockObject(0).BrushObject;
    dc_.Font = StockObject(13).FontObject;
}

TPainter::~TPainter() {
    cairo_destroy(s_->Cr);
    for (cairo_font_face_t* face : s_->FallbackFaces)
        cairo_font_face_destroy(face);
}

cairo_status_t TPainter::Status() const {
    return cairo_status(s_->Cr);
}

cairo_fill_rule_t TPainter::FillRule() const {
    // WINDING selects the winding rule; every other mode falls back to even-odd.
    return dc_.PolyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
}

// ---- mapping ----

void TPainter::MappingChanged() {
    // Matrix() rebuilds lazily, so a run of mapping records costs only one rebuild.
    s_->MatrixValid = false;
}

void TPainter::SetMapMode(int Mode) {
    // Out-of-range modes are ignored, and the previous mode stays.
    if (Mode < MM_TEXT || Mode > MM_ANISOTROPIC) return;
    dc_.MapMode = Mode;
    MappingChanged();
}

void TPainter::SetWindowOrg(TPointD P) {
    dc_.WindowOrg = P;
    MappingChanged();
}

void TPainter::SetWindowExt(TPointD Extent) {
    // A zero extent would divide by zero in the isotropic and anisotropic scales.
    if (Extent.X == 0 || Extent.Y == 0) return;
    dc_.WindowExt = Extent;
    MappingChanged();
}

void TPainter::SetViewportOrg(TPointD P) {
    dc_.ViewportOrg = P;
    MappingChanged();
}

void TPainter::SetViewportExt(TPointD Extent) {
    if (Extent.X == 0 || Extent.Y == 0) return;
    dc_.ViewportExt = Extent;
    MappingChanged();
}

void TPainter::ScaleWindowExt(double XNum, double XDenom, double YNum, double YDenom) {
    if (XDenom == 0 || YDenom == 0) return;
    // Example: an extent of (1000, 500) scaled by X 1/2 and Y 3/1 becomes (500, 1500). Going
    // through SetWindowExt means a zero result is still rejected.
    SetWindowExt({dc_.WindowExt.X * XNum / XDenom, dc_.WindowExt.Y * YNum / YDenom});
}

void TPainter::ScaleViewportExt(double XNum, double XDenom, double YNum, double YDenom) {
    if (XDenom == 0 || YDenom == 0) return;
    SetViewportExt({dc_.ViewportExt.X * XNum / XDenom, dc_.ViewportExt.Y * YNum / YDenom});
}

void TPainter::SetWorldTransform(const TXForm& Transform) {
    // A transform that Usable() rejects leaves the world transform unchanged.
    if (!Transform.Usable()) return;
    dc_.World = Transform;
    MappingChanged();
}

void TPainter::ModifyWorldTransform(const TXForm& Transform, int Mode) {
    TXForm result;
    // Case 1 keeps the default-constructed result. Then() applies its object first, so case 2
    // applies Transform before the current world transform. Other modes are ignored.
    switch (Mode) {
    case 1:
        break;
    case 2:
        result = Transform.Then(dc_.World);
        break;
    case 3:
        result = dc_.World.Then(Transform);
        break;
    case 4:
        result = Transform;
        break;
    default:
        return;
    }
    SetWorldTransform(result);
}

const cairo_matrix_t& TPainter::Matrix() {
    if (s_->MatrixValid) return s_->Matrix;
    double sx = 1, sy = 1;
    const TOutputSetup& setup = s_->Setup;
    // The fixed modes multiply pixels per mm by mm per unit; MM_TWIPS is 1/1440 inch, which is
    // 25.4/1440 mm. Y is negated so that logical y grows upward. Example: MM_LOMETRIC at 96 dpi
    // gives 3.78 × 0.1 = 0.378 pixels a unit. MM_TEXT keeps 1:1.
    switch (dc_.MapMode) {
    case MM_LOMETRIC:
        sx = setup.PixelsPerMmX * 0.1;
        sy = -setup.PixelsPerMmY * 0.1;
        break;
    case MM_HIMETRIC:
        sx = setup.PixelsPerMmX * 0.01;
        sy = -setup.PixelsPerMmY * 0.01;
        break;
    case MM_LOENGLISH:
        sx = setup.PixelsPerMmX * 0.254;
        sy = -setup.PixelsPerMmY * 0.254;
        break;
    case MM_HIENGLISH:
        sx = setup.PixelsPerMmX * 0.0254;
        sy = -setup.PixelsPerMmY * 0.0254;
        break;
    case MM_TWIPS:
        sx = setup.PixelsPerMmX * 25.4 / 1440;
        sy = -setup.PixelsPerMmY * 25.4 / 1440;
        break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        sx = dc_.ViewportExt.X / dc_.WindowExt.X;
        sy = dc_.ViewportExt.Y / dc_.WindowExt.Y;
        if (dc_.MapMode == MM_ISOTROPIC) {
            // The smaller magnitude is used on both axes and each sign is kept. Example: viewport
            // (200, -100) over window (100, 100) gives sx 2, sy -1, then 1 and -1.
            const double scale = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(scale, sx);
            sy = std::copysign(scale, sy);
        }
        break;
    default:
        break;
    }
    // Page: device = (logical - window origin) * scale + viewport origin.
    const cairo_matrix_t page{sx,
                              0,
                              0,
                              sy,
                              dc_.ViewportOrg.X - dc_.WindowOrg.X * sx,
                              dc_.ViewportOrg.Y - dc_.WindowOrg.Y * sy};
    const TXForm& w = dc_.World;
    const cairo_matrix_t world{w.M11, w.M12, w.M21, w.M22, w.Dx, w.Dy};
    cairo_matrix_t pageOfWorld;
    // cairo_matrix_multiply applies its second argument after its first. A logical point therefore
    // goes through world, then page, then ReferenceToOutput.
    cairo_matrix_multiply(&pageOfWorld, &world, &page);
    cairo_matrix_multiply(&s_->Matrix, &pageOfWorld, &setup.ReferenceToOutput);
    // A singular mapping (extents too small to matter) draws nothing rather than
    // putting cairo in an error state.
    cairo_matrix_t inverse = s_->Matrix;
    // The inverse serves only as a test for invertibility and is then discarded.
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS)
        cairo_matrix_init_scale(&s_->Matrix, 1e-9, 1e-9);
    s_->MatrixValid = true;
    return s_->Matrix;
}

TPointD TPainter::ToOutput(TPointD Logical) {
    return Apply(Matrix(), Logical);
}

TPointD TPainter::PathPoint(TPointD Logical) {
    // Path points take the full mapping, so a TPath holds output pixels.
    return ToOutput(Logical);
}

// ---- saved states ----

void TPainter::SaveDC() {
    // Past the limit nothing is copied; the count keeps numbered restores in step with the record
    // stream's depth.
    if (s_->Saved.size() >= MaxSavedStates) {
        ++s_->UnkeptSaves;
        return;
    }
    s_->Saved.push_back(dc_);
}

void TPainter::RestoreDC(int Which) {
    size_t levels;
    // depth counts kept and unkept saves. A positive Which is a save number: at depth 5, Which 2
    // pops 4 levels. Negating through int64_t avoids overflow at INT_MIN.
    const size_t depth = s_->Saved.size() + s_->UnkeptSaves;
    if (Which < 0) {
        levels = static_cast<size_t>(-static_cast<int64_t>(Which));
    } else if (Which > 0 && static_cast<size_t>(Which) <= depth) {
        levels = depth - static_cast<size_t>(Which) + 1;
    } else {
        return;
    }
    if (levels == 0 || levels > depth) return;
    // Unkept saves are always the most recent, because saves stop being kept only while the stack
    // is full. They are therefore popped first and leave dc_ unchanged.
    const size_t unkept = std::min(levels, s_->UnkeptSaves);
    s_->UnkeptSaves -= unkept;
    levels -= unkept;
    if (levels == 0) return;
    // The oldest popped entry becomes the state. Example: with 3 saved and 2 levels, Saved[1] is
    // restored and 1 entry remains.
    dc_ = s_->Saved[s_->Saved.size() - levels];
    s_->Saved.resize(s_->Saved.size() - levels);
    // The restored state may carry a different mapping, so the cached matrix is dropped.
    MappingChanged();
}
