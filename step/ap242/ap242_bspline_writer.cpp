// The spline operations of Ap242GeometryWriter: rational kinds become the
// seven-record complex instances, records in alphabetical order.

#include <utility>

#include "geometry/curves/rational_bspline_curve.h"
#include "geometry/surfaces/rational_bspline_surface.h"
#include "step/ap242/ap242_export_values.h"
#include "step/ap242/ap242_geometry_writer.h"
#include "step/part21/part21_graph_builder.h"

namespace morvi::application {

using step::Part21Value;

std::vector<std::uint64_t> Ap242GeometryWriter::controlPoints(const std::vector<geometry::Point3>& points) {
    std::vector<std::uint64_t> references;
    references.reserve(points.size());
    for (const auto& point : points) references.push_back(cartesianPoint(point).asReference());
    return references;
}

Part21Value Ap242GeometryWriter::controlNet(const std::vector<std::vector<geometry::Point3>>& net) {
    std::vector<Part21Value> rows;
    rows.reserve(net.size());
    for (const auto& row : net) rows.push_back(ap242ReferenceList(controlPoints(row)));
    return ap242Aggregate(std::move(rows));
}

Part21Value Ap242GeometryWriter::bSplineCurve(const geometry::BSplineCurve& curve) {
    Part21Value points = ap242ReferenceList(controlPoints(curve.controlPoints()));
    return add("B_SPLINE_CURVE_WITH_KNOTS",
               {ap242String(""), ap242Integer(curve.degree()), std::move(points), ap242Enumeration("UNSPECIFIED"),
                ap242Logical(curve.closed()), ap242Logical(false),
                ap242Aggregate(ap242IntegerList(curve.multiplicities())),
                ap242Aggregate(ap242RealList(curve.knotValues())), ap242Enumeration("UNSPECIFIED")});
}

Part21Value Ap242GeometryWriter::rationalBSplineCurve(const geometry::RationalBSplineCurve& curve) {
    const geometry::BSplineCurve& base = curve.base();
    Part21Value points = ap242ReferenceList(controlPoints(base.controlPoints()));
    std::vector<step::Part21EntityRecord> records;
    records.push_back(ap242Record("BOUNDED_CURVE", {}));
    records.push_back(ap242Record("B_SPLINE_CURVE", {ap242Integer(base.degree()), std::move(points),
                                                     ap242Enumeration("UNSPECIFIED"), ap242Logical(base.closed()),
                                                     ap242Logical(false)}));
    records.push_back(ap242Record("B_SPLINE_CURVE_WITH_KNOTS",
                                  {ap242Aggregate(ap242IntegerList(base.multiplicities())),
                                   ap242Aggregate(ap242RealList(base.knotValues())), ap242Enumeration("UNSPECIFIED")}));
    records.push_back(ap242Record("CURVE", {}));
    records.push_back(ap242Record("GEOMETRIC_REPRESENTATION_ITEM", {}));
    records.push_back(ap242Record("RATIONAL_B_SPLINE_CURVE", {ap242Aggregate(ap242RealList(curve.weights()))}));
    records.push_back(ap242Record("REPRESENTATION_ITEM", {ap242String("")}));
    return ap242Reference(builder_.add(std::move(records)));
}

Part21Value Ap242GeometryWriter::bSplineSurface(const geometry::BSplineSurface& surface) {
    Part21Value net = controlNet(surface.controlNet());
    return add("B_SPLINE_SURFACE_WITH_KNOTS",
               {ap242String(""), ap242Integer(surface.degreeU()), ap242Integer(surface.degreeV()), std::move(net),
                ap242Enumeration("UNSPECIFIED"), ap242Logical(surface.closedU()), ap242Logical(surface.closedV()),
                ap242Logical(false), ap242Aggregate(ap242IntegerList(surface.multiplicitiesU())),
                ap242Aggregate(ap242IntegerList(surface.multiplicitiesV())),
                ap242Aggregate(ap242RealList(surface.knotValuesU())),
                ap242Aggregate(ap242RealList(surface.knotValuesV())), ap242Enumeration("UNSPECIFIED")});
}

Part21Value Ap242GeometryWriter::rationalBSplineSurface(const geometry::RationalBSplineSurface& surface) {
    const geometry::BSplineSurface& base = surface.base();
    Part21Value net = controlNet(base.controlNet());
    std::vector<Part21Value> weightRows;
    weightRows.reserve(surface.weights().size());
    for (const auto& row : surface.weights()) weightRows.push_back(ap242Aggregate(ap242RealList(row)));
    std::vector<step::Part21EntityRecord> records;
    records.push_back(ap242Record("BOUNDED_SURFACE", {}));
    records.push_back(ap242Record(
        "B_SPLINE_SURFACE", {ap242Integer(base.degreeU()), ap242Integer(base.degreeV()), std::move(net),
                             ap242Enumeration("UNSPECIFIED"), ap242Logical(base.closedU()),
                             ap242Logical(base.closedV()), ap242Logical(false)}));
    records.push_back(ap242Record("B_SPLINE_SURFACE_WITH_KNOTS",
                                  {ap242Aggregate(ap242IntegerList(base.multiplicitiesU())),
                                   ap242Aggregate(ap242IntegerList(base.multiplicitiesV())),
                                   ap242Aggregate(ap242RealList(base.knotValuesU())),
                                   ap242Aggregate(ap242RealList(base.knotValuesV())), ap242Enumeration("UNSPECIFIED")}));
    records.push_back(ap242Record("GEOMETRIC_REPRESENTATION_ITEM", {}));
    records.push_back(ap242Record("RATIONAL_B_SPLINE_SURFACE", {ap242Aggregate(std::move(weightRows))}));
    records.push_back(ap242Record("REPRESENTATION_ITEM", {ap242String("")}));
    records.push_back(ap242Record("SURFACE", {}));
    return ap242Reference(builder_.add(std::move(records)));
}

}  // namespace morvi::application
