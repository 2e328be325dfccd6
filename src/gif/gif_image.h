#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gif/gif_extensions.h"
#include "gif/gif_header.h"
#include "gif/gif_item.h"
#include "gif/gif_sub_image.h"
#include "gif/gif_types.h"

class TGIFPainter;

// A GIF document: the header with the logical screen and global colour table, and the
// ordered frames with their extensions. It is a graphic of the platform and is saved
// through the platform's save-to-file.
class TGIFImage : public TGraphic {
  public:
    TGIFImage();
    ~TGIFImage() override;
    TGIFImage(const TGIFImage&) = delete;
    TGIFImage& operator=(const TGIFImage&) = delete;

    int GetWidth() const override { return Header->ScreenDescriptor.ScreenWidth; }
    int GetHeight() const override { return Header->ScreenDescriptor.ScreenHeight; }
    // Raise "Image width/height too small for contained frames" when a frame would not fit.
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    bool GetEmpty() const override { return Frames->GetCount() == 0; }

    // Draws the first frame into Rect, which shows the logical screen; an animated
    // document has it composed by a painter first.
    void Draw(TCanvas& Canvas, const TRect& Rect) override;
    // Replaces the content by the GIF read from the stream's position. On failure the
    // stream goes back there and the document keeps what was read before the error.
    void LoadFromStream(TStream& Stream) override;
    // Writes the whole file: header, frames, trailer, with "Saving..." progress.
    void SaveToStream(TStream& Stream) override;

    void Clear();
    void NewImage() { Clear(); }
    // Appends Frame, which becomes the document's, and returns its index.
    int Add(std::unique_ptr<TGIFSubImage> Frame);
    // Makes a new frame from a graphic; any other kind of source raises "Object type not
    // supported for operation". A frame that cannot take the graphic is destroyed again.
    int Add(const TPersistent& Source);

    TGIFColorMap* GetColorMap() const { return Header->GlobalColorMap.get(); }
    TGIFVersion GetVersion() const;
    int GetBitsPerPixel() const;
    int GetColorResolution() const;
    TGIFImageList& Images() { return *Frames; }

    virtual void Warning(TPersistent* Sender, TGIFSeverity Severity, const std::string& Message);

    // The document's colours: the global table's, else those of frame 0.
    TPalette GetPalette();
    // Whether frames are rendered by dithering into the web palette.
    bool GetDoDither() const;
    // Stops every painter and waits until each has ended, carrying out its requests.
    void StopDraw();

    void SetReductionBits(int Value);
    void SetAnimationSpeed(int Value);
    void SetDrawOptions(TGIFDrawOptions Value);

    // The running progress step after Done of Count frames were written.
    void SaveProgress(int Done, int Count);
    // Progress notifications of the document's own work, of its frames' conversions and
    // renderings and of its painters.
    using TGraphic::Progress;

    // Releases what the frames keep besides their indices (the bitmaps they were made
    // from, their palettes). While the document has one frame and no global colour table,
    // that frame's local table becomes the global one.
    void Pack();
    // Gives all frames one global colour table of at most 256 colours (255 and a black
    // transparent entry when some frame shows see-through pixels), the most used colours
    // first, each other colour mapped to the nearest kept one; clears the local tables and
    // renumbers the frames' pixels (gif/color_map_optimizer.h).
    void OptimizeColorMap();

    std::unique_ptr<TGIFImageList> Frames;
    std::unique_ptr<TGIFHeader> Header;
    TGIFDrawOptions DrawOptions = GIFImageDefaultDrawOptions;
    TColorReduction ColorReduction = GIFImageDefaultColorReduction;
    int ReductionBits = GIFImageDefaultColorReductionBits;
    TDitherMode DitherMode = GIFImageDefaultDitherMode;
    TGIFCompression Compression = GIFImageDefaultCompression;
    TGIFWarning WarningHook;
    uint8_t ThreadPriority = GIFImageDefaultThreadPriority;
    int AnimationSpeed = GIFImageDefaultAnimationSpeed;
    TColor DrawBackgroundColor = clNone;

    bool Drawing = false;
    bool PaletteLookup = false;
    std::unique_ptr<TPalette> CachedPalette;
    // The logical screen as the painter composes it.
    std::unique_ptr<TBitmap> RenderBitmap;
    // What reading the file has made so far, held against the decoding limit.
    int64_t LoadBytes = 0;

  protected:
    const char* ClassName() const override { return "TGIFImage"; }

  private:
    std::mutex PainterListLock;
    std::vector<std::unique_ptr<TGIFPainter>> Painters;
    TGIFPainter* DrawPainter = nullptr;
};
