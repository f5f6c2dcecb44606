#pragma once

// The drawing feature records: sheets, views and parts lists (alternatives
// 10 to 12 of the feature record). These carry what the document state model
// keeps and compares; the drawing model owns their rules.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/features/feature_header.h"
#include "document/records/document_ids.h"

namespace morvi::document {

struct SheetSize {
    std::string name;
    double shorterSide = 297.0;  // mm
    double longerSide = 420.0;   // mm

    friend bool operator==(const SheetSize&, const SheetSize&) = default;
};

struct DrawingScale {
    std::uint32_t numerator = 1;
    std::uint32_t denominator = 1;

    friend bool operator==(const DrawingScale&, const DrawingScale&) = default;
};

struct DrawingModelReference {
    DocumentId document;
    std::string place;
    std::string name;

    friend bool operator==(const DrawingModelReference&, const DrawingModelReference&) = default;
};

// Alternative 10, kind 50.
struct DrawingSheetFeature {
    FeatureHeader header;
    SheetSize size;
    std::uint8_t orientation = 0;  // landscape or portrait
    bool current = false;
    std::string templateKey;
    std::optional<DrawingModelReference> model;
    DrawingScale scale;
    std::uint8_t projection = 0;

    friend bool operator==(const DrawingSheetFeature&, const DrawingSheetFeature&) = default;
};

// A model entity a view refers to. Only the kind, the entity and the point
// kind say which entity it is; the stored geometry is a cache of how it looked
// when picked.
struct AnnotationReference {
    std::uint8_t kind = 0;  // 1 vertex, 2 edge, 3 face, 4 section cut
    EntityId entity;
    std::uint8_t pointKind = 0;
    std::uint8_t storedKind = 0;
    std::vector<double> storedGeometry;
    bool storedGeometryValid = false;
};

// Kind, entity and point kind.
[[nodiscard]] bool sameEntityReference(const AnnotationReference& a, const AnnotationReference& b) noexcept;

// A reference held by a view: two name the same entity whatever their caches.
struct ViewEntityReference : AnnotationReference {
    friend bool operator==(const ViewEntityReference& a, const ViewEntityReference& b) noexcept {
        return sameEntityReference(a, b);
    }
};

struct SectionLeg {
    double depth = 0.0;  // mm
    std::optional<ViewEntityReference> reference;

    friend bool operator==(const SectionLeg&, const SectionLeg&) = default;
};

// Alternative 11, kind 51.
struct DrawingViewFeature {
    FeatureHeader header;
    FeatureId sheet;
    std::uint8_t kind = 0;  // 0 base, 1 projected, 2 section, 3 detail, 4 auxiliary
    std::uint8_t orientation = 0;
    FeatureId parent;
    std::uint8_t side = 0;
    double centreX = 0.0;  // mm from the sheet's bottom left corner
    double centreY = 0.0;
    double gap = 20.0;
    double sectionDepth = 0.0;
    std::optional<ViewEntityReference> reference;
    bool flipped = false;
    std::string letters;
    double halfCentre = 0.0;
    std::optional<ViewEntityReference> halfCentreReference;
    std::vector<SectionLeg> legs;
    std::vector<double> jogs;

    friend bool operator==(const DrawingViewFeature&, const DrawingViewFeature&) = default;
};

// Alternative 12, kind 52.
struct PartsListFeature {
    FeatureHeader header;
    FeatureId sheet;
    FeatureId view;
    double anchorX = 0.0;  // mm
    double anchorY = 0.0;

    friend bool operator==(const PartsListFeature&, const PartsListFeature&) = default;
};

}  // namespace morvi::document
