#include "document/profiles/profile_crossings.h"

#include <algorithm>
#include <cmath>

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;
using profile_detail::ProfileCurve;
using profile_detail::ProfileSegment;

double profilePointDistance(const ParameterPoint2& a, const ParameterPoint2& b) noexcept {
    return std::hypot(a.u - b.u, a.v - b.v);
}

double profileCross(double au, double av, double bu, double bv) noexcept { return au * bv - av * bu; }

// To the nearest point of segment s0-s1: the projection parameter clamped
// into [0, 1], taken as 0 for a segment of no length.
double profilePointSegmentDistance(const ParameterPoint2& p, const ParameterPoint2& s0,
                                   const ParameterPoint2& s1) noexcept {
    const double du = s1.u - s0.u;
    const double dv = s1.v - s0.v;
    const double lengthSquared = du * du + dv * dv;
    double t = 0.0;
    if (lengthSquared > 0.0) t = std::clamp(((p.u - s0.u) * du + (p.v - s0.v) * dv) / lengthSquared, 0.0, 1.0);
    return std::hypot(p.u - (s0.u + t * du), p.v - (s0.v + t * dv));
}

// The boxes of the two segments lie more than `margin` apart in x or in y.
bool profileBoxesApart(const ParameterPoint2& a0, const ParameterPoint2& a1, const ParameterPoint2& b0,
                       const ParameterPoint2& b1, double margin) noexcept {
    const auto apart = [margin](double aLow, double aHigh, double bLow, double bHigh) {
        return aLow - bHigh > margin || bLow - aHigh > margin;
    };
    return apart(std::min(a0.u, a1.u), std::max(a0.u, a1.u), std::min(b0.u, b1.u), std::max(b0.u, b1.u)) ||
           apart(std::min(a0.v, a1.v), std::max(a0.v, a1.v), std::min(b0.v, b1.v), std::max(b0.v, b1.v));
}

bool isLastSegmentOf(const ProfileSegment& segment, const ProfileCurve& curve) noexcept {
    return segment.index + 2 == curve.samples.size();
}

// Segments of two curves whose ends meet at a shared node: they touch there
// by construction, and count as touching only when one runs back along the
// other.
bool sharedEndLeavesApart(const ProfileSegment& a, const ProfileSegment& b, double tolerance) noexcept {
    const bool aStartAtB =
        profilePointDistance(a.start, b.start) <= tolerance || profilePointDistance(a.start, b.end) <= tolerance;
    const ParameterPoint2 shared = aStartAtB ? a.start : a.end;
    const ParameterPoint2 otherA = profilePointDistance(a.start, shared) <= tolerance ? a.end : a.start;
    const ParameterPoint2 otherB = profilePointDistance(b.start, shared) <= tolerance ? b.end : b.start;
    return profilePointSegmentDistance(otherA, shared, otherB) > tolerance &&
           profilePointSegmentDistance(otherB, shared, otherA) > tolerance;
}

}  // namespace

bool profileSegmentsTouch(const ParameterPoint2& a0, const ParameterPoint2& a1, const ParameterPoint2& b0,
                          const ParameterPoint2& b1, double margin) noexcept {
    if (profileBoxesApart(a0, a1, b0, b1, margin)) return false;
    const double au = a1.u - a0.u;
    const double av = a1.v - a0.v;
    const double bu = b1.u - b0.u;
    const double bv = b1.v - b0.v;
    const bool b0Left = profileCross(au, av, b0.u - a0.u, b0.v - a0.v) > 0.0;
    const bool b1Left = profileCross(au, av, b1.u - a0.u, b1.v - a0.v) > 0.0;
    const bool a0Left = profileCross(bu, bv, a0.u - b0.u, a0.v - b0.v) > 0.0;
    const bool a1Left = profileCross(bu, bv, a1.u - b0.u, a1.v - b0.v) > 0.0;
    if (b0Left != b1Left && a0Left != a1Left) return true;
    const double nearest = std::min({profilePointSegmentDistance(a0, b0, b1), profilePointSegmentDistance(a1, b0, b1),
                                     profilePointSegmentDistance(b0, a0, a1), profilePointSegmentDistance(b1, a0, a1)});
    return nearest <= margin;
}

bool testProfileSegmentPair(const std::vector<ProfileCurve>& curves, const ProfileSegment& a, const ProfileSegment& b,
                            double tolerance) noexcept {
    const ProfileCurve& curveA = curves[a.curve];
    const ProfileCurve& curveB = curves[b.curve];
    const double margin = tolerance + curveA.chordBound + curveB.chordBound;
    if (profileBoxesApart(a.start, a.end, b.start, b.end, margin)) return false;

    if (a.curve == b.curve) {
        if (a.index == b.index + 1) return false;
        if (curveA.startNode == curveA.endNode && b.index == 0 && isLastSegmentOf(a, curveA)) return false;
        if (curveA.selfCrossingExempt) return false;
        return profileSegmentsTouch(a.start, a.end, b.start, b.end, margin);
    }

    const bool aFirst = a.index == 0;
    const bool bFirst = b.index == 0;
    const bool aLast = isLastSegmentOf(a, curveA);
    const bool bLast = isLastSegmentOf(b, curveB);
    const bool sharedEnd =
        (aFirst && bFirst && curveA.startNode == curveB.startNode &&
         profilePointDistance(a.start, b.start) <= tolerance) ||
        (aFirst && bLast && curveA.startNode == curveB.endNode && profilePointDistance(a.start, b.end) <= tolerance) ||
        (aLast && bFirst && curveA.endNode == curveB.startNode && profilePointDistance(a.end, b.start) <= tolerance) ||
        (aLast && bLast && curveA.endNode == curveB.endNode && profilePointDistance(a.end, b.end) <= tolerance);
    if (sharedEnd && sharedEndLeavesApart(a, b, tolerance)) return false;
    return profileSegmentsTouch(a.start, a.end, b.start, b.end, margin);
}

}  // namespace morvi::document
