/*
 * Drives TGIFImage::LoadFromStream with small GIF files built by the test helpers, and checks the
 * document, warnings, errors and stream position it leaves. Load is the shared entry point: it
 * places the file in a memory stream, captures warnings through WarningHook and the message of any
 * thrown Exception, and records where the stream was left. Most tests are tables of cases run
 * through Load under SCOPED_TRACE. Other tests cover a lowered decoding limit, a second load into
 * the same image, and the global registration of extension classes, which changes how later loads
 * read labels 0x77 and the VNTRLTST identifier.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gif/gif_extension_class.h"
#include "gif/gif_image.h"
#include "gif_file_builder.h"
#include "gif_test_support.h"
#include "platform/imaging/decode_limits.h"

using namespace giftest;

namespace {

// Image is created up front, so after a failed load the partly read document can still be
// inspected.
struct Loaded {
    std::unique_ptr<TGIFImage> Image = std::make_unique<TGIFImage>();
    std::vector<std::string> Warnings;
    std::string Error;
    int64_t Position = 0;

    TGIFSubImage& Frame(int Index) const { return *Image->Frames->GetImage(Index); }
    int Frames() const { return Image->Frames->GetCount(); }
};

// Loads Data placed at Offset of a stream that holds Trailing bytes after it.
Loaded Load(const Bytes& Data, int Offset = 0, const Bytes& Trailing = {}) {
    Loaded out;
    // The hook captures out by reference. It is cleared before returning so it never points at
    // this local after the result is moved out.
    out.Image->WarningHook = [&out](TPersistent*, TGIFSeverity, const std::string& Message) {
        out.Warnings.push_back(Message);
    };
    // Filler of 0x55 before the file makes the reader start at the stream position rather than at
    // zero. Trailing bytes after it show whether the reader stops at the file's end.
    const Bytes all = Cat({Bytes(static_cast<size_t>(Offset), 0x55), Data, Trailing});
    TMemoryStream stream;
    stream.WriteBuffer(all.data(), static_cast<int64_t>(all.size()));
    stream.SetPosition(Offset);
    try {
        out.Image->LoadFromStream(stream);
    } catch (const Exception& E) {
        out.Error = E.Message;
    }
    out.Position = stream.GetPosition();
    out.Image->WarningHook = nullptr;
    return out;
}

// A 4 x 3 screen with four global colours.
Bytes Screen(const std::string& Signature = "GIF89a") {
    return Header(4, 3, 4, Signature);
}

// Twelve indices fill the 4 x 3 screen, and all of them fit the four-colour table.
const Bytes FramePixels{0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};

Bytes FullFrame() {
    return Image({0, 0, 4, 3, FramePixels, 0, false, 2});
}

// Yields null when the extension at Index is not a T, so the type is tested with ASSERT_NE.
template <class T> T* ExtensionOf(const TGIFSubImage& Frame, int Index) {
    return dynamic_cast<T*>(Frame.ExtensionList->GetExtension(Index));
}

// Keeps the decoding limit lowered for one test.
class DecodeLimit {
  public:
    // Saves the current limit and restores it in the destructor, so a failing assertion cannot
    // leave the lowered limit in place for later tests.
    explicit DecodeLimit(int64_t Bytes) : saved(MaxDecodeBytes()) { SetMaxDecodeBytes(Bytes); }
    ~DecodeLimit() { SetMaxDecodeBytes(saved); }

  private:
    int64_t saved;
};

} // namespace

TEST(GIFReader, ReadsTheHeaderFrameAndTables) {
    // The extra argument 2 gives the background index that is checked below.
    const Loaded loaded = Load(Cat({Header(4, 3, 4, "GIF89a", 2), FullFrame(), Trailer()}));
    ASSERT_EQ(loaded.Error, "");
    EXPECT_TRUE(loaded.Warnings.empty());
    const TLogicalScreenDescriptor& screen = loaded.Image->Header->ScreenDescriptor;
    EXPECT_EQ(screen.ScreenWidth, 4);
    EXPECT_EQ(screen.ScreenHeight, 3);
    EXPECT_EQ(screen.BackgroundColorIndex, 2);
    const TGIFColorMap& table = *loaded.Image->GetColorMap();
    ASSERT_EQ(table.GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(table.Entries[i].Red, TableRed(i));
        EXPECT_EQ(table.Entries[i].Green, TableGreen(i));
        EXPECT_EQ(table.Entries[i].Blue, TableBlue(i));
    }
    ASSERT_EQ(loaded.Frames(), 1);
    EXPECT_EQ(loaded.Frame(0).IndexData, FramePixels);
    EXPECT_EQ(loaded.Frame(0).IndexDataSize, 12);
    // A frame without a local table reads as an empty colour map, not as a null one.
    EXPECT_EQ(loaded.Frame(0).LocalColorMap->GetCount(), 0);
}

// The edge cases of the block structure, each a small file.
TEST(GIFReader, BlockStructureEdgeCases) {
    struct TCase {
        const char* What;
        Bytes Data;
        int Frames;
        std::vector<std::string> Warnings;
        std::function<void(const Loaded&)> Check = nullptr;
    };
    const Bytes gce = GraphicControl(0x01, 10, 3);
    const Bytes frame = FullFrame();
    const TCase cases[] = {
        {"a signature in lower case", Cat({Screen("gif89a"), FullFrame(), Trailer()}), 1, {}},
        {"a version that names none", Cat({Screen("GIF1z!"), FullFrame(), Trailer()}), 1, {}},
        {"4 bytes before the signature",
         Cat({Bytes{'R', 'I', 'F', 'F'}, Screen(), FullFrame(), Trailer()}),
         1,
         {}},
        {"no trailer", Cat({Screen(), FullFrame()}), 1, {}},
        {"zero bytes between blocks",
         Cat({Screen(), Bytes{0, 0}, FullFrame(), Bytes{0, 0, 0}, FullFrame(), Bytes{0},
              Trailer()}),
         2,
         {}},
        {"a comment after the last image",
         Cat({Screen(), FullFrame(), Comment({"end"}), Trailer()}),
         2,
         {},
         [](const Loaded& L) {
             // The comment after the last image starts a second frame that has no pixels and holds
             // only that extension.
             EXPECT_TRUE(L.Frame(1).GetEmpty());
             auto* comment = ExtensionOf<TGIFCommentExtension>(L.Frame(1), 0);
             ASSERT_NE(comment, nullptr);
             EXPECT_EQ(comment->Text, std::vector<std::string>{"end"});
         }},
        {"a zero byte between a graphic control extension and its image",
         Cat({Screen(), gce, Bytes{0}, FullFrame(), Trailer()}),
         2,
         {"Invalid extension introducer"},
         [](const Loaded& L) {
             // The zero byte ends a frame at the graphic control extension, so frame 0 is empty
             // but keeps it. The image then becomes frame 1 with no extensions and no
             // transparency.
             EXPECT_TRUE(L.Frame(0).GetEmpty());
             EXPECT_NE(L.Frame(0).ControlExtension, nullptr);
             EXPECT_EQ(L.Frame(1).ExtensionList->GetCount(), 0);
             EXPECT_FALSE(L.Frame(1).HasTransparency);
             EXPECT_EQ(L.Frame(1).IndexData, FramePixels);
         }},
        {"a byte that starts no block ends the frames",
         Cat({Screen(), FullFrame(), Bytes{0x99}, FullFrame(), Trailer()}),
         1,
         // The trailer is looked for at the byte before the unknown one.
         {"Unknown GIF block type", "Invalid Image trailer"}},
        {"a stray byte among the extensions is read as the image separator",
         Cat({Screen(), gce, Bytes{0x2D}, Bytes(frame.begin() + 1, frame.end()), Trailer()}),
         1,
         {"Invalid extension introducer"},
         [](const Loaded& L) {
             // Only the separator byte was replaced. After the warning, 0x2D is kept as the
             // descriptor's separator and the image still decodes.
             EXPECT_EQ(L.Frame(0).Descriptor.Separator, 0x2D);
             EXPECT_EQ(L.Frame(0).IndexData, FramePixels);
         }},
        {"a graphic control extension cut short at the end",
         Cat({Screen(), FullFrame(), Bytes{0x21, 0xF9, 4, 0x01, 10}}),
         2,
         {"Premature end of data"},
         [](const Loaded& L) {
             // The extension's size byte says 4, but only 0x01 and 10 follow. The packed byte and
             // a delay of 10 are read, yet the frame is not marked transparent.
             const TGIFGraphicControlExtension* control = L.Frame(1).ControlExtension;
             ASSERT_NE(control, nullptr);
             EXPECT_EQ(control->ControlRecord.PackedFields, 0x01);
             EXPECT_EQ(control->GetDelay(), 10);
             EXPECT_FALSE(L.Frame(1).HasTransparency);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const Loaded loaded = Load(c.Data);
        // Warnings are compared as the whole list in order, so an extra or missing warning fails
        // the case.
        ASSERT_EQ(loaded.Error, "");
        EXPECT_EQ(loaded.Frames(), c.Frames);
        EXPECT_EQ(loaded.Warnings, c.Warnings);
        if (c.Check) c.Check(loaded);
    }
}

TEST(GIFReader, AnImageOfZeroWidthOrHeightTakesTheScreensSize) {
    for (const auto& [width, height] : {std::pair{0, 3}, std::pair{4, 0}}) {
        // The data holds the 12 pixels of the 4 x 3 screen.
        Bytes frame = FullFrame();
        // In the descriptor, byte 0 is the separator, bytes 1–4 are left and top, and bytes 5 and
        // 7 are the low bytes of width and height. The high bytes are already zero for 4 and 3.
        frame[5] = static_cast<uint8_t>(width);
        frame[7] = static_cast<uint8_t>(height);
        const Loaded loaded = Load(Cat({Screen(), frame, Trailer()}));
        ASSERT_EQ(loaded.Error, "");
        // The zero size is reported, and the frame then takes the screen's 4 x 3, so the 12
        // indices fit.
        EXPECT_EQ(loaded.Warnings, std::vector<std::string>{"Image exceeds Logical Screen size"});
        EXPECT_EQ(loaded.Frame(0).Width(), 4);
        EXPECT_EQ(loaded.Frame(0).Height(), 3);
        EXPECT_EQ(loaded.Frame(0).IndexData, FramePixels);
    }
}

TEST(GIFReader, Extensions) {
    // Block size 12, then left 1, top 2, width 30 and height 8 as little-endian words, cell width
    // 6, cell height 8, foreground 1 and background 0. The sub-blocks "hello" and "a\0b" follow,
    // then the terminator.
    const Bytes plainText = Cat({Bytes{0x21, 0x01, 12, 1, 0, 2, 0, 30, 0, 8, 0, 6, 8, 1, 0},
                                 Bytes{5, 'h', 'e', 'l', 'l', 'o', 3, 'a', 0, 'b', 0}});
    // All six extensions come before one image and land in its list in file order. Both graphic
    // control extensions are kept.
    const Loaded loaded = Load(
        Cat({Screen(), GraphicControl(0x09, 250, 2), GraphicControl(0, 5, 0), Loop(0), plainText,
             Comment({"one", "two"}), Application(11, "VNTRLXYZ1.0", {Bytes{1, 2, 3}, Bytes{4}}),
             FullFrame(), Trailer()}));
    ASSERT_EQ(loaded.Error, "");
    EXPECT_TRUE(loaded.Warnings.empty());
    const TGIFSubImage& frame = loaded.Frame(0);
    ASSERT_EQ(frame.ExtensionList->GetCount(), 6);

    // The first graphic control extension is the frame's.
    auto* control = ExtensionOf<TGIFGraphicControlExtension>(frame, 0);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(frame.ControlExtension, control);
    EXPECT_TRUE(frame.HasTransparency);
    // Packed 0x09 gives disposal (0x09 >> 2) & 7 = 2 and sets transparency bit 0.
    EXPECT_EQ(control->GetDisposal(), dmBackground);
    EXPECT_EQ(control->GetDelay(), 250);
    EXPECT_EQ(control->GetTransparentColorIndex(), 2);

    // The loop is at index 2 because the two graphic control extensions take indices 0 and 1.
    auto* loop = ExtensionOf<TGIFAppExtNSLoop>(frame, 2);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->LoopCount, 0);

    auto* text = ExtensionOf<TGIFTextExtension>(frame, 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->PlainTextExtension.Left, 1);
    EXPECT_EQ(text->PlainTextExtension.Top, 2);
    EXPECT_EQ(text->PlainTextExtension.Width, 30);
    EXPECT_EQ(text->PlainTextExtension.Height, 8);
    EXPECT_EQ(text->PlainTextExtension.CellWidth, 6);
    EXPECT_EQ(text->PlainTextExtension.TextFGColorIndex, 1);
    EXPECT_EQ(text->Text, (std::vector<std::string>{"hello", "a"})); // cut at the zero byte

    auto* comment = ExtensionOf<TGIFCommentExtension>(frame, 4);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->Text, (std::vector<std::string>{"one", "two"}));

    auto* unknown = ExtensionOf<TGIFUnknownAppExtension>(frame, 5);
    ASSERT_NE(unknown, nullptr);
    // The 11-byte identifier block splits into 8 identifier bytes and 3 authentication bytes.
    EXPECT_EQ(unknown->GetIdentifier(), "VNTRLXYZ");
    EXPECT_EQ(unknown->GetAuthentication(), "1.0");
    ASSERT_EQ(unknown->Blocks.size(), 2u);
    EXPECT_EQ(unknown->Blocks[0]->Size, 3);
    EXPECT_EQ(unknown->Blocks[0]->Data, (Bytes{1, 2, 3}));
    EXPECT_EQ(unknown->Blocks[1]->Data, (Bytes{4}));
}

TEST(GIFReader, ApplicationExtensionVariants) {
    struct TCase {
        const char* What;
        Bytes Extension;
        std::string Error;
        std::function<void(const TGIFSubImage&)> Check = nullptr;
    };
    const TCase cases[] = {
        {"looping and buffering sub-blocks, and one of another kind",
         Application(11, "NETSCAPE2.0",
                     {Bytes{1, 7, 1}, Bytes{2, 0, 16, 0, 0}, Bytes{3, 9}, Bytes{1, 8, 0, 99}}),
         "",
         [](const TGIFSubImage& F) {
             // Sub-block id 1 appears twice, and the later count 8 replaces 7. Id 2 carries a
             // 4-byte little-endian size, {0, 16, 0, 0} = 0x1000. Id 3 is passed over.
             auto* loop = ExtensionOf<TGIFAppExtNSLoop>(F, 0);
             ASSERT_NE(loop, nullptr);
             EXPECT_EQ(loop->LoopCount, 8);
             EXPECT_EQ(loop->BufferingSize, 0x1000u);
         }},
        {"the animation extension's name", Application(11, "ANIMEXTS1.0", {Bytes{1, 3, 0}}), "",
         [](const TGIFSubImage& F) {
             // This identifier is read as a looping extension too.
             auto* loop = ExtensionOf<TGIFAppExtNSLoop>(F, 0);
             ASSERT_NE(loop, nullptr);
             EXPECT_EQ(loop->LoopCount, 3);
         }},
        // The 10 bytes and the next one make the identifier; that byte starts the data too.
        {"an identifier block of 10 bytes", Application(10, "NETSCAPE2.", {Bytes{7, 7}}), "",
         [](const TGIFSubImage& F) {
             auto* unknown = ExtensionOf<TGIFUnknownAppExtension>(F, 0);
             ASSERT_NE(unknown, nullptr);
             EXPECT_EQ(unknown->GetIdentifier(), "NETSCAPE");
             // The third byte, 0x02, is the size byte of the sub-block {7, 7}.
             EXPECT_EQ(unknown->GetAuthentication(), std::string("2.\x02", 3));
             ASSERT_EQ(unknown->Blocks.size(), 1u);
             EXPECT_EQ(unknown->Blocks[0]->Data, (Bytes{7, 7}));
         }},
        // A longer block is kept as one of unknown kind, named by its first 11 bytes.
        {"an identifier block of 14 bytes", Application(14, "NETSCAPE2.0abc", {Bytes{1, 4, 0}}), "",
         [](const TGIFSubImage& F) {
             auto* unknown = ExtensionOf<TGIFUnknownAppExtension>(F, 0);
             ASSERT_NE(unknown, nullptr);
             EXPECT_EQ(unknown->GetIdentifier(), "NETSCAPE");
             EXPECT_EQ(unknown->GetAuthentication(), "2.0");
             ASSERT_EQ(unknown->Blocks.size(), 1u);
             EXPECT_EQ(unknown->Blocks[0]->Data, (Bytes{1, 4, 0}));
         }},
        {"an identifier block of 9 bytes", Application(9, "NETSCAPE2", {}),
         "Unsupported Application Extension block size"},
        {"a looping sub-block too short for its count",
         Application(11, "NETSCAPE2.0", {Bytes{1, 5}}), "Invalid GIF data"},
        {"a buffering sub-block too short for its size",
         Application(11, "NETSCAPE2.0", {Bytes{2, 5, 5, 5}}), "Invalid GIF data"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const Loaded loaded = Load(Cat({Screen(), c.Extension, FullFrame(), Trailer()}));
        EXPECT_EQ(loaded.Error, c.Error);
        // Failing cases have no frame, so Check runs only after a clean load.
        if (c.Check && loaded.Error.empty()) c.Check(loaded.Frame(0));
    }
}

// The end of the file where a sub-block's size or id byte would be ends the looping
// extension's sub-blocks, and what was read stays; within the loop count, a number cut
// short, it is an error.
TEST(GIFReader, TheEndOfTheFileInsideALoopExtension) {
    const Bytes loop = Application(11, "NETSCAPE2.0", {Bytes{1, 9, 0}});
    struct TCase {
        size_t Cut; // bytes taken off the end
        std::string Error;
        int LoopCount;
    };
    // Cutting 1 byte drops the terminator, and the count 9 is already read. Cutting 2 or 3 bytes
    // cuts the count itself. Cutting 4 or 5 bytes removes the id or size byte, so no count is read
    // and it stays 0.
    for (const TCase& c :
         {TCase{1, "", 9}, TCase{2, "Premature end of data", 0},
          TCase{3, "Premature end of data", 0}, TCase{4, "", 0}, TCase{5, "", 0}}) {
        SCOPED_TRACE(c.Cut);
        const Loaded loaded =
            Load(Cat({Screen(), FullFrame(), Bytes(loop.begin(), loop.end() - c.Cut)}));
        EXPECT_EQ(loaded.Error, c.Error);
        // The error cases leave nothing more to check.
        if (!c.Error.empty()) continue;
        // The cut extension follows the image, so it starts a second frame.
        ASSERT_EQ(loaded.Frames(), 2);
        auto* read = ExtensionOf<TGIFAppExtNSLoop>(loaded.Frame(1), 0);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->LoopCount, c.LoopCount);
    }
}

TEST(GIFReader, Errors) {
    const Bytes screen = Screen();
    struct TCase {
        const char* What;
        Bytes Data;
        std::string Error;
    };
    // The first case shows the signature is also looked for 4 bytes on, as in the RIFF case above.
    // For the last case, code size 2 and one 4-byte sub-block allow at most 4 × 2731 = 10924
    // pixels against the 4,000,000 wanted.
    const TCase cases[] = {
        {"no signature at the start or 4 bytes on", Cat({Text("PNG89a"), Bytes(20, 0)}),
         "Invalid GIF signature"},
        {"a signature ended by a zero byte", Cat({Bytes{'G', 'I', 0, '8', '9', 'a'}, Bytes(20, 0)}),
         "Invalid GIF signature"},
        {"a file shorter than the signature", Text("GIF89"), "Premature end of data"},
        {"a screen descriptor cut short", Text("GIF89a\x04\x00\x03"), "Premature end of data"},
        {"a global table cut short", Bytes(screen.begin(), screen.end() - 1),
         "Premature end of data"},
        {"an image descriptor cut short", Cat({Screen(), Bytes{0x2C, 0, 0, 0}}),
         "Premature end of data"},
        {"a local table cut short", Cat({Screen(), ImageDescriptor(0, 0, 4, 3, 0x81), Bytes{1, 2}}),
         "Premature end of data"},
        {"an extension label nothing is registered for",
         Cat({Screen(), Bytes{0x21, 0x02, 0}, FullFrame()}), "Unknown extension type"},
        {"a comment sub-block cut short", Cat({Screen(), Bytes{0x21, 0xFE, 5, 'a'}}),
         "Premature end of data"},
        {"an application identifier cut short", Cat({Screen(), Bytes{0x21, 0xFF, 11, 'N', 'E'}}),
         "Premature end of data"},
        {"no application identifier block", Cat({Screen(), Bytes{0x21, 0xFF}}),
         "Premature end of data"},
        {"a logical screen beyond the decoding limit", Header(65535, 65535, 2),
         "GIF picture of 65535 x 65535 pixels is too large to load"},
        // No LZW data gives more than 2731 pixels a byte.
        {"a large frame with far too little data",
         Cat({Header(2000, 2000, 4), ImageDescriptor(0, 0, 2000, 2000),
              Bytes{2, 4, 1, 2, 3, 4, 0}}),
         "Invalid GIF picture: the file is too short for a frame of 2000 x 2000 pixels"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Load(c.Data).Error, c.Error);
    }
}

TEST(GIFReader, WhatAFileMakesIsHeldAgainstTheDecodingLimitBeforeItIsMade) {
    // Room for a screen and one frame of 32 x 32 pixels and little else.
    const DecodeLimit limit(32 * 32 + 512 + 32 * 32 + 600);
    const Bytes frame = Image({0, 0, 32, 32, Bytes(32 * 32, 1), 0, false, 2});
    // One 32 x 32 frame on a 32 x 32 screen stays within the limit.
    EXPECT_EQ(Load(Cat({Header(32, 32, 4), frame, Trailer()})).Error, "");
    struct TCase {
        const char* What;
        Bytes Data;
        std::string Error;
    };
    // Frames of a comment each (a zero byte ends each), and one comment of many lines.
    Bytes manyComments = Header(32, 32, 4);
    for (int i = 0; i < 8; ++i)
        manyComments = Cat({manyComments, Comment({"x"}), Bytes{0}});
    Bytes manyLines = Cat({Header(32, 32, 4), Bytes{0x21, 0xFE}});
    for (int i = 0; i < 30; ++i)
        manyLines = Cat({manyLines, Bytes{1, 'x'}});
    // A 60 x 60 frame is 3600 pixels, over 3160 on its own, even on an 8 x 8 screen. Two 32 x 32
    // frames only fail together.
    const TCase cases[] = {
        {"a frame alone beyond the limit",
         Cat({Header(8, 8, 4), ImageDescriptor(0, 0, 60, 60), Bytes{2, 0}}),
         "GIF picture frame of 60 x 60 pixels is too large to load"},
        {"two frames only together", Cat({Header(32, 32, 4), frame, frame, Trailer()}),
         "GIF picture of 2 frames is too large to load"},
        {"many frames of no pixels", manyComments, "GIF picture of 3 frames is too large to load"},
        {"many lines of text", manyLines, "GIF picture of 1 frames is too large to load"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Load(c.Data).Error, c.Error);
    }
}

TEST(GIFReader, WhereTheStreamIsLeft) {
    const Bytes file = Cat({Screen(), FullFrame(), Trailer()});
    // The file sits 7 bytes into the stream with 3 bytes after it.
    const Loaded loaded = Load(file, 7, Bytes{1, 2, 3});
    ASSERT_EQ(loaded.Error, "");
    // A clean load leaves the stream just past the trailer, not at the stream's end.
    EXPECT_EQ(loaded.Position, 7 + static_cast<int64_t>(file.size()));

    const Loaded failed = Load(Cat({Screen(), Bytes{0x21, 0x02, 0}}), 7, Bytes{1, 2, 3});
    EXPECT_EQ(failed.Error, "Unknown extension type");
    // A failed load puts the stream back where loading began.
    EXPECT_EQ(failed.Position, 7);
    // What was read before the error stays.
    EXPECT_EQ(failed.Image->GetWidth(), 4);
    EXPECT_EQ(failed.Image->GetColorMap()->GetCount(), 4);
}

TEST(GIFReader, ALoadReplacesWhatTheDocumentHeld) {
    Loaded loaded = Load(Cat({Screen(), FullFrame(), FullFrame(), Trailer()}));
    ASSERT_EQ(loaded.Frames(), 2);
    const Bytes second =
        Cat({Header(2, 2, 0), Image({0, 0, 2, 2, Bytes{1, 0, 0, 1}, 2, false, 1})});
    TMemoryStream stream;
    stream.WriteBuffer(second.data(), static_cast<int64_t>(second.size()));
    stream.SetPosition(0);
    loaded.Image->LoadFromStream(stream);
    // The earlier two frames and the global table are gone, not merged with the new file.
    ASSERT_EQ(loaded.Frames(), 1);
    EXPECT_EQ(loaded.Image->GetWidth(), 2);
    EXPECT_EQ(loaded.Image->GetColorMap()->GetCount(), 0);
    EXPECT_EQ(loaded.Frame(0).LocalColorMap->GetCount(), 2);
}

TEST(GIFReader, PixelDataEdgeCases) {
    struct TCase {
        const char* What;
        Bytes Frame; // everything after the screen
        Bytes Expected;
        std::vector<std::string> Warnings;
    };
    const Bytes image = FullFrame();
    // The image data of FullFrame starts after the 10-byte descriptor with its code size.
    const Bytes descriptor(image.begin(), image.begin() + 10);
    const Bytes data(image.begin() + 10, image.end());
    const Bytes gce = GraphicControl(0x01, 0, 1);
    // The first case's warnings do not include the wrong-size or missing-trailer messages; each
    // case lists only the warnings it needs.
    const TCase cases[] = {
        // Two bytes of the first sub-block, its size byte saying more: they hold the first
        // four pixels (the last code ends with the last byte); the rest keep the
        // transparent index.
        {"data cut short, transparent",
         Cat({gce, descriptor, Bytes{data[0], 10, data[2], data[3]}}),
         Bytes{0, 1, 2, 3, 1, 1, 1, 1, 1, 1, 1, 1},
         {"Premature end of data"}},
        {"data cut short",
         Cat({descriptor, Bytes{data[0], 10, data[2], data[3]}}),
         Bytes{0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0},
         {"Premature end of data"}},
        {"no data at all", descriptor, Bytes(12, 0), {}},
        // No table fits codes of more than 12 bits: the data is passed over.
        {"a minimum code size of 12",
         Cat({gce, descriptor, Bytes{12, 2, 0xFF, 0xFF, 0}, Comment({"next"})}),
         Bytes(12, 1),
         {"Invalid LZW code size"}},
        {"an end code first",
         Cat({gce, descriptor, Bytes{2}, InSubBlocks(PackCodes({4, 5}, {3, 3})), Trailer()}),
         Bytes(12, 1),
         {}},
    };
    // Frames whose data is cut or passed over keep the fill value: 0, or transparent index 1 when
    // the graphic control extension comes first. With code size 2, code 4 is clear and code 5 is
    // end, so {4, 5} gives no pixels.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const Loaded loaded = Load(Cat({Screen(), c.Frame}));
        ASSERT_EQ(loaded.Error, "");
        ASSERT_GE(loaded.Frames(), 1);
        EXPECT_EQ(loaded.Frame(0).IndexData, c.Expected);
        for (const std::string& warning : c.Warnings)
            EXPECT_NE(std::find(loaded.Warnings.begin(), loaded.Warnings.end(), warning),
                      loaded.Warnings.end());
    }
}

TEST(GIFReader, InterlacedFramesAreStoredInDisplayOrder) {
    // Heights that are not multiples of 8, down to 1, leave some interlace passes short or empty.
    for (int height : {1, 2, 3, 5, 8, 9, 17, 33}) {
        SCOPED_TRACE(height);
        const Bytes pixels = Noise(5, height, 4, static_cast<uint32_t>(height));
        const Loaded loaded = Load(
            Cat({Header(5, height, 4), Image({0, 0, 5, height, pixels, 0, true, 2}), Trailer()}));
        ASSERT_EQ(loaded.Error, "");
        EXPECT_TRUE(loaded.Frame(0).GetInterlaced());
        // The reader must undo the pass order and store rows top to bottom.
        EXPECT_EQ(loaded.Frame(0).IndexData, pixels);
    }
}

// Data that goes on after the pixels, or ends early, does not take the blocks after it.
TEST(GIFReader, TheFrameAfterOddDataIsFound) {
    const Bytes descriptor = ImageDescriptor(0, 0, 2, 1);
    // With code size 2, 4 is clear and 5 is end. One list has extra codes after both pixels; the
    // other ends after one pixel and has codes after the end.
    const Bytes extra =
        Cat({descriptor, Bytes{2}, CodeStream(2).Codes({4, 1, 2, 3, 3, 3, 3, 5}).Data(1)});
    const Bytes early =
        Cat({descriptor, Bytes{2}, CodeStream(2).Codes({4, 1, 5, 2, 2, 2, 2}).Data(1)});
    for (const auto& [what, odd] : {std::pair{"more codes than pixels", extra},
                                    std::pair{"an end code before the last pixel", early}}) {
        SCOPED_TRACE(what);
        const Loaded loaded = Load(Cat({Header(2, 1, 4), odd, Comment({"next"}), Trailer()}));
        ASSERT_EQ(loaded.Error, "");
        EXPECT_TRUE(loaded.Warnings.empty());
        // The second frame holds the comment. It is found only if the reader skips to the data's
        // zero block.
        ASSERT_EQ(loaded.Frames(), 2);
        EXPECT_NE(ExtensionOf<TGIFCommentExtension>(loaded.Frame(1), 0), nullptr);
    }
}

namespace {

// Reports label 0x77, which no built-in class handles, so registration under it can be seen.
class TMarkedComment : public TGIFCommentExtension {
  public:
    using TGIFCommentExtension::TGIFCommentExtension;
    uint8_t GetExtensionType() const override { return 0x77; }
};

// A distinct subclass lets dynamic_cast tell the registered class from the default one.
class TMarkedApplication : public TGIFUnknownAppExtension {
  public:
    using TGIFUnknownAppExtension::TGIFUnknownAppExtension;
};

} // namespace

TEST(GIFReader, RegisteredClassesAreFoundAndTheLatestWins) {
    const Bytes marked = Cat({Screen(), Bytes{0x21, 0x77, 1, 'x', 0}, FullFrame(), Trailer()});
    const Bytes application =
        Cat({Screen(), Application(11, "VNTRLTST1.0", {Bytes{1}}), FullFrame(), Trailer()});
    // Before registering, label 0x77 is an error, and the unknown identifier falls back to
    // TGIFUnknownAppExtension.
    EXPECT_EQ(Load(marked).Error, "Unknown extension type");
    EXPECT_NE(ExtensionOf<TGIFUnknownAppExtension>(Load(application).Frame(0), 0), nullptr);

    TGIFExtension::RegisterExtension(0x77, ExtensionClass<TMarkedComment>());
    TGIFApplicationRec identifier;
    // Only 8 and 3 bytes are copied, with no terminator, matching the fixed fields.
    std::memcpy(identifier.Identifier, "VNTRLTST", 8);
    std::memcpy(identifier.Authentication, "1.0", 3);
    TGIFApplicationExtension::RegisterExtension(identifier, ExtensionClass<TMarkedApplication>());

    const Loaded withMarked = Load(marked);
    ASSERT_EQ(withMarked.Error, "");
    auto* comment = ExtensionOf<TMarkedComment>(withMarked.Frame(0), 0);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->Text, std::vector<std::string>{"x"});
    EXPECT_NE(ExtensionOf<TMarkedApplication>(Load(application).Frame(0), 0), nullptr);
}

TEST(GIFReader, FindExtensionKeepsThePosition) {
    const Bytes bytes = Cat({Loop(5), Comment({"a"})});
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Position 1 is just past the Loop block's 0x21 introducer, where the label is read from.
    stream.SetPosition(1);
    EXPECT_EQ(TGIFExtension::FindExtension(stream), ExtensionClass<TGIFAppExtNSLoop>());
    EXPECT_EQ(stream.GetPosition(), 1);
    // Adding 1 skips the comment's own introducer.
    stream.SetPosition(static_cast<int64_t>(Loop(5).size()) + 1);
    EXPECT_EQ(TGIFExtension::FindExtension(stream), ExtensionClass<TGIFCommentExtension>());
    stream.SetPosition(static_cast<int64_t>(bytes.size()));
    // At the end of the stream no class is found.
    EXPECT_EQ(TGIFExtension::FindExtension(stream), nullptr);
}

// A frame of up to a million pixels is read whatever its data, like any cut file.
TEST(GIFReader, AFrameOfAMillionPixelsNeedsNoData) {
    // The file has no image data and no trailer. All 1,000,000 indices read as 0.
    const Loaded loaded = Load(Cat({Header(1000, 1000, 4), ImageDescriptor(0, 0, 1000, 1000)}));
    ASSERT_EQ(loaded.Error, "");
    EXPECT_EQ(loaded.Frame(0).IndexData, Bytes(1000000, 0));
}
