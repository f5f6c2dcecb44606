// The surface operations of Ap242GeometryWriter.

#include <cmath>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "geometry/curves/rational_bspline_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "step/ap242/ap242_export_values.h"
#include "step/ap242/ap242_geometry_writer.h"

namespace morvi::application {

using step::Part21Value;

Part21Value Ap242GeometryWriter::surface(const geometry::AnalyticSurface& surface) {
    return std::visit(
        [this](const auto& s) -> Part21Value {
            using Kind = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Kind, geometry::PlanarSurface>) return plane(s);
            else if constexpr (std::is_same_v<Kind, geometry::CylindricalSurface>) return cylindricalSurface(s);
            else if constexpr (std::is_same_v<Kind, geometry::ConicalSurface>) return conicalSurface(s);
            else if constexpr (std::is_same_v<Kind, geometry::SphericalSurface>) return sphericalSurface(s);
            else if constexpr (std::is_same_v<Kind, geometry::ToroidalSurface>) return toroidalSurface(s);
            else if constexpr (std::is_same_v<Kind, geometry::BSplineSurface>) return bSplineSurface(s);
            else if constexpr (std::is_same_v<Kind, geometry::RationalBSplineSurface>) return rationalBSplineSurface(s);
            else return surfaceOfRevolution(s);
        },
        surface.value());
}

Part21Value Ap242GeometryWriter::plane(const geometry::PlanarSurface& surface) {
    Part21Value position = axis2Placement3d(surface.placement());
    return add("PLANE", {ap242String(""), std::move(position)});
}

Part21Value Ap242GeometryWriter::cylindricalSurface(const geometry::CylindricalSurface& surface) {
    Part21Value position = axis2Placement3d(surface.placement());
    return add("CYLINDRICAL_SURFACE", {ap242String(""), std::move(position), ap242Real(surface.radius())});
}

Part21Value Ap242GeometryWriter::conicalSurface(const geometry::ConicalSurface& surface) {
    Part21Value position = axis2Placement3d(surface.placement());
    return add("CONICAL_SURFACE", {ap242String(""), std::move(position), ap242Real(surface.referenceRadius()),
                                   ap242Real(surface.semiAngle())});
}

Part21Value Ap242GeometryWriter::sphericalSurface(const geometry::SphericalSurface& surface) {
    Part21Value position = axis2Placement3d(surface.placement());
    return add("SPHERICAL_SURFACE", {ap242String(""), std::move(position), ap242Real(surface.radius())});
}

Part21Value Ap242GeometryWriter::toroidalSurface(const geometry::ToroidalSurface& surface) {
    Part21Value position = axis2Placement3d(surface.placement());
    // The kernel keeps only the outer part of a horn or spindle torus.
    if (surface.minorRadius() >= surface.majorRadius())
        return add("DEGENERATE_TOROIDAL_SURFACE", {ap242String(""), std::move(position),
                                                   ap242Real(surface.majorRadius()), ap242Real(surface.minorRadius()),
                                                   ap242Logical(true)});
    return add("TOROIDAL_SURFACE", {ap242String(""), std::move(position), ap242Real(surface.majorRadius()),
                                    ap242Real(surface.minorRadius())});
}

Part21Value Ap242GeometryWriter::surfaceOfRevolution(const geometry::RevolutionSurface& surface) {
    Part21Value swept = profileCurve(surface);
    Part21Value axis = axis1Placement(surface.placement());
    return add("SURFACE_OF_REVOLUTION", {ap242String(""), std::move(swept), std::move(axis)});
}

Part21Value Ap242GeometryWriter::profileCurve(const geometry::RevolutionSurface& surface) {
    const geometry::AxisPlacement3& placement = surface.placement();
    const geometry::CurveId id(surface.id().namespaceWord(), surface.id().value());
    const auto mapped = [&placement](const std::vector<geometry::ParameterPoint2>& points) {
        std::vector<geometry::Point3> result;
        result.reserve(points.size());
        for (const auto& point : points) result.push_back(profilePoint(placement, point));
        return result;
    };
    const geometry::ParametricCurveVariant& profile = surface.profile().value();
    if (const auto* line = std::get_if<geometry::ParameterLine>(&profile)) {
        const geometry::ParameterDomain& domain = line->domain();
        std::vector<geometry::Point3> ends = mapped({line->evaluate(domain.lower).point,
                                                     line->evaluate(domain.upper).point});
        return bSplineCurve(geometry::BSplineCurve(id, 1, std::move(ends), {domain.lower, domain.upper}, {2, 2},
                                                   false, false));
    }
    if (const auto* spline = std::get_if<geometry::ParameterBSplineCurve>(&profile))
        return bSplineCurve(geometry::BSplineCurve(id, spline->degree(), mapped(spline->controlPoints()),
                                                   spline->knotValues(), spline->multiplicities(), spline->closed(),
                                                   false));
    if (const auto* rational = std::get_if<geometry::ParameterRationalBSplineCurve>(&profile)) {
        const geometry::ParameterBSplineCurve& base = rational->numerator();
        return rationalBSplineCurve(geometry::RationalBSplineCurve(id, base.degree(),
                                                                   mapped(rational->controlPoints()),
                                                                   base.knotValues(), base.multiplicities(),
                                                                   rational->weights(), base.closed(), false));
    }
    throw std::invalid_argument("Unsupported circular surface-of-revolution profile");
}

geometry::Point3 profilePoint(const geometry::AxisPlacement3& placement, const geometry::ParameterPoint2& point) {
    const auto checked = [](double value) {
        if (!std::isfinite(value)) throw std::invalid_argument("Geometry coordinates must be finite");
        return value;
    };
    const auto coordinate = [&](double origin, double x, double axis) {
        const double radial = checked(point.u * x);
        const double axial = checked(point.v * axis);
        return checked(checked(origin + radial) + axial);
    };
    const auto& o = placement.origin();
    const auto& x = placement.xDirection();
    const auto& a = placement.axis();
    return geometry::Point3(coordinate(o.x(), x.x(), a.x()), coordinate(o.y(), x.y(), a.y()),
                            coordinate(o.z(), x.z(), a.z()));
}

}  // namespace morvi::application
