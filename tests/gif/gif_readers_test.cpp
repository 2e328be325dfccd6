// Files written by the library are read back by readers that share no code with it:
// Pillow, gifsicle and giflib's giftext. Each test skips when its reader is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "gif/gif_image.h"
#include "gif_test_support.h"

using namespace giftest;
namespace fs = std::filesystem;

namespace {

// status stays -1 when popen fails, so a command that never started cannot pass a check that its
// status is 0.
struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs the command through the shell and collects its stdout. stderr is collected only when the
// command line redirects it with 2>&1. The status is the raw pclose value, so 0 means the command
// exited with 0.
CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[1 << 16];
    size_t got;
    // Reads until fread returns 0, meaning end of output or an error.
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, got);
    // pclose waits for the command to finish. It comes after all output is read, so the command is
    // never left blocked on a full pipe.
    result.status = ::pclose(pipe);
    return result;
}

// Output is thrown away and only exit status 0 counts. The tests use this to probe whether a
// reader is installed.
bool Succeeds(const std::string& command) {
    return RunCommand(command + " >/dev/null 2>&1").status == 0;
}

// Prefers /usr/bin/python3 when it exists, otherwise leaves the lookup to PATH.
std::string Python() {
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty Bytes, so the
// comparisons that follow fail instead of throwing.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Single quotes keep a path with spaces as one shell argument.
std::string Quote(const fs::path& path) {
    return std::string("'").append(path.string()).append("'");
}

// The colour table a frame's pixels refer to.
const TGIFColorMap& ActiveTable(const TGIFSubImage& frame) {
    return *frame.GetActiveColorMap();
}

// Maps each index through the frame's active table to three bytes, in IndexData's row-major order.
// For example, index 2 in SingleFrameDocument's 3-colour table gives 255, 255, 0.
Bytes ExpectedRGB(const TGIFSubImage& frame) {
    Bytes rgb;
    const TGIFColorMap& table = ActiveTable(frame);
    for (uint8_t index : frame.IndexData) {
        const TGIFColor& c = table.Entries[index];
        rgb.insert(rgb.end(), {c.Red, c.Green, c.Blue});
    }
    return rgb;
}

// Builds 3 << bits bytes, so the table is padded to a power of two as GIF stores it. Entries past
// GetCount() stay zero. For example, 5 entries at 3 bits give 24 bytes, and the last 9 are 0.
Bytes PaddedTable(const TGIFColorMap& table) {
    Bytes bytes(static_cast<size_t>(3 << table.GetBitsPerPixel()), 0);
    for (int i = 0; i < table.GetCount(); ++i) {
        bytes[static_cast<size_t>(i) * 3] = table.Entries[static_cast<size_t>(i)].Red;
        bytes[static_cast<size_t>(i) * 3 + 1] = table.Entries[static_cast<size_t>(i)].Green;
        bytes[static_cast<size_t>(i) * 3 + 2] = table.Entries[static_cast<size_t>(i)].Blue;
    }
    return bytes;
}

void AddGCE(TGIFSubImage& frame, uint16_t delay) {
    // The frame's ExtensionList takes ownership of the extension.
    auto gce = std::make_unique<TGIFGraphicControlExtension>(&frame);
    gce->SetDelay(delay);
    frame.ExtensionList->Add(std::move(gce));
}

// Three 64x48 frames. The first is a gradient on the 16-colour global table, with loop count 3 and
// delay 7. The second is interlaced noise with delay 12. The third uses a 5-entry local table,
// with delay 3.
std::unique_ptr<TGIFImage> Animation() {
    auto image = SingleFrameDocument(64, 48, 16, Gradient(64, 48, 16));
    // The global table is also written with its SortedByUsage flag set.
    image->GetColorMap()->SortedByUsage = true;
    TGIFSubImage& first = *image->Frames->GetImage(0);
    auto loop = std::make_unique<TGIFAppExtNSLoop>(&first);
    // The loop count 3 is what the Pillow check ("loop 3") and the gifsicle check ("loop count 3")
    // look for.
    loop->LoopCount = 3;
    first.ExtensionList->Add(std::move(loop));
    AddGCE(first, 7);

    auto interlaced = std::make_unique<TGIFSubImage>(image.get());
    interlaced->DoSetBounds(0, 0, 64, 48);
    interlaced->IndexData = Noise(64, 48, 16, 5);
    interlaced->SetInterlaced(true);
    AddGCE(*interlaced, 12);
    image->Add(std::move(interlaced));

    auto local = std::make_unique<TGIFSubImage>(image.get());
    local->DoSetBounds(0, 0, 64, 48);
    // Reds 200, 160, 120, 80, 40 and greens 0, 50, 100, 150, 200, all with blue 9. Noise(…, 5, 6)
    // uses only these 5 indices.
    for (int i = 0; i < 5; ++i)
        local->LocalColorMap->Add(
            RGBColor(static_cast<uint8_t>(200 - i * 40), static_cast<uint8_t>(i * 50), 9));
    local->IndexData = Noise(64, 48, 5, 6);
    AddGCE(*local, 3);
    image->Add(std::move(local));
    return image;
}

// name serves as the file name and the trace label. The tests also match it against "animation" to
// add loop checks.
struct Sample {
    std::string name;
    std::function<std::unique_ptr<TGIFImage>()> make;
};

// Built once on first use. The samples cover full-HD frames, a 1x1 frame, and tables of 2, 3 and
// 129 colours. The 3- and 129-colour tables are not a power of two, so they must be padded.
const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples{
        {"noise_1920x1080",
         [] { return SingleFrameDocument(1920, 1080, 256, Noise(1920, 1080, 256)); }},
        {"gradient_1920x1080",
         [] { return SingleFrameDocument(1920, 1080, 256, Gradient(1920, 1080, 256)); }},
        {"animation", Animation},
        {"one_pixel", [] { return SingleFrameDocument(1, 1, 2, Bytes{1}); }},
        {"two_colour_noise", [] { return SingleFrameDocument(31, 9, 2, Noise(31, 9, 2)); }},
        {"three_colours", [] { return SingleFrameDocument(3, 7, 3, Noise(3, 7, 3)); }},
        {"129_colours", [] { return SingleFrameDocument(300, 200, 129, Noise(300, 200, 129)); }},
    };
    return samples;
}

class ReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep concurrent runs and separate tests from sharing
        // files.
        dir_ = fs::temp_directory_path() /
               ("vntrl_gif_readers_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    // TearDown runs even after a failed assertion, so the temporary files are always removed.
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Write(const Sample& sample, TGIFImage& image) {
        const fs::path path = dir_ / (sample.name + ".gif");
        image.SaveToFile(path.string());
        return path;
    }

    fs::path dir_;
};

} // namespace

// For each sample, the file is written and pillow_dump.py is run on it with an output directory.
// The test then checks info.txt, indices0.bin, palette0.bin and every rgbN.bin the script leaves
// there.
TEST_F(ReaderTest, PillowReadsEveryPixelAndTable) {
    if (!Succeeds(Python() + " -c 'import PIL'"))
        GTEST_SKIP() << "Pillow (python3-pil) is not installed";
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.name);
        auto image = sample.make();
        const fs::path file = Write(sample, *image);
        const fs::path out = dir_ / sample.name;
        fs::create_directories(out);
        // stderr is merged into the output so the script's messages appear when the status check
        // fails.
        const CommandResult run =
            RunCommand(Python() + " " + Quote(fs::path(GIF_TEST_SCRIPTS) / "pillow_dump.py") + " " +
                       Quote(file) + " " + Quote(out) + " 2>&1");
        ASSERT_EQ(run.status, 0) << run.output;

        std::ifstream infoFile(out / "info.txt");
        std::stringstream info;
        info << infoFile.rdbuf();
        const std::string text = info.str();
        const TGIFSubImage& first = *image->Frames->GetImage(0);
        const int frames = image->Frames->GetCount();
        EXPECT_NE(text.find("size " + std::to_string(image->GetWidth()) + " " +
                            std::to_string(image->GetHeight()) + "\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("frames " + std::to_string(frames) + "\n"), std::string::npos) << text;
        // The first frame must be read as a palette ("P") image.
        EXPECT_NE(text.find("mode0 P\n"), std::string::npos) << text;

        // Raw indices and the padded palette are checked for frame 0 only. Every frame, including
        // later ones, is checked through its decoded RGB.
        EXPECT_EQ(ReadFile(out / "indices0.bin"), first.IndexData);
        EXPECT_EQ(ReadFile(out / "palette0.bin"), PaddedTable(ActiveTable(first)));
        for (int n = 0; n < frames; ++n) {
            const TGIFSubImage& frame = *image->Frames->GetImage(n);
            EXPECT_EQ(ReadFile(out / ("rgb" + std::to_string(n) + ".bin")), ExpectedRGB(frame))
                << "frame " << n;
            if (frame.ControlExtension != nullptr) {
                // GIF delays are in hundredths of a second, and the expected value is ten times
                // that. For example, delay 7 on frame 0 must appear as "duration 0 70".
                EXPECT_NE(text.find("duration " + std::to_string(n) + " " +
                                    std::to_string(frame.ControlExtension->GetDelay() * 10) + "\n"),
                          std::string::npos)
                    << text;
            }
        }
        if (sample.name == "animation") {
            EXPECT_NE(text.find("loop 3\n"), std::string::npos) << text;
        }
    }
}

// giftext -r writes the raw index bytes of every frame to stdout, one frame after another.
TEST_F(ReaderTest, GiftextRawDumpHoldsEveryIndex) {
    if (!Succeeds("command -v giftext")) GTEST_SKIP() << "giftext (giflib-tools) is not installed";
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.name);
        auto image = sample.make();
        const fs::path file = Write(sample, *image);
        // stderr is discarded so the output holds nothing but the pixel bytes.
        const CommandResult run = RunCommand("giftext -r " + Quote(file) + " 2>/dev/null");
        ASSERT_EQ(run.status, 0);
        // giftext dumps the rows in the order the file stores them.
        Bytes expected;
        for (int n = 0; n < image->Frames->GetCount(); ++n) {
            const TGIFSubImage& frame = *image->Frames->GetImage(n);
            // Rows start in plain order and are replaced by the interlaced order when the frame is
            // interlaced. For example, 48 rows become 0, 8, …, 40, then 4, …, 44, then 2, 6, …,
            // 46, then 1, 3, …, 47.
            std::vector<int> rows(frame.Height());
            for (int row = 0; row < frame.Height(); ++row)
                rows[static_cast<size_t>(row)] = row;
            if (frame.GetInterlaced()) rows = InterlacedRowOrder(frame.Height());
            for (int row : rows) {
                const auto start = frame.IndexData.begin() + row * frame.Width();
                expected.insert(expected.end(), start, start + frame.Width());
            }
        }
        // The whole dump must match byte for byte, with nothing extra before or after.
        EXPECT_TRUE(Bytes(run.output.begin(), run.output.end()) == expected);
    }
}

// Runs gifsicle --info --color-info and parses its text. The test checks the frame count, the
// screen size, every colour table in order, each frame's interlace flag, and the loop count of the
// animation.
TEST_F(ReaderTest, GifsicleSeesTheStructureAndTables) {
    if (!Succeeds("command -v gifsicle")) GTEST_SKIP() << "gifsicle is not installed";
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.name);
        auto image = sample.make();
        const fs::path file = Write(sample, *image);
        const CommandResult run =
            RunCommand("gifsicle --info --color-info " + Quote(file) + " 2>&1");
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string& text = run.output;
        // gifsicle prefixes its warnings and errors with "gifsicle:", so any such line fails the
        // sample.
        EXPECT_EQ(text.find("gifsicle:"), std::string::npos) << text;
        const int frames = image->Frames->GetCount();
        // gifsicle writes "1 image" for a single frame and "N images" otherwise.
        EXPECT_NE(text.find(std::to_string(frames) + (frames == 1 ? " image\n" : " images\n")),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("logical screen " + std::to_string(image->GetWidth()) + "x" +
                            std::to_string(image->GetHeight())),
                  std::string::npos);

        // Tables as gifsicle lists them: the global one first, then each local one.
        std::vector<Bytes> tables;
        std::vector<bool> interlaced;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            // Each table header opens a new, empty table. Each "+ image #" line opens a frame
            // whose interlace flag starts false and is set by a later "interlaced" line.
            if (line.find("color table [") != std::string::npos) tables.emplace_back();
            if (line.find("+ image #") != std::string::npos) interlaced.push_back(false);
            if (line.find("interlaced") != std::string::npos && !interlaced.empty())
                interlaced.back() = true;
            // Colour entries appear only on lines with '|' that come after a table header.
            if (line.find('|') == std::string::npos || tables.empty()) continue;
            // Entries read "12: #A0B0C0".
            std::istringstream words(line);
            std::string word;
            long index = -1;
            while (words >> word) {
                // A word ending in ':' sets the index for the next colour. For example, "12:
                // #A0B0C0" gives index 12 and writes 160, 176, 192 at bytes 36 to 38.
                if (word.size() > 1 && word.back() == ':') {
                    index = std::stol(word.substr(0, word.size() - 1));
                    continue;
                }
                // Only seven-character "#RRGGBB" words that follow an index are taken as colours.
                if (word.size() != 7 || word[0] != '#' || index < 0) continue;
                const unsigned long rgb = std::stoul(word.substr(1), nullptr, 16);
                Bytes& table = tables.back();
                const auto at = static_cast<size_t>(index);
                // The table grows to fit the index, and any gap is left zero, as the padding is.
                if (table.size() < (at + 1) * 3) table.resize((at + 1) * 3);
                table[at * 3] = static_cast<uint8_t>(rgb >> 16);
                table[at * 3 + 1] = static_cast<uint8_t>(rgb >> 8);
                table[at * 3 + 2] = static_cast<uint8_t>(rgb);
                // Clearing the index means a second colour word without its own index is ignored.
                index = -1;
            }
        }
        // The expected list is the padded global table, then the padded local table of each frame
        // that has one, in frame order.
        std::vector<Bytes> expected{PaddedTable(*image->GetColorMap())};
        for (int n = 0; n < frames; ++n) {
            const TGIFSubImage& frame = *image->Frames->GetImage(n);
            if (frame.LocalColorMap->GetCount() > 0)
                expected.push_back(PaddedTable(*frame.LocalColorMap));
        }
        EXPECT_EQ(tables, expected);
        // Exactly one interlace flag is expected per frame, in frame order.
        ASSERT_EQ(interlaced.size(), static_cast<size_t>(frames));
        for (int n = 0; n < frames; ++n)
            EXPECT_EQ(interlaced[static_cast<size_t>(n)],
                      image->Frames->GetImage(n)->GetInterlaced())
                << n;
        if (sample.name == "animation") {
            EXPECT_NE(text.find("loop count 3"), std::string::npos) << text;
        }
    }
}
