#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "avi_test_writer.h"
#include "platform/avifile/video_compressor.h"
#include "support/command_output.h"
#include "support/riff_reader.h"
#include "support/temp_folder.h"

namespace {

FOURCC Code(const std::string& text) {
    return MakeFourCC(text[0], text[1], text[2], text[3]);
}

struct CodecCase {
    std::string asked;   // the code given to the compressed stream
    std::string written; // the code the file names in the stream header and format
    std::string codec;   // ffprobe's codec name
    double psnrFloor;    // 0: lossless, the frames come back bit for bit
};

// Every code users pick, with the decoder ffprobe chooses for it. The floors were measured
// on FrameSet::Smooth frames at each codec's default quality, a few decibels below.
const std::vector<CodecCase>& AllCodecs() {
    static const std::vector<CodecCase> cases = {
        {"DIB ", "DIB ", "rawvideo", 0},   {"MJPG", "MJPG", "mjpeg", 37},
        {"FMP4", "FMP4", "mpeg4", 33},     {"xvid", "XVID", "mpeg4", 33},
        {"DIVX", "DIVX", "mpeg4", 33},     {"DX50", "DX50", "mpeg4", 33},
        {"H264", "H264", "h264", 33},      {"X264", "X264", "h264", 33},
        {"avc1", "AVC1", "h264", 33},      {"HFYU", "HFYU", "huffyuv", 0},
        {"FFV1", "FFV1", "ffv1", 0},       {"MP42", "MP42", "msmpeg4v2", 33},
        {"MP43", "MP43", "msmpeg4v3", 33}, {"CVID", "cvid", "cinepak", 31},
        {"MSVC", "MSVC", "msvideo1", 28},  {"cram", "CRAM", "msvideo1", 28},
    };
    return cases;
}

// The key-frame flags of the video chunks in the file's idx1, one 'K' or '_' a chunk.
std::string IndexedKeyFrames(const std::string& path) {
    const RiffChunk riff = ParseRiff(ReadBytes(path));
    const RiffChunk* idx1 = FindChunk(riff, {"idx1"});
    std::string keys;
    if (idx1 == nullptr) return keys;
    for (size_t at = 0; at + 16 <= idx1->data.size(); at += 16)
        if (idx1->data[at] == '0' && idx1->data[at + 1] == '0')
            keys += (Le32(idx1->data, at + 4) & AVIIF_KEYFRAME) != 0 ? 'K' : '_';
    return keys;
}

bool Lossless(const CodecCase& c) {
    return c.psnrFloor == 0;
}

class Compressors : public testing::Test {
  protected:
    void SetUp() override {
        if (!ProgramAvailable("ffprobe")) GTEST_SKIP() << "ffmpeg (ffprobe) is not installed";
    }
    // Whether the installed libraries have the compressor of Code; H.264 needs libx264.
    static bool Have(const std::string& code) { return FindCompressor(Code(code)) != nullptr; }

    TempFolder temp;
    std::string path = temp / "out.avi";
};

} // namespace

TEST_F(Compressors, EveryCodeIsReadBackByAnIndependentDecoder) {
    const FrameSet set = FrameSet::Smooth(64, 48, 24, 7);
    for (const CodecCase& c : AllCodecs()) {
        SCOPED_TRACE(c.asked);
        if (!Have(c.asked)) {
            // Only H.264 may be missing (a libavcodec built without libx264); its codes are
            // then unknown ones.
            EXPECT_EQ(c.codec, "h264") << "no compressor for " << c.asked;
            EXPECT_EQ(WriteAvi(path, set, Code(c.asked)).make, AVIERR_NOCOMPRESSOR);
            std::printf("  %s: not in the installed libavcodec\n", c.asked.c_str());
            continue;
        }
        const WrittenFile written = WriteAvi(path, set, Code(c.asked));
        ASSERT_EQ(written.make, AVIERR_OK);
        ASSERT_EQ(written.format, AVIERR_OK);
        EXPECT_EQ(written.writes, std::vector<HRESULT>(set.frames.size(), AVIERR_OK));

        std::map<std::string, std::string> probed = ProbeVideo(path);
        EXPECT_EQ(probed["codec_name"], c.codec);
        EXPECT_EQ(probed["width"], "64");
        EXPECT_EQ(probed["height"], "48");
        EXPECT_EQ(probed["r_frame_rate"], "25/1");
        EXPECT_EQ(probed["nb_read_frames"], "7") << "every frame given is in the file";

        const RiffChunk riff = ParseRiff(ReadBytes(path));
        const Bytes& strh = FindChunk(riff, {"hdrl", "strl", "strh"})->data;
        const Bytes& strf = FindChunk(riff, {"hdrl", "strl", "strf"})->data;
        EXPECT_EQ(std::string(strh.begin() + 4, strh.begin() + 8), c.written) << "handler";
        EXPECT_EQ(Le32(strh, 32), 7u) << "stream length";
        EXPECT_EQ(Le32(strf, 0), strf.size()) << "biSize counts the codec's own data";
        if (c.asked != "DIB ") {
            EXPECT_EQ(std::string(strf.begin() + 16, strf.begin() + 20), c.written)
                << "biCompression";
            EXPECT_EQ(probed["codec_tag_string"], c.written);
        }

        const std::string decoded = DecodedFrames(path);
        const std::string expected = set.AllTopDownBgr();
        if (Lossless(c)) {
            EXPECT_TRUE(decoded == expected) << "bit for bit";
        } else {
            const double psnr = Psnr(decoded, expected);
            EXPECT_GE(psnr, c.psnrFloor);
            std::printf("  %s: PSNR %.1f dB, %zu bytes\n", c.asked.c_str(), psnr,
                        ReadBytes(path).size());
        }
    }
}

TEST_F(Compressors, PaletteAndThirtyTwoBitFramesToo) {
    for (int bits : {8, 32}) {
        const FrameSet set = FrameSet::Smooth(64, 48, bits, 3);
        const std::string expected = set.AllTopDownBgr();
        for (const CodecCase& c : AllCodecs()) {
            SCOPED_TRACE(c.asked + " from " + std::to_string(bits) + " bits");
            if (!Have(c.asked)) continue;
            const WrittenFile written = WriteAvi(path, set, Code(c.asked));
            ASSERT_EQ(written.format, AVIERR_OK);
            const std::string decoded = DecodedFrames(path);
            if (Lossless(c)) {
                EXPECT_TRUE(decoded == expected) << "bit for bit";
            } else {
                EXPECT_GE(Psnr(decoded, expected), c.psnrFloor - 3);
            }
        }
    }
}

// Room for a frame with pages no one may read on both sides of it, so that reading outside
// the frame ends the process. Sizes of whole pages fill the room exactly.
class GuardedFrame {
  public:
    explicit GuardedFrame(size_t Bytes) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t room = (Bytes + page - 1) / page * page;
        size_ = room + 2 * page;
        void* base = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) return;
        base_ = static_cast<uint8_t*>(base);
        if (mprotect(base_ + page, room, PROT_READ | PROT_WRITE) != 0) return;
        data_ = base_ + page + room - Bytes;
    }
    ~GuardedFrame() {
        if (base_ != nullptr) munmap(base_, size_);
    }
    GuardedFrame(const GuardedFrame&) = delete;
    GuardedFrame& operator=(const GuardedFrame&) = delete;
    uint8_t* data() const { return data_; }

  private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

struct CountingSink : TChunkSink {
    int chunks = 0;
    HRESULT Put(const uint8_t*, uint32_t, bool) override {
        ++chunks;
        return AVIERR_OK;
    }
};

// The codec libraries read ahead of where they work; a compressor gives them only what it
// may read, whatever lies after the frame.
TEST(CompressorInput, NothingOutsideTheFrameIsRead) {
    for (int bits : {8, 24, 32}) {
        const FrameSet set = FrameSet::Smooth(64, 64, bits, 3);
        for (const CodecCase& c : AllCodecs()) {
            SCOPED_TRACE(c.asked + " from " + std::to_string(bits) + " bits");
            const TCompressorInfo* info = FindCompressor(Code(c.asked));
            if (info == nullptr) continue;
            const std::unique_ptr<TVideoCompressor> compressor = info->Create();
            AVICOMPRESSOPTIONS options;
            options.fccHandler = Code(c.asked);
            TBitmapFormat output;
            ASSERT_TRUE(compressor->Begin(set.format, options, TFrameRate{}, output));
            const uint32_t bytes = static_cast<uint32_t>(set.frames[0].size());
            const GuardedFrame frame(bytes);
            ASSERT_NE(frame.data(), nullptr);
            CountingSink sink;
            for (const Bytes& pixels : set.frames) {
                std::memcpy(frame.data(), pixels.data(), bytes);
                ASSERT_EQ(compressor->Compress(frame.data(), bytes, sink), AVIERR_OK);
            }
            ASSERT_EQ(compressor->Finish(sink), AVIERR_OK);
            EXPECT_EQ(sink.chunks, 3);
        }
    }
}

// Each chunk's key-frame flag in the index is the one the codec gave it: an independent
// reader sees the same key frames, at least as many as the setting asks for.
TEST_F(Compressors, KeyFramesFollowTheSettingAndReachTheIndex) {
    const FrameSet set = FrameSet::Smooth(64, 48, 24, 10);
    const struct {
        std::string code;
        uint32_t every;
        std::string keys; // empty: the codec adds key frames of its own
    } cases[] = {
        {"FMP4", 3, "K__K__K__K"}, {"H264", 4, "K___K___K_"}, {"MP42", 5, "K____K____"},
        {"MP43", 2, "K_K_K_K_K_"}, {"FFV1", 4, "K___K___K_"}, {"MSVC", 3, "K__K__K__K"},
        {"MSVC", 1, "KKKKKKKKKK"}, {"HFYU", 3, "KKKKKKKKKK"}, {"MJPG", 3, "KKKKKKKKKK"},
        {"DIB ", 3, "KKKKKKKKKK"}, {"cvid", 3, ""},           {"FMP4", 0, ""},
        {"H264", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code + " every " + std::to_string(c.every));
        if (!Have(c.code)) continue;
        WriteSettings settings;
        settings.options.fccHandler = Code(c.code);
        settings.options.dwKeyFrameEvery = c.every;
        settings.options.dwFlags = c.every != 0 ? AVICOMPRESSF_KEYFRAMES : 0;
        WriteAvi(path, set, settings);
        const std::string indexed = IndexedKeyFrames(path);
        EXPECT_EQ(indexed, ProbeKeyFrames(path));
        if (!c.keys.empty()) {
            EXPECT_EQ(indexed, c.keys);
        }
        EXPECT_EQ(indexed.substr(0, 1), "K") << "the first frame can be started from";
        if (c.every != 0) {
            EXPECT_EQ(indexed.find(std::string(c.every, '_')), std::string::npos) << indexed;
        }
    }
}

// Higher quality makes larger chunks closer to the frames; a data rate, where the codec
// has one, makes the file follow it instead.
TEST_F(Compressors, QualityAndDataRate) {
    const FrameSet set = FrameSet::Smooth(96, 64, 24, 25);
    const std::string expected = set.AllTopDownBgr();
    struct Result {
        size_t bytes;
        double psnr;
    };
    auto write = [&](const std::string& code, uint32_t quality) {
        WriteSettings settings;
        settings.options.fccHandler = Code(code);
        settings.options.dwQuality = quality;
        EXPECT_EQ(WriteAvi(path, set, settings).format, AVIERR_OK);
        return Result{ReadBytes(path).size(), Psnr(DecodedFrames(path), expected)};
    };
    for (const std::string code : {"MJPG", "FMP4", "H264", "MP42", "MP43", "cvid"}) {
        SCOPED_TRACE(code);
        if (!Have(code)) continue;
        const Result low = write(code, 2000), high = write(code, 9500);
        EXPECT_LT(low.bytes, high.bytes);
        EXPECT_LT(low.psnr, high.psnr);
    }
    for (const std::string code : {"FMP4", "H264", "MP42", "MP43"}) {
        SCOPED_TRACE(code);
        if (!Have(code)) continue;
        // One second of frames that take much more than the rate at the best quality: the
        // file follows the rate instead (its first key frame may go above it).
        const FrameSet busy(96, 64, 24, 25);
        WriteSettings settings;
        settings.options.fccHandler = Code(code);
        settings.options.dwQuality = 10000;
        WriteAvi(path, busy, settings);
        const size_t unlimited = ReadBytes(path).size();
        settings.options.dwFlags = AVICOMPRESSF_DATARATE;
        settings.options.dwBytesPerSecond = 40000;
        WriteAvi(path, busy, settings);
        const size_t limited = ReadBytes(path).size();
        settings.options.dwBytesPerSecond = 10000;
        WriteAvi(path, busy, settings);
        const size_t slower = ReadBytes(path).size();
        EXPECT_GT(unlimited, 150000u);
        EXPECT_LT(limited, 8192 + 2 * 40000u);
        EXPECT_LT(slower, limited);
    }
}

// Codecs that work on blocks refuse frame sizes they cannot code: the stream gets no
// format and no file is made, which the compile reports as its zero-size error.
TEST_F(Compressors, FrameSizesACodecCannotTakeLeaveTheFileEmpty) {
    const struct {
        std::string code;
        int width, height;
        bool taken;
    } cases[] = {
        {"H264", 34, 26, true},  {"H264", 33, 26, false}, {"H264", 34, 25, false},
        {"cvid", 36, 28, true},  {"cvid", 34, 28, false}, {"MSVC", 36, 28, true},
        {"MSVC", 36, 26, false}, {"FMP4", 33, 25, true},  {"MP43", 1, 1, true},
        {"HFYU", 33, 25, true},  {"FFV1", 1, 1, true},    {"MJPG", 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        if (!Have(c.code)) continue;
        const FrameSet set = FrameSet::Smooth(c.width, c.height, 24, 2);
        std::filesystem::remove(path);
        const WrittenFile written = WriteAvi(path, set, Code(c.code));
        EXPECT_EQ(written.format, c.taken ? AVIERR_OK : AVIERR_BADFORMAT);
        if (c.taken) {
            EXPECT_EQ(ProbeVideo(path)["nb_read_frames"], "2");
        } else {
            EXPECT_FALSE(PathExists(path)) << "no file is made";
        }
    }
}

// The codec libraries bring some hundred libraries with them: a run with our own
// compressors does not load them, a code that is not ours does.
TEST(CompressorRegistry, OurOwnCodesLeaveTheCodecLibrariesUnloaded) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process runs the statement
    const auto loaded = [] {
        return ReadFile("/proc/self/maps").find("libavcodec") != std::string::npos;
    };
    EXPECT_EXIT(
        {
            const bool own = FindCompressor(Code("DIB ")) != nullptr &&
                             FindCompressor(Code("mjpg")) != nullptr &&
                             FindCompressor(0) != nullptr;
            const bool before = loaded();
            const bool found = FindCompressor(Code("FMP4")) != nullptr;
            std::exit(own && !before && found && loaded() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
