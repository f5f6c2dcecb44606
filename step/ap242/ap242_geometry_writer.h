#pragma once

// Writes kernel geometry as ISO 10303-42 entity instances. Every operation
// adds the instances an entity refers to before the entity itself, shares
// nothing between entities, maps points and directions by the export
// transform and returns a reference to the last instance it added.

#include <cstdint>
#include <vector>

#include "geometry/primitives/transform3.h"
#include "step/part21/part21_value.h"

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
class AxisPlacement3;
class BSplineCurve;
class BSplineSurface;
class CircularCurve;
class ConicalSurface;
class CylindricalSurface;
class Direction3;
class EllipticalCurve;
class ParametricCurve;
class PlanarSurface;
class Point3;
class RationalBSplineCurve;
class RationalBSplineSurface;
class RevolutionSurface;
class SphericalSurface;
class StraightLineCurve;
class ToroidalSurface;
struct ParameterPoint2;
}  // namespace morvi::geometry
namespace morvi::step {
class Part21GraphBuilder;
}

namespace morvi::application {

class Ap242GeometryWriter {
public:
    Ap242GeometryWriter(step::Part21GraphBuilder& builder, const geometry::Transform3& exportTransform)
        : builder_(builder), exportTransform_(exportTransform) {}

    // Placements, points and directions.
    step::Part21Value cartesianPoint(const geometry::Point3& point);
    step::Part21Value direction(const geometry::Direction3& direction);
    step::Part21Value vector(const geometry::Direction3& direction);
    step::Part21Value axis1Placement(const geometry::AxisPlacement3& placement);
    step::Part21Value axis2Placement3d(const geometry::AxisPlacement3& placement);

    // Curves. trimmedCurve takes every kind but the rational B-spline, which
    // it refuses with std::invalid_argument "Unsupported trim basis".
    step::Part21Value line(const geometry::StraightLineCurve& curve);
    step::Part21Value circle(const geometry::CircularCurve& curve);
    step::Part21Value ellipse(const geometry::EllipticalCurve& curve);
    step::Part21Value trimmedCurve(const geometry::AnalyticCurve& curve);
    step::Part21Value bSplineCurve(const geometry::BSplineCurve& curve);
    step::Part21Value rationalBSplineCurve(const geometry::RationalBSplineCurve& curve);

    // Surfaces.
    step::Part21Value surface(const geometry::AnalyticSurface& surface);
    step::Part21Value plane(const geometry::PlanarSurface& surface);
    step::Part21Value cylindricalSurface(const geometry::CylindricalSurface& surface);
    step::Part21Value conicalSurface(const geometry::ConicalSurface& surface);
    step::Part21Value sphericalSurface(const geometry::SphericalSurface& surface);
    step::Part21Value toroidalSurface(const geometry::ToroidalSurface& surface);
    step::Part21Value bSplineSurface(const geometry::BSplineSurface& surface);
    step::Part21Value rationalBSplineSurface(const geometry::RationalBSplineSurface& surface);
    step::Part21Value surfaceOfRevolution(const geometry::RevolutionSurface& surface);
    // The profile as a 3-D spline in the half-plane of the placement's axis
    // and x direction; circles and ellipses are refused with
    // std::invalid_argument "Unsupported circular surface-of-revolution profile".
    step::Part21Value profileCurve(const geometry::RevolutionSurface& surface);

private:
    step::Part21Value add(const char* name, std::vector<step::Part21Value> values);
    std::vector<std::uint64_t> controlPoints(const std::vector<geometry::Point3>& points);
    step::Part21Value controlNet(const std::vector<std::vector<geometry::Point3>>& net);

    step::Part21GraphBuilder& builder_;
    geometry::Transform3 exportTransform_;
};

// origin + u * xDirection + v * axis; throws std::invalid_argument
// "Geometry coordinates must be finite" on the first non-finite product or sum.
[[nodiscard]] geometry::Point3 profilePoint(const geometry::AxisPlacement3& placement,
                                            const geometry::ParameterPoint2& point);

}  // namespace morvi::application
