#include "topology/validation/bound_polygons.h"

#include <algorithm>
#include <cmath>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/kernel/work_budget.h"
#include "geometry/primitives/finite.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::topology {

namespace {

using geometry::twoPi;

double orient(const PlanePoint& p, const PlanePoint& q, const PlanePoint& r) {
    return (r.v - p.v) * (q.u - p.u) - (q.v - p.v) * (r.u - p.u);
}

double distance(const PlanePoint& a, const PlanePoint& b) { return std::hypot(a.u - b.u, a.v - b.v); }

bool inBox(const PlanePoint& p, const PlanePoint& s1, const PlanePoint& s2, double margin) {
    return p.u >= std::min(s1.u, s2.u) - margin && p.u <= std::max(s1.u, s2.u) + margin &&
           p.v >= std::min(s1.v, s2.v) - margin && p.v <= std::max(s1.v, s2.v) + margin;
}

PlanePoint lerpPoint(const PlanePoint& a, const PlanePoint& b, double s) {
    return {std::lerp(a.u, b.u, s), std::lerp(a.v, b.v, s)};
}

double angleOf(const PlanePoint& from, const PlanePoint& to) { return std::atan2(to.v - from.v, to.u - from.u); }

double wrapAngle(double a) {
    double r = std::fmod(a, twoPi);
    if (r < 0.0) r += twoPi;
    if (r >= twoPi) r = 0.0;
    return r;
}

// The distance from p to the segment from s1 to s2.
double distanceToSegment(const PlanePoint& s1, const PlanePoint& s2, const PlanePoint& p) {
    const double du = s2.u - s1.u;
    const double dv = s2.v - s1.v;
    const double length2 = du * du + dv * dv;
    const double t = length2 == 0.0 ? 0.0 : std::clamp(((p.u - s1.u) * du + (p.v - s1.v) * dv) / length2, 0.0, 1.0);
    return distance(p, {s1.u + t * du, s1.v + t * dv});
}

// Whether the nesting tests of face bounds measure distances: an
// unnormalised cross product compared with the tolerance scales with the
// segment's length, so long edges see nothing near them and short ones see
// contact well clear of them.
bool nestingMeasuresDistance() { return geometry::geometryRevisionAtLeast(geometry::kRevisionDistanceBoundNesting); }

// The segments cross, or come within tol of each other.
bool segmentsWithinDistance(const PlanePoint& a1, const PlanePoint& a2, const PlanePoint& b1, const PlanePoint& b2,
                            double tol) {
    if (segmentsMeetTolerant(a1, a2, b1, b2, 0.0)) return true;
    return distanceToSegment(a1, a2, b1) <= tol || distanceToSegment(a1, a2, b2) <= tol ||
           distanceToSegment(b1, b2, a1) <= tol || distanceToSegment(b1, b2, a2) <= tol;
}

bool boxesFinite(const std::vector<SegmentBox>& boxes) {
    return std::all_of(boxes.begin(), boxes.end(), [](const SegmentBox& b) {
        return geometry::isFinite(b.xmin) && geometry::isFinite(b.xmax) && geometry::isFinite(b.ymin) &&
               geometry::isFinite(b.ymax);
    });
}

bool yOverlap(const SegmentBox& a, const SegmentBox& b) { return a.ymax >= b.ymin && b.ymax >= a.ymin; }

// Visits candidate pairs of boxes: a sweep by xmin when every coordinate is
// finite, all pairs in index order otherwise. Stops at the first pair the
// visitor answers true for.
template <class Visit>
bool sweepPairs(std::vector<SegmentBox>& boxes, Visit visit) {
    if (!boxesFinite(boxes)) {
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                if (visit(boxes[i], boxes[j])) return true;
        return false;
    }
    std::sort(boxes.begin(), boxes.end(), [](const SegmentBox& a, const SegmentBox& b) { return a.xmin < b.xmin; });
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size() && boxes[j].xmin <= boxes[i].xmax; ++j)
            if (yOverlap(boxes[i], boxes[j]) && visit(boxes[i], boxes[j])) return true;
    return false;
}

double perimeterOf(const BoundPolygon& polygon) {
    double length = 0.0;
    for (std::size_t k = 0; k < polygon.size(); ++k) length += distance(polygon[k], polygon[(k + 1) % polygon.size()]);
    return length;
}

// The point reached from vertex k by arc length d along the boundary; after
// a whole turn the last point reached.
PlanePoint walkAlong(const BoundPolygon& polygon, std::size_t k, double d, bool forward) {
    const std::size_t n = polygon.size();
    double remaining = d;
    std::size_t index = k;
    for (std::size_t step = 0; step < n; ++step) {
        const std::size_t next = forward ? (index + 1) % n : (index + n - 1) % n;
        const double length = distance(polygon[index], polygon[next]);
        if (length >= remaining && length > 0.0) return lerpPoint(polygon[index], polygon[next], remaining / length);
        remaining -= length;
        index = next;
    }
    return polygon[index];
}

struct TouchPoint {
    PlanePoint point;
    double probe = 0.0;
};

struct SelfIntersectionContext {
    const BoundPolygon& polygon;
    std::size_t n;
    double tol;
    bool exact;
    geometry::WorkBudget work;  // an unlimited budget is never exhausted
    std::vector<double> cumulative;
    std::vector<TouchPoint> touches;

    bool charge(std::uint64_t units) { return work.charge(units) == geometry::WorkStop::exhausted; }
};

struct ClosestApproach {
    double distance = std::numeric_limits<double>::infinity();
    double s = 0.0;
    double t = 0.0;
};

double projectParameter(const PlanePoint& p, const PlanePoint& a, const PlanePoint& b) {
    const double du = b.u - a.u;
    const double dv = b.v - a.v;
    const double length2 = du * du + dv * dv;
    if (length2 == 0.0) return 0.0;
    return std::clamp(((p.u - a.u) * du + (p.v - a.v) * dv) / length2, 0.0, 1.0);
}

void trackClosestApproach(ClosestApproach& best, double s, double t, const PlanePoint& l0, const PlanePoint& l1,
                          const PlanePoint& h0, const PlanePoint& h1) {
    const double d = distance(lerpPoint(l0, l1, s), lerpPoint(h0, h1, t));
    if (d < best.distance) best = {d, s, t};
}

bool segmentPairIntersects(const SegmentBox& first, const SegmentBox& second, SelfIntersectionContext& c) {
    if (c.charge(1)) return true;
    const std::size_t n = c.n;
    const std::size_t lo = std::min(first.segment, second.segment);
    const std::size_t hi = std::max(first.segment, second.segment);
    const std::size_t loNext = (lo + 1) % n;
    const std::size_t hiNext = (hi + 1) % n;
    if (lo == hi || loNext == hi || hiNext == lo) return false;
    const BoundPolygon& p = c.polygon;
    const KernelContext& kernel = kernelContext();
    const bool meet = c.exact && kernel.revisionFlag16b
                          ? segmentsMeetExact(p[lo], p[loNext], p[hi], p[hiNext], c.tol)
                          : segmentsMeetTolerant(p[lo], p[loNext], p[hi], p[hiNext], c.tol);
    if (!meet) return false;
    if (c.exact) {
        const double oneWay = c.cumulative[hi] - c.cumulative[lo + 1];
        const double otherWay = c.cumulative[n] - (c.cumulative[hi + 1] - c.cumulative[lo]);
        if (c.tol >= std::min(oneWay, otherWay)) return false;
    }
    if (!kernel.revisionFlag16a) return true;
    for (const std::size_t x : {lo, loNext}) {
        for (const std::size_t y : {hi, hiNext}) {
            if (distance(p[x], p[y]) > c.tol) continue;
            if (polygonsOnlyTouchAt(p, x, p, y, c.tol)) return false;
            if (c.exact && c.charge(n)) return true;
            if (!c.exact) return true;
            return !classifyNearContact(p, std::min(x, y), std::max(x, y), c.tol).onlyTouch;
        }
    }
    if (!c.exact) return true;
    for (const TouchPoint& touch : c.touches) {
        const double reach = touch.probe + c.tol;
        if (distance(p[lo], touch.point) <= reach && distance(p[loNext], touch.point) <= reach &&
            distance(p[hi], touch.point) <= reach && distance(p[hiNext], touch.point) <= reach)
            return false;
    }
    if (segmentsMeetTolerant(p[lo], p[loNext], p[hi], p[hiNext], 0.0)) return true;
    ClosestApproach best;
    trackClosestApproach(best, 0.0, projectParameter(p[lo], p[hi], p[hiNext]), p[lo], p[loNext], p[hi], p[hiNext]);
    trackClosestApproach(best, 1.0, projectParameter(p[loNext], p[hi], p[hiNext]), p[lo], p[loNext], p[hi], p[hiNext]);
    trackClosestApproach(best, projectParameter(p[hi], p[lo], p[loNext]), 0.0, p[lo], p[loNext], p[hi], p[hiNext]);
    trackClosestApproach(best, projectParameter(p[hiNext], p[lo], p[loNext]), 1.0, p[lo], p[loNext], p[hi], p[hiNext]);
    if (best.distance > c.tol) return true;
    if (c.charge(2 * n)) return true;
    BoundPolygon split = p;
    split.insert(split.begin() + static_cast<std::ptrdiff_t>(hi + 1), lerpPoint(p[hi], p[hiNext], best.t));
    split.insert(split.begin() + static_cast<std::ptrdiff_t>(lo + 1), lerpPoint(p[lo], p[loNext], best.s));
    return !classifyNearContact(split, lo + 1, hi + 2, c.tol).onlyTouch;
}

}  // namespace

void appendSegmentBoxes(const BoundPolygon& polygon, double tol, std::uint32_t tag, std::vector<SegmentBox>& boxes) {
    const std::size_t n = polygon.size();
    for (std::size_t k = 0; k < n; ++k) {
        const PlanePoint& a = polygon[k];
        const PlanePoint& b = polygon[(k + 1) % n];
        boxes.push_back(SegmentBox{std::min(a.u, b.u) - 2 * tol, std::max(a.u, b.u) + 2 * tol,
                                   std::min(a.v, b.v) - 2 * tol, std::max(a.v, b.v) + 2 * tol, k, tag});
    }
}

bool segmentsMeetTolerant(const PlanePoint& a1, const PlanePoint& a2, const PlanePoint& b1, const PlanePoint& b2,
                          double tol) {
    const double o1 = orient(a1, a2, b1);
    const double o2 = orient(a1, a2, b2);
    const double o3 = orient(b1, b2, a1);
    const double o4 = orient(b1, b2, a2);
    const bool straddleB = (o1 > tol && o2 < -tol) || (o1 < -tol && o2 > tol);
    const bool straddleA = (o3 > tol && o4 < -tol) || (o3 < -tol && o4 > tol);
    if (straddleA && straddleB) return true;
    return (std::abs(o1) <= tol && inBox(b1, a1, a2, tol)) || (std::abs(o2) <= tol && inBox(b2, a1, a2, tol)) ||
           (std::abs(o3) <= tol && inBox(a1, b1, b2, tol)) || (std::abs(o4) <= tol && inBox(a2, b1, b2, tol));
}

bool segmentsMeetExact(const PlanePoint& a1, const PlanePoint& a2, const PlanePoint& b1, const PlanePoint& b2,
                       double tol) {
    const double o1 = orient(a1, a2, b1);
    const double o2 = orient(a1, a2, b2);
    const double o3 = orient(b1, b2, a1);
    const double o4 = orient(b1, b2, a2);
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
    return pointOnSegment(a1, a2, b1, tol) || pointOnSegment(a1, a2, b2, tol) || pointOnSegment(b1, b2, a1, tol) ||
           pointOnSegment(b1, b2, a2, tol);
}

bool pointOnSegment(const PlanePoint& s1, const PlanePoint& s2, const PlanePoint& p, double tol) {
    if (std::abs(orient(s1, s2, p)) > tol || !inBox(p, s1, s2, tol)) return false;
    const double du = s2.u - s1.u;
    const double dv = s2.v - s1.v;
    const double length2 = du * du + dv * dv;
    const double t = length2 == 0.0 ? 0.0 : std::clamp(((p.u - s1.u) * du + (p.v - s1.v) * dv) / length2, 0.0, 1.0);
    return distance(p, {s1.u + t * du, s1.v + t * dv}) <= tol;
}

bool polygonsOnlyTouchAt(const BoundPolygon& p, std::size_t i, const BoundPolygon& q, std::size_t j, double tol) {
    const std::size_t n = p.size();
    const std::size_t m = q.size();
    const PlanePoint c = p[i];
    const PlanePoint a0 = p[(i + n - 1) % n];
    const PlanePoint a1 = p[(i + 1) % n];
    const PlanePoint b0 = q[(j + m - 1) % m];
    const PlanePoint b1 = q[(j + 1) % m];
    for (const PlanePoint& neighbour : {a0, a1, b0, b1})
        if (distance(neighbour, c) <= tol) return false;
    for (const PlanePoint& a : {a0, a1}) {
        for (const PlanePoint& b : {b0, b1}) {
            const double gap = wrapAngle(angleOf(c, b) - angleOf(c, a));
            const double g = std::min(gap, twoPi - gap);
            if (tol >= g * std::min(distance(a, c), distance(b, c))) return false;
        }
    }
    const double reference = angleOf(c, a1);
    const double alpha = wrapAngle(angleOf(c, a0) - reference);
    const double beta0 = wrapAngle(angleOf(c, b0) - reference);
    const double beta1 = wrapAngle(angleOf(c, b1) - reference);
    return (alpha > beta1) == (alpha > beta0);
}

NearContact classifyNearContact(const BoundPolygon& polygon, std::size_t a, std::size_t b, double tol) {
    const double perimeter = perimeterOf(polygon);
    double d = 4.0 * tol;
    while (d <= perimeter / 4.0) {
        const PlanePoint a1 = walkAlong(polygon, a, d, false);
        const PlanePoint a2 = walkAlong(polygon, a, d, true);
        const PlanePoint b1 = walkAlong(polygon, b, d, false);
        const PlanePoint b2 = walkAlong(polygon, b, d, true);
        bool tooClose = false;
        for (const PlanePoint& x : {a1, a2})
            for (const PlanePoint& y : {b1, b2})
                if (distance(x, y) <= 2.0 * tol) tooClose = true;
        if (tooClose) {
            d *= 2.0;
            continue;
        }
        const PlanePoint& centre = polygon[a];
        const double alpha = angleOf(centre, a2);
        const double h = wrapAngle(angleOf(centre, a1) - alpha);
        const double o = wrapAngle(angleOf(centre, b1) - alpha);
        const double r = wrapAngle(angleOf(centre, b2) - alpha);
        return {(h > r) == (h > o), d};
    }
    return {false, d};
}

bool polygonsCross(std::vector<SegmentBox> boxes, const BoundPolygon& a, const BoundPolygon& b, bool exactPredicate,
                   double tol) {
    const bool touchAware = kernelContext().revisionFlag16a;
    const bool byDistance = nestingMeasuresDistance();
    return sweepPairs(boxes, [&](const SegmentBox& x, const SegmentBox& y) {
        if (x.tag == y.tag) return false;
        const SegmentBox& boxA = x.tag == 0 ? x : y;
        const SegmentBox& boxB = x.tag == 0 ? y : x;
        const std::size_t ka = boxA.segment;
        const std::size_t kb = boxB.segment;
        const std::size_t kaNext = (ka + 1) % a.size();
        const std::size_t kbNext = (kb + 1) % b.size();
        const bool meet = byDistance       ? segmentsWithinDistance(a[ka], a[kaNext], b[kb], b[kbNext], tol)
                          : exactPredicate ? segmentsMeetExact(a[ka], a[kaNext], b[kb], b[kbNext], tol)
                                           : segmentsMeetTolerant(a[ka], a[kaNext], b[kb], b[kbNext], tol);
        if (!meet) return false;
        if (!touchAware) return true;
        for (const auto& [ia, ib] :
             {std::pair{ka, kb}, std::pair{ka, kbNext}, std::pair{kaNext, kb}, std::pair{kaNext, kbNext}}) {
            if (distance(a[ia], b[ib]) <= tol) return !polygonsOnlyTouchAt(a, ia, b, ib, tol);
        }
        return true;
    });
}

bool polygonSelfIntersects(const BoundPolygon& polygon, double tol, std::int64_t workLimit) {
    const KernelContext& kernel = kernelContext();
    const std::size_t n = polygon.size();
    const std::uint64_t limit = workLimit < 0 ? unlimitedWork : static_cast<std::uint64_t>(workLimit);
    SelfIntersectionContext context{
        polygon, n, tol, kernel.revisionFlag18 && kernel.revisionFlag16a, geometry::WorkBudget(limit), {}, {}};
    context.cumulative.assign(n + 1, 0.0);
    for (std::size_t k = 0; k < n; ++k)
        context.cumulative[k + 1] = context.cumulative[k] + distance(polygon[k], polygon[(k + 1) % n]);

    if (context.exact) {
        std::vector<std::size_t> order(n);
        for (std::size_t k = 0; k < n; ++k) order[k] = k;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t x, std::size_t y) { return polygon[x].u < polygon[y].u; });
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n && polygon[order[j]].u - polygon[order[i]].u <= tol; ++j) {
                if (context.charge(1)) return true;
                const std::size_t x = order[i];
                const std::size_t y = order[j];
                const std::size_t lo = std::min(x, y);
                const std::size_t hi = std::max(x, y);
                if (lo == hi || hi == lo + 1 || (lo == 0 && hi == n - 1)) continue;
                if (distance(polygon[x], polygon[y]) > tol) continue;
                if (context.charge(n)) return true;
                const NearContact contact = classifyNearContact(polygon, x, y, tol);
                if (contact.onlyTouch) context.touches.push_back({polygon[x], contact.probe});
            }
        }
    }
    std::vector<SegmentBox> boxes;
    appendSegmentBoxes(polygon, tol, 0, boxes);
    return sweepPairs(boxes,
                      [&](const SegmentBox& a, const SegmentBox& b) { return segmentPairIntersects(a, b, context); });
}

bool pointInPolygonWithin(const PlanePoint& p, const BoundPolygon& polygon, double t) {
    const std::size_t n = polygon.size();
    if (n < 1) return false;
    const bool byDistance = nestingMeasuresDistance();
    for (std::size_t k = 0; k < n; ++k) {
        const PlanePoint& a = polygon[(k + n - 1) % n];
        const PlanePoint& b = polygon[k];
        if (byDistance) {
            if (distanceToSegment(a, b, p) <= t) return true;
            continue;
        }
        const double cross = (p.u - a.u) * (b.v - a.v) - (p.v - a.v) * (b.u - a.u);
        if (std::abs(cross) <= t && inBox(p, a, b, t)) return true;
    }
    std::size_t crossings = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const PlanePoint& a = polygon[(k + n - 1) % n];
        const PlanePoint& b = polygon[k];
        if ((a.v > p.v) == (b.v > p.v)) continue;
        const double x = a.u + (p.v - a.v) * (b.u - a.u) / (b.v - a.v);
        if (x > p.u) ++crossings;
    }
    return crossings % 2 == 1;
}

bool polygonBoundariesMeet(const BoundPolygon& a, const BoundPolygon& b, double t, bool exactPredicate) {
    std::vector<SegmentBox> boxes;
    appendSegmentBoxes(a, t, 0, boxes);
    appendSegmentBoxes(b, t, 1, boxes);
    return polygonsCross(std::move(boxes), a, b, exactPredicate, t);
}

double signedArea(const BoundPolygon& polygon) {
    const std::size_t n = polygon.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const PlanePoint& a = polygon[i];
        const PlanePoint& b = polygon[(i + 1) % n];
        sum += a.u * b.v - b.u * a.v;
    }
    return 0.5 * sum;
}

}  // namespace morvi::topology
