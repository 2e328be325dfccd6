/*
 * Tests for Pack and OptimizeColorMap, which merge the colour tables of all frames into one global
 * table sorted by use. AddCountedFrame builds one-row frames in which each table entry appears a
 * chosen number of times, so every colour's total use is known in advance. Each test usually
 * snapshots what every frame shows with Shown, runs the optimizer, and then checks the new global
 * table, each frame's indices and the snapshot. When a table is too small for all colours, the
 * tests check that pixels whose colour was dropped move to the nearest kept colour by Distance.
 * See-through pixels are expected to move to a black entry at the end of the table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "bitmap_fixtures.h"
#include "gif/color_map_optimizer.h"
#include "gif/gif_image.h"

using namespace giftest;

namespace {

// Count distinct colours, colour i used i + 1 times (so the order by use is the reverse
// of the order made), spread over frames of at most 256 colours each.
struct ManyColors {
    std::vector<RGB> colors;
    // uses[i] is the pixel count of colors[i], so the last colour is the most used.
    std::vector<int> uses;
};

// Gives a distinct colour for every i from 0 to 511. Two values of i share i / 2 only as 2k and 2k
// + 1, and their red channels differ by 37. For example, i = 3 gives {111, 47, 1}, because 303 %
// 256 = 47.
RGB NthColor(int i) {
    return RGB{static_cast<uint8_t>(i * 37 % 256), static_cast<uint8_t>(i * 101 % 256),
               static_cast<uint8_t>(i / 2)};
}

// A frame whose pixels use Table[i] Uses[i] times, in table order.
TGIFSubImage* AddCountedFrame(TGIFImage& image, const std::vector<RGB>& table,
                              const std::vector<int>& uses) {
    // Each index is repeated uses[i] times, in table order, in a single row. For example, a table
    // of two entries with uses {2, 1} gives pixels {0, 0, 1} and a width of 3.
    std::vector<uint8_t> pixels;
    for (size_t i = 0; i < table.size(); ++i)
        pixels.insert(pixels.end(), static_cast<size_t>(uses[i]), static_cast<uint8_t>(i));
    return AddIndexedFrame(image, static_cast<int>(pixels.size()), 1, table, pixels);
}

// Sum of absolute channel differences. {255, 0, 0} against {128, 0, 0} gives 127, and no pair can
// exceed 765.
int Distance(const RGB& a, const RGB& b) {
    return std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B);
}

// Every frame's colours, as the frames show them.
std::vector<std::vector<RGB>> Shown(TGIFImage& image) {
    std::vector<std::vector<RGB>> shown;
    for (int i = 0; i < image.Frames->GetCount(); ++i)
        shown.push_back(FrameColors(*image.Frames->GetImage(i)));
    return shown;
}

// A table flagged as sorted, plus an empty local table on every frame, means every frame now reads
// its colours from the one global table.
void ExpectOneSortedGlobalTable(TGIFImage& image) {
    EXPECT_TRUE(image.GetColorMap()->SortedByUsage);
    for (int i = 0; i < image.Frames->GetCount(); ++i)
        EXPECT_EQ(image.Frames->GetImage(i)->LocalColorMap->GetCount(), 0) << "frame " << i;
}

} // namespace

TEST(Pack, ReleasesTheBitmapsAndMovesTheFirstTableToTheGlobalOne) {
    TGIFImage image;
    image.Add(*IndexedBitmap(pf8bit, 2, 1, {{1, 2, 3}, {4, 5, 6}}, {1, 0}));
    ASSERT_NE(image.Frames->GetImage(0)->CachedBitmap, nullptr);
    // With a single frame, Pack releases the cached bitmap and moves that frame's table to the
    // global one, but leaves the index data as it was.
    image.Pack();
    const TGIFSubImage& first = *image.Frames->GetImage(0);
    EXPECT_EQ(first.CachedBitmap, nullptr);
    EXPECT_EQ(first.LocalColorMap->GetCount(), 0);
    EXPECT_EQ(TableColors(*image.GetColorMap()), (std::vector<RGB>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(first.IndexData, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(FrameColors(first), (std::vector<RGB>{{4, 5, 6}, {1, 2, 3}}));

    image.Add(*IndexedBitmap(pf8bit, 2, 1, {{7, 7, 7}}, {0, 0}));
    // The second frame keeps its own one-entry table, and the global table stays at the two
    // entries it got from the first Pack.
    image.Pack();
    EXPECT_EQ(image.Frames->GetImage(1)->CachedBitmap, nullptr);
    EXPECT_EQ(image.Frames->GetImage(1)->LocalColorMap->GetCount(), 1)
        << "only a lone first frame gives its table away";
    EXPECT_EQ(image.GetColorMap()->GetCount(), 2);
}

TEST(OptimizeColorMap, EqualColoursOfTwoFramesBecomeOneSortedByTheirCombinedUse) {
    std::vector<RGB> table;
    std::vector<int> uses, reversed;
    for (int i = 0; i < 200; ++i) {
        table.push_back(NthColor(i));
        uses.push_back(i + 1);
        reversed.push_back(200 - i);
    }
    TGIFImage image;
    // Pack runs between the two frames, so the first frame's table becomes the global one and the
    // second frame stays with a local table.
    AddCountedFrame(image, table, uses);
    image.Pack();
    AddCountedFrame(image, table, reversed);
    // Every colour is used 201 times in all but the first, which gets one more.
    image.Frames->GetImage(1)->IndexData.back() = 0;
    const auto before = Shown(image);
    image.OptimizeColorMap();
    EXPECT_EQ(Shown(image), before);
    ExpectOneSortedGlobalTable(image);
    ASSERT_EQ(image.GetColorMap()->GetCount(), 200);
    EXPECT_EQ(TableColors(*image.GetColorMap())[0], table[0]) << "the most used colour first";
}

TEST(OptimizeColorMap, TheMostUsedColoursStayAndTheOthersGoToTheNearest) {
    // 300 colours over two frames; the 44 least used have to go.
    ManyColors all;
    for (int i = 0; i < 300; ++i) {
        all.colors.push_back(NthColor(i));
        all.uses.push_back(i + 1);
    }
    // The same run is made twice: once without transparency and once with an extra see-through
    // colour in the second frame.
    for (bool transparent : {false, true}) {
        TGIFImage image;
        AddCountedFrame(image, std::vector<RGB>(all.colors.begin(), all.colors.begin() + 150),
                        std::vector<int>(all.uses.begin(), all.uses.begin() + 150));
        // Frame 0 holds colours 0 to 149 and frame 1 holds colours 150 to 299, with 300 distinct
        // colours in all.
        image.Pack();
        std::vector<RGB> table(all.colors.begin() + 150, all.colors.end());
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 150; ++i)
            pixels.insert(pixels.end(), static_cast<size_t>(all.uses[static_cast<size_t>(150 + i)]),
                          static_cast<uint8_t>(i));
        if (transparent) {
            // One see-through pixel of a colour of its own.
            table.push_back(RGB{1, 2, 3});
            pixels.push_back(150);
        }
        TGIFSubImage* second =
            AddIndexedFrame(image, static_cast<int>(pixels.size()), 1, table, pixels);
        // Index 150 becomes the transparent index. Its colour is then meant to take no slot of its
        // own and to share the black entry.
        if (transparent) AddControl(*second, 150);
        const auto before = Shown(image);
        image.OptimizeColorMap();
        ExpectOneSortedGlobalTable(image);

        table = TableColors(*image.GetColorMap());
        // With a see-through pixel, slot 255 goes to black, so only 255 used colours fit instead
        // of 256.
        const size_t kept = transparent ? 255 : 256;
        ASSERT_EQ(table.size(), 256u) << transparent;
        for (size_t j = 0; j < kept; ++j)
            EXPECT_EQ(table[j], all.colors[299 - j]) << "entry " << j << " in order of use";
        const auto after = Shown(image);
        for (size_t f = 0; f < after.size(); ++f)
            for (size_t p = 0; p < after[f].size(); ++p) {
                // The appended see-through pixel has no colour to be near, so it is skipped.
                if (transparent && f == 1 && p + 1 == after[f].size()) continue;
                const RGB& wanted = before[f][p];
                // 1000 is more than the largest possible Distance of 765, so it stands in for
                // "none found yet".
                int nearest = 1000;
                for (size_t j = 0; j < kept; ++j)
                    nearest = std::min(nearest, Distance(table[j], wanted));
                // Only the distance is compared, so a tie between equally near kept colours passes
                // either way.
                ASSERT_EQ(Distance(after[f][p], wanted), nearest)
                    << "frame " << f << " pixel " << p;
            }
        if (transparent) {
            EXPECT_EQ(table[255], (RGB{0, 0, 0})) << "the see-through entry is black";
            EXPECT_EQ(second->IndexData.back(), 255);
            EXPECT_EQ(second->ControlExtension->GetTransparentColorIndex(), 255);
            EXPECT_TRUE(second->HasTransparency);
        }
    }
}

// A colour that did not make the table goes to the kept colour with the smallest sum of
// absolute channel differences: dropped red goes to dark red, not to the green whose
// signed differences cancel out; of equally near colours the more used one wins.
TEST(OptimizeColorMap, NearestMeansTheSumOfAbsoluteDifferences) {
    struct Case {
        RGB dropped;
        RGB expected;
    } cases[] = {
        {{255, 0, 0}, {128, 0, 0}},
        {{0, 0, 200}, {0, 0, 100}}, // 100 from blue and from (0, 50, 250): blue is more used
        {{0, 200, 0}, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        std::vector<RGB> kept = {{0, 255, 0}, {0, 0, 100}, {128, 0, 0}, {0, 50, 250}};
        std::vector<RGB> table = kept;
        // The four kept colours outrank the 252 fillers, which are used 10 times each. Together
        // they fill all 256 slots of the first frame's table, which Pack makes global.
        std::vector<int> uses = {1000, 900, 800, 700};
        // Fillers span red 100 to 199, green 0 to 2 and blue 200 to 249. Filler 0, {100, 0, 200},
        // is also 100 away from {0, 0, 200}, and it loses that tie by use as well.
        for (int i = 0; i < 252; ++i) {
            table.push_back(RGB{static_cast<uint8_t>(100 + i % 100), static_cast<uint8_t>(i / 100),
                                static_cast<uint8_t>(200 + i % 50)});
            uses.push_back(10);
        }
        TGIFImage image;
        AddCountedFrame(image, table, uses);
        image.Pack();
        // Adding two colours makes 258, so two must go: the dropped colour with 1 use and one
        // filler with 10. {7, 7, 7} stays, because its 11 uses beat the fillers.
        TGIFSubImage* second = AddCountedFrame(image, {c.dropped, {7, 7, 7}}, {1, 11});
        image.OptimizeColorMap();
        const std::vector<RGB> colors = FrameColors(*second);
        EXPECT_EQ(colors[0], c.expected)
            << int(c.dropped.R) << "," << int(c.dropped.G) << "," << int(c.dropped.B);
    }
}

TEST(OptimizeColorMap, ATransparentIndexNoPixelHoldsIsDropped) {
    TGIFImage image;
    TGIFSubImage* frame =
        AddIndexedFrame(image, 3, 1, {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}}, {0, 1, 0});
    // Index 2 is made transparent, but no pixel uses it.
    TGIFGraphicControlExtension* control = AddControl(*frame, 2);
    control->SetDisposal(dmPrevious);
    // With no pixel on the transparent index, the flag is cleared, the index is reset to 0 and no
    // black entry is added. The unused colour is also removed.
    image.OptimizeColorMap();
    EXPECT_FALSE(frame->HasTransparency);
    EXPECT_FALSE(control->GetTransparent());
    EXPECT_EQ(control->GetTransparentColorIndex(), 0);
    EXPECT_EQ(control->GetDisposal(), dmPrevious) << "the disposal stays";
    EXPECT_EQ(TableColors(*image.GetColorMap()), (std::vector<RGB>{{10, 0, 0}, {0, 10, 0}}))
        << "no black entry, and the unused colour is gone";
    EXPECT_EQ(frame->IndexData, (std::vector<uint8_t>{0, 1, 0}));
}

TEST(OptimizeColorMap, SeeThroughPixelsOfEveryFramePointAtTheBlackEntry) {
    TGIFImage image;
    // Frame a's index 0 ({9, 9, 9}) is see-through. Its two pixels of that colour count toward the
    // black entry, not toward {9, 9, 9}.
    TGIFSubImage* a = AddIndexedFrame(image, 4, 1, {{9, 9, 9}, {200, 0, 0}}, {0, 1, 1, 0});
    AddControl(*a, 0);
    image.Pack();
    // Frame b's index 1 ({5, 5, 5}) is see-through, which leaves {5, 5, 5} with no visible use at
    // all.
    TGIFSubImage* b = AddIndexedFrame(image, 4, 1, {{200, 0, 0}, {5, 5, 5}}, {1, 0, 0, 0});
    AddControl(*b, 1);
    TGIFSubImage* c = AddIndexedFrame(image, 4, 1, {{9, 9, 9}}, {0, 0, 0, 0});
    image.OptimizeColorMap();
    // Uses: {200, 0, 0} gets 2 from a and 3 from b, which makes 5. {9, 9, 9} gets 4, all from c.
    // Black comes last, as index 2.
    EXPECT_EQ(TableColors(*image.GetColorMap()),
              (std::vector<RGB>{{200, 0, 0}, {9, 9, 9}, {0, 0, 0}}));
    EXPECT_EQ(a->IndexData, (std::vector<uint8_t>{2, 0, 0, 2}));
    EXPECT_EQ(b->IndexData, (std::vector<uint8_t>{2, 0, 0, 0}));
    EXPECT_EQ(c->IndexData, (std::vector<uint8_t>{1, 1, 1, 1}));
    EXPECT_EQ(a->ControlExtension->GetTransparentColorIndex(), 2);
    EXPECT_EQ(b->ControlExtension->GetTransparentColorIndex(), 2);
}

TEST(OptimizeColorMap, PixelsPastTheirTableAreWarnedOfAndTakeTheFirstColour) {
    TGIFImage image;
    WarningCatcher warnings;
    warnings.Attach(image);
    // Indices 5 and 200 lie past the two-entry table. They are expected to produce one warning and
    // to show colour 0.
    TGIFSubImage* frame = AddIndexedFrame(image, 4, 1, {{1, 1, 1}, {2, 2, 2}}, {1, 5, 200, 1});
    image.OptimizeColorMap();
    EXPECT_EQ(FrameColors(*frame), (std::vector<RGB>{{2, 2, 2}, {1, 1, 1}, {1, 1, 1}, {2, 2, 2}}));
    EXPECT_EQ(warnings.Texts, std::vector<std::string>{"Color not in color table"});

    // With 0 the transparent index, the pixels set to 0 are see-through: its colour is not
    // kept for them.
    TGIFImage transparent;
    TGIFSubImage* seeThrough =
        AddIndexedFrame(transparent, 4, 1, {{1, 1, 1}, {2, 2, 2}}, {1, 5, 200, 1});
    AddControl(*seeThrough, 0);
    transparent.OptimizeColorMap();
    EXPECT_EQ(TableColors(*transparent.GetColorMap()), (std::vector<RGB>{{2, 2, 2}, {0, 0, 0}}));
    EXPECT_EQ(seeThrough->IndexData, (std::vector<uint8_t>{0, 1, 1, 0}));
    EXPECT_TRUE(seeThrough->HasTransparency);
    EXPECT_EQ(seeThrough->ControlExtension->GetTransparentColorIndex(), 1);
}

TEST(OptimizeColorMap, EmptyFramesAndEmptyDocuments) {
    TGIFImage none;
    // A document with no frames leaves the global table empty.
    none.OptimizeColorMap();
    EXPECT_EQ(none.GetColorMap()->GetCount(), 0);

    TGIFImage image;
    TBitmap empty;
    image.Add(empty);
    // Only index 1 is used, so {3, 3, 3} is removed and the pixels move to the new index 0. The
    // empty frame before this one contributes nothing.
    TGIFSubImage* frame = AddIndexedFrame(image, 2, 1, {{3, 3, 3}, {4, 4, 4}}, {1, 1});
    image.OptimizeColorMap();
    EXPECT_EQ(TableColors(*image.GetColorMap()), (std::vector<RGB>{{4, 4, 4}}));
    EXPECT_EQ(frame->IndexData, (std::vector<uint8_t>{0, 0}));
}

TEST(OptimizeColorMap, FramesCountedAgainstTheGlobalTableKeepTheirColours) {
    // What the GIF compile does: the first frame's table becomes the global one by Pack.
    TGIFImage image;
    image.ColorReduction = rmQuantize;
    std::vector<std::vector<RGB>> pictures;
    // Each frame shifts red by f * 8. Red otherwise moves in steps of 32, so the three frames
    // share no colour and give 192 distinct ones.
    for (int f = 0; f < 3; ++f) {
        std::vector<RGB> pixels;
        for (int i = 0; i < 64; ++i)
            pixels.push_back(RGB{static_cast<uint8_t>((i % 8) * 32 + f * 8),
                                 static_cast<uint8_t>((i / 8) * 32), 128});
        pictures.push_back(pixels);
        image.Add(*Bitmap24(8, 8, pixels));
        // Pack runs after every Add, so the first frame's reduced table is the global one when the
        // later frames are added.
        image.Pack();
    }
    image.OptimizeColorMap();
    ExpectOneSortedGlobalTable(image);
    EXPECT_EQ(Shown(image), pictures);
    EXPECT_EQ(image.GetColorMap()->GetCount(), 3 * 64) << "the unused entries are gone";
}
