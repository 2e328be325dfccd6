/*
 * Keeps a GIF document's header and ordered frames in step with what is derived from them: the
 * composed screen bitmap, the cached palette and the running painters. Each change to the frames,
 * the screen size or the drawing options first stops the painters with StopDraw. It then drops
 * RenderBitmap, and CachedPalette where colours may change, so that the next Draw or GetPalette
 * builds them again, and it calls Changed. Saving writes the header, the frames and a trailer in
 * that order, between a starting and an ending progress notification.
 */
#include "gif/gif_image.h"

#include <algorithm>

#include "gif/color_map_optimizer.h"
#include "gif/gif_painter.h"

TGIFImage::TGIFImage()
    : Frames(std::make_unique<TGIFImageList>(this)), Header(std::make_unique<TGIFHeader>(this)) {
    // The header is prepared only after the colour table and the screen size have been reset, so a
    // new document starts from an empty, zero-sized screen.
    Clear();
}

TGIFImage::~TGIFImage() {
    // No painter may outlive the frames and the bitmap it paints from and into.
    StopDraw();
    // Frames take themselves out of Frames as they go, so the list must still be there.
    Frames->Clear();
}

void TGIFImage::Clear() {
    StopDraw();
    RenderBitmap.reset();
    Frames->Clear();
    // The background colour index and the aspect ratio stay for the next frames.
    Header->GlobalColorMap->Clear();
    Header->ScreenDescriptor.ScreenWidth = 0;
    Header->ScreenDescriptor.ScreenHeight = 0;
    Header->Prepare();
    CachedPalette.reset();
}

int TGIFImage::Add(std::unique_ptr<TGIFSubImage> Frame) {
    // A null frame raises the same error as a source that is not a graphic.
    if (!Frame) throw GIFException("Object type not supported for operation");
    // The frame and its extension list both point back here, so the warnings they raise reach this
    // document.
    Frame->OwnerImage = this;
    Frame->ExtensionList->OwnerImage = this;
    StopDraw();
    // Painters are stopped before the list grows, because a painter reads Frames. After that the
    // composed bitmap no longer matches and is dropped.
    const int index = Frames->Add(std::move(Frame));
    RenderBitmap.reset();
    Changed();
    return index;
}

int TGIFImage::Add(const TPersistent& Source) {
    if (dynamic_cast<const TGraphic*>(&Source) == nullptr)
        throw GIFException("Object type not supported for operation");
    // The frame already belongs to this document before Assign runs, so anything it reports during
    // the conversion reaches this document.
    auto frame = std::make_unique<TGIFSubImage>(this);
    frame->Assign(&Source);
    return Add(std::move(frame));
}

void TGIFImage::Pack() {
    StopDraw();
    RenderBitmap.reset();
    CachedPalette.reset();
    for (int i = 0; i < Frames->GetCount(); ++i) {
        TGIFSubImage* frame = Frames->GetImage(i);
        frame->SetBitmap(nullptr);
        frame->SetPalette(nullptr);
    }
    // This happens only with exactly one frame and an empty global table. For example, a single
    // frame with 16 local colours ends with those 16 in the global table and an empty local table.
    if (GetColorMap()->GetCount() == 0 && Frames->GetCount() == 1) {
        TGIFSubImage* frame = Frames->GetImage(0);
        GetColorMap()->Assign(frame->LocalColorMap.get());
        frame->LocalColorMap->Clear();
    }
}

void TGIFImage::OptimizeColorMap() {
    // No painter may draw from the tables while they change.
    StopDraw();
    // The lock stays held while the optimizer runs, so a Draw on another thread blocks at
    // PainterListLock before it can register a new painter.
    const std::lock_guard<std::mutex> held(PainterListLock);
    TColorMapOptimizer optimizer(*this);
    optimizer.Run();
}

void TGIFImage::SetWidth(int Value) {
    for (int i = 0; i < Frames->GetCount(); ++i) {
        const TGIFSubImage* frame = Frames->GetImage(i);
        // The frame's right edge must fit. A frame at Left 10 with Width 90 allows a Value of 100
        // but raises for 99. The check runs even when Value equals the current width.
        if (frame->Left() + frame->Width() > Value)
            throw GIFException("Image width too small for contained frames");
    }
    if (Value != GetWidth()) {
        // The screen descriptor holds the width in 16 bits.
        Header->ScreenDescriptor.ScreenWidth = static_cast<uint16_t>(Value);
        StopDraw();
        RenderBitmap.reset();
        Changed();
    }
}

void TGIFImage::SetHeight(int Value) {
    for (int i = 0; i < Frames->GetCount(); ++i) {
        const TGIFSubImage* frame = Frames->GetImage(i);
        if (frame->Top() + frame->Height() > Value)
            throw GIFException("Image height too small for contained frames");
    }
    if (Value != GetHeight()) {
        Header->ScreenDescriptor.ScreenHeight = static_cast<uint16_t>(Value);
        StopDraw();
        RenderBitmap.reset();
        Changed();
    }
}

TGIFVersion TGIFImage::GetVersion() const {
    // An empty document reports gvUnknown. Once a frame reports gv89a, the remaining frames are
    // not asked.
    TGIFVersion version = gvUnknown;
    for (int i = 0; i < Frames->GetCount(); ++i) {
        version = std::max(version, Frames->GetImage(i)->GetVersion());
        if (version == gv89a) break;
    }
    return version;
}

int TGIFImage::GetBitsPerPixel() const {
    // The header's depth is the floor, and the deepest frame raises it.
    int bits = Header->GetBitsPerPixel();
    for (int i = 0; i < Frames->GetCount(); ++i)
        bits = std::max(bits, Frames->GetImage(i)->GetBitsPerPixel());
    return bits;
}

int TGIFImage::GetColorResolution() const {
    int resolution = Header->GetColorResolution();
    for (int i = 0; i < Frames->GetCount(); ++i)
        resolution = std::max(resolution, Frames->GetImage(i)->GetColorResolution());
    return resolution;
}

void TGIFImage::Warning(TPersistent* Sender, TGIFSeverity Severity, const std::string& Message) {
    if (WarningHook) WarningHook(Sender, Severity, Message);
}

void TGIFImage::SetReductionBits(int Value) {
    // The accepted range is 3 to 8 inclusive.
    if (Value < 3 || Value > 8) throw GIFException("Invalid Bits Per Pixel value");
    ReductionBits = Value;
}

void TGIFImage::SetAnimationSpeed(int Value) {
    // Out-of-range values are pinned to the range: 1500 becomes 1000 and -5 becomes 0.
    AnimationSpeed = std::clamp(Value, 0, 1000);
}

void TGIFImage::SetDrawOptions(TGIFDrawOptions Value) {
    StopDraw();
    DrawOptions = Value;
    // Pack releases the bitmaps and palettes the frames made under the old options.
    Pack();
    // What was drawn or chosen under the old options (dithering decides the palette).
    RenderBitmap.reset();
    CachedPalette.reset();
    Changed();
}

void TGIFImage::SaveProgress(int Done, int Count) {
    // The result is Done/Count as a percentage, rounded half up. With 1 of 3, (200+3)/6 gives 33.
    // With 2 of 3, 403/6 gives 67. A Count of 0 reports 100.
    const int percent = Count > 0 ? (Done * 200 + Count) / (Count * 2) : 100;
    Progress(psRunning, percent, "Saving...");
}

void TGIFImage::SaveToStream(TStream& Stream) {
    Progress(psStarting, 0, "Saving...");
    try {
        Header->SaveToStream(Stream);
        Frames->SaveToStream(Stream);
        TGIFTrailer trailer(this);
        trailer.SaveToStream(Stream);
    } catch (...) {
        // The ending notification is still sent on failure, with 0, before the error goes on.
        Progress(psEnding, 0, "Saving...");
        throw;
    }
    Progress(psEnding, 100, "Saving...");
}
