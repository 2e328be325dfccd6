// Drawing a document: the first frame, composed by a painter when the document is
// animated, and the palettes the frames are rendered with.
#include "gif/color/reduction_palettes.h"
#include "gif/gif_drawing_defaults.h"
#include "gif/gif_image.h"
#include "gif/gif_painter.h"
#include "gif/gif_palette_export.h"
#include "platform/graphics/canvas.h"

namespace {

// Sets a flag for as long as it lives.
class TFlagScope {
  public:
    explicit TFlagScope(bool& Flag) : Flag(Flag) { Flag = true; }
    ~TFlagScope() { Flag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

  private:
    bool& Flag;
};

} // namespace

bool TGIFImage::GetDoDither() const {
    return (DrawOptions & DrawOption(goDither)) != 0 &&
           ((DrawOptions & DrawOption(goAutoDither)) == 0 || DoAutoDither);
}

TPalette TGIFImage::GetPalette() {
    // A frame without colours of its own asks the document, which may ask frame 0: when
    // that is the asking frame, neither has colours.
    if (PaletteLookup) throw GIFException("No global or local color table defined");
    const TFlagScope lookup(PaletteLookup);
    if (RenderBitmap && !RenderBitmap->ColorTable().empty()) {
        TPalette palette;
        for (const TRGBQuad& quad : RenderBitmap->ColorTable())
            palette.push_back(TPaletteEntry{quad.rgbRed, quad.rgbGreen, quad.rgbBlue, 0});
        return palette;
    }
    if (!CachedPalette) {
        if (GetDoDither())
            CachedPalette = std::make_unique<TPalette>(WebPalette());
        else if (Header->GlobalColorMap->GetCount() > 0)
            CachedPalette = std::make_unique<TPalette>(ExportColorMap(*Header->GlobalColorMap));
        else if (Frames->GetCount() > 0)
            return Frames->GetImage(0)->GetPalette();
        else
            throw GIFException("No global or local color table defined");
    }
    return *CachedPalette;
}

void TGIFImage::StopDraw() {
    const std::lock_guard<std::mutex> held(PainterListLock);
    for (const auto& painter : Painters)
        painter->Terminate();
    for (const auto& painter : Painters)
        painter->WaitFor();
    Painters.clear();
    DrawPainter = nullptr;
}

void TGIFImage::Draw(TCanvas& Canvas, const TRect& Rect) {
    if (Drawing || Frames->GetCount() == 0) return;
    const TFlagScope drawing(Drawing);
    const bool transparent = (DrawOptions & DrawOption(goTransparent)) != 0;
    const bool tile = (DrawOptions & DrawOption(goTile)) != 0;

    if (Frames->GetCount() == 1 || (DrawOptions & DrawOption(goAnimate)) == 0) {
        Frames->GetImage(0)->Draw(Canvas, Rect, transparent, tile);
        return;
    }

    TGIFPainter* painter = nullptr;
    {
        std::unique_lock<std::mutex> held(PainterListLock);
        if (RenderBitmap && (DrawOptions & DrawOption(goDirectDraw)) == 0) {
            held.unlock();
            Canvas.StretchDraw(Rect, RenderBitmap.get());
            return;
        }
        held.unlock();
        StopDraw();
        held.lock();

        // The composition starts from what the target shows; our screen is true colour,
        // so the bitmap keeps every colour exactly.
        RenderBitmap = std::make_unique<TBitmap>();
        RenderBitmap->SetPixelFormat(pf24bit);
        RenderBitmap->SetSize(GetWidth(), GetHeight());
        const TRect screen = ::Rect(0, 0, GetWidth(), GetHeight());
        RenderBitmap->Canvas().CopyRect(screen, Canvas, Rect);

        Painters.push_back(
            std::make_unique<TGIFPainter>(*this, RenderBitmap->Canvas(), screen, DrawOptions));
        painter = DrawPainter = Painters.back().get();
    }
    try {
        painter->Start();
        painter->WaitForFirstPaint();
    } catch (...) {
        // Nothing half composed is kept for a later drawing.
        StopDraw();
        RenderBitmap.reset();
        throw;
    }

    if (!tile) {
        Canvas.StretchDraw(Rect, RenderBitmap.get());
        return;
    }
    const int width = GetWidth(), height = GetHeight();
    if (width <= 0 || height <= 0) return;
    for (int y = Rect.Top; y < Rect.Bottom; y += height)
        for (int x = Rect.Left; x < Rect.Right; x += width)
            Canvas.Draw(x, y, RenderBitmap.get());
}
