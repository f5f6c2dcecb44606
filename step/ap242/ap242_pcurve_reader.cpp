#include <array>
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/parameter_point2.h"
#include "step/ap242/ap242_brep_builder.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {
namespace {

[[noreturn]] void refusePCurve(const char* message) { throw std::invalid_argument(message); }

// A TRIMMED_CURVE over a CIRCLE in parameter space, running the way the
// trimmed curve runs, as written in the file's parameters: centre and two
// axes with its domain.
struct FileParameterCircle {
    std::array<double, 2> centre;
    geometry::ParameterVector2 xAxis;
    geometry::ParameterVector2 yAxis;
    geometry::ParameterDomain domain;
};

FileParameterCircle readParameterTrimmedCircle(const step::Part21Graph& graph, const step::Part21EntityRecord& trimmed) {
    if (trimmed.parameters.size() != 6) refusePCurve("Malformed angular p-curve trim");
    const auto& p = trimmed.parameters;
    const std::optional<double> trim1 = firstNumberInAggregate(p[2]);
    const std::optional<double> trim2 = firstNumberInAggregate(p[3]);
    const std::optional<bool> senseAgreement = booleanValue(p[4]);
    const bool parameterPreferred =
        p[5].kind() == step::Part21ValueKind::enumeration && p[5].text() == "PARAMETER";
    const step::Part21Instance* basis = referencedInstance(graph, p[1]);
    const step::Part21EntityRecord* circle = basis != nullptr ? findRecord(*basis, "CIRCLE") : nullptr;
    if (!trim1 || !trim2 || !senseAgreement || !parameterPreferred || circle == nullptr ||
        circle->parameters.size() != 3)
        refusePCurve("Expected parameter-trimmed circular p-curve");
    const std::optional<double> radius = numericValue(circle->parameters[2]);
    const step::Part21Instance* position = referencedInstance(graph, circle->parameters[1]);
    const step::Part21EntityRecord* placement =
        position != nullptr ? findRecord(*position, "AXIS2_PLACEMENT_2D") : nullptr;
    if (!radius || placement == nullptr || placement->parameters.size() != 3)
        refusePCurve("Missing circular p-curve placement");
    const std::array<double, 2> centre = readParameterPoint(graph, placement->parameters[1], "CARTESIAN_POINT");
    const std::array<double, 2> e = readParameterPoint(graph, placement->parameters[2], "DIRECTION");
    const double length = std::hypot(e[0], e[1]);
    if (length == 0.0) refusePCurve("Zero angular p-curve reference direction");
    geometry::ParameterVector2 x{e[0] * (*radius / length), e[1] * (*radius / length)};
    geometry::ParameterVector2 y{-x.v, x.u};
    const double lo = std::min(*trim1, *trim2);
    const double hi = std::max(*trim1, *trim2);
    if (!*senseAgreement) {
        // s runs from lo to hi while the trimmed curve runs from its first
        // trim down to its second: the point of parameter S - s.
        const double s = lo + hi;
        const geometry::ParameterVector2 turnedX{x.u * std::cos(s) + y.u * std::sin(s),
                                                 x.v * std::cos(s) + y.v * std::sin(s)};
        const geometry::ParameterVector2 turnedY{x.u * std::sin(s) - y.u * std::cos(s),
                                                 x.v * std::sin(s) - y.v * std::cos(s)};
        x = turnedX;
        y = turnedY;
    }
    return {centre, x, y, {lo, hi}};
}

std::vector<double> remappedKnots(const std::vector<double>& knots, const geometry::ParameterDomain& from,
                                  const geometry::ParameterDomain& to) {
    const double fromWidth = from.upper - from.lower;
    if (!(fromWidth > 0.0) || (from.lower == to.lower && from.upper == to.upper)) return knots;
    const double stretch = (to.upper - to.lower) / fromWidth;
    std::vector<double> mapped;
    mapped.reserve(knots.size());
    for (const double knot : knots) mapped.push_back(to.lower + (knot - from.lower) * stretch);
    // The ends land exactly on the edge curve's domain.
    for (std::size_t i = 0; i < knots.size(); ++i) {
        if (knots[i] == from.lower) mapped[i] = to.lower;
        if (knots[i] == from.upper) mapped[i] = to.upper;
    }
    return mapped;
}

}  // namespace

std::optional<geometry::ParameterDomain> Ap242BrepBuilder::builtCurveDomain(const topology::EdgeId& edge) const {
    const auto built = builtEdges.find(edge.value());
    if (built == builtEdges.end()) return std::nullopt;
    return builder.brep().storage.curves[built->second.curve].domain();
}

geometry::ParametricCurve Ap242BrepBuilder::pcurveOnSurface(const topology::SurfaceId& surface,
                                                            const geometry::ParametricCurve& curve) const {
    const bool transposed = revolutionSet.contains(surface);
    return transposed ? curve.transposed() : curve;
}

bool Ap242BrepBuilder::readPCurves(const step::Part21Instance& geometryInstance, const topology::EdgeId& edge) {
    if (!deferredPhase) {
        deferredPCurves.push_back({&geometryInstance, edge});
        return true;
    }
    const step::Part21EntityRecord* record = findRecord(geometryInstance, "SURFACE_CURVE");
    if (record == nullptr) return true;
    const auto refuse = [&](const char* message, const step::Part21Instance* named) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, message, named);
        return false;
    };
    const auto& parameters = record->parameters;
    if (parameters.size() != 4 || !parameters[2].isAggregate() ||
        parameters[3].kind() != step::Part21ValueKind::enumeration || parameters[3].text() != "CURVE_3D")
        return refuse("SURFACE_CURVE requires associated_geometry and CURVE_3D master representation",
                      &geometryInstance);

    for (const step::Part21Value& element : parameters[2].asAggregate().elements) {
        const step::Part21Instance* pcurve = referencedInstance(graph, element);
        const step::Part21EntityRecord* pcurveRecord = pcurve != nullptr ? findRecord(*pcurve, "PCURVE") : nullptr;
        if (pcurveRecord == nullptr || pcurveRecord->parameters.size() != 3 ||
            !pcurveRecord->parameters[1].isReference() || !pcurveRecord->parameters[2].isReference())
            return refuse("SURFACE_CURVE associated geometry must be PCURVE",
                          pcurve != nullptr ? pcurve : &geometryInstance);
        const auto surface = surfaceCache.find(pcurveRecord->parameters[1].asReference());
        const step::Part21Instance* representation = graph.find(pcurveRecord->parameters[2].asReference());
        const step::Part21EntityRecord* definitional =
            representation != nullptr ? findRecord(*representation, "DEFINITIONAL_REPRESENTATION") : nullptr;
        const step::Part21Value* items = definitional != nullptr ? lastAggregateParameter(*definitional) : nullptr;
        if (surface == surfaceCache.end() || items == nullptr || items->asAggregate().elements.size() != 1)
            return refuse("PCURVE requires a converted basis surface and one-item DEFINITIONAL_REPRESENTATION", pcurve);

        const step::Part21Instance* item = referencedInstance(graph, items->asAggregate().elements.front());
        const step::Part21EntityRecord* trimmed = item != nullptr ? findRecord(*item, "TRIMMED_CURVE") : nullptr;
        // The file's parameters become the kernel's: lengths in millimetres,
        // angles in radians, a cone's height along its slant line.
        const auto scaleFound = pcurveScales.find(surface->second);
        const Ap242PCurveScale scale = scaleFound != pcurveScales.end() ? scaleFound->second : Ap242PCurveScale{};
        std::optional<geometry::ParametricCurve> curve;
        if (trimmed != nullptr) {
            const FileParameterCircle circle = readParameterTrimmedCircle(graph, *trimmed);
            const geometry::ParameterPoint2 centre(circle.centre[0] * scale.u, circle.centre[1] * scale.v);
            const geometry::ParameterVector2 x{circle.xAxis.u * scale.u, circle.xAxis.v * scale.v};
            const geometry::ParameterVector2 y{circle.yAxis.u * scale.u, circle.yAxis.v * scale.v};
            if (scale.u == scale.v)
                curve = geometry::ParametricCurve(geometry::ParameterCircle(centre, x, y, circle.domain));
            else
                curve = geometry::ParametricCurve(geometry::ParameterEllipse(centre, x, y, circle.domain));
        } else {
            const step::Part21Instance& named = item != nullptr ? *item : *pcurve;
            const auto refuseSpline = [&](const char* message, const step::Part21Instance* at) {
                return refuse(message, at != nullptr ? at : &named);
            };
            const step::Part21EntityRecord* withKnots = item != nullptr ? findRecord(*item, "B_SPLINE_CURVE_WITH_KNOTS") : nullptr;
            const step::Part21EntityRecord* rational = item != nullptr ? findRecord(*item, "RATIONAL_B_SPLINE_CURVE") : nullptr;
            std::vector<const step::Part21Value*> layout;
            if (rational != nullptr) {
                const step::Part21EntityRecord* base = findRecord(*item, "B_SPLINE_CURVE");
                if (withKnots == nullptr || withKnots->parameters.size() != 3 || base == nullptr ||
                    base->parameters.size() != 5 || rational->parameters.size() != 1 ||
                    !rational->parameters[0].isAggregate())
                    return refuseSpline("Rational P-curve requires canonical complex spline components", nullptr);
                layout.push_back(nullptr);  // the name
                for (const step::Part21Value& value : base->parameters) layout.push_back(&value);
                for (const step::Part21Value& value : withKnots->parameters) layout.push_back(&value);
            } else {
                if (withKnots == nullptr)
                    return refuseSpline("PCURVE representation requires a simple B_SPLINE_CURVE_WITH_KNOTS", nullptr);
                for (const step::Part21Value& value : withKnots->parameters) layout.push_back(&value);
            }
            if (layout.size() != 9 || layout[1]->kind() != step::Part21ValueKind::integer ||
                layout[1]->asInteger() < 1 || layout[1]->asInteger() > 4294967295 || !layout[2]->isAggregate() ||
                !layout[6]->isAggregate() || !layout[7]->isAggregate())
                return refuseSpline("PCURVE representation requires a simple B_SPLINE_CURVE_WITH_KNOTS", nullptr);
            const std::optional<bool> closed = booleanValue(*layout[4]);
            if (!closed || !isFalseOrUnknown(*layout[5]))
                return refuseSpline("P-curve B-spline flags are malformed", nullptr);
            std::vector<geometry::ParameterPoint2> controls;
            controls.reserve(layout[2]->asAggregate().elements.size());
            for (const step::Part21Value& control : layout[2]->asAggregate().elements) {
                const step::Part21Instance* point = referencedInstance(graph, control);
                const step::Part21EntityRecord* cartesian =
                    point != nullptr ? findRecord(*point, "CARTESIAN_POINT") : nullptr;
                const step::Part21Value* coordinates =
                    cartesian != nullptr ? lastAggregateParameter(*cartesian) : nullptr;
                if (coordinates == nullptr || coordinates->asAggregate().elements.size() != 2)
                    return refuseSpline("P-curve CARTESIAN_POINT requires two coordinates", point);
                const std::optional<double> u = numericValue(coordinates->asAggregate().elements[0]);
                const std::optional<double> v = numericValue(coordinates->asAggregate().elements[1]);
                if (!u || !v || !std::isfinite(*u) || !std::isfinite(*v) || !std::isfinite(*u * scale.u) ||
                    !std::isfinite(*v * scale.v))
                    return refuseSpline("P-curve coordinates must be finite", point);
                controls.emplace_back(*u * scale.u, *v * scale.v);
            }
            std::optional<std::vector<std::uint32_t>> multiplicities = readPositiveIntegerList(*layout[6]);
            if (!multiplicities) return refuseSpline("P-curve multiplicities must be positive integers", nullptr);
            std::optional<std::vector<double>> knots = readNumberList(*layout[7]);
            if (!knots) return refuseSpline("P-curve knots must be finite", nullptr);
            const auto degree = static_cast<std::uint32_t>(layout[1]->asInteger());
            // The file parameterises a p-curve like its edge's curve; the
            // kernel's edge curve runs in millimetres or radians, an affine
            // change of the file's parameter, which the knots follow.
            if (const std::optional<geometry::ParameterDomain> edgeDomain = builtCurveDomain(edge)) {
                const geometry::ParameterDomain fileDomain =
                    geometry::ParameterBSplineCurve(degree, controls, *knots, *multiplicities, false, false).domain();
                *knots = remappedKnots(*knots, fileDomain, *edgeDomain);
            }
            if (rational != nullptr) {
                std::vector<double> weights;
                for (const step::Part21Value& weight : rational->parameters[0].asAggregate().elements) {
                    const std::optional<double> value = numericValue(weight);
                    if (!value || !std::isfinite(*value) || !(*value > 0.0))
                        throw std::invalid_argument("Rational P-curve weights must be finite and positive");
                    weights.push_back(*value);
                }
                curve = geometry::ParametricCurve(geometry::ParameterRationalBSplineCurve(
                    degree, std::move(controls), std::move(*knots), std::move(*multiplicities), std::move(weights),
                    *closed, false));
            } else {
                curve = geometry::ParametricCurve(geometry::ParameterBSplineCurve(
                    degree, std::move(controls), std::move(*knots), std::move(*multiplicities), *closed, false));
            }
        }
        pendingPCurves.push_back({edge, surface->second, pcurveOnSurface(surface->second, *curve),
                                  stepInstanceTag(pcurve->id), &geometryInstance});
    }
    return true;
}

}  // namespace morvi::application
