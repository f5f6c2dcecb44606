#pragma once

// The shared vocabulary of the certified intersection: parameter boxes of a
// surface pair, the chart record, rectangle checks, enclosure wrappers and the
// interval vector operations.

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "geometry/enclosures/patch_enclosure_types.h"

namespace morvi::geometry {

class AnalyticSurface;
class BoundingBox3;

// Four intervals ordered u1, v1, u2, v2; a graph axis indexes them.
using ParameterBox = std::array<PatchInterval, 4>;

using IntervalVector3 = std::array<PatchInterval, 3>;

struct SurfaceIntersectionChart {
    // For every value of the graph-axis parameter in its interval the box holds
    // exactly one common point of the two surfaces.
    bool certified = false;
    std::uint32_t graphAxis = 0;
    ParameterBox box{PatchInterval{0.0, 1.0}, PatchInterval{0.0, 1.0}, PatchInterval{0.0, 1.0},
                     PatchInterval{0.0, 1.0}};
    std::string reason;
    // The box was proved to hold no common point at all.
    bool excluded = false;

    SurfaceIntersectionChart() = default;
    SurfaceIntersectionChart(const SurfaceIntersectionChart&) = default;
    SurfaceIntersectionChart& operator=(const SurfaceIntersectionChart&) = default;
    // A moved-from chart keeps its fields but never its reason.
    SurfaceIntersectionChart(SurfaceIntersectionChart&& other) noexcept;
    SurfaceIntersectionChart& operator=(SurfaceIntersectionChart&& other) noexcept;

    PatchRectangle rectangle1() const { return {box[0], box[1]}; }
    PatchRectangle rectangle2() const { return {box[2], box[3]}; }
};

ParameterBox parameterBoxOf(const PatchRectangle& rectangle1, const PatchRectangle& rectangle2);

// std::invalid_argument "Invalid closed surface rectangle" unless both ranges
// are finite, ordered and of finite width.
void requireClosedRectangle(const PatchRectangle& rectangle);

// Each range finite and strictly increasing ("Curve parameter domain must be
// finite and increasing"), and of finite width ("Patch parameter range overflow").
void requirePatchRange(const PatchRectangle& rectangle);

// Point and derivative enclosure of a checked rectangle.
SurfaceEnclosure surfacePatchEnclosure(const AnalyticSurface& surface, const PatchRectangle& rectangle);

BoundingBox3 surfaceBounds(const AnalyticSurface& surface, const PatchRectangle& rectangle);

// The box in space where the chart's piece of intersection must lie: the
// intersection of the bounds of both patches; std::invalid_argument "Intersection
// chart has disjoint surface bounds" when they are apart on some axis.
BoundingBox3 chartSpaceBounds(const AnalyticSurface& surface1, const AnalyticSurface& surface2,
                              const SurfaceIntersectionChart& chart);

// Strictly separated on at least one axis; std::logic_error for an empty box.
bool boundingBoxesDisjoint(const BoundingBox3& a, const BoundingBox3& b);

// Cosine (or sine) enclosure of a finite ordered angle interval;
// std::invalid_argument "Invalid trigonometric interval" otherwise.
PatchInterval trigonometricInterval(const PatchInterval& angles, bool cosine);

PatchInterval intervalDot(const IntervalVector3& a, const IntervalVector3& b);
IntervalVector3 intervalCross(const IntervalVector3& a, const IntervalVector3& b);
PatchInterval intervalSquare(const PatchInterval& x);

// Midpoint of two doubles without overflow.
inline double intervalMidpoint(const PatchInterval& x) {
    constexpr double kHalfMax = std::numeric_limits<double>::max() / 2;
    constexpr double kTwiceMinNormal = 2 * std::numeric_limits<double>::min();
    const double a = x.lo;
    const double b = x.hi;
    if (std::fabs(a) <= kHalfMax && std::fabs(b) <= kHalfMax) return (a + b) / 2;
    if (std::fabs(a) < kTwiceMinNormal) return a + b / 2;
    if (std::fabs(b) < kTwiceMinNormal) return a / 2 + b;
    return a / 2 + b / 2;
}

}  // namespace morvi::geometry
