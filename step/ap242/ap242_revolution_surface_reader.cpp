#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/finite.h"
#include "geometry/primitives/parameter_point2.h"
#include "step/ap242/ap242_brep_builder.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {

std::optional<topology::SurfaceId> Ap242BrepBuilder::readRevolutionSurface(const step::Part21Instance& surface) {
    const auto refuse = [&](std::string message, const step::Part21Instance* named) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, std::move(message), named);
        return std::nullopt;
    };
    const step::Part21EntityRecord* record = findRecord(surface, "SURFACE_OF_REVOLUTION");
    if (record == nullptr || record->parameters.size() != 3 || !record->parameters[1].isReference() ||
        !record->parameters[2].isReference())
        return refuse("SURFACE_OF_REVOLUTION requires a swept curve and axis position", &surface);
    const step::Part21Instance* swept = graph.find(record->parameters[1].asReference());
    const step::Part21Instance* axisInstance = graph.find(record->parameters[2].asReference());
    const step::Part21EntityRecord* axisRecord =
        axisInstance != nullptr ? findRecord(*axisInstance, "AXIS1_PLACEMENT") : nullptr;
    if (swept == nullptr || axisRecord == nullptr || axisRecord->parameters.size() != 3 ||
        !axisRecord->parameters[1].isReference() || !axisRecord->parameters[2].isReference())
        return refuse("SURFACE_OF_REVOLUTION requires an explicit AXIS1_PLACEMENT", &surface);
    const auto location = pointIndex.find(axisRecord->parameters[1].asReference());
    const auto axis = directionIndex.find(axisRecord->parameters[2].asReference());
    if (location == pointIndex.end() || axis == directionIndex.end())
        return refuse("AXIS1_PLACEMENT requires a location and axis direction", axisInstance);

    const std::size_t findingsBefore = diagnostics.size();
    std::optional<Ap242BSplineCurveData> curve = readBSplineCurveData(*swept);
    if (!curve) {
        // A line or conic is no B-spline and leaves that reader silent; the
        // surface must still say why it was refused.
        if (diagnostics.size() == findingsBefore)
            addDiagnostic(Ap242DiagnosticCode::unsupportedEntity,
                          "SURFACE_OF_REVOLUTION swept curve must be a B-spline curve", swept);
        return std::nullopt;
    }

    // The frame's x points at the control point farthest from the axis, so
    // the profile lies in the half-plane of positive radius.
    const geometry::Point3& origin = location->second;
    const geometry::Vector3 axisVector = axis->second.vector();
    const double tolerance = policy.tolerance.linear;
    std::optional<geometry::Vector3> farthest;
    double farthestLength = 0.0;
    for (const geometry::Point3& control : curve->controlPoints) {
        const geometry::Vector3 d = control - origin;
        const double h = geometry::checkedValue(geometry::dot(d, axisVector));
        const geometry::Vector3 radial = d - axisVector * h;
        const double length = geometry::checkedValue(radial.length());
        if (!farthest || length > farthestLength) {
            farthest = radial;
            farthestLength = length;
        }
    }
    if (!farthest || !(farthestLength > tolerance))
        return refuse("SURFACE_OF_REVOLUTION swept curve lies on its axis", &surface);
    const geometry::AxisPlacement3 frame(origin, axis->second, geometry::Direction3(*farthest));
    const geometry::Vector3 x = frame.xDirection().vector();
    const geometry::Vector3 y = frame.yDirection().vector();
    const geometry::Vector3 z = frame.axis().vector();
    std::vector<geometry::ParameterPoint2> profilePoints;
    profilePoints.reserve(curve->controlPoints.size());
    for (const geometry::Point3& control : curve->controlPoints) {
        const geometry::Vector3 d = control - origin;
        const double across = geometry::dot(d, y);
        const double radius = geometry::dot(d, x);
        if (std::fabs(across) > tolerance || radius < -tolerance)
            return refuse("SURFACE_OF_REVOLUTION swept curve must lie in one axial half-plane", &surface);
        profilePoints.emplace_back(std::max(radius, 0.0), geometry::dot(d, z));
    }

    std::optional<geometry::ParametricCurve> profile;
    try {
        if (curve->weights.empty())
            profile.emplace(geometry::ParameterBSplineCurve(curve->degree, std::move(profilePoints),
                                                            std::move(curve->knotValues),
                                                            std::move(curve->multiplicities), curve->closed, false));
        else
            profile.emplace(geometry::ParameterRationalBSplineCurve(
                curve->degree, std::move(profilePoints), std::move(curve->knotValues), std::move(curve->multiplicities),
                std::move(curve->weights), curve->closed, false));
    } catch (const std::exception& error) {
        return refuse(error.what(), &surface);
    }
    const geometry::SurfaceParameterDomain domains{{0.0, 2.0 * std::numbers::pi}, profile->domain()};
    topology::SurfaceId id;
    try {
        (void)stepInstanceTag(surface.id);
        id = builder.addRevolutionSurface(frame, std::move(*profile), domains);
    } catch (const std::exception& error) {
        return refuse(error.what(), &surface);
    }
    if (!id.isValid()) return refuse("Surface of revolution construction invariants failed", &surface);
    revolutionSet.insert(id);
    return id;
}

}  // namespace morvi::application
