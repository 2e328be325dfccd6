/*
 * Keeps one process-wide registry of video compressors and answers lookups by code. The two
 * built-in entries are added when the registry is made. The libavcodec entries are appended once,
 * on the first call to All, and only for encoders the library reports. FindCompressor searches the
 * built-in entries first, so finding one of them never triggers that load. FileCode does the
 * case-blind matching that lookups rely on, and returns the spelling stored in the entry.
 */
#include <cctype>
#include <mutex>

#include "platform/avifile/libavcodec_compressor.h"
#include "platform/avifile/motion_jpeg_compressor.h"
#include "platform/avifile/uncompressed_compressor.h"
#include "platform/avifile/video_compressor.h"

namespace {

// Builds a FOURCC from a four-letter literal; the array reference rejects literals of any other
// length at compile time.
constexpr FOURCC Code(const char (&text)[5]) {
    return MakeFourCC(text[0], text[1], text[2], text[3]);
}

// The codecs on libavcodec. Quality defaults: quantiser 4 for the MPEG-4 family, rate
// factor 23 for H.264 (the encoders' usual choices), quantiser 2 for Cinepak. H.264 in 4:2:0
// needs even sizes; Cinepak and Microsoft Video 1 code blocks of 4x4 pixels.
constexpr TLibavcodecCodec Mpeg4{.Encoder = "mpeg4",
                                 .PixelFormat = "yuv420p",
                                 .BitCount = 24,
                                 .Quality = TQualityScale::QuantiserScale,
                                 .DefaultQuality = 9000,
                                 .HasDataRate = true,
                                 .KeyFrames = TKeyFrameSetting::GroupOfPictures,
                                 .SizeMultiple = 1};
constexpr TLibavcodecCodec H264{.Encoder = "libx264",
                                .PixelFormat = "yuv420p",
                                .BitCount = 24,
                                .Quality = TQualityScale::RateFactor,
                                .DefaultQuality = 5600,
                                .HasDataRate = true,
                                .KeyFrames = TKeyFrameSetting::GroupOfPictures,
                                .SizeMultiple = 2};
constexpr TLibavcodecCodec HuffYuv{.Encoder = "huffyuv",
                                   .PixelFormat = "rgb24",
                                   .BitCount = 24,
                                   .Quality = TQualityScale::None,
                                   .DefaultQuality = 0,
                                   .HasDataRate = false,
                                   .KeyFrames = TKeyFrameSetting::GroupOfPictures,
                                   .SizeMultiple = 1};
constexpr TLibavcodecCodec Ffv1{.Encoder = "ffv1",
                                .PixelFormat = "bgr0",
                                .BitCount = 32,
                                .Quality = TQualityScale::None,
                                .DefaultQuality = 0,
                                .HasDataRate = false,
                                .KeyFrames = TKeyFrameSetting::GroupOfPictures,
                                .SizeMultiple = 1};
constexpr TLibavcodecCodec MsMpeg4v2{.Encoder = "msmpeg4v2",
                                     .PixelFormat = "yuv420p",
                                     .BitCount = 24,
                                     .Quality = TQualityScale::QuantiserScale,
                                     .DefaultQuality = 9000,
                                     .HasDataRate = true,
                                     .KeyFrames = TKeyFrameSetting::GroupOfPictures,
                                     .SizeMultiple = 1};
constexpr TLibavcodecCodec MsMpeg4v3{.Encoder = "msmpeg4",
                                     .PixelFormat = "yuv420p",
                                     .BitCount = 24,
                                     .Quality = TQualityScale::QuantiserScale,
                                     .DefaultQuality = 9000,
                                     .HasDataRate = true,
                                     .KeyFrames = TKeyFrameSetting::GroupOfPictures,
                                     .SizeMultiple = 1};
constexpr TLibavcodecCodec Cinepak{.Encoder = "cinepak",
                                   .PixelFormat = "rgb24",
                                   .BitCount = 24,
                                   .Quality = TQualityScale::QuantiserScale,
                                   .DefaultQuality = 9667,
                                   .HasDataRate = false,
                                   .KeyFrames = TKeyFrameSetting::GroupOfPictures,
                                   .SizeMultiple = 4};
constexpr TLibavcodecCodec MsVideo1{.Encoder = "msvideo1",
                                    .PixelFormat = "rgb555le",
                                    .BitCount = 16,
                                    .Quality = TQualityScale::None,
                                    .DefaultQuality = 0,
                                    .HasDataRate = false,
                                    .KeyFrames = TKeyFrameSetting::KeyFrameDistance,
                                    .SizeMultiple = 4};

// The factory lambda holds a reference to codec, so codec must outlive the entry. The constexpr
// tables at namespace scope above have static storage and do.
TCompressorInfo OnLibavcodec(FOURCC code, std::vector<FOURCC> others, const char* name,
                             const TLibavcodecCodec& codec) {
    return {code, std::move(others), name, codec.DefaultQuality,
            [&codec] { return MakeLibavcodecCompressor(codec); }};
}

// Our own compressors come first and are there from the start; those on libavcodec join
// when a code is looked for that is not ours, or the whole list is asked for, since that
// loads the libraries. The list never moves once made: callers keep pointers into it.
class TRegistry {
  public:
    TRegistry() {
        // The reserve keeps the vector from reallocating: 2 built-in plus 8 libavcodec entries fit
        // in 16. Pointers handed out by FindCompressor therefore stay valid after AddLibavcodec
        // appends.
        all_.reserve(16);
        all_.push_back(
            {Code("DIB "), {}, "Full Frames (Uncompressed)", 0, MakeUncompressedCompressor});
        all_.push_back(
            {Code("MJPG"), {}, "Motion JPEG", MotionJpegDefaultQuality, MakeMotionJpegCompressor});
        // Records how many leading entries are built-in, so FindCompressor can search just those.
        own_ = all_.size();
    }
    // Returns the whole vector without loading libavcodec; before All has run it holds only the
    // built-in entries.
    const std::vector<TCompressorInfo>& Own() const { return all_; }
    size_t OwnCount() const { return own_; }
    const std::vector<TCompressorInfo>& All() {
        // call_once makes the append happen a single time even when several threads ask for the
        // list together.
        std::call_once(libav_, [this] { AddLibavcodec(); });
        return all_;
    }

  private:
    void AddLibavcodec() {
        const struct {
            TCompressorInfo info;
            const char* encoder;
        } others[] = {
            {OnLibavcodec(Code("FMP4"), {Code("XVID"), Code("DIVX"), Code("DX50")},
                          "MPEG-4 Part 2 (also XVID, DIVX, DX50)", Mpeg4),
             Mpeg4.Encoder},
            {OnLibavcodec(Code("H264"), {Code("X264"), Code("AVC1")},
                          "H.264 x264 (also X264, AVC1)", H264),
             H264.Encoder},
            {OnLibavcodec(Code("HFYU"), {}, "HuffYUV, lossless RGB", HuffYuv), HuffYuv.Encoder},
            {OnLibavcodec(Code("FFV1"), {}, "FFV1, lossless RGB", Ffv1), Ffv1.Encoder},
            {OnLibavcodec(Code("MP42"), {}, "MS MPEG-4 v2", MsMpeg4v2), MsMpeg4v2.Encoder},
            {OnLibavcodec(Code("MP43"), {}, "MS MPEG-4 v3", MsMpeg4v3), MsMpeg4v3.Encoder},
            {OnLibavcodec(Code("cvid"), {}, "Cinepak", Cinepak), Cinepak.Encoder},
            {OnLibavcodec(Code("MSVC"), {Code("CRAM")}, "Microsoft Video 1 (also CRAM)", MsVideo1),
             MsVideo1.Encoder},
        };
        // The capacity check makes sure an append never reallocates. Entries whose encoder is
        // missing are skipped, so the list can be shorter than the table.
        for (const auto& entry : others)
            if (all_.size() < all_.capacity() && EncoderAvailable(entry.encoder))
                all_.push_back(entry.info);
    }

    std::vector<TCompressorInfo> all_;
    size_t own_ = 0;
    std::once_flag libav_;
};

TRegistry& Registry() {
    // A function-local static is built on first use, and C++ makes that first construction
    // thread-safe.
    static TRegistry registry;
    return registry;
}

// Upper-cases each of the four bytes separately, so "cvid" compares equal to "CVID". Bytes that
// are not letters pass through unchanged.
FOURCC UpperCase(FOURCC code) {
    FOURCC upper = 0;
    for (int shift = 0; shift < 32; shift += 8)
        upper |= static_cast<FOURCC>(std::toupper(static_cast<int>((code >> shift) & 0xFF)))
                 << shift;
    return upper;
}

} // namespace

const std::vector<TCompressorInfo>& AvailableCompressors() {
    return Registry().All();
}

const TCompressorInfo* FindCompressor(FOURCC Code) {
    TRegistry& registry = Registry();
    // Code 0 means uncompressed frames, which is always the first built-in entry.
    if (Code == 0) return &registry.Own().front();
    // The built-in entries are searched first, so looking up "MJPG" or "DIB " does not load
    // libavcodec.
    for (size_t i = 0; i < registry.OwnCount(); ++i)
        if (FileCode(registry.Own()[i], Code) != 0) return &registry.Own()[i];
    // Only a code that is not built-in forces the libavcodec entries in.
    for (const TCompressorInfo& info : registry.All())
        if (FileCode(info, Code) != 0) return &info;
    return nullptr;
}

FOURCC FileCode(const TCompressorInfo& Info, FOURCC Code) {
    // Code 0 yields the listed code. Otherwise, asking for "xvid" matches none here for the entry
    // listed as "FMP4", but the loop below returns its stored "XVID".
    if (Code == 0 || UpperCase(Info.Code) == UpperCase(Code)) return Info.Code;
    for (FOURCC other : Info.OtherCodes)
        if (UpperCase(other) == UpperCase(Code)) return other;
    // Zero means Code belongs to neither the listed code nor any other code of this entry.
    return 0;
}
