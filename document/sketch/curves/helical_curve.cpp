#include "document/sketch/curves/helical_curve.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "document/parameters/quantity_format.h"
#include "document/sketch/curves/equation_curve_fit.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/primitives/geometry_error.h"

namespace morvi::document {

namespace {

constexpr double kHelicalCurveValueLimit = 1000000.0;
constexpr double kHelixPi = std::numbers::pi;

[[noreturn]] void refuseHelixValue(const std::string& sentence) {
    throw std::invalid_argument("helical_curve_value_invalid: " + sentence);
}

[[noreturn]] void refuseHelicalCurve(const char* sentence) {
    throw std::invalid_argument(std::string("helical_curve_invalid: ") + sentence);
}

std::string helixTurnLimitSentence() { return "a helix has at most 4096 revolutions"; }

double helixRadians(double degrees) { return degrees * kHelixPi / 180.0; }

// Axis a (1 to 3) and the two after it, as indices 0 to 2.
struct HelixAxes {
    std::size_t along, next, after;
};

HelixAxes helixAxes(std::uint8_t axis) {
    const int a = axis;
    const int next = a % 3 + 1;
    const int after = next % 3 + 1;
    return {static_cast<std::size_t>(a - 1), static_cast<std::size_t>(next - 1), static_cast<std::size_t>(after - 1)};
}

// M: -1 when the helix advances against its axis; S: the sign of the turn.
double helixAdvanceSign(const HelicalCurveParameters& p) { return p.reversed ? -1.0 : 1.0; }
double helixTurnSign(const HelicalCurveParameters& p) { return (p.clockwise ? 1.0 : -1.0) * helixAdvanceSign(p); }
double helixTaperSlope(const HelicalCurveParameters& p) { return std::tan(helixRadians(p.taper)); }

std::string helixNumberText(double value) {
    return formatQuantity(value, QuantityKind::number, geometry::LengthUnit::millimetres);
}

// Halves away from zero, to three decimals.
double helixRoundedToThousandths(double value) { return std::round(value * 1000.0) / 1000.0; }

void requireFiniteHelixVector(const HelixVector& v) {
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
        geometry::detail::throwNonFiniteCoordinates();
}

void checkHelixTurnCount(double revolutions) {
    if (!std::isfinite(revolutions) || !(revolutions > 0.0)) refuseHelixValue("the revolutions must be greater than 0");
    if (revolutions > kHelicalCurveTurnLimit) refuseHelixValue(helixTurnLimitSentence());
}

}  // namespace

void HelicalCurveParameters::resolve(double tolerance) {
    if (axis < 1 || axis > 3) refuseHelixValue("the axis is one of the system's three");
    if (!std::isfinite(diameter) || !(diameter > 2.0 * tolerance) || diameter > kHelicalCurveValueLimit)
        refuseHelixValue("the diameter must be greater than 0");
    if (pitchInput == 2) {
        if (!std::isfinite(angle) || !(angle > 0.0) || !(angle < 90.0))
            refuseHelixValue("the helix angle must be above 0 and below 90 degrees");
        pitch = std::tan(helixRadians(angle)) * kHelixPi * diameter;
    }
    if (!std::isfinite(pitch) || !(pitch > tolerance) || pitch > kHelicalCurveValueLimit)
        refuseHelixValue("the pitch must be greater than 0");
    if (pitchInput != 2) angle = std::atan(pitch / (kHelixPi * diameter)) * 180.0 / kHelixPi;
    if (extentInput == 2) {
        if (!std::isfinite(revolutions) || !(revolutions > 0.0))
            refuseHelixValue("the revolutions must be greater than 0");
        extent = pitch * revolutions;
    }
    if (!std::isfinite(extent) || !(extent > tolerance) || extent > kHelicalCurveValueLimit)
        refuseHelixValue("the extent must be greater than 0");
    if (extentInput != 2) revolutions = extent / pitch;
    if (revolutions > kHelicalCurveTurnLimit) refuseHelixValue(helixTurnLimitSentence());
    if (!std::isfinite(offset) || std::fabs(offset) > kHelicalCurveValueLimit)
        refuseHelixValue("the offset is too large");
    if (!std::isfinite(startAngle) || std::fabs(startAngle) > kHelicalCurveValueLimit)
        refuseHelixValue("the start angle is too large");
    if (!std::isfinite(taper) || !(std::fabs(taper) < 90.0))
        refuseHelixValue("the taper must be between -90 and 90 degrees");
    const double r0 = diameter / 2.0;
    const double g = helixTaperSlope(*this);
    if (!(r0 + extent * g > tolerance))
        refuseHelixValue("with this taper the helix closes to a point at an extent of " +
                         helixNumberText(helixRoundedToThousandths(r0 / -g)) +
                         " mm; shorten the extent or reduce the taper");
}

HelixVector helicalCurvePoint(const HelicalCurveParameters& p, double turns) {
    const HelixAxes axes = helixAxes(p.axis);
    const double angle = helixRadians(helixTurnSign(p) * 360.0 * turns + p.startAngle);
    const double r = p.diameter / 2.0 + helixTaperSlope(p) * turns * p.pitch;
    HelixVector point{};
    point[axes.along] = helixAdvanceSign(p) * (turns * p.pitch + p.offset);
    point[axes.next] = r * std::cos(angle);
    point[axes.after] = r * std::sin(angle);
    return point;
}

HelicalCurveDerivatives helicalCurveDerivatives(const HelicalCurveParameters& p, double turns) {
    const HelixAxes axes = helixAxes(p.axis);
    const double w = helixTurnSign(p) * 2.0 * kHelixPi;
    const double slope = helixTaperSlope(p) * p.pitch;
    const double r = p.diameter / 2.0 + slope * turns;
    const double theta = helixRadians(helixTurnSign(p) * 360.0 * turns + p.startAngle);
    const double c = std::cos(theta), s = std::sin(theta);
    HelicalCurveDerivatives d;
    d.point = helicalCurvePoint(p, turns);
    d.first[axes.along] = helixAdvanceSign(p) * p.pitch;
    d.first[axes.next] = slope * c - r * w * s;
    d.first[axes.after] = slope * s + r * w * c;
    d.second[axes.along] = 0.0;
    d.second[axes.next] = -2.0 * slope * w * s - r * w * w * c;
    d.second[axes.after] = 2.0 * slope * w * c - r * w * w * s;
    requireFiniteHelixVector(d.point);
    requireFiniteHelixVector(d.first);
    requireFiniteHelixVector(d.second);
    return d;
}

CurveMeasure measureHelicalCurve(const HelicalCurveParameters& p) {
    checkHelixTurnCount(p.revolutions);
    const HelixVector first = helicalCurvePoint(p, 0.0);
    const HelixVector last = helicalCurvePoint(p, p.revolutions);
    CurveMeasure measure;
    measure.start = geometry::Point3(first[0], first[1], first[2]);
    measure.end = geometry::Point3(last[0], last[1], last[2]);
    const double r0 = p.diameter / 2.0;
    const double g = helixTaperSlope(p);
    const auto speed = [&](double x) {
        const double around = 2.0 * kHelixPi * (r0 + x * p.pitch * g);
        return std::sqrt(around * around + (g * g + 1.0) * p.pitch * p.pitch);
    };
    const std::size_t halves = std::max<std::size_t>(8, static_cast<std::size_t>(std::ceil(16.0 * p.revolutions)));
    const std::size_t intervals = 2 * halves;
    const double h = p.revolutions / static_cast<double>(intervals);
    double odd = 0.0, even = 0.0;
    for (std::size_t k = 1; k < intervals; ++k) (k % 2 == 1 ? odd : even) += speed(static_cast<double>(k) * h);
    measure.length = h / 3.0 * (speed(0.0) + speed(p.revolutions) + 4.0 * odd + 2.0 * even);
    return measure;
}

SketchEquationCurve helicalEquationCurve(const HelicalCurveParameters& p) {
    const double m = helixAdvanceSign(p);
    const double s = helixTurnSign(p);
    const double g = helixTaperSlope(p);
    SketchEquationCurve curve;
    curve.polar = false;
    curve.angleUnit = 1;
    curve.start = "0";
    curve.end = helixNumberText(p.revolutions);
    const std::string around =
        "(" + helixNumberText(p.diameter / 2.0) + " mm + " + helixNumberText(g * p.pitch) + " mm * t)";
    const std::string angle = "(" + helixNumberText(p.startAngle) + " + " + helixNumberText(s * 360.0) + " * t)";
    curve.equations = {helixNumberText(m * p.offset) + " mm + " + helixNumberText(m * p.pitch) + " mm * t",
                       around + " * cos" + angle, around + " * sin" + angle};
    const int a = p.axis;
    const int next = a % 3 + 1;
    curve.axes = {static_cast<std::int8_t>(a), static_cast<std::int8_t>(next), static_cast<std::int8_t>(next % 3 + 1)};
    return curve;
}

void SketchFeature::buildHelicalCurve(HelicalCurveParameters parameters, const SketchEntityId& id,
                                      geometry::LengthUnit unit, double tolerance) {
    if (!isSpatial()) refuseHelicalCurve("a Helical Curve is a 3D sketch on a coordinate system");
    parameters.resolve(tolerance * geometry::millimetresPerUnit(unit));
    SketchEquationCurve curve = helicalEquationCurve(parameters);
    FittedEquationCurve fitted = fitEquationCurve(curve, true, {}, unit, tolerance, nullptr);
    storeEquationCurve(id, std::move(curve), std::move(fitted), false);
    helicalCurve = parameters;
}

void SketchFeature::refreshHelicalCurve(geometry::LengthUnit unit, double tolerance) {
    if (!helicalCurve || equationCurves.size() != 1) refuseHelicalCurve("the sketch holds no Helical Curve");
    buildHelicalCurve(*helicalCurve, equationCurves.front().id, unit, tolerance);
}

void SketchFeature::validateHelicalCurve() const {
    if (!helicalCurve) return;
    if (!isSpatial() || entities.size() != 1 || equationCurves.size() != 1 || !constraints.empty() ||
        !joinedEndpoints.empty() || !dimensions.empty() || !patterns.empty() || !operations.empty())
        refuseHelicalCurve("a Helical Curve holds its one curve and nothing else");
    const auto* spline = std::get_if<SketchSplineEntity>(&entities.front());
    if (!spline || !spline->drivenByEquations || spline->id != equationCurves.front().id)
        refuseHelicalCurve("a Helical Curve's curve is driven by its equations");
    if (helicalCurve->axis < 1 || helicalCurve->axis > 3) refuseHelicalCurve("the axis is one of the system's three");
    // A stored turn count is what measuring and refitting spend their work
    // on; a crafted file must not make them run for hours.
    if (!std::isfinite(helicalCurve->revolutions) || helicalCurve->revolutions > kHelicalCurveTurnLimit)
        refuseHelicalCurve("a helix has at most 4096 revolutions");
}

}  // namespace morvi::document
