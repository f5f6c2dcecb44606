#include "document/sketch/conversion/entity_projection.h"

#include <cmath>

#include "document/sketch/conversion/require_condition.h"
#include "document/sketch/sketch_entity_rules.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;
using geometry::ParameterVector2;
using geometry::Point3;

struct Mapper {
    const geometry::Transform3& transform;

    [[nodiscard]] Point3 operator()(const ParameterPoint2& p, double height = 0.0) const {
        return transform.applyToPoint(Point3(p.u, p.v, height));
    }
    [[nodiscard]] Point3 offset(const ParameterPoint2& c, double du, double dv) const {
        return transform.applyToPoint(Point3(c.u + du, c.v + dv, 0.0));
    }
};

double heightOf(const std::vector<double>& normalControls, std::size_t i) {
    return i < normalControls.size() ? normalControls[i] : 0.0;
}

Projection conicOf(const Mapper& map, const ParameterPoint2& centre, const ParameterVector2& first,
                   const ParameterVector2& second) {
    Projection projection;
    projection.kind = ProjectionKind::conic;
    projection.start = map(centre);
    projection.firstAxis = map.offset(centre, first.u, first.v) - projection.start;
    projection.secondAxis = map.offset(centre, second.u, second.v) - projection.start;
    return projection;
}

// The image of a circle's centre and of its two radius ends, which must stay
// equal and perpendicular in the plane; the radius.
struct CircleImage {
    ParameterPoint2 centre;
    double radius;
    bool mirrored;
};

CircleImage circleImage(const Mapper& map, const ParameterPoint2& centre, double radius, double tolerance) {
    const ParameterPoint2 c = pointInSketchPlane(map(centre), tolerance);
    const ParameterPoint2 x = pointInSketchPlane(map.offset(centre, radius, 0.0), tolerance);
    const ParameterPoint2 y = pointInSketchPlane(map.offset(centre, 0.0, radius), tolerance);
    const double g = geometry::distance2d(x, c);
    const double h = geometry::distance2d(y, c);
    const double dot = (x.u - c.u) * (y.u - c.u) + (x.v - c.v) * (y.v - c.v);
    requireCondition(std::fabs(g - h) <= tolerance && g > tolerance && std::fabs(dot) <= tolerance * g,
                     kUnsupportedOrOffPlaneConversion);
    const double cross = (x.u - c.u) * (y.v - c.v) - (x.v - c.v) * (y.u - c.u);
    return {c, g, cross < 0.0};
}

}  // namespace

Projection entityProjection(const SketchEntity& entity, const geometry::Transform3& transform,
                            const std::vector<double>& normalControls) {
    const Mapper map{transform};
    return std::visit(
        [&](const auto& source) -> Projection {
            using Kind = std::decay_t<decltype(source)>;
            Projection projection;
            if constexpr (std::is_same_v<Kind, SketchLineEntity>) {
                projection.kind = ProjectionKind::segment;
                projection.start = map(source.start);
                projection.end = map(source.end);
            } else if constexpr (std::is_same_v<Kind, SketchPointEntity>) {
                projection.kind = ProjectionKind::point;
                projection.start = map(source.position);
            } else if constexpr (std::is_same_v<Kind, SketchCircleEntity>) {
                projection = conicOf(map, source.centre, {source.radius, 0.0}, {0.0, source.radius});
                projection.sweep = geometry::twoPi;
                projection.closed = true;
            } else if constexpr (std::is_same_v<Kind, SketchArcEntity>) {
                projection = conicOf(map, source.centre, {source.radius, 0.0}, {0.0, source.radius});
                projection.startAngle = source.startAngle;
                projection.sweep = source.sweep;
                projection.closed = std::fabs(std::fabs(source.sweep) - geometry::twoPi) < 1e-9;
            } else if constexpr (std::is_same_v<Kind, SketchEllipseEntity>) {
                const ParameterVector2 m = source.majorDirection;
                projection = conicOf(map, source.centre, geometry::scaled2d(m, source.majorRadius),
                                     geometry::scaled2d({-m.v, m.u}, source.minorRadius));
                projection.startAngle = source.startParameter;
                projection.sweep = source.endParameter - source.startParameter;
                projection.closed = std::fabs(std::fabs(projection.sweep) - geometry::twoPi) < 1e-9;
            } else {
                projection.kind = ProjectionKind::controlPolygon;
                projection.degree = static_cast<std::uint32_t>(source.degree);
                projection.knots = source.knots;
                projection.rangeStart = source.startParameter;
                projection.rangeEnd = source.endParameter;
                for (std::size_t i = 0; i < source.controls.size(); ++i)
                    projection.controlPoints.push_back(map(source.controls[i], heightOf(normalControls, i)));
                projection.builder = [source](const std::vector<ParameterPoint2>& controls) -> SketchEntity {
                    SketchSplineEntity copy = source;
                    copy.controls = controls;
                    return copy;
                };
            }
            return projection;
        },
        entity);
}

SketchEntity transferSketchEntity(const SketchEntity& entity, const geometry::Transform3& transform, double tolerance,
                                  const std::vector<double>& normalControls) {
    const Mapper map{transform};
    SketchEntity copy = std::visit(
        [&](const auto& source) -> SketchEntity {
            using Kind = std::decay_t<decltype(source)>;
            Kind result = source;
            result.id = {};
            if constexpr (std::is_same_v<Kind, SketchLineEntity>) {
                result.start = pointInSketchPlane(map(source.start), tolerance);
                result.end = pointInSketchPlane(map(source.end), tolerance);
            } else if constexpr (std::is_same_v<Kind, SketchPointEntity>) {
                result.position = pointInSketchPlane(map(source.position), tolerance);
            } else if constexpr (std::is_same_v<Kind, SketchCircleEntity>) {
                const CircleImage image = circleImage(map, source.centre, source.radius, tolerance);
                result.centre = image.centre;
                result.radius = image.radius;
            } else if constexpr (std::is_same_v<Kind, SketchArcEntity>) {
                const CircleImage image = circleImage(map, source.centre, source.radius, tolerance);
                const ParameterPoint2 start =
                    pointInSketchPlane(map.offset(source.centre, source.radius * std::cos(source.startAngle),
                                                  source.radius * std::sin(source.startAngle)),
                                       tolerance);
                result.centre = image.centre;
                result.radius = image.radius;
                result.startAngle = std::atan2(start.v - image.centre.v, start.u - image.centre.u);
                result.sweep = image.mirrored ? -source.sweep : source.sweep;
            } else if constexpr (std::is_same_v<Kind, SketchEllipseEntity>) {
                const ParameterVector2 m = source.majorDirection;
                const ParameterVector2 mPerp{-m.v, m.u};
                const ParameterPoint2 c = pointInSketchPlane(map(source.centre), tolerance);
                const ParameterPoint2 s =
                    pointInSketchPlane(map(sketchEntityPoint(entity, source.startParameter)), tolerance);
                const ParameterPoint2 p = pointInSketchPlane(
                    map.offset(source.centre, source.majorRadius * m.u, source.majorRadius * m.v), tolerance);
                const ParameterPoint2 q = pointInSketchPlane(
                    map.offset(source.centre, source.minorRadius * mPerp.u, source.minorRadius * mPerp.v), tolerance);
                const ParameterVector2 pc = geometry::difference2d(p, c);
                const ParameterVector2 qc = geometry::difference2d(q, c);
                const double pLength = std::hypot(pc.u, pc.v);
                const double qLength = std::hypot(qc.u, qc.v);
                requireCondition(pLength > tolerance && qLength > tolerance &&
                                     std::fabs(pc.u * qc.u + pc.v * qc.v) <= tolerance * std::max(pLength, qLength),
                                 kUnsupportedOrOffPlaneConversion);
                const bool pMajor = pLength >= qLength;
                const ParameterVector2 major = pMajor ? pc / pLength : qc / qLength;
                result.centre = c;
                result.majorDirection = major;
                result.majorRadius = std::max(pLength, qLength);
                result.minorRadius = std::min(pLength, qLength);
                const ParameterVector2 d = geometry::difference2d(s, c);
                const double startAt = std::atan2((d.u * -major.v + d.v * major.u) / result.minorRadius,
                                                  (d.u * major.u + d.v * major.v) / result.majorRadius);
                // A mirroring map turns the parameter backwards: the end may
                // lie below the start.
                const double sense = pc.u * qc.v - pc.v * qc.u < 0.0 ? -1.0 : 1.0;
                result.startParameter = startAt;
                result.endParameter = startAt + (source.endParameter - source.startParameter) * sense;
            } else {
                for (std::size_t i = 0; i < source.controls.size(); ++i)
                    result.controls[i] =
                        pointInSketchPlane(map(source.controls[i], heightOf(normalControls, i)), tolerance);
            }
            return result;
        },
        entity);
    validateSketchEntity(copy, tolerance);
    return copy;
}

}  // namespace morvi::document
