#include "platform/imaging/metafile/gradient_triangle.h"

#include <cmath>

namespace {

TGradientVertex Between(const TGradientVertex& P, const TGradientVertex& Q, double T) {
    auto mix = [T](double A, double B) { return A + (B - A) * T; };
    return {mix(P.X, Q.X), mix(P.Y, Q.Y), mix(P.Red, Q.Red), mix(P.Green, Q.Green),
            mix(P.Blue, Q.Blue)};
}

// The part of Polygon on one side of the line where coordinate Axis (&TGradientVertex::X or
// ::Y) is Limit: below it when Below, else above. Corners made on the line lie on it exactly.
std::vector<TGradientVertex> Keep(const std::vector<TGradientVertex>& Polygon,
                                  double TGradientVertex::*Axis, double Limit, bool Below) {
    const auto inside = [&](const TGradientVertex& V) {
        return Below ? Limit - V.*Axis : V.*Axis - Limit;
    };
    std::vector<TGradientVertex> kept;
    for (size_t i = 0; i < Polygon.size(); ++i) {
        const TGradientVertex& p = Polygon[i];
        const TGradientVertex& q = Polygon[(i + 1) % Polygon.size()];
        const double dp = inside(p), dq = inside(q);
        if (dp >= 0) kept.push_back(p);
        if ((dp >= 0) != (dq >= 0)) {
            kept.push_back(Between(p, q, dp / (dp - dq)));
            kept.back().*Axis = Limit;
        }
    }
    return kept;
}

// Twice the area of Polygon.
double DoubleArea(const std::vector<TGradientVertex>& Polygon) {
    double sum = 0;
    for (size_t i = 0; i < Polygon.size(); ++i) {
        const TGradientVertex& p = Polygon[i];
        const TGradientVertex& q = Polygon[(i + 1) % Polygon.size()];
        sum += p.X * q.Y - q.X * p.Y;
    }
    return std::abs(sum);
}

} // namespace

std::vector<TGradientVertex> CutTriangle(const TGradientVertex (&Corners)[3], const TRectD& Box) {
    std::vector<TGradientVertex> polygon(Corners, Corners + 3);
    polygon = Keep(polygon, &TGradientVertex::X, Box.Left, false);
    polygon = Keep(polygon, &TGradientVertex::X, Box.Right, true);
    polygon = Keep(polygon, &TGradientVertex::Y, Box.Top, false);
    polygon = Keep(polygon, &TGradientVertex::Y, Box.Bottom, true);
    // A cut through a corner or along a side repeats corners; a polygon left with no area
    // (the triangle only touches the box) is none.
    std::vector<TGradientVertex> corners;
    for (const TGradientVertex& v : polygon)
        if (corners.empty() || v.X != corners.back().X || v.Y != corners.back().Y)
            corners.push_back(v);
    while (corners.size() > 1 && corners.back().X == corners.front().X &&
           corners.back().Y == corners.front().Y)
        corners.pop_back();
    if (corners.size() < 3 || DoubleArea(corners) == 0) corners.clear();
    return corners;
}
