/*
 * Tests that TGIFWriter packs what is written to it into GIF sub-blocks of at most 255 bytes, each
 * led by its size byte. Each test writes, calls Close to flush what is still held, then appends
 * the zero terminator itself and reads the sizes back with ReadSubBlocks.
 */
#include <gtest/gtest.h>

#include "gif/lzw/gif_stream.h"
#include "gif_test_support.h"
#include "platform/classes/exception.h"

using namespace giftest;

TEST(GIFWriter, CutsDataIntoSubBlocksOf255) {
    struct Case {
        int count;
        std::vector<int> sizes;
    };
    // 600 bytes split as 255 + 255 + 90, and 510 gives two full blocks with no empty one after
    // them.
    for (const Case& c : {Case{1, {1}}, Case{255, {255}}, Case{256, {255, 1}},
                          Case{600, {255, 255, 90}}, Case{510, {255, 255}}}) {
        TMemoryStream target;
        TGIFWriter writer(target);
        const Bytes data(static_cast<size_t>(c.count), 0xAB);
        EXPECT_EQ(writer.Write(data.data(), c.count), c.count);
        writer.Close();
        Bytes bytes = StreamBytes(target);
        // The writer adds no terminator, so one is appended here; End equal to the size then shows
        // that no empty sub-block came before it.
        bytes.push_back(0);
        const SubBlocks blocks = ReadSubBlocks(bytes, 0);
        EXPECT_EQ(blocks.Sizes, c.sizes) << c.count;
        EXPECT_EQ(blocks.Payload, data);
        EXPECT_EQ(blocks.End, bytes.size());
    }
}

TEST(GIFWriter, SmallWritesAreGatheredAndNothingIsWrittenForNoData) {
    TMemoryStream target;
    TGIFWriter writer(target);
    writer.Close();
    EXPECT_EQ(writer.Write("", 0), 0);
    writer.Close();
    EXPECT_EQ(target.GetSize(), 0) << "an empty sub-block would end the data early";
    for (int i = 0; i < 300; ++i)
        writer.PutByte(static_cast<uint8_t>(i));
    // 300 single bytes plus 2 make 302, sent as 255 + 47 once Close flushes; the second Close adds
    // nothing.
    writer.Write("xy", 2);
    writer.Close();
    writer.Close();
    Bytes bytes = StreamBytes(target);
    bytes.push_back(0);
    EXPECT_EQ(ReadSubBlocks(bytes, 0).Sizes, (std::vector<int>{255, 47}));
}

TEST(GIFWriter, RefusesReadAndSeekAndTheBareStreamRefusesWrite) {
    TMemoryStream target;
    TGIFWriter writer(target);
    uint8_t byte = 0;
    try {
        writer.Read(&byte, 1);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Invalid stream operation");
    }
    EXPECT_THROW(writer.Seek(0, soBeginning), Exception);
    TGIFStream bare(target);
    EXPECT_THROW(bare.Write(&byte, 1), Exception);
}

TEST(GIFWriter, TargetThatTakesLessRaisesStreamWriteError) {
    FullStream target(100);
    TGIFWriter writer(target);
    const Bytes data(300, 1);
    try {
        // The error comes from Write itself, before any Close, so full sub-blocks reach the target
        // while data is still being written.
        writer.Write(data.data(), 300);
        FAIL();
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message, "Stream write error");
    }
}
