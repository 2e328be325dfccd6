// Real-world metafiles and drawings of our own: their sizes, playback compared with
// Inkscape's rendering of the same files, damaged files, and every file cut short.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

#include "platform/imaging/graphic_errors.h"
#include "platform/imaging/metafile/metafile_picture.h"
#include "platform/imaging/png_reader.h"
#include "platform/metafile/metafile_builder.h"

namespace {

// How a file's playback is held against Inkscape's.
enum class TCheck {
    // Drawn alike: a mean difference of at most MaxMeanDifference per channel, and the
    // shapes and text in place.
    Alike,
    // Shapes and text in place; colours differ where Inkscape draws otherwise (Why).
    InPlace,
    // Not compared (Why): Inkscape does not render the file as its records say.
    NotCompared,
};

// One corpus entry: where the file lives, the size its header should give, and how its playback is
// compared.
struct TReferenceFile {
    const char* Path; // under the corpus folder, or "data/" for our own drawings
    int Width, Height;
    TCheck Check;
    // Shown in the failure trace; empty for Alike entries.
    const char* Why;
};

// Measured with Inkscape 1.2 over the files checked Alike: the largest mean difference
// was 6.8 (libemf2svg-test-001.emf: antialiased chart lines and labels in Inkscape's own
// text layout); the files Inkscape draws the same way stay below 1.0. 7.5 leaves that
// margin and still fails a shape in the wrong colour or place (a 40 x 40 pixel square of
// another colour in a 300 x 200 picture moves the mean by 5 to 7).
constexpr double MaxMeanDifference = 7.5;
// Shapes and text in place: of the ink (pixels differing from white by more than 64 in a
// channel) of either picture, at least this share lies within 2 pixels of ink of the
// other. Measured lowest over the files checked: 0.905 (text drawn in Inkscape's own
// metrics); misplaced drawings score below 0.6.
constexpr double MinInkInPlace = 0.9;
// The distance in pixels, per axis, within which ink in one picture counts as matched by ink in
// the other. It covers a 5 x 5 square around each pixel.
constexpr int InkReach = 2;

// Shared reasons, reused by several entries below.
const char* const HairlinePens =
    "pens thinner than a pixel: drawn one pixel wide as the system draws them, Inkscape "
    "draws them fainter";
const char* const TextMetrics =
    "text: Inkscape takes a positive font height as the em size and ignores the spacing "
    "arrays and the Symbol font";
const char* const SquarePixels =
    "a reference device with pixels taller than wide: Inkscape keeps them square, the "
    "picture's frame does not";

// Width and Height are the size the header must give, and also the size Inkscape is asked to
// export, so the two renderings can be compared pixel for pixel. NotCompared entries are still
// loaded by the size test.
const TReferenceFile Files[] = {
    {"metafile/emf/libemf2svg-test-152.emf", 298, 231, TCheck::Alike, ""},
    {"metafile/emf/poi-wrench.emf", 224, 136, TCheck::Alike, ""},
    {"metafile/emf/libuemf-test_mm_himetric_ref.emf", 1122, 794, TCheck::Alike, ""},
    {"metafile/wmf/libwmf-arrow01.wmf", 169, 158, TCheck::Alike, ""},
    {"metafile/wmf/rtfjs-car-1.wmf", 744, 657, TCheck::Alike, ""},
    {"metafile/wmf/rtfjs-bm2.wmf", 537, 143, TCheck::Alike, ""},
    {"metafile/wmf/rtfjs-bm0.wmf", 188, 282, TCheck::Alike, ""},
    {"metafile/emf/rtfjs-image-1.emf", 304, 216, TCheck::Alike, ""},
    {"metafile/emf/poi-jack-sign.emf", 272, 106, TCheck::Alike, ""},
    {"metafile/wmf/libwmf-anim0002.wmf", 395, 364, TCheck::Alike, ""},
    {"metafile/emf/libemf2svg-test-166.emf", 946, 657, TCheck::Alike, ""},
    {"metafile/wmf/poi-santa.wmf", 181, 194, TCheck::Alike, ""},
    {"metafile/emf/poi-vector_image.emf", 706, 578, TCheck::Alike, ""},
    {"metafile/emf/libemf2svg-test-005.emf", 623, 467, TCheck::Alike, ""},
    {"metafile/wmf/libwmf-2doorvan.wmf", 318, 116, TCheck::Alike, ""},
    {"metafile/emf/poi-SimpleEMF_mac.emf", 792, 1121, TCheck::Alike, ""},
    {"metafile/emf/libemf2svg-test-160.emf", 305, 365, TCheck::Alike, ""},
    {"metafile/emf/libemf2svg-test-060.emf", 624, 468, TCheck::Alike, ""},
    {"metafile/emf/libemf2svg-EA-test-file-101.emf", 481, 360, TCheck::Alike, ""},
    {"metafile/wmf/libwmf-fulltest.wmf", 1056, 816, TCheck::Alike, ""},
    {"metafile/emf/libemf2svg-EA-test-file-001.emf", 614, 672, TCheck::Alike, ""},
    {"metafile/emf/libemf2svg-EA-test-file-010.emf", 804, 487, TCheck::Alike, ""},
    {"metafile/emf/libemf2svg-test-001.emf", 623, 467, TCheck::Alike, ""},
    {"data/shapes.emf", 321, 242, TCheck::Alike, ""},
    {"data/shapes.wmf", 320, 240, TCheck::Alike, ""},
    {"data/gradients_clip.emf", 321, 242, TCheck::Alike, ""},
    {"data/gradients_clip.wmf", 320, 240, TCheck::Alike, ""},
    {"data/text_bitmap.emf", 321, 242, TCheck::Alike, ""},
    {"data/text_bitmap.wmf", 320, 240, TCheck::Alike, ""},

    {"metafile/wmf/libwmf-ant.wmf", 211, 137, TCheck::InPlace, HairlinePens},
    {"metafile/emf/libemf2svg-test-034.emf", 54, 42, TCheck::InPlace, HairlinePens},
    {"metafile/emf/libemf2svg-test-104.emf", 54, 63, TCheck::InPlace, HairlinePens},
    {"metafile/emf/libemf2svg-test-132.emf", 55, 59, TCheck::InPlace, HairlinePens},
    {"metafile/wmf/libwmf-Eg.wmf", 600, 300, TCheck::InPlace, TextMetrics},
    {"metafile/wmf/libwmf-formula1.wmf", 222, 41, TCheck::InPlace, TextMetrics},
    {"metafile/wmf/libwmf-formula3.wmf", 656, 58, TCheck::InPlace, TextMetrics},
    {"metafile/emf/rtfjs-image-2.emf", 136, 20, TCheck::InPlace, TextMetrics},
    {"metafile/wmf/poi-testException2.doc-2.wmf", 443, 182, TCheck::InPlace,
     "pattern brushes: Inkscape scales their pixels up"},
    {"metafile/wmf/libuemf-test_libuemf_ref.wmf", 1122, 794, TCheck::InPlace,
     "raster operations and hatches Inkscape draws otherwise"},
    {"metafile/emf/libuemf-test_libuemf_ref.emf", 1122, 794, TCheck::InPlace,
     "raster operations and hatches Inkscape draws otherwise"},
    {"metafile/emf/libemf2svg-test-118.emf", 756, 496, TCheck::InPlace,
     "a bitmap Inkscape smooths otherwise"},
    {"metafile/emf/libgdiplus-test.emf", 73, 71, TCheck::InPlace,
     "a bitmap Inkscape smooths otherwise"},

    {"metafile/wmf/libwmf-cell.wmf", 1055, 817, TCheck::NotCompared,
     "Inkscape loses the charts drawn after the window extent changes"},
    {"metafile/emf/libemf2svg-test-000.emf", 464, 239, TCheck::NotCompared, SquarePixels},
    {"metafile/emf/libemf2svg-test-013.emf", 554, 663, TCheck::NotCompared, SquarePixels},
    {"metafile/emf/libemf2svg-test-014.emf", 554, 663, TCheck::NotCompared, SquarePixels},
    {"metafile/emf/libemf2svg-test-131.emf", 554, 663, TCheck::NotCompared, SquarePixels},
    {"metafile/emf/libemf2svg-test-022.emf", 624, 468, TCheck::NotCompared, SquarePixels},
    {"metafile/emf/libemf2svg-test-119.emf", 312, 234, TCheck::NotCompared, SquarePixels},
    {"metafile/emf/libemf2svg-test-174.emf", 914, 657, TCheck::NotCompared,
     "it draws beyond its frame; Inkscape moves the drawing to the page's corner"},
    {"metafile/wmf/libwmf-text.wmf", 326, 460, TCheck::NotCompared,
     "Inkscape draws nothing of a plain file without a window extent"},
    {"metafile/wmf/libwmf-p0000001.wmf", 4800, 1792, TCheck::NotCompared, TextMetrics},
    {"metafile/wmf/poi-64716_image1.wmf", 61, 41, TCheck::NotCompared, TextMetrics},
    {"metafile/emf/libemf2svg-test-025.emf", 55, 38, TCheck::NotCompared, HairlinePens},
    {"metafile/emf/poi-SimpleEMF_windows.emf", 82, 61, TCheck::NotCompared,
     "Inkscape leaves out its alpha-blended icon"},
    {"metafile/wmf/poi-64716_image3.wmf", 445, 520, TCheck::NotCompared, "Inkscape crashes on it"},
    {"metafile/wmf/poi-empty-polygon-close.wmf", 1073, 304, TCheck::NotCompared,
     "Inkscape cannot open it"},
};

std::string FullPath(const TReferenceFile& File) {
    const std::string path = File.Path;
    // rfind at position 0 tests for a "data/" prefix. For example, data/shapes.emf becomes
    // TestDataDir()/metafile/shapes.emf. Any other path is taken as under CorpusDir().
    if (path.rfind("data/", 0) == 0) return TestDataDir() + "/metafile/" + path.substr(5);
    return CorpusDir() + "/" + path;
}

std::string BaseName(const std::string& Path) {
    // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // kept. The extension stays, so a .wmf and an .emf that share a stem get separate PNGs.
    return Path.substr(Path.find_last_of('/') + 1);
}

// Inkscape's PNG of every compared file, made once per test run.
struct TInkscapeRenders {
    // Holds the PNGs, commands.txt, inkscape.log and the profile.
    std::string Folder;
    std::string Problem; // why there are none
};

const TInkscapeRenders& InkscapeRenders() {
    // A function-local static, so the lambda runs on the first call only. Later tests reuse its
    // result, including any Problem.
    static const TInkscapeRenders renders = [] {
        TInkscapeRenders r;
        // command -v exits non-zero when inkscape is not on the path.
        if (std::system("command -v inkscape >/dev/null 2>&1") != 0) {
            r.Problem = "Inkscape is not installed: the metafile comparisons need Debian's "
                        "inkscape (scripts/setup installs it)";
            return r;
        }
        r.Folder = ScratchFolder();
        // A profile of its own keeps the user's preferences out of the rendering.
        std::ofstream commands(r.Folder + "/commands.txt");
        // One shell line per compared file, so a single Inkscape process exports them all.
        // NotCompared files get no PNG.
        for (const TReferenceFile& file : Files) {
            if (file.Check == TCheck::NotCompared) continue;
            // Exporting at the entry's size onto an opaque white background gives a picture the
            // size of ours, with nothing transparent.
            commands << "file-open:" << FullPath(file) << "; export-filename:" << r.Folder << "/"
                     << BaseName(file.Path) << ".png; export-width:" << file.Width
                     << "; export-height:" << file.Height
                     << "; export-background:white; export-background-opacity:1; export-do; "
                        "file-close\n";
        }
        // Closing flushes the commands before the shell reads them.
        commands.close();
        const std::string command = "cd '" + r.Folder + "' && INKSCAPE_PROFILE_DIR='" + r.Folder +
                                    "/profile' inkscape --shell < commands.txt > inkscape.log 2>&1";
        // Only the exit status is checked here. A PNG missing for one file is reported later by
        // that file's own assertion.
        if (std::system(command.c_str()) != 0)
            r.Problem = "Inkscape failed; its output is in " + r.Folder + "/inkscape.log";
        return r;
    }();
    return renders;
}

// Ink: pixels differing from white by more than 64 in some channel.
std::vector<bool> Ink(const TRGBPicture& Picture) {
    // One flag per pixel, row-major like RGB.
    std::vector<bool> ink(static_cast<size_t>(Picture.Width) * Picture.Height);
    for (size_t i = 0; i < ink.size(); ++i) {
        const uint8_t* p = &Picture.RGB[3 * i];
        // A pixel is ink when its darkest channel is below 191: (200, 200, 200) is not ink, but
        // (255, 255, 100) is.
        ink[i] = std::min({p[0], p[1], p[2]}) < 255 - 64;
    }
    return ink;
}

// The share of A's ink within Reach pixels of B's ink (1 when A has none).
double InkInPlace(const std::vector<bool>& A, const std::vector<bool>& B, int Width, int Height,
                  int Reach) {
    // near marks every pixel within Reach of B's ink, clamped at the picture's edges, and A's ink
    // is then counted against it. The work grows with the picture's area times (2 * Reach + 1)
    // squared.
    std::vector<bool> near(B.size());
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            if (!B[static_cast<size_t>(y) * Width + x]) continue;
            for (int v = std::max(0, y - Reach); v <= std::min(Height - 1, y + Reach); ++v)
                for (int u = std::max(0, x - Reach); u <= std::min(Width - 1, x + Reach); ++u)
                    near[static_cast<size_t>(v) * Width + u] = true;
        }
    size_t inked = 0, placed = 0;
    for (size_t i = 0; i < A.size(); ++i) {
        inked += A[i];
        placed += A[i] && near[i];
    }
    // For example, 1000 ink pixels in A, 950 of them near B's ink, give 0.95.
    return inked == 0 ? 1 : static_cast<double>(placed) / inked;
}

// B must be at least as large as A; the caller asserts equal sizes first.
double MeanDifference(const TRGBPicture& A, const TRGBPicture& B) {
    double sum = 0;
    // The bytes are promoted to int before subtracting, so a negative difference reaches abs
    // intact. The sum is divided by the number of channel values, not the number of pixels.
    for (size_t i = 0; i < A.RGB.size(); ++i)
        sum += std::abs(A.RGB[i] - B.RGB[i]);
    return A.RGB.empty() ? 0 : sum / A.RGB.size();
}

TMetafilePicture LoadPicture(const std::string& Path) {
    const std::vector<uint8_t> data = ReadFileBytes(Path);
    // An empty read is reported as a missing file, so an empty file also fails here, before any
    // parsing.
    if (data.empty()) throw std::runtime_error("missing test file " + Path);
    return TMetafilePicture(data);
}

} // namespace

// Only the size from the header is checked, for every entry, including those not compared.
TEST(MetafileCorpus, EveryFileLoadsAtTheSizeItsHeaderGives) {
    for (const TReferenceFile& file : Files) {
        SCOPED_TRACE(file.Path);
        const TMetafilePicture picture = LoadPicture(FullPath(file));
        EXPECT_EQ(picture.Width(), file.Width);
        EXPECT_EQ(picture.Height(), file.Height);
    }
}

TEST(MetafileCorpus, PlaybackMatchesInkscapesRendering) {
    const TInkscapeRenders& renders = InkscapeRenders();
    // Without Inkscape the test fails rather than skips, and the failure message gives the reason.
    if (!renders.Problem.empty()) FAIL() << renders.Problem;
    for (const TReferenceFile& file : Files) {
        if (file.Check == TCheck::NotCompared) continue;
        // The trace adds the entry's Why in brackets when it has one.
        SCOPED_TRACE(std::string(file.Path) +
                     (*file.Why ? std::string(" (") + file.Why + ")" : ""));
        const std::vector<uint8_t> png =
            ReadFileBytes(renders.Folder + "/" + BaseName(file.Path) + ".png");
        ASSERT_FALSE(png.empty()) << "Inkscape made no PNG; see " << renders.Folder
                                  << "/inkscape.log";
        // Inkscape's alpha is composited onto white to match our white bitmap.
        const TRGBPicture reference =
            ToRGB(ReadPNG(png.data(), png.size(), TPNGAlpha::CompositeOnWhite));
        // Played at the header's own size, which is the export size asked of Inkscape.
        const TRGBPicture ours = PlayMetafile(ReadFileBytes(FullPath(file)));
        // ASSERT ends the whole test, so a size mismatch stops the remaining files.
        ASSERT_EQ(reference.Width, ours.Width);
        ASSERT_EQ(reference.Height, ours.Height);
        const std::vector<bool> inkOurs = Ink(ours), inkTheirs = Ink(reference);
        // Checked in both directions, because one direction alone passes when that side is blank:
        // a picture with no ink scores 1.
        EXPECT_GE(InkInPlace(inkOurs, inkTheirs, ours.Width, ours.Height, InkReach), MinInkInPlace)
            << "our ink where Inkscape has none";
        EXPECT_GE(InkInPlace(inkTheirs, inkOurs, ours.Width, ours.Height, InkReach), MinInkInPlace)
            << "Inkscape's ink where we have none";
        // Only Alike entries must also have close colours.
        if (file.Check == TCheck::Alike) {
            EXPECT_LE(MeanDifference(ours, reference), MaxMeanDifference);
        }
    }
}

TEST(MetafileCorpus, DamagedFilesAreRefusedWithAClearMessageOrLoad) {
    struct TCase {
        const char* Path;
        const char* Message; // empty: the file loads and plays
    };
    // The expected messages name the record's index and its type, or its function for WMF.
    const TCase cases[] = {
        {"emf/bad-libemf2svg-corrupted-2014-12-02-215338.emf",
         "Invalid EMF picture: the header record has an invalid size"},
        {"emf/bad-libemf2svg-corrupted-2014-12-02-215339.emf", ""},
        {"emf/bad-libemf2svg-corrupted-2014-12-02-215425.emf",
         "Invalid EMF picture: record 36 (type 87) has fewer points than it counts"},
        {"emf/bad-libemf2svg-corrupted-2014-12-07-140817.emf", ""},
        {"emf/bad-libemf2svg-corrupted-2016-02-02-220639.emf",
         "Invalid EMF picture: record 532 (type 4294967295) has an invalid size"},
        {"emf/bad-libemf2svg-corrupted-2016-02-02-225639.emf",
         "Invalid EMF picture: record 605 (type 1442775040) runs past the end of the file"},
        {"emf/bad-libemf2svg-corrupted-2017-05-12-074000.emf",
         "Invalid EMF picture: record 20 (type 84) is too short"},
        {"emf/bad-poi-61294.emf", "Invalid EMF picture: record 3 (type 4) has an invalid size"},
        {"wmf/bad-poi-61338.wmf",
         "Invalid WMF picture: record 22 (function 0x02FB) runs past the end of the file"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        std::string message;
        // Only EInvalidGraphic is caught, so any other exception fails the test. A file that loads
        // must give a picture of positive width.
        try {
            const TRGBPicture played =
                PlayMetafile(ReadFileBytes(CorpusDir() + "/metafile/" + c.Path));
            EXPECT_GT(played.Width, 0);
        } catch (const EInvalidGraphic& e) {
            message = e.Message;
        }
        // Comparing the whole message checks both that the right files are refused with the right
        // reason and that the rest load.
        EXPECT_EQ(message, c.Message);
    }
}

TEST(MetafileCorpus, EveryFileCutShortLoadsOrIsRefused) {
    std::vector<std::string> paths;
    // Every corpus file is tried, plus every test data file except .svg ones.
    for (const char* folder : {"/metafile/wmf", "/metafile/emf"})
        for (const std::string& path : FilesIn(CorpusDir() + folder))
            paths.push_back(path);
    for (const std::string& path : FilesIn(TestDataDir() + "/metafile"))
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".svg") != 0) paths.push_back(path);
    // The floor of 60 stops an empty or wrongly placed folder from passing with nothing tested.
    ASSERT_GE(paths.size(), 60u);
    for (const std::string& path : paths) {
        const std::vector<uint8_t> whole = ReadFileBytes(path);
        for (int sixteenth = 1; sixteenth < 16; ++sixteenth) {
            SCOPED_TRACE(path + " cut to " + std::to_string(sixteenth) + "/16");
            // Files are cut to whole sixteenths, rounded down: a 1000-byte file cut to 3/16 keeps
            // 187 bytes. Neither the whole file nor an empty one is tried.
            const std::vector<uint8_t> cut(
                whole.begin(),
                whole.begin() + static_cast<ptrdiff_t>(whole.size() * sixteenth / 16));
            try {
                PlayMetafile(cut);
            } catch (const EInvalidGraphic& e) {
                // A refusal passes when its message mentions the picture. Loading without an
                // exception passes as well.
                EXPECT_NE(e.Message.find("picture"), std::string::npos) << e.Message;
            }
        }
    }
}
