#pragma once

// The geometry of a sketch, in the coordinates of its plane (or, in a 3-D
// sketch, of each entity's own placement frame).

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "document/records/document_ids.h"
#include "geometry/primitives/parameter_domain.h"
#include "geometry/primitives/parameter_point2.h"

namespace morvi::document {

struct SketchLineEntity {
    SketchEntityId id;
    geometry::ParameterPoint2 start;
    geometry::ParameterPoint2 end;
    bool construction = false;
    friend bool operator==(const SketchLineEntity&, const SketchLineEntity&) = default;
};

struct SketchCircleEntity {
    SketchEntityId id;
    geometry::ParameterPoint2 centre;
    double radius = 0.0;
    bool construction = false;
    friend bool operator==(const SketchCircleEntity&, const SketchCircleEntity&) = default;
};

struct SketchPointEntity {
    SketchEntityId id;
    geometry::ParameterPoint2 position;
    bool construction = false;
    friend bool operator==(const SketchPointEntity&, const SketchPointEntity&) = default;
};

// Counter-clockwise from the start angle (radians) when the sweep is positive.
struct SketchArcEntity {
    SketchEntityId id;
    geometry::ParameterPoint2 centre;
    double radius = 0.0;
    double startAngle = 0.0;
    double sweep = 0.0;
    bool construction = false;
    friend bool operator==(const SketchArcEntity&, const SketchArcEntity&) = default;
};

// centre + majorRadius cos t X + minorRadius sin t Y over [start, end], with X
// the unit major direction and Y it turned a quarter counter-clockwise.
struct SketchEllipseEntity {
    SketchEntityId id;
    geometry::ParameterPoint2 centre;
    geometry::ParameterVector2 majorDirection;
    double majorRadius = 0.0;
    double minorRadius = 0.0;
    bool construction = false;
    double startParameter = 0.0;
    double endParameter = 0.0;
    friend bool operator==(const SketchEllipseEntity&, const SketchEllipseEntity&) = default;
};

// A non-rational spline over its expanded knot vector.
struct SketchSplineEntity {
    SketchEntityId id;
    std::vector<geometry::ParameterPoint2> controls;
    std::int32_t degree = 3;
    std::vector<double> knots;
    bool construction = false;
    bool bezier = false;
    double startParameter = 0.0;
    double endParameter = 1.0;
    bool drivenByEquations = false;
    friend bool operator==(const SketchSplineEntity&, const SketchSplineEntity&) = default;
};

using SketchEntity = std::variant<SketchLineEntity, SketchCircleEntity, SketchPointEntity, SketchArcEntity,
                                  SketchEllipseEntity, SketchSplineEntity>;

// Throws the standard bad-variant-access for an entity that holds nothing.
[[nodiscard]] SketchEntityId sketchEntityId(const SketchEntity& entity);

// An ellipse whose parameter range is a whole turn (within 2e-12) or more.
[[nodiscard]] bool isFullEllipse(const SketchEllipseEntity& ellipse) noexcept;

// A parameter range as an entity stores it: `end` lies below `start` for a
// clockwise arc or an ellipse copied through a mirroring map, so it is never
// a parameter domain until sorted.
struct SketchParameterRange {
    double start = 0.0;
    double end = 0.0;

    [[nodiscard]] double lower() const noexcept { return start < end ? start : end; }
    [[nodiscard]] double upper() const noexcept { return start < end ? end : start; }

    friend bool operator==(const SketchParameterRange&, const SketchParameterRange&) = default;
};

// The parameter range: a circle 0 to 2 pi, an arc its start angle to start
// plus sweep, an ellipse and a spline their stored start and end parameter, a
// line and a point 0 to 1.
[[nodiscard]] SketchParameterRange sketchEntityDomain(const SketchEntity& entity);

// The point at curve parameter t (a spline's t clamped into its knot
// domain). Throws "Parameter-space point must be finite" for a non-finite
// parameter or result, and "Sketch spline is not well formed" for a spline
// whose knots do not fit its controls.
[[nodiscard]] geometry::ParameterPoint2 sketchEntityPoint(const SketchEntity& entity, double t);

// The position of an entity end in its own coordinates: end 1 the start, 2
// the end of a line, arc, partial ellipse or spline (at the ends of its
// stored range); end 1 alone the centre of a circle or full ellipse, or the point.
// Empty for any other end byte, a spline without controls or with knots that
// do not fit them. Throws "Parameter-space point must be finite" when an end
// comes out non-finite.
[[nodiscard]] std::optional<geometry::ParameterPoint2> sketchEntityEndPosition(const SketchEntity& entity,
                                                                               std::uint8_t end);

// The value at t of a spline whose control coefficients are `values` (one per
// control point): the out-of-plane offsets of a 3-D sketch's spline.
[[nodiscard]] std::optional<double> splineScalarAt(const SketchSplineEntity& spline, const std::vector<double>& values,
                                                   double t);

}  // namespace morvi::document
