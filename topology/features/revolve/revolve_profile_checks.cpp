#include "topology/features/revolve/revolve_profile_checks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvi::topology {

namespace {

using geometry::ParameterPoint2;

// A joined sweep must stay this far under a full turn.
constexpr double kJoinedSweepLimit = 2.0 * std::numbers::pi - 1e-6;

bool circlePiecesJoin(const RevolvePiece& p, const RevolvePiece& q, const RevolveSketchAxis& axis, double side,
                      double tol, bool halfCircleApart) {
    const bool centreOnAxis = isOnRevolveAxis(q.center, axis, tol);
    const bool startOnAxis = isOnRevolveAxis(p.start, axis, tol);
    const bool endOnAxis = isOnRevolveAxis(q.end, axis, tol);
    if (halfCircleApart && centreOnAxis && startOnAxis && endOnAxis) return false;
    if (!p.isArc || !q.isArc) return false;
    if (std::hypot(q.center.u - p.center.u, q.center.v - p.center.v) > tol) return false;
    if (std::fabs(p.radius - q.radius) > tol) return false;
    if (std::hypot(q.start.u - p.end.u, q.start.v - p.end.v) > tol) return false;
    if ((q.endAngle > q.startAngle) != (p.endAngle > p.startAngle)) return false;
    if (std::fabs(p.endAngle - q.startAngle) > std::max(std::fabs(q.startAngle), 1.0) * 1e-12) return false;
    if (!centreOnAxis && (startOnAxis || endOnAxis)) return false;
    if (!(std::fabs(q.endAngle - p.startAngle) < kJoinedSweepLimit)) return false;
    // The joined piece must become a sphere or a torus face; one whose centre
    // lies beyond the axis or whose ends reach the axis would need a surface
    // of revolution, and those take each circle piece on its own.
    if (centreOnAxis) return true;
    const auto radius = [&](const ParameterPoint2& point) { return side * axis.signedDistance(point); };
    return radius(q.center) > tol && std::min(radius(p.start), radius(q.end)) > tol;
}

// `second` continued after `first` in parameter order: the knots of the
// second shifted onto the end of the first, the shared control point once.
RevolvePiece splinesEndToEnd(const RevolvePiece& first, const RevolvePiece& second, double& shift) {
    shift = first.knots.back() - second.knots.front();
    RevolvePiece joined = first;
    joined.multiplicities.back() = first.degree;
    for (std::size_t i = 1; i < second.knots.size(); ++i) {
        joined.knots.push_back(second.knots[i] + shift);
        joined.multiplicities.push_back(second.multiplicities[i]);
    }
    joined.controlPoints.insert(joined.controlPoints.end(), second.controlPoints.begin() + 1,
                                second.controlPoints.end());
    if (!first.weights.empty() || !second.weights.empty()) {
        const auto weightOf = [](const RevolvePiece& piece, std::size_t i) {
            return piece.weights.empty() ? 1.0 : piece.weights[i];
        };
        joined.weights.clear();
        for (std::size_t i = 0; i < first.controlPoints.size(); ++i) joined.weights.push_back(weightOf(first, i));
        for (std::size_t i = 1; i < second.controlPoints.size(); ++i) joined.weights.push_back(weightOf(second, i));
    }
    return joined;
}

// P followed in traversal by Q, one circular arc.
RevolvePiece joinedCirclePiece(const RevolvePiece& p, const RevolvePiece& q) {
    double shift = 0.0;
    RevolvePiece joined;
    if (p.from <= p.to) {
        joined = splinesEndToEnd(p, q, shift);
        joined.from = p.from;
        joined.to = q.to + shift;
    } else {
        joined = splinesEndToEnd(q, p, shift);
        joined.from = p.from + shift;
        joined.to = q.to;
    }
    joined.start = p.start;
    joined.end = q.end;
    joined.isArc = true;
    joined.center = p.center;
    joined.radius = p.radius;
    joined.startAngle = p.startAngle;
    joined.endAngle = q.endAngle;
    return joined;
}

}  // namespace

RevolveAxisReach revolveAxisReach(const std::vector<RevolvePiece>& pieces, const RevolveSketchAxis& axis) {
    RevolveAxisReach reach;
    bool first = true;
    for (const RevolvePiece& piece : pieces) {
        for (const ParameterPoint2& c : piece.controlPoints) {
            const double distance = axis.signedDistance(c);
            reach.lowest = first ? distance : std::min(reach.lowest, distance);
            reach.highest = first ? distance : std::max(reach.highest, distance);
            first = false;
        }
    }
    return reach;
}

std::vector<RevolvePiece> joinCirclePieces(const std::vector<RevolvePiece>& pieces, const RevolveSketchAxis& axis,
                                           double side, double tol, bool halfCircleApart) {
    std::vector<RevolvePiece> joined;
    joined.reserve(pieces.size());
    for (const RevolvePiece& q : pieces) {
        if (!joined.empty() && circlePiecesJoin(joined.back(), q, axis, side, tol, halfCircleApart)) {
            joined.back() = joinedCirclePiece(joined.back(), q);
            continue;
        }
        joined.push_back(q);
    }
    return joined;
}

bool isRectilinearProfile(const std::vector<RevolvePiece>& pieces, const RevolveSketchAxis& axis, double tol) {
    return std::all_of(pieces.begin(), pieces.end(), [&](const RevolvePiece& piece) {
        if (!piece.isLine()) return false;
        const double eu = piece.end.u - piece.start.u;
        const double ev = piece.end.v - piece.start.v;
        const double alongNormal = eu * axis.direction.v - ev * axis.direction.u;
        const double alongAxis = eu * axis.direction.u + ev * axis.direction.v;
        return std::fabs(alongNormal) <= tol || std::fabs(alongAxis) <= tol;
    });
}

bool isAxialStack(const std::vector<RevolvePiece>& pieces, const RevolveSketchAxis& axis, double tol) {
    std::vector<double> heights;
    heights.reserve(pieces.size());
    for (const RevolvePiece& piece : pieces) heights.push_back(axis.height(piece.start));
    std::sort(heights.begin(), heights.end());
    std::vector<double> levels;
    for (double h : heights)
        if (levels.empty() || std::fabs(h - levels.back()) > tol) levels.push_back(h);
    for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
        const double middle = (levels[i] + levels[i + 1]) / 2.0;
        std::size_t across = 0;
        for (const RevolvePiece& piece : pieces) {
            const double a = axis.height(piece.start);
            const double b = axis.height(piece.end);
            if (std::min(a, b) < middle && middle < std::max(a, b)) ++across;
        }
        if (across != 2) return false;
    }
    return true;
}

bool isOnRevolveAxis(const ParameterPoint2& p, const RevolveSketchAxis& axis, double tol) noexcept {
    return std::fabs(axis.signedDistance(p)) <= tol;
}

bool isPieceOnRevolveAxis(const RevolvePiece& piece, const RevolveSketchAxis& axis, double tol) {
    return std::all_of(piece.controlPoints.begin(), piece.controlPoints.end(),
                       [&](const ParameterPoint2& c) { return isOnRevolveAxis(c, axis, tol); });
}

double revolveWinding(const std::vector<RevolvePiece>& pieces, const RevolveSketchAxis& axis, double side,
                      bool controlPolygon) {
    std::vector<ParameterPoint2> polygon;
    for (const RevolvePiece& piece : pieces) {
        if (!controlPolygon) {
            polygon.push_back(piece.start);
            continue;
        }
        for (std::size_t i = 0; i + 1 < piece.controlPoints.size(); ++i) polygon.push_back(piece.controlPoints[i]);
    }
    double winding = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ParameterPoint2& a = polygon[i];
        const ParameterPoint2& b = polygon[(i + 1) % polygon.size()];
        const double ra = side * axis.signedDistance(a);
        const double rb = side * axis.signedDistance(b);
        winding += ra * axis.height(b) - rb * axis.height(a);
    }
    return winding;
}

}  // namespace morvi::topology
