#include "topology/boolean/planar_contact/hole_matching.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/boolean/planar_contact/rim_chain_splicing.h"
#include "topology/brep/brep.h"

namespace morvi::topology::planar_contact_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

// Every control point lies on the segment from start to end.
bool controlPointsOnSegment(Bounds& bounds, const std::vector<Point3>& points, const Point3& start, const Point3& end,
                            double tolerance) {
    const double length = (end - start).length();
    if (length <= tolerance) return false;
    const Vector3 u = (end - start) / length;
    for (const Point3& p : points) {
        chargeWork(bounds, 1);
        const Vector3 offset = p - start;
        const double along = dot(u, offset);
        if (along < -tolerance || along > length + tolerance || (offset - u * along).length() > tolerance) return false;
    }
    return true;
}

double angleOnCircle(const geometry::CircularCurve& circle, const Point3& p) {
    const geometry::AxisPlacement3& frame = circle.placement();
    const Vector3 offset = p - frame.origin();
    return std::atan2(dot(offset, frame.yDirection()), dot(offset, frame.xDirection()));
}

bool withinArc(const geometry::CircularCurve& circle, double alpha, double sigma, const Point3& p, double tolerance) {
    const double slack = tolerance / circle.radius();
    double t = angleOnCircle(circle, p) - alpha;
    while (t < -slack) t += geometry::twoPi;
    while (t >= geometry::twoPi - slack) t -= geometry::twoPi;
    return t <= sigma + slack;
}

// Every edge of `others` is a straight piece of the single straight edge.
bool straightChainCoincides(Bounds& bounds, const Brep& brep, const Point3& s0, const Point3& s1,
                            const std::vector<EdgeId>& others, double tolerance) {
    const double length = (s1 - s0).length();
    const Vector3 u = (s1 - s0) / length;
    for (const EdgeId& id : others) {
        const Edge& edge = edgeOf(brep, id);
        if (edge.start == edge.end) return false;
        const Point3& a = positionOf(brep, edge.start);
        const Point3& b = positionOf(brep, edge.end);
        if (!curveStraightBetween(bounds, &curveOf(brep, edge.curve), a, b, tolerance)) return false;
        for (const Point3* p : {&a, &b}) {
            const Vector3 offset = *p - s0;
            const double along = dot(u, offset);
            if (along < -tolerance || along > length + tolerance || (offset - u * along).length() > tolerance)
                return false;
        }
    }
    return true;
}

bool circularChainCoincides(Bounds& bounds, const Brep& brep, const Edge& single, const CircleView& view,
                            const std::vector<EdgeId>& others, bool oneToOne, double tolerance) {
    const geometry::CircularCurve& circle = *view.circle;
    if (single.start == single.end) {
        if (!oneToOne) return false;
        const Edge& other = edgeOf(brep, others.front());
        const std::optional<CircleView> otherView = circleViewOf(curveOf(brep, other.curve));
        return other.start == other.end && otherView && sameCircle(circle, *otherView->circle, tolerance);
    }
    const auto [alpha, sigma] = arcAngleRange(brep, single, circle, view.sense);
    double covered = 0.0;
    Point3 lastMiddle = pointOnCircle(circle, alpha);
    for (const EdgeId& id : others) {
        chargeWork(bounds, 1);
        const Edge& edge = edgeOf(brep, id);
        const std::optional<CircleView> piece = circleViewOf(curveOf(brep, edge.curve));
        if (edge.start == edge.end || !piece || !sameCircle(circle, *piece->circle, tolerance)) return false;
        const auto [pieceAlpha, pieceSigma] = arcAngleRange(brep, edge, *piece->circle, piece->sense);
        lastMiddle = pointOnCircle(*piece->circle, pieceAlpha + pieceSigma / 2);
        for (const Point3& p : {lastMiddle, positionOf(brep, edge.start), positionOf(brep, edge.end)})
            if (!withinArc(circle, alpha, sigma, p, tolerance)) return false;
        covered += pieceSigma;
    }
    if (std::abs(covered - sigma) * circle.radius() > static_cast<double>(others.size()) * tolerance) return false;
    if (!oneToOne) return true;
    return (pointOnCircle(circle, alpha + sigma / 2) - lastMiddle).length() <= tolerance;
}

// One orientation of the segment walk: the target loop runs against the
// tool loop (reversed) or with it.
std::optional<HoleMatch> walkMatchedSegments(Bounds& bounds, const Brep& brep, const Loop& tool, const Loop& target,
                                             const std::vector<std::optional<std::size_t>>& match,
                                             const std::vector<bool>& used, std::size_t first, bool reversed,
                                             double tolerance) {
    const std::size_t n = tool.edgeUses.size();
    const std::size_t m = target.edgeUses.size();
    HoleMatch result;
    std::size_t toolCovered = 0;
    std::size_t targetCovered = 0;
    std::size_t cur = first;
    do {
        const std::size_t a = cur;
        RimSegment segment;
        do {
            segment.toolSide.push_back(tool.edgeUses[cur]);
            cur = (cur + 1) % n;
        } while (!match[cur]);
        const std::size_t b = cur;
        std::size_t k = reversed ? *match[b] : *match[a];
        const std::size_t stop = reversed ? *match[a] : *match[b];
        while (true) {
            segment.targetSide.push_back(target.edgeUses[k]);
            k = (k + 1) % m;
            if (k == stop) break;
            if (used[k] || segment.targetSide.size() > m) return std::nullopt;
        }
        if (!chainsCoincide(bounds, brep, edgeIdsOfUses(brep, segment.toolSide),
                            edgeIdsOfUses(brep, segment.targetSide), tolerance))
            return std::nullopt;
        const EdgeUse& toolUse = edgeUseOf(brep, tool.edgeUses[a]);
        const EdgeUse& targetUse = edgeUseOf(brep, target.edgeUses[*match[a]]);
        result.vertexMap.emplace(useStartVertex(edgeOf(brep, toolUse.edge), toolUse),
                                 useStartVertex(edgeOf(brep, targetUse.edge), targetUse));
        toolCovered += segment.toolSide.size();
        targetCovered += segment.targetSide.size();
        result.segments.push_back(std::move(segment));
    } while (cur != first);
    if (toolCovered != n || targetCovered != m) return std::nullopt;
    return result;
}

std::vector<Point3> loopVertexPositions(const Brep& brep, const Loop& loop) {
    std::vector<Point3> positions;
    for (const EdgeUseId& id : loop.edgeUses) {
        const EdgeUse& use = edgeUseOf(brep, id);
        positions.push_back(positionOf(brep, useStartVertex(edgeOf(brep, use.edge), use)));
    }
    return positions;
}

}  // namespace

std::optional<std::vector<HoleMatch>> pairInnerBounds(Bounds& bounds, const Brep& brep, const Face& toolFace,
                                                      const Face& targetFace,
                                                      const std::set<FaceBoundId>& alreadyMatched,
                                                      std::set<FaceBoundId>& matched) {
    std::set<FaceBoundId> working = alreadyMatched;
    std::vector<HoleMatch> matches;
    for (const FaceBoundId& id : toolFace.bounds) {
        const FaceBound& bound = faceBoundOf(brep, id);
        if (bound.role != FaceBoundRole::inner) continue;
        std::optional<HoleMatch> match =
            matchInnerBound(bounds, brep, bound, targetFace, working, bounds.contactTolerance);
        if (!match) return std::nullopt;
        working.insert(match->targetBound);
        matched.insert(match->targetBound);
        matches.push_back(std::move(*match));
    }
    return matches;
}

std::optional<HoleMatch> matchInnerBound(Bounds& bounds, const Brep& brep, const FaceBound& toolBound,
                                         const Face& targetFace, const std::set<FaceBoundId>& excluded,
                                         double tolerance) {
    const Loop& tool = loopOf(brep, toolBound.loop);
    const std::vector<Point3> toolVertices = loopVertexPositions(brep, tool);
    const std::size_t n = toolVertices.size();
    for (const FaceBoundId& targetId : targetFace.bounds) {
        const FaceBound& targetBound = faceBoundOf(brep, targetId);
        if (targetBound.role != FaceBoundRole::inner || excluded.count(targetId) != 0) continue;
        const Loop& target = loopOf(brep, targetBound.loop);
        const std::vector<Point3> targetVertices = loopVertexPositions(brep, target);
        const std::size_t m = targetVertices.size();
        std::vector<std::optional<std::size_t>> match(n);
        std::vector<bool> used(m, false);
        bool ok = true;
        for (std::size_t i = 0; i < n && ok; ++i) {
            for (std::size_t j = 0; j < m && ok; ++j) {
                chargeWork(bounds, 1);
                if ((targetVertices[j] - toolVertices[i]).length() > tolerance) continue;
                ok = !match[i] && !used[j];
                match[i] = j;
                used[j] = true;
            }
        }
        const auto first = std::find_if(match.begin(), match.end(), [](const auto& j) { return j.has_value(); });
        if (!ok || first == match.end()) continue;
        const std::size_t s = static_cast<std::size_t>(first - match.begin());
        for (const bool reversed : {true, false}) {
            std::optional<HoleMatch> found =
                walkMatchedSegments(bounds, brep, tool, target, match, used, s, reversed, tolerance);
            if (!found) continue;
            found->targetBound = targetId;
            return found;
        }
    }
    return std::nullopt;
}

bool chainsCoincide(Bounds& bounds, const Brep& brep, const std::vector<EdgeId>& toolEdges,
                    const std::vector<EdgeId>& targetEdges, double tolerance) {
    if (toolEdges.empty() || targetEdges.empty()) return false;
    const bool oneToOne = toolEdges.size() == 1 && targetEdges.size() == 1;
    if (!oneToOne && toolEdges.size() != 1 && targetEdges.size() != 1) return false;
    const bool toolIsSingle = toolEdges.size() == 1;
    const Edge& single = edgeOf(brep, toolIsSingle ? toolEdges.front() : targetEdges.front());
    const std::vector<EdgeId>& others = toolIsSingle ? targetEdges : toolEdges;
    const geometry::AnalyticCurve& curve = curveOf(brep, single.curve);
    const Point3& s0 = positionOf(brep, single.start);
    const Point3& s1 = positionOf(brep, single.end);
    if (single.start != single.end && curveStraightBetween(bounds, &curve, s0, s1, tolerance))
        return straightChainCoincides(bounds, brep, s0, s1, others, tolerance);
    const std::optional<CircleView> view = circleViewOf(curve);
    if (!view) return false;
    return circularChainCoincides(bounds, brep, single, *view, others, oneToOne, tolerance);
}

bool curveStraightBetween(Bounds& bounds, const geometry::AnalyticCurve* curve, const Point3& start, const Point3& end,
                          double tolerance) {
    if (curve == nullptr) return false;
    const auto& value = curve->value();
    if (std::holds_alternative<geometry::StraightLineCurve>(value)) return true;
    if (const auto* spline = std::get_if<geometry::BSplineCurve>(&value))
        return controlPointsOnSegment(bounds, spline->controlPoints(), start, end, tolerance);
    if (const auto* rational = std::get_if<geometry::RationalBSplineCurve>(&value)) {
        const auto& weights = rational->weights();
        if (!std::all_of(weights.begin(), weights.end(), [](double w) { return w > 0.0; })) return false;
        return controlPointsOnSegment(bounds, rational->base().controlPoints(), start, end, tolerance);
    }
    if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&value)) {
        if (std::holds_alternative<geometry::StraightLineCurve>(trimmed->basis())) return true;
        if (const auto* basis = std::get_if<geometry::BSplineCurve>(&trimmed->basis()))
            return controlPointsOnSegment(bounds, basis->controlPoints(), start, end, tolerance);
    }
    return false;
}

std::pair<double, double> arcAngleRange(const Brep& brep, const Edge& edge, const geometry::CircularCurve& circle,
                                        bool curveSense) {
    const bool forward = curveSense == edge.sameSense;
    const double start = angleOnCircle(circle, positionOf(brep, forward ? edge.start : edge.end));
    double end = angleOnCircle(circle, positionOf(brep, forward ? edge.end : edge.start));
    while (end <= start) end += geometry::twoPi;
    return {start, end - start};
}

Point3 pointOnCircle(const geometry::CircularCurve& circle, double angle) {
    const geometry::AxisPlacement3& frame = circle.placement();
    return frame.origin() + Vector3(frame.xDirection()) * (circle.radius() * std::cos(angle)) +
           Vector3(frame.yDirection()) * (circle.radius() * std::sin(angle));
}

bool sameCircle(const geometry::CircularCurve& a, const geometry::CircularCurve& b, double tolerance) {
    return (a.placement().origin() - b.placement().origin()).length() <= tolerance &&
           std::abs(a.radius() - b.radius()) <= tolerance &&
           std::abs(dot(a.placement().axis(), b.placement().axis())) >= 0.999999999999;
}

}  // namespace morvi::topology::planar_contact_detail
