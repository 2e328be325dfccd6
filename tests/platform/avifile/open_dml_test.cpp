#include <gtest/gtest.h>

#include <algorithm>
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
#include "support/file_size_limit.h"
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
// order, found through every index at its place with its size and key-frame flag; chunks
// are refused only from where a stream would span more RIFF lists than its super index
// holds, or where the file system has no room (a file size limit, for a third of the
// runs): the file then keeps the first chunks it took, as many as leave room for the
// indexes.
TEST_F(OpenDml, RandomChunksAreIndexedExactlyAcrossRiffLists) {
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto uniform = [&](uint32_t low, uint32_t high) {
            return std::uniform_int_distribution<uint32_t>(low, high)(random);
        };
        const uint32_t limit = uniform(1024, 96 * 1024);
        const uint32_t count = uniform(0, 300);
        std::vector<Taken> chunks;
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
            chunks.push_back({stream, std::move(data), key});
        }

        // Writes every chunk under a file size limit of Room: the chunks taken, and the
        // refusals.
        const auto write = [&](rlim_t room, std::vector<Taken>& taken, size_t& refused) {
            taken.clear();
            refused = 0;
            FileSizeLimit disk(room);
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
            for (const Taken& chunk : chunks) {
                const uint32_t size = static_cast<uint32_t>(chunk.data.size());
                const HRESULT result =
                    AVIStreamWrite(streams[chunk.stream], 0,
                                   chunk.stream == 1 ? static_cast<int32_t>(size / 4) : 1,
                                   chunk.data.data(), static_cast<int32_t>(size),
                                   chunk.keyFrame ? AVIIF_KEYFRAME : 0, nullptr, nullptr);
                if (result == AVIERR_OK) {
                    EXPECT_EQ(refused, 0u) << "nothing is taken after a refusal";
                    taken.push_back(chunk);
                } else {
                    EXPECT_EQ(result, AVIERR_BADSIZE) << "a refusal for want of room";
                    ++refused;
                }
            }
            AVIStreamRelease(streams[0]);
            AVIStreamRelease(streams[1]);
            AVIFileRelease(file);
        };

        // A third of the runs meet a file size limit: anywhere, or just short of the end of
        // the file the run writes without one (in its last indexes, or its last chunk).
        std::vector<Taken> taken;
        size_t refused = 0;
        rlim_t room = RLIM_INFINITY;
        if (seed % 6 == 3) {
            room = std::uniform_int_distribution<rlim_t>(16 << 10, 3 << 20)(random);
        } else if (seed % 6 == 0) {
            write(RLIM_INFINITY, taken, refused);
            room = std::filesystem::file_size(path) - uniform(1, 400);
        }
        write(room, taken, refused);

        // Two streams take a header area of 12 KiB, the "movi" list's head 12 bytes more.
        if (!PathExists(path)) {
            EXPECT_LT(room, 12288u + 12 + 8) << "only a file without room for its header area "
                                                "and an empty index is not made";
            continue;
        }
        const Bytes written = ReadBytes(path);
        EXPECT_LE(written.size(), room);
        const CheckedAvi avi = CheckAvi(written);
        if (room == RLIM_INFINITY) {
            ASSERT_EQ(avi.chunks.size(), taken.size());
        } else {
            ASSERT_LE(avi.chunks.size(), taken.size());
            taken.resize(avi.chunks.size()); // the last ones made room for the indexes
        }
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
        // An "AVIX" list the file system had no room for leaves the list before it as it
        // was closed, with its standard indexes.
        if (room == RLIM_INFINITY) {
            EXPECT_EQ(avi.openDml, avi.listKinds.size() > 1);
        } else {
            EXPECT_TRUE(avi.openDml || avi.listKinds.size() == 1);
        }
        if (avi.openDml) {
            EXPECT_EQ(avi.extendedFrames, samples[0]);
            size_t framesInFirst = 0;
            for (size_t i = 0; i < avi.listChunks[0]; ++i)
                framesInFirst += avi.chunks[i].id == "00db";
            EXPECT_EQ(avi.headerFrames, framesInFirst) << "what readers of AVI 1.0 find";
        } else {
            EXPECT_EQ(avi.headerFrames, samples[0]);
        }
        if (refused > 0 && room == RLIM_INFINITY) {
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

// Where the file system has no room to go on (here a file size limit on the process, as on
// a full disk), the write it refuses and every one after are refused, and the file is
// complete with what came before: whether the refusal came in a chunk, in the indexes of a
// RIFF list that ended, in a new list's header or in the indexes at the end, where the
// last chunks, sound or video, make room. A limit the whole file fits under changes
// nothing. HuffYUV compresses on a thread of its own: its refusals come back a write or
// two later.
TEST_F(OpenDml, AFileSystemWithoutRoomLeavesACompleteFile) {
    for (const char* code : {"DIB ", "HFYU"}) {
        SCOPED_TRACE(code);
        RefuseAtSeveralPlaces(Code(code));
    }
}

void OpenDml::RefuseAtSeveralPlaces(FOURCC code) {
    const bool threaded = code != Code("DIB ");
    const FrameSet set(64, 48, 24, 30);
    const Bytes sound = Sound(8000 * 4 * 6 / 5); // 1.2 seconds, in pieces among the frames
    WriteSettings settings;
    settings.options.fccHandler = code;
    settings.riffLimit = 64 * 1024;
    settings.audio = &sound;
    settings.audioPieces = 12;
    WriteAvi(path, set, settings);
    const Bytes whole = ReadBytes(path);
    const CheckedAvi layout = CheckAvi(whole);
    ASSERT_GE(layout.listOffsets.size(), 3u);
    ASSERT_EQ(layout.chunks.size(), 42u);

    // Where the file system stops: a few bytes past the end of a chunk inside a list, of the
    // last chunk of a list (its indexes come next), of a new list's header, of the last
    // chunk (the indexes at the end); inside indexes and a list's header; past the whole
    // file.
    std::vector<uint64_t> stops;
    const auto chunkEnd = [&](size_t i) {
        return layout.chunks[i].offset + 8 + layout.chunks[i].data.size();
    };
    const size_t inFirst = layout.listChunks[0], inSecond = layout.listChunks[1];
    for (uint64_t place : {chunkEnd(2), chunkEnd(inFirst - 1), chunkEnd(inFirst + inSecond - 1),
                           chunkEnd(inFirst + 2), layout.listOffsets[1] + 24,
                           layout.listOffsets[2] + 24, chunkEnd(41)})
        for (uint64_t past : {3, 60})
            stops.push_back(place + past);
    stops.push_back(layout.listOffsets[1] - 10); // the first list's idx1
    stops.push_back(layout.listOffsets[1] + 10); // the second list's header
    stops.push_back(whole.size() - 10);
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
            // 'o' taken, 'r' refused for want of room, '?' anything else.
            std::string results;
            for (HRESULT result : written.allWrites)
                results += result == AVIERR_OK ? 'o' : result == AVIERR_BADSIZE ? 'r' : '?';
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
        ASSERT_EQ(results.size(), 42u);
        EXPECT_EQ(results.find('?'), std::string::npos) << results;
        // A frame given to the compressing thread is taken before it reaches the file.
        if (!threaded) {
            EXPECT_EQ(results.find('o', results.find('r')), std::string::npos)
                << "nothing is taken after a refusal: " << results;
        }

        ASSERT_EQ(NamesIn(temp.Path()), std::vector<std::string>{"out.avi"});
        const Bytes file = ReadBytes(path);
        if (stop >= whole.size()) {
            EXPECT_EQ(results, std::string(42, 'o'));
            // Frames and sound come in a fixed order only without the thread.
            EXPECT_TRUE(threaded || file == whole) << "a limit the file fits under changes nothing";
        } else {
            EXPECT_LE(file.size(), stop);
        }
        // Every index agrees with the chunks, which are the first ones of each stream; all
        // that lay well before the stop (more than the indexes and a chunk take) are kept.
        const CheckedAvi avi = CheckAvi(file);
        ASSERT_EQ(avi.streams.size(), 2u);
        for (size_t s = 0; s < 2; ++s) {
            ASSERT_LE(avi.streams[s].size(), layout.streams[s].size());
            for (size_t i = 0; i < avi.streams[s].size(); ++i)
                EXPECT_TRUE(avi.streams[s][i].data == layout.streams[s][i].data)
                    << "stream " << s << " chunk " << i;
        }
        const uint64_t chunksEnd =
            avi.chunks.empty() ? 0 : avi.chunks.back().offset + 8 + avi.chunks.back().data.size();
        EXPECT_LT(stop - std::min(stop, chunksEnd), 4096u + 8 + set.frames[0].size())
            << "only the chunks the indexes needed room for are left out";
        const size_t frames = avi.streams[0].size();
        size_t soundBytes = 0;
        for (const CheckedAvi::Chunk& chunk : avi.streams[1])
            soundBytes += chunk.data.size();
        EXPECT_EQ(avi.streamLengths[0], frames);
        EXPECT_EQ(avi.streamLengths[1], soundBytes / 4);
        if (avi.openDml) {
            EXPECT_EQ(avi.extendedFrames, frames);
        }

        // An independent reader plays what is left, frame for frame and sample for sample.
        if (!ProgramAvailable("ffprobe")) continue;
        const std::string probed = ProbeVideo(path)["nb_read_frames"];
        EXPECT_TRUE(probed == std::to_string(frames) || (frames == 0 && probed == "N/A")) << probed;
        std::string expected;
        for (size_t i = 0; i < frames; ++i)
            expected += set.TopDownBgr(i);
        EXPECT_TRUE(DecodedFrames(path) == expected) << "the frames that were kept, bit for bit";
        EXPECT_TRUE(DecodedSound(path) ==
                    std::string(sound.begin(), sound.begin() + static_cast<long>(soundBytes)));
    }
}
