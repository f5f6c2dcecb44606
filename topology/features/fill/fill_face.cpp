#include "topology/features/fill/fill_face.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "geometry/pcurves/parameter_line.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "topology/brep/brep_builder.h"
#include "topology/features/coded_error.h"
#include "topology/features/fill/fill_loop.h"
#include "topology/features/fill/fill_side_fit.h"

namespace morvi::topology {
namespace {

struct FillCoonsSide {
    std::vector<std::size_t> pieces;  // loop indexes, in loop order
    FillSideChain chain;
    bool reversed = false;
};

// The knots of a cubic in the builder's form: distinct values and their
// multiplicities.
std::pair<std::vector<double>, std::vector<std::uint32_t>> fillKnotRuns(const SplineRecord& record) {
    return splineKnotMultiplicities(record.knots);
}

std::vector<std::size_t> fillCorners(const std::vector<SplineRecord>& loop) {
    std::vector<std::size_t> corners;
    const std::size_t count = loop.size();
    for (std::size_t k = 0; k < count; ++k) {
        const SplineRecord& before = loop[(k + count - 1) % count];
        const SplineRecord& piece = loop[k];
        const geometry::Vector3 a = normalizedOrUnchanged(evaluateSplineRecord(before, before.knots.back()).derivative);
        const geometry::Vector3 b = normalizedOrUnchanged(evaluateSplineRecord(piece, piece.knots.front()).derivative);
        if (geometry::cross(a, b).length() > 1e-6 || geometry::dot(a, b) <= 0) corners.push_back(k);
    }
    return corners;
}

// Lines of the pieces of one side on the patch's edge where the fixed
// parameter is `fixed`, mapping each piece's knot range onto its share of
// the side's chain parameter.
void addFillSidePCurves(BrepBuilder& builder, const std::vector<EdgeId>& edges, const std::vector<SplineRecord>& loop,
                        const FillCoonsSide& side, SurfaceId surface, bool alongU, double fixed) {
    const std::size_t s = side.pieces.size();
    for (std::size_t j = 0; j < s; ++j) {
        const SplineRecord& piece = loop[side.pieces[j]];
        const double a = piece.knots.front();
        const double b = piece.knots.back();
        const double at = side.reversed ? side.chain.breakpoints[s - j] : side.chain.breakpoints[j];
        const double bt = side.reversed ? side.chain.breakpoints[s - j - 1] : side.chain.breakpoints[j + 1];
        const double slope = (bt - at) / (b - a);
        const double start = at - a * slope;
        const geometry::ParameterPoint2 origin = alongU ? geometry::ParameterPoint2(start, fixed)
                                                        : geometry::ParameterPoint2(fixed, start);
        const geometry::ParameterVector2 direction = alongU ? geometry::ParameterVector2{slope, 0.0}
                                                            : geometry::ParameterVector2{0.0, slope};
        (void)builder.addPCurve(edges[side.pieces[j]], surface,
                                geometry::ParametricCurve(geometry::ParameterLine(origin, direction, {a, b})));
    }
}

SurfaceId addFillCoonsPatch(BrepBuilder& builder, const std::vector<SplineRecord>& loop,
                            const std::vector<std::size_t>& cornerList, const std::vector<EdgeId>& edges,
                            const geometry::GeometryTolerance& tolerance) {
    const std::size_t sideCount = cornerList.size();
    std::vector<std::vector<std::size_t>> sides(sideCount);
    for (std::size_t j = 0; j < sideCount; ++j) {
        for (std::size_t k = cornerList[j]; k != cornerList[(j + 1) % sideCount]; k = (k + 1) % loop.size()) {
            sides[j].push_back(k);
        }
    }
    if (sideCount == 3) {
        std::size_t longest = 0;
        double best = -1.0;
        for (std::size_t j = 0; j < 3; ++j) {
            double length = 0.0;
            for (const std::size_t k : sides[j]) length += splineRecordLength(loop[k]);
            if (length > best) {
                best = length;
                longest = j;
            }
        }
        std::rotate(sides.begin(), sides.begin() + static_cast<std::ptrdiff_t>(longest), sides.end());
    }

    auto side = [&](std::size_t j, bool reversed) {
        FillCoonsSide made{sides[j], fillSideChain(loop, sides[j], reversed), reversed};
        return made;
    };
    const FillCoonsSide side0 = side(0, false);
    const FillCoonsSide sideLast = side(sideCount - 1, true);
    const FillCoonsSide side1 = side(1, false);
    SplineRecord c0 = fitFillSide(side0.chain, tolerance);
    SplineRecord d0 = fitFillSide(sideLast.chain, tolerance);
    SplineRecord d1 = fitFillSide(side1.chain, tolerance);
    SplineRecord c1;
    std::optional<FillCoonsSide> side2;
    if (sideCount == 4) {
        side2 = side(2, true);
        c1 = fitFillSide(side2->chain, tolerance);
    } else {
        c1.degree = 3;
        c1.controlPoints.assign(4, d1.controlPoints.back());
        c1.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    }
    c1.controlPoints.front() = d0.controlPoints.back();
    c1.controlPoints.back() = d1.controlPoints.back();
    c0.controlPoints.front() = d0.controlPoints.front();
    c0.controlPoints.back() = d1.controlPoints.front();

    // The net is the product of the two directions' counts: checked before
    // anything of that size is made.
    const std::size_t uCount = c0.controlPoints.size() + missingKnots(c1, c0).size();
    const std::size_t vCount = d0.controlPoints.size() + missingKnots(d1, d0).size();
    const std::uint64_t available = builder.limits().maxControlPoints - std::min(builder.limits().maxControlPoints,
                                                                                  builder.controlPointsUsed());
    if (static_cast<double>(uCount) * static_cast<double>(vCount) > static_cast<double>(available)) {
        raiseCodedError("fill_brep_invalid", "B-spline surface resource limit exceeded");
    }
    makeKnotsCompatible(c0, c1);
    makeKnotsCompatible(d0, d1);

    const std::vector<double> xi = grevilleAbscissae(c0);
    const std::vector<double> eta = grevilleAbscissae(d0);
    const geometry::Point3 p00 = c0.controlPoints.front();
    const geometry::Point3 p10 = c0.controlPoints.back();
    const geometry::Point3 p01 = c1.controlPoints.front();
    const geometry::Point3 p11 = c1.controlPoints.back();
    const geometry::Point3 o(0, 0, 0);
    std::vector<std::vector<geometry::Point3>> net(c0.controlPoints.size());
    for (std::size_t m = 0; m < net.size(); ++m) {
        const double x = xi[m];
        net[m].reserve(d0.controlPoints.size());
        for (std::size_t i = 0; i < d0.controlPoints.size(); ++i) {
            const double y = eta[i];
            const geometry::Vector3 blended = (c0.controlPoints[m] - o) * (1 - y) + (c1.controlPoints[m] - o) * y +
                                              (d0.controlPoints[i] - o) * (1 - x) + (d1.controlPoints[i] - o) * x -
                                              ((p00 - o) * ((1 - x) * (1 - y)) + (p10 - o) * (x * (1 - y)) +
                                               (p01 - o) * ((1 - x) * y) + (p11 - o) * (x * y));
            net[m].push_back(o + blended);
        }
    }
    auto [uKnots, uRuns] = fillKnotRuns(c0);
    auto [vKnots, vRuns] = fillKnotRuns(d0);
    const SurfaceId surface = builder.addBSplineSurface(3, 3, std::move(net), std::move(uKnots), std::move(uRuns),
                                                        std::move(vKnots), std::move(vRuns), false, false, false, false);
    addFillSidePCurves(builder, edges, loop, side0, surface, true, 0.0);
    addFillSidePCurves(builder, edges, loop, side1, surface, false, 1.0);
    if (side2) addFillSidePCurves(builder, edges, loop, *side2, surface, true, 1.0);
    addFillSidePCurves(builder, edges, loop, sideLast, surface, false, 0.0);
    return surface;
}

}  // namespace

std::vector<geometry::Point3> sampleLoopPoints(const std::vector<SplineRecord>& loop, int n) {
    std::vector<geometry::Point3> points;
    for (const SplineRecord& piece : loop) {
        const double first = piece.knots.front();
        const double last = piece.knots.back();
        for (int i = 0; i < n; ++i) {
            points.push_back(evaluateSplineRecord(piece, std::lerp(first, last, static_cast<double>(i) / n)).point);
        }
    }
    return points;
}

std::vector<double> grevilleAbscissae(const SplineRecord& cubic) {
    std::vector<double> abscissae;
    for (std::size_t i = 0; i < cubic.controlPoints.size(); ++i) {
        abscissae.push_back((cubic.knots[i + 1] + cubic.knots[i + 2] + cubic.knots[i + 3]) / 3);
    }
    return abscissae;
}

std::vector<double> missingKnots(const SplineRecord& from, const SplineRecord& into) {
    std::map<double, std::size_t> fromCounts;
    std::map<double, std::size_t> intoCounts;
    for (const double knot : from.knots) ++fromCounts[knot];
    for (const double knot : into.knots) ++intoCounts[knot];
    std::vector<double> missing;
    if (from.knots.size() < 10) return missing;
    std::vector<double> interior(from.knots.begin() + 4, from.knots.end() - 4);
    interior.erase(std::unique(interior.begin(), interior.end()), interior.end());
    for (const double value : interior) {
        const std::size_t have = intoCounts[value];
        if (fromCounts[value] > have) missing.insert(missing.end(), fromCounts[value] - have, value);
    }
    return missing;
}

void makeKnotsCompatible(SplineRecord& a, SplineRecord& b) {
    const std::vector<double> intoB = missingKnots(a, b);
    const std::vector<double> intoA = missingKnots(b, a);
    for (const double knot : intoB) insertSplineRecordKnot(b, knot);
    for (const double knot : intoA) insertSplineRecordKnot(a, knot);
}

FaceId addFillFace(BrepBuilder& builder, const std::vector<SplineRecord>& loop,
                             const geometry::GeometryTolerance& tolerance) {
    if (loop.size() < 2) raiseCodedError("fill_loop_invalid", "the loop needs at least two curves");
    if (loop.size() > maxFillLoopPieces) raiseCodedError("fill_loop_invalid", "the loop has more than 256 pieces");
    const double tol = tolerance.linear;

    const std::vector<geometry::Point3> samples = sampleLoopPoints(loop, 16);
    double nx = 0.0;
    double ny = 0.0;
    double nz = 0.0;
    double cx = 0.0;
    double cy = 0.0;
    double cz = 0.0;
    for (std::size_t j = 0; j < samples.size(); ++j) {
        const geometry::Point3& p = samples[j];
        const geometry::Point3& q = samples[(j + 1) % samples.size()];
        nx += (p.y() - q.y()) * (p.z() + q.z());
        ny += (p.z() - q.z()) * (p.x() + q.x());
        nz += (p.x() - q.x()) * (p.y() + q.y());
        cx += p.x();
        cy += p.y();
        cz += p.z();
    }
    const geometry::Vector3 newell(nx, ny, nz);
    const auto sampleCount = static_cast<double>(samples.size());
    const geometry::Point3 centroid(cx / sampleCount, cy / sampleCount, cz / sampleCount);
    if (0.5 * newell.length() <= tol * tol) raiseCodedError("fill_loop_invalid", "the loop encloses no area");
    const geometry::Vector3 normal = newell / newell.length();
    double deviation = 0.0;
    for (const geometry::Point3& p : sampleLoopPoints(loop, 32)) {
        deviation = std::max(deviation, std::abs(geometry::dot(p - centroid, normal)));
    }
    const bool planar = deviation <= tol;

    const std::size_t count = loop.size();
    std::vector<VertexId> vertices;
    for (const SplineRecord& piece : loop) vertices.push_back(builder.addVertex(piece.controlPoints.front()));
    std::vector<EdgeId> edges;
    for (std::size_t k = 0; k < count; ++k) {
        const CurveId curve = addSplineRecordCurve(builder, loop[k]);
        edges.push_back(builder.addEdgeWithSense(curve, vertices[k], vertices[(k + 1) % count], true));
    }

    SurfaceId surface;
    if (planar) {
        const geometry::Vector3 x = normalizedOrUnchanged(samples.front() - centroid);
        surface = builder.addPlane(centroid, geometry::Direction3(normal),
                                   geometry::Direction3(x - normal * geometry::dot(normal, x)));
    } else {
        const std::vector<std::size_t> corners = fillCorners(loop);
        if (corners.size() > 4) {
            raiseCodedError("fill_too_many_sides", "a non-planar loop has " + std::to_string(corners.size()) +
                                                       " sides; Fill takes three or four");
        }
        if (corners.size() < 3) raiseCodedError("fill_loop_invalid", "a non-planar loop needs three or four sides");
        surface = addFillCoonsPatch(builder, loop, corners, edges, tolerance);
    }

    std::vector<EdgeUseId> uses;
    for (const EdgeId& edge : edges) uses.push_back(builder.addEdgeUse(edge, true));
    const FaceBoundId bound = builder.addFaceBound(builder.addLoop(std::move(uses)), FaceBoundRole::outer, true);
    return builder.addFace(surface, {bound}, true);
}

}  // namespace morvi::topology
