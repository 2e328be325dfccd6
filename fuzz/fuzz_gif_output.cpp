// Random small bitmaps (sizes, pixel formats, colour tables, transparency, reduction
// settings) go through the GIF output: Add, Pack, OptimizeColorMap and SaveToStream. The
// file is then taken apart by a walker that shares no code with the writer, and every
// pixel is checked against what the frames held before the colour tables were merged.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif_file_walker.h"
#include "platform/graphics/bitmap.h"

namespace {

// Takes values from the input; past its end every value is 0.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Returns 0 to limit - 1. A limit of 1 or less returns 0 without using a byte.
    int Below(int limit) { return limit <= 1 ? 0 : Byte() % limit; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// abort rather than a return value, so the fuzzer records the input as a crash.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "GIF output check failed: %s\n", what.c_str());
    std::abort();
}

void Check(bool condition, const std::string& what) {
    if (!condition) Fail(what);
}

constexpr TPixelFormat Formats[] = {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit};
// rmQuantize appears three times, so Below(8) chooses it for 3 inputs in 8.
constexpr TColorReduction Reductions[] = {rmQuantize, rmQuantize,  rmQuantize,   rmNone,
                                          rmNetscape, rmGrayScale, rmMonochrome, rmWindows20};

std::unique_ptr<TBitmap> MakeBitmap(Input& in) {
    const TPixelFormat format = Formats[in.Below(7)];
    const int width = 1 + in.Below(20);
    const int height = 1 + in.Below(20);
    TDIBImage image;
    image.Allocate(width, height, format);
    // Indexed formats get 0 up to 2^bits table entries. Zero entries can give a frame with no
    // table, which Observe marks as uncolored.
    if (IsIndexedFormat(format)) {
        const int most = 1 << BitsPerPixel(format);
        const int colors = in.Below(most + 1);
        for (int i = 0; i < colors; ++i) {
            TRGBQuad entry;
            entry.rgbRed = in.Byte();
            entry.rgbGreen = in.Byte();
            entry.rgbBlue = in.Byte();
            image.ColorTable.push_back(entry);
        }
    }
    // Few distinct bytes, so that colours repeat as in a real picture.
    const int palette = 1 + in.Below(6);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < palette; ++i)
        bytes.push_back(in.Byte());
    // Every byte of Bits, padding included, is one of those few values.
    for (uint8_t& b : image.Bits)
        b = bytes[static_cast<size_t>(in.Below(palette))];
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetDIB(std::move(image));
    // One bitmap in eight is marked transparent.
    bitmap->Transparent = in.Below(8) == 0;
    return bitmap;
}

// seeThrough runs parallel to colors, one flag per pixel. An empty frame has neither and is not
// expected in the file.
struct Expected {
    std::vector<TGIFColor> colors; // what each pixel shows before the tables are merged
    std::vector<bool> seeThrough;
    bool empty = false;
    bool uncolored = false; // no colour table at all: its pixels show nothing in particular
};

// Packs red, green and blue into 24 bits, so that colours can be counted in a std::set.
uint32_t Key(const TGIFColor& c) {
    return static_cast<uint32_t>(c.Red) | static_cast<uint32_t>(c.Green) << 8 |
           static_cast<uint32_t>(c.Blue) << 16;
}

// The sum of the channel differences. It is 765 at most, so the start of 1000 in the nearest
// search is above any distance.
int Distance(const TGIFColor& a, const TGIFColor& b) {
    return std::abs(a.Red - b.Red) + std::abs(a.Green - b.Green) + std::abs(a.Blue - b.Blue);
}

Expected Observe(TGIFSubImage& frame) {
    Expected expected;
    expected.empty = frame.GetEmpty();
    if (expected.empty) return expected;
    const TGIFColorMap& map = *frame.GetActiveColorMap();
    expected.uncolored = map.GetCount() == 0;
    if (expected.uncolored) {
        // Nothing counts such a frame: its pixels and its transparency stay as they are.
        expected.colors.resize(frame.IndexData.size());
        expected.seeThrough.resize(frame.IndexData.size());
        return expected;
    }
    // see is -1 without transparency. A byte index is never negative, so no pixel can match it.
    const int see = frame.HasTransparency && frame.ControlExtension != nullptr
                        ? frame.ControlExtension->GetTransparentColorIndex()
                        : -1;
    for (uint8_t index : frame.IndexData) {
        // A pixel past its table is shown as the table's first colour.
        const int shown = index < map.GetCount() || index == see ? index : 0;
        expected.seeThrough.push_back(shown == see);
        expected.colors.push_back(shown < map.GetCount() ? map.Entries[static_cast<size_t>(shown)]
                                                         : TGIFColor{});
    }
    return expected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    Input in(Data, Size);
    TGIFImage image;
    image.ColorReduction = Reductions[in.Below(8)];
    // Half the time the dither mode is 0, otherwise any of 0 to 6.
    image.DitherMode = static_cast<TDitherMode>(in.Below(2) == 0 ? 0 : in.Below(7));
    // Reduction bits run from 3 to 8, and the frames from 1 to 4.
    image.SetReductionBits(3 + in.Below(6));
    const int frames = 1 + in.Below(4);
    std::vector<Expected> expected;
    for (int f = 0; f < frames; ++f) {
        const std::unique_ptr<TBitmap> bitmap = MakeBitmap(in);
        int index;
        try {
            // Only rmNone may raise, and only with the overflow message. The bitmap is then
            // skipped and no Expected is pushed for it.
            index = image.Add(*bitmap);
        } catch (const GIFException& e) {
            Check(image.ColorReduction == rmNone && e.Message == "Color table overflow",
                  "Add raised " + e.Message);
            continue;
        }
        TGIFSubImage& frame = *image.Frames->GetImage(index);
        Check(frame.Width() == bitmap->Width() && frame.Height() == bitmap->Height(), "frame size");
        Check(frame.GetActiveColorMap()->GetCount() <= 256, "table size");
        const int transparency = in.Below(4);
        // 0 adds no transparency. 1 takes the top-left pixel's index, 2 the bottom-left one's, and
        // 3 an input byte that may lie past the table. This happens only when the frame has no
        // control extension yet.
        if (transparency > 0 && !frame.GetEmpty() && frame.ControlExtension == nullptr) {
            auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
            control->SetTransparent(true);
            control->SetTransparentColorIndex(transparency == 1 ? frame.GetPixel(0, 0)
                                              : transparency == 2
                                                  ? frame.GetPixel(0, frame.Height() - 1)
                                                  : in.Byte());
            control->SetDisposal(static_cast<TDisposalMethod>(in.Below(4)));
            control->SetDelay(in.Byte());
            frame.ExtensionList->Add(std::move(control));
        }
        // Observed before Pack and OptimizeColorMap, so the expectation reflects the frame's own
        // table.
        expected.push_back(Observe(frame));
        image.Pack();
        Check(frame.CachedBitmap == nullptr, "Pack keeps a bitmap");
    }

    // After this every frame must rely on the global table alone, which must not exceed 256
    // entries.
    image.OptimizeColorMap();
    const TGIFColorMap& global = *image.GetColorMap();
    const int finalCount = global.GetCount();
    Check(finalCount <= 256, "global table too large");
    for (int i = 0; i < image.Frames->GetCount(); ++i)
        Check(image.Frames->GetImage(i)->LocalColorMap->GetCount() == 0, "a local table stays");

    TMemoryStream stream;
    try {
        image.SaveToStream(stream);
    } catch (const GIFException& e) {
        // A frame without any colour table has indices that no table covers.
        const bool uncolored = std::any_of(expected.begin(), expected.end(),
                                           [](const Expected& e) { return e.uncolored; });
        // Two failures are accepted: nothing to write, or a frame without a table whose indices no
        // table covers.
        Check((image.Frames->GetCount() == 0 && e.Message == "Unsupported GIF version") ||
                  (uncolored && e.Message == "Color not in color table"),
              "SaveToStream raised " + e.Message);
        return 0;
    }
    const uint8_t* bytes = stream.Memory();
    const giftest::WalkedGIF gif =
        giftest::WalkGIF(giftest::Bytes(bytes, bytes + stream.GetSize()));
    Check(gif.Error.empty(), "file: " + gif.Error);
    bool extensions = false;
    size_t nonEmpty = 0;
    for (int i = 0; i < image.Frames->GetCount(); ++i) {
        extensions = extensions || image.Frames->GetImage(i)->ExtensionList->GetCount() > 0;
        if (!expected[static_cast<size_t>(i)].empty) ++nonEmpty;
    }
    // The file must say 89a exactly when some frame has an extension, and 87a otherwise.
    Check(gif.Version == (extensions ? "89a" : "87a"), "version");
    // Empty frames must not be written.
    Check(gif.Frames.size() == nonEmpty, "frame count");
    Check(finalCount == 0 || gif.GlobalSorted(), "sort flag");

    // The colours kept and the see-through entry, if any.
    int slot = -1;
    // distinct collects the colours of opaque pixels in frames that have a table, which is what
    // the global table has to cover.
    std::set<uint32_t> distinct;
    for (const Expected& e : expected)
        for (size_t p = 0; p < e.colors.size(); ++p)
            if (!e.seeThrough[p] && !e.uncolored) distinct.insert(Key(e.colors[p]));
    bool anySeeThrough = false;
    for (const Expected& e : expected)
        anySeeThrough = anySeeThrough || std::count(e.seeThrough.begin(), e.seeThrough.end(), true);
    // When any pixel is see-through, the last global entry is the transparent slot, and it must be
    // black.
    if (anySeeThrough) {
        slot = finalCount - 1;
        const TGIFColor& black = global.Entries[static_cast<size_t>(slot)];
        Check(black.Red == 0 && black.Green == 0 && black.Blue == 0, "the slot is not black");
    }
    const int kept = slot >= 0 ? slot : finalCount;
    // The kept colours equal the distinct count, capped at 255 with a slot and at 256 without. For
    // example, 300 colours and one see-through pixel give 255 kept, slot 255 and 256 entries in
    // all.
    Check(static_cast<size_t>(kept) == std::min<size_t>(distinct.size(), slot >= 0 ? 255 : 256),
          "kept colours");

    std::vector<int64_t> uses(256, 0);
    size_t walked = 0;
    for (size_t f = 0; f < expected.size(); ++f) {
        const Expected& e = expected[f];
        if (e.empty) continue;
        const giftest::WalkedFrame& frame = gif.Frames[walked++];
        // A packed byte of 0 means the frame has no local table and is not interlaced.
        Check(frame.Packed == 0, "local table or interlace");
        Check(frame.Pixels.size() == e.colors.size(), "frame pixels");
        if (e.uncolored) continue;
        // Any transparent frame must point at the shared slot.
        if (frame.HasControl && frame.Transparent())
            Check(frame.TransparentIndex == slot, "transparent index");
        for (size_t p = 0; p < e.colors.size(); ++p) {
            const int index = frame.Pixels[p];
            ++uses[static_cast<size_t>(index)];
            if (e.seeThrough[p]) {
                Check(index == slot && frame.Transparent(), "a see-through pixel");
                continue;
            }
            // Opaque pixels must lie below the slot and show a colour at the least distance of all
            // kept ones. Distances are compared rather than indices, so a tie between two entries
            // passes.
            Check(index < kept, "a pixel past the kept colours");
            const TGIFColor& shown = global.Entries[static_cast<size_t>(index)];
            int nearest = 1000;
            for (int j = 0; j < kept; ++j)
                nearest = std::min(nearest,
                                   Distance(global.Entries[static_cast<size_t>(j)], e.colors[p]));
            Check(Distance(shown, e.colors[p]) == nearest, "not the nearest kept colour");
        }
    }
    // Frames without a table leave the loop before counting, so only coloured frames' pixels can
    // satisfy this check.
    for (int j = 0; j < kept; ++j)
        Check(uses[static_cast<size_t>(j)] > 0, "a kept colour no pixel uses");
    // The order by use is checked only when every distinct colour was kept, so no merge has
    // changed the counts. For example, uses of 50, 30, 30, 2 pass.
    if (distinct.size() <= static_cast<size_t>(kept))
        for (int j = 1; j < kept; ++j)
            Check(uses[static_cast<size_t>(j - 1)] >= uses[static_cast<size_t>(j)],
                  "the table is not sorted by use");
    return 0;
}
