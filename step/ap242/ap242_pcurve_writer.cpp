#include "step/ap242/ap242_pcurve_writer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "step/ap242/ap242_export_values.h"
#include "step/part21/part21_graph_builder.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::application {

using step::Part21Value;

namespace {

bool pcurveListPrecedes(const topology::PCurve* a, const topology::PCurve* b) {
    if (a->edge != b->edge) return a->edge < b->edge;
    return a->id < b->id;
}

Part21Value pcurvePointPair(double u, double v) { return ap242Aggregate({ap242Real(u), ap242Real(v)}); }

void reverseSplineData(PcurveSplineData& data) {
    std::reverse(data.controlPoints.begin(), data.controlPoints.end());
    std::reverse(data.weights.begin(), data.weights.end());
    std::reverse(data.multiplicities.begin(), data.multiplicities.end());
    const double first = data.knotValues.front();
    const double last = data.knotValues.back();
    std::reverse(data.knotValues.begin(), data.knotValues.end());
    for (double& knot : data.knotValues) knot = first + last - knot;
}

// A STEP cone's v runs along the axis, the kernel's along the generator.
double conicalAxialScale(const geometry::AnalyticSurface* surface) {
    if (surface == nullptr) return 1.0;
    const auto* cone = std::get_if<geometry::ConicalSurface>(&surface->value());
    return cone == nullptr ? 1.0 : std::cos(cone->semiAngle());
}

}  // namespace

void pcurveSplineData(const geometry::ParametricCurve& curve, PcurveSplineData& data) {
    const geometry::ParametricCurveVariant& value = curve.value();
    if (const auto* line = std::get_if<geometry::ParameterLine>(&value)) {
        const geometry::ParameterDomain& domain = line->domain();
        data.degree = 1;
        data.controlPoints = {line->evaluate(domain.lower).point, line->evaluate(domain.upper).point};
        data.knotValues = {domain.lower, domain.upper};
        data.multiplicities = {2, 2};
        return;
    }
    if (const auto* spline = std::get_if<geometry::ParameterBSplineCurve>(&value)) {
        data.degree = static_cast<std::int32_t>(spline->degree());
        data.controlPoints = spline->controlPoints();
        data.knotValues = spline->knotValues();
        data.multiplicities = spline->multiplicities();
        data.closed = spline->closed();
        return;
    }
    if (const auto* rational = std::get_if<geometry::ParameterRationalBSplineCurve>(&value)) {
        const geometry::ParameterBSplineCurve& base = rational->numerator();
        data.degree = static_cast<std::int32_t>(base.degree());
        data.controlPoints = rational->controlPoints();
        data.knotValues = base.knotValues();
        data.multiplicities = base.multiplicities();
        data.weights = rational->weights();
        data.closed = base.closed();
        return;
    }
    throw std::logic_error("Angular p-curve was not emitted by its native adapter");
}

Ap242PcurveWriter::Ap242PcurveWriter(const topology::Brep& brep, step::Part21GraphBuilder& builder,
                                     const std::map<topology::SurfaceId, std::uint64_t>& surfaces)
    : brep_(brep), builder_(builder), surfaces_(surfaces) {}

Ap242PcurveWriter::~Ap242PcurveWriter() = default;

void Ap242PcurveWriter::begin() {
    const auto& pcurves = brep_.storage.pCurves;
    if (pcurves.empty()) return;
    parametricContext_ = builder_.add({ap242Record("GEOMETRIC_REPRESENTATION_CONTEXT", {ap242Integer(2)}),
                                       ap242Record("PARAMETRIC_REPRESENTATION_CONTEXT", {}),
                                       ap242Record("REPRESENTATION_CONTEXT", {ap242String(""), ap242String("")})});
    list_.reserve(pcurves.size());
    for (const topology::PCurve& pcurve : pcurves) {
        if (std::holds_alternative<geometry::ParameterEllipse>(pcurve.curve.value())) continue;
        const geometry::AnalyticSurface* surface = brep_.findSurface(pcurve.surface);
        const bool onCone = surface != nullptr && std::holds_alternative<geometry::ConicalSurface>(surface->value());
        // A circle in the cone's (angle, generator) plane is no circle in the
        // written (angle, axial) plane; like an ellipse it is left out.
        if (onCone && std::holds_alternative<geometry::ParameterCircle>(pcurve.curve.value())) continue;
        if (surface != nullptr && std::holds_alternative<geometry::RevolutionSurface>(surface->value())) {
            transposed_.push_back(std::make_unique<topology::PCurve>(
                topology::PCurve{pcurve.id, pcurve.edge, pcurve.surface, pcurve.occurrence, pcurve.curve.transposed(),
                                 pcurve.stepInstance}));
            list_.push_back(transposed_.back().get());
            continue;
        }
        list_.push_back(&pcurve);
    }
    std::sort(list_.begin(), list_.end(), pcurveListPrecedes);
}

std::vector<std::uint64_t> Ap242PcurveWriter::writeEdge(const topology::Edge& edge,
                                                        const Ap242EdgeCurveSense& sense) {
    std::vector<std::uint64_t> written;
    const auto [first, last] =
        std::equal_range(list_.begin(), list_.end(), edge.id,
                         [](const auto& a, const auto& b) {
                             if constexpr (std::is_pointer_v<std::decay_t<decltype(a)>>) return a->edge < b;
                             else return a < b->edge;
                         });
    for (auto it = first; it != last; ++it) {
        const topology::PCurve& pcurve = **it;
        const bool circle = std::holds_alternative<geometry::ParameterCircle>(pcurve.curve.value());
        written.push_back(circle ? writeCircle(pcurve) : writeSpline(pcurve, sense));
    }
    return written;
}

std::uint64_t Ap242PcurveWriter::lookupWrittenSurface(const topology::SurfaceId& surface) const {
    const auto found = surfaces_.find(surface);
    if (found == surfaces_.end()) throw std::out_of_range("invalid map<K, T> key");
    return found->second;
}

std::uint64_t Ap242PcurveWriter::writeCircle(const topology::PCurve& pcurve) {
    const auto& circle = std::get<geometry::ParameterCircle>(pcurve.curve.value());
    const geometry::ParameterVector2 a = circle.xAxis();
    const geometry::ParameterVector2 b = circle.yAxis();
    const double t1 = circle.domain().lower;
    const double t2 = circle.domain().upper;
    const double radius = std::hypot(a.u, a.v);
    geometry::ParameterVector2 reference = a;
    double trim1 = t1;
    double trim2 = t2;
    const bool counterClockwise = a.u * b.v - a.v * b.u > 0.0;
    if (!counterClockwise) {
        // The counter-clockwise circle run backwards from t2 to t1 passes
        // through the stored circle's points from t1 to t2.
        const geometry::ParameterVector2 p{-a.v, a.u};
        const double turn = t1 + t2;
        reference = {a.u * std::cos(turn) - p.u * std::sin(turn), a.v * std::cos(turn) - p.v * std::sin(turn)};
        trim1 = t2;
        trim2 = t1;
    }
    const std::uint64_t centre = builder_.addRecord(
        ap242Record("CARTESIAN_POINT", {ap242String(""), pcurvePointPair(circle.centre().u, circle.centre().v)}));
    const std::uint64_t direction = builder_.addRecord(
        ap242Record("DIRECTION", {ap242String(""), pcurvePointPair(reference.u / radius, reference.v / radius)}));
    const std::uint64_t placement = builder_.addRecord(ap242Record(
        "AXIS2_PLACEMENT_2D", {ap242String(""), ap242Reference(centre), ap242Reference(direction)}));
    const std::uint64_t basis = builder_.addRecord(
        ap242Record("CIRCLE", {ap242String(""), ap242Reference(placement), ap242Real(radius)}));
    const std::uint64_t trimmed = builder_.addRecord(
        ap242Record("TRIMMED_CURVE", {ap242String(""), ap242Reference(basis), ap242TrimParameter(trim1),
                                      ap242TrimParameter(trim2), ap242Logical(counterClockwise),
                                      ap242Enumeration("PARAMETER")}));
    const std::uint64_t definition = builder_.addRecord(
        ap242Record("DEFINITIONAL_REPRESENTATION", {ap242String(""), ap242ReferenceList({trimmed}),
                                                    ap242Reference(parametricContext_)}));
    return builder_.addRecord(ap242Record(
        "PCURVE", {ap242String(""), ap242Reference(lookupWrittenSurface(pcurve.surface)), ap242Reference(definition)}));
}

std::uint64_t Ap242PcurveWriter::writeSpline(const topology::PCurve& pcurve, const Ap242EdgeCurveSense& sense) {
    PcurveSplineData data;
    pcurveSplineData(pcurve.curve, data);
    const double axialScale = conicalAxialScale(brep_.findSurface(pcurve.surface));
    if (axialScale != 1.0)
        for (auto& point : data.controlPoints) point = geometry::ParameterPoint2(point.u, point.v * axialScale);
    if (sense.straight) {
        if (sense.forward != sense.sameSense) reverseSplineData(data);
        const double width = sense.lineUpper - sense.lineLower;
        for (double& knot : data.knotValues) knot = (knot - sense.lineLower) / width * sense.length;
    }
    std::vector<std::uint64_t> points;
    points.reserve(data.controlPoints.size());
    for (const auto& point : data.controlPoints)
        points.push_back(
            builder_.addRecord(ap242Record("CARTESIAN_POINT", {ap242String(""), pcurvePointPair(point.u, point.v)})));
    std::uint64_t curve = 0;
    if (data.weights.empty()) {
        curve = builder_.addRecord(ap242Record(
            "B_SPLINE_CURVE_WITH_KNOTS",
            {ap242String(""), ap242Integer(data.degree), ap242ReferenceList(points), ap242Enumeration("UNSPECIFIED"),
             ap242Logical(data.closed), ap242Logical(false), ap242Aggregate(ap242IntegerList(data.multiplicities)),
             ap242Aggregate(ap242RealList(data.knotValues)), ap242Enumeration("UNSPECIFIED")}));
    } else {
        curve = builder_.add(
            {ap242Record("BOUNDED_CURVE", {}),
             ap242Record("B_SPLINE_CURVE", {ap242Integer(data.degree), ap242ReferenceList(points),
                                            ap242Enumeration("UNSPECIFIED"), ap242Logical(data.closed),
                                            ap242Logical(false)}),
             ap242Record("B_SPLINE_CURVE_WITH_KNOTS",
                         {ap242Aggregate(ap242IntegerList(data.multiplicities)),
                          ap242Aggregate(ap242RealList(data.knotValues)), ap242Enumeration("UNSPECIFIED")}),
             ap242Record("CURVE", {}), ap242Record("GEOMETRIC_REPRESENTATION_ITEM", {}),
             ap242Record("RATIONAL_B_SPLINE_CURVE", {ap242Aggregate(ap242RealList(data.weights))}),
             ap242Record("REPRESENTATION_ITEM", {ap242String("")})});
    }
    const std::uint64_t definition = builder_.addRecord(
        ap242Record("DEFINITIONAL_REPRESENTATION",
                    {ap242String(""), ap242ReferenceList({curve}), ap242Reference(parametricContext_)}));
    return builder_.addRecord(ap242Record(
        "PCURVE", {ap242String(""), ap242Reference(lookupWrittenSurface(pcurve.surface)), ap242Reference(definition)}));
}

}  // namespace morvi::application
