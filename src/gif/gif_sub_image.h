#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gif/gif_color_map.h"
#include "gif/gif_item.h"
#include "platform/graphics/bitmap.h"
#include "platform/imaging/palettes.h"

class TCanvas;
class TGIFGraphicControlExtension;

// One frame of a document: its position and size, its optional local colour table, its
// pixels as colour indices (rows top to bottom, Width bytes each) and its extensions.
class TGIFSubImage : public TGIFItem {
  public:
    explicit TGIFSubImage(TGIFImage* GIFImage);
    // Takes the frame out of its document's frame list before it goes.
    ~TGIFSubImage() override;
    TGIFSubImage(const TGIFSubImage&) = delete;
    TGIFSubImage& operator=(const TGIFSubImage&) = delete;

    TGIFVersion GetVersion() const override;
    // Writes the extensions, then (unless the frame is empty) the image descriptor, the
    // local colour table and the image data.
    void SaveToStream(TStream& Stream) override;
    // The same with the image data as Compress made it earlier into EncodedData (null:
    // compressed now).
    void SaveToStream(TStream& Stream, TMemoryStream* EncodedData);
    // Recomputes the packed fields of the image descriptor.
    void Prepare();
    // Writes the frame's image data: minimum code size, data sub-blocks, terminator.
    void Compress(TStream& Stream);

    void Clear();
    // 1 left, 2 top, 3 width, 4 height; anything else 0.
    uint16_t GetBounds(int Index) const;
    void SetBounds(int Index, uint16_t Value);
    void DoSetBounds(uint16_t ALeft, uint16_t ATop, uint16_t AWidth, uint16_t AHeight);
    uint16_t Left() const { return Descriptor.Left; }
    uint16_t Top() const { return Descriptor.Top; }
    uint16_t Width() const { return Descriptor.Width; }
    uint16_t Height() const { return Descriptor.Height; }

    void NewImage();
    void FreeImage();
    void NeedImage();
    bool GetEmpty() const;
    uint8_t* GetScanline(int Row);
    uint8_t GetPixel(int Column, int Row);
    TGIFColorMap* GetActiveColorMap() const;
    int GetBitsPerPixel() const { return LocalColorMap->GetBitsPerPixel(); }
    int GetColorResolution() const { return GetBitsPerPixel() - 1; }
    bool GetInterlaced() const { return (Descriptor.PackedFields & 0x40) != 0; }
    void SetInterlaced(bool Value);

    const uint8_t* Data() const { return IndexData.data(); }

    // Null clears the frame. A bitmap becomes the frame's pixels and local colour table
    // (gif/gif_bitmap_import.h); another graphic is drawn at its own size onto a 24-bit
    // bitmap first.
    void Assign(const TPersistent* Source) override;
    // The bitmap the pixels were taken from; null releases it.
    void SetBitmap(std::unique_ptr<TBitmap> Value) { CachedBitmap = std::move(Value); }
    void FreeBitmap() { CachedBitmap.reset(); }
    // The palette made for drawing the frame; null releases it.
    void SetPalette(std::unique_ptr<TPalette> Value) { CachedPalette = std::move(Value); }

    // Reads the frame's extensions, then (unless only extensions follow) its image
    // descriptor, local colour table and image data.
    void LoadFromStream(TStream& Stream) override;
    // Decodes the image data at the stream's position into IndexData.
    void Decompress(TStream& Stream);

    // Draws the frame where it lies when the logical screen is shown in Rect.
    void Draw(TCanvas& Canvas, const TRect& Rect, bool Transparent, bool Tile);
    // Draws the frame's bitmap scaled into Rect, through its mask when Transparent.
    void StretchDraw(TCanvas& Canvas, const TRect& Rect, bool Transparent, bool Tile);
    // Where the frame lies when the logical screen is shown in Rect.
    TRect ScaleRect(const TRect& Rect) const;
    // The frame as a bitmap, rendered in 8 bits on first use; none for an empty frame.
    TBitmap* GetBitmap();
    // The colours the frame's bitmap is made with.
    TPalette GetPalette();
    // Whether the frame has a mask of transparent pixels; builds it when still pending.
    bool HasMask();
    void FreeMask() {
        MaskHandle.reset();
        MaskPending = true;
    }

    // Made for drawing (or taken over from an imported bitmap) and kept until the frame
    // changes.
    std::unique_ptr<TBitmap> CachedBitmap;
    std::unique_ptr<TPalette> CachedPalette;

    std::vector<uint8_t> IndexData;
    // Width x Height; 65535 x 65535 is past what 32 bits hold.
    int64_t IndexDataSize = 0;
    std::unique_ptr<TGIFLocalColorMap> LocalColorMap;
    TImageDescriptor Descriptor;
    std::unique_ptr<TGIFExtensionList> ExtensionList;
    bool HasTransparency = false;
    TGIFGraphicControlExtension* ControlExtension = nullptr;

    // 1 bit a pixel, 1 where the frame is transparent.
    std::unique_ptr<TBitmap> MaskHandle;
    bool MaskPending = true;

  protected:
    const char* ClassName() const override { return "TGIFSubImage"; }

  private:
    std::unique_ptr<TBitmap> DoGetBitmap();
    std::unique_ptr<TBitmap> DoGetDitherBitmap();
};
