// What the library writes, its own reader reads back: the same frames, indices, colour
// tables and extensions.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bitmap_fixtures.h"
#include "gif/gif_image.h"
#include "gif_test_support.h"

using namespace giftest;

namespace {

// Returns a reference taken before the move. It stays valid while Image owns the frame.
TGIFSubImage& AddFrame(TGIFImage& Image, uint16_t Left, uint16_t Top, uint16_t Width,
                       uint16_t Height, const Bytes& Pixels) {
    auto frame = std::make_unique<TGIFSubImage>(&Image);
    TGIFSubImage& added = *frame;
    frame->DoSetBounds(Left, Top, Width, Height);
    frame->IndexData = Pixels;
    Image.Add(std::move(frame));
    return added;
}

// Entry i is (i*7, 255-i, i*13+1). For example, i = 2 gives 14, 253, 27.
void AddLocalTable(TGIFSubImage& Frame, int Colors) {
    for (int i = 0; i < Colors; ++i)
        Frame.LocalColorMap->Add(RGBColor(static_cast<uint8_t>(i * 7),
                                          static_cast<uint8_t>(255 - i),
                                          static_cast<uint8_t>(i * 13 + 1)));
}

// Three frames. The first is a 40x30 gradient with loop count 5 and a control extension: delay 20,
// dmPrevious, transparent index 3. The second is an interlaced 33x17 frame at (5,3). The third is
// 40x20 at (0,10) with a 5-entry local table and a comment.
std::unique_ptr<TGIFImage> Animation(TGIFCompression Compression) {
    auto image = SingleFrameDocument(40, 30, 16, Gradient(40, 30, 16));
    // Compression is set on the document before it is written.
    image->Compression = Compression;
    TGIFSubImage& first = *image->Frames->GetImage(0);
    auto loop = std::make_unique<TGIFAppExtNSLoop>(&first);
    loop->LoopCount = 5;
    first.ExtensionList->Add(std::move(loop));
    auto control = std::make_unique<TGIFGraphicControlExtension>(&first);
    control->SetDelay(20);
    control->SetDisposal(dmPrevious);
    control->SetTransparent(true);
    control->SetTransparentColorIndex(3);
    first.ExtensionList->Add(std::move(control));

    TGIFSubImage& interlaced = AddFrame(*image, 5, 3, 33, 17, Noise(33, 17, 16, 3));
    interlaced.SetInterlaced(true);
    TGIFSubImage& local = AddFrame(*image, 0, 10, 40, 20, Noise(40, 20, 5, 4));
    AddLocalTable(local, 5);
    auto comment = std::make_unique<TGIFCommentExtension>(&local);
    // The 300-character string is longer than the 255 bytes one GIF sub-block holds, so writing
    // and reading it must span several sub-blocks.
    comment->Text = {"made by", std::string(300, 'x')};
    local.ExtensionList->Add(std::move(comment));
    return image;
}

// As the GIF compile makes its documents: frames imported from 24-bit pictures reduced
// by the quantiser, a loop, transparency and disposal, one global table by optimisation.
std::unique_ptr<TGIFImage> CompiledAnimation() {
    // Three 40x24 frames are built from 24-bit pixels, with ColorReduction set to rmQuantize. The
    // first frame carries loop count 2. Each frame gets a control extension made from its (0,0)
    // pixel, dmPrevious disposal and delay 0, 10 or 20. Pack and OptimizeColorMap run once, after
    // all frames are added.
    auto image = std::make_unique<TGIFImage>();
    image->ColorReduction = rmQuantize;
    for (int n = 0; n < 3; ++n) {
        std::vector<RGB> pixels;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x)
                pixels.push_back(RGB{static_cast<uint8_t>(x * 6 + n * 40),
                                     static_cast<uint8_t>(y * 10), static_cast<uint8_t>(n * 90)});
        const int index = image->Add(*Bitmap24(40, 24, pixels));
        TGIFSubImage* frame = image->Frames->GetImage(index);
        if (n == 0) {
            auto loop = std::make_unique<TGIFAppExtNSLoop>(frame);
            loop->LoopCount = 2;
            frame->ExtensionList->Add(std::move(loop));
        }
        TGIFGraphicControlExtension* control = AddControl(*frame, frame->GetPixel(0, 0));
        control->SetDisposal(dmPrevious);
        control->SetDelay(static_cast<uint16_t>(10 * n));
    }
    image->Pack();
    image->OptimizeColorMap();
    return image;
}

// Name labels the trace, and Make builds a fresh document for each run.
struct TSample {
    const char* Name;
    std::function<std::unique_ptr<TGIFImage>()> Make;
};

const TSample Samples[] = {
    {"one pixel", [] { return SingleFrameDocument(1, 1, 2, Bytes{1}); }},
    {"two colours", [] { return SingleFrameDocument(31, 9, 2, Noise(31, 9, 2)); }},
    {"three colours", [] { return SingleFrameDocument(3, 7, 3, Noise(3, 7, 3)); }},
    {"256 colours of noise",
     [] { return SingleFrameDocument(300, 200, 256, Noise(300, 200, 256)); }},
    {"a flat drawing", [] { return SingleFrameDocument(500, 300, 256, Gradient(500, 300, 9)); }},
    {"an animation", [] { return Animation(gcLZW); }},
    {"an animation without a string table", [] { return Animation(gcRLE); }},
    {"an animation made as the GIF compile makes it", CompiledAnimation},
    // A local table clears the interlace flag, so those frames are stored in plain row order.
    {"interlaced frames with local tables",
     [] {
         // Three 9x11 frames, each with its own 6-entry local table and its interlace flag set.
         auto image = std::make_unique<TGIFImage>();
         for (int n = 0; n < 3; ++n) {
             TGIFSubImage& frame = AddFrame(*image, 0, 0, 9, 11, Noise(9, 11, 6, n));
             AddLocalTable(frame, 6);
             frame.SetInterlaced(true);
         }
         return image;
     }},
    {"a frame with a local table only",
     [] {
         auto image = std::make_unique<TGIFImage>();
         // The global table stays empty. The frame's 200 indices all refer to its 200-entry local
         // table.
         AddLocalTable(AddFrame(*image, 0, 0, 17, 5, Noise(17, 5, 200, 9)), 200);
         return image;
     }},
};

// Entries past the table's own are the black of its padding to a power of two.
void ExpectSameTable(const TGIFColorMap& Read, const TGIFColorMap& Written) {
    // The table read back must have 2^bits entries of the written table, or 0 entries when nothing
    // was written. For example, 5 written entries at 3 bits read back as 8, and entries 5 to 7 are
    // compared with a default TGIFColor.
    ASSERT_EQ(Read.GetCount(), Written.GetCount() == 0 ? 0 : 1 << Written.GetBitsPerPixel());
    for (int i = 0; i < Read.GetCount(); ++i) {
        const TGIFColor expected = i < Written.GetCount() ? Written.Entries[i] : TGIFColor{};
        EXPECT_EQ(Read.Entries[i].Red, expected.Red) << i;
        EXPECT_EQ(Read.Entries[i].Green, expected.Green) << i;
        EXPECT_EQ(Read.Entries[i].Blue, expected.Blue) << i;
    }
}

} // namespace

TEST(GIFRoundTrip, WhatIsWrittenReadsBackTheSame) {
    for (const TSample& sample : Samples) {
        SCOPED_TRACE(sample.Name);
        const auto written = sample.Make();
        // The document is saved into memory, rewound and loaded into a fresh TGIFImage.
        TMemoryStream stream;
        written->SaveToStream(stream);
        stream.SetPosition(0);
        TGIFImage read;
        std::vector<std::string> warnings;
        // Every warning text is kept, and any warning at all fails the sample.
        read.WarningHook = [&](TPersistent*, TGIFSeverity, const std::string& Text) {
            warnings.push_back(Text);
        };
        read.LoadFromStream(stream);
        EXPECT_TRUE(warnings.empty());
        // The reader must consume exactly the bytes that were written, with none left over.
        EXPECT_EQ(stream.GetPosition(), stream.GetSize());

        EXPECT_EQ(read.GetWidth(), written->GetWidth());
        EXPECT_EQ(read.GetHeight(), written->GetHeight());
        ExpectSameTable(*read.GetColorMap(), *written->GetColorMap());
        ASSERT_EQ(read.Frames->GetCount(), written->Frames->GetCount());
        for (int i = 0; i < read.Frames->GetCount(); ++i) {
            SCOPED_TRACE(i);
            const TGIFSubImage& got = *read.Frames->GetImage(i);
            const TGIFSubImage& want = *written->Frames->GetImage(i);
            EXPECT_EQ(got.Left(), want.Left());
            EXPECT_EQ(got.Top(), want.Top());
            EXPECT_EQ(got.Width(), want.Width());
            EXPECT_EQ(got.Height(), want.Height());
            EXPECT_EQ(got.GetInterlaced(), want.GetInterlaced());
            EXPECT_EQ(got.IndexData, want.IndexData);
            ExpectSameTable(*got.LocalColorMap, *want.LocalColorMap);
            EXPECT_EQ(got.HasTransparency, want.HasTransparency);
            // Extensions must match in count and in order, and each pair must have the same
            // dynamic type.
            ASSERT_EQ(got.ExtensionList->GetCount(), want.ExtensionList->GetCount());
            for (int e = 0; e < got.ExtensionList->GetCount(); ++e) {
                const TGIFExtension* a = got.ExtensionList->GetExtension(e);
                const TGIFExtension* b = want.ExtensionList->GetExtension(e);
                EXPECT_EQ(typeid(*a), typeid(*b));
                // Control extensions are compared on the packed byte, which holds the disposal and
                // transparency flags, and on the delay and the transparent index.
                if (auto* control = dynamic_cast<const TGIFGraphicControlExtension*>(a)) {
                    const auto* other = static_cast<const TGIFGraphicControlExtension*>(b);
                    EXPECT_EQ(control->ControlRecord.PackedFields,
                              other->ControlRecord.PackedFields);
                    EXPECT_EQ(control->GetDelay(), other->GetDelay());
                    EXPECT_EQ(control->GetTransparentColorIndex(),
                              other->GetTransparentColorIndex());
                }
                if (auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(a)) {
                    EXPECT_EQ(loop->LoopCount, static_cast<const TGIFAppExtNSLoop*>(b)->LoopCount);
                }
            }
        }
    }
}
