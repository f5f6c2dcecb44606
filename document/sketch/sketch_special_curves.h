#pragma once

// The definitions that make a sketch a Helical Curve, a Text or a Curve
// feature, and its equation-driven curves. The records are what the document
// state model keeps and compares; the special-curve operations own their
// rules.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/records/document_ids.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

struct SketchEquationCurve {
    SketchEntityId entity;
    std::vector<std::string> equations;
    std::string start;  // texts of the range of t
    std::string end;
    std::optional<FeatureId> coordinateSystem;
    std::string inputKey;  // what the curve was last fitted from

    friend bool operator==(const SketchEquationCurve&, const SketchEquationCurve&) = default;
};

struct HelicalCurveDefinition {
    double radius = 0.0;  // mm
    double pitch = 0.0;   // mm
    double turns = 0.0;
    double taper = 0.0;  // degrees
    bool clockwise = false;

    friend bool operator==(const HelicalCurveDefinition&, const HelicalCurveDefinition&) = default;
};

struct SketchTextDefinition {
    std::string text;
    std::string font;
    double height = 0.0;  // mm

    friend bool operator==(const SketchTextDefinition&, const SketchTextDefinition&) = default;
};

// A curve through points.
struct ReferenceCurveDefinition {
    std::uint64_t value = 0;
    std::vector<geometry::Point3> points;

    friend bool operator==(const ReferenceCurveDefinition&, const ReferenceCurveDefinition&) = default;
};

}  // namespace morvi::document
