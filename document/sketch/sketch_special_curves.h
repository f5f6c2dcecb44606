#pragma once

// The definitions that make a sketch a Helical Curve, a Text or a Curve
// feature, and its equation-driven curves. The records are what the document
// state model keeps and compares; their rules live with the special-curve
// operations (sketch/curves/ and sketch/text/).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/parameters/value_link.h"
#include "document/records/document_ids.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

// The formulas of one equation-driven spline (the entity with the same
// identity).
struct SketchEquationCurve {
    SketchEntityId id;
    bool polar = false;  // r(t) and theta(t) in degrees, else one formula per axis
    std::vector<std::string> equations;
    std::string start;  // texts of the range of t
    std::string end;
    // One per formula: the axis it drives, 1 to 3; negative drives it reversed.
    std::vector<std::int8_t> axes;
    std::optional<FeatureId> system;     // a coordinate system's axes (planar sketches)
    std::uint8_t angleUnit = 1;          // degrees, the only unit
    std::vector<std::string> inputKeys;  // what the curve was last fitted from

    // One of the equations or the range texts names the parameter (names
    // compared after lowering A to Z). Never throws.
    [[nodiscard]] bool usesName(std::string_view name) const;

    friend bool operator==(const SketchEquationCurve&, const SketchEquationCurve&) = default;
};

// The inputs of a Helical Curve. Lengths in millimetres, angles in degrees.
struct HelicalCurveParameters {
    std::uint8_t axis = 3;   // the system's axis it runs along, 1 to 3
    bool reversed = false;   // advances against the axis
    bool clockwise = false;  // seen along the advance: a right-hand helix
    double diameter = 0.0;
    std::uint8_t pitchInput = 1;  // 1 the pitch is given, 2 the helix angle
    double pitch = 0.0;
    double angle = 0.0;
    std::uint8_t extentInput = 1;  // 1 the extent (height) is given, 2 the revolutions
    double extent = 0.0;
    double revolutions = 0.0;
    double offset = 0.0;
    double startAngle = 0.0;
    double taper = 0.0;

    // The field a value slot (60 to 67) drives, or null when the slot is not
    // in use for the definition's inputs.
    [[nodiscard]] double* slotField(ValueSlot slot) noexcept;
    [[nodiscard]] const double* slotField(ValueSlot slot) const noexcept;

    // Checks the values against the modelling tolerance (millimetres) and
    // derives the angle or pitch and the revolutions or extent. Throws
    // "helical_curve_value_invalid: ..." at the first bad value; the values
    // derived before it stay changed.
    void resolve(double tolerance);

    friend bool operator==(const HelicalCurveParameters&, const HelicalCurveParameters&) = default;
};

// One line of lettering outlined into a planar sketch.
struct SketchText {
    std::string text;
    double height = 5.0;  // sketch length units: 10 font units
    double x = 0.0;       // the text's origin in the sketch plane
    double y = 0.0;
    double angle = 0.0;  // degrees, counter-clockwise about the origin
    std::uint8_t font = 1;

    // Throws "sketch_text_invalid: ..." or "sketch_text_character: ..." for
    // the first limit the record breaks.
    void validate() const;

    friend bool operator==(const SketchText&, const SketchText&) = default;
};

// What a Curve sketch is made from: a curve through points.
struct ReferenceCurveInputs {
    std::uint8_t kind = 1;
    std::vector<geometry::Point3> points;

    // Throws "reference_curve_invalid: ..." or
    // "reference_curve_points_coincide: ..." for the first bad input.
    void check(double tolerance) const;

    friend bool operator==(const ReferenceCurveInputs&, const ReferenceCurveInputs&) = default;
};

}  // namespace morvi::document
