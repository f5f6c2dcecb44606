// The vertices and closing edges the vertex plans add: straight lines and
// arcs between new vertices, and the arcs across a fillet's section.

#include <cmath>
#include <cstddef>
#include <optional>
#include <numbers>
#include <utility>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/axis_placement3.h"
#include "topology/blends/blend_cross_section.h"
#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_refusal.h"
#include "topology/blends/edge_blend_evaluator.h"
#include "topology/blends/vertex_plans.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr double fullTurn = 2.0 * std::numbers::pi;

double turnIntoRange(double angle) {
    while (angle < 0.0) angle += fullTurn;
    while (angle >= fullTurn) angle -= fullTurn;
    return angle;
}

double ellipseAngleOf(const geometry::AxisPlacement3& placement, double radiusX, double radiusY, const Point3& p) {
    const Vector3 offset = p - placement.origin();
    const double angle = std::atan2(dot(offset, placement.yDirection().vector()) / radiusY,
                                    dot(offset, placement.xDirection().vector()) / radiusX);
    return angle < 0.0 ? angle + fullTurn : angle;
}

}  // namespace

VertexId BlendBuilder::edgeStart(const EdgeId& edge) const { return findEdge(edge).start; }

const geometry::AnalyticCurve& BlendBuilder::findCurve(const CurveId& curve) const {
    const std::optional<std::size_t> position = curvePosition(curve);
    if (!position)
        edge_blend_detail::throwBlendFailure(edge_blend_detail::blendValidationCode, "Missing blend curve.", {}, {},
                                             {});
    return storage.curves[*position];
}

VertexId BlendBuilder::addVertex(const Point3& point, std::vector<SourceRecord> vertexSources) {
    const VertexId id = ids.next<geometry::VertexIdTag>();
    storage.vertices.push_back(Vertex{id, point, std::nullopt});
    vertexPositions.insert_or_assign(id, point);
    sources[{IdentityWords::of(id), 2}] = std::move(vertexSources);
    return id;
}

EdgeId BlendBuilder::addStraightEdge(const VertexId& start, const VertexId& end, std::vector<SourceRecord> edgeSources) {
    const Point3 from = vertexPositions.at(start);
    const Point3 to = vertexPositions.at(end);
    const double length = (to - from).length();
    if (length <= tolerance.linear)
        edge_blend_detail::throwBlendFailure(edge_blend_detail::faceVanishesCode,
                                             "The blend leaves an edge of zero length.", {}, {}, {});
    const CurveId curve = ids.next<geometry::CurveIdTag>();
    const geometry::StraightLineCurve line(curve, from, geometry::Direction3((to - from) / length), {0.0, length});
    return addEdge(line, start, end, true, std::move(edgeSources));
}

EdgeId BlendBuilder::addArcEdge(const geometry::AxisPlacement3& placement, double radiusX, double radiusY,
                                const VertexId& start, const VertexId& end, const Point3& reference,
                                std::vector<SourceRecord> edgeSources) {
    const double a = ellipseAngleOf(placement, radiusX, radiusY, vertexPositions.at(start));
    const double b = ellipseAngleOf(placement, radiusX, radiusY, vertexPositions.at(end));
    const double r = ellipseAngleOf(placement, radiusX, radiusY, reference);
    // The arc that passes the reference runs with the curve from a when the
    // reference comes before b, else from b against it.
    const bool forward = turnIntoRange(r - a) <= turnIntoRange(b - a);
    const double startAngle = forward ? a : b;
    const double sweep = forward ? turnIntoRange(b - a) : turnIntoRange(a - b);
    if (sweep <= 1e-12)
        edge_blend_detail::throwBlendFailure(edge_blend_detail::faceVanishesCode,
                                             "The blend leaves an arc of zero length.", {}, {}, {});
    const CurveId curve = ids.next<geometry::CurveIdTag>();
    const geometry::ParameterDomain domain{startAngle, startAngle + sweep};
    if (std::abs(radiusX - radiusY) <= 1e-12 * std::max(radiusX, radiusY))
        return addEdge(geometry::CircularCurve(curve, placement, radiusX, domain), start, end, forward,
                       std::move(edgeSources));
    return addEdge(geometry::EllipticalCurve(curve, placement, radiusX, radiusY, domain), start, end, forward,
                   std::move(edgeSources));
}

EdgeId addSectionArc(Evaluator& evaluator, const Blend& blend, const BlendSection& section, const VertexId& side0,
                     const VertexId& side1, std::vector<EntitySource> sources) {
    if (blend.form == BlendForm::Circular)
        return addMeridianArc(evaluator, blend, section, side0, side1, std::move(sources));
    const geometry::AxisPlacement3 placement(section.centre, geometry::Direction3(blend.line.direction),
                                             geometry::Direction3(blend.centreOffset));
    return evaluator.builder.addArcEdge(placement, blend.size, blend.size, side0, side1, section.edgePoint,
                                        std::move(sources));
}

EdgeId addMeridianArc(Evaluator& evaluator, const Blend& blend, const BlendSection& section, const VertexId& side0,
                      const VertexId& side1, std::vector<EntitySource> sources) {
    const geometry::AxisPlacement3& circle = *blend.circle;
    const Vector3 axis = circle.axis().vector();
    const Vector3 fromAxis = section.centre - circle.origin();
    const Vector3 radial = edge_blend_detail::blendDirection(fromAxis - axis * dot(fromAxis, axis));
    const Vector3 normal = edge_blend_detail::blendDirection(cross(radial, axis));
    const geometry::AxisPlacement3 placement(section.centre, geometry::Direction3(normal), geometry::Direction3(radial));
    return evaluator.builder.addArcEdge(placement, blend.size, blend.size, side0, side1, section.edgePoint,
                                        std::move(sources));
}

}  // namespace morvi::topology
