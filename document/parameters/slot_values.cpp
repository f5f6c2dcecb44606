#include "document/parameters/slot_values.h"

#include <cmath>
#include <string>

#include "document/features/feature_record.h"
#include "document/parameters/argument_refusal.h"
#include "document/parameters/value_slots.h"
#include "document/regeneration/feature_version_gates.h"
#include "document/state/state_services.h"

namespace morvi::document {

namespace {

constexpr double kLargestLength = 1000000.0;
void requirePositiveLength(double value) {
    if (!(value > 0.0 && value <= kLargestLength)) refuseArgument("a length greater than 0 is needed");
}

bool isZero(double value) { return value == 0.0; }

void requireSameZeroness(double current, double value, const char* reason) {
    if (isZero(current) != isZero(value)) refuseArgument(reason);
}

// A twist moves a Sweep between its plain and twisted versions; the version
// follows the parameters the way a new feature's would.
void setTwist(ExtrusionFeature& feature, double value) {
    SweepPayload& sweep = *feature.parameters.sweep;
    const double twist = value == 0.0 ? 0.0 : value;  // no negative zero
    const bool zeronessChanges = (sweep.twist == 0.0) != (twist == 0.0);
    sweep.twist = twist;
    if (zeronessChanges) feature.header.setVersion(extrusionFeatureVersion(feature.parameters));
}

void applyExtrusionValue(ExtrusionFeature& feature, ValueSlot slot, double value) {
    ExtrusionParameters& p = feature.parameters;
    switch (slot) {
        case 1:
        case 2:
            requirePositiveLength(value);
            (slot == 1 ? p.depth : p.oppositeDepth) = value;
            return;
        case 3:
            if (!(std::fabs(value) < 89.0)) refuseArgument("a taper under 89 degrees is needed");
            requireSameZeroness(p.taper, value,
                                "a taper cannot change between zero and non-zero through a value; edit the feature");
            p.taper = value;
            return;
        case 4:
            if (!(std::fabs(value) <= kLargestLength)) refuseArgument("the offset is too large");
            requireSameZeroness(
                p.startOffset, value,
                "a start offset cannot change between zero and non-zero through a value; edit the feature");
            p.startOffset = value;
            return;
        case 5:
            if (!(value > 0.0 && value <= 360.0)) refuseArgument("an angle from 0 to 360 degrees is needed");
            p.revolve->angle = value;
            return;
        case 6:
            if (!(std::fabs(value) <= 3600.0)) refuseArgument("a twist from -3600 to 3600 degrees is needed");
            setTwist(feature, value);
            return;
        case 17:
            requirePositiveLength(value);
            p.rib->thickness = value;
            return;
        case 18:
            requirePositiveLength(value);
            p.splitLine->depth = value;
            return;
        case 19:
            if (!(value > 0.0 && value <= 1000.0))
                refuseArgument("a height greater than 0 and at most 1000 mm is needed");
            p.emboss->height = value;
            return;
        case 23:
        case 25:
            requirePositiveLength(value);
            (slot == 23 ? p.sheetMetal->thickness : p.sheetMetal->bendRadius) = value;
            return;
        case 24:
            if (!(value >= 0.0 && value <= 1.0)) refuseArgument("a K-factor from 0 to 1 is needed");
            p.sheetMetal->kFactor = value;
            return;
        default:
            break;
    }
    // Hole values, checked as a whole callout.
    HoleCallout hole = *p.hole;
    (void)hole.setDimension(static_cast<HoleDimension>(slot - 10), value);
    if (const std::optional<HoleProblem> problem = resolveHoleSize(hole)) refuseArgument(problem->message);
    p.hole = std::move(hole);
}

void applyEdgeFinishValue(EdgeFinishFeature& feature, ValueSlot slot, double value) {
    EdgeFinishParameters& p = feature.parameters;
    if (slot == 21) {
        if (!(value > 0.0 && value < 90.0)) refuseArgument("an angle between 0 and 90 degrees is needed");
        p.chamferAngle = value;
        return;
    }
    requirePositiveLength(value);
    (slot == 20 ? p.distance : p.endRadius.emplace()) = value;
}

void applyBodyOperationValue(BodyInstanceFeature& feature, ValueSlot slot, double value) {
    BodyOperationParameters p = feature.parameters;
    switch (slot) {
        case 26:
            p.bend.bendRadius = value;
            break;
        case 30: {
            const double whole = std::round(value);
            if (std::fabs(value - whole) > 1e-9) refuseArgument("a whole number is needed");
            if (whole < 2.0 || whole > 256.0) refuseArgument("a count from 2 to 256 is needed");
            p.count = static_cast<std::uint32_t>(whole);
            break;
        }
        case 31:
            p.spacing = value;
            break;
        case 32:
            p.angle = value;
            break;
        case 33:
            p.offset.x = value;
            break;
        case 34:
            p.offset.y = value;
            break;
        case 35:
            p.offset.z = value;
            break;
        case 36:
            p.distance = value;
            break;
        default:
            p.factor = value;
            break;
    }
    const auto services = stateServices();
    requireService(services->checkBodyOperationParameters, "Body operation check")(feature.header.kind, p);
    feature.parameters = std::move(p);
}

void applySketchValue(SketchFeature& sketch, ValueSlot slot, std::uint64_t owner, double value) {
    if (slot != kSketchDimensionSlot) {
        *sketch.helicalCurve->slotField(slot) = value;
        return;
    }
    for (const SketchDimension& dimension : sketch.dimensions) {
        if (dimension.id.value() != owner) continue;
        if (!(value > 0.0)) refuseArgument("a value greater than 0 is needed");
        if (dimension.kind == "angle" && !(value < 180.0)) refuseArgument("an angle under 180 degrees is needed");
    }
    for (SketchDimension& dimension : sketch.dimensions) {
        if (dimension.id.value() == owner) dimension.value = value;
    }
}

}  // namespace

bool linkedValuesAgree(double linked, double stored) noexcept {
    return std::fabs(linked - stored) <= 1e-9 * std::max(std::fabs(linked), 1.0);
}

double evaluateValueLink(std::span<const ExpressionVariable> values, std::string_view expression, QuantityKind kind,
                         ValueSlot slot) {
    ExpressionContext context;
    context.expectedKind = kind;
    context.maxLength = 512;
    const ExpressionResult result = evaluateExpression(expression, context, values);
    if (!result.ok) refuseArgument(result.error);
    if (result.names.empty()) refuseArgument("a linked value must name a parameter");
    if (slot == 30 && std::fabs(result.value - std::round(result.value)) > 1e-9)
        refuseArgument("a whole number is needed");
    return result.value;
}

void applySlotValue(FeatureRecord& record, ValueSlot slot, std::uint64_t owner, double value) {
    if (!describeValueSlot(&record, slot, owner)) refuseArgument("the feature has no such value");
    if (!std::isfinite(value)) refuseArgument("the value is not finite");
    if (auto* extrusion = record.as<ExtrusionFeature>()) {
        applyExtrusionValue(*extrusion, slot, value);
    } else if (auto* finish = record.as<EdgeFinishFeature>()) {
        applyEdgeFinishValue(*finish, slot, value);
    } else if (auto* operation = record.as<BodyInstanceFeature>()) {
        applyBodyOperationValue(*operation, slot, value);
    } else if (auto* system = record.as<SecondaryCoordinateFeature>()) {
        if (!(std::fabs(value) <= kLargestLength)) refuseArgument("the offset is too large");
        system->offset = value;
    } else if (auto* sketch = record.as<SketchFeature>()) {
        applySketchValue(*sketch, slot, owner, value);
    }
}

void solveChangedSketch(SketchFeature& sketch) {
    const auto services = stateServices();
    std::string message;
    if (requireService(services->solveSketch, "Sketch solver")(sketch, &message)) return;
    std::string text = "sketch_unsolvable: " + sketch.header.name + " cannot be solved with its new dimensions";
    if (!message.empty()) text += " (" + message + ")";
    refuseArgument(text);
}

}  // namespace morvi::document
