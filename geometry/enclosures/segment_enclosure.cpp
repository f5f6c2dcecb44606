#include "geometry/enclosures/segment_enclosure.h"

#include <stdexcept>

namespace morvi::geometry {
namespace {

struct SegmentWorkspace {
    std::vector<PatchPoint> row;
    std::vector<PatchPoint> left;
    std::vector<PatchPoint> right;
    std::vector<PatchPoint> blossom;
    std::vector<PatchPoint> derivative;
    std::vector<PatchPoint> profile;
    std::vector<PatchPoint> rationalProfile;
};

SegmentWorkspace& workspace() {
    thread_local SegmentWorkspace instance;
    return instance;
}

void requireSegmentShape(std::size_t pointCount, std::size_t degree, std::size_t knotCount, std::size_t span) {
    if (pointCount != degree + 1) {
        throw std::invalid_argument("Segment control points must number its degree plus one");
    }
    if (span < degree || span + degree >= knotCount) {
        throw std::invalid_argument("Segment span lies outside its knot vector");
    }
}

PatchInterval unitClamped(const PatchInterval& a) { return {std::max(a.lo, 0.0), std::min(a.hi, 1.0)}; }

bool isClampedBezier(std::span<const double> u, std::size_t n, std::size_t k) {
    for (std::size_t i = 0; i < n; ++i) {
        if (u[k - i] != u[k] || u[k + 1 + i] != u[k + 1]) return false;
    }
    return true;
}

PatchPoint hullOf(std::span<const PatchPoint> points) {
    PatchPoint box = points[0];
    for (std::size_t i = 1; i < points.size(); ++i) box = hull(box, points[i]);
    return box;
}

// The piece is a Bézier segment: subdivide it to [t0, t1] and take the hull of
// the sub-segment's control points.
PatchPoint bezierSegmentEnclosure(std::span<const PatchPoint> points, std::size_t n, std::span<const double> u,
                                  std::size_t k, double t0, double t1) {
    SegmentWorkspace& ws = workspace();
    const PatchInterval length = differenceOf(u[k + 1], u[k]);
    const PatchInterval a1 = unitClamped(differenceOf(t1, u[k]) / length);

    ws.row.assign(points.begin(), points.end());
    ws.left.clear();
    ws.left.push_back(ws.row[0]);
    for (std::size_t j = 1; j <= n; ++j) {
        for (std::size_t i = 0; i + j <= n; ++i) ws.row[i] = blendPatchPoints(ws.row[i], ws.row[i + 1], a1);
        ws.left.push_back(ws.row[0]);
    }

    const PatchInterval a0 = unitClamped(differenceOf(t0, u[k]) / differenceOf(t1, u[k]));
    ws.row.assign(ws.left.begin(), ws.left.end());
    ws.right.clear();
    ws.right.push_back(ws.row[n]);
    for (std::size_t j = 1; j <= n; ++j) {
        for (std::size_t i = 0; i + j <= n; ++i) ws.row[i] = blendPatchPoints(ws.row[i], ws.row[i + 1], a0);
        ws.right.push_back(ws.row[n - j]);
    }
    return hullOf(ws.right);
}

// Blossoms b(t0, …, t0, t1, …, t1) are the Bézier control points of the piece
// over [t0, t1]; their hull encloses it.
PatchPoint blossomEnclosure(std::span<const PatchPoint> points, std::size_t n, std::span<const double> u, std::size_t k,
                            double t0, double t1) {
    SegmentWorkspace& ws = workspace();
    const std::size_t mMax = (t0 == t1) ? 0 : n;
    PatchPoint result{};
    for (std::size_t m = 0; m <= mMax; ++m) {
        ws.blossom.assign(points.begin(), points.end());
        for (std::size_t i = 1; i <= n; ++i) {
            const double argument = (i <= n - m) ? t0 : t1;
            for (std::size_t j = n; j >= i; --j) {
                const std::size_t g = k - n + j;
                const PatchInterval den = differenceOf(u[g + n - i + 1], u[g]);
                const PatchInterval alpha = unitClamped(differenceOf(argument, u[g]) * reciprocal(den));
                ws.blossom[j] = blendPatchPoints(ws.blossom[j - 1], ws.blossom[j], alpha);
            }
        }
        result = (m == 0) ? ws.blossom[n] : hull(result, ws.blossom[n]);
    }
    return result;
}

PatchInterval scaledDifference(const PatchInterval& f, const PatchInterval& a, const PatchInterval& b) {
    return f * (b - a);
}

}  // namespace

PatchPoint segmentEnclosure(std::span<const PatchPoint> points, std::size_t degree, std::span<const double> knots,
                            std::size_t span, const PatchInterval& range) {
    requireSegmentShape(points.size(), degree, knots.size(), span);
    if (range.hi > range.lo && degree >= 1 && isClampedBezier(knots, degree, span)) {
        return bezierSegmentEnclosure(points, degree, knots, span, range.lo, range.hi);
    }
    return blossomEnclosure(points, degree, knots, span, range.lo, range.hi);
}

PatchPoint segmentDerivativeEnclosure(std::span<const PatchPoint> points, std::size_t degree,
                                      std::span<const double> knots, std::size_t span, const PatchInterval& range) {
    requireSegmentShape(points.size(), degree, knots.size(), span);
    if (degree == 0) return PatchPoint{};
    SegmentWorkspace& ws = workspace();
    ws.derivative.clear();
    const double n = static_cast<double>(degree);
    for (std::size_t i = 0; i < degree; ++i) {
        const PatchInterval den = differenceOf(knots[span + i + 1], knots[span - degree + i + 1]);
        if (den.lo <= 0.0 && den.hi >= 0.0) throwUnresolvedPatchDenominator();
        const double lo = n * topology::nextBelow(1.0 / den.hi);
        const double hi = n * topology::nextAbove(1.0 / den.lo);
        if (!std::isfinite(lo) || !std::isfinite(hi)) topology::throwPatchProductOverflow();
        const PatchInterval f{topology::nextBelow(lo), topology::nextAbove(hi)};
        const PatchPoint& p = points[i];
        const PatchPoint& q = points[i + 1];
        ws.derivative.push_back({scaledDifference(f, p.x, q.x), scaledDifference(f, p.y, q.y),
                                 scaledDifference(f, p.z, q.z), scaledDifference(f, p.w, q.w)});
    }
    return segmentEnclosure(ws.derivative, degree - 1, knots, span, range);
}

std::vector<PatchPoint>& profileWorkingPoints() { return workspace().profile; }

std::vector<PatchPoint>& rationalProfileWorkingPoints() { return workspace().rationalProfile; }

}  // namespace morvi::geometry
