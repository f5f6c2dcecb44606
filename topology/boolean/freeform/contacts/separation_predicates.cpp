// Cheap proofs, asked after a face pair's intersection failed, that the two
// faces cannot meet: a plane with the faces on opposite sides, a face of
// revolution on one side of a plane, or a cylinder whose own trims exclude
// the only place the other face could reach. True only when proven within
// the tolerance.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "geometry/intersection/intersection_chart.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

// The trim box of a face when it is not empty.
std::optional<geometry::SurfaceParameterDomain> separationTrimBox(const FaceData& face) {
    std::optional<geometry::SurfaceParameterDomain> box = trimBox(face.trims);
    if (box && (box->u.lower > box->u.upper || box->v.lower > box->v.upper)) box.reset();
    return box;
}

// [low, high] of n . X - c over an enclosure's point intervals.
std::pair<double, double> separationOffsetRange(const geometry::SurfaceEnclosure& enclosure, const Vector3& n,
                                                double c) {
    const std::array<double, 3> normal{n.x(), n.y(), n.z()};
    double low = -c;
    double high = -c;
    for (std::size_t k = 0; k < 3; ++k) {
        const geometry::PatchInterval& x = enclosure.point[k];
        low += normal[k] >= 0.0 ? normal[k] * x.lo : normal[k] * x.hi;
        high += normal[k] >= 0.0 ? normal[k] * x.hi : normal[k] * x.lo;
    }
    return {low, high};
}

// [low, high] of n . dS/dv over an enclosure.
std::pair<double, double> separationSlopeRange(const geometry::SurfaceEnclosure& enclosure, const Vector3& n) {
    const std::array<double, 3> normal{n.x(), n.y(), n.z()};
    double low = 0.0;
    double high = 0.0;
    for (std::size_t k = 0; k < 3; ++k) {
        const geometry::PatchInterval& x = enclosure.derivativeV[k];
        low += normal[k] >= 0.0 ? normal[k] * x.lo : normal[k] * x.hi;
        high += normal[k] >= 0.0 ? normal[k] * x.hi : normal[k] * x.lo;
    }
    return {low, high};
}

Engine::PlaneSideRange separationSideRange(double low, double high) { return {0, low, high}; }

// The range of n . (P - o) over a spline's control points: the convex hull
// holds the surface when every weight is positive.
std::optional<std::pair<double, double>> separationControlExtent(const geometry::AnalyticSurface* surface,
                                                                 const geometry::PlanarSurface& plane) {
    if (surface == nullptr) return std::nullopt;
    const geometry::ControlNet* net = nullptr;
    if (const auto* spline = std::get_if<geometry::BSplineSurface>(&surface->value())) net = &spline->controlNet();
    if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface->value())) {
        for (const std::vector<double>& row : rational->weights())
            for (const double w : row)
                if (!(w > 0.0)) return std::nullopt;
        net = &rational->controlNet();
    }
    if (net == nullptr) return std::nullopt;
    const Vector3 n = plane.placement().axis().vector();
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    for (const std::vector<Point3>& row : *net) {
        for (const Point3& p : row) {
            const double d = dot(n, p - plane.placement().origin());
            low = std::min(low, d);
            high = std::max(high, d);
        }
    }
    if (!(low <= high)) return std::nullopt;
    return std::pair{low, high};
}

}  // namespace

Engine::PlaneSideRange Engine::planeSideRange(const geometry::PlanarSurface& plane, std::size_t face) const {
    const Vector3 n = plane.placement().axis().vector();
    const Point3& o = plane.placement().origin();
    auto d = [&](const Point3& x) { return dot(n, x - o); };
    const FaceData& data = faces.at(face);
    const geometry::AnalyticSurface* surface = faceSurface(face);
    if (surface != nullptr) {
        if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface->value())) {
            double vLow = data.window.v.lower;
            double vHigh = data.window.v.upper;
            if (const std::optional<geometry::SurfaceParameterDomain> box = separationTrimBox(data)) {
                vLow = std::max(vLow, box->v.lower);
                vHigh = std::min(vHigh, box->v.upper);
            }
            const Vector3 axis = cylinder->placement().axis().vector();
            const double g = d(cylinder->placement().origin() + axis * vLow);
            const double h = d(cylinder->placement().origin() + axis * vHigh);
            const double cosine = dot(n, axis);
            const double reach = cylinder->radius() * std::sqrt(std::max(0.0, 1.0 - cosine * cosine));
            return separationSideRange(std::min(g, h) - reach, std::max(g, h) + reach);
        }
        if (const auto* sphere = std::get_if<geometry::SphericalSurface>(&surface->value())) {
            const double centre = d(sphere->placement().origin());
            return separationSideRange(centre - sphere->radius(), centre + sphere->radius());
        }
        const auto* torus = std::get_if<geometry::ToroidalSurface>(&surface->value());
        if (torus != nullptr && !geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformRevolutionSides)) {
            const double cosine = dot(n, torus->placement().axis());
            const double m = std::sqrt(std::max(0.0, 1.0 - cosine * cosine));
            const double centre = d(torus->placement().origin());
            const double reach = m * torus->majorRadius() + torus->minorRadius();
            return separationSideRange(centre - reach, centre + reach);
        }
        const auto* planar = std::get_if<geometry::PlanarSurface>(&surface->value());
        if (planar != nullptr && geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformEmbeddedCrossings)) {
            const std::optional<geometry::SurfaceParameterDomain> box = separationTrimBox(data);
            if (!box) return {2, 0.0, 0.0};
            double low = std::numeric_limits<double>::infinity();
            double high = -std::numeric_limits<double>::infinity();
            for (const double u : {box->u.lower, box->u.upper}) {
                for (const double v : {box->v.lower, box->v.upper}) {
                    const double value = d(planar->point(u, v));
                    low = std::min(low, value);
                    high = std::max(high, value);
                }
            }
            return separationSideRange(low, high);
        }
    }
    const std::optional<geometry::BoundingBox3> box = faceBox(face);
    if (!box || box->isEmpty()) return {1, 0.0, 0.0};
    const Point3& lo = box->minimum();
    const Point3& hi = box->maximum();
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    for (int corner = 0; corner < 8; ++corner) {
        const double value =
            d(Point3((corner & 4) ? hi.x() : lo.x(), (corner & 2) ? hi.y() : lo.y(), (corner & 1) ? hi.z() : lo.z()));
        low = std::min(low, value);
        high = std::max(high, value);
    }
    return separationSideRange(low, high);
}

bool Engine::revolutionBesidePlane(std::size_t planeFace, std::size_t face) {
    const geometry::AnalyticSurface* surface = faceSurface(face);
    const geometry::PlanarSurface* plane = facePlane(planeFace);
    if (surface == nullptr || plane == nullptr || surface->kind() != geometry::SurfaceKind::revolution) return false;
    const std::optional<geometry::SurfaceParameterDomain> box = separationTrimBox(faces[face]);
    if (!box) return false;
    const geometry::SurfaceParameterDomain& domain = std::get<geometry::RevolutionSurface>(surface->value()).domain();
    const double f = std::max(box->u.lower, domain.u.lower);
    const double h = std::min(box->u.upper, domain.u.upper);
    const double l = std::max(box->v.lower, domain.v.lower);
    const double o = std::min(box->v.upper, domain.v.upper);
    if (!(f <= h) || !(o > l)) return false;
    constexpr int strips = 32;
    const double height = o - l;
    const double step = height * 0.03125;
    const Vector3 n = plane->placement().axis().vector();
    const double c = dot(n, plane->placement().origin() - Point3(0, 0, 0));
    auto stripRange = [&](int i) {
        return geometry::PatchInterval{l + i * step, i == strips - 1 ? o : l + (i + 1) * step};
    };
    auto enclose = [&](const geometry::PatchInterval& v) {
        return geometry::surfacePatchEnclosure(*surface, geometry::PatchRectangle{{f, h}, v});
    };
    for (const double side : {1.0, -1.0}) {
        std::array<bool, strips> marked{};
        for (const double end : {l, o}) {
            const auto [endLow, endHigh] = separationOffsetRange(enclose({end, end}), n, c);
            const double endBound = side > 0.0 ? endLow : endHigh;
            if (endBound * side < -tolerance) continue;
            const double direction = end == l ? 1.0 : -1.0;
            for (int k = 0; k < strips; ++k) {
                const int i = end == l ? k : strips - 1 - k;
                const auto [slopeLow, slopeHigh] = separationSlopeRange(enclose(stripRange(i)), n);
                const double sweep = direction * side > 0.0 ? slopeLow : -slopeHigh;
                if (sweep < -tolerance / height) break;
                marked[static_cast<std::size_t>(i)] = true;
            }
        }
        bool all = true;
        for (int i = 0; i < strips && all; ++i) {
            if (marked[static_cast<std::size_t>(i)]) continue;
            const auto [low, high] = separationOffsetRange(enclose(stripRange(i)), n, c);
            all = side > 0.0 ? low >= -tolerance : high <= tolerance;
        }
        if (all) return true;
    }
    return false;
}

bool Engine::faceBesidePlane(std::size_t planeFace, std::size_t face) {
    const geometry::PlanarSurface* plane = facePlane(planeFace);
    if (plane == nullptr) return false;
    const PlaneSideRange range = planeSideRange(*plane, face);
    if (range.status == 1)
        return geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformRevolutionSides) &&
               revolutionBesidePlane(planeFace, face);
    if (range.status == 0) return range.low >= -tolerance || range.high <= tolerance;
    return false;
}

bool Engine::planarSideSeparated(std::size_t a, std::size_t b) {
    throwIfStopped();
    if (faceBesidePlane(a, b) || faceBesidePlane(b, a)) return true;
    return geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformRevolutionSides) && torusCylinderApart(a, b);
}

bool Engine::planeSeparatesPair(std::size_t a, std::size_t b) {
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const geometry::PlanarSurface* plane = facePlane(i);
        if (plane == nullptr) continue;
        throwIfStopped();
        PlaneSideRange rangeA = planeSideRange(*plane, a);
        PlaneSideRange rangeB = planeSideRange(*plane, b);
        if (rangeA.status != 0)
            if (const auto extent = separationControlExtent(faceSurface(a), *plane))
                rangeA = {0, extent->first, extent->second};
        if (rangeB.status != 0)
            if (const auto extent = separationControlExtent(faceSurface(b), *plane))
                rangeB = {0, extent->first, extent->second};
        if (rangeA.status != 0 || rangeB.status != 0) continue;
        if ((rangeA.low >= -tolerance && rangeB.high <= tolerance) ||
            (rangeA.high <= tolerance && rangeB.low >= -tolerance))
            return true;
    }
    return false;
}

bool Engine::meetsOutsideOwnTrims(std::size_t a, std::size_t b) {
    struct HullPoint {
        double x;
        double y;
    };
    auto turn = [](const HullPoint& o, const HullPoint& p, const HullPoint& q) {
        return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
    };
    for (const auto& [c, o] : {std::pair{a, b}, std::pair{b, a}}) {
        const geometry::AnalyticSurface* surface = faceSurface(c);
        const auto* cylinder =
            surface != nullptr ? std::get_if<geometry::CylindricalSurface>(&surface->value()) : nullptr;
        if (cylinder == nullptr) continue;
        throwIfStopped();
        const std::optional<geometry::BoundingBox3> box = faceBox(o);
        if (!box || box->isEmpty()) continue;
        const geometry::AxisPlacement3& frame = cylinder->placement();
        const double r = cylinder->radius();
        const Point3 lo = box->minimum() - Vector3(tolerance, tolerance, tolerance);
        const Point3 hi = box->maximum() + Vector3(tolerance, tolerance, tolerance);
        std::vector<HullPoint> points;
        double hMin = std::numeric_limits<double>::infinity();
        double hMax = -std::numeric_limits<double>::infinity();
        for (int corner = 0; corner < 8; ++corner) {
            const Point3 x((corner & 4) ? hi.x() : lo.x(), (corner & 2) ? hi.y() : lo.y(),
                           (corner & 1) ? hi.z() : lo.z());
            const Vector3 d = x - frame.origin();
            points.push_back({dot(frame.xDirection(), d), dot(frame.yDirection(), d)});
            const double h = dot(frame.axis(), d);
            hMin = std::min(hMin, h);
            hMax = std::max(hMax, h);
        }
        std::sort(points.begin(), points.end(),
                  [](const HullPoint& p, const HullPoint& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
        std::vector<HullPoint> hull;
        for (int pass = 0; pass < 2; ++pass) {
            const std::size_t base = hull.size();
            for (std::size_t k = 0; k < points.size(); ++k) {
                const HullPoint& p = pass == 0 ? points[k] : points[points.size() - 1 - k];
                while (hull.size() >= base + 2 && turn(hull[hull.size() - 2], hull.back(), p) <= 0.0) hull.pop_back();
                hull.push_back(p);
            }
            hull.pop_back();
        }
        if (hull.size() < 3) continue;
        bool axisInside = true;
        std::vector<double> angles;
        HullPoint sum{0.0, 0.0};
        for (std::size_t k = 0; k < hull.size(); ++k) {
            const HullPoint& p = hull[k];
            const HullPoint& q = hull[(k + 1) % hull.size()];
            sum.x += p.x;
            sum.y += p.y;
            const double dx = q.x - p.x;
            const double dy = q.y - p.y;
            const double a0 = dx * dx + dy * dy;
            if (!(a0 > 0.0)) continue;
            if (turn(p, q, HullPoint{0.0, 0.0}) / std::sqrt(a0) < -tolerance) axisInside = false;
            const double a1 = 2.0 * (p.x * dx + p.y * dy);
            const double discriminant = a1 * a1 - 4.0 * a0 * (p.x * p.x + p.y * p.y - r * r);
            if (discriminant < 0.0) continue;
            for (const double sign : {1.0, -1.0}) {
                const double t = (sign * std::sqrt(discriminant) - a1) / (2.0 * a0);
                if (0.0 <= t && t <= 1.0) angles.push_back(std::atan2(p.y + t * dy, p.x + t * dx));
            }
        }
        if (axisInside) continue;
        if (angles.empty()) return true;
        const double c0 = std::atan2(sum.y, sum.x);
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -std::numeric_limits<double>::infinity();
        for (const double theta : angles) {
            const double delta = std::remainder(theta - c0, geometry::twoPi);
            lowest = std::min(lowest, delta);
            highest = std::max(highest, delta);
        }
        const geometry::ParameterDomain& u = faces[c].window.u;
        double mid = (lowest + highest) / 2.0 + c0;
        mid += geometry::twoPi * std::ceil((u.lower - mid) / geometry::twoPi);
        const double half = (highest - lowest) / 2.0 - 4.0 * tolerance / r;
        const double a0 = mid - half;
        const double a1 = mid + half;
        if (a1 <= a0) continue;
        const double h0 = hMin + 5.0 * tolerance;
        const double h1 = hMax - 5.0 * tolerance;
        if (h1 <= h0) continue;
        if (u.upper <= a0 && a1 <= u.lower + geometry::twoPi) return true;
        if (a0 < u.lower || u.upper < a1) continue;
        bool overlaps = false;
        for (const geometry::NativeTrimLoop& loop : faces[c].trims.loops) {
            for (const geometry::NativeTrimOccurrence& occurrence : loop.occurrences) {
                const geometry::SurfaceParameterDomain bounds =
                    geometry::parameterBounds(occurrence.curve, {occurrence.lower, occurrence.upper});
                if (bounds.u.lower < a1 && a0 < bounds.u.upper && bounds.v.lower < h1 && h0 < bounds.v.upper)
                    overlaps = true;
            }
        }
        if (overlaps) continue;
        const geometry::ParameterPoint2 centre(safeMidpoint(a0, a1), safeMidpoint(h0, h1));
        if (classifyFacePoint(c, centre).location == geometry::TrimLocation::outside) return true;
    }
    return false;
}

}  // namespace morvi::topology::freeform_detail
