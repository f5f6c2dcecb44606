#include "step/ap242/ap242_geometry_writer.h"

#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "step/ap242/ap242_export_values.h"
#include "step/part21/part21_graph_builder.h"

namespace morvi::application {

using step::Part21Value;

Part21Value Ap242GeometryWriter::add(const char* name, std::vector<Part21Value> values) {
    return ap242Reference(builder_.addRecord(ap242Record(name, std::move(values))));
}

Part21Value Ap242GeometryWriter::cartesianPoint(const geometry::Point3& point) {
    return add("CARTESIAN_POINT", {ap242String(""), ap242Triple(exportTransform_.applyToPoint(point))});
}

Part21Value Ap242GeometryWriter::direction(const geometry::Direction3& direction) {
    return add("DIRECTION", {ap242String(""), ap242Triple(exportTransform_.applyToDirection(direction))});
}

Part21Value Ap242GeometryWriter::vector(const geometry::Direction3& direction) {
    Part21Value orientation = this->direction(direction);
    return add("VECTOR", {ap242String(""), std::move(orientation), ap242Real(1.0)});
}

Part21Value Ap242GeometryWriter::axis1Placement(const geometry::AxisPlacement3& placement) {
    Part21Value location = cartesianPoint(placement.origin());
    Part21Value axis = direction(placement.axis());
    return add("AXIS1_PLACEMENT", {ap242String(""), std::move(location), std::move(axis)});
}

Part21Value Ap242GeometryWriter::axis2Placement3d(const geometry::AxisPlacement3& placement) {
    Part21Value location = cartesianPoint(placement.origin());
    Part21Value axis = direction(placement.axis());
    Part21Value reference = direction(placement.xDirection());
    return add("AXIS2_PLACEMENT_3D", {ap242String(""), std::move(location), std::move(axis), std::move(reference)});
}

Part21Value Ap242GeometryWriter::line(const geometry::StraightLineCurve& curve) {
    Part21Value origin = cartesianPoint(curve.origin());
    Part21Value along = vector(curve.direction());
    return add("LINE", {ap242String(""), std::move(origin), std::move(along)});
}

Part21Value Ap242GeometryWriter::circle(const geometry::CircularCurve& curve) {
    Part21Value position = axis2Placement3d(curve.placement());
    return add("CIRCLE", {ap242String(""), std::move(position), ap242Real(curve.radius())});
}

Part21Value Ap242GeometryWriter::ellipse(const geometry::EllipticalCurve& curve) {
    Part21Value position = axis2Placement3d(curve.placement());
    return add("ELLIPSE",
               {ap242String(""), std::move(position), ap242Real(curve.semiAxisX()), ap242Real(curve.semiAxisY())});
}

Part21Value Ap242GeometryWriter::trimmedCurve(const geometry::AnalyticCurve& curve) {
    if (std::holds_alternative<geometry::RationalBSplineCurve>(curve.value()))
        throw std::invalid_argument("Unsupported trim basis");
    const auto writeBasis = [this](const auto& basis) -> Part21Value {
        using Kind = std::decay_t<decltype(basis)>;
        if constexpr (std::is_same_v<Kind, geometry::StraightLineCurve>) return line(basis);
        else if constexpr (std::is_same_v<Kind, geometry::CircularCurve>) return circle(basis);
        else if constexpr (std::is_same_v<Kind, geometry::EllipticalCurve>) return ellipse(basis);
        else if constexpr (std::is_same_v<Kind, geometry::BSplineCurve>) return bSplineCurve(basis);
        else throw std::invalid_argument("Unsupported trim basis");  // a trimmed curve is never its own basis
    };
    const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&curve.value());
    const bool sense = trimmed == nullptr || trimmed->sameSense();
    Part21Value basis =
        trimmed != nullptr ? std::visit(writeBasis, trimmed->basis()) : std::visit(writeBasis, curve.value());
    const geometry::ParameterDomain domain = curve.domain();
    const double first = sense ? domain.lower : domain.upper;
    const double second = sense ? domain.upper : domain.lower;
    return add("TRIMMED_CURVE", {ap242String(""), std::move(basis), ap242TrimParameter(first),
                                 ap242TrimParameter(second), ap242Logical(sense), ap242Enumeration("PARAMETER")});
}

}  // namespace morvi::application
