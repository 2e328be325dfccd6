#pragma once

#include <cstdint>
#include <memory>

#include "platform/avifile/video_compressor.h"

// How a codec takes the quality setting (0 to 10,000; 0 leaves the codec's default).
enum class TQualityScale {
    None,           // lossless, or a codec without a quality setting
    QuantiserScale, // fixed quantiser 31 (worst) to 1 (best): 31 - quality * 30 / 10,000
    RateFactor,     // constant rate factor 51 (worst) to 1: 1 + 50 * (10,000 - quality) / 10,000
};

// How a codec takes the key-frame interval.
enum class TKeyFrameSetting {
    GroupOfPictures,  // a key frame every N frames
    KeyFrameDistance, // the frames from one key frame to the next less one (keyint_min)
};

// A codec of libavcodec and how this platform drives it.
struct TLibavcodecCodec {
    const char* Encoder;     // libavcodec's name of the encoder
    const char* PixelFormat; // the pixels it is given, by libavutil's name
    uint16_t BitCount;       // biBitCount of the stream format, unless the encoder sets one
    TQualityScale Quality;
    uint32_t DefaultQuality; // the quality that stands for the codec's own default
    bool HasDataRate;        // a data rate turns the quality setting into a bit-rate target
    TKeyFrameSetting KeyFrames;
    int SizeMultiple; // width and height must be multiples of this
};

// Whether the installed libavcodec has this encoder (loading the libraries when they are
// not loaded yet).
bool EncoderAvailable(const char* Encoder);

// A compressor on the encoder of Codec; nullptr when the libraries cannot be loaded. The
// stream format it makes names the code the options carry (fccHandler) and holds the
// encoder's own data (extradata) after the header.
std::unique_ptr<TVideoCompressor> MakeLibavcodecCompressor(const TLibavcodecCodec& Codec);
