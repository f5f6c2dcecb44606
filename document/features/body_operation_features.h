#pragma once

// The features that act on whole bodies: body instances (copies, patterns,
// mirrors, face and body edits, sheet-metal operations), Delete Bodies and
// Save Bodies. The parameters carry what the document state model reads; the
// body-operation evaluation owns their meaning and checks.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/features/body_feature.h"

namespace morvi::document {

struct BodyOperationParameters {
    std::vector<BodyId> sources;
    std::vector<FaceId> faces;
    std::uint8_t patternType = 0;  // 0 linear, 1 circular
    std::uint32_t patternCount = 0;
    double spacing = 0.0;  // mm
    double angle = 0.0;    // degrees
    double offsetX = 0.0;  // mm
    double offsetY = 0.0;
    double offsetZ = 0.0;
    double distance = 0.0;  // mm
    double scaleFactor = 1.0;
    double bendRadius = 0.0;  // mm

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
