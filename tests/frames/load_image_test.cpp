/*
 * Drives LoadImage on picture files copied from test data into a scratch folder, often under
 * another kind's extension. The tests check which bitmap format and size each file becomes, how
 * failures map to result 1 or 2 with exact log texts, and how a standard-library exception reaches
 * the console, the log and the windows. They also cover HoldsAPicture's content checks. Each test
 * gets a job with error windows off and a temporary log file, plus a TImage holder that LoadImage
 * fills. Tests compare the log text added by each load.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "frames/frame_fixtures.h"
#include "frames/picture_file.h"
#include "job/image_to_video_class.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/jpeg_image.h"
#include "platform/graphics/picture.h"
#include "platform/picture_fixtures.h"
#include "platform/system/ascii_text.h"
#include "support/window_recorder.h"

namespace {

// A job whose output goes to a log file we can read back; no windows.
class LoadImageTest : public testing::Test {
  protected:
    void SetUp() override {
        job.ShowErrorWindows = false;
        job.LogOpen = true;
        job.LogStream = std::tmpfile();
        ASSERT_NE(job.LogStream, nullptr);
        folder = ScratchFolder();
    }
    void TearDown() override { std::fclose(job.LogStream); }

    std::string Log() { return ReadBack(job.LogStream); }
    // copy_file with default options throws if the target exists, so each name must be unique
    // within a test. Parent folders are created so that a name such as "My.Pics/photo" can be
    // used.
    std::string Place(const std::string& Source, const std::string& Name) {
        const std::string path = folder + "/" + Name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(TestDataDir() + "/" + Source, path);
        return path;
    }
    // The string is written byte for byte, including any embedded NUL bytes when it was built with
    // an explicit length.
    std::string PlaceBytes(const std::string& Name, const std::string& Bytes) {
        const std::string path = folder + "/" + Name;
        WriteFileBytes(path, std::vector<uint8_t>(Bytes.begin(), Bytes.end()));
        return path;
    }
    // The exact text a result-1 failure adds: the path in lower-case ASCII, ending with a blank
    // line.
    std::string LoadFailure(const std::string& Path) {
        return "\nERROR: Unable to load image file \"" + LowerCaseAscii(Path) +
               "\". - IMAGE_TO_VIDEO_CLASS::LoadImage()\n\n";
    }

    IMAGE_TO_VIDEO_CLASS job;
    TImage holder;
    std::string folder;
};

} // namespace

TEST_F(LoadImageTest, EachKindBecomesABitmapOfItsOwnSize) {
    struct TCase {
        const char* Source;
        const char* Name;
        TPixelFormat Format;
        int Width, Height;
    };
    // Source is what the file really is, and Name is what it is called. Where the two disagree,
    // the trailing comment says what decides the kind.
    const TCase cases[] = {
        {"jpeg/baseline.jpg", "a.jpg", pf24bit, 37, 23},
        {"jpeg/progressive.jpg", "a.JPG", pf24bit, 37, 23},
        {"jpeg/baseline.jpg", "jpeg named.bmp", pf24bit, 37, 23}, // its JFIF mark decides
        {"bmp/pal8.bmp", "bitmap named.gif", pf8bit, 13, 5},      // "BM" decides, pixels as stored
        {"bmp/mono.bmp", "mono.bmp", pf1bit, 13, 5},
        {"jpeg/exif_only.jpg", "exif.jpeg", pf24bit, 37, 23}, // no JFIF mark: the extension
        {"jpeg/exif_only.jpg", "exif.jpe", pf24bit, 37, 23},
        {"jpeg/exif_only.jpg", "Exif.JFIF", pf24bit, 37, 23},
        {"icon/depths.ico", "Icon.ICO", pf8bit, 16, 16},
        {"png/alpha.png", "a.png", pf24bit, 9, 7}, // through the generic loader
        {"metafile/shapes.wmf", "Shapes.WMF", pf8bit, 320, 240},
        {"metafile/shapes.emf", "shapes.emf", pf8bit, 321, 242},
        {"metafile/shapes.emf", "enhanced named.wmf", pf8bit, 321, 242}, // its first bytes
        {"metafile/text_bitmap.wmf", "no extension", pf8bit, 320, 240},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(job.LoadImage(&holder, Place(c.Source, c.Name).c_str()), 0) << Log();
        TBitmap& bitmap = holder.Picture().Bitmap();
        EXPECT_EQ(bitmap.PixelFormat(), c.Format);
        EXPECT_EQ(bitmap.Width(), c.Width);
        EXPECT_EQ(bitmap.Height(), c.Height);
    }
    // Fourteen successful loads together must leave the log empty.
    EXPECT_EQ(Log(), "");
}

TEST_F(LoadImageTest, AnIconsTransparentPartsAreWhite) {
    ASSERT_EQ(job.LoadImage(&holder, Place("icon/depths.ico", "a.ico").c_str()), 0);
    TBitmap& bitmap = holder.Picture().Bitmap();
    const TRGBQuad white{255, 255, 255, 0};
    EXPECT_EQ(bitmap.ColorTable()[bitmap.ScanLine(15)[0]], white); // masked corner
    // A pixel outside the mask must not be white, so an all-white bitmap does not pass.
    EXPECT_NE(bitmap.ColorTable()[bitmap.ScanLine(0)[10]], white);
}

TEST_F(LoadImageTest, AMetafileIsPlayedOverWhiteInTheHalftonePalette) {
    // shapes.wmf: a cream ground, a red rectangle from (16, 16) to (106, 76) with a dark
    // blue outline 4 wide.
    ASSERT_EQ(job.LoadImage(&holder, Place("metafile/shapes.wmf", "a.wmf").c_str()), 0);
    TBitmap& bitmap = holder.Picture().Bitmap();
    // (60, 45) lies inside the rectangle, past its 4-wide outline, and (5, 5) lies on the ground
    // outside it. Ranges are used because each colour is the nearest halftone entry, not the exact
    // one.
    const TRGBQuad red = bitmap.ColorTable()[bitmap.ScanLine(45)[60]];
    EXPECT_GE(red.rgbRed, 200);
    EXPECT_LE(red.rgbGreen, 60);
    const TRGBQuad ground = bitmap.ColorTable()[bitmap.ScanLine(5)[5]];
    EXPECT_GE(ground.rgbGreen, 220);
    EXPECT_EQ(Log(), "");
}

TEST_F(LoadImageTest, AMissingFileOrAFolderGivesTwoWithThePathAsPassed) {
    const std::string missing = folder + "/Not There.JPG";
    // The folder name contains a dot and could look like a file with an extension, yet it must
    // still give 2.
    std::filesystem::create_directories(folder + "/Pictures.D");
    for (const std::string& path : {missing, folder + "/Pictures.D"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(job.LoadImage(&holder, path.c_str()), 2);
        // After result 2 the holder has no graphic at all.
        EXPECT_EQ(holder.Picture().Graphic(), nullptr);
    }
    // Here the path appears exactly as passed, with its case kept, unlike result-1 texts, which
    // lower-case it.
    EXPECT_EQ(Log(), "\nERROR: Unable to load image file \"" + missing +
                         "\". The file path does not exist, or file size is zero. - "
                         "IMAGE_TO_VIDEO_CLASS::LoadImage()\n\n"
                         "\nERROR: Unable to load image file \"" +
                         folder +
                         "/Pictures.D\". The file path does not exist, or file size is zero. - "
                         "IMAGE_TO_VIDEO_CLASS::LoadImage()\n\n");
}

TEST_F(LoadImageTest, FailuresGiveOneWithTheLowerCasedPath) {
    struct TCase {
        const char* What;
        std::string Path;
    };
    // "Photo.DAT" is an Exif JPEG with an extension that does not name a known kind. In
    // "My.Pics/photo" the dot belongs only to the folder. An empty file gives 1 here, not 2.
    const TCase cases[] = {
        {"an Exif JPEG named .dat", Place("jpeg/exif_only.jpg", "Photo.DAT")},
        {"a file of 5 bytes starting with BM", PlaceBytes("Short.dat", "BMxyz")},
        {"a dot in a folder name only", Place("jpeg/exif_only.jpg", "My.Pics/photo")},
        {"a damaged JPEG",
         PlaceBytes("Bad.JPG", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00garbage", 18))},
        {"a metafile", PlaceBytes("a.wmf", std::string("\xD7\xCD\xC6\x9A\x00\x00 rest", 11))},
        {"an empty file", PlaceBytes("Empty.jpg", "")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const size_t before = Log().size();
        EXPECT_EQ(job.LoadImage(&holder, c.Path.c_str()), 1);
        // Each case must add exactly one failure text and nothing else.
        EXPECT_EQ(Log().substr(before), LoadFailure(c.Path));
    }
}

// A picture kind whose reading fails inside the standard library.
class TLengthErrorGraphic : public TGraphic {
  public:
    int GetWidth() const override { return 0; }
    int GetHeight() const override { return 0; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    bool GetEmpty() const override { return true; }
    void Draw(TCanvas&, const TRect&) override {}
    // Always throws std::length_error, so loading a file of this kind raises a standard-library
    // exception instead of a platform one.
    void LoadFromStream(TStream&) override { throw std::length_error("basic_string::_M_create"); }
    void SaveToStream(TStream&) override {}
};

TEST_F(LoadImageTest, AStandardLibraryExceptionIsReportedLikeAPlatformOne) {
    // Files with this extension are routed to TLengthErrorGraphic by their extension.
    TPicture::RegisterFileFormat(".lengtherror",
                                 [] { return std::make_unique<TLengthErrorGraphic>(); });
    const std::string path = PlaceBytes("Picture.lengtherror", "any content");
    // Windows are switched on here so that WindowRecorder can check which windows appear and in
    // what order.
    job.ShowErrorWindows = true;
    WindowRecorder windows;
    testing::internal::CaptureStdout();
    EXPECT_EQ(job.LoadImage(&holder, path.c_str()), 1);
    const std::string console = testing::internal::GetCapturedStdout();
    // The console shows the exception message and the "See log file" line, then the failure text.
    // The log gets only the failure text.
    EXPECT_EQ(console,
              "\nERROR: basic_string::_M_create\nSee log file for details." + LoadFailure(path));
    EXPECT_EQ(Log(), LoadFailure(path));
    ASSERT_EQ(windows.texts.size(), 2u);
    EXPECT_EQ(windows.texts[0], "basic_string::_M_create") << "the exception window comes first";
    EXPECT_EQ(windows.texts[1], LoadFailure(path) + "\nSee log file for details.");
}

TEST_F(LoadImageTest, TheHolderIsClearedFirst) {
    ASSERT_EQ(job.LoadImage(&holder, Place("jpeg/baseline.jpg", "a.jpg").c_str()), 0);
    // The failed load must not leave the earlier JPEG in the holder.
    EXPECT_EQ(job.LoadImage(&holder, (folder + "/missing.jpg").c_str()), 2);
    EXPECT_EQ(holder.Picture().Graphic(), nullptr);
}

TEST_F(LoadImageTest, AJPEGKeepsEveryDecodedPixel) {
    const std::string path = Place("jpeg/baseline.jpg", "a.jpg");
    TJPEGImage jpeg;
    jpeg.LoadFromFile(path);
    ASSERT_EQ(job.LoadImage(&holder, path.c_str()), 0);
    // The bitmap's pixel bytes equal those from decoding the same file directly with TJPEGImage,
    // so LoadImage applies no conversion that changes pixels.
    EXPECT_EQ(holder.Picture().Bitmap().DIB().Bits, jpeg.Bitmap().DIB().Bits);
}

// A log file must not empty a picture, so pictures are known by their whole headers, and
// text that merely starts like one is not taken for one.
TEST_F(LoadImageTest, PicturesAreKnownByTheirHeaders) {
    // Real pictures named ".log" must still be recognised, because HoldsAPicture goes by content,
    // not by extension.
    for (const char* source : {"jpeg/exif_only.jpg", "png/alpha.png", "bmp/pal8.bmp",
                               "icon/depths.ico", "metafile/shapes.wmf", "metafile/shapes.emf"})
        EXPECT_TRUE(HoldsAPicture(Place(source, std::string(source) + ".log").c_str())) << source;
    std::vector<uint8_t> cursor = ReadFileBytes(TestDataDir() + "/icon/depths.ico");
    // Setting byte 2 to 2 gives the file the icon header's cursor type, which must also be
    // recognised.
    cursor[2] = 2;
    EXPECT_TRUE(
        HoldsAPicture(PlaceBytes("cursor.log", std::string(cursor.begin(), cursor.end())).c_str()));
    std::vector<uint8_t> gif = ReadFileBytes(CorpusDir() + "/gif/misc/mspaint-10x10.gif");
    EXPECT_TRUE(HoldsAPicture(PlaceBytes("gif.log", std::string(gif.begin(), gif.end())).c_str()));

    // Each of these texts begins the way some picture kind might, yet must not be taken for a
    // picture.
    for (const std::string& text :
         {std::string("\t\t\tVantrel_CL Version 1.0.0.0"), std::string("GIF export notes\n"),
          std::string("BM: notes on the bitmap module\n"), std::string("\xFF\xD8"),
          std::string("\x01\x00\x00\x00", 4) + std::string(60, 'x')})
        EXPECT_FALSE(HoldsAPicture(PlaceBytes("text.log", text).c_str())) << text;
    // A path that does not exist holds no picture.
    EXPECT_FALSE(HoldsAPicture((folder + "/missing.bmp").c_str()));
}
