// Image blits and pattern blits with their raster operations.
#include <algorithm>
#include <cmath>

#include "platform/imaging/metafile/painter.h"
#include "platform/imaging/metafile/painter_state.h"

namespace {

// The result of a ternary raster operation (the index byte of the operation code) on
// pattern, source and destination bits.
uint32_t Ternary(unsigned Rop, uint32_t P, uint32_t S, uint32_t D) {
    // The operation byte is a truth table. Bit i gives the output for P = bit 2 of i, S = bit 1
    // and D = bit 0, applied to all 32 bits at once. Example: 0xCC sets bits 2, 3, 6 and 7, every
    // case with S = 1, so the result equals S. The top byte is masked off to keep 0x00RRGGBB.
    uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!(Rop & (1u << i))) continue;
        r |= ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
    }
    return r & 0xFFFFFF;
}

bool UsesSource(unsigned Rop) {
    // Moves the S = 1 entries of the table (mask 0xCC) onto the S = 0 entries (mask 0x33); if they
    // are equal, S never matters. Example: 0xF0 gives 0x30 on both sides, so it ignores the
    // source.
    return ((Rop >> 2) & 0x33) != (Rop & 0x33);
}
bool UsesDestination(unsigned Rop) {
    // The same test for D, comparing the D = 1 entries with the D = 0 entries through mask 0x55;
    // 0xF0 gives 0x50 on both sides.
    return ((Rop >> 1) & 0x55) != (Rop & 0x55);
}

bool Finite(double A, double B, double C, double D) {
    return std::isfinite(A) && std::isfinite(B) && std::isfinite(C) && std::isfinite(D);
}

struct TSurfaceDeleter {
    void operator()(cairo_surface_t* S) const { cairo_surface_destroy(S); }
};
using TSurfaceHandle = std::unique_ptr<cairo_surface_t, TSurfaceDeleter>;

// A cairo surface over an image's pixels (cairo reads them only).
TSurfaceHandle SurfaceOf(const TMetafileImage& Image) {
    // Wraps the image's pixels without copying them, so the surface must not outlive Image. A
    // stride of Width * 4 is cairo's ARGB32 stride; on failure cairo returns an error surface,
    // which the caller checks.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(Image.Pixels.data()));
    return TSurfaceHandle(cairo_image_surface_create_for_data(
        data, CAIRO_FORMAT_ARGB32, Image.Width, Image.Height, Image.Width * 4));
}

} // namespace

void FitSourceToImage(TBlit& Blit) {
    if (!Blit.Source) return;
    const TMetafileImage& image = *Blit.Source;
    // Magnitudes are compared, so a mirrored source is tested by its size. Example: on a 10×10
    // image, a source of (5, 0, 8, 10) reaches 13 > 10 and becomes (0, 0, 10, 10).
    if (Blit.SrcX >= 0 && Blit.SrcY >= 0 && Blit.SrcX + std::fabs(Blit.SrcWidth) <= image.Width &&
        Blit.SrcY + std::fabs(Blit.SrcHeight) <= image.Height)
        return;
    Blit.SrcX = Blit.SrcY = 0;
    Blit.SrcWidth = image.Width;
    Blit.SrcHeight = image.Height;
}

void TPainter::PatBlt(TRectD Box, uint32_t Rop) {
    TBlit blit;
    blit.DestX = Box.Left;
    blit.DestY = Box.Top;
    blit.DestWidth = Box.Right - Box.Left;
    blit.DestHeight = Box.Bottom - Box.Top;
    blit.Rop = Rop;
    // Without a Source, Blit takes its pattern-only branch.
    Blit(blit);
}

void TPainter::Blit(const TBlit& B) {
    // Inside a path bracket blits draw nothing; non-finite or empty destinations are dropped too.
    if (s_->InPath) return;
    if (!Finite(B.DestX, B.DestY, B.DestWidth, B.DestHeight) || B.DestWidth == 0 ||
        B.DestHeight == 0)
        return;
    ApplyClip();
    cairo_t* cr = s_->Cr;
    const bool hasSource = B.Source && B.Source->Width > 0 && B.Source->Height > 0 &&
                           Finite(B.SrcX, B.SrcY, B.SrcWidth, B.SrcHeight) && B.SrcWidth != 0 &&
                           B.SrcHeight != 0;
    // Only the index byte, bits 16–23 of the operation code, is used.
    const unsigned rop = (B.Rop >> 16) & 0xFF;

    if (B.Kind == TBlit::RasterOp && (!hasSource || !UsesSource(rop))) {
        if (rop == 0xAA) return; // the destination as it is
        // A function of the pattern alone fills the rectangle; one that reads the
        // destination goes pixel by pixel.
        if (!UsesDestination(rop) || s_->Measuring || s_->SurfaceWidth <= 0) {
            TPath box;
            box.MoveTo(ToOutput({B.DestX, B.DestY}));
            box.LineTo(ToOutput({B.DestX + B.DestWidth, B.DestY}));
            box.LineTo(ToOutput({B.DestX + B.DestWidth, B.DestY + B.DestHeight}));
            box.LineTo(ToOutput({B.DestX, B.DestY + B.DestHeight}));
            box.Close();
            // Bit 0 is the result for P = S = D = 0, and bit 4 for P = 1, S = D = 0. Equal bits
            // give a constant black or white. Bit 0 alone inverts the brush colour; example: 0x0F
            // inverts, while 0xF0 keeps the brush.
            const bool zero = rop & 0x01, one = rop & 0x10; // with pattern 0 and 1
            TBrush brush;
            if (zero == one) {
                brush.Color = zero ? clWhite : clBlack;
            } else if (dc_.Brush) {
                brush = *dc_.Brush;
                if (zero) {
                    brush.Style = BS_SOLID;
                    brush.Color = ~brush.Color & 0xFFFFFF;
                }
                if (brush.Style == BS_NULL) return;
            }
            // Forcing copy mode keeps FillWith from combining the colour a second time; the mode
            // is restored afterwards.
            const int rop2 = dc_.Rop2;
            dc_.Rop2 = R2_COPYPEN;
            FillWith(box, brush, CAIRO_FILL_RULE_WINDING);
            dc_.Rop2 = rop2;
            return;
        }
        BlitPixels(B);
        return;
    }
    if (!hasSource) return;

    const TMetafileImage* image = B.Source.get();
    std::shared_ptr<TMetafileImage> keyed;
    double alpha = 1;
    // Code 0xCC and any blit that cannot be done pixel by pixel (measuring, a non-image surface,
    // or a rotated mapping) are drawn below as a scaled copy.
    if (B.Kind == TBlit::RasterOp && rop != 0xCC) {
        if (!s_->Measuring && s_->SurfaceWidth > 0 && AxisAligned(Matrix())) {
            BlitPixels(B);
            return;
        }
    } else if (B.Kind == TBlit::AlphaBlend) {
        alpha = B.ConstantAlpha / 255.0;
    } else if (B.Kind == TBlit::Transparent) {
        // The shared source is copied before keying. Pixels whose RGB matches become zero, which
        // is fully transparent in ARGB32.
        keyed = std::make_shared<TMetafileImage>(*B.Source);
        const uint32_t key = SurfacePixel(B.TransparentColor);
        for (uint32_t& p : keyed->Pixels)
            if ((p & 0xFFFFFF) == key) p = 0;
        image = keyed.get();
    }

    const TSurfaceHandle surface = SurfaceOf(*image);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface.get());
    // User space is logical once Matrix() is set, so this maps logical destination to source
    // pixels. Example: destination (100, 50, 200, 100) from source (0, 0, 50, 25) gives sx 0.25,
    // taking x 100 to 0 and x 300 to 50. A negative width mirrors the copy.
    const double sx = B.SrcWidth / B.DestWidth, sy = B.SrcHeight / B.DestHeight;
    cairo_matrix_t toSource;
    cairo_matrix_init(&toSource, sx, 0, 0, sy, B.SrcX - B.DestX * sx, B.SrcY - B.DestY * sy);
    cairo_pattern_set_matrix(pattern, &toSource);
    // PAD repeats the edge pixels, so filtering at the border does not fade into transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_save(cr);
    cairo_set_matrix(cr, &Matrix());
    cairo_new_path(cr);
    cairo_rectangle(cr, B.DestX, B.DestY, B.DestWidth, B.DestHeight);
    cairo_set_source(cr, pattern);
    // cairo_fill has no alpha argument, so the rectangle becomes a clip and is painted with alpha.
    if (alpha < 1) {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
    } else {
        cairo_fill(cr);
    }
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
    cairo_identity_matrix(cr);
}

void TPainter::BlitPixels(const TBlit& B) {
    const TPointD a = ToOutput({B.DestX, B.DestY});
    const TPointD b = ToOutput({B.DestX + B.DestWidth, B.DestY + B.DestHeight});
    if (!AxisAligned(Matrix()) || !Finite(a.X, a.Y, b.X, b.Y)) return;
    double cx0, cy0, cx1, cy1;
    cairo_t* cr = s_->Cr;
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    // The corners are rounded, then limited by the clip extents (device space, since the matrix is
    // identity) and by the surface. Example: x 10.4 and 3.6 give columns 4 to 10.
    const double left = std::max({std::round(std::min(a.X, b.X)), cx0, 0.0});
    const double top = std::max({std::round(std::min(a.Y, b.Y)), cy0, 0.0});
    const double right =
        std::min({std::round(std::max(a.X, b.X)), cx1, static_cast<double>(s_->SurfaceWidth)});
    const double bottom =
        std::min({std::round(std::max(a.Y, b.Y)), cy1, static_cast<double>(s_->SurfaceHeight)});
    if (!(left < right) || !(top < bottom)) return;
    const int x0 = static_cast<int>(left), y0 = static_cast<int>(top);
    const int w = static_cast<int>(right) - x0, h = static_cast<int>(bottom) - y0;

    const unsigned rop = (B.Rop >> 16) & 0xFF;
    const TMetafileImage* source = B.Source.get();
    const bool hasSource = source != nullptr && source->Width > 0 && source->Height > 0;
    const uint32_t pattern =
        dc_.Brush && dc_.Brush->Style != BS_NULL ? SurfacePixel(dc_.Brush->Color) : 0;

    // Source column and row of every target column and row.
    std::vector<int> columns(static_cast<size_t>(w)), rows(static_cast<size_t>(h));
    if (hasSource) {
        for (int x = 0; x < w; ++x) {
            // Nearest neighbour sampled at pixel centres; when b is left of a, u runs backwards
            // and mirrors the copy. Example: a.X 0, b.X 4, SrcWidth 2, x 3 gives u 0.875 and
            // column 1.
            const double u = (x0 + x + 0.5 - a.X) / (b.X - a.X);
            columns[x] = static_cast<int>(
                std::clamp(std::floor(B.SrcX + u * B.SrcWidth), 0.0, source->Width - 1.0));
        }
        for (int y = 0; y < h; ++y) {
            const double v = (y0 + y + 0.5 - a.Y) / (b.Y - a.Y);
            rows[y] = static_cast<int>(
                std::clamp(std::floor(B.SrcY + v * B.SrcHeight), 0.0, source->Height - 1.0));
        }
    }

    // The flush makes pending drawing visible before the target's memory is read; mark_dirty
    // afterwards reports the direct writes to result.
    cairo_surface_flush(s_->Surface);
    const uint8_t* target = cairo_image_surface_get_data(s_->Surface);
    const int stride = cairo_image_surface_get_stride(s_->Surface);
    const TSurfaceHandle result(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    cairo_surface_flush(result.get());
    uint8_t* out = cairo_image_surface_get_data(result.get());
    if (target == nullptr || out == nullptr) return;
    const int outStride = cairo_image_surface_get_stride(result.get());
    for (int y = 0; y < h; ++y) {
        const uint32_t* d =
            reinterpret_cast<const uint32_t*>(target + static_cast<size_t>(y0 + y) * stride) + x0;
        uint32_t* o = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * outStride);
        const uint32_t* s =
            hasSource ? source->Pixels.data() + static_cast<size_t>(rows[y]) * source->Width
                      : nullptr;
        for (int x = 0; x < w; ++x)
            o[x] = Ternary(rop, pattern, s ? s[columns[x]] : 0, d[x]);
    }
    cairo_surface_mark_dirty(result.get());
    // The combined pixels are drawn back through cairo_fill, so the current clip shape still
    // applies, not only its extents.
    cairo_new_path(cr);
    cairo_rectangle(cr, x0, y0, w, h);
    cairo_set_source_surface(cr, result.get(), x0, y0);
    cairo_fill(cr);
}
