#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/avifile/avifile.h"
#include "platform/avifile/bitmap_format.h"

using Bytes = std::vector<uint8_t>;

// Frames of Width x Height in Bits per pixel (8 with a colour table, 24 or 32), bottom-up
// rows padded to 4 bytes.
struct FrameSet {
    TBitmapFormat format;
    std::vector<Bytes> frames;

    // Frames of noise-like pixels, each frame different.
    FrameSet(int width, int height, int bits, int count);
    // Smooth frames, as photographs are, that move a little from frame to frame, so that
    // lossy codecs can be judged.
    static FrameSet Smooth(int width, int height, int bits, int count);
    Bytes FormatBytes() const { return format.Serialize(); }
    // Frame Index as an independent decoder gives it: top-down rows of blue, green, red.
    std::string TopDownBgr(size_t Index) const;
    std::string AllTopDownBgr() const;
};

struct WrittenFile {
    HRESULT make = AVIERR_OK, format = AVIERR_OK;
    std::vector<HRESULT> writes;    // of the frames
    std::vector<HRESULT> allWrites; // of frames and sound, in the order made
};

// What WriteAvi does besides the video.
struct WriteSettings {
    AVICOMPRESSOPTIONS options;   // fccHandler names the compressor
    const Bytes* audio = nullptr; // 16-bit stereo at 8,000 Hz, written before the frames
    int audioPieces = 1;          // or in as many chunks, spread over the frames
    uint64_t riffLimit = 0;       // 0 keeps the file layer's own
    uint32_t scale = 100000, rate = 2500000;
};

WrittenFile WriteAvi(const std::string& Path, const FrameSet& Set, const WriteSettings& Settings);
WrittenFile WriteAvi(const std::string& Path, const FrameSet& Set, FOURCC Codec);

Bytes ReadBytes(const std::string& Path);
// The video frames ffmpeg decodes from Path, as top-down blue-green-red rows.
std::string DecodedFrames(const std::string& Path);
// The sound ffmpeg decodes from Path as 16-bit little-endian samples.
std::string DecodedSound(const std::string& Path);
// What ffprobe says of the first video stream: codec_name, codec_tag_string, width, height,
// r_frame_rate and nb_read_frames (the frames it decodes).
std::map<std::string, std::string> ProbeVideo(const std::string& Path);
// The key-frame flags of the video packets as ffprobe reads them, one 'K' or '_' a packet.
std::string ProbeKeyFrames(const std::string& Path);
double Psnr(const std::string& A, const std::string& B);
