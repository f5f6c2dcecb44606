#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/transform3.h"
#include "geometry/units/length_unit.h"
#include "step/ap242/ap242_semantic_resolver.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {
namespace {

using step::Part21EntityRecord;
using step::Part21Instance;
using step::Part21Value;

// The coordinate or ratio list: the second of (name, list), or the only parameter.
const Part21Value* coordinateList(const Part21EntityRecord& record) {
    if (record.parameters.size() == 2) return &record.parameters[1];
    if (record.parameters.size() == 1) return &record.parameters[0];
    return nullptr;
}

const std::vector<Part21Value>* threeElements(const Part21Value* list) {
    if (list == nullptr || !list->isAggregate() || list->asAggregate().elements.size() != 3) return nullptr;
    return &list->asAggregate().elements;
}

// The three numbers of a coordinate or ratio list, or the finding, at the
// first element that is no finite number.
std::optional<std::array<double, 3>> finiteTriple(Ap242SemanticResolver& resolver,
                                                  const std::vector<Part21Value>& elements, Ap242DiagnosticCode code,
                                                  const char* message, const Part21Instance* instance) {
    std::array<double, 3> numbers{};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<double> number = numericValue(elements[i]);
        if (!number || !std::isfinite(*number)) {
            resolver.addDiagnostic(code, message, elements[i].range(), instance);
            return std::nullopt;
        }
        numbers[i] = *number;
    }
    return numbers;
}

}  // namespace

std::optional<Ap242ResolvedPoint> Ap242SemanticResolver::resolvePoint(std::uint64_t pointId,
                                                                      const Ap242RepresentationContext& context) {
    if (const auto memo = pointIndex_.find(pointId); memo != pointIndex_.end()) return points_[memo->second];
    const Part21Instance* instance = graph_.find(pointId);
    const step::Part21Range& range = instance != nullptr ? instance->range : step::noPart21Position;
    const Part21EntityRecord* record = instance != nullptr ? findRecord(*instance, "CARTESIAN_POINT") : nullptr;
    const std::vector<Part21Value>* elements = record != nullptr ? threeElements(coordinateList(*record)) : nullptr;
    if (elements == nullptr) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, "CARTESIAN_POINT requires three coordinates", range,
                      instance);
        return std::nullopt;
    }
    const std::optional<std::array<double, 3>> coordinates =
        finiteTriple(*this, *elements, Ap242DiagnosticCode::malformedGeometry,
                     "CARTESIAN_POINT coordinate must be finite", instance);
    if (!coordinates) return std::nullopt;
    try {
        const double factor = geometry::millimetresPerUnit(context.lengthUnit.kind);
        const geometry::Point3 point((*coordinates)[0] * factor, (*coordinates)[1] * factor,
                                     (*coordinates)[2] * factor);
        pointIndex_.emplace(pointId, points_.size());
        points_.push_back(Ap242ResolvedPoint{pointId, point});
        return points_.back();
    } catch (const std::invalid_argument&) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry,
                      "CARTESIAN_POINT does not convert to finite canonical coordinates", range, instance);
        return std::nullopt;
    }
}

std::optional<Ap242ResolvedDirection> Ap242SemanticResolver::resolveDirection(std::uint64_t directionId) {
    if (const auto memo = directionIndex_.find(directionId); memo != directionIndex_.end())
        return directions_[memo->second];
    const Part21Instance* instance = graph_.find(directionId);
    const step::Part21Range& range = instance != nullptr ? instance->range : step::noPart21Position;
    const Part21EntityRecord* record = instance != nullptr ? findRecord(*instance, "DIRECTION") : nullptr;
    const std::vector<Part21Value>* elements = record != nullptr ? threeElements(coordinateList(*record)) : nullptr;
    if (elements == nullptr) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, "DIRECTION requires three ratios", range, instance);
        return std::nullopt;
    }
    const std::optional<std::array<double, 3>> ratios = finiteTriple(
        *this, *elements, Ap242DiagnosticCode::invalidDirection, "DIRECTION ratio must be finite", instance);
    if (!ratios) return std::nullopt;
    try {
        const geometry::Direction3 direction((*ratios)[0], (*ratios)[1], (*ratios)[2]);
        directionIndex_.emplace(directionId, directions_.size());
        directions_.push_back(Ap242ResolvedDirection{directionId, direction});
        return directions_.back();
    } catch (const std::invalid_argument&) {
        addDiagnostic(Ap242DiagnosticCode::invalidDirection, "DIRECTION is degenerate", range, instance);
        return std::nullopt;
    }
}

std::optional<Ap242ResolvedVector> Ap242SemanticResolver::resolveVector(std::uint64_t vectorId,
                                                                        const Ap242RepresentationContext& context) {
    if (const auto memo = vectorIndex_.find(vectorId); memo != vectorIndex_.end()) return vectors_[memo->second];
    const Part21Instance* instance = graph_.find(vectorId);
    const step::Part21Range& range = instance != nullptr ? instance->range : step::noPart21Position;
    const Part21EntityRecord* record = instance != nullptr ? findRecord(*instance, "VECTOR") : nullptr;
    if (record == nullptr || record->parameters.size() != 3 || !record->parameters[1].isReference()) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, "VECTOR requires name, direction, and magnitude", range,
                      instance);
        return std::nullopt;
    }
    const std::optional<Ap242ResolvedDirection> direction = resolveDirection(record->parameters[1].asReference());
    const std::optional<double> magnitude = numericValue(record->parameters[2]);
    if (!direction || !magnitude || !std::isfinite(*magnitude) || *magnitude < 0.0) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, "VECTOR magnitude must be finite and non-negative",
                      record->parameters[2].range(), instance);
        return std::nullopt;
    }
    try {
        const double millimetres =
            geometry::convertLength(*magnitude, context.lengthUnit.kind, geometry::LengthUnit::millimetres);
        const geometry::Vector3 vector = direction->direction.vector() * millimetres;
        vectorIndex_.emplace(vectorId, vectors_.size());
        vectors_.push_back(Ap242ResolvedVector{vectorId, vector});
        return vectors_.back();
    } catch (const std::invalid_argument&) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, "VECTOR does not convert to a finite canonical value",
                      range, instance);
        return std::nullopt;
    }
}

std::optional<Ap242ResolvedPlacement> Ap242SemanticResolver::resolveAxisPlacement(
    std::uint64_t placementId, const Ap242RepresentationContext& context) {
    if (const auto memo = placementIndex_.find(placementId); memo != placementIndex_.end())
        return placements_[memo->second];
    const Part21Instance* instance = graph_.find(placementId);
    const Part21EntityRecord* record = instance != nullptr ? findRecord(*instance, "AXIS2_PLACEMENT_3D") : nullptr;
    if (record == nullptr) {
        addDiagnostic(Ap242DiagnosticCode::wrongEntityType,
                      "item-defined transformation item must be AXIS2_PLACEMENT_3D",
                      instance != nullptr ? instance->range : step::noPart21Position, instance);
        return std::nullopt;
    }
    // (name, location, axis, reference) or, in a complex instance, (axis,
    // reference) with the location in its PLACEMENT record.
    const Part21Value* location = nullptr;
    const Part21Value* axis = nullptr;
    const Part21Value* reference = nullptr;
    if (record->parameters.size() == 4) {
        location = &record->parameters[1];
        axis = &record->parameters[2];
        reference = &record->parameters[3];
    } else if (record->parameters.size() == 2) {
        const Part21EntityRecord* placement = findRecord(*instance, "PLACEMENT");
        if (placement != nullptr && placement->parameters.size() == 1) {
            location = &placement->parameters[0];
            axis = &record->parameters[0];
            reference = &record->parameters[1];
        }
    }
    if (location == nullptr || !location->isReference() || !axis->isReference() || !reference->isReference()) {
        addDiagnostic(Ap242DiagnosticCode::invalidPlacement,
                      "AXIS2_PLACEMENT_3D requires explicit location, axis, and reference direction", record->range,
                      instance);
        return std::nullopt;
    }
    const std::optional<Ap242ResolvedPoint> origin = resolvePoint(location->asReference(), context);
    const std::optional<Ap242ResolvedDirection> axisDirection = resolveDirection(axis->asReference());
    const std::optional<Ap242ResolvedDirection> referenceDirection = resolveDirection(reference->asReference());
    if (!origin || !axisDirection || !referenceDirection) return std::nullopt;
    try {
        const geometry::AxisPlacement3 placement(origin->point, axisDirection->direction,
                                                 referenceDirection->direction);
        (void)placement.toTransform().inverse();
        placementIndex_.emplace(placementId, placements_.size());
        placements_.push_back(Ap242ResolvedPlacement{placementId, placement});
        return placements_.back();
    } catch (const std::invalid_argument&) {
        addDiagnostic(Ap242DiagnosticCode::invalidPlacement,
                      "AXIS2_PLACEMENT_3D is not a right-handed reversible placement", instance->range, instance);
        return std::nullopt;
    }
}

std::optional<Ap242ItemDefinedTransformation> Ap242SemanticResolver::resolveItemDefinedTransformation(
    std::uint64_t transformationId, std::uint64_t representation1, std::uint64_t representation2) {
    if (const auto memo = transformationIndex_.find(transformationId); memo != transformationIndex_.end())
        return transformations_[memo->second];
    const Part21Instance* instance = graph_.find(transformationId);
    const step::Part21Range& range = instance != nullptr ? instance->range : step::noPart21Position;
    const Part21EntityRecord* record =
        instance != nullptr ? findRecord(*instance, "ITEM_DEFINED_TRANSFORMATION") : nullptr;
    if (record == nullptr || record->parameters.size() != 4 || !record->parameters[2].isReference() ||
        !record->parameters[3].isReference()) {
        addDiagnostic(Ap242DiagnosticCode::malformedTransformation,
                      "ITEM_DEFINED_TRANSFORMATION requires two explicit item references", range, instance);
        return std::nullopt;
    }
    const Ap242RepresentationContext* context1 = contextOfRepresentation(representation1);
    const Ap242RepresentationContext* context2 = contextOfRepresentation(representation2);
    if (context1 == nullptr || context2 == nullptr) {
        addDiagnostic(Ap242DiagnosticCode::missingContext, "transformation representations require resolved contexts",
                      range, instance);
        return std::nullopt;
    }
    const std::uint64_t item1 = record->parameters[2].asReference();
    const std::uint64_t item2 = record->parameters[3].asReference();
    // Resolving placements adds points, directions and placements, never
    // contexts, so the context pointers stay valid.
    const std::optional<Ap242ResolvedPlacement> placement1 = resolveAxisPlacement(item1, *context1);
    if (!placement1) return std::nullopt;
    const std::optional<Ap242ResolvedPlacement> placement2 = resolveAxisPlacement(item2, *context2);
    if (!placement2) return std::nullopt;
    try {
        const geometry::Transform3 from = placement1->placement.toTransform();
        const geometry::Transform3 to = placement2->placement.toTransform();
        const geometry::Transform3 transform = to * from.inverse();
        (void)transform.inverse();
        transformationIndex_.emplace(transformationId, transformations_.size());
        transformations_.push_back(Ap242ItemDefinedTransformation{transformationId, item1, item2, transform});
        return transformations_.back();
    } catch (const std::invalid_argument&) {
        addDiagnostic(Ap242DiagnosticCode::nonReversibleTransformation,
                      "item-defined transformation is not finite, right-handed, and reversible", range, instance);
        return std::nullopt;
    }
}

}  // namespace morvi::application
