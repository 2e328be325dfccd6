// Reading metafile headers: kinds, sizes at 96 dpi, and refusing what is not a metafile.
#include <gtest/gtest.h>

#include "platform/imaging/decode_limits.h"
#include "platform/imaging/graphic_errors.h"
#include "platform/imaging/metafile/metafile_header.h"
#include "platform/imaging/metafile/metafile_picture.h"
#include "platform/metafile/metafile_builder.h"
#include "support/error_message.h"

namespace {

// Read constructs the picture directly from the bytes. Construction is where the header is parsed,
// and where the EInvalidGraphic refusals that RefusalOf collects are thrown.
TMetafilePicture Read(const std::vector<uint8_t>& Data) {
    return TMetafilePicture(Data);
}

// Only the throw matters here: the returned string is the message of the EInvalidGraphic raised
// while reading Data, and the picture itself is never kept.
std::string RefusalOf(const std::vector<uint8_t>& Data) {
    return MessageOf<EInvalidGraphic>([&] { Read(Data); });
}

} // namespace

// Size is the box's extent times 96 over units per inch, rounded to the nearest pixel. For
// example, (1897 - -8) * 96 / 575 = 318.05 gives 318, and (684 - -8) * 96 / 575 = 115.5 gives 116.
// The reversed box 100,50 to 0,0 still gives 100 x 50, so the extent counts by its magnitude.
TEST(MetafileSize, PlaceableBoxesAreSizedByTheirUnitsPerInch) {
    struct TCase {
        int Left, Top, Right, Bottom, Inch, Width, Height;
    };
    const TCase cases[] = {
        {0, 0, 1440, 720, 1440, 96, 48},    // twips
        {-8, -8, 1897, 684, 575, 318, 116}, // rounded to the nearest pixel
        {0, 0, 3277, 2130, 1489, 211, 137},
        {100, 50, 0, 0, 96, 100, 50}, // a box given the wrong way round
        {-1821, -2387, 64, -365, 1000, 181, 194},
    };
    for (const TCase& c : cases) {
        // Each case has a different Right value, so tracing it is enough to tell which case
        // failed.
        SCOPED_TRACE(c.Right);
        const TMetafilePicture picture =
            Read(TWmfBuilder()
                     .Rectangle(0, 0, 1, 1)
                     .Placeable(c.Left, c.Top, c.Right, c.Bottom, c.Inch));
        EXPECT_EQ(picture.Header().Kind, TMetafileKind::Wmf);
        EXPECT_TRUE(picture.Header().Placeable);
        EXPECT_EQ(picture.Width(), c.Width);
        EXPECT_EQ(picture.Height(), c.Height);
    }
}

// The 0x020C record carries the extent as (-182, 443), height first. The size comes out as 443 x
// 182, so a negative extent counts by its magnitude, and the 0x020B origin before it does not
// change the size.
TEST(MetafileSize, PlainWmfTakesItsWindowExtentOrTheBoundsOfItsDrawing) {
    const TMetafilePicture extent =
        Read(TWmfBuilder().Add(0x020B, {269, -27}).Add(0x020C, {-182, 443}).Plain());
    EXPECT_FALSE(extent.Header().Placeable);
    EXPECT_EQ(extent.Width(), 443);
    EXPECT_EQ(extent.Height(), 182);

    // No extent: the bounds of a rectangle from (10, 20) to (50, 80), its 1-pixel outline
    // reaching half a pixel further each way.
    const TMetafilePicture drawn = Read(TWmfBuilder().Rectangle(10, 20, 50, 80).Plain());
    // The outline spans 9.5 to 50.5 across. Covering whole pixels gives 9 to 51, which is 42 wide,
    // and likewise 19 to 81, which is 62 high.
    EXPECT_EQ(drawn.Width(), 42);
    EXPECT_EQ(drawn.Height(), 62);
    // ...and it plays from those bounds: the outline sits at the picture's edges.
    const TRGBPicture played = PlayMetafile(drawn.Bytes());
    // Column 0 carries the left outline because playback starts at the bounds' left edge, while
    // column 20 lies inside the rectangle and stays white.
    EXPECT_NE(PixelAt(played, 0, 30), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(played, 20, 30), 0xFFFFFFu);

    // A placeable header with 0 units per inch is sized like a plain file.
    EXPECT_EQ(Read(TWmfBuilder().Window(0, 0, 300, 200).Placeable(0, 0, 50, 50, 0)).Width(), 300);
}

TEST(MetafileSize, EmfTakesItsFrameInHundredthsOfAMillimetre) {
    TEmfBuilder builder(300, 120);
    const TMetafilePicture picture = Read(builder.Bytes());
    EXPECT_EQ(picture.Header().Kind, TMetafileKind::Emf);
    EXPECT_EQ(picture.Width(), 300);
    EXPECT_EQ(picture.Height(), 120);
    // There are 2540 hundredths of a millimetre to the inch, and rounding is to the nearest pixel.
    // For example, 14649 * 96 / 2540 = 553.66 gives 554, and 17550 * 96 / 2540 = 663.3 gives 663.
    EXPECT_EQ(PixelsAt96Dpi(14649, 2540), 554);
    EXPECT_EQ(PixelsAt96Dpi(17550, 2540), 663);
}

TEST(MetafileSize, PicturesBeyondTheDecodingLimitAreRefused) {
    const int64_t saved = MaxDecodeBytes();
    // Under a 1 MiB limit, both 1000 x 1000 and 2000 x 200 pixels are refused, and the message
    // names the pixel size rather than the byte count.
    SetMaxDecodeBytes(1 << 20);
    EXPECT_EQ(RefusalOf(TWmfBuilder().Placeable(0, 0, 1000, 1000, 96)),
              "WMF picture of 1000 x 1000 pixels is too large to load");
    EXPECT_EQ(RefusalOf(TEmfBuilder(2000, 200).Bytes()),
              "EMF picture of 2000 x 200 pixels is too large to load");
    // Restoring the saved limit keeps later tests unaffected. EXPECT_EQ does not abort, so this
    // line still runs after a failed expectation.
    SetMaxDecodeBytes(saved);
    // A placeable box of zero size is sized like a plain file. With no extent and no drawing, it
    // is refused.
    EXPECT_EQ(RefusalOf(TWmfBuilder().Placeable(0, 0, 0, 0, 96)),
              "Invalid WMF picture: it sets no window extent and draws nothing");
    EXPECT_EQ(RefusalOf(TWmfBuilder().Plain()),
              "Invalid WMF picture: it sets no window extent and draws nothing");
}

TEST(MetafileHeader, WhatIsNotAMetafileIsRefused) {
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Data;
        const char* Message;
    };
    std::vector<uint8_t> placeableOnly = TWmfBuilder().Placeable(0, 0, 10, 10, 96);
    // The 22-byte placeable header is kept, plus only 8 bytes of the metafile header after it.
    placeableOnly.resize(30);
    std::vector<uint8_t> badEmfSignature = TEmfBuilder(10, 10).Bytes();
    // Offset 40 is the EMF header's signature field. The record type still says EMF, which is why
    // the error is the EMF one.
    badEmfSignature[40] = 'X';
    std::vector<uint8_t> badWmfHeader = TWmfBuilder().Placeable(0, 0, 10, 10, 96);
    badWmfHeader[24] = 7; // header size in words
    const TCase cases[] = {
        {"nothing", {}, "Invalid metafile picture: neither a WMF nor an EMF header"},
        {"text",
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
         "Invalid metafile picture: neither a WMF nor an EMF header"},
        {"placeable key alone",
         {0xD7, 0xCD, 0xC6, 0x9A, 0, 0},
         "Invalid WMF picture: the placeable header is truncated"},
        {"placeable header without its metafile header", placeableOnly,
         "Invalid WMF picture: the header is truncated"},
        {"bad metafile header", badWmfHeader,
         "Invalid WMF picture: the header is not a metafile header"},
        {"EMF type without its signature", badEmfSignature,
         "Invalid EMF picture: the header record is missing or truncated"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RefusalOf(c.Data), c.Message);
        // The check fails only for an input shorter than 6 bytes that IsMetafile nonetheless
        // accepts.
        EXPECT_FALSE(IsMetafile(c.Data.data(), c.Data.size()) && c.Data.size() < 6);
    }
}

TEST(MetafileRecords, RecordsMustLieWithinTheFile) {
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Data;
        const char* Message;
    };
    std::vector<uint8_t> cutWmf = TWmfBuilder().Rectangle(0, 0, 5, 5).Placeable(0, 0, 10, 10, 96);
    cutWmf.resize(cutWmf.size() - 8); // into the rectangle
    std::vector<uint8_t> cutEmf = TEmfBuilder(10, 10).Rectangle(0, 0, 5, 5).Bytes();
    cutEmf.resize(cutEmf.size() - 24);
    // WMF records are numbered from the first after the header, while EMF counts its header as
    // record 1, hence "record 2". A WMF head is 3 words, so a size of 2 is too small. A size of
    // 0xFFFFFFFF words is more bytes than 32 bits can hold, and it must be reported as running
    // past the end.
    const TCase cases[] = {
        {"WMF cut inside a record", cutWmf,
         "Invalid WMF picture: record 1 (function 0x041B) runs past the end of the file"},
        {"WMF record smaller than its head",
         TWmfBuilder().AddSized(0x041B, 2, TBytes()).Placeable(0, 0, 10, 10, 96),
         "Invalid WMF picture: record 1 (function 0x041B) has a size smaller than its head"},
        {"WMF record of four billion words",
         TWmfBuilder().AddSized(0x041B, 0xFFFFFFFF, TBytes()).Placeable(0, 0, 10, 10, 96),
         "Invalid WMF picture: record 1 (function 0x041B) runs past the end of the file"},
        {"EMF cut inside a record", cutEmf,
         "Invalid EMF picture: record 2 (type 43) runs past the end of the file"},
        {"EMF record size not a multiple of four",
         TEmfBuilder(10, 10).AddSized(43, 10, TBytes().U16(0)).Bytes(),
         "Invalid EMF picture: record 2 (type 43) has an invalid size"},
        {"EMF record of four gigabytes",
         TEmfBuilder(10, 10).AddSized(43, 0xFFFFFFF0, TBytes()).Bytes(),
         "Invalid EMF picture: record 2 (type 43) runs past the end of the file"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RefusalOf(c.Data), c.Message);
    }
}
