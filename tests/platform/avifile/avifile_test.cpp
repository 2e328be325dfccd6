/*
 * Exercises the AVI writer through its AVIFile-style API and checks the files it leaves. A small
 * uncompressed file with sound is checked field by field with the RIFF reader and decoded with
 * ffmpeg when that program is installed. Further tests cover files that are never made without a
 * format for each stream, the hidden temporary name used until the file is complete, files
 * completed with the frames that fit under a size limit, palette formats, and handles that stay
 * valid until the last is released. The fixture gives each test its own folder and an out.avi path
 * in it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "avi_test_writer.h"
#include "platform/avifile/avifile.h"
#include "platform/avifile/bitmap_format.h"
#include "support/command_output.h"
#include "support/file_size_limit.h"
#include "support/riff_reader.h"
#include "support/temp_folder.h"

namespace {

using Names = std::vector<std::string>;

class AviFile : public testing::Test {
  protected:
    // Every name in the folder of the file, hidden ones included.
    Names FolderNames() const { return NamesIn(temp.Path()); }

    TempFolder temp;
    std::string path = temp / "out.avi";
};

// Uncompressed DIB video, with the whole sound written as one piece before the first frame.
WrittenFile WriteAviWithSound(const std::string& path, const FrameSet& set, const Bytes& audio) {
    WriteSettings settings;
    settings.options.fccHandler = MakeFourCC('D', 'I', 'B', ' ');
    settings.audio = &audio;
    return WriteAvi(path, set, settings);
}

} // namespace

TEST_F(AviFile, UncompressedFramesAndSoundFormAValidRiffAvi) {
    const FrameSet set(6, 4, 24, 3);
    // One second of sound: 8000 samples of 4 bytes.
    Bytes audio(8000 * 4);
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = static_cast<uint8_t>(i * 13);
    const WrittenFile written = WriteAviWithSound(path, set, audio);
    EXPECT_EQ(written.writes, (std::vector<HRESULT>{AVIERR_OK, AVIERR_OK, AVIERR_OK}));

    const RiffChunk riff = ParseRiff(ReadBytes(path));
    EXPECT_EQ(riff.kind, "AVI ");
    const RiffChunk* avih = FindChunk(riff, {"hdrl", "avih"});
    ASSERT_NE(avih, nullptr);
    // The default scale and rate give 25 frames a second, which is 40000 microseconds a frame.
    EXPECT_EQ(Le32(avih->data, 0), 40000u) << "microseconds per frame at 25 fps";
    EXPECT_EQ(Le32(avih->data, 12) & 0x10, 0x10u) << "has an index";
    EXPECT_EQ(Le32(avih->data, 16), 3u) << "frames";
    EXPECT_EQ(Le32(avih->data, 24), 2u) << "streams";
    // Width and height come from the 6 by 4 frame set.
    EXPECT_EQ(Le32(avih->data, 32), 6u);
    EXPECT_EQ(Le32(avih->data, 36), 4u);

    const RiffChunk* hdrl = FindChunk(riff, {"hdrl"});
    // avih, then one strl for video and one for audio.
    ASSERT_EQ(hdrl->children.size(), 3u) << "a small file is plain AVI 1.0: no odml list";
    const RiffChunk& videoList = hdrl->children[1];
    EXPECT_EQ(videoList.children.size(), 2u) << "and no super index";
    const RiffChunk& audioList = hdrl->children[2];
    const Bytes& vh = videoList.children[0].data;
    // strh starts with the stream type and then the handler fourcc.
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
    // One sound chunk followed by the three frames.
    ASSERT_EQ(movi->children.size(), 4u);
    EXPECT_EQ(movi->children[0].id, "01wb") << "chunks come in the order they were written";
    EXPECT_EQ(movi->children[1].id, "00db");
    EXPECT_EQ(movi->children[3].data, set.frames[2]);
    const RiffChunk* idx1 = FindChunk(riff, {"idx1"});
    ASSERT_NE(idx1, nullptr);
    ASSERT_EQ(idx1->data.size(), 4u * 16);
    for (size_t i = 0; i < 4; ++i) {
        const uint32_t offset = Le32(idx1->data, i * 16 + 8);
        // idx1 offsets count from the movi kind, which lies 8 bytes after the list's id.
        EXPECT_EQ(movi->children[i].offset, movi->offset + 8 + offset) << "index entry " << i;
        EXPECT_EQ(Le32(idx1->data, i * 16 + 12), movi->children[i].data.size());
        // Every entry carries the key-frame flag, including the sound chunk.
        EXPECT_EQ(Le32(idx1->data, i * 16 + 4), 0x10u);
    }
}

TEST_F(AviFile, IndependentReaderDecodesEveryFrameAndSample) {
    if (!ProgramAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    // The same path is rewritten for each depth; each run has 6400 bytes of sound, a fifth of a
    // second.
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

TEST_F(AviFile, WithoutAFormatForEveryStreamNoFileIsMade) {
    const WrittenFile unknown =
        WriteAvi(path, FrameSet(4, 4, 24, 2), MakeFourCC('A', 'B', 'C', 'D'));
    // An unknown fourcc finds no compressor, and the folder stays empty.
    EXPECT_EQ(unknown.make, AVIERR_NOCOMPRESSOR);
    EXPECT_EQ(FolderNames(), Names{});

    FrameSet set(4, 4, 24, 1);
    // A 16-bit format is rejected, and the frame written after it is refused with the same code.
    set.format.Header.biBitCount = 16;
    const WrittenFile unsupported = WriteAvi(path, set, MakeFourCC('D', 'I', 'B', ' '));
    EXPECT_EQ(unsupported.format, AVIERR_BADFORMAT);
    EXPECT_EQ(unsupported.writes, (std::vector<HRESULT>{AVIERR_BADFORMAT}));
    EXPECT_EQ(FolderNames(), Names{});
}

// The file is written under a hidden temporary name beside its path, with its headers on
// disk from the moment every stream has its format: a run killed halfway leaves a file that
// plays up to where it ends, and never a broken file under the output's name.
TEST_F(AviFile, TheFileTakesItsNameOnlyWhenCompleteAndPlaysBeforeThat) {
    const FrameSet set(8, 6, 24, 5);
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
    AVISTREAMINFO info;
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = 25;
    info.rcFrame = {0, 0, 8, 6};
    PAVISTREAM video = nullptr;
    ASSERT_EQ(AVIFileCreateStream(file, &video, &info), AVIERR_OK);
    const Names names = FolderNames();
    ASSERT_EQ(names.size(), 1u);
    const std::string temporary = temp / names[0];
    // The temporary name begins with a dot and the output's name, so it is hidden and sits in the
    // same folder.
    EXPECT_EQ(names[0].rfind(".out.avi.", 0), 0u) << names[0];
    EXPECT_EQ(ReadFile(temporary), "") << "no headers before the stream has its format";

    const Bytes format = set.FormatBytes();
    ASSERT_EQ(AVIStreamSetFormat(video, 0, format.data(), static_cast<int32_t>(format.size())),
              AVIERR_OK);
    const RiffChunk early = ParseRiff(ReadBytes(temporary));
    EXPECT_EQ(FindChunk(early, {"hdrl", "strl", "strf"})->data, format);
    // Frames are written with 0x10, the key-frame flag.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(AVIStreamWrite(video, i, 1, set.frames[i].data(),
                                 static_cast<int32_t>(set.frames[i].size()), 0x10, nullptr,
                                 nullptr),
                  AVIERR_OK);
    // Until completion only the temporary name exists.
    EXPECT_FALSE(PathExists(path));
    if (ProgramAvailable("ffmpeg")) {
        EXPECT_EQ(DecodedFrames(temporary),
                  set.TopDownBgr(0) + set.TopDownBgr(1) + set.TopDownBgr(2) + set.TopDownBgr(3))
            << "what was written plays before the file is completed";
    }

    EXPECT_EQ(AVIFileComplete(file), AVIERR_OK);
    EXPECT_EQ(FolderNames(), Names{"out.avi"});
    // Writing after completion fails, and the avih count below stays 4.
    EXPECT_EQ(AVIStreamWrite(video, 4, 1, set.frames[4].data(),
                             static_cast<int32_t>(set.frames[4].size()), 0x10, nullptr, nullptr),
              AVIERR_FILEWRITE)
        << "a completed file takes no more";
    // Completing a second time still succeeds.
    EXPECT_EQ(AVIFileComplete(file), AVIERR_OK);
    AVIStreamRelease(video);
    AVIFileRelease(file);
    EXPECT_EQ(Le32(FindChunk(ParseRiff(ReadBytes(path)), {"hdrl", "avih"})->data, 16), 4u);
}

// Where the file system has no room (here past the size the process may write, as on a
// full disk), the frame it refuses and every one after are refused, and the file completes
// with the frames before; where the index does not fit, the last frames make room for it.
// Only a file without room for its header area, or for the index of no frame at all, is
// not made; nor is one whose name a folder took meanwhile (the rename fails).
TEST_F(AviFile, AFileWithoutRoomEndsCompleteWithTheFramesThatFit) {
    // 16 pixels of 3 bytes give 48-byte rows with no padding, so 768 bytes a frame and 776 with
    // the chunk header.
    const FrameSet set(16, 16, 24, 10);                 // 768 bytes a frame
    constexpr rlim_t Movi = 8192 + 12, Chunk = 8 + 768; // where frames start; a frame's chunk
    constexpr rlim_t Unlimited = RLIM_INFINITY;
    const struct Case {
        const char* name;
        rlim_t limit;
        int taken;         // writes that succeed
        int kept;          // frames in the completed file; -1: no file
        bool folderAtPath; // a folder takes the file's name before it is completed
    } cases[] = {
        {"inside the header area", 4000, 0, -1, false},
        {"no room for the index of no frame", Movi + 3, 0, -1, false},
        {"room for the index of no frame only", Movi + 8, 0, 0, false},
        {"inside the fourth frame", Movi + 3 * Chunk + 100, 3, 3, false},
        {"inside the index", Movi + 10 * Chunk + 20, 10, 9, false},
        {"just room for the whole file", Movi + 10 * Chunk + 8 + 16 * 10, 10, 10, false},
        {"the rename fails", Unlimited, 10, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        PAVIFILE file = nullptr;
        PAVISTREAM video = nullptr;
        std::vector<HRESULT> writes;
        HRESULT finished = AVIERR_OK, completed = AVIERR_OK;
        int32_t length = -1;
        {
            // The size limit lasts until the stream is released; the file handle is released after
            // the limit is lifted.
            FileSizeLimit disk(c.limit);
            ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
            AVISTREAMINFO info;
            info.fccType = streamtypeVIDEO;
            info.dwScale = 1;
            info.dwRate = 25;
            info.rcFrame = {0, 0, 16, 16};
            ASSERT_EQ(AVIFileCreateStream(file, &video, &info), AVIERR_OK);
            const Bytes format = set.FormatBytes();
            EXPECT_EQ(
                AVIStreamSetFormat(video, 0, format.data(), static_cast<int32_t>(format.size())),
                c.limit < Movi ? AVIERR_FILEWRITE : AVIERR_OK);
            for (int i = 0; i < 10; ++i)
                writes.push_back(AVIStreamWrite(video, i, 1, set.frames[i].data(),
                                                static_cast<int32_t>(set.frames[i].size()), 0x10,
                                                nullptr, nullptr));
            // A folder placed at the path before finishing makes the final rename fail.
            if (c.folderAtPath) std::filesystem::create_directory(path);
            finished = AVIFileFinish(file);
            // Read after finishing, so it counts only the frames kept.
            length = AVIStreamLength(video);
            EXPECT_FALSE(PathExists(path) && !c.folderAtPath)
                << "a finished file is not yet in its place";
            completed = AVIFileComplete(file);
            AVIStreamRelease(video);
        }
        AVIFileRelease(file);

        // The first taken writes succeed; the rest are refused as too large, or as write failures
        // when the header area was never written.
        std::vector<HRESULT> expected(10, c.limit < Movi ? AVIERR_FILEWRITE : AVIERR_BADSIZE);
        std::fill_n(expected.begin(), c.taken, AVIERR_OK);
        EXPECT_EQ(writes, expected);
        if (c.kept < 0) {
            EXPECT_EQ(completed, AVIERR_FILEWRITE);
            EXPECT_EQ(FolderNames(), c.folderAtPath ? Names{"out.avi"} : Names{});
            continue;
        }
        EXPECT_EQ(finished, AVIERR_OK);
        EXPECT_EQ(completed, AVIERR_OK);
        EXPECT_EQ(length, c.kept);
        ASSERT_EQ(FolderNames(), Names{"out.avi"});
        const Bytes written = ReadBytes(path);
        // The completed file never exceeds the limit it was written under.
        EXPECT_LE(written.size(), c.limit);
        EXPECT_EQ(ParseRiffLists(written).size(), 1u) << "one RIFF list, ending with the file";
        const RiffChunk riff = ParseRiff(written);
        EXPECT_EQ(Le32(FindChunk(riff, {"hdrl", "avih"})->data, 16), static_cast<uint32_t>(c.kept));
        const RiffChunk* idx1 = FindChunk(riff, {"idx1"});
        ASSERT_NE(idx1, nullptr);
        EXPECT_EQ(idx1->data.size(), 16u * static_cast<size_t>(c.kept));
        if (ProgramAvailable("ffmpeg")) {
            std::string frames;
            for (int i = 0; i < c.kept; ++i)
                frames += set.TopDownBgr(static_cast<size_t>(i));
            EXPECT_TRUE(DecodedFrames(path) == frames) << "the frames that fit, whole";
        }
    }
}

TEST_F(AviFile, PaletteFramesCarryTheirColourTable) {
    const FrameSet set(5, 3, 8, 1);
    WriteAvi(path, set, MakeFourCC('D', 'I', 'B', ' '));
    const RiffChunk riff = ParseRiff(ReadBytes(path));
    const Bytes& strf = FindChunk(riff, {"hdrl", "strl", "strf"})->data;
    // A 40-byte header followed by 256 four-byte colour table entries.
    EXPECT_EQ(strf.size(), 40u + 1024u);
    // The header's colours-used field, at byte 32, names all 256 entries.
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
    // The file stays open because the stream holds it, so the write below still succeeds.
    EXPECT_EQ(AVIFileRelease(file), 1u) << "the stream still holds the file";
    EXPECT_EQ(AVIStreamWrite(video, 0, 1, set.frames[0].data(),
                             static_cast<int32_t>(set.frames[0].size()), 0x10, nullptr, nullptr),
              AVIERR_OK);
    // The last release completes the file under its name, with its single frame counted in avih.
    EXPECT_EQ(AVIStreamRelease(video), 0u);
    EXPECT_EQ(Le32(FindChunk(ParseRiff(ReadBytes(path)), {"hdrl", "avih"})->data, 16), 1u);
    // A missing folder fails the open and leaves the handle null.
    EXPECT_EQ(
        AVIFileOpen(&file, (temp / "no/such/folder.avi").c_str(), OF_WRITE | OF_CREATE, nullptr),
        AVIERR_FILEOPEN);
    EXPECT_EQ(file, nullptr);
}
