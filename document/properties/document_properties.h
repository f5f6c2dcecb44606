#pragma once

// A document's units and tolerances: lengths stored in millimetres, angles in
// radians, a display length unit, and the modelling, sewing and tessellation
// tolerances.

#include <cstdint>

#include "geometry/primitives/geometry_tolerance.h"

namespace morvi::document {

struct DocumentProperties {
    std::uint32_t version = 2;
    std::uint32_t lengthStorageUnit = 0;  // millimetres, the only one accepted
    std::uint32_t angleStorageUnit = 0;   // radians, the only one accepted
    std::uint32_t displayLengthUnit = 0;  // 0 millimetres, 1 metres, 2 inches
    geometry::GeometryTolerance tolerance;
    double tessellationChord = 0.05;                 // mm
    double tessellationAngle = 0.08726646259971647;  // radians (5 degrees)

    // Throws std::invalid_argument with the first rule broken:
    // "Unsupported document-properties version", "Document storage units must
    // be millimetres and radians", "Unknown document length unit", "Geometry
    // tolerances must be finite and positive", "Angular tolerance must be less
    // than pi", "Sewing tolerance cannot be below linear tolerance",
    // "Tessellation tolerances are invalid", "Tessellation chord tolerance
    // cannot be below modelling tolerance".
    void validate() const;

    friend bool operator==(const DocumentProperties&, const DocumentProperties&) = default;
};

// "millimetres", "metres" or "inches"; throws std::invalid_argument "Unknown
// document length unit" for any other value.
[[nodiscard]] const char* documentLengthUnitName(std::uint32_t unit);

}  // namespace morvi::document
