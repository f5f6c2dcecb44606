#include "topology/copy/placed_geometry.h"

#include <cmath>
#include <utility>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/finite.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep_builder.h"

namespace morvi::topology {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::Point3;
using geometry::Vector3;

Point3 MirrorPlacement::mapPoint(const Point3& x) const {
    const Point3 p = placement.applyToPoint(x);
    const double distance = geometry::checkedValue(geometry::dot(normal.vector(), p - origin));
    return p - normal.vector() * (2.0 * distance);
}

Vector3 MirrorPlacement::mapVector(const Vector3& v) const {
    const Vector3 w = placement.applyToVector(v);
    const double along = geometry::checkedValue(geometry::dot(normal.vector(), w));
    return w - normal.vector() * (2.0 * along);
}

AxisPlacement3 MirrorPlacement::mirroredFrame(const AxisPlacement3& frame, double theta) const {
    const Vector3 axis = mapVector(frame.axis().vector());
    const Vector3 reference = mapVector(frame.xDirection().vector());
    const Vector3 turned = reference * std::cos(theta) - geometry::cross(axis, reference) * std::sin(theta);
    return AxisPlacement3(mapPoint(frame.origin()), Direction3(axis), Direction3(turned));
}

AxisPlacement3 transformedFrame(const geometry::Transform3& transform, const AxisPlacement3& frame) {
    return AxisPlacement3(transform.applyToPoint(frame.origin()), transform.applyToDirection(frame.axis()),
                          transform.applyToDirection(frame.xDirection()));
}

namespace {

// The frame of a mirrored circle or ellipse: the negated axis keeps the
// direction of travel, so the image of angle t is angle t.
AxisPlacement3 mirroredConicFrame(const MirrorPlacement& mirror, const AxisPlacement3& frame) {
    return AxisPlacement3(mirror.mapPoint(frame.origin()), Direction3(-mirror.mapVector(frame.axis().vector())),
                          Direction3(mirror.mapVector(frame.xDirection().vector())));
}

// Maps points and frames by either a placement or a mirror, so that one set
// of per-kind rules serves both.
struct PlacedMapper {
    const geometry::Transform3* transform = nullptr;
    const MirrorPlacement* mirror = nullptr;

    [[nodiscard]] Point3 point(const Point3& p) const {
        return mirror != nullptr ? mirror->mapPoint(p) : transform->applyToPoint(p);
    }
    [[nodiscard]] Direction3 direction(const Direction3& d) const {
        return mirror != nullptr ? Direction3(mirror->mapVector(d.vector())) : transform->applyToDirection(d);
    }
    [[nodiscard]] AxisPlacement3 conicFrame(const AxisPlacement3& frame) const {
        return mirror != nullptr ? mirroredConicFrame(*mirror, frame) : transformedFrame(*transform, frame);
    }
    [[nodiscard]] std::vector<Point3> points(const std::vector<Point3>& source) const {
        std::vector<Point3> mapped;
        mapped.reserve(source.size());
        for (const Point3& p : source) mapped.push_back(point(p));
        return mapped;
    }
    [[nodiscard]] geometry::ControlNet net(const geometry::ControlNet& source) const {
        geometry::ControlNet mapped;
        mapped.reserve(source.size());
        for (const auto& row : source) mapped.push_back(points(row));
        return mapped;
    }
};

// The basis of a trimmed curve carried by the rule of its kind, validated by
// its constructor under the source basis identity.
geometry::TrimmedCurveBasis mappedBasis(const geometry::TrimmedCurveBasis& basis, const PlacedMapper& map) {
    return std::visit(
        [&](const auto& kind) -> geometry::TrimmedCurveBasis {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, geometry::StraightLineCurve>) {
                return geometry::StraightLineCurve(kind.id(), map.point(kind.origin()), map.direction(kind.direction()),
                                                   kind.domain());
            } else if constexpr (std::is_same_v<Kind, geometry::CircularCurve>) {
                return geometry::CircularCurve(kind.id(), map.conicFrame(kind.placement()), kind.radius(),
                                               kind.domain());
            } else if constexpr (std::is_same_v<Kind, geometry::EllipticalCurve>) {
                return geometry::EllipticalCurve(kind.id(), map.conicFrame(kind.placement()), kind.semiAxisX(),
                                                 kind.semiAxisY(), kind.domain());
            } else {
                return geometry::BSplineCurve(kind.id(), kind.degree(), map.points(kind.controlPoints()),
                                              kind.knotValues(), kind.multiplicities(), kind.closed(), kind.periodic());
            }
        },
        basis);
}

CurveId appendMappedCurve(BrepBuilder& builder, const geometry::AnalyticCurve& curve, const PlacedMapper& map) {
    return std::visit(
        [&](const auto& kind) -> CurveId {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, geometry::StraightLineCurve>) {
                const geometry::StraightLineCurve value(kind.id(), map.point(kind.origin()),
                                                        map.direction(kind.direction()), kind.domain());
                return builder.addLine(value.origin(), value.direction(), value.domain());
            } else if constexpr (std::is_same_v<Kind, geometry::CircularCurve>) {
                const geometry::CircularCurve value(kind.id(), map.conicFrame(kind.placement()), kind.radius(),
                                                    kind.domain());
                return builder.addCircle(value.placement(), value.radius(), value.domain());
            } else if constexpr (std::is_same_v<Kind, geometry::EllipticalCurve>) {
                const geometry::EllipticalCurve value(kind.id(), map.conicFrame(kind.placement()), kind.semiAxisX(),
                                                      kind.semiAxisY(), kind.domain());
                return builder.addEllipse(value.placement(), value.semiAxisX(), value.semiAxisY(), value.domain());
            } else if constexpr (std::is_same_v<Kind, geometry::BSplineCurve>) {
                geometry::BSplineCurve value(kind.id(), kind.degree(), map.points(kind.controlPoints()),
                                             kind.knotValues(), kind.multiplicities(), kind.closed(), kind.periodic());
                return builder.addBSplineCurve(value.degree(), value.controlPoints(), value.knotValues(),
                                               value.multiplicities(), value.closed(), value.periodic());
            } else if constexpr (std::is_same_v<Kind, geometry::RationalBSplineCurve>) {
                const geometry::BSplineCurve& base = kind.base();
                geometry::RationalBSplineCurve value(kind.id(), base.degree(), map.points(base.controlPoints()),
                                                     base.knotValues(), base.multiplicities(), kind.weights(),
                                                     base.closed(), base.periodic());
                const geometry::BSplineCurve& mapped = value.base();
                return builder.addRationalBSplineCurve(mapped.degree(), mapped.controlPoints(), mapped.knotValues(),
                                                       mapped.multiplicities(), value.weights(), mapped.closed(),
                                                       mapped.periodic());
            } else {
                return builder.addTrimmedCurve(mappedBasis(kind.basis(), map), kind.trim(), kind.sameSense());
            }
        },
        curve.value());
}

template <class Spline>
SurfaceId appendSplineSurface(BrepBuilder& builder, const Spline& kind, const PlacedMapper& map) {
    if constexpr (std::is_same_v<Spline, geometry::BSplineSurface>) {
        const geometry::BSplineSurface value(kind.id(), kind.degreeU(), kind.degreeV(), map.net(kind.controlNet()),
                                             kind.knotValuesU(), kind.multiplicitiesU(), kind.knotValuesV(),
                                             kind.multiplicitiesV(), kind.closedU(), kind.closedV(), kind.periodicU(),
                                             kind.periodicV());
        return builder.addBSplineSurface(value.degreeU(), value.degreeV(), value.controlNet(), value.knotValuesU(),
                                         value.multiplicitiesU(), value.knotValuesV(), value.multiplicitiesV(),
                                         value.closedU(), value.closedV(), value.periodicU(), value.periodicV());
    } else {
        const geometry::BSplineSurface& base = kind.base();
        const geometry::RationalBSplineSurface value(
            kind.id(), base.degreeU(), base.degreeV(), map.net(base.controlNet()), base.knotValuesU(),
            base.multiplicitiesU(), base.knotValuesV(), base.multiplicitiesV(), kind.weights(), base.closedU(),
            base.closedV(), base.periodicU(), base.periodicV());
        const geometry::BSplineSurface& mapped = value.base();
        return builder.addRationalBSplineSurface(mapped.degreeU(), mapped.degreeV(), mapped.controlNet(),
                                                 mapped.knotValuesU(), mapped.multiplicitiesU(), mapped.knotValuesV(),
                                                 mapped.multiplicitiesV(), value.weights(), mapped.closedU(),
                                                 mapped.closedV(), mapped.periodicU(), mapped.periodicV());
    }
}

// Rotational kinds take a frame: the placed frame, or the reflected one
// turned by the angle sum of their u domain.
MirroredSurface appendMappedSurface(BrepBuilder& builder, const geometry::AnalyticSurface& surface,
                                    const PlacedMapper& map) {
    auto frameOf = [&](const AxisPlacement3& frame, double theta) {
        return map.mirror != nullptr ? map.mirror->mirroredFrame(frame, theta)
                                     : transformedFrame(*map.transform, frame);
    };
    const bool mirrored = map.mirror != nullptr;
    return std::visit(
        [&](const auto& kind) -> MirroredSurface {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, geometry::PlanarSurface>) {
                const AxisPlacement3& frame = kind.placement();
                const Point3 origin = map.point(frame.origin());
                const Direction3 normal =
                    mirrored ? Direction3(-map.mirror->mapVector(frame.axis().vector())) : map.direction(frame.axis());
                const Direction3 x = map.direction(frame.xDirection());
                const geometry::PlanarSurface value(kind.id(), origin, normal, x);
                return {builder.addPlane(origin, normal, x), mirrored, std::nullopt};
            } else if constexpr (std::is_same_v<Kind, geometry::BSplineSurface> ||
                                 std::is_same_v<Kind, geometry::RationalBSplineSurface>) {
                return {appendSplineSurface(builder, kind, map), mirrored, std::nullopt};
            } else {
                const double theta = kind.domain().u.lower + kind.domain().u.upper;
                const AxisPlacement3 frame = frameOf(kind.placement(), theta);
                const std::optional<double> angleSum = mirrored ? std::optional<double>(theta) : std::nullopt;
                if constexpr (std::is_same_v<Kind, geometry::CylindricalSurface>) {
                    const Kind value(kind.id(), frame, kind.radius(), kind.domain());
                    return {builder.addCylinder(frame, value.radius(), value.domain()), false, angleSum};
                } else if constexpr (std::is_same_v<Kind, geometry::ConicalSurface>) {
                    const Kind value(kind.id(), frame, kind.referenceRadius(), kind.semiAngle(), kind.domain());
                    return {builder.addCone(frame, value.referenceRadius(), value.semiAngle(), value.domain()), false,
                            angleSum};
                } else if constexpr (std::is_same_v<Kind, geometry::SphericalSurface>) {
                    const Kind value(kind.id(), frame, kind.radius(), kind.domain());
                    return {builder.addSphere(frame, value.radius(), value.domain()), false, angleSum};
                } else if constexpr (std::is_same_v<Kind, geometry::ToroidalSurface>) {
                    const Kind value(kind.id(), frame, kind.majorRadius(), kind.minorRadius(), kind.domain());
                    return {builder.addTorus(frame, value.majorRadius(), value.minorRadius(), value.domain()), false,
                            angleSum};
                } else {
                    const Kind value(kind.id(), frame, kind.profile(), kind.domain());
                    return {builder.addRevolutionSurface(frame, value.profile(), value.domain()), false, angleSum};
                }
            }
        },
        surface.value());
}

}  // namespace

CurveId appendTransformedCurve(BrepBuilder& builder, const geometry::AnalyticCurve& curve,
                               const geometry::Transform3& transform) {
    return appendMappedCurve(builder, curve, PlacedMapper{&transform, nullptr});
}

SurfaceId appendTransformedSurface(BrepBuilder& builder, const geometry::AnalyticSurface& surface,
                                   const geometry::Transform3& transform) {
    return appendMappedSurface(builder, surface, PlacedMapper{&transform, nullptr}).id;
}

CurveId appendMirroredCurve(BrepBuilder& builder, const geometry::AnalyticCurve& curve, const MirrorPlacement& mirror) {
    return appendMappedCurve(builder, curve, PlacedMapper{&mirror.placement, &mirror});
}

MirroredSurface appendMirroredSurface(BrepBuilder& builder, const geometry::AnalyticSurface& surface,
                                      const MirrorPlacement& mirror) {
    return appendMappedSurface(builder, surface, PlacedMapper{&mirror.placement, &mirror});
}

}  // namespace morvi::topology
