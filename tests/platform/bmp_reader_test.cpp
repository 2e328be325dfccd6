/*
 * Checks the BMP reader and writer three ways. Files from the bmpsuite folders g, q and b must
 * match a reference decoder, match the good file of the same picture, or at least decode or throw
 * EInvalidGraphic. Small files built by MakeBMP probe the size limit, truncation, header ranges
 * and run-length escapes. A write-then-read round trip covers seven pixel formats. The corpus
 * tests fail when their folder is empty, so a missing corpus never passes silently; only the
 * reference-decoder test skips, and only when that decoder is unavailable.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/classes/stream.h"
#include "platform/imaging/bmp_reader.h"
#include "platform/imaging/bmp_writer.h"
#include "platform/imaging/decode_limits.h"
#include "platform/imaging/graphic_errors.h"
#include "platform/picture_fixtures.h"

namespace {

// Path of one bmpsuite subfolder, such as "g", under the shared corpus directory.
std::string Suite(const char* Folder) {
    return CorpusDir() + "/bmpsuite/" + Folder;
}

// Loads the whole file into memory and decodes from the buffer, so any exception from ReadBMP
// reaches the calling test.
TDIBImage ReadBMPFile(const std::string& Path) {
    const std::vector<uint8_t> data = ReadFileBytes(Path);
    return ReadBMP(data.data(), data.size());
}

// With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole path comes back.
std::string Name(const std::string& Path) {
    return Path.substr(Path.find_last_of('/') + 1);
}

// Bytes of a BMP file with a 40-byte header, built field by field.
std::vector<uint8_t> MakeBMP(int32_t Width, int32_t Height, uint16_t BitCount, uint32_t Compression,
                             const std::vector<TRGBQuad>& Colors,
                             const std::vector<uint8_t>& Pixels) {
    // 54 zeroed bytes: a 14-byte file header followed by the 40-byte info header, so any field not
    // set below stays zero.
    std::vector<uint8_t> out(54, 0);
    // Stores v little-endian, with byte i taking bits 8i to 8i+7; for example 54 becomes 36 00 00
    // 00.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    // Pixel data starts right after the headers and 4 bytes per palette entry; with two colours
    // that is 54 + 8 = 62.
    put32(10, static_cast<uint32_t>(54 + 4 * Colors.size()));
    put32(14, 40);
    put32(18, static_cast<uint32_t>(Width));
    put32(22, static_cast<uint32_t>(Height));
    // Plane count, the low byte of a 16-bit field; the high byte stays zero.
    out[26] = 1;
    out[28] = static_cast<uint8_t>(BitCount);
    put32(30, Compression);
    put32(46, static_cast<uint32_t>(Colors.size()));
    // Palette entries are stored blue, green, red, then a zero byte, whatever the fourth field of
    // q holds.
    for (const TRGBQuad& q : Colors)
        out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
    // Pixels follow the palette directly, matching the offset written at byte 10.
    out.insert(out.end(), Pixels.begin(), Pixels.end());
    // The total size is written last, once it is known; a 4 x 4 file with 20 pixel bytes gives 74.
    put32(2, static_cast<uint32_t>(out.size()));
    return out;
}

} // namespace

TEST(BMPReader, GoodSuiteFilesMatchAnIndependentDecoder) {
    const std::vector<std::string> files = FilesIn(Suite("g"));
    // FAIL rather than a skip, so a corpus that is not there cannot count as a pass.
    if (files.empty()) FAIL() << "bmpsuite corpus missing at " << Suite("g");
    // ImageMagick: Pillow 9.4 misreads 4-bit run-length files and refuses some bit fields.
    TReferenceDecoder& decoder = ReferenceDecoder(TReferenceDecoder::ImageMagick);
    if (!decoder.Available) GTEST_SKIP() << decoder.Why;
    // All files are decoded in one call into a map keyed by path.
    const auto reference = decoder.Decode(files);
    for (const std::string& file : files) {
        SCOPED_TRACE(Name(file));
        TDIBImage image;
        // ASSERT inside the loop returns from the whole test, so later files go unchecked after
        // the first failure.
        ASSERT_NO_THROW(image = ReadBMPFile(file));
        const auto expected = reference.find(file);
        ASSERT_NE(expected, reference.end()) << "the reference decoder could not read it";
        const TRGBPicture ours = ToRGB(image);
        ASSERT_EQ(ours.Width, expected->second.Width);
        ASSERT_EQ(ours.Height, expected->second.Height);
        // Zero tolerance: every channel of every pixel must equal the reference exactly.
        const int tolerance = 0;
        EXPECT_LE(MaxChannelDifference(ours, expected->second), tolerance);
    }
}

TEST(BMPReader, IndexedPicturesKeepTheirFormatAndColours) {
    struct TCase {
        const char* File;
        TPixelFormat Format;
        size_t Colors;
    };
    // Every file is 127 x 64. rgb16.bmp must come back as pf15bit and rgb16-565.bmp as pf16bit, so
    // the reader has to tell the two 16-bit layouts apart. True-colour files expect an empty
    // ColorTable.
    const TCase cases[] = {
        {"pal1.bmp", pf1bit, 2},     {"pal4.bmp", pf4bit, 12},     {"pal4rle.bmp", pf4bit, 12},
        {"pal8.bmp", pf8bit, 252},   {"pal8rle.bmp", pf8bit, 252}, {"pal8os2.bmp", pf8bit, 256},
        {"pal8-0.bmp", pf8bit, 256}, {"rgb16.bmp", pf15bit, 0},    {"rgb16-565.bmp", pf16bit, 0},
        {"rgb24.bmp", pf24bit, 0},   {"rgb32.bmp", pf32bit, 0},    {"rgb32bf.bmp", pf32bit, 0}};
    if (FilesIn(Suite("g")).empty()) FAIL() << "bmpsuite corpus missing at " << Suite("g");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const TDIBImage image = ReadBMPFile(Suite("g") + "/" + c.File);
        EXPECT_EQ(image.PixelFormat, c.Format);
        EXPECT_EQ(image.ColorTable.size(), c.Colors);
        EXPECT_EQ(image.Width, 127);
        EXPECT_EQ(image.Height, 64);
    }
}

// Each q file must give a non-empty picture or an EInvalidGraphic with the standard prefix; any
// other exception type escapes and fails the test.
TEST(BMPReader, QuestionableFilesDecodeOrAreRefusedWithAMessage) {
    const std::vector<std::string> files = FilesIn(Suite("q"));
    if (files.empty()) FAIL() << "bmpsuite corpus missing at " << Suite("q");
    int decoded = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(Name(file));
        try {
            const TDIBImage image = ReadBMPFile(file);
            EXPECT_FALSE(image.Empty());
            ++decoded;

        } catch (const EInvalidGraphic& e) {
            // rfind with start position 0 can only match at index 0, so this checks that the
            // message starts with the prefix.
            EXPECT_EQ(e.Message.rfind("Invalid BMP picture: ", 0), 0u) << e.Message;
        }
    }
    // OS/2 headers, 2-bit pictures, odd bit fields and cut runs are all readable.
    EXPECT_GE(decoded, 30);
}

// Each variant stores the same picture as its good file in another layout, and the decoded RGB
// must match exactly.
TEST(BMPReader, QuestionableVariantsShowTheSamePictureAsTheGoodOnes) {
    if (FilesIn(Suite("q")).empty()) FAIL() << "bmpsuite corpus missing at " << Suite("q");
    struct TCase {
        const char* Variant;
        const char* Good;
    };
    const TCase cases[] = {{"pal8offs.bmp", "pal8.bmp"},        {"pal8os2-hs.bmp", "pal8.bmp"},
                           {"pal8os2-sz.bmp", "pal8.bmp"},      {"pal8os2sp.bmp", "pal8.bmp"},
                           {"pal8os2v2.bmp", "pal8.bmp"},       {"pal8os2v2-16.bmp", "pal8.bmp"},
                           {"pal8os2v2-sz.bmp", "pal8.bmp"},    {"pal8os2v2-40sz.bmp", "pal8.bmp"},
                           {"pal8oversizepal.bmp", "pal8.bmp"}, {"rgb24largepal.bmp", "rgb24.bmp"},
                           {"rgb32-xbgr.bmp", "rgb24.bmp"},     {"rgb32fakealpha.bmp", "rgb24.bmp"},
                           {"rgb32h52.bmp", "rgb24.bmp"},       {"rgba16-5551.bmp", "rgb16.bmp"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Variant);
        const TRGBPicture variant = ToRGB(ReadBMPFile(Suite("q") + "/" + c.Variant));
        EXPECT_EQ(MaxChannelDifference(variant, ToRGB(ReadBMPFile(Suite("g") + "/" + c.Good))), 0);
    }
}

// Nothing is checked about a picture that is returned; the test fails only on a crash or on an
// exception other than EInvalidGraphic.
TEST(BMPReader, BadFilesAreRefusedOrReadSafely) {
    const std::vector<std::string> files = FilesIn(Suite("b"));
    if (files.empty()) FAIL() << "bmpsuite corpus missing at " << Suite("b");
    for (const std::string& file : files) {
        SCOPED_TRACE(Name(file));
        try {
            ReadBMPFile(file);
        } catch (const EInvalidGraphic&) {
        }
    }
}

TEST(BMPReader, RefusesADeclaredSizeBeyondTheLimitBeforeAllocating) {
    // At 24 bits a row is 180000 bytes, so the picture needs 10.8e9 bytes from a 58-byte file. The
    // message must say "too large", so the size check has to come before the length check, and the
    // default limit must lie below that size.
    const std::vector<uint8_t> file = MakeBMP(60000, 60000, 24, BI_RGB, {}, {0, 0, 0, 0});
    try {
        ReadBMP(file.data(), file.size());
        FAIL() << "a 60000 x 60000 picture was accepted";
    } catch (const EInvalidGraphic& e) {
        EXPECT_NE(e.Message.find("too large"), std::string::npos) << e.Message;
    }
}

TEST(BMPReader, RefusesTruncatedPixelData) {
    // 4 x 4 at 24 bits needs 12 bytes a row, 48 in all; only 20 are given.
    const std::vector<uint8_t> file = MakeBMP(4, 4, 24, BI_RGB, {}, std::vector<uint8_t>(20, 0));
    EXPECT_THROW(ReadBMP(file.data(), file.size()), EInvalidGraphic);
}

TEST(BMPReader, HeaderFieldsOutOfRangeAreRefused) {
    // The palette lets the RLE8 case fail on its compression and depth mismatch rather than for
    // want of colours.
    const std::vector<TRGBQuad> two = {TRGBQuad{}, TRGBQuad{255, 255, 255, 0}};
    struct TCase {
        const char* What;
        std::vector<uint8_t> File;
    } cases[] = {
        {"zero width", MakeBMP(0, 4, 24, BI_RGB, {}, std::vector<uint8_t>(64, 0))},
        {"zero height", MakeBMP(4, 0, 24, BI_RGB, {}, std::vector<uint8_t>(64, 0))},
        {"7 bits per pixel", MakeBMP(4, 4, 7, BI_RGB, {}, std::vector<uint8_t>(64, 0))},
        {"RLE8 at 4 bits", MakeBMP(4, 4, 4, BI_RLE8, two, std::vector<uint8_t>(64, 0))},
        {"bit fields at 24 bits", MakeBMP(4, 4, 24, BI_BITFIELDS, {}, std::vector<uint8_t>(64, 0))},
        {"JPEG inside", MakeBMP(4, 4, 24, BI_JPEG, {}, std::vector<uint8_t>(64, 0))},
        {"no pixel data", MakeBMP(4, 4, 24, BI_RGB, {}, {})},
        {"not a BMP", std::vector<uint8_t>(40, 'x')},
    };
    for (const TCase& c : cases)
        EXPECT_THROW(ReadBMP(c.File.data(), c.File.size()), EInvalidGraphic) << c.What;
}

TEST(BMPReader, RunLengthEscapesMoveAndStop) {
    // 4 x 3 picture, bottom row first: a run of 3 of index 1, end of line; a delta of
    // (1, 1) to the top row's second pixel, three absolute pixels 2, 3, 1 (padded to an
    // even count of bytes), end of picture.
    const std::vector<uint8_t> runs = {3, 1, 0, 0, 0, 2, 1, 1, 0, 3, 2, 3, 1, 0, 0, 1};
    // Four all-zero colours are enough, since only the indices are compared.
    const std::vector<TRGBQuad> colors(4);
    const std::vector<uint8_t> file = MakeBMP(4, 3, 8, BI_RLE8, colors, runs);
    const TDIBImage image = ReadBMP(file.data(), file.size());
    ASSERT_EQ(image.PixelFormat, pf8bit);
    // Row(0) is the top row, even though the file stores the bottom row first.
    const uint8_t top[4] = {0, 2, 3, 1}, middle[4] = {0, 0, 0, 0}, bottom[4] = {1, 1, 1, 0};
    EXPECT_EQ(0, std::memcmp(image.Row(0), top, 4));
    EXPECT_EQ(0, std::memcmp(image.Row(1), middle, 4));
    EXPECT_EQ(0, std::memcmp(image.Row(2), bottom, 4));
}

TEST(BMPReader, RunsPastTheRowAreCutAndCodesCutOffAreRefused) {
    // A run of 200 into a 4-wide row, then an absolute block of three, then the end.
    const std::vector<uint8_t> runs = {200, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1};
    const std::vector<uint8_t> file = MakeBMP(4, 2, 8, BI_RLE8, std::vector<TRGBQuad>(8), runs);
    const TDIBImage image = ReadBMP(file.data(), file.size());
    const uint8_t bottom[4] = {7, 7, 7, 7}, top[4] = {1, 2, 3, 0};
    EXPECT_EQ(0, std::memcmp(image.Row(1), bottom, 4));
    EXPECT_EQ(0, std::memcmp(image.Row(0), top, 4));

    // Codes that end where the file does, before the picture's end: an absolute block
    // that claims more bytes than the file holds, or no end code at all.
    for (const std::vector<uint8_t>& cut :
         {std::vector<uint8_t>{200, 7, 0, 0, 0, 50, 1, 2}, std::vector<uint8_t>{200, 7, 0, 0}}) {
        const std::vector<uint8_t> short_ =
            MakeBMP(4, 2, 8, BI_RLE8, std::vector<TRGBQuad>(8), cut);
        // The first case claims 50 absolute bytes with 2 left in the file; the second stops after
        // an end of line with no end code. Both must give exactly this message, naming the picture
        // size.
        try {
            ReadBMP(short_.data(), short_.size());
            ADD_FAILURE() << "codes cut off were read";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message, "Invalid BMP picture: the file is too short for a picture of 4 x "
                                 "2 pixels");
        }
    }
}

// A small file that claims a large picture is refused before the picture is allocated:
// stored pixels that are not there, or run-length codes too few for the picture.
TEST(BMPReader, RefusesAFileTooShortForItsPictureBeforeAllocating) {
    // The old limit is restored at the end, so later tests run with the usual limit.
    const int64_t previous = MaxDecodeBytes();
    SetMaxDecodeBytes(int64_t{1} << 40); // the size limit alone would let both through
    struct TCase {
        const char* What;
        std::vector<uint8_t> File;
    } cases[] = {
        {"18900 x 18900 at 24 bits in 58 bytes",
         MakeBMP(18900, 18900, 24, BI_RGB, {}, std::vector<uint8_t>(4, 0))},
        {"30000 x 30000 in an end code",
         MakeBMP(30000, 30000, 8, BI_RLE8, std::vector<TRGBQuad>(2), {0, 1})},
    };
    for (const TCase& c : cases) {
        try {
            // 18900 x 18900 at 24 bits would need about 1.07e9 bytes from 4 pixel bytes. 30000 x
            // 30000 at 8 bits would need 9e8 bytes, and its codes are only an end-of-picture pair;
            // both must still be refused.
            ReadBMP(c.File.data(), c.File.size());
            ADD_FAILURE() << c.What << " was read";
        } catch (const EPictureTooLarge& e) {
            ADD_FAILURE() << c.What << ": refused for its size only: " << e.Message;
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(e.Message.find("the file is too short for a picture"), std::string::npos)
                << e.Message;
        }
    }
    SetMaxDecodeBytes(previous);
}

TEST(BMPWriter, WrittenFilesReadBackIdentically) {
    // A width of 13 leaves row padding at every depth except 32 bits: for example 13 bytes padded
    // to 16 at 8 bits, or 39 padded to 40 at 24 bits.
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(static_cast<int>(format));
        TDIBImage image;
        image.Allocate(13, 5, format);
        // Indexed formats get a full table of 2^bits entries, so every index the fill below can
        // produce has a colour.
        if (IsIndexedFormat(format))
            for (int i = 0; i < (1 << BitsPerPixel(format)); ++i)
                image.ColorTable.push_back(
                    TRGBQuad{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7, 0});
        // The fill also writes the padding bytes, which is why the check compares RGB and not raw
        // Bits.
        for (size_t i = 0; i < image.Bits.size(); ++i)
            image.Bits[i] = static_cast<uint8_t>(i * 37);
        TMemoryStream stream;
        WriteBMP(stream, image);
        const TDIBImage back = ReadBMP(stream.Memory(), static_cast<size_t>(stream.GetSize()));
        EXPECT_EQ(back.PixelFormat, format);
        EXPECT_EQ(back.ColorTable, image.ColorTable);
        // Padding bytes at the end of a row are not picture content.
        EXPECT_EQ(0, MaxChannelDifference(ToRGB(back), ToRGB(image)));
    }
}
