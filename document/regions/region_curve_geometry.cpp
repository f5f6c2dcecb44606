#include "document/regions/region_curve_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <variant>

#include "geometry/primitives/point_in_polygon.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;
using geometry::ParameterVector2;

constexpr double kRegionGoldenRatio = 0.6180339887498949;
constexpr int kClosestPointIterations = 80;
constexpr int kGapIterations = 72;
constexpr int kContactGrid = 96;
constexpr double kTangentStep = 1e-6;
constexpr double kOverlapProbe = 0.01;

double reducedRegionParameter(double s) noexcept {
    if (s > 1.0) s -= 1.0;
    return std::clamp(s, 0.0, 1.0);
}

struct RegionGoldenOutcome {
    double lo = 0.0;
    double hi = 0.0;
    double best = 0.0;  // the better of the two final interior points
    double bestValue = 0.0;
};

// Minimises f over [lo, hi], keeping one interior value per iteration.
template <class Function>
RegionGoldenOutcome regionGoldenSearch(Function&& f, double lo, double hi, int iterations) {
    double x1 = hi - kRegionGoldenRatio * (hi - lo);
    double x2 = lo + kRegionGoldenRatio * (hi - lo);
    double f1 = f(x1);
    double f2 = f(x2);
    for (int i = 0; i < iterations; ++i) {
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - kRegionGoldenRatio * (hi - lo);
            f1 = f(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + kRegionGoldenRatio * (hi - lo);
            f2 = f(x2);
        }
    }
    if (f2 < f1) return {lo, hi, x2, f2};
    return {lo, hi, x1, f1};
}

std::size_t closestPointSampleCount(const SketchRegionCurve& curve) {
    const auto* spline = std::get_if<SketchSplineEntity>(curve.entity);
    if (spline == nullptr) return 128;
    return std::clamp<std::size_t>(16 * spline->controls.size(), 128, 2048);
}

// The 8-point Gauss-Legendre rule on [-1, 1].
constexpr std::array<double, 8> kRegionGaussNodes{-0.9602898564975363, -0.7966664774136267, -0.525532409916329,
                                                  -0.1834346424956498, 0.1834346424956498,  0.525532409916329,
                                                  0.7966664774136267,  0.9602898564975363};
constexpr std::array<double, 8> kRegionGaussWeights{0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                                    0.362683783378362,  0.362683783378362,  0.3137066458778873,
                                                    0.2223810344533745, 0.1012285362903763};

// Twice the signed area term of [a, b], both within [0, 1].
double twiceAreaTermWithinTurn(const SketchRegionCurve& curve, double a, double b) {
    if (curve.line) {
        const ParameterPoint2 pa = curvePointAt(curve, a);
        const ParameterPoint2 pb = curvePointAt(curve, b);
        return pa.u * pb.v - pa.v * pb.u;
    }
    constexpr int kSubintervals = 16;
    double sum = 0.0;
    for (int k = 0; k < kSubintervals; ++k) {
        const double lo = std::lerp(a, b, static_cast<double>(k) / kSubintervals);
        const double hi = std::lerp(a, b, static_cast<double>(k + 1) / kSubintervals);
        const double middle = 0.5 * (lo + hi);
        const double half = 0.5 * (hi - lo);
        for (std::size_t j = 0; j < kRegionGaussNodes.size(); ++j) {
            const double s = middle + half * kRegionGaussNodes[j];
            const ParameterPoint2 p = curvePointAt(curve, s);
            const ParameterVector2 d = curveTangent(curve, s);
            sum += kRegionGaussWeights[j] * half * (p.u * d.v - p.v * d.u);
        }
    }
    return sum;
}

// A circle or an arc as its whole circle; other kinds have none.
struct RoundCurve {
    ParameterPoint2 centre;
    double radius;
};

std::optional<RoundCurve> roundCurveOf(const SketchRegionCurve& curve) {
    if (const auto* circle = std::get_if<SketchCircleEntity>(curve.entity))
        return RoundCurve{circle->centre, circle->radius};
    if (const auto* arc = std::get_if<SketchArcEntity>(curve.entity)) return RoundCurve{arc->centre, arc->radius};
    return std::nullopt;
}

// How far the centre lies from the segment: nearest and farthest.
std::pair<double, double> segmentReach(const ParameterPoint2& centre, const SketchLineEntity& line) {
    const double du = line.end.u - line.start.u;
    const double dv = line.end.v - line.start.v;
    const double length2 = du * du + dv * dv;
    double t = 0.0;
    if (length2 > 0.0)
        t = std::clamp(((centre.u - line.start.u) * du + (centre.v - line.start.v) * dv) / length2, 0.0, 1.0);
    const double nearest = std::hypot(line.start.u + t * du - centre.u, line.start.v + t * dv - centre.v);
    const double farthest = std::max(regionPointDistance(centre, line.start), regionPointDistance(centre, line.end));
    return {nearest, farthest};
}

// A lower bound of the distance between the two whole curves (arcs taken as
// their circles) where one is cheap: circles and arcs among themselves and
// with lines. The contact search can only report places closer than the
// tolerance, so curves provably farther apart have none, whatever the
// search would have sampled.
std::optional<double> separationLowerBound(const SketchRegionCurve& a, const SketchRegionCurve& b) {
    const std::optional<RoundCurve> roundA = roundCurveOf(a);
    const std::optional<RoundCurve> roundB = roundCurveOf(b);
    if (roundA && roundB) {
        const double d = regionPointDistance(roundA->centre, roundB->centre);
        const double outside = d - (roundA->radius + roundB->radius);
        const double inside = std::fabs(roundA->radius - roundB->radius) - d;
        return std::max({outside, inside, 0.0});
    }
    const RoundCurve* round = roundA ? &*roundA : (roundB ? &*roundB : nullptr);
    const SketchRegionCurve& other = roundA ? b : a;
    if (round == nullptr || !other.line) return std::nullopt;
    const auto [nearest, farthest] = segmentReach(round->centre, std::get<SketchLineEntity>(*other.entity));
    return std::max({nearest - round->radius, round->radius - farthest, 0.0});
}

}  // namespace

double regionPointDistance(const ParameterPoint2& a, const ParameterPoint2& b) noexcept {
    const double du = a.u - b.u;
    const double dv = a.v - b.v;
    return std::sqrt(du * du + dv * dv);
}

SketchRegionCurve makeSketchRegionCurve(const SketchEntity& entity, double tolerance) {
    SketchRegionCurve curve;
    curve.entity = &entity;
    curve.id = sketchEntityId(entity);
    const SketchParameterRange domain = sketchEntityDomain(entity);
    curve.domainStart = domain.start;
    curve.domainEnd = domain.end;
    curve.line = std::holds_alternative<SketchLineEntity>(entity);
    curve.closed = regionPointDistance(curvePointAt(curve, 0.0), curvePointAt(curve, 1.0)) <= tolerance;
    return curve;
}

double normalizedCurveParameter(const SketchRegionCurve& curve, double t) noexcept {
    const double span = curve.domainEnd - curve.domainStart;
    if (span == 0.0) return 0.0;
    return (t - curve.domainStart) / span;
}

double entityParameterAt(const SketchRegionCurve& curve, double s) noexcept {
    return std::lerp(curve.domainStart, curve.domainEnd, reducedRegionParameter(s));
}

ParameterPoint2 curvePointAt(const SketchRegionCurve& curve, double s) {
    return sketchEntityPoint(*curve.entity, entityParameterAt(curve, s));
}

ParameterVector2 curveTangent(const SketchRegionCurve& curve, double s) {
    s = reducedRegionParameter(s);
    const double a = std::max(0.0, s - kTangentStep);
    const double b = std::min(1.0, s + kTangentStep);
    const ParameterPoint2 pa = curvePointAt(curve, a);
    const ParameterPoint2 pb = curvePointAt(curve, b);
    const ParameterVector2 tangent{(pb.u - pa.u) / (b - a), (pb.v - pa.v) / (b - a)};
    if (!std::isfinite(tangent.u) || !std::isfinite(tangent.v))
        geometry::detail::throwInvalidArgument("Parameter-space point must be finite");
    return tangent;
}

RegionCurveBox regionCurveBox(const SketchRegionCurve& curve) {
    const auto around = [](const ParameterPoint2& centre, double radius) {
        const ParameterPoint2 low(centre.u - radius, centre.v - radius);
        const ParameterPoint2 high(centre.u + radius, centre.v + radius);
        return RegionCurveBox{low.u, low.v, high.u, high.v};
    };
    const auto ofPoints = [](const std::vector<ParameterPoint2>& points) {
        RegionCurveBox box{points.front().u, points.front().v, points.front().u, points.front().v};
        for (const ParameterPoint2& p : points) {
            box.minX = std::min(box.minX, p.u);
            box.minY = std::min(box.minY, p.v);
            box.maxX = std::max(box.maxX, p.u);
            box.maxY = std::max(box.maxY, p.v);
        }
        return box;
    };
    switch (curve.entity->index()) {
        case 0: {
            const auto& line = std::get<SketchLineEntity>(*curve.entity);
            return ofPoints({line.start, line.end});
        }
        case 1: {
            const auto& circle = std::get<SketchCircleEntity>(*curve.entity);
            return around(circle.centre, circle.radius);
        }
        case 3: {
            const auto& arc = std::get<SketchArcEntity>(*curve.entity);
            return around(arc.centre, arc.radius);
        }
        case 4: {
            const auto& ellipse = std::get<SketchEllipseEntity>(*curve.entity);
            return around(ellipse.centre, std::max(ellipse.majorRadius, ellipse.minorRadius));
        }
        case 5: {
            const auto& spline = std::get<SketchSplineEntity>(*curve.entity);
            if (spline.controls.empty()) break;
            return ofPoints(spline.controls);
        }
        default:
            break;
    }
    const ParameterPoint2 at = curvePointAt(curve, 0.0);
    return {at.u, at.v, at.u, at.v};
}

CurveParameterDistance closestCurvePoint(const SketchRegionCurve& curve, const ParameterPoint2& point) {
    if (curve.line) {
        const auto& line = std::get<SketchLineEntity>(*curve.entity);
        const double du = line.end.u - line.start.u;
        const double dv = line.end.v - line.start.v;
        if (!std::isfinite(du) || !std::isfinite(dv))
            geometry::detail::throwInvalidArgument("Parameter-space point must be finite");
        const double lengthSquared = du * du + dv * dv;
        double s = 0.0;
        if (lengthSquared > 0.0)
            s = std::clamp(((point.u - line.start.u) * du + (point.v - line.start.v) * dv) / lengthSquared, 0.0, 1.0);
        return {s, regionPointDistance(curvePointAt(curve, s), point)};
    }
    const std::size_t n = closestPointSampleCount(curve);
    const auto distanceAt = [&](double s) { return regionPointDistance(curvePointAt(curve, s), point); };
    std::vector<double> distances(n + 1);
    for (std::size_t i = 0; i <= n; ++i) distances[i] = distanceAt(static_cast<double>(i) / static_cast<double>(n));
    CurveParameterDistance best{0.0, distances[0]};
    const auto consider = [&best](double s, double distance) {
        if (distance < best.distance) best = {s, distance};
    };
    const auto searched = [&](double s) {
        const double distance = distanceAt(s);
        consider(s, distance);
        return distance;
    };
    for (std::size_t i = 0; i <= n; ++i) {
        if (i > 0 && !(distances[i] <= distances[i - 1])) continue;
        if (i < n && !(distances[i] <= distances[i + 1])) continue;
        const double lo = std::max(0.0, (static_cast<double>(i) - 1.0) / static_cast<double>(n));
        const double hi = std::min(1.0, (static_cast<double>(i) + 1.0) / static_cast<double>(n));
        const RegionGoldenOutcome outcome = regionGoldenSearch(searched, lo, hi, kClosestPointIterations);
        searched(outcome.lo);
        searched(outcome.hi);
        searched(0.5 * (outcome.lo + outcome.hi));
        consider(static_cast<double>(i) / static_cast<double>(n), distances[i]);
    }
    return best;
}

CurveParameterDistance curveGapAt(const SketchRegionCurve& a, double s, const SketchRegionCurve& b,
                                  double intervalStart, double intervalEnd) {
    const ParameterPoint2 fixed = curvePointAt(a, s);
    const RegionGoldenOutcome outcome =
        regionGoldenSearch([&](double t) { return regionPointDistance(curvePointAt(b, t), fixed); }, intervalStart,
                           intervalEnd, kGapIterations);
    return {outcome.best, outcome.bestValue};
}

std::vector<CurveContact> findCurveContacts(const SketchRegionCurve& a, const SketchRegionCurve& b, double tolerance) {
    std::vector<CurveContact> contacts;
    if (a.line && b.line) return contacts;
    // The margin covers rounding in the bound, relative to the coordinates.
    const RegionCurveBox boxA = regionCurveBox(a);
    const RegionCurveBox boxB = regionCurveBox(b);
    const double scale =
        std::max({std::fabs(boxA.minX), std::fabs(boxA.maxX), std::fabs(boxA.minY), std::fabs(boxA.maxY),
                  std::fabs(boxB.minX), std::fabs(boxB.maxX), std::fabs(boxB.minY), std::fabs(boxB.maxY)});
    const std::optional<double> apart = separationLowerBound(a, b);
    if (apart && *apart > tolerance + 1e-12 * scale) return contacts;
    constexpr int g = kContactGrid;
    std::vector<ParameterPoint2> sa;
    std::vector<ParameterPoint2> sb;
    sa.reserve(g + 1);
    sb.reserve(g + 1);
    for (int i = 0; i <= g; ++i) {
        sa.push_back(curvePointAt(a, static_cast<double>(i) / g));
        sb.push_back(curvePointAt(b, static_cast<double>(i) / g));
    }
    double step = 0.0;
    for (int i = 0; i < g; ++i)
        step = std::max({step, regionPointDistance(sa[i], sa[i + 1]), regionPointDistance(sb[i], sb[i + 1])});
    std::vector<double> grid(static_cast<std::size_t>((g + 1) * (g + 1)));
    const auto at = [&grid](int c, int i) -> double& { return grid[static_cast<std::size_t>(c * (g + 1) + i)]; };
    for (int c = 0; c <= g; ++c)
        for (int i = 0; i <= g; ++i) at(c, i) = regionPointDistance(sa[c], sb[i]);

    const double reach = 2.0 * step + tolerance;
    const auto beatenByNeighbour = [&](int c, int i) {
        const double here = at(c, i);
        for (int j = -1; j <= 1; ++j) {
            for (int k = -1; k <= 1; ++k) {
                if ((j == 0 && k == 0) || c + j < 0 || c + j > g || i + k < 0 || i + k > g) continue;
                if (at(c + j, i + k) < here) return true;
            }
        }
        return false;
    };
    for (int c = 0; c <= g; ++c) {
        for (int i = 0; i <= g; ++i) {
            if (!(at(c, i) <= reach) || beatenByNeighbour(c, i)) continue;
            const double sLo = std::max(0.0, static_cast<double>(c - 1) / g);
            const double sHi = std::min(1.0, static_cast<double>(c + 1) / g);
            const double tLo = std::max(0.0, static_cast<double>(i - 1) / g);
            const double tHi = std::min(1.0, static_cast<double>(i + 1) / g);
            const RegionGoldenOutcome outcome = regionGoldenSearch(
                [&](double s) { return curveGapAt(a, s, b, tLo, tHi).distance; }, sLo, sHi, kGapIterations);
            if (!(outcome.bestValue <= tolerance)) continue;
            const double s = outcome.best;
            if (s - kOverlapProbe >= 0.0 && s + kOverlapProbe <= 1.0 &&
                closestCurvePoint(b, curvePointAt(a, s - kOverlapProbe)).distance <= tolerance &&
                closestCurvePoint(b, curvePointAt(a, s + kOverlapProbe)).distance <= tolerance)
                continue;
            const ParameterPoint2 here = curvePointAt(a, s);
            const bool repeat = std::any_of(contacts.begin(), contacts.end(), [&](const CurveContact& found) {
                return regionPointDistance(curvePointAt(a, found.first), here) <= tolerance;
            });
            if (repeat) continue;
            contacts.push_back({s, curveGapAt(a, s, b, tLo, tHi).parameter});
        }
    }
    return contacts;
}

double pieceAreaTerm(const SketchRegionCurve& curve, double first, double last) {
    if (last > 1.0 && first < 1.0)
        return 0.5 * (twiceAreaTermWithinTurn(curve, 0.0, last - 1.0) + twiceAreaTermWithinTurn(curve, first, 1.0));
    if (first >= 1.0) return 0.5 * twiceAreaTermWithinTurn(curve, first - 1.0, last - 1.0);
    return 0.5 * twiceAreaTermWithinTurn(curve, first, last);
}

std::vector<ParameterPoint2> samplePiece(const SketchRegionCurve& curve, double first, double last) {
    std::size_t n = 1;
    if (!curve.line) {
        const double wanted = std::ceil(64.0 * (last - first)) + 8.0;
        n = static_cast<std::size_t>(std::clamp(std::isfinite(wanted) ? wanted : 8.0, 8.0, 192.0));
        if (const auto* spline = std::get_if<SketchSplineEntity>(curve.entity))
            n = std::min<std::size_t>(n * std::max<std::size_t>(1, spline->controls.size() / 4), 512);
    }
    std::vector<ParameterPoint2> samples;
    samples.reserve(n + 1);
    for (std::size_t i = 0; i <= n; ++i)
        samples.push_back(curvePointAt(curve, std::lerp(first, last, static_cast<double>(i) / static_cast<double>(n))));
    return samples;
}

bool regionPolygonContains(const ParameterPoint2& point, const std::vector<ParameterPoint2>& polygon) noexcept {
    return geometry::pointInPolygon(point, polygon);
}

}  // namespace morvi::document
