#include "document/parameters/value_slots.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "document/features/feature_record.h"

namespace morvi::document {

namespace {

constexpr QuantityKind kNumber = QuantityKind::number;
constexpr QuantityKind kLength = QuantityKind::length;
constexpr QuantityKind kAngle = QuantityKind::angle;

constexpr std::array<ValueSlotDescriptor, 41> kSlots{{
    {1, "depth", "Depth", kLength},
    {2, "side_2_depth", "Side 2 depth", kLength},
    {3, "taper", "Taper", kAngle},
    {4, "start_offset", "Start offset", kLength},
    {5, "angle", "Angle", kAngle},
    {6, "twist", "Twist", kAngle},
    {10, "bore_diameter", "Bore diameter", kLength},
    {11, "counterbore_diameter", "Counterbore diameter", kLength},
    {12, "counterbore_depth", "Counterbore depth", kLength},
    {13, "countersink_diameter", "Countersink diameter", kLength},
    {14, "countersink_angle", "Countersink angle", kAngle},
    {15, "depth", "Depth", kLength},
    {16, "thread_depth", "Thread depth", kLength},
    {17, "thickness", "Thickness", kLength},
    {18, "depth", "Depth", kLength},
    {19, "height", "Height", kLength},
    {20, "size", "Size", kLength},
    {21, "chamfer_angle", "Chamfer angle", kAngle},
    {22, "end_radius", "End radius", kLength},
    {23, "thickness", "Thickness", kLength},
    {24, "k_factor", "K-factor", kNumber},
    {25, "bend_radius", "Bend radius", kLength},
    {26, "bend_radius", "Bend radius", kLength},
    {30, "count", "Count", kNumber},
    {31, "spacing", "Spacing", kLength},
    {32, "angle", "Angle", kAngle},
    {33, "offset_x", "Offset X", kLength},
    {34, "offset_y", "Offset Y", kLength},
    {35, "offset_z", "Offset Z", kLength},
    {36, "distance", "Distance", kLength},
    {37, "factor", "Factor", kNumber},
    {40, "offset", "Offset", kLength},
    {50, "dimension", "Dimension", kLength},
    {60, "diameter", "Diameter", kLength},
    {61, "pitch", "Pitch", kLength},
    {62, "angle", "Angle", kAngle},
    {63, "extent", "Extent", kLength},
    {64, "revolutions", "Revolutions", kNumber},
    {65, "offset", "Offset", kLength},
    {66, "start_angle", "Start angle", kAngle},
    {67, "taper", "Taper", kAngle},
}};

const ValueSlotDescriptor* findSlot(ValueSlot slot) noexcept {
    const auto found = std::find_if(kSlots.begin(), kSlots.end(), [&](const auto& d) { return d.slot == slot; });
    return found == kSlots.end() ? nullptr : &*found;
}

bool kindIn(FeatureKind kind, std::initializer_list<FeatureKind> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

bool extrusionHasSlot(FeatureKind kind, const ExtrusionParameters& p, ValueSlot slot) {
    switch (slot) {
        case 1:
            return kindIn(kind, {FeatureKind::extrude, FeatureKind::surfaceExtrude, FeatureKind::sheetMetalBase});
        case 2:
            return kindIn(kind, {FeatureKind::extrude, FeatureKind::surfaceExtrude});
        case 3:
        case 4:
            return kind == FeatureKind::extrude;
        case 5:
            return p.revolve.has_value();
        case 6:
            return kind == FeatureKind::sweep && p.sweep.has_value();
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return p.hole.has_value();
        case 16:
            return p.hole && p.hole->thread;
        case 17:
            return p.rib.has_value();
        case 18:
            return p.splitLine.has_value();
        case 19:
            return p.emboss.has_value();
        case 23:
        case 24:
        case 25:
            return p.sheetMetal.has_value();
        default:
            return false;
    }
}

bool edgeFinishHasSlot(FeatureKind kind, const EdgeFinishParameters& p, ValueSlot slot) {
    switch (slot) {
        case 20:
            return true;
        case 21:
            return kind == FeatureKind::chamfer && p.chamferAngle.has_value();
        case 22:
            return kind == FeatureKind::fillet && p.endRadius.has_value();
        default:
            return false;
    }
}

bool bodyOperationHasSlot(FeatureKind kind, const BodyOperationParameters& p, ValueSlot slot) {
    using K = FeatureKind;
    switch (slot) {
        case 26:
            return kindIn(kind, {K::edgeFlange, K::hem, K::sketchedBend, K::jog}) && p.bend.bendRadius > 0.0;
        case 30:
            return kind == K::patternBodies;
        case 31:
            return kind == K::patternBodies && p.patternType == 0;
        case 32:
            return (kind == K::patternBodies && p.patternType == 1) ||
                   kindIn(kind, {K::moveBodies, K::draft, K::rotateFace, K::edgeFlange, K::sketchedBend, K::jog});
        case 33:
        case 34:
        case 35:
            return kindIn(kind, {K::copyBodies, K::moveBodies});
        case 36:
            return kindIn(kind, {K::offsetSurfaces, K::offsetFaces, K::moveFaces, K::shell, K::thicken, K::edgeFlange,
                                 K::hem, K::jog});
        case 37:
            return kind == K::scaleBodies;
        default:
            return false;
    }
}

// The first driving dimension whose identity's value word is the owner.
const SketchDimension* drivingDimension(const SketchFeature& sketch, std::uint64_t owner) {
    for (const SketchDimension& dimension : sketch.dimensions) {
        if (dimension.id.value() == owner && dimension.driving != 0) return &dimension;
    }
    return nullptr;
}

}  // namespace

std::span<const ValueSlotDescriptor> valueSlotTable() noexcept { return kSlots; }

bool isValueSlot(ValueSlot slot) noexcept { return findSlot(slot) != nullptr; }

std::string_view valueSlotKey(ValueSlot slot) noexcept {
    const ValueSlotDescriptor* d = findSlot(slot);
    return d ? d->key : std::string_view{};
}

std::string_view valueSlotLabel(ValueSlot slot) noexcept {
    const ValueSlotDescriptor* d = findSlot(slot);
    return d ? d->label : std::string_view{};
}

QuantityKind valueSlotKind(ValueSlot slot) noexcept {
    const ValueSlotDescriptor* d = findSlot(slot);
    return d ? d->kind : QuantityKind::number;
}

std::optional<QuantityKind> describeValueSlot(const FeatureRecord* record, ValueSlot slot, std::uint64_t owner) {
    const ValueSlotDescriptor* descriptor = findSlot(slot);
    if (!record || !descriptor) return std::nullopt;
    const FeatureKind kind = record->kind();
    bool has = false;
    if (const auto* extrusion = record->as<ExtrusionFeature>()) {
        has = extrusionHasSlot(kind, extrusion->parameters, slot);
    } else if (const auto* finish = record->as<EdgeFinishFeature>()) {
        has = edgeFinishHasSlot(kind, finish->parameters, slot);
    } else if (const auto* operation = record->as<BodyInstanceFeature>()) {
        has = bodyOperationHasSlot(kind, operation->parameters, slot);
    } else if (const auto* system = record->as<SecondaryCoordinateFeature>()) {
        has = slot == 40 && system->faceSupport.has_value();
    } else if (const auto* sketch = record->as<SketchFeature>()) {
        if (slot == kSketchDimensionSlot) {
            const SketchDimension* dimension = drivingDimension(*sketch, owner);
            if (!dimension) return std::nullopt;
            return dimension->kind == "angle" ? QuantityKind::angle : QuantityKind::length;
        }
        has = sketch->helicalCurve && sketch->helicalCurve->slotField(slot) != nullptr;
    }
    if (!has) return std::nullopt;
    return descriptor->kind;
}

std::optional<ValueSlot> findValueSlotByKey(const FeatureRecord* record, std::string_view key, std::uint64_t owner) {
    for (const ValueSlotDescriptor& descriptor : kSlots) {
        if (descriptor.key == key && describeValueSlot(record, descriptor.slot, owner)) return descriptor.slot;
    }
    return std::nullopt;
}

std::optional<double> currentSlotValue(const FeatureRecord* record, ValueSlot slot, std::uint64_t owner) {
    if (!describeValueSlot(record, slot, owner)) return std::nullopt;
    if (const auto* extrusion = record->as<ExtrusionFeature>()) return extrusionSlotValue(extrusion->parameters, slot);
    if (const auto* finish = record->as<EdgeFinishFeature>()) return edgeFinishSlotValue(finish->parameters, slot);
    if (const auto* operation = record->as<BodyInstanceFeature>())
        return bodyOperationSlotValue(operation->parameters, slot);
    if (const auto* system = record->as<SecondaryCoordinateFeature>()) return system->offset;
    if (const auto* sketch = record->as<SketchFeature>()) {
        if (slot == kSketchDimensionSlot) return drivingDimension(*sketch, owner)->value;
        return helicalSlotValue(*sketch->helicalCurve, slot);
    }
    return std::nullopt;
}

std::optional<double> extrusionSlotValue(const ExtrusionParameters& p, ValueSlot slot) {
    switch (slot) {
        case 1:
            return p.depth;
        case 2:
            return p.oppositeDepth;
        case 3:
            return p.taper;
        case 4:
            return p.startOffset;
        case 5:
            return p.revolve ? std::optional(p.revolve->angle) : std::nullopt;
        case 6:
            return p.sweep ? std::optional(p.sweep->twist) : std::nullopt;
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
            return p.hole ? p.hole->dimension(static_cast<HoleDimension>(slot - 10)) : std::nullopt;
        case 17:
            return p.rib ? std::optional(p.rib->thickness) : std::nullopt;
        case 18:
            return p.splitLine ? std::optional(p.splitLine->depth) : std::nullopt;
        case 19:
            return p.emboss ? std::optional(p.emboss->height) : std::nullopt;
        case 23:
            return p.sheetMetal ? std::optional(p.sheetMetal->thickness) : std::nullopt;
        case 24:
            return p.sheetMetal ? std::optional(p.sheetMetal->kFactor) : std::nullopt;
        case 25:
            return p.sheetMetal ? std::optional(p.sheetMetal->bendRadius) : std::nullopt;
        default:
            return std::nullopt;
    }
}

std::optional<double> bodyOperationSlotValue(const BodyOperationParameters& p, ValueSlot slot) {
    switch (slot) {
        case 26:
            return p.bend.bendRadius;
        case 30:
            return static_cast<double>(p.count);
        case 31:
            return p.spacing;
        case 32:
            return p.angle;
        case 33:
            return p.offset.x;
        case 34:
            return p.offset.y;
        case 35:
            return p.offset.z;
        case 36:
            return p.distance;
        case 37:
            return p.factor;
        default:
            return std::nullopt;
    }
}

std::optional<double> edgeFinishSlotValue(const EdgeFinishParameters& p, ValueSlot slot) {
    switch (slot) {
        case 20:
            return p.distance;
        case 21:
            return p.chamferAngle;
        case 22:
            return p.endRadius;
        default:
            return std::nullopt;
    }
}

std::optional<double> helicalSlotValue(const HelicalCurveParameters& definition, ValueSlot slot) {
    const double* field = definition.slotField(slot);
    return field ? std::optional(*field) : std::nullopt;
}

}  // namespace morvi::document
