#pragma once

// The drawing content a document state holds besides its feature records:
// annotations, their settings and hand-set hatches. These carry what the
// document state model keeps and compares; the drawing model owns their
// rules.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/drawing/feature_control_frame.h"
#include "document/records/document_ids.h"

namespace morvi::document {

struct DrawingAnnotation {
    AnnotationId id;
    std::uint8_t kind = 0;  // 5 a datum feature symbol, 6 a feature control frame
    FeatureId view;
    std::string text;
    std::string letters;                       // of a datum feature symbol
    std::optional<FeatureControlFrame> frame;  // of a feature control frame
    double x = 0.0;                            // mm on the sheet
    double y = 0.0;

    friend bool operator==(const DrawingAnnotation&, const DrawingAnnotation&) = default;
};

// The drawing standard and the annotation sizes, in millimetres.
struct DrawingAnnotationSettings {
    std::uint8_t standard = 0;  // 0 ISO, 1 ASME
    double letteringHeight = 3.5;
    double toleranceFigureHeight = 2.5;
    double arrowheadLength = 3.0;
    std::uint8_t lengthDecimals = 2;
    std::uint8_t angleDecimals = 1;
    double hatchSpacing = 2.5;
    double sectionLetterHeight = 5.0;
    double partsListTextHeight = 3.5;
    double balloonNumberHeight = 5.0;
    double balloonCircleDiameter = 10.0;

    friend bool operator==(const DrawingAnnotationSettings&, const DrawingAnnotationSettings&) = default;
};

// A hatch of a section view set by hand.
struct DrawingHatch {
    FeatureId view;
    EntityId region;
    double angle = 45.0;   // degrees
    double spacing = 2.5;  // mm

    friend bool operator==(const DrawingHatch&, const DrawingHatch&) = default;
};

}  // namespace morvi::document
