/*
 * Tests for the GIF document model: BitsForColors, a new document's defaults, colour table
 * capacity, lookup, errors and copying, and how the logical screen follows and limits its frames.
 * Further tests cover pixel and bounds access, graphic control extension flags and ranges, and
 * removal from owning lists on destruction. Also covered are the version rule, the choice of
 * active colour table, the Add overloads, setter ranges, header background colours and Clear.
 * WarningLog records warning texts through the image's WarningHook and fails any report that is
 * not gsWarning. AddFrame appends a frame with given bounds and returns a pointer the image owns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif_test_support.h"
#include "support/error_message.h"

namespace {

struct WarningLog {
    std::vector<std::string> texts;
    TGIFWarning Hook() {
        // The hook captures this, so the log has to outlive every use of the hook by the image.
        return [this](TPersistent*, TGIFSeverity severity, const std::string& text) {
            EXPECT_EQ(severity, gsWarning);
            texts.push_back(text);
        };
    }
};

TGIFSubImage* AddFrame(TGIFImage& image, uint16_t left, uint16_t top, uint16_t width,
                       uint16_t height) {
    auto frame = std::make_unique<TGIFSubImage>(&image);
    // The pointer is taken before the move, because the unique_ptr is empty after image.Add takes
    // it.
    TGIFSubImage* raw = frame.get();
    frame->DoSetBounds(left, top, width, height);
    image.Add(std::move(frame));
    return raw;
}

} // namespace

TEST(GIFDocument, BitsForColors) {
    const std::vector<std::pair<int, int>> cases{{0, 0},   {1, 1},   {2, 1},  {3, 2},
                                                 {4, 2},   {5, 3},   {16, 4}, {17, 5},
                                                 {128, 7}, {129, 8}, {256, 8}};
    // Expects the smallest bit count whose power of two covers the colours, with 0 for none. For
    // example, 17 needs 5 bits, since 16 < 17 ≤ 32, and 1 needs 1 bit.
    for (auto [colors, bits] : cases)
        EXPECT_EQ(BitsForColors(colors), bits) << colors;
}

TEST(GIFDocument, NewDocumentTakesTheProcessDefaults) {
    TGIFImage image;
    EXPECT_TRUE(image.GetEmpty());
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.ColorReduction, rmNetscape);
    EXPECT_EQ(image.ReductionBits, 8);
    EXPECT_EQ(image.DitherMode, dmNearest);
    EXPECT_EQ(image.Compression, gcLZW);
    EXPECT_EQ(image.ThreadPriority, 3);
    EXPECT_EQ(image.AnimationSpeed, 100);
    EXPECT_EQ(image.DrawOptions, DrawOption(goAsync) | DrawOption(goTransparent) |
                                     DrawOption(goAnimate) | DrawOption(goLoop) |
                                     DrawOption(goDither) | DrawOption(goAutoDither));
    EXPECT_EQ(image.GetVersion(), gvUnknown);
}

TEST(GIFDocument, ColorMapCapacityGrowsInSteps) {
    struct Case {
        int start, request, capacity;
    };
    // Requests round up: 5 and 16 give 16, 17 gives 32, and 250 gives 256. A request of 300 is
    // capped at 256, and 20 against a current 32 leaves it at 32.
    for (const Case& c : {Case{0, 5, 16}, Case{0, 16, 16}, Case{0, 17, 32}, Case{0, 250, 256},
                          Case{0, 300, 256}, Case{32, 20, 32}}) {
        TGIFImage image;
        TGIFColorMap& map = *image.GetColorMap();
        if (c.start > 0) map.SetCapacity(c.start);
        map.SetCapacity(c.request);
        EXPECT_EQ(map.GetCapacity(), c.capacity) << c.request;
    }
}

TEST(GIFDocument, ColorMapIndexOfDependsOnSorting) {
    TGIFImage image;
    TGIFColorMap& map = *image.GetColorMap();
    for (int i = 0; i < 12; ++i)
        map.Add(i == 3 || i == 9 ? clWhite : RGBColor(1, 2, static_cast<uint8_t>(i)));
    // Unsorted, the lookup finds the later white, at 9. Once the table is flagged as sorted, it
    // finds the earlier one, at 3.
    EXPECT_EQ(map.IndexOf(clWhite), 9);
    map.SortedByUsage = true;
    EXPECT_EQ(map.IndexOf(clWhite), 3);
    EXPECT_EQ(map.IndexOf(RGBColor(9, 9, 9)), -1);
    map.SortedByUsage = false;
    // AddUnique returns an existing match without adding, and appends a new colour at the end,
    // which here is index 12.
    EXPECT_EQ(map.AddUnique(clWhite), 9);
    EXPECT_EQ(map.AddUnique(RGBColor(9, 9, 9)), 12);
}

TEST(GIFDocument, ColorMapErrorsAndWarnings) {
    TGIFImage image;
    WarningLog log;
    image.WarningHook = log.Hook();
    TGIFColorMap& map = *image.GetColorMap();
    // On an empty table, GetColor first warns about the index and then throws.
    EXPECT_EQ(MessageOf<GIFException>([&] { map.GetColor(0); }), "Color table is empty");
    EXPECT_EQ(log.texts, std::vector<std::string>{"Invalid color index"});
    map.Add(RGBColor(10, 20, 30));
    map.Add(RGBColor(40, 50, 60));
    // On a table that is not empty, an out-of-range index only warns and returns entry 0.
    EXPECT_EQ(map.GetColor(5), RGBColor(10, 20, 30));
    EXPECT_EQ(log.texts.size(), 2u);
    EXPECT_EQ(MessageOf<GIFException>([&] { map.Delete(2); }), "Invalid color index");
    EXPECT_EQ(MessageOf<GIFException>([&] { map.SetColor(-1, 0); }), "Invalid color index");
    // Deleting entry 0 moves the remaining entry down to index 0.
    map.Delete(0);
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.GetColor(0), RGBColor(40, 50, 60));
    while (map.GetCount() < 256)
        map.Add(clBlack);
    // The table holds 256 entries, so the 257th Add throws.
    EXPECT_EQ(MessageOf<GIFException>([&] { map.Add(clWhite); }), "Color table overflow");
}

TEST(GIFDocument, ColorMapAssignAndImport) {
    TGIFImage image;
    TGIFColorMap& map = *image.GetColorMap();
    const TGIFColor triples[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // Imports three RGB triples as the table's colours.
    map.ImportColorMap(triples, 3);
    EXPECT_EQ(map.GetCount(), 3);
    EXPECT_EQ(map.GetColor(2), RGBColor(7, 8, 9));
    map.SortedByUsage = true;
    auto frame = std::make_unique<TGIFSubImage>(&image);
    // Assign copies the colours and also the SortedByUsage flag.
    frame->LocalColorMap->Assign(&map);
    EXPECT_EQ(frame->LocalColorMap->GetCount(), 3);
    EXPECT_TRUE(frame->LocalColorMap->SortedByUsage);
    EXPECT_EQ(frame->LocalColorMap->GetColor(1), RGBColor(4, 5, 6));
}

TEST(GIFDocument, FirstFrameSetsTheScreenAndLargerFramesWarn) {
    TGIFImage image;
    WarningLog log;
    image.WarningHook = log.Hook();
    AddFrame(image, 0, 0, 40, 30);
    EXPECT_EQ(image.GetWidth(), 40);
    EXPECT_EQ(image.GetHeight(), 30);
    EXPECT_TRUE(log.texts.empty());
    // The second frame ends at 10 + 40 and 5 + 30, so the screen grows to 50 by 35. It warns about
    // width, then height, then the screen size, in that order.
    AddFrame(image, 10, 5, 40, 30);
    EXPECT_EQ(image.GetWidth(), 50);
    EXPECT_EQ(image.GetHeight(), 35);
    EXPECT_EQ(log.texts, (std::vector<std::string>{"Image width too small for contained frames",
                                                   "Image height too small for contained frames",
                                                   "Image exceeds Logical Screen size"}));
}

TEST(GIFDocument, ScreenCannotShrinkBelowAFrame) {
    TGIFImage image;
    int changes = 0;
    image.OnChange = [&](TGraphic&) { ++changes; };
    AddFrame(image, 5, 5, 20, 10);
    changes = 0;
    // The frame ends at 5 + 20 = 25 across and 5 + 10 = 15 down, so 24 and 14 are both too small.
    EXPECT_EQ(MessageOf<GIFException>([&] { image.SetWidth(24); }),
              "Image width too small for contained frames");
    EXPECT_EQ(MessageOf<GIFException>([&] { image.SetHeight(14); }),
              "Image height too small for contained frames");
    // Setting the width it already has does not fire OnChange, while each real change fires it
    // once.
    image.SetWidth(25);
    EXPECT_EQ(changes, 0);
    image.SetWidth(100);
    image.SetHeight(100);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(image.GetWidth(), 100);
}

TEST(GIFDocument, PixelAccessChecksCoordinates) {
    TGIFImage image;
    TGIFSubImage* frame = AddFrame(image, 0, 0, 3, 2);
    // Index data holds width times height bytes. Pixel (2, 1) is at 1 * 3 + 2 = 5.
    EXPECT_EQ(frame->IndexDataSize, 6);
    frame->IndexData[5] = 77;
    EXPECT_EQ(frame->GetPixel(2, 1), 77);
    EXPECT_EQ(MessageOf<GIFException>([&] { frame->GetPixel(0, 2); }), "Invalid pixel coordinates");
    EXPECT_EQ(MessageOf<GIFException>([&] { frame->GetPixel(3, 0); }), "Invalid pixel coordinates");
    EXPECT_EQ(MessageOf<GIFException>([&] { frame->GetScanline(-1); }),
              "Invalid pixel coordinates");
    EXPECT_EQ(frame->GetScanline(1)[2], 77);
    // A frame with zero width counts as empty, and NeedImage refuses it.
    TGIFSubImage* empty = AddFrame(image, 0, 0, 0, 4);
    EXPECT_TRUE(empty->GetEmpty());
    EXPECT_EQ(MessageOf<GIFException>([&] { empty->NeedImage(); }), "Image is empty");
}

TEST(GIFDocument, BoundsByIndex) {
    TGIFImage image;
    TGIFSubImage* frame = AddFrame(image, 1, 2, 3, 4);
    for (int index = 0; index <= 5; ++index)
        EXPECT_EQ(frame->GetBounds(index), index >= 1 && index <= 4 ? index : 0);
    // Width 8 times height 4 resizes the index data to 32.
    frame->SetBounds(3, 8);
    EXPECT_EQ(frame->Width(), 8);
    EXPECT_EQ(frame->IndexDataSize, 32);
    // Moving the left edge leaves the size of the index data unchanged.
    frame->SetBounds(1, 0);
    EXPECT_EQ(frame->IndexDataSize, 32);
}

TEST(GIFDocument, TransparentIndexOutsideTheActiveTableBecomesZero) {
    TGIFImage image;
    WarningLog log;
    image.WarningHook = log.Hook();
    TGIFSubImage* frame = AddFrame(image, 0, 0, 2, 2);
    for (int i = 0; i < 16; ++i)
        image.GetColorMap()->Add(RGBColor(static_cast<uint8_t>(i), 0, 0));
    auto gce = std::make_unique<TGIFGraphicControlExtension>(frame);
    // The frame has no local table, so the 16-entry global table applies. Index 200 is outside it,
    // so it warns and stores 0, while 15 is accepted silently.
    gce->SetTransparentColorIndex(200);
    EXPECT_EQ(gce->GetTransparentColorIndex(), 0);
    EXPECT_EQ(log.texts, std::vector<std::string>{"Invalid color index"});
    gce->SetTransparentColorIndex(15);
    EXPECT_EQ(gce->GetTransparentColorIndex(), 15);
    EXPECT_EQ(log.texts.size(), 1u);
}

TEST(GIFDocument, GraphicControlFlags) {
    TGIFImage image;
    TGIFSubImage* frame = AddFrame(image, 0, 0, 2, 2);
    TGIFGraphicControlExtension gce(frame);
    gce.SetDisposal(dmPrevious);
    gce.SetUserInput(true);
    gce.SetTransparent(true);
    // The GIF packed byte holds the transparent flag in bit 0, user input in bit 1 and disposal
    // from bit 2. 0x0F carries disposal 3, and 0x0B carries disposal 2.
    EXPECT_EQ(gce.ControlRecord.PackedFields, 0x0F);
    EXPECT_TRUE(frame->HasTransparency);
    gce.SetDisposal(dmBackground);
    EXPECT_EQ(gce.GetDisposal(), dmBackground);
    EXPECT_EQ(gce.ControlRecord.PackedFields, 0x0B);
    gce.SetDelay(0xABCD);
    EXPECT_EQ(gce.GetDelay(), 0xABCD);
}

TEST(GIFDocument, DestroyingItemsTakesThemOutOfTheirLists) {
    TGIFImage image;
    TGIFSubImage* frame = AddFrame(image, 0, 0, 4, 4);
    // The first control extension built for a frame becomes that frame's ControlExtension.
    auto* gce = new TGIFGraphicControlExtension(frame);
    EXPECT_EQ(frame->ControlExtension, gce);
    frame->ExtensionList->Add(std::unique_ptr<TGIFExtension>(gce));
    auto second = std::make_unique<TGIFGraphicControlExtension>(frame);
    EXPECT_EQ(frame->ControlExtension, gce) << "the first one stays the frame's";
    gce->SetTransparent(true);
    ASSERT_TRUE(frame->HasTransparency);

    // Destroying the extension removes it from the list and clears both the frame's transparency
    // and its pointer.
    delete gce;
    EXPECT_EQ(frame->ExtensionList->GetCount(), 0);
    EXPECT_FALSE(frame->HasTransparency);
    EXPECT_EQ(frame->ControlExtension, nullptr);

    frame->ExtensionList->Add(std::move(second));
    AddFrame(image, 0, 0, 4, 4);
    ASSERT_EQ(image.Frames->GetCount(), 2);
    // Deleting a frame removes it from the image's frame list.
    delete frame;
    EXPECT_EQ(image.Frames->GetCount(), 1);
    image.Frames->Delete(0);
    EXPECT_TRUE(image.GetEmpty());
}

TEST(GIFDocument, VersionRule) {
    TGIFImage image;
    EXPECT_EQ(image.GetVersion(), gvUnknown);
    TGIFSubImage* first = AddFrame(image, 0, 0, 1, 1);
    TGIFSubImage* second = AddFrame(image, 0, 0, 1, 1);
    // Frames with no extensions and no sorted table give 87a.
    EXPECT_EQ(image.GetVersion(), gv87a);
    second->LocalColorMap->Add(clBlack);
    second->LocalColorMap->SortedByUsage = true;
    // A local table flagged as sorted by usage is enough to require 89a.
    EXPECT_EQ(image.GetVersion(), gv89a);
    second->LocalColorMap->SortedByUsage = false;
    // A comment extension also requires 89a.
    first->ExtensionList->Add(std::make_unique<TGIFCommentExtension>(first));
    EXPECT_EQ(image.GetVersion(), gv89a);
    // The header's own version does not enter the document's.
    image.Frames->GetImage(0)->ExtensionList->Clear();
    // A nonzero aspect ratio moves the header to 89a, but the document's version ignores that.
    image.Header->ScreenDescriptor.AspectRatio = 49;
    EXPECT_EQ(image.Header->GetVersion(), gv89a);
    EXPECT_EQ(image.GetVersion(), gv87a);
}

TEST(GIFDocument, ActiveColorMapAndDepths) {
    TGIFImage image;
    TGIFSubImage* frame = AddFrame(image, 0, 0, 1, 1);
    // While both tables are empty, the frame's local table is the active one, and the colour
    // resolution reads -1.
    EXPECT_EQ(frame->GetActiveColorMap(), frame->LocalColorMap.get());
    EXPECT_EQ(frame->GetColorResolution(), -1);
    for (int i = 0; i < 5; ++i)
        image.GetColorMap()->Add(clBlack);
    // An empty local table defers to a global table that has colours.
    EXPECT_EQ(frame->GetActiveColorMap(), image.GetColorMap());
    for (int i = 0; i < 20; ++i)
        frame->LocalColorMap->Add(clWhite);
    EXPECT_EQ(frame->GetActiveColorMap(), frame->LocalColorMap.get());
    // 20 local colours need 5 bits, and the colour resolution reads 4.
    EXPECT_EQ(image.GetBitsPerPixel(), 5);
    EXPECT_EQ(image.GetColorResolution(), 4);
}

namespace {

// A graphic of another kind, which a frame cannot take over yet.
// A graphic whose drawing fails, as a damaged picture's would.
class OtherGraphic : public TGraphic {
  public:
    int GetWidth() const override { return 4; }
    int GetHeight() const override { return 4; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    bool GetEmpty() const override { return false; }
    // Drawing always throws, so any use of this graphic that draws it fails.
    void Draw(TCanvas&, const TRect&) override { throw EInvalidGraphic("Cannot draw"); }
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) override {}
};

} // namespace

TEST(GIFDocument, FrameThatCannotTakeAGraphicIsDroppedAndTheErrorPassesOn) {
    TGIFImage image;
    OtherGraphic graphic;
    // The error from taking over the graphic propagates, and no frame is left behind.
    EXPECT_THROW(image.Add(graphic), EInvalidGraphic);
    EXPECT_TRUE(image.GetEmpty());
}

TEST(GIFDocument, AddReturnsTheIndexAndNotifies) {
    TGIFImage image;
    int changes = 0;
    image.OnChange = [&](TGraphic&) { ++changes; };
    // Add returns the new frame's index and fires OnChange once per frame.
    EXPECT_EQ(image.Add(std::make_unique<TGIFSubImage>(&image)), 0);
    EXPECT_EQ(image.Add(std::make_unique<TGIFSubImage>(&image)), 1);
    EXPECT_EQ(changes, 2);
}

TEST(GIFDocument, AddRefusesWhatIsNotAGraphic) {
    TGIFImage image;
    TGIFColorMap& map = *image.GetColorMap();
    // A colour map is not a graphic, so adding it throws and leaves the image empty.
    EXPECT_EQ(MessageOf<GIFException>([&] { image.Add(map); }),
              "Object type not supported for operation");
    EXPECT_TRUE(image.GetEmpty());
}

TEST(GIFDocument, SettersCheckTheirRanges) {
    TGIFImage image;
    // Bit depths from 3 to 8 pass here, while 2 and 9 throw.
    EXPECT_EQ(MessageOf<GIFException>([&] { image.SetReductionBits(2); }),
              "Invalid Bits Per Pixel value");
    EXPECT_EQ(MessageOf<GIFException>([&] { image.SetReductionBits(9); }),
              "Invalid Bits Per Pixel value");
    image.SetReductionBits(3);
    EXPECT_EQ(image.ReductionBits, 3);
    // The animation speed is clamped to the range 0 to 1000 instead of rejected.
    image.SetAnimationSpeed(5000);
    EXPECT_EQ(image.AnimationSpeed, 1000);
    image.SetAnimationSpeed(-4);
    EXPECT_EQ(image.AnimationSpeed, 0);
}

TEST(GIFDocument, HeaderBackgroundIndex) {
    TGIFImage image;
    WarningLog log;
    image.WarningHook = log.Hook();
    // With an empty global table, the index is stored without any check.
    image.Header->SetBackgroundColorIndex(7);
    EXPECT_EQ(image.Header->ScreenDescriptor.BackgroundColorIndex, 7) << "no table, no check";
    image.GetColorMap()->Add(clBlack);
    // White is not in the table yet, and it ends up at index 1, after black.
    image.Header->SetBackgroundColor(clWhite);
    EXPECT_EQ(image.Header->ScreenDescriptor.BackgroundColorIndex, 1);
    EXPECT_EQ(image.Header->GetBackgroundColor(), clWhite);
    // Index 2 is past the two-entry table, so it warns and stores 0.
    image.Header->SetBackgroundColorIndex(2);
    EXPECT_EQ(image.Header->ScreenDescriptor.BackgroundColorIndex, 0);
    EXPECT_EQ(log.texts, std::vector<std::string>{"Invalid color index"});
}

TEST(GIFDocument, ClearEmptiesTheDocument) {
    TGIFImage image;
    AddFrame(image, 0, 0, 10, 10);
    image.GetColorMap()->Add(clBlack);
    image.GetColorMap()->Add(clWhite);
    image.Header->SetBackgroundColorIndex(1);
    image.Header->ScreenDescriptor.AspectRatio = 49;
    // Clear drops the frames, the screen size and the global table. The header's background index
    // and aspect ratio stay.
    image.Clear();
    EXPECT_TRUE(image.GetEmpty());
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.GetColorMap()->GetCount(), 0);
    EXPECT_EQ(image.Header->ScreenDescriptor.BackgroundColorIndex, 1);
    EXPECT_EQ(image.Header->ScreenDescriptor.AspectRatio, 49);
}
