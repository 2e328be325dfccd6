// GIF pictures through LoadImage: the outside corpora against their reference frames, and
// files that are damaged on purpose.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "frames/frame_fixtures.h"
#include "gif_file_builder.h"
#include "job/image_to_video_class.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/imaging/palettes.h"
#include "platform/imaging/png_reader.h"
#include "platform/picture_fixtures.h"

namespace fs = std::filesystem;

namespace {

class LoadGIFTest : public testing::Test {
  protected:
    void SetUp() override {
        job.ShowErrorWindows = false;
        job.LogOpen = true;
        // std::tmpfile gives an anonymous file that is deleted when TearDown closes it, so no log
        // is left behind. The assertion stops SetUp before any test writes to a null stream.
        job.LogStream = std::tmpfile();
        ASSERT_NE(job.LogStream, nullptr);
    }
    void TearDown() override { std::fclose(job.LogStream); }

    // Tests take Log().size() before a load and compare only the text after that offset, so each
    // load's entries are judged apart from earlier ones in the same test.
    std::string Log() { return ReadBack(job.LogStream); }
    std::string Place(const std::string& Name, const std::vector<uint8_t>& Bytes) {
        // The scratch folder is made on the first Place call, so tests that read only the corpora
        // never create one.
        if (folder.empty()) folder = ScratchFolder();
        const std::string path = folder + "/" + Name;
        WriteFileBytes(path, Bytes);
        return path;
    }

    std::string folder;

    IMAGE_TO_VIDEO_CLASS job;
    TImage holder;
};

std::string SuiteDir() {
    return CorpusDir() + "/gif/gif-test-suite";
}

// The reference of a file's first frame: NAME-0.png, or NAME.png for a still picture.
std::string ReferenceOf(const fs::path& Gif) {
    const fs::path frames = fs::path(SuiteDir()) / "frames";
    // For "a.gif" the loop tries "a-0.png" first and then "a.png", so an animation's first-frame
    // reference wins over a still reference with the same stem.
    for (const std::string& name : {Gif.stem().string() + "-0.png", Gif.stem().string() + ".png"})
        if (fs::exists(frames / name)) return (frames / name).string();
    // An empty string means the GIF has no reference, and the first test skips it.
    return "";
}

// The reference composited over white and mapped to the halftone palette the way a
// picture drawn onto an 8-bit bitmap is: each pixel the nearest entry.
std::vector<TRGBQuad> ExpectedColours(const std::string& Png, int& Width, int& Height) {
    const std::vector<uint8_t> data = ReadFileBytes(Png);
    // Transparency is flattened onto white, the colour a loaded GIF shows where nothing is painted
    // (see the placed-frame test).
    const TDIBImage image = ReadPNG(data.data(), data.size(), TPNGAlpha::CompositeOnWhite);
    Width = image.Width;
    Height = image.Height;
    // Both sides end up as halftone palette entries, so the comparison can be exact instead of
    // comparing raw RGB against a quantised bitmap.
    TColorMatcher matcher(HalftonePalette());
    std::vector<TRGBQuad> colours;
    for (int y = 0; y < image.Height; ++y) {
        const uint8_t* row = image.Row(y);
        // Each row holds three bytes per pixel with blue first, so Match gets (row[2], row[1],
        // row[0]) as red, green, blue. The result is row-major, and the caller indexes it as y *
        // Width + x.
        for (int x = 0; x < image.Width; ++x, row += 3)
            colours.push_back(HalftonePalette()[matcher.Match(row[2], row[1], row[0])]);
    }
    return colours;
}

} // namespace

TEST_F(LoadGIFTest, FirstFramesMatchTheirReferences) {
    int compared = 0;
    for (const std::string& file : FilesIn(SuiteDir())) {
        if (fs::path(file).extension() != ".gif") continue;
        const std::string reference = ReferenceOf(file);
        // GIFs that have no reference PNG are passed over without failing.
        if (reference.empty()) continue;
        SCOPED_TRACE(fs::path(file).filename().string());
        // If the load fails, the log is printed so the reason shows in the test output.
        ASSERT_EQ(job.LoadImage(&holder, file.c_str()), 0) << Log();
        int width = 0, height = 0;
        const std::vector<TRGBQuad> expected = ExpectedColours(reference, width, height);
        TBitmap& bitmap = holder.Picture().Bitmap();
        // The format is checked before ScanLine is read as one byte per pixel. With any other
        // format the loop below would read the wrong layout.
        ASSERT_EQ(bitmap.PixelFormat(), pf8bit);
        ASSERT_EQ(bitmap.Width(), width);
        ASSERT_EQ(bitmap.Height(), height);
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (bitmap.ColorTable()[bitmap.ScanLine(y)[x]] != expected[y * width + x])
                    ++differing;
        EXPECT_EQ(differing, 0);
        ++compared;
    }
    // The floor catches a missing or renamed corpus. There every file would be skipped and the
    // test would otherwise pass with nothing compared.
    EXPECT_GE(compared, 13);
}

// Damaged and unusual files: each loads, or fails with result 1 and its texts, and nothing
// crashes or hangs (the sanitizer build runs the same).
TEST_F(LoadGIFTest, EveryCorpusFileLoadsOrIsRefused) {
    for (const char* set : {"imagetestsuite", "misc"}) {
        const std::vector<std::string> files = FilesIn(CorpusDir() + "/gif/" + set);
        // An empty set fails instead of passing with no files checked.
        ASSERT_FALSE(files.empty()) << set;
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            const size_t before = Log().size();
            const int result = job.LoadImage(&holder, file.c_str());
            // Result 2, which the other tests get for a missing path or a folder, is not allowed
            // here because every listed file exists.
            ASSERT_TRUE(result == 0 || result == 1);
            if (result == 0) {
                // A successful load must add nothing to the log.
                EXPECT_EQ(Log().size(), before);
                EXPECT_EQ(holder.Picture().Bitmap().PixelFormat(), pf8bit);
            } else {
                // A refusal must add the LoadImage failure tag somewhere after the recorded
                // offset.
                EXPECT_NE(Log().find("- IMAGE_TO_VIDEO_CLASS::LoadImage()", before),
                          std::string::npos);
            }
        }
    }
}

// The first frames of the real-world and damaged files that load, against Pillow's
// reading composited over white, both mapped to the 8-bit bitmap's palette.
TEST_F(LoadGIFTest, FirstFramesAgreeWithPillow) {
    TReferenceDecoder& pillow = ReferenceDecoder();
    // Without the reference decoder the test is skipped, and the decoder's reason is reported.
    if (!pillow.Available) GTEST_SKIP() << pillow.Why;
    // Where the two readers part ways, and why.
    const std::map<std::string, std::string> different = {
        {"ce774930ac70449f38a18789c70095b8.gif",
         "the first frame is one pixel of a 120 x 124 screen: Pillow fills the rest with the "
         "background colour, which is never painted here"},
        {"6d939393058de0579fca1bbf10ecff25.gif",
         "the file ends inside the fourth frame's colour table: a field cut short stops the "
         "load (\"Premature end of data\"), while Pillow reads no further than the frame it "
         "shows"},
    };
    std::vector<std::string> files;
    for (const char* set : {"imagetestsuite", "misc"})
        for (const std::string& file : FilesIn(CorpusDir() + "/gif/" + set))
            files.push_back(file);
    // The result is keyed by path. A file missing from the map, or listed in `different`, is
    // skipped below.
    const std::map<std::string, TRGBPicture> references = pillow.Decode(files, true);
    TColorMatcher matcher(HalftonePalette());
    int compared = 0;
    for (const std::string& file : files) {
        const std::string name = fs::path(file).filename().string();
        const auto reference = references.find(file);
        if (reference == references.end() || different.count(name) != 0) continue;
        SCOPED_TRACE(name);
        ASSERT_EQ(job.LoadImage(&holder, file.c_str()), 0) << Log();
        TBitmap& bitmap = holder.Picture().Bitmap();
        const TRGBPicture& expected = reference->second;
        ASSERT_EQ(bitmap.Width(), expected.Width);
        ASSERT_EQ(bitmap.Height(), expected.Height);
        int differing = 0;
        const uint8_t* rgb = expected.RGB.data();
        for (int y = 0; y < expected.Height; ++y)
            for (int x = 0; x < expected.Width; ++x, rgb += 3)
                differing += bitmap.ScanLine(y)[x] != matcher.Match(rgb[0], rgb[1], rgb[2]);
        EXPECT_EQ(differing, 0);
        ++compared;
    }
    // The floor fails the test when too few files could be decoded and compared.
    EXPECT_GE(compared, 15);
}

TEST_F(LoadGIFTest, GIFsAreKnownByTheirSignatureOrExtension) {
    using namespace giftest;
    const Bytes image = Image({0, 0, 2, 2, Bytes{0, 1, 1, 0}, 0, false, 1});
    const Bytes upper = Cat({Header(2, 2, 2), image, Trailer()});
    // `lower` differs from `upper` only in its lower-case signature. The two let the cases
    // separate recognition by signature from recognition by extension.
    const Bytes lower = Cat({Header(2, 2, 2, "gif89a"), image, Trailer()});
    struct TCase {
        const char* Name;
        Bytes Data;
        int Result;
    };
    // "picture.bmp" holding `upper` shows that the signature wins over a misleading extension.
    const TCase cases[] = {
        {"picture.dat", upper, 0}, // "GIF" decides
        {"Picture.GIF", lower, 0}, // the extension decides
        {"picture.dat", lower, 1}, // neither: the generic loader knows no ".dat"
        {"picture.bmp", upper, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Place(c.Name, c.Data);
        ASSERT_EQ(job.LoadImage(&holder, path.c_str()), c.Result);
        // The failing case checks only its result.
        if (c.Result != 0) continue;
        TBitmap& bitmap = holder.Picture().Bitmap();
        EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
        EXPECT_EQ(bitmap.Width(), 2);
        EXPECT_EQ(bitmap.Height(), 2);
        const TRGBQuad colour = bitmap.ColorTable()[bitmap.ScanLine(0)[1]];
        // The first row's two pixels must differ in colour, so a blank bitmap of the right size
        // does not pass.
        EXPECT_NE(colour, bitmap.ColorTable()[bitmap.ScanLine(0)[0]]);
    }
}

TEST_F(LoadGIFTest, AFramePlacedInTheScreenLeavesTheRestWhite) {
    using namespace giftest;
    const std::string path = Place(
        "placed.gif",
        Cat({Header(40, 40, 2), Image({10, 20, 5, 3, Bytes(15, 0), 0, false, 1}), Trailer()}));
    ASSERT_EQ(job.LoadImage(&holder, path.c_str()), 0);
    TBitmap& bitmap = holder.Picture().Bitmap();
    const TRGBQuad white{255, 255, 255, 0};
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // The frame covers x from 10 to 14 and y from 20 to 22.
            const bool inFrame = x >= 10 && x < 15 && y >= 20 && y < 23;
            // Every pixel outside the frame must be white, and every pixel inside it must not be.
            EXPECT_EQ(bitmap.ColorTable()[bitmap.ScanLine(y)[x]] == white, !inFrame)
                << x << "," << y;
        }
}

TEST_F(LoadGIFTest, FailuresGiveOneWithTheirTexts) {
    using namespace giftest;
    // Built with Header(2, 2, 0) and with no trailer.
    const Bytes noTable = Cat({Header(2, 2, 0), Image({0, 0, 2, 2, Bytes(4, 0), 0, false, 1})});
    for (const auto& [name, data] :
         {std::pair{"No Table.gif", noTable}, std::pair{"Short.gif", Text("GIF89a\x02")}}) {
        SCOPED_TRACE(name);
        const size_t before = Log().size();
        const std::string path = Place(name, data);
        EXPECT_EQ(job.LoadImage(&holder, path.c_str()), 1);
        // The failure text carries the path lower-cased, so "No Table.gif" is expected as "no
        // table.gif". Only A to Z are changed.
        std::string lowered = path;
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // The whole added text is compared, so a second message or a missing final blank line
        // fails.
        EXPECT_EQ(Log().substr(before), "\nERROR: Unable to load image file \"" + lowered +
                                            "\". - IMAGE_TO_VIDEO_CLASS::LoadImage()\n\n");
    }
}
