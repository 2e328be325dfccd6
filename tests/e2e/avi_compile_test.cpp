/*
 * End-to-end tests that run the image-to-AVI tool on generated or copied pictures in a scratch
 * folder. They judge the result through ffprobe and ffmpeg, the RIFF stream headers and the run
 * log. The AviCompile fixture skips when ffprobe is absent, and its Run adds "-lf run.log" and
 * loads that log into the log member after each run. Decoded frames arrive as top-down BGR bytes
 * and are compared with the bytes each Picture kept when it was drawn: exactly for lossless
 * codecs, by PSNR for lossy ones. Tests that need a user's answer drive the tool's prompts through
 * RunToolOnTerminal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "avi/wave_fixtures.h"
#include "e2e/expected_text.h"
#include "platform/graphics/bitmap.h"
#include "support/command_output.h"
#include "support/riff_reader.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace {

using Args = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// A 24-bit picture whose pixels depend on Seed, as top-down blue-green-red bytes too.
struct Picture {
    int width, height;
    std::string bgr;
};

// Rows are appended in y order straight from ScanLine(y), so bgr is top-down and holds only the
// width × 3 pixel bytes, matching ffmpeg's packed bgr24 output. The parent folder is created
// before saving, so nested paths such as pics/p1.bmp work.
Picture SavePicture(const std::string& path, int width, int height, int seed) {
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            // Smooth, as photographs are, so that lossy codecs can be judged.
            row[x * 3] = static_cast<uint8_t>((x * 3 + seed * 50) % 256);
            // With seed 2, the pixel at x = 5, y = 3 gets blue 15 + 100 = 115, green 12 + 40 = 52
            // and red 5 + 3 + 60 = 68; each seed shifts every channel, so consecutive pictures
            // differ.
            row[x * 3 + 1] = static_cast<uint8_t>((y * 4 + seed * 20) % 256);
            row[x * 3 + 2] = static_cast<uint8_t>((x + y + seed * 30) % 256);
        }
        picture.bgr.append(reinterpret_cast<const char*>(row), static_cast<size_t>(width) * 3);
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    bitmap.SaveToFile(path);
    return picture;
}

struct StreamHeader {
    std::string type, handler;
    uint32_t scale, rate, length;
};

// For each strl list in hdrl, in stream order, the first child is read as the stream header. The
// FourCCs sit at bytes 0 and 4, and scale, rate and length are the little-endian words at 20, 24
// and 32. Other lists in hdrl are passed over. The frame rate is rate over scale, e.g. 2500000 /
// 100000 = 25.
std::vector<StreamHeader> StreamHeaders(const std::string& path) {
    std::vector<StreamHeader> headers;
    const RiffChunk riff = ParseRiff(ReadFileBytes(path));
    for (const RiffChunk& list : FindChunk(riff, {"hdrl"})->children) {
        if (list.kind != "strl") continue;
        const Bytes& h = list.children[0].data;
        headers.push_back({std::string(h.begin(), h.begin() + 4),
                           std::string(h.begin() + 4, h.begin() + 8), Le32(h, 20), Le32(h, 24),
                           Le32(h, 32)});
    }
    return headers;
}

// -count_frames makes nb_read_frames the count of frames actually decoded, and default=nw=1 prints
// bare key=value lines. Errors go to /dev/null, so an unreadable file yields missing lines and
// fails the string comparison.
std::string Probe(const std::string& path, const std::string& entries) {
    return CommandOutput(
        "ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=" + entries +
        " -of default=nw=1 '" + path + "' 2>/dev/null");
}

// Every video frame is decoded to packed bgr24 on standard output, so the result is all frames
// concatenated, top-down, 3 bytes a pixel, directly comparable with Picture::bgr.
std::string DecodedFrames(const std::string& path) {
    return CommandOutput("ffmpeg -v error -i '" + path +
                         "' -map 0:v -f rawvideo -pix_fmt bgr24 - 2>/dev/null");
}

// A file this process cannot read, named by the path to give the tool: Path made
// unreadable, or, where the user may read anything (root), a sysfs attribute that refuses
// reading to everyone, or failing both a pipe beside Path, which the tool refuses to read.
std::string UnreadableFile(const std::filesystem::path& Path) {
    // Writing first makes Path a regular file; with every permission removed, an ordinary user's
    // open of it fails.
    WriteFile(Path, "RIFF");
    std::filesystem::permissions(Path, std::filesystem::perms::none);
    for (const std::string& candidate : {Path.string(), std::string("/sys/bus/platform/uevent")}) {
        const int fd = ::open(candidate.c_str(), O_RDONLY);
        // A candidate counts only if opening fails and it is a regular file, so an absent sysfs
        // path is passed over. An open that succeeds, as for root, is closed before the next
        // candidate.
        if (fd < 0 && std::filesystem::is_regular_file(candidate)) return candidate;
        if (fd >= 0) ::close(fd);
    }
    const std::string pipe = Path.string() + ".pipe";
    // An empty string means nothing worked; callers assert against it.
    return ::mkfifo(pipe.c_str(), 0600) == 0 ? pipe : std::string();
}

// Returns 10·log10(255² / mean squared error) over all bytes. Inputs that differ in size or are
// empty give 0, so every floor fails, and identical inputs give 99 in place of infinity. A mean
// squared error of 6.5 gives 10·log10(65025 / 6.5) ≈ 40, above the 35 required of MJPEG.
double Psnr(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double error = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i]);
        error += d * d;
    }
    return error == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (error / a.size()));
}

class AviCompile : public testing::Test {
  protected:
    void SetUp() override {
        if (!ProgramAvailable("ffprobe")) GTEST_SKIP() << "ffmpeg (ffprobe) is not installed";
    }
    // Pictures pics/p1.bmp ... of Width x Height.
    std::vector<Picture> MakePictures(int count, int width = 32, int height = 24) {
        std::vector<Picture> pictures;
        // Numbering starts at 1 and the seed equals the number, so pictures[i] is p(i+1).bmp.
        for (int i = 1; i <= count; ++i)
            pictures.push_back(
                SavePicture(temp / ("pics/p" + std::to_string(i) + ".bmp"), width, height, i));
        return pictures;
    }
    ToolResult Run(Args args) {
        // Every run logs to run.log, and log is reread right after the run, so checks on log
        // concern the run just made.
        args.insert(args.end(), {"-lf", "run.log"});
        // The tool runs in the scratch folder, so relative names such as "pics" and "out.avi"
        // resolve there.
        ToolResult run = RunTool(args, temp.Path(), 120);
        log = ReadFile(temp / "run.log");
        return run;
    }

    // temp is declared before out, so it is built first; out is initialised from it and depends on
    // that order.
    TempFolder temp;
    std::string out = temp / "out.avi";
    std::string log;
};

} // namespace

TEST_F(AviCompile, UncompressedFramesAreThePicturesAndTheRunSucceeds) {
    const std::vector<Picture> pictures = MakePictures(3);
    const ToolResult run =
        Run({"/p", "pics", "out.avi", "-sf", "-hcd", "DIB", "-hew", "-fps", "25"});
    EXPECT_EQ(run.ExitCode, 0) << run.Out;
    EXPECT_TRUE(log.ends_with("\n100% - Process completed successfuly.\n\nExit - Success")) << log;
    EXPECT_NE(log.find("\nOutput Width set to: 32\nOutput Height set to: 24\nFrames Per Second set "
                       "to: 25.000000"),
              std::string::npos)
        << "the size comes from the first picture";
    EXPECT_NE(log.find("\n100% - Compiled 3 of 3: pics/p3.bmp"), std::string::npos);
    EXPECT_EQ(Probe(out, "codec_name,width,height,nb_read_frames"),
              "codec_name=rawvideo\nwidth=32\nheight=24\nnb_read_frames=3\n");
    const std::vector<StreamHeader> headers = StreamHeaders(out);
    ASSERT_EQ(headers.size(), 1u);
    // A rate of 2500000 over a scale of 100000 is the 25 frames a second given with -fps.
    EXPECT_EQ(headers[0].scale, 100000u);
    EXPECT_EQ(headers[0].rate, 2500000u);
    // The frames must follow file name order, p1 to p3, each bit for bit.
    EXPECT_EQ(DecodedFrames(out), pictures[0].bgr + pictures[1].bgr + pictures[2].bgr);
}

TEST_F(AviCompile, MetafilePicturesBecomeFrames) {
    // shapes.wmf: a red rectangle on a cream ground at (16, 16) to (106, 76).
    std::filesystem::create_directories(temp / "pics");
    for (const char* name : {"shapes.wmf", "shapes.emf", "text_bitmap.emf"})
        std::filesystem::copy_file(std::string(VNTRL_PICTURE_DATA) + "/metafile/" + name,
                                   temp / (std::string("pics/") + name));
    const ToolResult run = Run({"/p", "pics", "out.avi", "-sf", "-hcd", "DIB", "-hew", "-w", "320",
                                "-h", "240", "-sem", "*.wmf,*.emf"});
    EXPECT_EQ(run.ExitCode, 0) << run.Out << log;
    EXPECT_EQ(Probe(out, "width,height,nb_read_frames"),
              "width=320\nheight=240\nnb_read_frames=3\n");
    const std::string frames = DecodedFrames(out);
    // Three frames scaled to the -w and -h size of 320 × 240, at 3 bytes a pixel.
    ASSERT_EQ(frames.size(), 3u * 320 * 240 * 3);
    // The second frame (shapes.wmf, sorted after shapes.emf) at (60, 45): red.
    const size_t at = 320 * 240 * 3 + (45 * 320 + 60) * 3;
    EXPECT_LE(static_cast<uint8_t>(frames[at]), 60);      // blue
    EXPECT_GE(static_cast<uint8_t>(frames[at + 2]), 200); // red
}

// GIF pictures, a still one and the first frame of an animation, are frames like others.
TEST_F(AviCompile, GIFPicturesBecomeFrames) {
    const std::string suite = std::string(VNTRL_CORPUS_DIR) + "/gif/gif-test-suite/";
    std::filesystem::create_directories(temp / "pics");
    std::filesystem::copy_file(suite + "static_nontransparent.gif", temp / "pics/p1.gif");
    std::filesystem::copy_file(suite + "animated_transparent_loop.gif", temp / "pics/p2.GIF");
    const ToolResult run =
        Run({"/p", "pics", "out.avi", "-sf", "-hcd", "DIB", "-hew", "-sem", "*.gif"});
    EXPECT_EQ(run.ExitCode, 0) << run.Out;
    // The upper-case .GIF name still matches the "*.gif" mask. The two frames probed show that the
    // animated file gave one frame, as the still one did.
    EXPECT_NE(log.find("\n100% - Compiled 2 of 2: pics/p2.GIF"), std::string::npos) << log;
    EXPECT_EQ(Probe(out, "width,height,nb_read_frames"),
              "width=100\nheight=100\nnb_read_frames=2\n");
}

TEST_F(AviCompile, RepeatValuesSpreadFramesOverThePictures) {
    struct Case {
        Args options;
        int pictures;
        uint32_t frames;
        uint32_t rate;
    } cases[] = {
        {{"-rt", "1"}, 5, 5, 2996999},   {{"-rt", "2.5"}, 4, 10, 2996999},
        {{"-rt", "1.5"}, 5, 7, 2996999}, {{"-rt", "0.5"}, 4, 2, 2996999},
        {{"-ds", "1"}, 6, 179, 2996999}, {{"-fps", "10", "-ds", "0.5"}, 3, 15, 1000000},
    };
    for (const Case& c : cases) {
        // Case counts differ, so the pictures are removed and redrawn each time at 8 × 6; out.avi
        // is overwritten, as -owp is not given.
        std::filesystem::remove_all(temp / "pics");
        MakePictures(c.pictures, 8, 6);
        Args args = {"/p", "pics", "out.avi", "-hcd", "DIB", "-hew"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolResult run = Run(args);
        // c.options[1] is the first option's value, used only to label a failing case.
        EXPECT_EQ(run.ExitCode, 0) << c.options[1];
        const std::vector<StreamHeader> headers = StreamHeaders(out);
        EXPECT_EQ(headers[0].length, c.frames) << c.options[1];
        EXPECT_EQ(headers[0].rate, c.rate) << c.options[1];
        EXPECT_EQ(Probe(out, "nb_read_frames"), "nb_read_frames=" + std::to_string(c.frames) + "\n")
            << c.options[1];
    }
}

TEST_F(AviCompile, PaletteFramesAndMotionJpeg) {
    const std::vector<Picture> pictures = MakePictures(2, 64, 48);
    ASSERT_EQ(Run({"/p", "pics", "out.avi", "-sf", "-hcd", "DIB", "-hew", "-pf", "8"}).ExitCode, 0)
        << log;
    const RiffChunk riff = ParseRiff(ReadFileBytes(out));
    const Bytes& strf = FindChunk(riff, {"hdrl", "strl", "strf"})->data;
    // 40 bytes of bitmap header plus 256 palette entries of 4 bytes each.
    ASSERT_EQ(strf.size(), 40u + 1024u) << "8-bit video carries its palette";
    std::string expected;
    // Each movi child is taken as one 64 × 48 frame of palette indices. Its rows are stored
    // bottom-up, so y runs from 47 down to give top-down output. Each index picks the first 3
    // bytes (blue, green, red) of its 4-byte entry. Rows of 64 one-byte pixels are already a
    // multiple of 4, so row y starts at y × 64.
    for (const RiffChunk& chunk : FindChunk(riff, {"movi"})->children)
        for (int y = 47; y >= 0; --y)
            for (int x = 0; x < 64; ++x)
                expected.append(
                    reinterpret_cast<const char*>(&strf[40 + 4 * chunk.data[y * 64 + x]]), 3);
    EXPECT_EQ(DecodedFrames(out), expected);

    // The MJPEG file is written as mjpg.avi from the same pictures and judged only by closeness,
    // above 35.
    ASSERT_EQ(Run({"/p", "pics", "mjpg.avi", "-sf", "-hcd", "mjpg", "-hew"}).ExitCode, 0) << log;
    EXPECT_EQ(Probe(temp / "mjpg.avi", "codec_name,nb_read_frames"),
              "codec_name=mjpeg\nnb_read_frames=2\n");
    EXPECT_GT(Psnr(DecodedFrames(temp / "mjpg.avi"), pictures[0].bgr + pictures[1].bgr), 35.0);
}

// Every code users name with -hcd gives a file an independent decoder reads: the lossless
// ones give back the frames bit for bit, the lossy ones come close.
TEST_F(AviCompile, EveryCodecNamedWithHcd) {
    const std::vector<Picture> pictures = MakePictures(3, 64, 48);
    const struct {
        std::string code, codec;
        double psnrFloor; // 0: lossless
    } cases[] = {
        {"DIB", "rawvideo", 0},    {"HFYU", "huffyuv", 0},  {"ffv1", "ffv1", 0},
        {"MJPG", "mjpeg", 35},     {"XVID", "mpeg4", 30},   {"divx", "mpeg4", 30},
        {"DX50", "mpeg4", 30},     {"FMP4", "mpeg4", 30},   {"H264", "h264", 30},
        {"X264", "h264", 30},      {"AVC1", "h264", 30},    {"MP42", "msmpeg4v2", 30},
        {"MP43", "msmpeg4v3", 30}, {"cvid", "cinepak", 28}, {"MSVC", "msvideo1", 25},
        {"CRAM", "msvideo1", 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const ToolResult run =
            Run({"/p", "pics", "out.avi", "-sf", "-hcd", c.code, "-hew", "-fps", "25", "-rt", "2"});
        EXPECT_EQ(run.ExitCode, 0) << log;
        EXPECT_EQ(Probe(out, "codec_name,width,height,r_frame_rate,nb_read_frames"),
                  "codec_name=" + c.codec +
                      "\nwidth=64\nheight=48\nr_frame_rate=25/1\n"
                      "nb_read_frames=6\n");
        std::string twice;
        for (const Picture& picture : pictures)
            twice += picture.bgr + picture.bgr;
        // A floor of 0 marks lossless codecs. Comparing with == inside EXPECT_TRUE keeps the large
        // byte strings out of a failure message.
        if (c.psnrFloor == 0) {
            EXPECT_TRUE(DecodedFrames(out) == twice) << "bit for bit";
        } else {
            EXPECT_GT(Psnr(DecodedFrames(out), twice), c.psnrFloor);
        }
    }
}

TEST_F(AviCompile, SoundTrackHoldsTheWaveSamples) {
    MakePictures(2);
    // 32000 bytes of 16-bit stereo form 4-byte blocks, 8000 of them, one second at 8000 Hz, which
    // is the audio stream length checked below.
    const Bytes samples = Samples(4 * 8000);
    // A 4-byte LIST chunk holding only "INFO" sits between the format and the data, so the tool
    // must step over it.
    WriteFile(temp / "sound.wav", WaveBuilder()
                                      .Format(1, 2, 8000, 16)
                                      .Text("LIST")
                                      .U32(4)
                                      .Text("INFO")
                                      .Data(samples)
                                      .FileText());
    const ToolResult run =
        Run({"/p", "pics", "out.avi", "-hcd", "DIB", "-hew", "-ia", "sound.wav"});
    EXPECT_EQ(run.ExitCode, 0) << log;
    EXPECT_NE(log.find("\nAdding audio file: sound.wav...\nAudio file added.\n"),
              std::string::npos);
    const std::vector<StreamHeader> headers = StreamHeaders(out);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[1].type, "auds");
    EXPECT_EQ(headers[1].length, 8000u);
    // The audio, decoded as signed 16-bit little-endian, must equal the sample bytes given.
    EXPECT_EQ(CommandOutput("ffmpeg -v error -i '" + out +
                            "' -map 0:a -f s16le -acodec pcm_s16le - 2>/dev/null"),
              std::string(samples.begin(), samples.end()));
}

TEST_F(AviCompile, MissingUnreadableOrInvalidSound) {
    MakePictures(2);
    WriteFile(temp / "float.wav",
              WaveBuilder().Format(3, 1, 8000, 32).Data(Samples(64)).FileText());
    const std::string unreadable = UnreadableFile(temp / "locked.wav");
    ASSERT_FALSE(unreadable.empty());
    const std::string missing = "\n\nERROR: Unable to add WAV file. The audio file path does not "
                                "exist. - IMAGE_TO_VIDEO_CLASS::CompileAVI()\n\n";
    const std::string invalid =
        "\n\nERROR: Unable to add WAV file. Please make sure that the audio file is a valid "
        "PCM WAV file. - IMAGE_TO_VIDEO_CLASS::CompileAVI()\n\n";
    const std::string unread = "\n\nERROR: Unable to add WAV file. The audio file cannot be "
                               "read. - IMAGE_TO_VIDEO_CLASS::CompileAVI()\n\n";
    // Each case names the wave, whether -hew hides windows, the log text after "Adding audio file"
    // and any text expected on standard error. Without -hew and without a terminal, the question
    // about continuing is answered No. Every case must end with exit code 21.
    struct Case {
        std::string wave;
        bool hideWindows;
        std::string text;
        std::string window;
    } cases[] = {
        {"none.wav", true, missing, ""},
        {"float.wav", true, invalid, ""},
        {"none.wav", false,
         missing + "\n\nAborted per user decision to NOT continue without the audio file.",
         "\n[Vantrel_CL - Error] " + missing +
             "Do you wish to continue without audio? [Yes] [No] -> No\n"},
        {"float.wav", false,
         invalid + "\n\nAborted per user decision to NOT continue without the audio file.", ""},
        {unreadable, true, unread, ""},
    };
    for (const Case& c : cases) {
        Args args = {"/p", "pics", "out.avi", "-hcd", "DIB", "-ia", c.wave};
        if (c.hideWindows) args.push_back("-hew");
        const ToolResult run = Run(args);
        EXPECT_EQ(run.ExitCode, 21) << c.wave;
        EXPECT_NE(log.find("\nAdding audio file: " + c.wave + "..." + c.text), std::string::npos)
            << log;
        if (!c.window.empty()) {
            EXPECT_NE(run.Err.find(c.window), std::string::npos) << run.Err;
        }
        EXPECT_GT(ReadFile(out).size(), 0u)
            << "the writer is released and leaves an AVI without frames";
    }
}

// Answered Yes, the question leaves the sound out and the video is made as without -ia.
TEST_F(AviCompile, SoundThatCannotBeAddedCanBeLeftOut) {
    MakePictures(2);
    WriteFile(temp / "float.wav",
              WaveBuilder().Format(3, 1, 8000, 32).Data(Samples(64)).FileText());
    for (const std::string& wave :
         {std::string("none.wav"), std::string("float.wav"), UnreadableFile(temp / "locked.wav")}) {
        SCOPED_TRACE(wave);
        // The terminal answers "y" once the output shows the question. Exit 0, one stream header
        // and two frames show the video was made from the two pictures with no sound.
        const ToolResult run =
            RunToolOnTerminal({"/p", "pics", "out.avi", "-hcd", "DIB", "-ia", wave}, temp.Path(),
                              {{"continue without audio?", "y"}});
        EXPECT_EQ(run.ExitCode, 0) << run.Out;
        EXPECT_NE(run.Out.find("Continuing without audio per user request."), std::string::npos);
        EXPECT_EQ(StreamHeaders(out).size(), 1u);
        EXPECT_EQ(Probe(out, "nb_read_frames"), "nb_read_frames=2\n");
    }
}

// A codec that takes no frame (unknown, or refusing the frame size) leaves the empty file
// the error speaks of, in place of an older output.
TEST_F(AviCompile, CodecThatTakesNoFrameEndsWithTheEmptyFileError) {
    const struct {
        const char* what;
        Args codec;
    } cases[] = {
        {"unknown FourCC", {"-hcd", "ABCD"}},
        {"unknown FourCC with sound", {"-hcd", "ABCD", "-ia", "sound.wav"}},
        {"H.264 refuses an odd width", {"-hcd", "H264", "-w", "33", "-h", "24"}},
    };
    MakePictures(2);
    WriteFile(temp / "sound.wav",
              WaveBuilder().Format(1, 1, 8000, 16).Data(Samples(64)).FileText());
    for (const auto& c : cases) {
        // A non-empty older file is written first, so a final size of 0 shows the run replaced it.
        WriteFile(out, "an older video");
        Args args{"/p", "pics", "out.avi", "-hew"};
        args.insert(args.end(), c.codec.begin(), c.codec.end());
        const ToolResult run = Run(args);
        // The third case gives an odd width of 33 with H264. The sound case shows the same error
        // ends the run whether or not -ia is present.
        EXPECT_EQ(run.ExitCode, 21) << c.what;
        EXPECT_TRUE(log.ends_with(
            "\n\nERROR: Output AVI file size is zero bytes. This error will occur if an "
            "unsupported codec is used for AVI format 1.0. Please try a different codec. - "
            "IMAGE_TO_VIDEO_CLASS::CompileAVI()\n\n\n\nExit - Aborted"))
            << c.what << "\n"
            << log;
        ASSERT_TRUE(std::filesystem::exists(out)) << c.what;
        EXPECT_EQ(std::filesystem::file_size(out), 0u) << c.what;
    }
}

TEST_F(AviCompile, WithoutATerminalTheCodecWindowIsCancelled) {
    MakePictures(2);
    // Without -hcd the tool opens its codec window. With no terminal to answer, the window is
    // cancelled and the run ends with 21.
    const ToolResult run = Run({"/p", "pics", "out.avi", "-hew"});
    EXPECT_EQ(run.ExitCode, 21);
    EXPECT_NE(log.find("\n\nAborted per user request at codec dialog."), std::string::npos);
    for (const char* code :
         {"DIB", "MJPG", "FMP4", "H264", "HFYU", "FFV1", "MP42", "MP43", "cvid", "MSVC"})
        EXPECT_NE(run.Err.find(std::string("-hcd ") + code), std::string::npos)
            << "standard error names every codec as -hcd takes it\n"
            << run.Err;
}

TEST_F(AviCompile, CodecWindowOnATerminal) {
    MakePictures(2);
    // Prompts are answered in the order given: compressor 2, quality 90, and Enter at key frame
    // and data rate. The probe shows choice 2 gave MJPEG.
    const ToolResult chosen = RunToolOnTerminal(
        {"/p", "pics", "out.avi", "-hew"}, temp.Path(),
        {{"Compressor 1-", "2\n"}, {"Quality", "90\n"}, {"Key frame", "\n"}, {"Data rate", "\n"}});
    EXPECT_EQ(chosen.ExitCode, 0) << chosen.Out;
    EXPECT_EQ(Probe(out, "codec_name"), "codec_name=mjpeg\n");

    const ToolResult cancelled = RunToolOnTerminal({"/p", "pics", "out.avi", "-hew"}, temp.Path(),
                                                   {{"Compressor 1-", "c\n"}});
    EXPECT_EQ(cancelled.ExitCode, 21);
    EXPECT_NE(cancelled.Out.find("Aborted per user request at codec dialog."), std::string::npos);
}

TEST_F(AviCompile, AnUnreadablePictureEndsTheCompileAfterTheFramesBeforeIt) {
    const std::vector<Picture> pictures = MakePictures(4);
    // The third file starts with "BM" but holds no bitmap, so loading fails after p1 and p2.
    WriteFile(temp / "pics/p3.bmp", "BM not a bitmap");
    const ToolResult run = Run({"/p", "pics", "out.avi", "-sf", "-hcd", "DIB", "-hew"});
    EXPECT_EQ(run.ExitCode, 21);
    // The log must reach 50% with 2 of 4 compiled and then name p3 as unloadable. Nothing after
    // that point may mention p4, and the file must hold exactly the first two frames.
    const size_t failure = log.find("\n50% - Compiled 2 of 4: pics/p2.bmp"
                                    "\nERROR: Unable to load image file \"pics/p3.bmp\". - "
                                    "IMAGE_TO_VIDEO_CLASS::LoadImage()\n\n");
    ASSERT_NE(failure, std::string::npos) << log;
    EXPECT_EQ(log.find("p4.bmp", failure), std::string::npos)
        << "nothing is reported of the picture after";
    EXPECT_EQ(DecodedFrames(out), pictures[0].bgr + pictures[1].bgr);
}

// Memory that runs out while a picture is read reaches the picture loader's boundary as
// the standard library's exception and is reported there like a platform error.
TEST_F(AviCompile, MemoryRunningOutWhileReadingAPictureIsReported) {
#ifdef VNTRL_SANITIZED
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#else
    // An 8-bit run-length BMP of 16000 x 16000 pixels in 2 MB of runs: its pixels need
    // 256 MB, more than the run may have.
    std::string row;
    // Each pair is a run: a count of at most 255 and colour index 7. A 16000-pixel row takes 62
    // runs of 255 and one of 190, 126 bytes, plus the 2-byte end of row, 128 in all; 16000 rows
    // make 2048000 bytes.
    for (int x = 0; x < 16000; x += 255)
        row += {static_cast<char>(std::min(255, 16000 - x)), '\x07'};
    row += std::string("\x00\x00", 2); // end of the row
    std::string codes;
    for (int y = 0; y < 16000; ++y)
        codes += row;
    codes += std::string("\x00\x01", 2); // end of the picture
    std::string bmp = "BM";
    // Appends Value as its low Bytes bytes, little-endian, the byte order of BMP headers.
    auto put = [&bmp](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // The 14-byte file header: total size, a zero reserved word, and the offset of the run data
    // right after the 40-byte info header.
    put(static_cast<uint32_t>(14 + 40 + codes.size()), 4);
    put(0, 4);
    put(14 + 40, 4);
    // Info header fields in order: header size, width, height, planes, bits per pixel, compression
    // 1 (run-length 8-bit), image size and four zero words; their sizes add to 40.
    for (const auto& [value, bytes] : std::vector<std::pair<uint32_t, int>>{
             {40, 4}, {16000, 4}, {16000, 4}, {1, 2}, {8, 2}, {1, 4}, {2, 4}, {0, 16}})
        put(value, bytes);
    bmp += codes;
    WriteFile(temp / "pics/big.bmp", bmp);
    const ToolResult run = RunTool(
        {"/p", "pics", "out.avi", "-hew", "-w", "8", "-h", "8", "-hcd", "DIB", "-lf", "run.log"},
        temp.Path(), 60, 192L << 20);
    log = ReadFile(temp / "run.log");
    EXPECT_EQ(run.ExitCode, 21) << run.Out << run.Err;
    const std::string failure = "\nERROR: Unable to load image file \"pics/big.bmp\". - "
                                "IMAGE_TO_VIDEO_CLASS::LoadImage()\n\n";
    // The console shows the exception's text before the loader's error, while the log holds only
    // the loader's error.
    EXPECT_NE(run.Out.find("\nERROR: Out of memory\nSee log file for details." + failure),
              std::string::npos)
        << run.Out;
    EXPECT_NE(log.find(failure), std::string::npos) << log;
    EXPECT_EQ(log.find("Out of memory"), std::string::npos)
        << "the exception's text is console only";
    EXPECT_TRUE(log.ends_with(expected::ExitAborted)) << log;
#endif
}

// Where the file system has no room for the whole file (here past the size the system lets
// this run write, as with `ulimit -f` or on a full disk), the frames that fit make a
// complete file, and those that do not are counted in the size-limit warning: the run ends
// with warnings. Once the file is full the pictures left are counted, not read (a damaged
// one among them goes unnoticed). Only a file without room for its header area, or for a
// single frame, ends the run with an error and leaves nothing.
TEST_F(AviCompile, AFileSystemWithoutRoomKeepsTheFramesThatFit) {
    // -rt 10 below makes 20 frames of these two pictures. pics3 adds a third, broken file, for 30
    // frames.
    const std::vector<Picture> pictures = MakePictures(2, 64, 48);
    std::filesystem::copy(temp / "pics", temp / "pics3");
    WriteFile(temp / "pics3/p3.bmp", "not a picture");
    const std::vector<uint8_t> sound = Samples(8000); // 16-bit mono: half a second at 8 kHz
    WriteFile(temp / "sound.wav", WaveBuilder().Format(1, 1, 8000, 16).Data(sound).FileText());
    // Frames start after the header area and the "movi" list's head; the area takes 12 KiB
    // with a sound stream, as each stream keeps room for its OpenDML super index.
    constexpr long Movi = 8192 + 12, MoviWithSound = 12288 + 12, Frame = 8 + 64 * 48 * 3,
                   Sound = 8 + 8000;
    // index(n) is the index chunk: 8 header bytes plus 16 bytes an entry, so index(14) = 232. A
    // frame is 8 + 9216 = 9224 bytes.
    const auto index = [](long chunks) { return 8 + 16 * chunks; };
    const struct Case {
        const char* name;
        const char* folder;
        bool sound;
        const char* codec;
        long limit;
        int kept; // frames in the file; -1: no file; 0: as many as fit, some
        int frames;
    } cases[] = {
        {"room for 14 frames and their index", "pics", false, "DIB", Movi + 14 * Frame + index(14),
         14, 20},
        {"the index does not fit after the last frame", "pics", false, "DIB",
         Movi + 20 * Frame + 20, 19, 20},
        {"sound, and room for 5 frames", "pics", true, "DIB",
         MoviWithSound + Sound + 5 * Frame + index(6) + 50, 5, 20},
        {"the pictures left are not read", "pics3", false, "DIB", Movi + 14 * Frame + index(14), 14,
         30},
        // Its refusals come back a frame or two late: the file tells what it holds.
        {"a compressor on a thread of its own", "pics", false, "HFYU", Movi + 5 * Frame, 0, 20},
        {"no room for a frame after the sound", "pics", true, "DIB",
         MoviWithSound + Sound + index(1) + 100, -1, 20},
        {"no room for the header area", "pics", false, "DIB", 6000, -1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(out);
        Args args = {"/p",   c.folder, "out.avi", "-sf", "-hcd",   c.codec,
                     "-hew", "-rt",    "10",      "-lf", "run.log"};
        if (c.sound) args.insert(args.end(), {"-ia", "sound.wav"});
        // c.limit is the most bytes this run may write, the size limit of the comment above.
        const ToolResult run = RunTool(args, temp.Path(), 60, 0, c.limit);
        log = ReadFile(temp / "run.log");
        // Keeping every name containing out.avi catches a temporary file left beside the output.
        std::vector<std::string> left = NamesIn(temp.Path());
        std::erase_if(left, [](const std::string& name) {
            return name.find("out.avi") == std::string::npos;
        });
        if (c.kept < 0) {
            EXPECT_EQ(run.ExitCode, 21) << run.Out << run.Err;
            EXPECT_TRUE(log.ends_with("\n\nERROR: Unable to complete the AVI file. Please make "
                                      "sure the disk is not full and is accessible. - "
                                      "IMAGE_TO_VIDEO_CLASS::CompileAVI()\n\n\n\nExit - Aborted"))
                << log;
            EXPECT_EQ(left, std::vector<std::string>{}) << "nothing is left, no temporary file";
            continue;
        }
        EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
        ASSERT_EQ(left, std::vector<std::string>{"out.avi"});
        int kept = c.kept;
        // For the threaded compressor the count is not known in advance, so it is read from
        // ffprobe and must lie between 1 and frames − 1.
        if (kept == 0) {
            const std::string probed = Probe(out, "nb_read_frames");
            kept = std::atoi(probed.substr(probed.find('=') + 1).c_str());
            EXPECT_GT(kept, 0) << probed;
            EXPECT_LT(kept, c.frames);
        }
        EXPECT_NE(log.find("\nWARNING: " + std::to_string(c.frames - kept) +
                           " frames could not be written to the AVI file. - "
                           "IMAGE_TO_VIDEO_CLASS::CompileAVI()\n"),
                  std::string::npos)
            << log;
        EXPECT_TRUE(log.ends_with("\n100% - Process completed successfuly.\n\nExit - Warnings 1"))
            << log;
        EXPECT_NE(
            log.find("Compiled " + std::to_string(c.frames) + " of " + std::to_string(c.frames)),
            std::string::npos)
            << "every frame is gone through, written or not";
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        EXPECT_LE(static_cast<long>(std::filesystem::file_size(out)), c.limit);
        EXPECT_EQ(Probe(out, "nb_read_frames"), "nb_read_frames=" + std::to_string(kept) + "\n");
        std::string frames;
        // With -rt 10, frame i shows picture i / 10: frames 0 to 9 are p1 and frames 10 to 19 are
        // p2.
        for (int i = 0; i < kept; ++i)
            frames += pictures[static_cast<size_t>(i / 10)].bgr;
        EXPECT_TRUE(DecodedFrames(out) == frames) << "the first frames, whole";
        if (c.sound) {
            EXPECT_EQ(CommandOutput("ffmpeg -v error -i '" + out +
                                    "' -map 0:a -f s16le -acodec pcm_s16le - 2>/dev/null"),
                      std::string(sound.begin(), sound.end()));
        }
    }
}

TEST_F(AviCompile, AbortMarkerDuringTheLoopLeavesAPlayableFile) {
    MakePictures(20);
    // The codec window holds the run after the file was created; the marker appears then.
    const ToolResult run = RunToolOnTerminal(
        {"/p", "pics", "out.avi", "-hew", "-rt", "3", "-lf", "run.log"}, temp.Path(),
        {{"Compressor 1-", "1\n", [this] { WriteFile(temp / "Abort.vtl", ""); }},
         {"Quality", "\n"},
         {"Key frame", "\n"},
         {"Data rate", "\n"}});
    EXPECT_EQ(run.ExitCode, 21) << "a stop inside the compile is the compile's failure";
    EXPECT_TRUE(
        ReadFile(temp / "run.log").ends_with("\n\nAborted per user request.\n\nExit - Aborted"));
    // The tool deletes the marker, and the single frame written so far still makes a file ffprobe
    // reads.
    EXPECT_FALSE(PathExists(temp / "Abort.vtl"));
    EXPECT_EQ(Probe(out, "nb_read_frames"), "nb_read_frames=1\n")
        << "the frames so far form a complete file";
}

TEST_F(AviCompile, OverwriteProtectionAsksFirst) {
    MakePictures(1);
    WriteFile(out, "keep me");
    // With no terminal, the overwrite question is refused: exit 21 and the old content kept.
    const ToolResult refused = Run({"/p", "pics", "out.avi", "-hcd", "DIB", "-hew", "-owp"});
    EXPECT_EQ(refused.ExitCode, 21);
    EXPECT_NE(
        log.find("\nOutput file name already exists. Overwrite protection is set to on.\nPrompting "
                 "user to "
                 "confirm overwrite...\nOverwrite denied by user. AVI compile process cancelled."),
        std::string::npos);
    EXPECT_EQ(ReadFile(out), "keep me");

    const ToolResult accepted =
        RunToolOnTerminal({"/p", "pics", "out.avi", "-hcd", "DIB", "-hew", "-owp"}, temp.Path(),
                          {{"Overwrite?", "y"}});
    EXPECT_EQ(accepted.ExitCode, 0) << accepted.Out;
    EXPECT_NE(accepted.Out.find("Overwrite accepted."), std::string::npos);
    EXPECT_NE(ReadFile(out), "keep me");

    // Without -owp the file is overwritten without asking.
    const ToolResult unprotected = Run({"/p", "pics", "out.avi", "-hcd", "DIB", "-hew"});
    EXPECT_EQ(unprotected.ExitCode, 0);
    EXPECT_NE(log.find(" Overwrite protection is set to off. Will overwrite existing file."),
              std::string::npos);
}

TEST_F(AviCompile, BackgroundPictureFillsTheFrameUnderThePicture) {
    MakePictures(1, 8, 6);
    TBitmap back;
    back.SetSize(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = back.ScanLine(y) + x * 3;
            // Every background pixel is blue 10, green 200, red 30.
            p[0] = 10, p[1] = 200, p[2] = 30;
        }
    back.SaveToFile(temp / "back.bmp");
    const ToolResult run = Run({"/p", "pics", "out.avi", "-hcd", "DIB", "-hew", "-w", "32", "-h",
                                "24", "-zi", "-bgi", "back.bmp"});
    EXPECT_EQ(run.ExitCode, 0) << log;
    EXPECT_NE(log.find("\nLoading background file: back.bmp...\nBackground file loaded."),
              std::string::npos);
    const std::string frame = DecodedFrames(out);
    ASSERT_EQ(frame.size(), 32u * 24 * 3);
    // The bytes 0A C8 1E are the 10, 200, 30 written into the background.
    EXPECT_EQ(frame.substr(0, 3), std::string("\x0A\xC8\x1E", 3))
        << "the corner shows the background";

    const ToolResult missing =
        Run({"/p", "pics", "out.avi", "-hcd", "DIB", "-hew", "-bgi", "none.bmp"});
    // A background that does not exist ends the run with 21 and names the missing file in the log.
    EXPECT_EQ(missing.ExitCode, 21);
    EXPECT_NE(log.find("\n\nERROR: Background file does not exist. Please make sure the file path "
                       "is correct."),
              std::string::npos);
}
