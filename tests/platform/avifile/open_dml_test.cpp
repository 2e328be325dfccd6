#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "avi_index_check.h"
#include "avi_test_writer.h"
#include "platform/avifile/riff_avi_file.h"
#include "support/command_output.h"
#include "support/temp_folder.h"

namespace {

FOURCC Code(const std::string& text) {
    return MakeFourCC(text[0], text[1], text[2], text[3]);
}

Bytes Sound(size_t bytes) {
    Bytes sound(bytes);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return sound;
}

class OpenDml : public testing::Test {
  protected:
    void RefuseAtSeveralPlaces(FOURCC code);

    TempFolder temp;
    std::string path = temp / "out.avi";
};

// A chunk the test wrote and the file took.
struct Taken {
    size_t stream;
    Bytes data;
    bool keyFrame;
};

} // namespace

// Random chunk sizes and counts, sound chunks among the frames, through RIFF size limits
// from a few chunks down to less than one: every chunk the file takes is in it once, in
// order, found through every index at its place with its size and key-frame flag; a chunk
// is refused only when a stream would span more RIFF lists than its super index holds.
TEST_F(OpenDml, RandomChunksAreIndexedExactlyAcrossRiffLists) {
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto uniform = [&](uint32_t low, uint32_t high) {
            return std::uniform_int_distribution<uint32_t>(low, high)(random);
        };
        const uint32_t limit = uniform(1024, 96 * 1024);
        const uint32_t count = uniform(0, 300);

        PAVIFILE file = nullptr;
        ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
        AVIFileSetRiffSizeLimit(file, limit);
        AVISTREAMINFO videoInfo, soundInfo;
        videoInfo.fccType = streamtypeVIDEO;
        videoInfo.dwScale = 1;
        videoInfo.dwRate = 25;
        soundInfo.fccType = streamtypeAUDIO;
        soundInfo.dwScale = soundInfo.dwSampleSize = 4;
        soundInfo.dwRate = 4 * 8000;
        PAVISTREAM streams[2] = {};
        ASSERT_EQ(AVIFileCreateStream(file, &streams[0], &videoInfo), AVIERR_OK);
        ASSERT_EQ(AVIFileCreateStream(file, &streams[1], &soundInfo), AVIERR_OK);
        const Bytes videoFormat = FrameSet(8, 8, 24, 0).FormatBytes();
        const Bytes soundFormat(18, 1);
        ASSERT_EQ(AVIStreamSetFormat(streams[0], 0, videoFormat.data(), 40), AVIERR_OK);
        ASSERT_EQ(AVIStreamSetFormat(streams[1], 0, soundFormat.data(), 18), AVIERR_OK);

        std::vector<Taken> taken;
        size_t refused = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const size_t stream = uniform(0, 4) == 0 ? 1 : 0;
            const uint32_t kind = uniform(0, 99);
            uint32_t size = kind < 70   ? uniform(0, 3000)
                            : kind < 96 ? uniform(3000, 20000)
                                        : uniform(20000, 150000);
            if (stream == 1) size -= size % 4; // whole samples
            Bytes data(size);
            for (uint8_t& b : data)
                b = static_cast<uint8_t>(random());
            const bool key = stream == 1 || uniform(0, 3) == 0;
            const HRESULT result = AVIStreamWrite(
                streams[stream], 0, stream == 1 ? static_cast<int32_t>(size / 4) : 1, data.data(),
                static_cast<int32_t>(size), key ? AVIIF_KEYFRAME : 0, nullptr, nullptr);
            if (result == AVIERR_OK) {
                taken.push_back({stream, std::move(data), key});
            } else {
                EXPECT_EQ(result, AVIERR_BADSIZE) << "a refusal past the super index";
                ++refused;
            }
        }
        AVIStreamRelease(streams[0]);
        AVIStreamRelease(streams[1]);
        AVIFileRelease(file);

        const CheckedAvi avi = CheckAvi(ReadBytes(path));
        ASSERT_EQ(avi.chunks.size(), taken.size());
        for (size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(avi.chunks[i].id, taken[i].stream == 0 ? "00db" : "01wb") << i;
            EXPECT_TRUE(avi.chunks[i].data == taken[i].data) << "chunk " << i;
        }
        ASSERT_EQ(avi.streams.size(), 2u);
        std::vector<Taken> byStream[2];
        uint32_t samples[2] = {0, 0};
        for (const Taken& t : taken) {
            byStream[t.stream].push_back(t);
            samples[t.stream] += t.stream == 0 ? 1 : static_cast<uint32_t>(t.data.size() / 4);
        }
        for (size_t s = 0; s < 2; ++s) {
            ASSERT_EQ(avi.streams[s].size(), byStream[s].size()) << "stream " << s;
            for (size_t i = 0; i < byStream[s].size(); ++i) {
                EXPECT_TRUE(avi.streams[s][i].data == byStream[s][i].data);
                EXPECT_EQ(avi.streams[s][i].keyFrame, byStream[s][i].keyFrame);
            }
            EXPECT_EQ(avi.streamLengths[s], samples[s]) << "stream " << s;
        }
        for (size_t l = 0; l < avi.listBytes.size(); ++l)
            EXPECT_TRUE(avi.listBytes[l] <= limit || avi.listChunks[l] == 1)
                << "RIFF list " << l << " of " << avi.listBytes[l] << " bytes";
        EXPECT_EQ(avi.openDml, avi.listKinds.size() > 1);
        if (avi.openDml) {
            EXPECT_EQ(avi.extendedFrames, samples[0]);
            size_t framesInFirst = 0;
            for (size_t i = 0; i < avi.listChunks[0]; ++i)
                framesInFirst += avi.chunks[i].id == "00db";
            EXPECT_EQ(avi.headerFrames, framesInFirst) << "what readers of AVI 1.0 find";
        } else {
            EXPECT_EQ(avi.headerFrames, samples[0]);
        }
        if (refused > 0) {
            EXPECT_GE(avi.listKinds.size(), TRiffAviFile::SuperIndexCapacity)
                << "chunks are refused only past the super index";
        }
    }
}

// With the RIFF size lowered, a few megabytes of frames and sound spread over many "AVIX"
// lists; ffmpeg reads every frame and every sample back, and sees the key frames the
// indexes name.
TEST_F(OpenDml, ManyRiffListsAreReadBackFrameForFrameWithSound) {
    if (!ProgramAvailable("ffprobe")) GTEST_SKIP() << "ffmpeg (ffprobe) is not installed";
    const Bytes sound = Sound(6 * 8000 * 4); // six seconds
    const struct {
        std::string code;
        int width, height;
        uint64_t riffLimit;
        double psnrFloor; // 0: lossless
    } cases[] = {
        {"DIB ", 96, 72, 256 * 1024, 0},
        {"HFYU", 96, 72, 64 * 1024, 0},
        {"FMP4", 96, 72, 12 * 1024, 30},
        {"H264", 96, 72, 12 * 1024, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const FrameSet set = c.psnrFloor == 0 ? FrameSet(c.width, c.height, 24, 150)
                                              : FrameSet::Smooth(c.width, c.height, 24, 150);
        WriteSettings settings;
        settings.options.fccHandler = Code(c.code);
        settings.options.dwKeyFrameEvery = 10;
        settings.options.dwFlags = AVICOMPRESSF_KEYFRAMES;
        settings.audio = &sound;
        settings.audioPieces = 30;
        settings.riffLimit = c.riffLimit;
        const WrittenFile written = WriteAvi(path, set, settings);
        ASSERT_EQ(written.writes, std::vector<HRESULT>(set.frames.size(), AVIERR_OK));

        const CheckedAvi avi = CheckAvi(ReadBytes(path));
        EXPECT_GE(avi.listKinds.size(), 4u);
        EXPECT_TRUE(avi.openDml);
        EXPECT_EQ(avi.extendedFrames, 150u);
        EXPECT_EQ(avi.streamLengths[0], 150u);
        EXPECT_EQ(avi.streamLengths[1], 6u * 8000);

        std::map<std::string, std::string> probed = ProbeVideo(path);
        EXPECT_EQ(probed["nb_read_frames"], "150");
        EXPECT_EQ(probed["r_frame_rate"], "25/1");
        const std::string decoded = DecodedFrames(path);
        if (c.psnrFloor == 0) {
            EXPECT_TRUE(decoded == set.AllTopDownBgr()) << "frame for frame, bit for bit";
        } else {
            EXPECT_GE(Psnr(decoded, set.AllTopDownBgr()), c.psnrFloor);
        }
        EXPECT_TRUE(DecodedSound(path) == std::string(sound.begin(), sound.end()));
        std::string keys;
        for (const CheckedAvi::Chunk& chunk : avi.streams[0])
            keys += chunk.keyFrame ? 'K' : '_';
        EXPECT_EQ(ProbeKeyFrames(path), keys);
        EXPECT_EQ(keys.substr(0, 11),
                  c.code == "DIB " || c.code == "HFYU" ? "KKKKKKKKKKK" : "K_________K");
    }
}

// Where the file system refuses to go on (here a file size limit on the process, as on a
// full disk), the writes from there on are refused and the file cannot be completed: it is
// not made at all, and no temporary file is left beside it, whether the refusal came in a
// chunk, in the indexes of a RIFF list that ended, in a new list's header or in the index
// at the end. A limit the whole file fits under changes nothing. HuffYUV compresses on a
// thread of its own: its refusals come back a write or two later.
TEST_F(OpenDml, AFileSystemRefusalLeavesNoFile) {
    for (const char* code : {"DIB ", "HFYU"}) {
        SCOPED_TRACE(code);
        RefuseAtSeveralPlaces(Code(code));
    }
}

void OpenDml::RefuseAtSeveralPlaces(FOURCC code) {
    const FrameSet set(64, 48, 24, 30);
    WriteSettings settings;
    settings.options.fccHandler = code;
    settings.riffLimit = 64 * 1024;
    WriteAvi(path, set, settings);
    const Bytes whole = ReadBytes(path);
    const CheckedAvi layout = CheckAvi(whole);
    ASSERT_GE(layout.listOffsets.size(), 3u);
    ASSERT_EQ(layout.chunks.size(), 30u);

    // Where the file system stops: a few bytes past the end of a chunk inside a list, of the
    // last chunk of a list (its indexes come next), of a new list's header, of the last
    // chunk (the indexes at the end), and past the whole file.
    std::vector<uint64_t> stops;
    const auto chunkEnd = [&](size_t i) {
        return layout.chunks[i].offset + 8 + layout.chunks[i].data.size();
    };
    const size_t inFirst = layout.listChunks[0], inSecond = layout.listChunks[1];
    for (uint64_t place : {chunkEnd(2), chunkEnd(inFirst - 1), chunkEnd(inFirst + inSecond - 1),
                           chunkEnd(inFirst + 2), layout.listOffsets[1] + 24,
                           layout.listOffsets[2] + 24, chunkEnd(29)})
        for (uint64_t past : {3, 60})
            stops.push_back(place + past);
    stops.push_back(whole.size());

    for (uint64_t stop : stops) {
        SCOPED_TRACE("the file system stops at " + std::to_string(stop));
        std::filesystem::remove(path);
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(stop), static_cast<rlim_t>(stop)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const WrittenFile written = WriteAvi(path, set, settings);
            // 'o' taken, 'w' refused by the disk, '?' anything else.
            std::string results;
            for (HRESULT result : written.writes)
                results += result == AVIERR_OK ? 'o' : result == AVIERR_FILEWRITE ? 'w' : '?';
            ::_exit(::write(pipe[1], results.data(), results.size()) ==
                            static_cast<ssize_t>(results.size())
                        ? 0
                        : 1);
        }
        ::close(pipe[1]);
        char buffer[64] = {};
        const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
        ::close(pipe[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::string results(buffer, got > 0 ? static_cast<size_t>(got) : 0);
        ASSERT_EQ(results.size(), 30u);
        EXPECT_EQ(results.find('?'), std::string::npos) << results;
        EXPECT_EQ(results.find('o', results.find('w')), std::string::npos)
            << "nothing is taken after a refusal: " << results;

        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
            names.push_back(entry.path().filename().string());
        if (stop >= whole.size()) {
            EXPECT_EQ(results, std::string(30, 'o'));
            EXPECT_TRUE(ReadBytes(path) == whole) << "a limit the file fits under changes nothing";
        } else {
            EXPECT_TRUE(names.empty()) << names.size() << " files left, the first " << names[0];
        }
    }
}
