// Animated GIFs made by the built tool, read back by Pillow, by gifsicle and by a walker of
// the file's blocks that shares no code with the tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gif_file_walker.h"
#include "platform/graphics/bitmap.h"
#include "support/command_output.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

using giftest::WalkedFrame;
using giftest::WalkedGIF;
using giftest::WalkGIF;

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Every CompileGIF error message ends with this suffix; the tests add it to their expected texts.
const std::string Operation = " - IMAGE_TO_VIDEO_CLASS::CompileGIF()\n\n";

// The colour of pixel (x, y) of picture Seed: a few colours each in a 5-5-5 cell of its
// own, so that the reduction keeps every one of them exactly; under 256 for all pictures.
Bytes ColorAt(int x, int y, int seed) {
    // a runs 0 to 7, b 0 to 3 and c 0 to 3, and c depends only on the picture. Red gives back a
    // and green gives back b and c, since c * 8 < 64, so there are at most 8 × 4 × 4 = 128
    // distinct colours. For example, x = 4, y = 3, seed = 1 gives a = 2, b = 1, c = 1, which is
    // {72, 72, 144}.
    const int a = (x / 3 + seed) % 8, b = (y / 2) % 4, c = seed % 4;
    return Bytes{static_cast<uint8_t>(a * 32 + 8), static_cast<uint8_t>(b * 64 + c * 8),
                 static_cast<uint8_t>(200 - c * 40 - a * 8)};
}

// Saves a 24-bit BMP and returns its pixels as red, green, blue bytes, rows from the top.
Bytes SavePicture(const std::string& path, int width, int height, int seed) {
    // TBitmap is the tool's own bitmap class, so the test pictures are written exactly as the tool
    // will read them.
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    Bytes rgb;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const Bytes c = ColorAt(x, y, seed);
            // A 24-bit BMP row stores blue, green, red, so the bytes are swapped when written; rgb
            // keeps red, green, blue for comparison with decoded frames.
            row[x * 3] = c[2], row[x * 3 + 1] = c[1], row[x * 3 + 2] = c[0];
            rgb.insert(rgb.end(), c.begin(), c.end());
        }
    }
    // The parent folder is created first so that a picture path can name a folder that does not
    // exist yet.
    fs::create_directories(fs::path(path).parent_path());
    bitmap.SaveToFile(path);
    return rgb;
}

// Rows of an interlaced frame in the order they are stored.
std::vector<int> StoredRowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    // GIF interlacing stores every 8th row from 0, then every 8th from 4, then every 4th from 2,
    // then every 2nd from 1. For a height of 8 the order is 0, 4, 2, 6, 1, 3, 5, 7.
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            rows.push_back(y);
    return rows;
}

// Indices of a walked frame, rows from the top.
Bytes Indices(const WalkedFrame& frame) {
    Bytes indices(frame.Pixels.size());
    // Bit 0x40 of the image descriptor's packed byte is the GIF interlace flag.
    const std::vector<int> rows = StoredRowOrder(frame.Height, (frame.Packed & 0x40) != 0);
    // The r-th stored row is copied to screen row rows[r], which undoes the interlace order.
    for (size_t r = 0; r < rows.size(); ++r)
        std::copy_n(frame.Pixels.begin() + static_cast<long>(r * frame.Width), frame.Width,
                    indices.begin() + static_cast<long>(rows[r]) * frame.Width);
    return indices;
}

// A walked frame's pixels through the global table, as red, green, blue bytes.
Bytes FrameRGB(const WalkedGIF& gif, const WalkedFrame& frame) {
    Bytes rgb;
    for (uint8_t index : Indices(frame)) {
        const size_t at = static_cast<size_t>(index) * 3;
        // An index past the end of the global table returns an empty result, so the comparison
        // fails instead of reading out of range.
        if (at + 3 > gif.GlobalTable.size()) return Bytes{};
        rgb.insert(rgb.end(), gif.GlobalTable.begin() + static_cast<long>(at),
                   gif.GlobalTable.begin() + static_cast<long>(at + 3));
    }
    return rgb;
}

std::vector<int> Delays(const WalkedGIF& gif) {
    std::vector<int> delays;
    for (const WalkedFrame& frame : gif.Frames)
        delays.push_back(frame.Delay);
    return delays;
}

std::string Python() {
    // /usr/bin/python3 is preferred when present; otherwise "python3" is looked up through the
    // shell's search path.
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

class GifCompile : public testing::Test {
  protected:
    // Pictures pics/p01.bmp ... of Width x Height; their pixels.
    std::vector<Bytes> MakePictures(int count, int width = 24, int height = 16) {
        // Old pictures are removed so that a later call with a smaller count leaves exactly that
        // many pictures.
        fs::remove_all(temp / "pics");
        std::vector<Bytes> pictures;
        for (int i = 1; i <= count; ++i) {
            // Two-digit numbers keep name order equal to number order, which the -sf sort and the
            // expected frame order rely on.
            const std::string name = (i < 10 ? "pics/p0" : "pics/p") + std::to_string(i) + ".bmp";
            pictures.push_back(SavePicture(temp / name, width, height, i));
        }
        return pictures;
    }
    ToolResult Run(Args args) {
        // The log is always written to run.log, and log is refreshed after every run.
        args.insert(args.end(), {"-lf", "run.log"});
        ToolResult run = RunTool(args, temp.Path(), 120);
        log = ReadFile(temp / "run.log");
        return run;
    }
    WalkedGIF Walk(const std::string& name = "out.gif") {
        WalkedGIF gif = WalkGIF(ReadFileBytes(temp / name));
        // A non-empty Error means the walker could not read the file block by block.
        EXPECT_EQ(gif.Error, "") << name;
        return gif;
    }
    // The names in the folder besides the pictures and the log: no temporary file stays.
    std::vector<std::string> Leftovers() {
        std::vector<std::string> names = NamesIn(temp.Path());
        // The pictures folder and run.log are expected; anything else is output or a temporary
        // file left behind.
        std::erase_if(names,
                      [](const std::string& name) { return name == "pics" || name == "run.log"; });
        return names;
    }

    TempFolder temp;
    std::string log;
};

} // namespace

TEST_F(GifCompile, TheFileHoldsWhatTheToolMeantForEveryReader) {
    // This test needs both external readers, gifsicle and Pillow, so it is skipped unless both are
    // present.
    if (!ProgramAvailable("gifsicle") ||
        CommandOutput(Python() + " -c 'import PIL; print(1)' 2>/dev/null") != "1\n")
        GTEST_SKIP() << "needs gifsicle and Pillow (python3-pil)";
    const std::vector<Bytes> pictures = MakePictures(3);
    // "-gif 3 0 1" sets 3 loops, transparent type 0 and draw method 1, which the log reports as
    // "Draw on top of previous frame". At 25 fps each frame lasts 100 / 25 = 4 hundredths of a
    // second.
    const ToolResult run =
        Run({"/p", "pics", "out.gif", "-sf", "-gif", "3", "0", "1", "-fps", "25", "-hew"});
    ASSERT_EQ(run.ExitCode, 0) << run.Out;
    EXPECT_NE(log.find("\nPreparing to compile images to GIF animation...\nSetting up GIF "
                       "animation...\nNo output width specified. Using width from the first image "
                       "in the list.\nNo output height specified. Using height from the first "
                       "image in the list.\nOutput Width set to: 24\nOutput Height set to: "
                       "16\nFrames Per Second set to: 25.000000\nTransparent Type set to: "
                       "0\nDraw Method set to: Draw on top of previous frame.\nBorder Size Width "
                       "% set to: 0.000000\nBorder Size Height % set to: 0.000000\nMaintain "
                       "Aspect set to: 1\nFit Smaller Pics to Screen set to: 1\nResize Method "
                       "set to: 3, Bilinear\nRepeat Value calculated to: 1.000000\nPixel Format "
                       "set to: 24bit\nNOTE: GIF files only support 256 colors, or 8bit. "
                       "However, higher input bitrates will allow for better color "
                       "optimizaton, but bigger file size.\nCompiling GIF file...\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(log.ends_with("\n99% - Compiled 3 of 3: pics/p03.bmp\nImages compiled "
                              "successfully. Optimizing GIF...\nGIF optimized.\nSaving GIF to "
                              "file: out.gif...\nGIF saved to file.\n100% - Process completed "
                              "successfuly.\n\nExit - Success"))
        << log;
    // Only the GIF remains after a successful run, so no temporary file is left.
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"out.gif"});

    // Our own walk of the blocks.
    const WalkedGIF gif = Walk();
    EXPECT_EQ(gif.Version, "89a");
    EXPECT_EQ(gif.ScreenWidth, 24);
    EXPECT_EQ(gif.ScreenHeight, 16);
    // Bit 0x80 of the logical screen's packed byte is the GIF global-table flag.
    EXPECT_TRUE(gif.Packed & 0x80) << "one global table";
    EXPECT_TRUE(gif.GlobalSorted());
    // Bits 4 to 6 hold the colour resolution and bits 0 to 2 the table size, and the tool writes
    // the same value into both.
    EXPECT_EQ((gif.Packed >> 4 & 7), (gif.Packed & 7)) << "colour resolution = table size";
    // LoopFirst requires the looping extension to come before the first frame.
    EXPECT_TRUE(gif.HasLoop && gif.LoopFirst);
    EXPECT_EQ(gif.LoopCount, 3);
    ASSERT_EQ(gif.Frames.size(), 3u);
    for (size_t i = 0; i < gif.Frames.size(); ++i) {
        const WalkedFrame& frame = gif.Frames[i];
        EXPECT_EQ(frame.Left, 0);
        EXPECT_EQ(frame.Top, 0);
        EXPECT_EQ(frame.Packed, 0) << "no local table, not interlaced";
        EXPECT_TRUE(frame.HasControl);
        EXPECT_EQ(frame.ControlPacked, 0);
        // A delay of 4 hundredths is the 25 fps frame time.
        EXPECT_EQ(frame.Delay, 4);
        EXPECT_TRUE(frame.SawEnd);
        EXPECT_EQ(FrameRGB(gif, frame), pictures[i]) << "frame " << i;
    }
    // Before frame 0 come the application extension (label 0xFF, which holds the loop count) and
    // then the graphic control extension (label 0xF9).
    EXPECT_EQ(gif.Frames[0].Extensions, (std::vector<uint8_t>{0xFF, 0xF9}));

    // The table is sorted by use: count the uses in the frames.
    std::map<int, int> uses;
    for (const WalkedFrame& frame : gif.Frames)
        for (uint8_t index : frame.Pixels)
            ++uses[index];
    for (auto it = uses.begin(); std::next(it) != uses.end(); ++it) {
        EXPECT_EQ(std::next(it)->first, it->first + 1) << "the used entries come first";
        EXPECT_GE(it->second, std::next(it)->second) << "entry " << it->first;
    }

    // Pillow.
    {
        fs::create_directories(temp / "pillow");
        int status = 0;
        // The script writes info.txt and one rgb<n>.bin of raw red, green, blue bytes for each
        // frame into the pillow folder; a status other than 0 means Pillow could not decode the
        // file.
        const std::string output =
            CommandOutput(Python() + " '" + GIF_TEST_SCRIPTS + "/pillow_dump.py' '" +
                              temp / "out.gif" + "' '" + temp / "pillow" + "' 2>&1",
                          &status);
        ASSERT_EQ(status, 0) << output;
        const std::string info = ReadFile(temp / "pillow/info.txt");
        EXPECT_NE(info.find("version GIF89a\nsize 24 16\nframes 3\nloop 3\n"), std::string::npos)
            << info;
        for (int n = 0; n < 3; ++n) {
            // Pillow reports durations in milliseconds, so a delay of 4 hundredths shows as 40.
            EXPECT_NE(info.find("duration " + std::to_string(n) + " 40\n"), std::string::npos);
            EXPECT_EQ(ReadFileBytes(temp / ("pillow/rgb" + std::to_string(n) + ".bin")),
                      pictures[static_cast<size_t>(n)])
                << "Pillow, frame " << n;
        }
    }

    // gifsicle: what it says of the file, and the pixels it read, which it writes again
    // interlaced with its own encoder.
    {
        const std::string info = CommandOutput("gifsicle --info '" + temp / "out.gif" + "'");
        EXPECT_NE(info.find("3 images\n  logical screen 24x16\n  global color table ["),
                  std::string::npos)
            << info;
        EXPECT_NE(info.find("loop count 3"), std::string::npos) << info;
        EXPECT_EQ(info.find("local color table"), std::string::npos) << info;
        // gifsicle -i re-encodes every frame interlaced with its own encoder; decoding that copy
        // to the same pixels shows gifsicle read the tool's frames correctly.
        CommandOutput("gifsicle -i '" + temp / "out.gif" + "' -o '" + temp / "again.gif" + "'");
        const WalkedGIF again = Walk("again.gif");
        ASSERT_EQ(again.Frames.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            // The interlace flag proves that the frame came from gifsicle's own encoder and is not
            // a copy of the tool's bytes.
            EXPECT_NE(again.Frames[i].Packed & 0x40, 0) << "gifsicle wrote the frame again";
            EXPECT_EQ(FrameRGB(again, again.Frames[i]), pictures[i]) << "gifsicle, frame " << i;
        }
    }
}

// With pictures of at most 256 colours in all, every GIF frame is the frame an
// uncompressed AVI gets from the same pictures and options, pixel for pixel.
TEST_F(GifCompile, MetafilePicturesBecomeFrames) {
    // shapes.emf and shapes.wmf: a red rectangle on a cream ground at (16, 16) to (106, 76).
    fs::create_directories(temp / "pics");
    // The metafiles come from the picture data folder; only *.emf and *.wmf are gathered, because
    // of -sem.
    for (const char* name : {"shapes.emf", "shapes.wmf"})
        fs::copy_file(std::string(VNTRL_PICTURE_DATA) + "/metafile/" + name,
                      temp / (std::string("pics/") + name));
    ASSERT_EQ(Run({"/p", "pics", "out.gif", "-sf", "-hew", "-gif", "0", "0", "1", "-sem",
                   "*.emf,*.wmf", "-w", "320", "-h", "240"})
                  .ExitCode,
              0)
        << log;
    const WalkedGIF gif = Walk();
    EXPECT_EQ(gif.ScreenWidth, 320);
    EXPECT_EQ(gif.ScreenHeight, 240);
    ASSERT_EQ(gif.Frames.size(), 2u);
    const WalkedFrame& first = gif.Frames[0];
    ASSERT_EQ(first.Width, 320);
    ASSERT_EQ(first.Height, 240);
    const Bytes rgb = FrameRGB(gif, first);
    // The checked pixel is at column 60, row 45 of the 320 × 240 frame, offset (45 × 320 + 60) × 3
    // = 43380, which falls inside the rectangle the comment describes. The bounds are loose so
    // that the drawing's exact shade does not matter.
    const size_t at = (45 * 320 + 60) * 3;
    EXPECT_GE(rgb[at], 200);    // red
    EXPECT_LE(rgb[at + 2], 60); // blue
}

TEST_F(GifCompile, FramesEqualThoseOfAnUncompressedAvi) {
    if (!ProgramAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    // Four pictures of 30 × 20 with distinct seeds stay within the colour range that ColorAt
    // guarantees.
    MakePictures(4, 30, 20);
    // Besides the defaults, the cases change size, resize method, background colour, border sizes,
    // repeat and pixel format. The same option list is used for both outputs.
    const std::vector<Args> cases = {
        {},
        {"-w", "48", "-h", "40", "-rm", "1", "-bgc", "8", "72", "136"},
        {"-w", "40", "-h", "40", "-rm", "1", "-bsw", "10", "-bsh", "20", "-rt", "2"},
        {"-pf", "8", "-w", "40", "-h", "30", "-bgc", "255", "255", "0"},
        {"-pf", "8", "-w", "17", "-h", "13", "-rm", "2"},
    };
    for (const Args& options : cases) {
        std::string name;
        for (const std::string& o : options)
            name += o + " ";
        Args gifArgs = {"/p", "pics", "out.gif", "-sf", "-hew", "-gif", "0", "0", "1"};
        gifArgs.insert(gifArgs.end(), options.begin(), options.end());
        ASSERT_EQ(Run(gifArgs).ExitCode, 0) << name << log;
        // The AVI gets the same pictures and options with -hcd DIB, and ffmpeg decodes its frames
        // to raw RGB.
        Args aviArgs = {"/p", "pics", "out.avi", "-sf", "-hew", "-hcd", "DIB"};
        aviArgs.insert(aviArgs.end(), options.begin(), options.end());
        ASSERT_EQ(Run(aviArgs).ExitCode, 0) << name << log;

        const WalkedGIF gif = Walk();
        std::string gifFrames;
        for (const WalkedFrame& frame : gif.Frames) {
            const Bytes rgb = FrameRGB(gif, frame);
            gifFrames.append(rgb.begin(), rgb.end());
        }
        // ffmpeg writes all frames back to back as rgb24, in the same layout as gifFrames, so
        // equal strings mean the same frame count and the same pixels.
        const std::string aviFrames = CommandOutput("ffmpeg -v error -i '" + temp / "out.avi" +
                                                    "' -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
        EXPECT_FALSE(aviFrames.empty()) << name;
        // EXPECT_TRUE rather than EXPECT_EQ keeps a failure message to the name and frame count
        // instead of two large byte strings.
        EXPECT_TRUE(gifFrames == aviFrames) << name << ": " << gif.Frames.size() << " frames";
    }
}

TEST_F(GifCompile, DelaysCarryTheirFractions) {
    MakePictures(1, 4, 4);
    struct Case {
        std::string fps;
        std::string repeat;
        std::vector<int> delays;
    } cases[] = {
        {"29.97", "7", {3, 3, 3, 4, 3, 3, 4}},
        {"15", "7", {6, 6, 7, 7, 6, 7, 7}},
        {"25", "3", {4, 4, 4}},
        {"100", "2", {1, 1}},
        {"0.001", "2", {65535, 65535}}, // 1000 s: longer than a GIF can say
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run({"/p", "pics", "out.gif", "-hew", "-gif", "0", "0", "1", "-fps", c.fps, "-rt",
                       c.repeat})
                      .ExitCode,
                  0)
            << c.fps << log;
        EXPECT_EQ(Delays(Walk()), c.delays) << c.fps;
    }
}

TEST_F(GifCompile, RepeatsAreFramesOfTheirOwn) {
    struct Case {
        std::string repeat;
        int pictures;
        std::vector<int> shown; // the picture of each frame, from 0
        int total;
    } cases[] = {
        {"1.5", 5, {0, 1, 1, 2, 3, 3, 4}, 7},
        {"0.5", 4, {1, 3}, 2},
        {"2.25", 4, {0, 0, 1, 1, 2, 2, 3, 3, 3}, 9},
    };
    for (const Case& c : cases) {
        const std::vector<Bytes> pictures = MakePictures(c.pictures, 6, 4);
        ASSERT_EQ(Run({"/p", "pics", "out.gif", "-sf", "-hew", "-gif", "0", "0", "1", "-fps", "25",
                       "-rt", c.repeat})
                      .ExitCode,
                  0)
            << c.repeat << log;
        const WalkedGIF gif = Walk();
        ASSERT_EQ(gif.Frames.size(), c.shown.size()) << c.repeat;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            EXPECT_EQ(FrameRGB(gif, gif.Frames[i]), pictures[static_cast<size_t>(c.shown[i])])
                << c.repeat << " frame " << i;
            // Repeats add whole frames of the same picture; every frame keeps the 4-hundredths
            // delay of 25 fps.
            EXPECT_EQ(gif.Frames[i].Delay, 4) << "a repeat is not a longer delay";
        }
        // The last progress line names the total number of frames and the last picture, so the
        // loop ran once per frame.
        EXPECT_NE(log.find("\n99% - Compiled " + std::to_string(c.total) + " of " +
                           std::to_string(c.total) + ": pics/p0" + std::to_string(c.pictures) +
                           ".bmp"),
                  std::string::npos)
            << log;
    }
}

TEST_F(GifCompile, TransparencyAndDisposal) {
    // The corners differ: top-left and bottom-left have colours of their own.
    const std::vector<Bytes> pictures = MakePictures(2, 12, 8);
    struct Case {
        std::string type, draw;
        uint8_t packed; // of every graphic control extension
        int seeRow;     // the row whose first pixel names the see-through colour; -1 none
        std::string report;
    } cases[] = {
        {"0", "0", 0x00, -1, "Draw each frame new."},
        {"0", "1", 0x00, -1, "Draw on top of previous frame."},
        {"1", "0", 0x0D, 0, "Draw each frame new."},
        {"1", "1", 0x05, 0, "Draw on top of previous frame."},
        {"2", "0", 0x0D, 7, "Draw each frame new."},
    };
    for (const Case& c : cases) {
        const std::string name = c.type + " " + c.draw;
        ASSERT_EQ(
            Run({"/p", "pics", "out.gif", "-sf", "-hew", "-gif", "0", c.type, c.draw}).ExitCode, 0)
            << name << log;
        EXPECT_NE(
            log.find("\nTransparent Type set to: " + c.type + "\nDraw Method set to: " + c.report),
            std::string::npos)
            << name;
        const WalkedGIF gif = Walk();
        ASSERT_EQ(gif.Frames.size(), 2u);
        for (size_t f = 0; f < 2; ++f) {
            const WalkedFrame& frame = gif.Frames[f];
            EXPECT_EQ(frame.ControlPacked, c.packed) << name;
            const Bytes indices = Indices(frame);
            const Bytes shown = FrameRGB(gif, frame);
            const Bytes& picture = pictures[f];
            if (c.seeRow < 0) {
                EXPECT_EQ(shown, picture) << name;
                continue;
            }
            // The frame's transparent index is the table entry that stands for the see-through
            // colour.
            const size_t slot = frame.TransparentIndex;
            EXPECT_EQ(Bytes(gif.GlobalTable.begin() + static_cast<long>(slot * 3),
                            gif.GlobalTable.begin() + static_cast<long>(slot * 3 + 3)),
                      (Bytes{0, 0, 0}))
                << "the see-through entry is black";
            // No frame uses an index above the see-through entry, so it is the last entry in use.
            uint8_t highest = 0;
            for (const WalkedFrame& any : gif.Frames)
                highest =
                    std::max(highest, *std::max_element(any.Pixels.begin(), any.Pixels.end()));
            EXPECT_EQ(slot, highest) << "it is the last entry of the table";
            // The corner's first pixel starts at seeRow × 12 × 3 bytes, which is 252 for row 7 of
            // a 12-pixel-wide picture.
            const size_t corner = static_cast<size_t>(c.seeRow) * 12 * 3;
            const Bytes seeColor(picture.begin() + static_cast<long>(corner),
                                 picture.begin() + static_cast<long>(corner + 3));
            // Every pixel of the corner's colour, not only the corner itself, must use the
            // see-through index, and every other pixel must show its own colour.
            for (size_t p = 0; p < indices.size(); ++p) {
                const Bytes color(picture.begin() + static_cast<long>(p * 3),
                                  picture.begin() + static_cast<long>(p * 3 + 3));
                if (color == seeColor) {
                    EXPECT_EQ(indices[p], slot) << name << " pixel " << p;
                } else {
                    EXPECT_EQ(Bytes(shown.begin() + static_cast<long>(p * 3),
                                    shown.begin() + static_cast<long>(p * 3 + 3)),
                              color)
                        << name << " pixel " << p;
                }
            }
        }
    }
}

TEST_F(GifCompile, LoopCounts) {
    MakePictures(1, 4, 4);
    for (auto [loops, written] : std::vector<std::pair<std::string, int>>{
             {"0", 0}, {"3", 3}, {"65535", 65535}, {"65536", 65535}, {"2000000000", 65535}}) {
        ASSERT_EQ(Run({"/p", "pics", "out.gif", "-hew", "-gif", loops, "0", "1"}).ExitCode, 0)
            << loops;
        const WalkedGIF gif = Walk();
        EXPECT_TRUE(gif.LoopFirst);
        EXPECT_EQ(gif.LoopCount, written) << loops << " loops";
    }
}

TEST_F(GifCompile, ProgressLinesPerFrame) {
    MakePictures(10, 4, 4);
    const ToolResult run = Run({"/p", "pics", "out.gif", "-sf", "-hew", "-gif", "0", "0", "1"});
    ASSERT_EQ(run.ExitCode, 0);
    std::string lines, console;
    // Ten frames give progress of k × 10 − 1 percent, that is 9%, 19% and so on up to 99%. The log
    // lines name the picture, while the console lines end in \r and name none.
    for (int k = 1; k <= 10; ++k) {
        const std::string line =
            std::to_string(k * 10 - 1) + "% - Compiled " + std::to_string(k) + " of 10";
        lines += "\n" + line + ": pics/p" + (k < 10 ? "0" : "") + std::to_string(k) + ".bmp";
        console += line + "\r";
    }
    EXPECT_NE(log.find("\nCompiling GIF file...\n" + lines + "\nImages compiled successfully."),
              std::string::npos)
        << log;
    EXPECT_NE(run.Out.find("\nCompiling GIF file...\n" + console + "\nImages compiled"),
              std::string::npos)
        << run.Out;
}

TEST_F(GifCompile, NoFrameAtAllLeavesNoFile) {
    MakePictures(1, 4, 4);
    WriteFile(temp / "out.gif", "old");
    // One picture at repeat 0.5 produces no frame, so the writer has nothing to save and the
    // compile fails with 20.
    const ToolResult run =
        Run({"/p", "pics", "out.gif", "-hew", "-gif", "0", "0", "1", "-rt", "0.5"});
    EXPECT_EQ(run.ExitCode, 20);
    EXPECT_NE(run.Out.find("\nERROR: Unsupported GIF version"), std::string::npos) << run.Out;
    // The existing out.gif is deleted before compiling starts, so after the failure neither the
    // old file nor a partial one remains.
    EXPECT_NE(log.find("\nDeleting existing GIF file...\nExisting GIF file deleted."),
              std::string::npos);
    EXPECT_TRUE(log.ends_with("\nSaving GIF to file: out.gif...\n\nERROR: Unable to compile GIF. " +
                              Operation + "\n\nExit - Aborted"))
        << log;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << "no empty or half-written GIF";
}

TEST_F(GifCompile, FailuresLeaveNoFileBehind) {
    MakePictures(2, 4, 4);
    struct Case {
        std::string name;
        Args options;
        std::string error;
    } cases[] = {
        {"a folder in the output's place", {}, "\nERROR: Cannot create file out.gif"},
    };
    for (const Case& c : cases) {
        fs::remove_all(temp / "out.gif");
        // A folder named out.gif, with a file inside so it is not empty, takes the output's place,
        // so the file cannot be created.
        if (c.options.empty()) WriteFile(temp / "out.gif/inside", "");
        Args args = {"/p", "pics", "out.gif", "-hew", "-gif", "0", "0", "1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolResult run = Run(args);
        EXPECT_EQ(run.ExitCode, 20) << c.name;
        EXPECT_NE(run.Out.find(c.error +
                               "\nSee log file for details.\n\nERROR: Unable to compile "
                               "GIF. " +
                               Operation),
                  std::string::npos)
            << c.name << run.Out;
        const std::vector<std::string> left = Leftovers();
        // The only name left is the folder that took the output's place.
        EXPECT_EQ(left, c.options.empty() ? std::vector<std::string>{"out.gif"}
                                          : std::vector<std::string>{})
            << c.name;
    }
}

// A frame size no GIF can hold, or no size at all because the first picture cannot be
// read, ends the run before the existing output is touched, naming the limits.
TEST_F(GifCompile, SizesThatCannotWorkEndTheRunBeforeAnyFileIsTouched) {
    // size builds the expected message for a rejected frame size, with the shape as the test
    // spells it.
    const auto size = [](const std::string& shape) {
        return "\n\nERROR: The output frame size of " + shape +
               " pixels is not valid. Width and height must be from 1 to 65535 pixels, and a "
               "frame may take at most 1024 MB." +
               Operation;
    };
    struct Case {
        Args options;
        std::string firstPicture; // replaces p01.bmp when not empty
        std::string error;
    } cases[] = {
        {{"-w", "0", "-h", "4"}, "", size("0 x 4")},
        {{"-w", "4", "-h", "-3"}, "", size("4 x -3")},
        {{"-w", "65536", "-h", "1"}, "", size("65536 x 1")},
        {{"-w", "40000", "-h", "40000"}, "", size("40000 x 40000")},
        {{},
         "BM not a bitmap",
         "\nERROR: Unable to load image file \"pics/p01.bmp\". - "
         "IMAGE_TO_VIDEO_CLASS::LoadImage()\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        MakePictures(2, 4, 4);
        if (!c.firstPicture.empty()) WriteFile(temp / "pics/p01.bmp", c.firstPicture);
        // The old animation lets the test see that a failure at this stage leaves the existing
        // output untouched.
        WriteFile(temp / "out.gif", "the old animation");
        Args args = {"/p", "pics", "out.gif", "-sf", "-hew", "-gif", "0", "0", "1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolResult run = Run(args);
        EXPECT_EQ(run.ExitCode, 20);
        EXPECT_TRUE(log.ends_with(c.error + "\n\nExit - Aborted")) << log;
        // find and rfind agree only when the error text appears once in the log.
        EXPECT_EQ(log.find(c.error), log.rfind(c.error)) << "said once";
        // The run fails before the frame settings are written to the log.
        EXPECT_EQ(log.find("Output Width set to"), std::string::npos);
        EXPECT_EQ(ReadFile(temp / "out.gif"), "the old animation");
        EXPECT_EQ(Leftovers(), std::vector<std::string>{"out.gif"});
    }
}

TEST_F(GifCompile, AnUnreadablePictureIsWarnedOfAndShowsTheBackground) {
    std::vector<Bytes> pictures = MakePictures(3, 4, 4);
    WriteFile(temp / "pics/p02.bmp", "BM not a bitmap");
    const ToolResult run = Run(
        {"/p", "pics", "out.gif", "-sf", "-hew", "-gif", "0", "0", "1", "-bgc", "0", "255", "0"});
    // The unreadable picture is reported and counted, but the run completes with exit code 1 and
    // "Warnings 1" instead of aborting.
    EXPECT_EQ(run.ExitCode, 1) << log;
    EXPECT_NE(log.find("\nERROR: Unable to load image file \"pics/p02.bmp\". - "
                       "IMAGE_TO_VIDEO_CLASS::LoadImage()\n\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nWARNING: 1 images could not be loaded; their frames show only the "
                       "background. - IMAGE_TO_VIDEO_CLASS::CompileGIF()\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(log.ends_with("\n\nExit - Warnings 1")) << log;
    const WalkedGIF gif = Walk();
    ASSERT_EQ(gif.Frames.size(), 3u);
    Bytes green;
    // The frame is 4 × 4, so 16 green pixels.
    for (int i = 0; i < 16; ++i)
        green.insert(green.end(), {0, 255, 0});
    EXPECT_EQ(FrameRGB(gif, gif.Frames[0]), pictures[0]);
    EXPECT_EQ(FrameRGB(gif, gif.Frames[1]), green);
    EXPECT_EQ(FrameRGB(gif, gif.Frames[2]), pictures[2]);
}

TEST_F(GifCompile, OverwriteProtectionAsksFirst) {
    MakePictures(1, 4, 4);
    WriteFile(temp / "out.gif", "keep me");
    // With -owp and no terminal to answer the prompt, overwriting is denied: the run ends with 20
    // and the old file stays.
    const ToolResult refused =
        Run({"/p", "pics", "out.gif", "-hew", "-owp", "-gif", "0", "0", "1"});
    EXPECT_EQ(refused.ExitCode, 20);
    EXPECT_NE(log.find("\nOutput file name already exists. Overwrite protection is set to "
                       "on.\nPrompting user to confirm overwrite...\nOverwrite denied by user. GIF "
                       "compile process cancelled.\n\nExit - Aborted"),
              std::string::npos)
        << log;
    EXPECT_EQ(ReadFile(temp / "out.gif"), "keep me");

    const ToolResult accepted =
        RunToolOnTerminal({"/p", "pics", "out.gif", "-hew", "-owp", "-gif", "0", "0", "1"},
                          temp.Path(), {{"Overwrite?", "y"}});
    EXPECT_EQ(accepted.ExitCode, 0) << accepted.Out;
    EXPECT_NE(accepted.Out.find("Overwrite approved."), std::string::npos);
    EXPECT_EQ(Walk().Frames.size(), 1u);

    // Without -owp the tool only reports that it will overwrite and goes ahead.
    const ToolResult unprotected = Run({"/p", "pics", "out.gif", "-hew", "-gif", "0", "0", "1"});
    EXPECT_EQ(unprotected.ExitCode, 0);
    EXPECT_NE(log.find("\nOutput file name already exists. Overwrite protection is set to off. "
                       "Will overwrite existing file."),
              std::string::npos);
}

TEST_F(GifCompile, AbortMarkerBeforeAndDuringTheLoop) {
    MakePictures(5, 4, 4);
    // The marker appears while the overwrite question waits: the compile stops before it
    // touches the old file.
    WriteFile(temp / "out.gif", "keep me");
    const ToolResult before = RunToolOnTerminal(
        {"/p", "pics", "out.gif", "-hew", "-owp", "-gif", "0", "0", "1", "-lf", "run.log"},
        temp.Path(), {{"Overwrite?", "y", [this] { WriteFile(temp / "Abort.vtl", ""); }}});
    EXPECT_EQ(before.ExitCode, 20);
    log = ReadFile(temp / "run.log");
    EXPECT_TRUE(log.ends_with("\nNOTE: GIF files only support 256 colors, or 8bit. However, "
                              "higher input bitrates will allow for better color optimizaton, but "
                              "bigger file size.\n\nAborted per user request.\n\nExit - Aborted"))
        << log;
    EXPECT_EQ(ReadFile(temp / "out.gif"), "keep me");
    EXPECT_FALSE(PathExists(temp / "Abort.vtl")) << "the marker is cleaned up";

    // The marker appears while the error window of the third picture waits.
    WriteFile(temp / "pics/p03.bmp", "BM not a bitmap");
    const ToolResult during = RunToolOnTerminal(
        {"/p", "pics", "out.gif", "-sf", "-gif", "0", "0", "1", "-lf", "run.log"}, temp.Path(),
        {{"[ OK ]", "\r"},
         {"Unable to load image file", "\r", [this] { WriteFile(temp / "Abort.vtl", ""); }}});
    EXPECT_EQ(during.ExitCode, 20) << during.Out;
    log = ReadFile(temp / "run.log");
    // With five frames, picture three reports 3 × 20 − 1 = 59%, and the abort follows right after
    // it.
    EXPECT_TRUE(log.ends_with("\n59% - Compiled 3 of 5: pics/p03.bmp\n\nAborted per user "
                              "request.\n\nExit - Aborted"))
        << log;
    // The old file was deleted before the compile loop began, so an abort during the loop leaves
    // no GIF at all.
    EXPECT_FALSE(PathExists(temp / "out.gif")) << "the old file went before the loop";
    EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << "no temporary file stays";
}

// On a terminal each frame's progress shows when the frame is made, not in bursts, so a user
// who stops the run on seeing the first frame stops it there.
TEST_F(GifCompile, ProgressShowsOnATerminalAsItHappens) {
    MakePictures(3, 8, 6);
    // Three pictures at repeat 20 give 60 frames, and the 1600 × 1200 size makes each frame slow
    // enough that the marker written on seeing "Compiled 1 of 60" stops the run early.
    const ToolResult run = RunToolOnTerminal(
        {"/p", "pics", "out.gif", "-hew", "-w", "1600", "-h", "1200", "-rt", "20", "-gif", "0",
         "0", "0", "-lf", "run.log"},
        temp.Path(), {{"Compiled 1 of 60", "", [this] { WriteFile(temp / "Abort.vtl", ""); }}});
    EXPECT_EQ(run.ExitCode, 20);
    log = ReadFile(temp / "run.log");
    int compiled = 0;
    for (size_t at = log.find(" - Compiled "); at != std::string::npos;
         at = log.find(" - Compiled ", at + 1))
        ++compiled;
    // Fewer than 20 of the 60 progress lines means the marker was seen soon after the first
    // frame's progress showed.
    EXPECT_LT(compiled, 20) << log;
}

TEST_F(GifCompile, BackgroundPicture) {
    MakePictures(1, 8, 6);
    TBitmap back;
    back.SetSize(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = back.ScanLine(y) + x * 3;
            // The bytes are blue, green, red as stored in the BMP, so the frame should show red
            // 30, green 200, blue 10.
            p[0] = 10, p[1] = 200, p[2] = 30;
        }
    back.SaveToFile(temp / "back.bmp");
    // An 8 × 6 picture on a 32 × 24 frame leaves the corner uncovered, so it shows back.bmp.
    const ToolResult run = Run({"/p", "pics", "out.gif", "-hew", "-gif", "0", "0", "1", "-w", "32",
                                "-h", "24", "-zi", "-bgi", "back.bmp"});
    EXPECT_EQ(run.ExitCode, 0) << log;
    EXPECT_NE(log.find("\nLoading background file: back.bmp...\nBackground file loaded."),
              std::string::npos);
    const WalkedGIF gif = Walk();
    const Bytes frame = FrameRGB(gif, gif.Frames[0]);
    ASSERT_EQ(frame.size(), 32u * 24 * 3);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 3), (Bytes{30, 200, 10}))
        << "the corner shows the background";

    const ToolResult missing =
        Run({"/p", "pics", "out.gif", "-hew", "-gif", "0", "0", "1", "-bgi", "none.bmp"});
    EXPECT_EQ(missing.ExitCode, 20);
    EXPECT_NE(log.find("\nLoading background file: none.bmp...\n\nERROR: Background file does not "
                       "exist. Please make sure the file path is correct." +
                       Operation),
              std::string::npos)
        << log;
}
