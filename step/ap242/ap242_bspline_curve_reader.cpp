#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "geometry/curves/bspline_curve.h"
#include "step/ap242/ap242_brep_builder.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {
namespace {

// Writers often mark a curve closed whose ends differ by a rounding far
// inside the modelling tolerance but outside the kernel's exact closure
// test. Such a curve is built open: the edge's single vertex closes it.
bool closesInTheKernelsSense(const Ap242BSplineCurveData& data) {
    const auto make = [&](bool closed) {
        (void)geometry::BSplineCurve(geometry::CurveId(1, 1), data.degree, data.controlPoints, data.knotValues,
                                     data.multiplicities, closed, false);
    };
    try {
        make(true);
        return true;
    } catch (const std::invalid_argument&) {}
    try {
        make(false);
    } catch (const std::invalid_argument&) {
        return true;  // refused for another reason, which the builder reports
    }
    return false;
}

}  // namespace

std::optional<Ap242BSplineCurveData> Ap242BrepBuilder::readBSplineCurveData(const step::Part21Instance& curve) {
    const auto refuse = [&](const char* message) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, message, &curve);
        return std::nullopt;
    };
    const step::Part21EntityRecord* rational = findRecord(curve, "RATIONAL_B_SPLINE_CURVE");
    const step::Part21EntityRecord* withKnots = findRecord(curve, "B_SPLINE_CURVE_WITH_KNOTS");
    const step::Part21EntityRecord* base = findRecord(curve, "B_SPLINE_CURVE");
    if (withKnots == nullptr) return std::nullopt;

    // Simple (nine parameters, whatever else the instance carries): (name,
    // degree, controls, form, closed, self_intersect, multiplicities, knots,
    // knot_spec). Complex: the five after the name in B_SPLINE_CURVE, the
    // last three in B_SPLINE_CURVE_WITH_KNOTS.
    const step::Part21Value* degree = nullptr;
    const step::Part21Value* controls = nullptr;
    const step::Part21Value* closed = nullptr;
    const step::Part21Value* selfIntersect = nullptr;
    const step::Part21Value* multiplicities = nullptr;
    const step::Part21Value* knots = nullptr;
    const step::Part21Value* knotSpec = nullptr;
    const bool simple = withKnots->parameters.size() == 9;
    if (simple) {
        const auto& p = withKnots->parameters;
        degree = &p[1];
        controls = &p[2];
        closed = &p[4];
        selfIntersect = &p[5];
        multiplicities = &p[6];
        knots = &p[7];
        knotSpec = &p[8];
    } else if (withKnots->parameters.size() == 3 && base != nullptr && base->parameters.size() == 5) {
        degree = &base->parameters[0];
        controls = &base->parameters[1];
        closed = &base->parameters[3];
        selfIntersect = &base->parameters[4];
        multiplicities = &withKnots->parameters[0];
        knots = &withKnots->parameters[1];
        knotSpec = &withKnots->parameters[2];
    } else {
        return refuse("B_SPLINE_CURVE_WITH_KNOTS has an invalid simple or complex parameter layout");
    }
    if (rational != nullptr && (simple || rational->parameters.size() != 1 || !rational->parameters[0].isAggregate()))
        return refuse("RATIONAL_B_SPLINE_CURVE requires the canonical AP242 complex-instance components");
    if (degree->kind() != step::Part21ValueKind::integer || degree->asInteger() < 1 ||
        degree->asInteger() > 4294967295 || !controls->isAggregate() || !multiplicities->isAggregate() ||
        !knots->isAggregate() || knotSpec->kind() != step::Part21ValueKind::enumeration)
        return refuse("B_SPLINE_CURVE_WITH_KNOTS requires degree, controls, multiplicities, knots, and knot_spec");
    const std::optional<bool> closedCurve = booleanValue(*closed);
    if (!closedCurve || !isFalseOrUnknown(*selfIntersect))
        return refuse("B-spline closure must be explicit and self_intersect must be false or unknown");

    Ap242BSplineCurveData data;
    data.degree = static_cast<std::uint32_t>(degree->asInteger());
    data.closed = *closedCurve;
    data.controlPoints.reserve(controls->asAggregate().elements.size());
    for (const step::Part21Value& control : controls->asAggregate().elements) {
        const step::Part21Instance* point = referencedInstance(graph, control);
        const auto indexed =
            point != nullptr && hasRecord(*point, "CARTESIAN_POINT") ? pointIndex.find(point->id) : pointIndex.end();
        if (indexed == pointIndex.end())
            return refuse("B-spline controls must be validated CARTESIAN_POINT references");
        data.controlPoints.push_back(indexed->second);
    }
    std::optional<std::vector<std::uint32_t>> multiplicityList = readPositiveIntegerList(*multiplicities);
    if (!multiplicityList) return refuse("B-spline multiplicities must be positive integers");
    std::optional<std::vector<double>> knotList = readNumberList(*knots);
    if (!knotList) return refuse("B-spline knots must be finite numbers");
    data.multiplicities = std::move(*multiplicityList);
    data.knotValues = std::move(*knotList);
    if (rational != nullptr) {
        for (const step::Part21Value& weight : rational->parameters[0].asAggregate().elements) {
            const std::optional<double> value = numericValue(weight);
            if (!value || !std::isfinite(*value) || !(*value > 0.0))
                return refuse("Rational B-spline weights must be finite and strictly positive");
            data.weights.push_back(*value);
        }
    }
    return data;
}

std::optional<topology::CurveId> Ap242BrepBuilder::readBSplineCurve(const step::Part21Instance& curve) {
    std::optional<Ap242BSplineCurveData> data = readBSplineCurveData(curve);
    if (!data) return std::nullopt;
    const bool closed = data->closed && closesInTheKernelsSense(*data);
    const topology::CurveId id =
        data->weights.empty()
            ? builder.addBSplineCurve(data->degree, std::move(data->controlPoints), std::move(data->knotValues),
                                      std::move(data->multiplicities), closed, false)
            : builder.addRationalBSplineCurve(data->degree, std::move(data->controlPoints), std::move(data->knotValues),
                                              std::move(data->multiplicities), std::move(data->weights), closed, false);
    if (!id.isValid()) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, "B-spline construction invariants failed", &curve);
        return std::nullopt;
    }
    return id;
}

}  // namespace morvi::application
