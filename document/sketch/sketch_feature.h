#pragma once

// A sketch feature (alternative 2 of the feature record, kind 3): its plane
// and support, its geometry, relations, joined endpoints, dimensions and the
// provenance of generated geometry.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "document/features/feature_header.h"
#include "document/records/document_ids.h"
#include "document/sketch/sketch_constraint.h"
#include "document/sketch/sketch_dimension.h"
#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_provenance.h"
#include "document/sketch/sketch_references.h"
#include "document/sketch/sketch_special_curves.h"
#include "document/sketch/spatial_placement.h"
#include "geometry/primitives/axis_placement3.h"

namespace morvi::document {

struct SpatialEntityCurve;

struct DatumSupport {
    EntityId datum;
    friend bool operator==(const DatumSupport&, const DatumSupport&) = default;
};
struct FaceSupport {
    FaceId face;
    friend bool operator==(const FaceSupport&, const FaceSupport&) = default;
};
// The only support of a 3-D sketch.
struct CoordinateSystemSupport {
    FeatureId feature;
    friend bool operator==(const CoordinateSystemSupport&, const CoordinateSystemSupport&) = default;
};

using SketchSupport = std::variant<DatumSupport, FaceSupport, CoordinateSystemSupport>;

enum class SketchKind : std::int32_t { planar = 1, spatial = 2 };

// The stored view of a planar sketch.
struct SketchView {
    std::uint8_t mode = 0;
    std::uint8_t code = 0;  // 0 to 3
    friend bool operator==(const SketchView&, const SketchView&) = default;
};

using JoinedEndpointGroup = std::vector<SketchEndpointReference>;  // ascending, two or more

class SketchFeature {
public:
    // A planar sketch, shown, on the XY plane of a datum support; its creator
    // sets the header (kind 3, identity, name, schema) and `identifiers`.
    SketchFeature();
    SketchFeature(const SketchFeature&);
    SketchFeature(SketchFeature&&) noexcept;
    SketchFeature& operator=(const SketchFeature&);
    SketchFeature& operator=(SketchFeature&&) noexcept;
    ~SketchFeature();

    FeatureHeader header;  // its parameter schema is the sketch schema
    // The sketch's own identity ("Sketch ID"), by which profiles, paths,
    // sections and curve-chain keys name it.
    EntityId identifiers;
    bool shown = true;
    SketchKind sketchKind = SketchKind::planar;
    SketchSupport support;
    // Sketch point (x, y) is the model point origin + x xDirection + y yDirection.
    geometry::AxisPlacement3 frame;
    std::vector<SketchEntity> entities;
    std::vector<SketchConstraintEntry> constraints;
    std::vector<JoinedEndpointGroup> joinedEndpoints;
    std::vector<SpatialPlacement> spatialPlacements;  // empty in a planar sketch
    std::vector<SketchOperation> operations;
    std::vector<SketchDimension> dimensions;
    std::vector<SketchPattern> patterns;
    std::vector<SketchEquationCurve> equationCurves;
    std::optional<HelicalCurveDefinition> helicalCurve;
    std::optional<SketchTextDefinition> text;
    std::optional<ReferenceCurveDefinition> referenceCurve;
    // The plane the sketch stands on while its support cannot be resolved.
    std::optional<geometry::AxisPlacement3> fallbackPlane;
    bool unconfirmed = false;  // still on its fallback plane, awaiting confirmation
    std::optional<SketchView> view;

    [[nodiscard]] bool isSpatial() const noexcept { return sketchKind == SketchKind::spatial; }

    // The first entity with the identity, or null.
    [[nodiscard]] const SketchEntity* findEntity(const SketchEntityId& id) const;
    [[nodiscard]] SketchEntity* findEntity(const SketchEntityId& id);

    // Replaces the entity's placement by the curve's frame, normal controls
    // and (lines from sketch schema 26 on) exact ends, or appends one.
    // Defined with the spatial entity curve.
    void storeSpatialPlacement(const SketchEntityId& id, SpatialEntityCurve curve);

    // Every member in order, exactly.
    friend bool operator==(const SketchFeature&, const SketchFeature&);
};

}  // namespace morvi::document
