#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "avi_test_writer.h"
#include "platform/avifile/avifile.h"
#include "platform/avifile/bitmap_format.h"
#include "support/command_output.h"
#include "support/riff_reader.h"
#include "support/temp_folder.h"

namespace {

class AviFile : public testing::Test {
  protected:
    TempFolder temp;
    std::string path = temp / "out.avi";
};

WrittenFile WriteAviWithSound(const std::string& path, const FrameSet& set, const Bytes& audio) {
    WriteSettings settings;
    settings.options.fccHandler = MakeFourCC('D', 'I', 'B', ' ');
    settings.audio = &audio;
    return WriteAvi(path, set, settings);
}

} // namespace

TEST_F(AviFile, UncompressedFramesAndSoundFormAValidRiffAvi) {
    const FrameSet set(6, 4, 24, 3);
    Bytes audio(8000 * 4);
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = static_cast<uint8_t>(i * 13);
    const WrittenFile written = WriteAviWithSound(path, set, audio);
    EXPECT_EQ(written.writes, (std::vector<HRESULT>{AVIERR_OK, AVIERR_OK, AVIERR_OK}));

    const RiffChunk riff = ParseRiff(ReadBytes(path));
    EXPECT_EQ(riff.kind, "AVI ");
    const RiffChunk* avih = FindChunk(riff, {"hdrl", "avih"});
    ASSERT_NE(avih, nullptr);
    EXPECT_EQ(Le32(avih->data, 0), 40000u) << "microseconds per frame at 25 fps";
    EXPECT_EQ(Le32(avih->data, 12) & 0x10, 0x10u) << "has an index";
    EXPECT_EQ(Le32(avih->data, 16), 3u) << "frames";
    EXPECT_EQ(Le32(avih->data, 24), 2u) << "streams";
    EXPECT_EQ(Le32(avih->data, 32), 6u);
    EXPECT_EQ(Le32(avih->data, 36), 4u);

    const RiffChunk* hdrl = FindChunk(riff, {"hdrl"});
    ASSERT_EQ(hdrl->children.size(), 3u) << "a small file is plain AVI 1.0: no odml list";
    const RiffChunk& videoList = hdrl->children[1];
    EXPECT_EQ(videoList.children.size(), 2u) << "and no super index";
    const RiffChunk& audioList = hdrl->children[2];
    const Bytes& vh = videoList.children[0].data;
    EXPECT_EQ(std::string(vh.begin(), vh.begin() + 8), "vidsDIB ");
    EXPECT_EQ(Le32(vh, 20), 100000u);
    EXPECT_EQ(Le32(vh, 24), 2500000u);
    EXPECT_EQ(Le32(vh, 32), 3u) << "length";
    EXPECT_EQ(Le32(vh, 36), set.format.Header.biSizeImage) << "suggested buffer";
    EXPECT_EQ(videoList.children[1].data, set.FormatBytes());
    const Bytes& ah = audioList.children[0].data;
    EXPECT_EQ(std::string(ah.begin(), ah.begin() + 4), "auds");
    EXPECT_EQ(Le32(ah, 32), 8000u) << "samples";
    EXPECT_EQ(Le32(ah, 44), 4u) << "sample size";
    EXPECT_EQ(audioList.children[1].data.size(), 18u);

    const RiffChunk* movi = FindChunk(riff, {"movi"});
    ASSERT_NE(movi, nullptr);
    ASSERT_EQ(movi->children.size(), 4u);
    EXPECT_EQ(movi->children[0].id, "01wb") << "chunks come in the order they were written";
    EXPECT_EQ(movi->children[1].id, "00db");
    EXPECT_EQ(movi->children[3].data, set.frames[2]);
    const RiffChunk* idx1 = FindChunk(riff, {"idx1"});
    ASSERT_NE(idx1, nullptr);
    ASSERT_EQ(idx1->data.size(), 4u * 16);
    for (size_t i = 0; i < 4; ++i) {
        const uint32_t offset = Le32(idx1->data, i * 16 + 8);
        EXPECT_EQ(movi->children[i].offset, movi->offset + 8 + offset) << "index entry " << i;
        EXPECT_EQ(Le32(idx1->data, i * 16 + 12), movi->children[i].data.size());
        EXPECT_EQ(Le32(idx1->data, i * 16 + 4), 0x10u);
    }
}

TEST_F(AviFile, IndependentReaderDecodesEveryFrameAndSample) {
    if (!ProgramAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    for (int bits : {24, 32, 8}) {
        const FrameSet set(10, 6, bits, 4);
        Bytes audio(8000 * 4 / 5);
        for (size_t i = 0; i < audio.size(); ++i)
            audio[i] = static_cast<uint8_t>(i * 7 + 3);
        WriteAviWithSound(path, set, audio);
        EXPECT_EQ(DecodedFrames(path), set.AllTopDownBgr()) << bits << " bits";
        EXPECT_EQ(DecodedSound(path), std::string(audio.begin(), audio.end())) << bits << " bits";
    }
}

TEST_F(AviFile, UnknownCompressorLeavesTheFileEmpty) {
    const FrameSet set(4, 4, 24, 2);
    const WrittenFile written = WriteAvi(path, set, MakeFourCC('A', 'B', 'C', 'D'));
    EXPECT_EQ(written.make, AVIERR_NOCOMPRESSOR);
    EXPECT_EQ(ReadFile(path).size(), 0u);
}

TEST_F(AviFile, UnsupportedInputFormatLeavesTheFileEmpty) {
    FrameSet set(4, 4, 24, 1);
    set.format.Header.biBitCount = 16;
    const WrittenFile written = WriteAvi(path, set, MakeFourCC('D', 'I', 'B', ' '));
    EXPECT_EQ(written.format, AVIERR_BADFORMAT);
    EXPECT_EQ(written.writes, (std::vector<HRESULT>{AVIERR_BADFORMAT}));
    EXPECT_EQ(ReadFile(path).size(), 0u);
}

TEST_F(AviFile, PaletteFramesCarryTheirColourTable) {
    const FrameSet set(5, 3, 8, 1);
    WriteAvi(path, set, MakeFourCC('D', 'I', 'B', ' '));
    const RiffChunk riff = ParseRiff(ReadBytes(path));
    const Bytes& strf = FindChunk(riff, {"hdrl", "strl", "strf"})->data;
    EXPECT_EQ(strf.size(), 40u + 1024u);
    EXPECT_EQ(Le32(strf, 32), 256u);
}

TEST_F(AviFile, HandlesStayValidUntilTheLastIsReleased) {
    const FrameSet set(4, 2, 24, 1);
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
    AVISTREAMINFO info;
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = 10;
    PAVISTREAM video = nullptr;
    ASSERT_EQ(AVIFileCreateStream(file, &video, &info), AVIERR_OK);
    const Bytes format = set.FormatBytes();
    ASSERT_EQ(AVIStreamSetFormat(video, 0, format.data(), static_cast<int32_t>(format.size())),
              AVIERR_OK);
    EXPECT_EQ(AVIFileRelease(file), 1u) << "the stream still holds the file";
    EXPECT_EQ(AVIStreamWrite(video, 0, 1, set.frames[0].data(),
                             static_cast<int32_t>(set.frames[0].size()), 0x10, nullptr, nullptr),
              AVIERR_OK);
    EXPECT_EQ(AVIStreamRelease(video), 0u);
    EXPECT_EQ(Le32(FindChunk(ParseRiff(ReadBytes(path)), {"hdrl", "avih"})->data, 16), 1u);
    EXPECT_EQ(
        AVIFileOpen(&file, (temp / "no/such/folder.avi").c_str(), OF_WRITE | OF_CREATE, nullptr),
        AVIERR_FILEOPEN);
    EXPECT_EQ(file, nullptr);
}
