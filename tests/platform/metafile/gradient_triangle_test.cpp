/*
 * Checks that CutTriangle clips a shaded triangle to a box and leaves a polygon with the expected
 * number of corners. Each corner must lie in the box and carry the colour that the uncut
 * triangle's linear shading gives at that point. ShadeAt computes that colour from the original
 * vertices, so a corner moved or recoloured by the cut fails the check.
 */
#include "platform/imaging/metafile/gradient_triangle.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The colour linear shading across Triangle gives at (X, Y).
std::array<double, 3> ShadeAt(const TGradientVertex (&T)[3], double X, double Y) {
    // d is twice the triangle's signed area. a and b are the barycentric weights of T[0] and T[1],
    // and c is the weight left for T[2], so at T[0] itself a = 1, b = 0 and c = 0.
    const double d = (T[1].Y - T[2].Y) * (T[0].X - T[2].X) + (T[2].X - T[1].X) * (T[0].Y - T[2].Y);
    const double a = ((T[1].Y - T[2].Y) * (X - T[2].X) + (T[2].X - T[1].X) * (Y - T[2].Y)) / d;
    const double b = ((T[2].Y - T[0].Y) * (X - T[2].X) + (T[0].X - T[2].X) * (Y - T[2].Y)) / d;
    const double c = 1 - a - b;
    return {a * T[0].Red + b * T[1].Red + c * T[2].Red,
            a * T[0].Green + b * T[1].Green + c * T[2].Green,
            a * T[0].Blue + b * T[1].Blue + c * T[2].Blue};
}

} // namespace

TEST(CutTriangle, KeepsThePartInTheBoxWithTheShadingItHasThere) {
    const TRectD box{0, 0, 100, 100};
    struct Case {
        const char* name;
        TGradientVertex triangle[3];
        size_t corners; // of the polygon left
    };
    // In "across a corner" the part of the box under the line x + y = 100 is kept, which is the
    // triangle (0,0), (100,0), (0,100) with 3 corners. In "touching it in one point" only
    // (100,100) is shared with the box, and nothing is left.
    const Case cases[] = {
        {"inside", {{10, 10, 1, 0, 0}, {90, 10, 0, 1, 0}, {50, 90, 0, 0, 1}}, 3},
        {"one corner millions of pixels away",
         {{0, 0, 1, 0, 0}, {100, 0, 0, 1, 0}, {50, 5e6, 0, 0, 1}},
         4},
        {"covering the box",
         {{-1e9, -1e9, 1, 0, 0}, {3e9, -1e9, 0, 1, 0}, {-1e9, 3e9, 0, 0, 1}},
         4},
        {"across a corner", {{-50, 150, 1, 0, 0}, {150, -50, 0, 1, 0}, {-50, -50, 0, 0, 1}}, 3},
        {"through two sides", {{-20, 40, 1, 0, 0}, {120, 40, 0, 1, 0}, {50, -1e7, 0, 0, 1}}, 4},
        {"beside the box", {{200, 0, 1, 0, 0}, {300, 0, 0, 1, 0}, {250, 100, 0, 0, 1}}, 0},
        {"touching it in one point",
         {{100, 100, 1, 0, 0}, {200, 100, 0, 1, 0}, {100, 200, 0, 0, 1}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TGradientVertex> polygon = CutTriangle(c.triangle, box);
        // ASSERT ends the whole test at the first case with the wrong corner count, so the later
        // cases are not run.
        ASSERT_EQ(polygon.size(), c.corners);
        for (const TGradientVertex& v : polygon) {
            EXPECT_GE(v.X, box.Left);
            EXPECT_LE(v.X, box.Right);
            EXPECT_GE(v.Y, box.Top);
            EXPECT_LE(v.Y, box.Bottom);
            // Far vertices at 1e9 leave little room within 1e-6, so the corners' colours must come
            // from exact cut points.
            const std::array<double, 3> shade = ShadeAt(c.triangle, v.X, v.Y);
            EXPECT_NEAR(v.Red, shade[0], 1e-6) << v.X << "," << v.Y;
            EXPECT_NEAR(v.Green, shade[1], 1e-6) << v.X << "," << v.Y;
            EXPECT_NEAR(v.Blue, shade[2], 1e-6) << v.X << "," << v.Y;
        }
    }
}
