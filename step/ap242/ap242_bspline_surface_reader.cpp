#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "step/ap242/ap242_brep_builder.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {

std::optional<topology::SurfaceId> Ap242BrepBuilder::readBSplineSurface(const step::Part21Instance& surface) {
    const auto refuse = [&](const char* message) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, message, &surface);
        return std::nullopt;
    };
    const step::Part21EntityRecord* withKnots = findRecord(surface, "B_SPLINE_SURFACE_WITH_KNOTS");
    if (withKnots == nullptr) return refuse("B_SPLINE_SURFACE_WITH_KNOTS is missing");
    const step::Part21EntityRecord* base = findRecord(surface, "B_SPLINE_SURFACE");
    const step::Part21EntityRecord* rational = findRecord(surface, "RATIONAL_B_SPLINE_SURFACE");

    // Simple: (name, u degree, v degree, controls, form, u closed, v closed,
    // self_intersect, u mults, v mults, u knots, v knots, knot_spec).
    // Complex: the seven after the name in B_SPLINE_SURFACE, the last five
    // in B_SPLINE_SURFACE_WITH_KNOTS.
    const std::vector<step::Part21Value>* head = nullptr;
    const std::vector<step::Part21Value>* tail = nullptr;
    bool complex = false;
    if (withKnots->parameters.size() == 13) {
        head = &withKnots->parameters;
        tail = &withKnots->parameters;
    } else if (base != nullptr && base->parameters.size() == 7 && withKnots->parameters.size() == 5) {
        head = &base->parameters;
        tail = &withKnots->parameters;
        complex = true;
    } else {
        return refuse("B_SPLINE_SURFACE_WITH_KNOTS has an invalid simple or complex parameter layout");
    }
    const std::size_t h = complex ? 0 : 1;  // where the head's values start
    const std::size_t t = complex ? 0 : 8;  // where the tail's values start
    const step::Part21Value& degreeU = (*head)[h];
    const step::Part21Value& degreeV = (*head)[h + 1];
    const step::Part21Value& controls = (*head)[h + 2];
    const step::Part21Value& closedU = (*head)[h + 4];
    const step::Part21Value& closedV = (*head)[h + 5];
    const step::Part21Value& selfIntersect = (*head)[h + 6];
    const step::Part21Value& multiplicitiesU = (*tail)[t];
    const step::Part21Value& multiplicitiesV = (*tail)[t + 1];
    const step::Part21Value& knotsU = (*tail)[t + 2];
    const step::Part21Value& knotsV = (*tail)[t + 3];
    const step::Part21Value& knotSpec = (*tail)[t + 4];

    if (rational != nullptr &&
        (!complex || rational->parameters.size() != 1 || !rational->parameters[0].isAggregate() ||
         !hasRecord(surface, "BOUNDED_SURFACE") || !hasRecord(surface, "SURFACE")))
        return refuse("RATIONAL_B_SPLINE_SURFACE requires the canonical AP242 complex-instance components");
    const auto isDegree = [](const step::Part21Value& v) {
        return v.kind() == step::Part21ValueKind::integer && v.asInteger() >= 1;
    };
    if (!isDegree(degreeU) || !isDegree(degreeV) || !controls.isAggregate() || !multiplicitiesU.isAggregate() ||
        !multiplicitiesV.isAggregate() || !knotsU.isAggregate() || !knotsV.isAggregate() ||
        knotSpec.kind() != step::Part21ValueKind::enumeration)
        return refuse("B-spline surface requires degrees, control net, multiplicities, knots, and knot_spec");
    if (degreeU.asInteger() > 4294967295 || degreeV.asInteger() > 4294967295)
        return refuse("B-spline surface degree exceeds the portable limit");
    const std::optional<bool> uClosed = booleanValue(closedU);
    const std::optional<bool> vClosed = booleanValue(closedV);
    if (!uClosed || !vClosed || !isFalseOrUnknown(selfIntersect))
        return refuse("B-spline surface closure must be explicit and self_intersect must be false or unknown");

    std::vector<std::vector<geometry::Point3>> net;
    net.reserve(controls.asAggregate().elements.size());
    for (const step::Part21Value& row : controls.asAggregate().elements) {
        if (!row.isAggregate()) return refuse("B-spline surface control net rows must be aggregates");
        std::vector<geometry::Point3>& points = net.emplace_back();
        points.reserve(row.asAggregate().elements.size());
        for (const step::Part21Value& control : row.asAggregate().elements) {
            const step::Part21Instance* point = referencedInstance(graph, control);
            const auto indexed = point != nullptr && hasRecord(*point, "CARTESIAN_POINT") ? pointIndex.find(point->id)
                                                                                          : pointIndex.end();
            if (indexed == pointIndex.end())
                return refuse("B-spline surface controls must be validated CARTESIAN_POINT references");
            points.push_back(indexed->second);
        }
    }
    auto uMultiplicities = readPositiveIntegerList(multiplicitiesU);
    auto vMultiplicities = readPositiveIntegerList(multiplicitiesV);
    auto uKnots = readNumberList(knotsU);
    auto vKnots = readNumberList(knotsV);
    if (!uMultiplicities || !vMultiplicities || !uKnots || !vKnots)
        return refuse("B-spline surface knots and multiplicities are malformed");

    std::vector<std::vector<double>> weights;
    if (rational != nullptr) {
        for (const step::Part21Value& row : rational->parameters[0].asAggregate().elements) {
            if (!row.isAggregate()) return refuse("Rational B-spline surface weight rows must be aggregates");
            std::vector<double>& values = weights.emplace_back();
            for (const step::Part21Value& weight : row.asAggregate().elements) {
                const std::optional<double> value = numericValue(weight);
                if (!value || !std::isfinite(*value) || !(*value > 0.0))
                    return refuse("Rational B-spline surface weights must be finite and strictly positive");
                values.push_back(*value);
            }
        }
    }
    if (surface.id == 0) throw std::invalid_argument("STEP instance ID must be positive");

    const auto u = static_cast<std::uint32_t>(degreeU.asInteger());
    const auto v = static_cast<std::uint32_t>(degreeV.asInteger());
    const topology::SurfaceId id =
        rational == nullptr
            ? builder.addBSplineSurface(u, v, std::move(net), std::move(*uKnots), std::move(*uMultiplicities),
                                        std::move(*vKnots), std::move(*vMultiplicities), *uClosed, *vClosed, false,
                                        false)
            : builder.addRationalBSplineSurface(u, v, std::move(net), std::move(*uKnots), std::move(*uMultiplicities),
                                                std::move(*vKnots), std::move(*vMultiplicities), std::move(weights),
                                                *uClosed, *vClosed, false, false);
    if (!id.isValid()) return refuse("B-spline surface construction invariants failed");
    return id;
}

}  // namespace morvi::application
