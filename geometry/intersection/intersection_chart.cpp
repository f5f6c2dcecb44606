#include "geometry/intersection/intersection_chart.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "geometry/enclosures/surface_enclosure.h"
#include "geometry/interval/patch_trig.h"
#include "geometry/primitives/bounding_box3.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

bool isClosedInterval(const PatchInterval& x) {
    return std::isfinite(x.lo) && std::isfinite(x.hi) && x.lo <= x.hi && std::isfinite(x.hi - x.lo);
}

void throwNonFiniteCoordinates() { throw std::invalid_argument("Geometry coordinates must be finite"); }

BoundingBox3 boxOf(const PatchInterval (&point)[3]) {
    for (const PatchInterval& c : point) {
        if (!std::isfinite(c.lo) || !std::isfinite(c.hi)) throwNonFiniteCoordinates();
    }
    BoundingBox3 box;
    box.include(Point3(point[0].lo, point[1].lo, point[2].lo));
    box.include(Point3(point[0].hi, point[1].hi, point[2].hi));
    return box;
}

}  // namespace

SurfaceIntersectionChart::SurfaceIntersectionChart(SurfaceIntersectionChart&& other) noexcept
    : certified(other.certified),
      graphAxis(other.graphAxis),
      box(other.box),
      reason(std::move(other.reason)),
      excluded(other.excluded) {
    other.reason.clear();
}

SurfaceIntersectionChart& SurfaceIntersectionChart::operator=(SurfaceIntersectionChart&& other) noexcept {
    if (this == &other) return *this;
    certified = other.certified;
    graphAxis = other.graphAxis;
    box = other.box;
    reason = std::move(other.reason);
    other.reason.clear();
    excluded = other.excluded;
    return *this;
}

ParameterBox parameterBoxOf(const PatchRectangle& r1, const PatchRectangle& r2) { return {r1.u, r1.v, r2.u, r2.v}; }

void requireClosedRectangle(const PatchRectangle& r) {
    if (!isClosedInterval(r.u) || !isClosedInterval(r.v)) {
        throw std::invalid_argument("Invalid closed surface rectangle");
    }
}

void requirePatchRange(const PatchRectangle& r) {
    SurfaceParameterDomain{{r.u.lo, r.u.hi}, {r.v.lo, r.v.hi}}.validate();
    if (!std::isfinite(r.u.hi - r.u.lo) || !std::isfinite(r.v.hi - r.v.lo)) {
        throw std::invalid_argument("Patch parameter range overflow");
    }
}

SurfaceEnclosure surfacePatchEnclosure(const AnalyticSurface& surface, const PatchRectangle& r) {
    requireClosedRectangle(r);
    return surfaceEnclosure(surface, r, true);
}

BoundingBox3 surfaceBounds(const AnalyticSurface& surface, const PatchRectangle& r) {
    requireClosedRectangle(r);
    return boxOf(surfaceEnclosure(surface, r, false).point);
}

BoundingBox3 chartSpaceBounds(const AnalyticSurface& surface1, const AnalyticSurface& surface2,
                              const SurfaceIntersectionChart& chart) {
    const PatchRectangle r1 = chart.rectangle1();
    const PatchRectangle r2 = chart.rectangle2();
    requireClosedRectangle(r1);
    requireClosedRectangle(r2);
    const SurfaceEnclosure a = surfaceEnclosure(surface1, r1, false);
    const SurfaceEnclosure b = surfaceEnclosure(surface2, r2, false);
    PatchInterval common[3];
    for (int i = 0; i < 3; ++i) {
        common[i] = clampTo(a.point[i], b.point[i]);
        if (common[i].hi < common[i].lo) throw std::invalid_argument("Intersection chart has disjoint surface bounds");
    }
    return boxOf(common);
}

bool boundingBoxesDisjoint(const BoundingBox3& a, const BoundingBox3& b) {
    const Point3& aMin = a.minimum();
    const Point3& aMax = a.maximum();
    const Point3& bMin = b.minimum();
    const Point3& bMax = b.maximum();
    return aMin.x() > bMax.x() || bMin.x() > aMax.x() || aMin.y() > bMax.y() || bMin.y() > aMax.y() ||
           aMin.z() > bMax.z() || bMin.z() > aMax.z();
}

PatchInterval trigonometricInterval(const PatchInterval& angles, bool cosine) {
    if (!std::isfinite(angles.lo) || !std::isfinite(angles.hi) || angles.lo > angles.hi) {
        throw std::invalid_argument("Invalid trigonometric interval");
    }
    const PatchCosSin cs = angleCosSin(angles);
    return cosine ? cs.cos : cs.sin;
}

PatchInterval intervalDot(const IntervalVector3& a, const IntervalVector3& b) {
    return (a[1] * b[1] + a[0] * b[0]) + a[2] * b[2];
}

IntervalVector3 intervalCross(const IntervalVector3& a, const IntervalVector3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

PatchInterval intervalSquare(const PatchInterval& x) {
    const double lo2 = x.lo * x.lo;
    const double hi2 = x.hi * x.hi;
    if (!std::isfinite(lo2) || !std::isfinite(hi2)) topology::throwPatchProductOverflow();
    if (x.lo <= 0.0 && x.hi >= 0.0) return {0.0, topology::nextAbove(std::max(lo2, hi2))};
    return {topology::nextBelow(std::min(lo2, hi2)), topology::nextAbove(std::max(lo2, hi2))};
}

}  // namespace morvi::geometry
