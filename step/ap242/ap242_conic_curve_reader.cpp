#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>
#include <vector>

#include "geometry/primitives/parameter_domain.h"
#include "step/ap242/ap242_brep_builder.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"
#include "topology/blends/conic_point_angle.h"

namespace morvi::application {
namespace {

constexpr double conicFullTurn = 2.0 * std::numbers::pi;

// The first value + k turns (k >= 0 whole) above `start` + 1e-12. Counted in
// closed form: trims are the file's numbers, and stepping a turn at a time
// from a huge one would never end.
double endAfter(double start, double value) {
    const double floor = start + 1e-12;
    if (!(value <= floor)) return value;
    const double turns = std::ceil((floor - value) / conicFullTurn);
    double end = value + turns * conicFullTurn;
    // Rounding may leave the end on the floor; a turn more settles it, and
    // where a turn no longer changes such magnitudes the kernel refuses the
    // empty range.
    if (end <= floor) end += conicFullTurn;
    return end;
}

// Every numeric parameter of a conic record, in millimetres: the radius of
// a circle, the two semi-axes of an ellipse.
std::vector<double> conicRadii(const step::Part21EntityRecord& record, double lengthFactor) {
    std::vector<double> radii;
    for (const step::Part21Value& parameter : record.parameters)
        if (const std::optional<double> number = numericValue(parameter)) radii.push_back(*number * lengthFactor);
    return radii;
}

const step::Part21Value* lastReferenceParameter(const step::Part21EntityRecord& record) {
    for (auto parameter = record.parameters.rbegin(); parameter != record.parameters.rend(); ++parameter)
        if (parameter->isReference()) return &*parameter;
    return nullptr;
}

struct ConicRecord {
    const step::Part21EntityRecord* record = nullptr;
    bool circle = false;
};

ConicRecord conicRecordOf(const step::Part21Instance& instance) {
    if (const step::Part21EntityRecord* circle = findRecord(instance, "CIRCLE")) return {circle, true};
    if (const step::Part21EntityRecord* ellipse = findRecord(instance, "ELLIPSE")) return {ellipse, false};
    return {};
}

}  // namespace

std::optional<topology::CurveId> Ap242BrepBuilder::readConicOrTrimmedCurve(const step::Part21Instance& curve,
                                                                           const geometry::Point3& start,
                                                                           const geometry::Point3& end,
                                                                           bool sameSense) {
    const auto refuse = [&](const char* message, const step::Part21Instance* named,
                            Ap242DiagnosticCode code = Ap242DiagnosticCode::malformedGeometry) {
        addDiagnostic(code, message, named);
        return std::nullopt;
    };
    const auto placementOf = [&](const step::Part21EntityRecord& record) -> const geometry::AxisPlacement3* {
        const step::Part21Value* reference = lastReferenceParameter(record);
        if (reference == nullptr) return nullptr;
        const auto found = placementIndex.find(reference->asReference());
        return found == placementIndex.end() ? nullptr : &found->second;
    };

    const step::Part21EntityRecord* trimmed = findRecord(curve, "TRIMMED_CURVE");
    if (trimmed == nullptr) {
        const ConicRecord conic = conicRecordOf(curve);
        if (conic.record == nullptr) return std::nullopt;
        const geometry::AxisPlacement3* frame = placementOf(*conic.record);
        if (frame == nullptr) return refuse("Conic requires a validated AXIS2_PLACEMENT_3D", &curve);
        const std::vector<double> radii = conicRadii(*conic.record, lengthFactor);
        if (radii.size() != (conic.circle ? 1u : 2u)) return refuse("Conic radii are malformed", &curve);
        const double a = radii[0];
        const double b = conic.circle ? radii[0] : radii[1];
        const double startAngle = topology::conicPointAngle(*frame, a, b, start);
        const double endAngle = topology::conicPointAngle(*frame, a, b, end);
        const geometry::ParameterDomain range =
            sameSense ? geometry::ParameterDomain{startAngle, endAfter(startAngle, endAngle)}
                      : geometry::ParameterDomain{endAngle, endAfter(endAngle, startAngle)};
        return conic.circle ? builder.addCircle(*frame, a, range) : builder.addEllipse(*frame, a, b, range);
    }

    const auto& parameters = trimmed->parameters;
    if (parameters.size() < 6 || !parameters[1].isReference())
        return refuse("TRIMMED_CURVE has malformed basis or trims", &curve);
    const step::Part21Instance* basis = graph.find(parameters[1].asReference());
    const std::optional<double> trim1 = firstNumberInAggregate(parameters[2]);
    const std::optional<double> trim2 = firstNumberInAggregate(parameters[3]);
    const std::optional<bool> senseAgreement = booleanValue(parameters[4]);
    const bool parameterPreference =
        parameters[5].kind() == step::Part21ValueKind::enumeration && parameters[5].text() == "PARAMETER";
    if (basis == nullptr || !trim1 || !trim2 || !senseAgreement || !parameterPreference)
        return refuse("TRIMMED_CURVE requires parameter trims and .PARAMETER. preference", &curve);

    if (const step::Part21EntityRecord* line = findRecord(*basis, "LINE")) {
        const auto& lineParameters = line->parameters;
        if (lineParameters.size() < 3 || !lineParameters[1].isReference() || !lineParameters[2].isReference())
            return refuse("Trimmed LINE requires a point and VECTOR", basis);
        const auto origin = pointIndex.find(lineParameters[1].asReference());
        const step::Part21Instance* vectorInstance = graph.find(lineParameters[2].asReference());
        const step::Part21EntityRecord* vector =
            vectorInstance != nullptr ? findRecord(*vectorInstance, "VECTOR") : nullptr;
        if (origin == pointIndex.end() || vector == nullptr || vector->parameters.size() < 3 ||
            !vector->parameters[1].isReference())
            return refuse("Trimmed LINE requires a validated point and VECTOR", basis);
        const auto direction = directionIndex.find(vector->parameters[1].asReference());
        const std::optional<double> magnitude = numericValue(vector->parameters.back());
        if (direction == directionIndex.end() || !magnitude || !std::isfinite(*magnitude) || !(*magnitude > 0.0))
            return refuse("Trimmed LINE VECTOR must have a finite positive magnitude", vectorInstance);
        const double p1 = *trim1 * *magnitude * lengthFactor;
        const double p2 = *trim2 * *magnitude * lengthFactor;
        if (*senseAgreement ? !(p2 > p1) : !(p1 > p2))
            return refuse("Trimmed LINE parameters disagree with sense_agreement", &curve);
        const geometry::ParameterDomain range =
            *senseAgreement ? geometry::ParameterDomain{p1, p2} : geometry::ParameterDomain{p2, p1};
        return builder.addTrimmedLine(origin->second, direction->second, range, *senseAgreement);
    }

    const ConicRecord conic = conicRecordOf(*basis);
    if (conic.record == nullptr)
        return refuse("This trim iteration supports LINE, CIRCLE, and ELLIPSE basis curves", basis,
                      Ap242DiagnosticCode::unsupportedEntity);
    const geometry::AxisPlacement3* frame = placementOf(*conic.record);
    if (frame == nullptr) return refuse("Trim basis requires a validated AXIS2_PLACEMENT_3D", basis);
    const std::vector<double> radii = conicRadii(*conic.record, lengthFactor);
    if (radii.size() != (conic.circle ? 1u : 2u)) return refuse("Trim basis has malformed conic radii", basis);
    const double t1 = angleFactor * *trim1;
    const double t2 = angleFactor * *trim2;
    const geometry::ParameterDomain range = *senseAgreement ? geometry::ParameterDomain{t1, endAfter(t1, t2)}
                                                            : geometry::ParameterDomain{t2, endAfter(t2, t1)};
    if (conic.circle) return builder.addTrimmedCircle(*frame, radii[0], range, *senseAgreement);
    return builder.addTrimmedEllipse(*frame, radii[0], radii[1], range, *senseAgreement);
}

}  // namespace morvi::application
