#include "topology/features/extrude/extruded_body.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

#include "geometry/pcurves/parameter_line.h"
#include "geometry/primitives/transform3.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology {

namespace {

using geometry::ParameterPoint2;
using geometry::Point3;

constexpr double kExtrusionLevelCap = 1000000.0;
constexpr std::size_t kExtrusionLoopPointLimit = 512;
constexpr double kExtrusionFullTurn = 2.0 * std::numbers::pi;

Point3 extrusionModelPoint(const geometry::Transform3& toModel, const ParameterPoint2& p, double level) {
    return toModel.applyToPoint(Point3(p.u, p.v, level));
}

bool isSingleCircleLoop(const ExtrusionSegmentLoop& loop, double angularTolerance) {
    if (loop.segments.size() != 1 || !loop.closed) return false;
    const ExtrusionSegment& only = loop.segments.front();
    return only.isCircular() &&
           std::fabs(std::fabs(only.endParameter - only.startParameter) - kExtrusionFullTurn) <= angularTolerance;
}

std::size_t extrusionPointCount(const ExtrusionSegmentLoop& loop) {
    return loop.segments.size() + (loop.closed ? 0 : 1);
}

void requireExtrusionLoopLimits(const ExtrusionSegmentLoop& loop, double angularTolerance) {
    if (isSingleCircleLoop(loop, angularTolerance)) return;
    const std::size_t points = extrusionPointCount(loop);
    if (points < 2 || points > kExtrusionLoopPointLimit)
        throw std::invalid_argument("Extrusion profile exceeds edge limits");
}

geometry::ParameterDomain orderedDomain(double a, double b) { return {std::min(a, b), std::max(a, b)}; }

geometry::ParameterLine pcurveLine(double u, double v, double du, double dv, const geometry::ParameterDomain& domain) {
    return geometry::ParameterLine(ParameterPoint2(u, v), geometry::ParameterVector2{du, dv}, domain);
}

std::vector<std::uint32_t> unsignedMultiplicities(const std::vector<std::int32_t>& multiplicities) {
    std::vector<std::uint32_t> result;
    result.reserve(multiplicities.size());
    for (std::int32_t m : multiplicities) result.push_back(static_cast<std::uint32_t>(m));
    return result;
}

// The per-loop lists of one body: vertices by point, edges by segment.
struct ExtrudedLoopEdges {
    std::vector<VertexId> bottomVertices;
    std::vector<VertexId> topVertices;
    std::vector<EdgeId> bottomEdges;
    std::vector<EdgeId> topEdges;
    std::vector<EdgeId> verticalEdges;
};

class ExtrudedBodyAssembly {
public:
    ExtrudedBodyAssembly(BrepBuilder& builder, const geometry::AxisPlacement3& frame, double startLevel,
                         double endLevel, const geometry::GeometryTolerance& tolerance, bool circleTopology,
                         bool surface)
        : builder_(builder),
          frame_(frame),
          toModel_(frame.toTransform()),
          normal_(frame.axis()),
          start_(startLevel),
          end_(endLevel),
          tolerance_(tolerance),
          circleTopology_(circleTopology),
          surface_(surface) {}

    void addLoop(const ExtrusionSegmentLoop& loop, bool outer) {
        const std::vector<ExtrusionSegment>& segments = loop.segments;
        const bool singleCircle = isSingleCircleLoop(loop, tolerance_.angular);
        std::vector<ParameterPoint2> points;
        for (const ExtrusionSegment& segment : segments) points.push_back(segment.startPoint);
        if (!loop.closed) points.push_back(segments.back().endPoint);
        const std::size_t n = points.size();
        const auto next = [&loop, n](std::size_t k) { return loop.closed ? (k + 1) % n : k + 1; };

        ExtrudedLoopEdges edges;
        for (const ParameterPoint2& point : points) {
            edges.bottomVertices.push_back(builder_.addVertex(extrusionModelPoint(toModel_, point, start_)));
            edges.topVertices.push_back(builder_.addVertex(extrusionModelPoint(toModel_, point, end_)));
        }
        for (std::size_t k = 0; k < segments.size(); ++k) {
            const std::size_t j = next(k);
            edges.bottomEdges.push_back(
                levelEdge(segments[k], points[k], points[j], start_, edges.bottomVertices[k], edges.bottomVertices[j]));
            edges.topEdges.push_back(
                levelEdge(segments[k], points[k], points[j], end_, edges.topVertices[k], edges.topVertices[j]));
            edges.verticalEdges.push_back(verticalEdge(points[k], edges.bottomVertices[k], edges.topVertices[k]));
        }
        if (!loop.closed)
            edges.verticalEdges.push_back(
                verticalEdge(points[n - 1], edges.bottomVertices[n - 1], edges.topVertices[n - 1]));

        std::vector<EdgeUseId> bottomCapUses;
        std::vector<EdgeUseId> topCapUses;
        for (std::size_t k = 0; k < segments.size(); ++k) {
            if (!surface_) {
                bottomCapUses.push_back(builder_.addEdgeUse(edges.bottomEdges[n - 1 - k], false));
                topCapUses.push_back(builder_.addEdgeUse(edges.topEdges[k], true));
            }
            addSideFace(segments[k], points[k], points[next(k)], k, next(k), edges, singleCircle);
        }
        if (surface_) return;
        const FaceBoundRole role = outer ? FaceBoundRole::outer : FaceBoundRole::inner;
        bottomBounds_.push_back(builder_.addFaceBound(builder_.addLoop(std::move(bottomCapUses)), role, true));
        topBounds_.push_back(builder_.addFaceBound(builder_.addLoop(std::move(topCapUses)), role, true));
    }

    void closeBody() {
        if (!surface_) {
            const geometry::Direction3& x = frame_.xDirection();
            const geometry::Direction3 down(-normal_.vector());
            const SurfaceId bottom =
                builder_.addPlane(extrusionModelPoint(toModel_, ParameterPoint2(0, 0), start_), down, x);
            faces_.push_back(builder_.addFace(bottom, std::move(bottomBounds_), true));
            const SurfaceId top =
                builder_.addPlane(extrusionModelPoint(toModel_, ParameterPoint2(0, 0), end_), normal_, x);
            faces_.push_back(builder_.addFace(top, std::move(topBounds_), true));
        }
        const ShellId shell = builder_.addShell(std::move(faces_), std::nullopt, ShellRole::outer, true);
        builder_.addBody({shell}, !surface_);
    }

private:
    EdgeId levelEdge(const ExtrusionSegment& segment, const ParameterPoint2& from, const ParameterPoint2& to,
                     double level, VertexId va, VertexId vb) {
        if (segment.isSpline()) return addSplineEdge(builder_, segment, toModel_, level, va, vb);
        if (segment.isCircular()) return addCircularEdge(builder_, segment, frame_, toModel_, level, va, vb);
        return addStraightEdge(builder_, extrusionModelPoint(toModel_, from, level),
                               extrusionModelPoint(toModel_, to, level), va, vb);
    }

    EdgeId verticalEdge(const ParameterPoint2& point, VertexId bottom, VertexId top) {
        return addStraightEdge(builder_, extrusionModelPoint(toModel_, point, start_),
                               extrusionModelPoint(toModel_, point, end_), bottom, top);
    }

    void addSideFace(const ExtrusionSegment& segment, const ParameterPoint2& from, const ParameterPoint2& to,
                     std::size_t k, std::size_t j, const ExtrudedLoopEdges& edges, bool singleCircle) {
        const SurfaceId surface = sideSurface(segment, from, to);
        addSidePCurves(segment, surface, k, j, edges, singleCircle);
        const LoopId loop = builder_.addLoop({
            builder_.addEdgeUse(edges.bottomEdges[k], true),
            builder_.addEdgeUse(edges.verticalEdges[j], true),
            builder_.addEdgeUse(edges.topEdges[k], false),
            builder_.addEdgeUse(edges.verticalEdges[k], false),
        });
        const FaceBoundId bound = builder_.addFaceBound(loop, FaceBoundRole::outer, true);
        const bool curved = segment.isCircular() || segment.isSpline();
        const bool sense = !curved || segment.endParameter > segment.startParameter;
        faces_.push_back(builder_.addFace(surface, {bound}, sense));
    }

    SurfaceId sideSurface(const ExtrusionSegment& segment, const ParameterPoint2& from, const ParameterPoint2& to) {
        if (segment.isCircular()) {
            const geometry::AxisPlacement3 axisFrame(extrusionModelPoint(toModel_, segment.centre, 0.0), normal_,
                                                     frame_.xDirection());
            return builder_.addCylinder(
                axisFrame, segment.radius,
                {orderedDomain(segment.startParameter, segment.endParameter), geometry::ParameterDomain{start_, end_}});
        }
        const Point3 origin = extrusionModelPoint(toModel_, from, start_);
        const geometry::Vector3 run = extrusionModelPoint(toModel_, to, start_) - origin;
        const geometry::Direction3 outward(geometry::cross(run, normal_.vector()));
        const geometry::Direction3 along(run);
        const SurfaceId plane = builder_.addPlane(origin, outward, along);
        if (!segment.isSpline()) return plane;
        // The plane keeps its identity; the face lies on the ruled spline.
        return ruledSplineSurface(segment);
    }

    SurfaceId ruledSplineSurface(const ExtrusionSegment& segment) {
        std::vector<std::vector<Point3>> net;
        std::vector<std::vector<double>> weights;
        for (std::size_t i = 0; i < segment.controlPoints.size(); ++i) {
            const ParameterPoint2& control = segment.controlPoints[i];
            net.push_back(
                {extrusionModelPoint(toModel_, control, start_), extrusionModelPoint(toModel_, control, end_)});
            if (!segment.weights.empty()) weights.push_back({segment.weights[i], segment.weights[i]});
        }
        const auto degree = static_cast<std::uint32_t>(segment.degree);
        if (segment.weights.empty())
            return builder_.addBSplineSurface(degree, 1, std::move(net), segment.knotValues,
                                              unsignedMultiplicities(segment.multiplicities), {start_, end_}, {2, 2},
                                              false, false, false, false);
        return builder_.addRationalBSplineSurface(degree, 1, std::move(net), segment.knotValues,
                                                  unsignedMultiplicities(segment.multiplicities), {start_, end_},
                                                  {2, 2}, std::move(weights), false, false, false, false);
    }

    void addSidePCurves(const ExtrusionSegment& segment, SurfaceId surface, std::size_t k, std::size_t j,
                        const ExtrudedLoopEdges& edges, bool singleCircle) {
        const bool withPCurves = segment.isSpline() || (segment.isCircular() && circleTopology_);
        if (!withPCurves) return;
        const geometry::ParameterDomain along = orderedDomain(segment.startParameter, segment.endParameter);
        const geometry::ParameterDomain up{0.0, end_ - start_};
        builder_.addPCurve(edges.bottomEdges[k], surface, pcurveLine(0.0, start_, 1.0, 0.0, along));
        builder_.addPCurve(edges.topEdges[k], surface, pcurveLine(0.0, end_, 1.0, 0.0, along));
        if (segment.isCircular() && singleCircle) {
            // The seam bounds the face on both sides: the end of the turn first.
            builder_.addPCurve(edges.verticalEdges[k], surface, pcurveLine(segment.endParameter, start_, 0.0, 1.0, up));
            builder_.addPCurve(edges.verticalEdges[k], surface,
                               pcurveLine(segment.startParameter, start_, 0.0, 1.0, up));
            return;
        }
        builder_.addPCurve(edges.verticalEdges[k], surface, pcurveLine(segment.startParameter, start_, 0.0, 1.0, up));
        builder_.addPCurve(edges.verticalEdges[j], surface, pcurveLine(segment.endParameter, start_, 0.0, 1.0, up));
    }

    BrepBuilder& builder_;
    const geometry::AxisPlacement3& frame_;
    geometry::Transform3 toModel_;
    geometry::Direction3 normal_;
    double start_;
    double end_;
    geometry::GeometryTolerance tolerance_;
    bool circleTopology_;
    bool surface_;
    std::vector<FaceId> faces_;
    std::vector<FaceBoundId> bottomBounds_;
    std::vector<FaceBoundId> topBounds_;
};

}  // namespace

void requireExtrusionLevels(double startLevel, double endLevel, double linearTolerance) {
    const bool finite = std::isfinite(startLevel) && std::isfinite(endLevel);
    if (!finite || !(endLevel - startLevel > linearTolerance) || std::fabs(startLevel) > kExtrusionLevelCap ||
        std::fabs(endLevel) > kExtrusionLevelCap)
        throw std::invalid_argument("Extrusion depth must be positive and at most 1000000 mm");
}

BrepLimits extrusionBrepLimits() noexcept { return wholeBodyBrepLimits(); }

BrepValidationPolicy extrusionValidationPolicy(const geometry::GeometryTolerance& tolerance) {
    BrepValidationPolicy policy;
    policy.tolerance = tolerance;
    return policy;
}

void addExtrudedBody(BrepBuilder& builder, const geometry::AxisPlacement3& sketchFrame,
                     const std::vector<ExtrusionSegmentLoop>& loops, double startLevel, double endLevel,
                     const geometry::GeometryTolerance& tolerance, bool circleTopology, bool surface) {
    requireExtrusionLevels(startLevel, endLevel, tolerance.linear);
    for (const ExtrusionSegmentLoop& loop : loops) requireExtrusionLoopLimits(loop, tolerance.angular);
    ExtrudedBodyAssembly assembly(builder, sketchFrame, startLevel, endLevel, tolerance, circleTopology, surface);
    for (std::size_t i = 0; i < loops.size(); ++i) assembly.addLoop(loops[i], i == 0);
    assembly.closeBody();
}

std::shared_ptr<const Brep> buildExtrudedBrep(BrepBuilder& builder, bool surface) {
    BrepBuildResult result = builder.build();
    if (result.brep) return result.brep;
    const std::vector<BrepDiagnostic>& diagnostics = result.report.diagnostics;
    if (surface) {
        throw std::invalid_argument("surface_brep_invalid: " + (diagnostics.empty()
                                                                    ? std::string("the extruded surface is not valid")
                                                                    : diagnostics.front().detail));
    }
    throw std::invalid_argument(diagnostics.empty() ? std::string("Extrusion B-rep validation failed")
                                                    : diagnostics.front().detail);
}

EdgeId addStraightEdge(BrepBuilder& builder, const Point3& a, const Point3& b, VertexId va, VertexId vb) {
    const geometry::Vector3 run = b - a;
    const geometry::Direction3 direction(run);
    const CurveId line = builder.addLine(a, direction, {0.0, run.length()});
    return builder.addEdge(line, va, vb);
}

EdgeId addCircularEdge(BrepBuilder& builder, const ExtrusionSegment& segment,
                       const geometry::AxisPlacement3& sketchFrame, const geometry::Transform3& toModel, double level,
                       VertexId va, VertexId vb) {
    const geometry::AxisPlacement3 circleFrame(extrusionModelPoint(toModel, segment.centre, level), sketchFrame.axis(),
                                               sketchFrame.xDirection());
    const CurveId circle =
        builder.addCircle(circleFrame, segment.radius, orderedDomain(segment.startParameter, segment.endParameter));
    return builder.addEdgeWithSense(circle, va, vb, segment.endParameter > segment.startParameter);
}

EdgeId addSplineEdge(BrepBuilder& builder, const ExtrusionSegment& segment, const geometry::Transform3& toModel,
                     double level, VertexId va, VertexId vb) {
    std::vector<Point3> controls;
    controls.reserve(segment.controlPoints.size());
    for (const ParameterPoint2& control : segment.controlPoints)
        controls.push_back(extrusionModelPoint(toModel, control, level));
    const auto degree = static_cast<std::uint32_t>(segment.degree);
    CurveId curve = segment.weights.empty()
                        ? builder.addBSplineCurve(degree, std::move(controls), segment.knotValues,
                                                  unsignedMultiplicities(segment.multiplicities), false, false)
                        : builder.addRationalBSplineCurve(degree, std::move(controls), segment.knotValues,
                                                          unsignedMultiplicities(segment.multiplicities),
                                                          segment.weights, false, false);
    const geometry::ParameterDomain range = orderedDomain(segment.startParameter, segment.endParameter);
    const bool wholeRange = !segment.knotValues.empty() && range.lower == segment.knotValues.front() &&
                            range.upper == segment.knotValues.back();
    if (!wholeRange) {
        const geometry::AnalyticCurve* basis = builder.findCurve(curve);
        const auto* spline = basis == nullptr ? nullptr : std::get_if<geometry::BSplineCurve>(&basis->value());
        if (spline == nullptr) throw std::invalid_argument("Unexpected rational profile trim");
        curve = builder.addTrimmedCurve(geometry::BSplineCurve(*spline), range, true);
    }
    return builder.addEdgeWithSense(curve, va, vb, segment.endParameter > segment.startParameter);
}

}  // namespace morvi::topology
