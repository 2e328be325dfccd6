/*
 * Provides the compressor for uncompressed frames. Begin accepts only BI_RGB bitmaps of 8, 24 or
 * 32 bits, copies their format and works out the frame size. Compress then hands each frame's
 * bytes unchanged to the sink.
 */
#include "platform/avifile/uncompressed_compressor.h"

#include <cstdlib>

namespace {

class TUncompressed : public TVideoCompressor {
  public:
    bool Begin(const TBitmapFormat& Input, const AVICOMPRESSOPTIONS&, TFrameRate,
               TBitmapFormat& Output) override {
        const BITMAPINFOHEADER& h = Input.Header;
        if (h.biCompression != BI_RGB ||
            (h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32))
            return false;
        if (h.biWidth <= 0 || h.biHeight == 0) return false;
        Output = Input;
        // The output stream carries no codec data, only the bitmap header.
        Output.CodecData.clear();
        // Height may be negative for a top-down bitmap, so its magnitude is used: with RowBytes 12
        // and height -10, a frame is 120 bytes. The product is kept in 64 bits so the UINT32_MAX
        // check below can see an oversized frame.
        frameBytes_ = static_cast<uint64_t>(Input.RowBytes()) * std::abs(h.biHeight);
        if (frameBytes_ > UINT32_MAX) return false;
        Output.Header.biSizeImage = static_cast<uint32_t>(frameBytes_);
        return true;
    }
    HRESULT Compress(const uint8_t* Bits, uint32_t Size, TChunkSink& Sink) override {
        if (Size < frameBytes_) return AVIERR_BADPARAM;
        // Uses the frameBytes_ that Begin set, so Begin must run first. Bytes past one frame are
        // not written, and every chunk is marked a key frame.
        return Sink.Put(Bits, static_cast<uint32_t>(frameBytes_), true);
    }
    // Makes the stream's chunks plain bits ("db") rather than compressed ("dc").
    bool WritesCompressedChunks() const override { return false; }

  private:
    uint64_t frameBytes_ = 0;
};

} // namespace

std::unique_ptr<TVideoCompressor> MakeUncompressedCompressor() {
    return std::make_unique<TUncompressed>();
}
