#include "geometry/paths/path_nodes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "geometry/enclosures/knot_crossing_mode.h"
#include "geometry/intersection/intersection_node.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/paths/endpoint_reconciliation.h"
#include "geometry/primitives/bounding_box3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"

namespace morvi::geometry {
namespace {

// Bounds round up with nextAbove, which throws on a non-finite value as all
// patch arithmetic does.
using topology::nextAbove;

double snapCoordinate(double x, const ParameterDomain& domain) {
    const double a = domain.lower;
    const double b = domain.upper;
    const double w = (b - a) * 1e-12;
    if (!std::isfinite(w)) return x;
    if (x < a && !(x < a - w)) return a;
    if (x > b && !(x > b + w)) return b;
    return x;
}

bool holds(const PatchInterval& interval, double x) { return interval.lo <= x && x <= interval.hi; }

// Exact at both ends and monotone between: the plain blend where the ends
// straddle zero, otherwise a step from x that never passes y.
double interpolateMonotone(double x, double y, double t) {
    if ((x <= 0.0 && 0.0 <= y) || (y <= 0.0 && 0.0 <= x)) return t * y + (1.0 - t) * x;
    if (t == 1.0) return y;
    const double value = std::fma(t, y - x, x);
    return x <= y ? std::min(value, y) : std::max(value, y);
}

ParameterPoint2 interpolateParameter(const ParameterPoint2& a, const ParameterPoint2& b, double t) {
    return ParameterPoint2(interpolateMonotone(a.u, b.u, t), interpolateMonotone(a.v, b.v, t));
}

}  // namespace

Point3 boundsCentre(const BoundingBox3& box) {
    const Point3& low = box.minimum();
    const Point3& high = box.maximum();
    return Point3(intervalMidpoint({low.x(), high.x()}), intervalMidpoint({low.y(), high.y()}),
                  intervalMidpoint({low.z(), high.z()}));
}

IntersectionPathNode makeIntersectionPathNode(const AnalyticSurface& firstSurface, const AnalyticSurface& secondSurface,
                                              const SurfaceIntersectionChart& root, std::uint64_t id) {
    const Point3 point = boundsCentre(chartSpaceBounds(firstSurface, secondSurface, root));
    return {id, point, ParameterPoint2(intervalMidpoint(root.box[0]), intervalMidpoint(root.box[1])),
            ParameterPoint2(intervalMidpoint(root.box[2]), intervalMidpoint(root.box[3])), root.box};
}

ParameterPoint2 snapToSurfaceDomain(const AnalyticSurface& surface, const ParameterPoint2& point) {
    const std::optional<SurfaceParameterDomain> domain = surfaceDomainOf(surface);
    if (!domain) return point;
    return ParameterPoint2(snapCoordinate(point.u, domain->u), snapCoordinate(point.v, domain->v));
}

double parameterDisplacementBound(const AnalyticSurface& surface, const ParameterBSplineCurve& oldCurve,
                                  const std::vector<ParameterPoint2>& newControls) {
    const std::vector<ParameterPoint2>& oldControls = oldCurve.controlPoints();
    PatchRectangle rectangle{{oldControls.front().u, oldControls.front().u},
                             {oldControls.front().v, oldControls.front().v}};
    double du = 0.0;
    double dv = 0.0;
    const auto include = [&rectangle](const ParameterPoint2& p) {
        rectangle.u = hull(rectangle.u, pointInterval(p.u));
        rectangle.v = hull(rectangle.v, pointInterval(p.v));
    };
    for (std::size_t k = 0; k < oldControls.size(); ++k) {
        include(oldControls[k]);
        if (k < newControls.size()) {
            include(newControls[k]);
            du = std::max(du, std::fabs(newControls[k].u - oldControls[k].u));
            dv = std::max(dv, std::fabs(newControls[k].v - oldControls[k].v));
        }
    }
    du = nextAbove(du);
    dv = nextAbove(dv);
    if (const std::optional<SurfaceParameterDomain> domain = surfaceDomainOf(surface)) {
        rectangle.u = {snapCoordinate(rectangle.u.lo, domain->u), snapCoordinate(rectangle.u.hi, domain->u)};
        rectangle.v = {snapCoordinate(rectangle.v.lo, domain->v), snapCoordinate(rectangle.v.hi, domain->v)};
    }
    const bool savedKnotSpan = topology::kernelContext().intersectionFlag;
    if (geometryRevisionAtLeast(kRevisionKnotSpanDisplacementBound)) topology::kernelContext().intersectionFlag = true;
    SurfaceEnclosure enclosure{};
    try {
        enclosure = surfacePatchEnclosure(surface, rectangle);
    } catch (...) {
        topology::kernelContext().intersectionFlag = savedKnotSpan;
        throw;
    }
    topology::kernelContext().intersectionFlag = savedKnotSpan;
    double bound = 0.0;
    for (int c = 0; c < 3; ++c) {
        const double alongU = nextAbove(magnitude(enclosure.derivativeU[c]) * du);
        const double alongV = nextAbove(magnitude(enclosure.derivativeV[c]) * dv);
        bound = nextAbove(bound + nextAbove(alongU + alongV));
    }
    return bound;
}

void adjustSharedEndpoints(PairedIntersectionCurve& curve, const AnalyticSurface& firstSurface,
                           const AnalyticSurface& secondSurface, const IntersectionPathNode& start,
                           const IntersectionPathNode& end, double budget) {
    const BSplineCurve& space = curve.curve;
    const std::vector<Point3> spaceControls = reconcileCurveEndpoints(
        space.controlPoints(), start.point, end.point, space.degree(), space.multiplicities(), space.knotValues());
    double movement = 0.0;
    for (std::size_t k = 0; k < spaceControls.size(); ++k) {
        const Point3& before = space.controlPoints()[k];
        const Point3& after = spaceControls[k];
        const double d[3] = {before.x() - after.x(), before.y() - after.y(), before.z() - after.z()};
        double m[3];
        for (int c = 0; c < 3; ++c) {
            m[c] = std::max(std::fabs(topology::nextBelow(d[c])), std::fabs(topology::nextAbove(d[c])));
        }
        movement = std::max(movement, nextAbove(nextAbove(m[0] + m[1]) + m[2]));
    }
    const ParameterBSplineCurve& first = curve.firstParameterCurve;
    const ParameterBSplineCurve& second = curve.secondParameterCurve;
    const std::vector<ParameterPoint2> firstControls =
        reconcileCurveEndpoints(first.controlPoints(), snapToSurfaceDomain(firstSurface, start.firstParameter),
                                snapToSurfaceDomain(firstSurface, end.firstParameter), first.degree(),
                                first.multiplicities(), first.knotValues());
    const std::vector<ParameterPoint2> secondControls =
        reconcileCurveEndpoints(second.controlPoints(), snapToSurfaceDomain(secondSurface, start.secondParameter),
                                snapToSurfaceDomain(secondSurface, end.secondParameter), second.degree(),
                                second.multiplicities(), second.knotValues());
    const double m1 = parameterDisplacementBound(firstSurface, first, firstControls);
    const double m2 = parameterDisplacementBound(secondSurface, second, secondControls);
    const double grown = nextAbove(nextAbove(curve.positionalBound + movement) + std::max(m1, m2));
    if (grown > budget) throw std::runtime_error("Shared endpoint adjustment exceeds curve tolerance");

    BSplineCurve newSpace(space.id(), space.degree(), spaceControls, space.knotValues(), space.multiplicities(), false,
                          false);
    ParameterBSplineCurve newFirst(first.degree(), firstControls, first.knotValues(), first.multiplicities(), false,
                                   false);
    ParameterBSplineCurve newSecond(second.degree(), secondControls, second.knotValues(), second.multiplicities(),
                                    false, false);
    curve.curve = std::move(newSpace);
    curve.firstParameterCurve = std::move(newFirst);
    curve.secondParameterCurve = std::move(newSecond);
    curve.positionalBound = grown;
}

bool PairedIntersectionCurve::adjustSharedEndpoints(const AnalyticSurface& firstSurface,
                                                    const AnalyticSurface& secondSurface,
                                                    const IntersectionPathNode& start, const IntersectionPathNode& end,
                                                    double budget, std::string& error) {
    try {
        const bool domainsMatch =
            curve.domain() == firstParameterCurve.domain() && curve.domain() == secondParameterCurve.domain();
        if (!std::isfinite(budget) || !(budget > 0.0) || !std::isfinite(positionalBound) || !(positionalBound >= 0.0) ||
            positionalBound > budget || !domainsMatch) {
            throw std::invalid_argument("Invalid paired curve domains or endpoint tolerance budget");
        }
        PairedIntersectionCurve copy = *this;
        geometry::adjustSharedEndpoints(copy, firstSurface, secondSurface, start, end, budget);
        *this = std::move(copy);
        error.clear();
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
}

CurveId takeCurveId(const CurveIdSource& source, CurveIdSet& issued) {
    const CurveId id = source();
    if (!id.isValid() || issued.count(id) != 0) throw std::runtime_error("Curve identities must be valid and unique");
    issued.insert(id);
    return id;
}

namespace {

struct StubEnds {
    const IntersectionPathNode& a;
    const IntersectionPathNode& z;
};

// The largest distance, over 65 samples, of the straight stub from either
// surface's image of its interpolated parameters.
double stubDeviation(const AnalyticSurface& firstSurface, const AnalyticSurface& secondSurface, const StubEnds& ends) {
    const Vector3 chord = ends.z.point - ends.a.point;
    double largest = 0.0;
    for (int j = 0; j <= 64; ++j) {
        const double t = j / 64.0;
        const Point3 p = ends.a.point + chord * t;
        const ParameterPoint2 a = interpolateParameter(ends.a.firstParameter, ends.z.firstParameter, t);
        const ParameterPoint2 b = interpolateParameter(ends.a.secondParameter, ends.z.secondParameter, t);
        const Vector3 onFirst = surfacePointAt(firstSurface, a.u, a.v) - p;
        const Vector3 onSecond = surfacePointAt(secondSurface, b.u, b.v) - p;
        const double d1 = onFirst.length();
        const double d2 = onSecond.length();
        if (!std::isfinite(d1) || !std::isfinite(d2))
            throw std::invalid_argument("Geometry coordinates must be finite");
        largest = std::max({largest, d1, d2});
    }
    return largest;
}

PairedIntersectionCurve straightStub(CurveId id, const StubEnds& ends, double bound) {
    const Vector3 chord = ends.z.point - ends.a.point;
    std::vector<Point3> space;
    std::vector<ParameterPoint2> first;
    std::vector<ParameterPoint2> second;
    for (int j = 0; j <= 3; ++j) {
        const double t = j / 3.0;
        space.push_back(j == 3 ? ends.z.point : ends.a.point + chord * t);
        first.push_back(interpolateParameter(ends.a.firstParameter, ends.z.firstParameter, t));
        second.push_back(interpolateParameter(ends.a.secondParameter, ends.z.secondParameter, t));
    }
    return {BSplineCurve(id, 3, std::move(space), {0.0, 1.0}, {4, 4}, false, false),
            ParameterBSplineCurve(3, std::move(first), {0.0, 1.0}, {4, 4}, false, false),
            ParameterBSplineCurve(3, std::move(second), {0.0, 1.0}, {4, 4}, false, false), bound};
}

// The first cover node whose capture box holds the end's parameters.
const SurfaceIntersectionNode* capturingNode(const std::vector<SurfaceIntersectionNode>& coverNodes,
                                             const IntersectionPathNode& end, std::size_t& index) {
    for (std::size_t k = 0; k < coverNodes.size(); ++k) {
        const ParameterBox& capture = coverNodes[k].coreBox;
        if (holds(capture[0], end.firstParameter.u) && holds(capture[1], end.firstParameter.v) &&
            holds(capture[2], end.secondParameter.u) && holds(capture[3], end.secondParameter.v)) {
            index = k;
            return &coverNodes[k];
        }
    }
    return nullptr;
}

void attachStub(const AnalyticSurface& firstSurface, const AnalyticSurface& secondSurface,
                OrderedIntersectionPath& path, const std::vector<SurfaceIntersectionNode>& coverNodes,
                PathCallState& state, const CurveIdSource& curveIds, double tolerance, bool front) {
    const IntersectionPathNode end = front ? path.nodes.front() : path.nodes.back();
    std::size_t index = 0;
    const SurfaceIntersectionNode* record = capturingNode(coverNodes, end, index);
    if (record == nullptr) return;
    if (state.coverNodeIds.size() < coverNodes.size()) state.coverNodeIds.resize(coverNodes.size(), 0);
    if (state.coverNodeIds[index] == 0) {
        state.coverNodeIds[index] = state.takeNodeId();
        state.sharedNodes.push_back(state.coverNodeIds[index]);
    }
    const IntersectionPathNode node{state.coverNodeIds[index],
                                    Point3(record->x, record->y, record->z),
                                    ParameterPoint2(record->u1, record->v1),
                                    ParameterPoint2(record->u2, record->v2),
                                    {PatchInterval{record->u1, record->u1}, PatchInterval{record->v1, record->v1},
                                     PatchInterval{record->u2, record->u2}, PatchInterval{record->v2, record->v2}}};
    const StubEnds ends = front ? StubEnds{node, end} : StubEnds{end, node};
    const double bound = 2.0 * stubDeviation(firstSurface, secondSurface, ends) + 1e-12;
    if (bound > tolerance) throw std::runtime_error("A node's stub exceeds the path tolerance");
    const CurveId id = takeCurveId(curveIds, state.curveIds);

    SurfaceIntersectionChart stubChart;
    stubChart.certified = false;
    stubChart.graphAxis = 0;
    stubChart.box = record->coveredBox;
    stubChart.reason = "Node stub";
    stubChart.excluded = false;
    IntersectionPathSegment stub{ends.a.id, ends.z.id, std::move(stubChart), straightStub(id, ends, bound), true};
    if (front) {
        path.nodes.insert(path.nodes.begin(), node);
        path.segments.insert(path.segments.begin(), std::move(stub));
    } else {
        path.nodes.push_back(node);
        path.segments.push_back(std::move(stub));
    }
}

}  // namespace

void attachNodeStubs(const AnalyticSurface& firstSurface, const AnalyticSurface& secondSurface,
                     OrderedIntersectionPath& path, const std::vector<SurfaceIntersectionNode>& coverNodes,
                     PathCallState& state, const CurveIdSource& curveIds, double tolerance) {
    if (path.closed || path.segments.empty() || coverNodes.empty()) return;
    attachStub(firstSurface, secondSurface, path, coverNodes, state, curveIds, tolerance, true);
    attachStub(firstSurface, secondSurface, path, coverNodes, state, curveIds, tolerance, false);
}

}  // namespace morvi::geometry
