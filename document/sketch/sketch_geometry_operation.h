#pragma once

// The request of one sketch geometry operation (delete, trim, extend,
// convert, offset, mirror, linear or circular pattern), as the sketch
// geometry edit command, the panels and the agent's tools fill it in.

#include <cstdint>
#include <optional>
#include <vector>

#include "document/records/document_ids.h"
#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_references.h"

namespace morvi::document {

// 8 is a dimension to add, which the edit command handles itself.
enum class SketchGeometryOperationKind : std::uint32_t {
    deleteEntities = 0,
    trim = 1,
    extend = 2,
    convert = 3,
    offset = 4,
    mirror = 5,
    linearPattern = 6,
    circularPattern = 7,
    addDimension = 8,
};

// The key text of an operation kind ("delete" ... "circular_pattern"); empty
// for any other value.
[[nodiscard]] const char* sketchGeometryOperationKey(SketchGeometryOperationKind kind) noexcept;

// The unbounded straight line through two points of the sketch plane.
struct SketchReferenceSegment {
    geometry::ParameterPoint2 start{0.0, 0.0};
    geometry::ParameterPoint2 end{0.0, 0.0};

    friend bool operator==(const SketchReferenceSegment&, const SketchReferenceSegment&) = default;
};

struct SketchGeometryOperation {
    SketchGeometryOperationKind kind = SketchGeometryOperationKind::deleteEntities;
    // The entities operated on; for a conversion, the source sketch's
    // entities to copy, in order.
    std::vector<SketchEntityId> targets;
    std::vector<SketchEntityId> boundaries;
    geometry::ParameterPoint2 first{0.0, 0.0};
    geometry::ParameterPoint2 second{0.0, 0.0};
    double sourceParameter = 0.0;
    double offset = 0.0;
    double angle = 0.0;  // radians
    std::uint32_t count = 2;
    bool extendEnd = true;
    bool automaticBoundaries = false;
    std::vector<SketchReferenceSegment> referenceSegments;
    std::vector<SketchSelectionReference> dimensionReferences;
    // When set, the construction flag of every new entity.
    std::optional<bool> construction;
    // Conversion sources: body edges, another sketch (with `targets`), or
    // ready entities (copies of context-body edges, planar sketches only).
    std::vector<EdgeId> documentEdges;
    std::optional<FeatureId> sourceSketch;
    std::vector<SketchEntity> entities;
    bool associative = true;
    std::optional<SketchEntityId> axisEntity;

    friend bool operator==(const SketchGeometryOperation&, const SketchGeometryOperation&) = default;
};

}  // namespace morvi::document
