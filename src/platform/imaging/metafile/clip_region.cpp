/*
 * Combines rectangle lists by turning them into cairo regions and reading the result back as a
 * list. CombinationBound predicts, without building anything, how many rectangles a combination
 * could need, by cutting both lists into bands at every top and bottom edge. RegionFrame uses that
 * bound before each step, so it can give up before a grid of strips grows past the caller's limit.
 * It shrinks the region by intersecting it with four shifted copies of itself, then subtracts what
 * is left from the original to get the frame.
 */
#include "platform/imaging/metafile/clip_region.h"

#include <algorithm>
#include <memory>

namespace {

// Lets unique_ptr release a cairo region on every way out, including an exception thrown while the
// result vector is allocated.
struct TRegionDeleter {
    void operator()(cairo_region_t* Region) const { cairo_region_destroy(Region); }
};
using TRegionHandle = std::unique_ptr<cairo_region_t, TRegionDeleter>;

// cairo takes the rectangles, which may overlap, and keeps them in its own banded form; the handle
// owns the region it returns.
TRegionHandle MakeRegion(const std::vector<cairo_rectangle_int_t>& Rects) {
    return TRegionHandle(
        cairo_region_create_rectangles(Rects.data(), static_cast<int>(Rects.size())));
}

} // namespace

std::vector<cairo_rectangle_int_t> CombineRegions(const std::vector<cairo_rectangle_int_t>& A,
                                                  const std::vector<cairo_rectangle_int_t>& B,
                                                  int Mode) {
    // Copy needs no region work: B comes back exactly as given, without cairo's normalising.
    if (Mode == RGN_COPY) return B;
    TRegionHandle a = MakeRegion(A), b = MakeRegion(B);
    switch (Mode) {
    case RGN_AND:
        cairo_region_intersect(a.get(), b.get());
        break;
    case RGN_OR:
        cairo_region_union(a.get(), b.get());
        break;
    case RGN_XOR:
        cairo_region_xor(a.get(), b.get());
        break;
    case RGN_DIFF:
        cairo_region_subtract(a.get(), b.get());
        break;
    // An unknown mode leaves A unchanged, but A is still read back in cairo's normalised form.
    default:
        break;
    }
    // Every operation above changes a in place, so the answer is always read from a, in cairo's
    // rectangle order.
    std::vector<cairo_rectangle_int_t> result(
        static_cast<size_t>(cairo_region_num_rectangles(a.get())));
    for (size_t i = 0; i < result.size(); ++i)
        cairo_region_get_rectangle(a.get(), static_cast<int>(i), &result[i]);
    return result;
}

size_t CombinationBound(const std::vector<cairo_rectangle_int_t>& A,
                        const std::vector<cairo_rectangle_int_t>& B) {
    // Each top and bottom y of both lists is collected; sorted and deduplicated, these values are
    // the band boundaries.
    std::vector<int> edges;
    edges.reserve(2 * (A.size() + B.size()));
    for (const auto* rects : {&A, &B})
        for (const cairo_rectangle_int_t& r : *rects) {
            edges.push_back(r.y);
            edges.push_back(r.y + r.height);
        }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // Each rectangle counts one for each band it crosses, from its top edge to its bottom edge.
    // For example, A = y 0..10 and B = y 5..15 give edges 0, 5, 10, 15; each crosses two bands, so
    // the bound is 4. A rectangle of zero height counts nothing.
    size_t bound = 0;
    for (const auto* rects : {&A, &B})
        for (const cairo_rectangle_int_t& r : *rects)
            bound +=
                static_cast<size_t>(std::lower_bound(edges.begin(), edges.end(), r.y + r.height) -
                                    std::lower_bound(edges.begin(), edges.end(), r.y));
    return bound;
}

std::optional<std::vector<cairo_rectangle_int_t>>
RegionFrame(const std::vector<cairo_rectangle_int_t>& Region, int Width, int Height, size_t Limit) {
    // The inside is what stays in the region when moved by the frame's size either way.
    std::vector<cairo_rectangle_int_t> inside = Region;
    // A pixel stays inside only if the pixels Width to its left and right, and Height above and
    // below it, are also in the region.
    const int shifts[4][2] = {{Width, 0}, {-Width, 0}, {0, Height}, {0, -Height}};
    for (const auto& shift : shifts) {
        std::vector<cairo_rectangle_int_t> moved = Region;
        for (cairo_rectangle_int_t& r : moved) {
            r.x += shift[0];
            r.y += shift[1];
        }
        // The bound is checked before each intersection, so an oversized result is never built; if
        // one step could be too big, the whole frame is given up.
        if (CombinationBound(inside, moved) > Limit) return std::nullopt;
        inside = CombineRegions(inside, moved, RGN_AND);
    }
    if (CombinationBound(Region, inside) > Limit) return std::nullopt;
    // The frame is the region minus its inside. For example, a 10 x 10 square with Width = Height
    // = 2 has inside x 2..8, y 2..8 (36 pixels), which leaves a ring of 64 pixels.
    return CombineRegions(Region, inside, RGN_DIFF);
}
