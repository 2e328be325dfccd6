/*
 * Tests of TPicture's loading: the graphic class it picks from the extension whatever its case,
 * the EInvalidGraphic messages for unknown extensions and for mismatched content, a PNG coming out
 * as a TBitmap composited onto white, Bitmap() replacing another kind, format registration,
 * ExtractFileExt, and TJPEGImage saving its loaded bytes unchanged. CopyAs gives a test picture
 * the wanted name, so the extension, not the content, drives the choice.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/jpeg_image.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/png_image.h"
#include "platform/picture_fixtures.h"

namespace {

// Copies a test picture under a new name into a scratch folder.
std::string CopyAs(const std::string& Source, const std::string& Name) {
    // Each ScratchFolder call gives a fresh folder, so copying under the same name twice never
    // meets an existing file, which copy_file would refuse.
    const std::string path = ScratchFolder() + "/" + Name;
    std::filesystem::copy_file(TestDataDir() + "/" + Source, path);
    return path;
}

} // namespace

TEST(Picture, LoadFromFileChoosesTheKindByExtensionWhateverItsCase) {
    struct TCase {
        const char* Source;
        const char* Name;
        const char* Kind;
    };
    const TCase cases[] = {{"bmp/pal8.bmp", "a.BMP", "TBitmap"},
                           {"jpeg/baseline.jpg", "a.Jpg", "TJPEGImage"},
                           {"jpeg/baseline.jpg", "a.jpeg", "TJPEGImage"},
                           {"icon/depths.ico", "a.ico", "TIcon"},
                           {"png/alpha.png", "a.PNG", "TPNGImage"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPicture picture;
        picture.LoadFromFile(CopyAs(c.Source, c.Name));
        ASSERT_NE(picture.Graphic(), nullptr);
        // TPNGImage is tested before TBitmap. The APNG test below shows that a loaded PNG's
        // graphic is also the picture's TBitmap, so the TBitmap cast would match it too.
        const std::string kind = dynamic_cast<TPNGImage*>(picture.Graphic())    ? "TPNGImage"
                                 : dynamic_cast<TBitmap*>(picture.Graphic())    ? "TBitmap"
                                 : dynamic_cast<TJPEGImage*>(picture.Graphic()) ? "TJPEGImage"
                                 : dynamic_cast<TIcon*>(picture.Graphic())      ? "TIcon"
                                                                                : "other";
        EXPECT_EQ(kind, c.Kind);
        EXPECT_GT(picture.Width(), 0);
    }
}

TEST(Picture, UnknownKindsAndFilesOfAnotherKindRaise) {
    struct TCase {
        const char* Name;
        const char* Message;
    };
    // The WMF case keeps a known extension over bitmap bytes, so it fails on the content check
    // rather than on the extension lookup. Without an extension the parentheses stay empty.
    const TCase cases[] = {{"a.xyz", "Unknown picture file extension (.xyz)"},
                           {"noextension", "Unknown picture file extension ()"},
                           {"a.WMF", "Invalid metafile picture: neither a WMF nor an EMF header"}};
    for (const TCase& c : cases) {
        TPicture picture;
        try {
            picture.LoadFromFile(CopyAs("bmp/pal8.bmp", c.Name));
            // Reaching this line means nothing was raised. An exception of another type escapes
            // the loop and fails the test.
            ADD_FAILURE() << c.Name << " loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message, c.Message);
        }
    }
}

TEST(Picture, APNGIsABitmapCompositedOntoWhite) {
    TPicture picture;
    picture.LoadFromFile(CopyAs("png/alpha.png", "a.png"));
    TGraphic* loaded = picture.Graphic();
    TBitmap& bitmap = picture.Bitmap();
    // Bitmap() returns the loaded graphic itself, not a new one.
    EXPECT_EQ(&bitmap, loaded);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    // The left edge of alpha.png is fully transparent, so the first byte of row 0 is white after
    // compositing.
    EXPECT_EQ(bitmap.ScanLine(0)[0], 255);
}

TEST(Picture, BitmapReplacesAnotherKindByAnEmptyBitmap) {
    TPicture picture;
    picture.LoadFromFile(CopyAs("jpeg/baseline.jpg", "a.jpg"));
    EXPECT_EQ(picture.Width(), 37);
    TBitmap& bitmap = picture.Bitmap();
    // Asking a JPEG picture for Bitmap() discards the JPEG and installs an empty bitmap, so the
    // width drops from 37 to 0.
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(picture.Graphic(), &bitmap);
    EXPECT_EQ(picture.Width(), 0);
}

TEST(Picture, RegisteredKindsJoinTheKnownOnes) {
    // This lookup must come before the registration, which is global. ".VTX" is registered and
    // ".vtx" is found, so extensions match whatever their case.
    EXPECT_EQ(TPicture::CreateGraphicFor(".vtx"), nullptr);
    TPicture::RegisterFileFormat(".VTX", [] { return std::make_unique<TBitmap>(); });
    EXPECT_NE(dynamic_cast<TBitmap*>(TPicture::CreateGraphicFor(".vtx").get()), nullptr);
}

TEST(Picture, FileExtensionIsTakenFromTheLastComponent) {
    // A dot in a folder name is no extension. Only the last dot of the last component counts, and
    // both kinds of slash separate components.
    EXPECT_EQ(ExtractFileExt("a/b.c/photo"), "");
    EXPECT_EQ(ExtractFileExt("a\\b.c\\photo.Tar.GZ"), ".GZ");
    EXPECT_EQ(ExtractFileExt("photo."), ".");
}

TEST(JPEGImage, SavesTheBytesItLoaded) {
    TJPEGImage jpeg;
    // Saving before anything is loaded raises, since there are no bytes to write.
    EXPECT_THROW(jpeg.SaveToFile(ScratchFolder() + "/empty.jpg"), EInvalidGraphic);
    jpeg.LoadFromFile(TestDataDir() + "/jpeg/baseline.jpg");
    const std::string path = ScratchFolder() + "/copy.jpg";
    jpeg.SaveToFile(path);
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(TestDataDir() + "/jpeg/baseline.jpg"));
}
