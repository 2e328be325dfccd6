#include "platform/imaging/metafile/clip_region.h"

#include <memory>

namespace {

struct TRegionDeleter {
    void operator()(cairo_region_t* Region) const { cairo_region_destroy(Region); }
};
using TRegionHandle = std::unique_ptr<cairo_region_t, TRegionDeleter>;

TRegionHandle MakeRegion(const std::vector<cairo_rectangle_int_t>& Rects) {
    return TRegionHandle(
        cairo_region_create_rectangles(Rects.data(), static_cast<int>(Rects.size())));
}

} // namespace

std::vector<cairo_rectangle_int_t> CombineRegions(const std::vector<cairo_rectangle_int_t>& A,
                                                  const std::vector<cairo_rectangle_int_t>& B,
                                                  int Mode) {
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
    default:
        break;
    }
    std::vector<cairo_rectangle_int_t> result(
        static_cast<size_t>(cairo_region_num_rectangles(a.get())));
    for (size_t i = 0; i < result.size(); ++i)
        cairo_region_get_rectangle(a.get(), static_cast<int>(i), &result[i]);
    return result;
}
