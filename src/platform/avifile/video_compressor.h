#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/avifile/avi_types.h"
#include "platform/avifile/bitmap_format.h"

// Where a compressor puts the chunks it makes, in the order they go into the file.
class TChunkSink {
  public:
    virtual HRESULT Put(const uint8_t* Data, uint32_t Size, bool KeyFrame) = 0;

  protected:
    ~TChunkSink() = default;
};

// The frame rate of the stream being compressed: Rate / Scale frames a second.
struct TFrameRate {
    uint32_t Scale = 1;
    uint32_t Rate = 25;
};

// Turns frames of one input format into the chunks of the format it writes.
class TVideoCompressor {
  public:
    virtual ~TVideoCompressor() = default;

    // Takes the frames' format; fills the stream format the chunks will have. False when
    // this compressor cannot take such frames.
    virtual bool Begin(const TBitmapFormat& Input, const AVICOMPRESSOPTIONS& Options,
                       TFrameRate Rate, TBitmapFormat& Output) = 0;
    // Compresses one frame (the input format's rows, bottom-up) and puts the chunks that
    // are ready: one a frame, except that a compressor which keeps frames back puts them
    // later. A failure of the sink is passed on.
    virtual HRESULT Compress(const uint8_t* Bits, uint32_t Size, TChunkSink& Sink) = 0;
    // Puts the chunks of every frame still kept back. Called once, at the stream's end.
    virtual HRESULT Finish(TChunkSink&) { return AVIERR_OK; }
    // Whether the chunks are compressed ("dc") or plain device-independent bits ("db").
    virtual bool WritesCompressedChunks() const { return true; }
};

struct TCompressorInfo {
    // The code the compressor is listed under and the other codes it answers to; the
    // file names the code it was asked for.
    FOURCC Code;
    std::vector<FOURCC> OtherCodes;
    const char* Name; // one line for the codec window
    // The quality (0 to 10,000) the compressor uses when the options leave it at 0.
    uint32_t DefaultQuality;
    std::function<std::unique_ptr<TVideoCompressor>()> Create;
};

// The compressors this platform has, uncompressed frames first; those whose encoder the
// installed libavcodec lacks are left out.
const std::vector<TCompressorInfo>& AvailableCompressors();
// The compressor registered under Code or one of its other codes, letters compared without
// case; 0 stands for uncompressed frames. Nullptr when there is none.
const TCompressorInfo* FindCompressor(FOURCC Code);
// The code as the compressor Info writes it into the file when it was asked for by Code
// (one of its codes in any case): the listed spelling of that code.
FOURCC FileCode(const TCompressorInfo& Info, FOURCC Code);
