#pragma once

// The definitions that make a sketch a Helical Curve, a Text or a Curve
// feature, and its equation-driven curves. The records are what the document
// state model keeps and compares; the special-curve operations own their
// rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/parameters/value_link.h"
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

    // One of the equations or the range texts names the parameter (names
    // compared after lowering A to Z). Never throws.
    [[nodiscard]] bool usesName(std::string_view name) const;

    friend bool operator==(const SketchEquationCurve&, const SketchEquationCurve&) = default;
};

// The inputs of a Helical Curve. Lengths in millimetres, angles in degrees.
struct HelicalCurveDefinition {
    double diameter = 0.0;
    std::uint8_t pitchMode = 1;  // 1 the pitch is given, 2 the helix angle
    double pitch = 0.0;
    double helixAngle = 0.0;
    std::uint8_t extentMode = 1;  // 1 the extent (height) is given, 2 the revolutions
    double extent = 0.0;
    double revolutions = 0.0;
    double offset = 0.0;
    double startAngle = 0.0;
    double taper = 0.0;
    bool clockwise = false;

    // The field a value slot (60 to 67) drives, or null when the slot is not
    // in use for the definition's modes.
    [[nodiscard]] double* slotField(ValueSlot slot) noexcept;
    [[nodiscard]] const double* slotField(ValueSlot slot) const noexcept;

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
