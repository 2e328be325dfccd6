// Text output: ExtTextOut and TextOut records drawn with fontconfig faces.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "platform/imaging/metafile/font_catalog.h"
#include "platform/imaging/metafile/painter.h"
#include "platform/imaging/metafile/painter_state.h"
#include "platform/imaging/metafile/text_encoding.h"

namespace {

// Above this em size in output pixels glyphs are filled as outlines rather than drawn
// from cached glyph images, which would take a square of the size each.
constexpr double LargestCachedGlyph = 256;
// Text this small cannot be seen; neither is text whose letters are larger than this drawn:
// FreeType refuses sizes not far above it, and the face stays unusable afterwards.
constexpr double SmallestText = 0.05;
constexpr double LargestText = 16384;
// Fontconfig searches for fonts, and for characters the chosen faces lack, at most, in one
// playback: each takes a while, and a damaged file may name a million different ones.
constexpr size_t MaxFallbackSearches = 256;

// The Symbol font, whatever character set the record gives it.
bool IsSymbolFont(const TFont& Font) {
    std::string name = Font.FaceName;
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "symbol";
}

struct TScaledFontDeleter {
    void operator()(cairo_scaled_font_t* Font) const { cairo_scaled_font_destroy(Font); }
};
struct TFaceDeleter {
    void operator()(cairo_font_face_t* Face) const { cairo_font_face_destroy(Face); }
};

} // namespace

void TPainter::TextOut(const TTextRun& Run) {
    const TFont& font = *dc_.Font;
    const cairo_matrix_t& m = Matrix();
    const double horizontal = std::hypot(m.xx, m.yx);
    const double vertical = std::hypot(m.xy, m.yy);
    const TPointD reference = (dc_.TextAlign & TA_UPDATECP) ? dc_.Position : Run.Reference;
    cairo_t* cr = s_->Cr;

    if (!s_->InPath) ApplyClip();
    if ((Run.Options & ETO_OPAQUE) && Run.HasRect && !s_->InPath) {
        const TRectD& r = Run.Rect;
        TPath box;
        box.MoveTo(ToOutput({r.Left, r.Top}));
        box.LineTo(ToOutput({r.Right, r.Top}));
        box.LineTo(ToOutput({r.Right, r.Bottom}));
        box.LineTo(ToOutput({r.Left, r.Bottom}));
        box.Close();
        cairo_identity_matrix(cr);
        box.Emit(cr);
        SetSourceColor(cr, dc_.BkColor);
        cairo_fill(cr);
    }
    if (Run.Chars.empty()) return;

    TFaceChoice choice =
        TFontCatalog::Shared().Choose(font, s_->FontSearches < MaxFallbackSearches);
    if (choice.Searched) ++s_->FontSearches;
    if (choice.Face == nullptr) return;
    const std::unique_ptr<cairo_font_face_t, TFaceDeleter> face(choice.Face);
    // Glyph indices belong to the font the picture was made with; only that font (or
    // what fontconfig offers under its name) can show them.
    const bool glyphIndices = (Run.Options & ETO_GLYPH_INDEX) != 0;
    if (glyphIndices && !choice.Named) return;

    const TFaceMetrics& metrics = choice.Metrics;
    double em;
    if (font.Height < 0)
        em = -static_cast<double>(font.Height) * vertical;
    else if (font.Height > 0)
        em = font.Height * vertical / (metrics.Ascent + metrics.Descent);
    else
        em = 16 * s_->Setup.PixelScale;
    if (!(em >= SmallestText) || !(em <= LargestText)) return;
    double widthScale = 1;
    if (font.Width != 0 && metrics.AverageWidth > 0)
        widthScale = std::clamp(std::fabs(static_cast<double>(font.Width)) * horizontal /
                                    (metrics.AverageWidth * em),
                                0.05, 20.0);
    if (!(em * widthScale <= LargestText)) return;

    // Direction of the baseline on the output (y down): the escapement counter-clockwise,
    // turned with the world transform in the advanced graphics mode.
    double angle = -static_cast<double>(font.Escapement) / 10 * Pi / 180;
    if (dc_.GraphicsMode == GM_ADVANCED && (m.yx != 0 || m.xx < 0)) angle += std::atan2(m.yx, m.xx);
    const double dirX = std::cos(angle), dirY = std::sin(angle);
    const double downX = -dirY, downY = dirX;

    cairo_matrix_t fontMatrix, identity;
    cairo_matrix_init_rotate(&fontMatrix, angle);
    cairo_matrix_scale(&fontMatrix, em * widthScale, em);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    // The chosen face first; faces that have characters it lacks after it.
    std::vector<std::unique_ptr<cairo_scaled_font_t, TScaledFontDeleter>> fonts;
    std::vector<cairo_font_face_t*> fontFaces;
    auto addFont = [&](cairo_font_face_t* Face) -> size_t {
        std::unique_ptr<cairo_scaled_font_t, TScaledFontDeleter> scaled(
            cairo_scaled_font_create(Face, &fontMatrix, &identity, options));
        // A face cairo cannot scale stands for nothing (the chosen face takes its place).
        if (!fonts.empty() && cairo_scaled_font_status(scaled.get()) != CAIRO_STATUS_SUCCESS)
            return 0;
        fonts.push_back(std::move(scaled));
        fontFaces.push_back(Face);
        return fonts.size() - 1;
    };
    addFont(face.get());
    if (cairo_scaled_font_status(fonts[0].get()) != CAIRO_STATUS_SUCCESS) {
        cairo_font_options_destroy(options);
        return;
    }
    auto glyphOf = [](cairo_scaled_font_t* Font, uint32_t Char) -> unsigned long {
        const std::string utf8 = ToUtf8({Char});
        cairo_glyph_t* one = nullptr;
        int found = 0;
        unsigned long index = 0;
        if (cairo_scaled_font_text_to_glyphs(Font, 0, 0, utf8.data(), static_cast<int>(utf8.size()),
                                             &one, &found, nullptr, nullptr,
                                             nullptr) == CAIRO_STATUS_SUCCESS &&
            found >= 1)
            index = one[0].index;
        cairo_glyph_free(one);
        return index;
    };

    // Every character's glyph, the font it comes from, and its own advance along the
    // baseline. Control characters show nothing and take no room.
    const size_t count = Run.Chars.size();
    std::vector<cairo_glyph_t> glyphs(count);
    std::vector<size_t> fontOf(count, 0);
    std::vector<bool> shown(count, true);
    std::vector<double> natural(count, 0);
    const bool symbol = IsSymbolFont(font);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t c = Run.Chars[i];
        if (glyphIndices) {
            glyphs[i].index = c;
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            shown[i] = false;
            continue;
        } else {
            // Symbol fonts: the Unicode character, then the font's own code as it stands
            // and in the private range symbol fonts map it to.
            std::vector<uint32_t> tries = {symbol ? SymbolFontToUnicode(c) : c};
            if (symbol && c < 0x100) tries.insert(tries.end(), {c, 0xF000 | c});
            for (uint32_t t : tries)
                if ((glyphs[i].index = glyphOf(fonts[0].get(), t)) != 0) break;
            if (glyphs[i].index == 0) {
                // Faces that stood in for other characters of this picture first; a
                // fontconfig search (a slow one) only while the picture's budget lasts.
                auto fontFor = [&](cairo_font_face_t* Face) {
                    for (size_t k = 0; k < fontFaces.size(); ++k)
                        if (fontFaces[k] == Face) return k;
                    return addFont(Face);
                };
                for (cairo_font_face_t* known : s_->FallbackFaces) {
                    const size_t k = fontFor(known);
                    if ((glyphs[i].index = glyphOf(fonts[k].get(), tries[0])) != 0) {
                        fontOf[i] = k;
                        break;
                    }
                }
                if (glyphs[i].index == 0 && s_->FallbackSearches < MaxFallbackSearches) {
                    ++s_->FallbackSearches;
                    if (cairo_font_face_t* other =
                            TFontCatalog::Shared().FaceWithChar(tries[0], font)) {
                        std::vector<cairo_font_face_t*>& known = s_->FallbackFaces;
                        if (std::find(known.begin(), known.end(), other) == known.end())
                            known.push_back(other);
                        else
                            cairo_font_face_destroy(other); // the picture holds it already
                        const size_t k = fontFor(other);
                        if ((glyphs[i].index = glyphOf(fonts[k].get(), tries[0])) != 0)
                            fontOf[i] = k;
                    }
                }
            }
        }
        cairo_glyph_t g{glyphs[i].index, 0, 0};
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(fonts[fontOf[i]].get(), &g, 1, &extents);
        // Advances come turned with the font; along the baseline they are:
        natural[i] = extents.x_advance * dirX + extents.y_advance * dirY;
    }
    cairo_font_options_destroy(options);

    // Offsets of every glyph along the baseline (and across it, for ETO_PDY pairs).
    std::vector<double> along(count), across(count, 0);
    const bool pairs = (Run.Options & ETO_PDY) != 0;
    double x = 0, y = 0;
    const double extra = dc_.TextCharExtra * horizontal;
    for (size_t i = 0; i < count; ++i) {
        along[i] = x;
        across[i] = y;
        if (!Run.Advances.empty()) {
            const size_t step = pairs ? 2 : 1;
            if (i * step < Run.Advances.size()) x += Run.Advances[i * step] * horizontal;
            if (pairs && i * 2 + 1 < Run.Advances.size()) y -= Run.Advances[i * 2 + 1] * vertical;
        } else {
            x += natural[i] + extra;
        }
    }
    const double total = x;

    TPointD origin = ToOutput(reference);
    switch (dc_.TextAlign & TA_HORIZONTAL_MASK) {
    case TA_CENTER:
        origin.X -= dirX * total / 2;
        origin.Y -= dirY * total / 2;
        break;
    case TA_RIGHT:
        origin.X -= dirX * total;
        origin.Y -= dirY * total;
        break;
    default:
        break;
    }
    const double ascent = metrics.Ascent * em, descent = metrics.Descent * em;
    switch (dc_.TextAlign & TA_VERTICAL_MASK) {
    case TA_BASELINE:
        break;
    case TA_BOTTOM:
        origin.X -= downX * descent;
        origin.Y -= downY * descent;
        break;
    default: // TA_TOP
        origin.X += downX * ascent;
        origin.Y += downY * ascent;
        break;
    }
    if (dc_.TextAlign & TA_UPDATECP) {
        // The current position moves past the text, or back before it when aligned right.
        const uint32_t horizontalAlign = dc_.TextAlign & TA_HORIZONTAL_MASK;
        cairo_matrix_t inverse = m;
        if (horizontalAlign != TA_CENTER && cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS) {
            const double sign = horizontalAlign == TA_RIGHT ? -1 : 1;
            double dx = sign * total * dirX, dy = sign * total * dirY;
            cairo_matrix_transform_distance(&inverse, &dx, &dy);
            dc_.Position = {reference.X + dx, reference.Y + dy};
        }
    }

    for (size_t i = 0; i < count; ++i) {
        glyphs[i].x = origin.X + dirX * along[i] + downX * -across[i];
        glyphs[i].y = origin.Y + dirY * along[i] + downY * -across[i];
    }

    // The glyphs shown, in runs of one font each.
    auto eachRun = [&](const std::function<void(const cairo_glyph_t*, int)>& Draw) {
        std::vector<cairo_glyph_t> run;
        for (size_t k = 0; k < fonts.size(); ++k) {
            run.clear();
            for (size_t i = 0; i < count; ++i)
                if (shown[i] && fontOf[i] == k) run.push_back(glyphs[i]);
            if (run.empty()) continue;
            cairo_set_scaled_font(cr, fonts[k].get());
            Draw(run.data(), static_cast<int>(run.size()));
        }
    };
    cairo_identity_matrix(cr);
    if (s_->InPath) {
        cairo_new_path(cr);
        eachRun([&](const cairo_glyph_t* G, int N) { cairo_glyph_path(cr, G, N); });
        s_->Bracket.Append(TPath::FromCairo(cr));
        cairo_new_path(cr);
        return;
    }

    cairo_save(cr);
    if ((Run.Options & ETO_CLIPPED) && Run.HasRect) {
        const TRectD& r = Run.Rect;
        cairo_new_path(cr);
        cairo_move_to(cr, ToOutput({r.Left, r.Top}).X, ToOutput({r.Left, r.Top}).Y);
        for (TPointD p :
             {TPointD{r.Right, r.Top}, TPointD{r.Right, r.Bottom}, TPointD{r.Left, r.Bottom}}) {
            const TPointD o = ToOutput(p);
            cairo_line_to(cr, o.X, o.Y);
        }
        cairo_close_path(cr);
        cairo_clip(cr);
    }
    auto band = [&](double from, double to) {
        // A strip along the whole run between two distances below the baseline.
        cairo_new_path(cr);
        cairo_move_to(cr, origin.X + downX * from, origin.Y + downY * from);
        cairo_line_to(cr, origin.X + dirX * total + downX * from,
                      origin.Y + dirY * total + downY * from);
        cairo_line_to(cr, origin.X + dirX * total + downX * to,
                      origin.Y + dirY * total + downY * to);
        cairo_line_to(cr, origin.X + downX * to, origin.Y + downY * to);
        cairo_close_path(cr);
        cairo_fill(cr);
    };
    if (dc_.BkMode == OPAQUE) {
        SetSourceColor(cr, dc_.BkColor);
        band(-ascent, descent);
    }
    SetSourceColor(cr, dc_.TextColor);
    if (em > LargestCachedGlyph || s_->Measuring) {
        cairo_new_path(cr);
        eachRun([&](const cairo_glyph_t* G, int N) { cairo_glyph_path(cr, G, N); });
        cairo_fill(cr);
    } else {
        eachRun([&](const cairo_glyph_t* G, int N) { cairo_show_glyphs(cr, G, N); });
    }
    const double stroke = std::max(em / 16, 1.0);
    if (font.Underline) band(em * 0.1, em * 0.1 + stroke);
    if (font.StrikeOut) band(-em * 0.3 - stroke, -em * 0.3);
    cairo_restore(cr);
    cairo_identity_matrix(cr);
}
