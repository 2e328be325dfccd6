/*
 * Exercises the AVI writer through its free functions: open it with a time scale and frame rate,
 * prepare the video stream with a codec, write frames and wave sound, then finish, release or
 * discard it. Tests check returned codes and the writer's Failed, NextFrame and NextSample fields.
 * Finished files are parsed as RIFF chunks to check header fields and chunk counts. The fixture
 * gives each test its own temporary folder, with out.avi as the target.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "avi/avi_writer.h"
#include "avi/wave_file.h"
#include "avi/wave_fixtures.h"
#include "platform/graphics/bitmap.h"
#include "support/file_size_limit.h"
#include "support/riff_reader.h"
#include "support/temp_folder.h"

namespace {

// Writes width * 3 bytes a row, three bytes a pixel, in a pattern from x and y before
// SetPixelFormat, so the frames are not blank.
std::unique_ptr<TBitmap> Frame(int width, int height, TPixelFormat format) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap->ScanLine(y);
        for (int x = 0; x < width * 3; ++x)
            row[x] = static_cast<uint8_t>(x * 9 + y * 40);
    }
    bitmap->SetPixelFormat(format);
    return bitmap;
}

// Only the four-character handler is set, so code must hold at least four characters, as in "DIB "
// with its trailing space.
AVICOMPRESSOPTIONS Codec(const char* code) {
    AVICOMPRESSOPTIONS options;
    options.fccHandler = MakeFourCC(code[0], code[1], code[2], code[3]);
    return options;
}

class AviWriter : public testing::Test {
  protected:
    TempFolder temp;
    std::string path = temp / "out.avi";
};

} // namespace

// Each expected rate is fps * 100000 cut to a whole number: 29.97 gives 2996999, not 2997000.
TEST_F(AviWriter, RateAndScaleComeFromTheFrameRate) {
    struct Case {
        double fps;
        uint32_t rate;
    } cases[] = {{25.0, 2500000}, {29.97, 2996999}, {10.0, 1000000}, {23.976, 2397599}};
    for (const Case& c : cases) {
        AviWriterHandle writer(OpenWriter(path.c_str(), 100000.0, c.fps));
        ASSERT_TRUE(writer);
        EXPECT_EQ(writer->VideoScale, 100000u);
        EXPECT_EQ(writer->VideoRate, c.rate) << c.fps;
    }
    // A folder that does not exist makes OpenWriter return nullptr rather than a writer.
    EXPECT_EQ(OpenWriter((temp / "missing/x.avi").c_str(), 100000.0, 25.0), nullptr);
}

// The header keeps the rate and scale in 32 bits, and the file's microseconds per frame
// too; a rate outside them would be written wrong, or as 0.
TEST(AviHeaderRate, FitsOnlyWhatTheHeaderCanHold) {
    struct Case {
        double fps;
        bool fits;
    } cases[] = {{29.97, true},      {0.00024, true}, {0.000239, false}, {0.0001, false},
                 {1e-300, false},    {0, false},      {-25, false},      {42949.67, true},
                 {42949.673, false}, {1e6, false},    {1e308, false}};
    // The cases bracket each edge: 0.00024 fits but 0.000239 does not, and 42949.67 fits but
    // 42949.673 does not. Zero, negative and extreme rates never fit.
    for (const Case& c : cases)
        EXPECT_EQ(RateFitsAviHeader(AviTimeScale, c.fps), c.fits) << c.fps;
    EXPECT_FALSE(RateFitsAviHeader(0.5, 100)) << "a scale below 1";
}

// Null writers get AVIERR_BADHANDLE from every call. A real writer refuses an empty or null frame,
// and a null wave path, with AVIERR_BADPARAM, without becoming Failed.
TEST_F(AviWriter, ChecksComeBeforeWork) {
    auto frame = Frame(8, 4, pf24bit);
    TBitmap empty;
    const AVICOMPRESSOPTIONS dib = Codec("DIB ");
    EXPECT_EQ(PrepareVideoStream(nullptr, frame.get(), &dib, false, nullptr), AVIERR_BADHANDLE);
    EXPECT_EQ(WriteVideoFrame(nullptr, frame.get()), AVIERR_BADHANDLE);
    EXPECT_EQ(WriteWaveAudio(nullptr, "x.wav"), AVIERR_BADHANDLE);
    EXPECT_EQ(ReleaseWriter(nullptr), AVIERR_BADHANDLE);

    AviWriterHandle writer(OpenWriter(path.c_str(), 100000.0, 25.0));
    EXPECT_EQ(PrepareVideoStream(writer.get(), &empty, &dib, false, nullptr), AVIERR_BADPARAM);
    EXPECT_EQ(PrepareVideoStream(writer.get(), nullptr, &dib, false, nullptr), AVIERR_BADPARAM);
    EXPECT_EQ(WriteWaveAudio(writer.get(), nullptr), AVIERR_BADPARAM);
    EXPECT_FALSE(writer->Failed);
    EXPECT_EQ(PrepareVideoStream(writer.get(), frame.get(), &dib, false, nullptr), AVIERR_OK);
    // The video stream is prepared once per writer; the repeat is refused, yet the writer still
    // takes frames.
    EXPECT_EQ(PrepareVideoStream(writer.get(), frame.get(), &dib, false, nullptr),
              AVIERR_COMPRESSOR);
    EXPECT_EQ(WriteVideoFrame(writer.get(), frame.get()), AVIERR_OK);
    EXPECT_EQ(writer->NextFrame, 1u);
    // Sound that is not there leaves the file being written as it was.
    EXPECT_EQ(WriteWaveAudio(writer.get(), (temp / "none.wav").c_str()), AVIERR_FILEOPEN);
    EXPECT_FALSE(writer->Failed);
    EXPECT_EQ(WriteVideoFrame(writer.get(), frame.get()), AVIERR_OK);
}

TEST_F(AviWriter, UnknownCodecFailsTheWriterAndLeavesNoFile) {
    auto frame = Frame(8, 4, pf24bit);
    const AVICOMPRESSOPTIONS unknown = Codec("ABCD");
    {
        AviWriterHandle writer(OpenWriter(path.c_str(), 100000.0, 25.0));
        EXPECT_EQ(PrepareVideoStream(writer.get(), frame.get(), &unknown, false, nullptr),
                  AVIERR_NOCOMPRESSOR);
        EXPECT_TRUE(writer->Failed);
        EXPECT_EQ(WriteVideoFrame(writer.get(), frame.get()), AVIERR_ERROR);
    }
    // The writer is released at the end of the block above, so only here can the check see that no
    // file was left at path.
    EXPECT_FALSE(PathExists(path));
}

TEST_F(AviWriter, FramesAndSoundReachTheFile) {
    const uint32_t rate = 11025;
    WriteFile(temp / "sound.wav",
              WaveBuilder().Format(1, 2, rate, 16).Data(Samples(4 * rate)).FileText());
    for (TPixelFormat format : {pf24bit, pf8bit}) {
        auto frame = Frame(8, 4, format);
        {
            AviWriterHandle writer(OpenWriter(path.c_str(), 100000.0, 25.0));
            const AVICOMPRESSOPTIONS dib = Codec("DIB ");
            ASSERT_EQ(PrepareVideoStream(writer.get(), frame.get(), &dib, false, nullptr),
                      AVIERR_OK);
            ASSERT_EQ(WriteWaveAudio(writer.get(), (temp / "sound.wav").c_str()), AVIERR_OK);
            // 16-bit stereo makes a 4-byte sample frame, so 4 * rate bytes is rate frames, one
            // second. That gives NextSample and dwLength of rate, and dwRate of 4 * rate over
            // dwScale 4.
            EXPECT_EQ(writer->NextSample, rate);
            EXPECT_EQ(writer->AudioFormat.nChannels, 2);
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(WriteVideoFrame(writer.get(), frame.get()), AVIERR_OK);
        }
        const RiffChunk riff = ParseRiff(ReadFileBytes(path));
        const RiffChunk* hdrl = FindChunk(riff, {"hdrl"});
        // hdrl holds avih and one strl per stream, video then audio. children[1].children[1] is
        // the video strf (a 40-byte BITMAPINFOHEADER, plus a 256-entry palette for 8-bit), and
        // children[2].children[0] is the audio strh.
        ASSERT_EQ(hdrl->children.size(), 3u);
        const std::vector<uint8_t>& video = hdrl->children[1].children[1].data;
        EXPECT_EQ(video.size(), format == pf8bit ? 40u + 1024u : 40u)
            << "8-bit frames carry their palette";
        const std::vector<uint8_t>& audio = hdrl->children[2].children[0].data;
        EXPECT_EQ(Le32(audio, 20), 4u) << "dwScale";
        EXPECT_EQ(Le32(audio, 24), 4u * rate) << "dwRate";
        EXPECT_EQ(Le32(audio, 32), rate) << "dwLength";
        EXPECT_EQ(Le32(audio, 44), 4u) << "dwSampleSize";
        EXPECT_EQ(Le32(audio, 36 + 4), 0xFFFFFFFFu) << "dwQuality";
        const RiffChunk* movi = FindChunk(riff, {"movi"});
        // movi holds the one sound chunk, 01wb, ahead of the three video frames.
        ASSERT_EQ(movi->children.size(), 4u);
        EXPECT_EQ(movi->children[0].id, "01wb");
        EXPECT_EQ(movi->children[0].data, Samples(4 * rate));
    }
}

// A file the file system has no room for (a file size limit here, as a full disk) refuses
// the frame that does not fit and the writer takes no more; finishing the file tells how
// many frames it holds, which with a compressor on a thread of its own can be fewer than the
// writes that succeeded. The file is then completed with them, or dropped.
TEST_F(AviWriter, FinishingAFileWithoutRoomCountsTheFramesItHolds) {
    // The limit leaves room for five uncompressed frame chunks of 8 + 9216 bytes beyond its fixed
    // amounts, which is why the DIB case expects exactly five held frames.
    auto frame = Frame(64, 48, pf24bit); // 9216 bytes a frame uncompressed
    const rlim_t limit = 8192 + 12 + 5 * (8 + 9216) + 500;
    for (const char* code : {"DIB ", "HFYU"})
        for (const bool keep : {true, false}) {
            SCOPED_TRACE(std::string(code) + (keep ? ", kept" : ", dropped"));
            std::filesystem::remove(path);
            std::vector<HRESULT> writes;
            HRESULT finished = AVIERR_OK, released = AVIERR_OK;
            uint32_t held = 0;
            {
                FileSizeLimit disk(limit);
                AVI_WRITER_CLASS* writer = OpenWriter(path.c_str(), 100000.0, 25.0);
                ASSERT_NE(writer, nullptr);
                const AVICOMPRESSOPTIONS options = Codec(code);
                ASSERT_EQ(PrepareVideoStream(writer, frame.get(), &options, false, nullptr),
                          AVIERR_OK);
                for (int i = 0; i < 40; ++i) {
                    frame->ScanLine(0)[0] = static_cast<uint8_t>(i * 37); // frames differ
                    writes.push_back(WriteVideoFrame(writer, frame.get()));
                }
                finished = FinishWriter(writer);
                // NextFrame is read after FinishWriter, when it counts the frames the file holds
                // rather than the writes that were accepted.
                held = writer->NextFrame;
                if (keep)
                    released = ReleaseWriter(writer);
                else
                    DiscardWriter(writer);
            }
            EXPECT_EQ(finished, AVIERR_OK);
            // The expected pattern is AVIERR_OK up to the first AVIERR_BADSIZE, then only
            // AVIERR_ERROR, with held between 1 and the number of accepted writes.
            const auto refused = std::find(writes.begin(), writes.end(), AVIERR_BADSIZE);
            ASSERT_NE(refused, writes.end());
            EXPECT_TRUE(
                std::all_of(writes.begin(), refused, [](HRESULT r) { return r == AVIERR_OK; }));
            EXPECT_TRUE(std::all_of(refused + 1, writes.end(), [](HRESULT r) {
                return r == AVIERR_ERROR;
            })) << "the writer takes nothing after a refusal";
            EXPECT_GE(held, 1u);
            EXPECT_LE(held, static_cast<uint32_t>(refused - writes.begin()));
            if (std::string(code) == "DIB ") {
                EXPECT_EQ(held, 5u);
            }
            if (!keep) {
                EXPECT_FALSE(PathExists(path));
                EXPECT_EQ(NamesIn(temp.Path()), std::vector<std::string>{})
                    << "no temporary file is left";
                continue;
            }
            EXPECT_EQ(released, AVIERR_OK);
            const std::vector<uint8_t> file = ReadFileBytes(path);
            EXPECT_LE(file.size(), limit);
            const RiffChunk riff = ParseRiff(file);
            // The kept file agrees with itself: avih's dwTotalFrames at offset 16, the movi chunk
            // count and idx1's 16-byte entries all equal held.
            EXPECT_EQ(Le32(FindChunk(riff, {"hdrl", "avih"})->data, 16), held);
            EXPECT_EQ(FindChunk(riff, {"movi"})->children.size(), held);
            EXPECT_EQ(FindChunk(riff, {"idx1"})->data.size(), 16u * held);
        }
}

TEST_F(AviWriter, InvalidSoundRaisesAndLeavesTheWriterUsable) {
    auto frame = Frame(8, 4, pf24bit);
    // Format tag 3 (IEEE float), one channel, 32 bits: sound that the writer refuses by raising
    // EInvalidAudio.
    WriteFile(temp / "bad.wav", WaveBuilder().Format(3, 1, 8000, 32).Data(Samples(16)).FileText());
    AviWriterHandle writer(OpenWriter(path.c_str(), 100000.0, 25.0));
    const AVICOMPRESSOPTIONS dib = Codec("DIB ");
    ASSERT_EQ(PrepareVideoStream(writer.get(), frame.get(), &dib, false, nullptr), AVIERR_OK);
    EXPECT_THROW(WriteWaveAudio(writer.get(), (temp / "bad.wav").c_str()), EInvalidAudio);
    EXPECT_FALSE(writer->Failed);
    EXPECT_EQ(WriteVideoFrame(writer.get(), frame.get()), AVIERR_OK);
}

TEST_F(AviWriter, CancelledCodecWindowFailsTheWriter) {
    // With a controlling terminal, the codec window would wait on it, so the test runs only
    // without one; then PrepareVideoStream returns AVIERR_USERABORT at once.
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty >= 0) {
        ::close(tty);
        GTEST_SKIP() << "a terminal would show the codec window; the end-to-end tests answer it on "
                        "a pseudo-terminal";
    }
    auto frame = Frame(8, 4, pf24bit);
    AviWriterHandle writer(OpenWriter(path.c_str(), 100000.0, 25.0));
    EXPECT_EQ(PrepareVideoStream(writer.get(), frame.get(), nullptr, true, nullptr),
              AVIERR_USERABORT);
    EXPECT_TRUE(writer->Failed);
    EXPECT_EQ(WriteVideoFrame(writer.get(), frame.get()), AVIERR_ERROR);
}
