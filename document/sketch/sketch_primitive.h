#pragma once

// Drawn primitives: the kind of primitive and the points that were placed
// become the sketch entities that make it up, each validated.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/sketch/sketch_entity.h"

namespace morvi::document {

enum class SketchPrimitiveKind : std::int32_t {
    line = 0,
    circle = 1,
    rectangle = 2,
    arc = 3,
    spline = 4,
    bezier = 5,
    ellipse = 6,
    slot = 7,
    point = 8,
    polygon = 9,
};

// 0 centre (centre, start, end), 1 three_point (start, a point on the arc,
// end), 2 tangent (start, end, and the tangent at the start).
enum class SketchArcMode : std::int32_t { centre = 0, threePoint = 1, tangent = 2 };

struct SketchArcOptions {
    SketchArcMode mode = SketchArcMode::centre;
    std::optional<geometry::ParameterVector2> tangent;  // a unit vector
    std::optional<double> sweep;                        // radians, signed, of a centre arc

    friend bool operator==(const SketchArcOptions&, const SketchArcOptions&) = default;
};

// The key text of a kind ("line", ..., "polygon"; "unknown" otherwise).
[[nodiscard]] const char* sketchPrimitiveKey(SketchPrimitiveKind kind) noexcept;

// The entities of one primitive, each with the empty identity and the
// construction flag, validated at the tolerance. Throws std::invalid_argument
// "invalid_sketch_geometry: " and the reason, or "Parameter-space point must
// be finite".
[[nodiscard]] std::vector<SketchEntity> buildSketchPrimitive(SketchPrimitiveKind kind,
                                                             const std::vector<geometry::ParameterPoint2>& points,
                                                             std::uint32_t sides, bool construction, double tolerance,
                                                             const SketchArcOptions& options = {});

// The refusal of a centre arc whose end point misses the circle through its
// start point, with a suggested point on that circle.
[[nodiscard]] std::string arcEndPointMessage(const geometry::ParameterPoint2& centre,
                                             const geometry::ParameterPoint2& end, double radius, double tolerance);

// Fixed notation with the decimals, trailing zeros and a bare point dropped;
// "-0" becomes "0".
[[nodiscard]] std::string formatTrimmedDecimal(double value, int decimals);

}  // namespace morvi::document
