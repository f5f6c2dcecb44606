#pragma once

// One oriented edge of a prism's cross-section, in section coordinates: a
// straight line, a circular arc or a piece of a section spline. Every arc is
// parameterised by its fraction s in [0, 1], 0 at `start` and 1 at `end`.

#include <cstdint>
#include <memory>

#include "topology/boolean/prismatic/section_point.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology::prismatic {

class SectionSpline;

enum class ArcKind : std::uint8_t { line, circle, spline };

struct Arc {
    SectionPoint start;
    SectionPoint end;
    // Circles only.
    SectionPoint centre;
    // 0 for a straight line.
    double radius = 0.0;
    // The angle of `start` about `centre`, and the signed angular extent,
    // positive counter-clockwise.
    double startAngle = 0.0;
    double sweep = 0.0;
    // The operand's index in the engine's sorted operand list.
    std::uint64_t operand = 0;
    // The operand face the arc's extrusion runs along (the cap face itself
    // when the edge has no other face).
    FaceId sideFace;
    // Splines only: the spline and its parameters at `start` and `end`
    // (splineEnd may be the smaller).
    std::shared_ptr<const SectionSpline> spline;
    double splineStart = 0.0;
    double splineEnd = 0.0;

    // Spline when a spline is set, else circle when the radius is not 0 (a
    // NaN radius counts as a circle), else line.
    [[nodiscard]] ArcKind kind() const noexcept;
    // A circle of no spline whose sweep is a full turn within 1e-9.
    [[nodiscard]] bool wholeCircle() const noexcept;

    // The point at fraction s.
    [[nodiscard]] SectionPoint pointAt(double s) const;
    // d pointAt / ds.
    [[nodiscard]] SectionPoint tangentAt(double s) const;
    // The same arc run the other way.
    [[nodiscard]] Arc reversed() const;
    // The part between fractions s0 and s1 (s1 may exceed 1 on a circle);
    // operand, side face and spline shared.
    [[nodiscard]] Arc piece(double s0, double s1) const;
};

// An axis-aligned box of section points.
struct SectionBox {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

// A box that holds the arc: the control points of a spline, the whole circle
// of a circular arc, the end points of a line.
[[nodiscard]] SectionBox arcBounds(const Arc& arc);

// Half the integral of x dy - y dx along the arc; the terms of a closed loop
// add up to its signed area, positive counter-clockwise.
[[nodiscard]] double arcAreaTerm(const Arc& arc);

}  // namespace morvi::topology::prismatic
