#pragma once

// The features that act on whole bodies: body instances (copies, patterns,
// mirrors, face and body edits, sheet-metal operations), Delete Bodies and
// Save Bodies. The parameters carry what the document state model reads; the
// body-operation evaluation owns their meaning and checks.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/features/body_feature.h"

namespace morvi::document {

// Three components of an offset or direction, kept as entered so that the
// parameter check, not the value type, refuses a non-finite one.
struct BodyOperationVector {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend bool operator==(const BodyOperationVector&, const BodyOperationVector&) = default;
};

// A datum plane (an origin plane or a plane of a coordinate-system feature)
// or a planar face of a body.
struct BodyOperationPlane {
    enum class Kind : std::uint8_t { datumPlane = 0, face = 1 };
    Kind kind = Kind::datumPlane;
    EntityId id;

    friend bool operator==(const BodyOperationPlane&, const BodyOperationPlane&) = default;
};

// Handed whole to the sheet-metal operations.
struct BendBlock {
    double bendRadius = 0.0;  // mm; 0 or less takes the sheet's rule radius
    std::uint8_t passedThrough = 0;
    std::uint8_t flangePlacement = 1;   // 0 material inside, 1 material outside, 2 bend outside
    std::uint8_t flangeLengthFrom = 0;  // 0 the flange, 1 the outer corner, 2 the inner corner

    friend bool operator==(const BendBlock&, const BendBlock&) = default;
};

// One record for every body operation; lengths in mm, angles in degrees.
struct BodyOperationParameters {
    std::vector<BodyId> sources;
    std::uint8_t patternType = 0;  // 0 linear, 1 circular
    EntityId axis;                 // a datum or origin axis
    bool reversed = false;
    std::uint32_t count = 2;  // pattern instances, the source included
    double spacing = 10.0;
    double angle = 360.0;
    std::optional<BodyOperationPlane> plane;  // mirror plane, Draft's neutral plane
    BodyOperationVector offset;               // Copy Body and Move Body
    BodyOperationVector rotationCentre;
    BodyOperationVector rotationDirection{0.0, 0.0, 1.0};
    double distance = 1.0;
    BodyId tool;
    EntityId toolPlane;
    FeatureId toolSketch;
    std::vector<EdgeId> edges;
    std::uint8_t keep = 0;  // 0 all, 1 side A, 2 side B
    std::uint8_t reservedByte = 0;
    std::uint8_t thickenDirection = 0;  // 0 along the normal, 1 opposite, 2 both sides
    std::vector<FaceId> faces;
    EdgeId directionEdge;
    FeatureId directionSketch;
    SketchEntityId directionEntity;
    FaceId directionFace;
    EdgeId hingeEdge;
    bool outward = true;
    double factor = 1.0;
    bool fromShrinkage = false;
    std::uint8_t aboutBodyCentre = 0;  // 0 the origin, 1 each source body's centre
    FaceId fixedFace;
    BendBlock bend;
    std::vector<std::string> regions;
    std::uint8_t bendPosition = 0;
    bool awayFromSketchFace = false;

    friend bool operator==(const BodyOperationParameters&, const BodyOperationParameters&) = default;
};

// One fixed record of a sheet-metal operation (stored for kinds 43, 44, 46
// and 47).
struct SheetMetalOperationRecord {
    EntityId entity;
    std::array<double, 4> values{};

    friend bool operator==(const SheetMetalOperationRecord&, const SheetMetalOperationRecord&) = default;
};

struct SheetMetalOperationData {
    std::vector<SheetMetalOperationRecord> edges;
    std::vector<SheetMetalOperationRecord> bends;

    friend bool operator==(const SheetMetalOperationData&, const SheetMetalOperationData&) = default;
};

// Alternative 7: kinds 12 to 14, 21 to 29, 31 to 34, 39 and 41 to 47.
struct BodyInstanceFeature : BodyFeature {
    BodyOperationParameters parameters;
    SheetMetalOperationData sheetMetal;

    friend bool operator==(const BodyInstanceFeature&, const BodyInstanceFeature&);
};

// Alternative 8: kind 15, naming the bodies removed.
struct DeleteBodiesFeature {
    FeatureHeader header;
    BodyOperationParameters parameters;

    friend bool operator==(const DeleteBodiesFeature&, const DeleteBodiesFeature&) = default;
};

// Alternative 9: kind 30, bodies saved to a linked child model.
struct SaveBodiesFeature {
    FeatureHeader header;
    BodyOperationParameters parameters;
    DocumentId targetDocument;
    std::string target;

    friend bool operator==(const SaveBodiesFeature&, const SaveBodiesFeature&) = default;
};

}  // namespace morvi::document
