#pragma once

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "geometry/primitives/plane_point.h"

namespace morvi::topology {

using geometry::BoundPolygon;
using geometry::PlanePoint;

struct SegmentBox {
    double xmin = 0.0;
    double xmax = 0.0;
    double ymin = 0.0;
    double ymax = 0.0;
    std::uint64_t segment = 0;
    std::uint32_t tag = 0;
};

// One box per segment, enlarged by 2 tol on every side.
void appendSegmentBoxes(const BoundPolygon& polygon, double tol, std::uint32_t tag, std::vector<SegmentBox>& boxes);

// Whether two segments meet: orientation values and box margins bounded by
// the same tol (the orientation is an unnormalised cross product).
[[nodiscard]] bool segmentsMeetTolerant(const PlanePoint& a1, const PlanePoint& a2, const PlanePoint& b1,
                                        const PlanePoint& b2, double tol);
// Exact crossing signs, or an end point within tol of the other segment.
[[nodiscard]] bool segmentsMeetExact(const PlanePoint& a1, const PlanePoint& a2, const PlanePoint& b1,
                                     const PlanePoint& b2, double tol);
[[nodiscard]] bool pointOnSegment(const PlanePoint& s1, const PlanePoint& s2, const PlanePoint& p, double tol);

// True when Q only touches P at P[i] (Q's vertex j sits there) without
// crossing it; false when they cross or the case cannot be decided.
[[nodiscard]] bool polygonsOnlyTouchAt(const BoundPolygon& p, std::size_t i, const BoundPolygon& q, std::size_t j,
                                       double tol);

struct NearContact {
    bool onlyTouch = false;
    double probe = 0.0;
};
// Whether the two passes of one polygon through vertices a and b (within tol
// of each other) only touch, probed at growing arc lengths.
[[nodiscard]] NearContact classifyNearContact(const BoundPolygon& polygon, std::size_t a, std::size_t b, double tol);

// Whether a segment of A meets a segment of B other than by a mere touching
// at a shared vertex; the flag picks the exact predicate.
[[nodiscard]] bool polygonsCross(std::vector<SegmentBox> boxes, const BoundPolygon& a, const BoundPolygon& b,
                                 bool exactPredicate, double tol);

inline constexpr std::uint64_t unlimitedWork = std::numeric_limits<std::uint64_t>::max();

// Whether the closed polygon crosses itself; an exhausted work limit (-1 for
// none) counts as a crossing.
[[nodiscard]] bool polygonSelfIntersects(const BoundPolygon& polygon, double tol, std::int64_t workLimit);

// Inside, or within t of the boundary. Up to the revision that measures
// distances the boundary test compares an unnormalised cross product with t,
// as stored models were evaluated; from it on, the point's distance; the
// same switch turns the segment tests of polygonBoundariesMeet into a
// distance test.
[[nodiscard]] bool pointInPolygonWithin(const PlanePoint& p, const BoundPolygon& polygon, double t);
[[nodiscard]] bool polygonBoundariesMeet(const BoundPolygon& a, const BoundPolygon& b, double t, bool exactPredicate);

[[nodiscard]] double signedArea(const BoundPolygon& polygon);

}  // namespace morvi::topology
