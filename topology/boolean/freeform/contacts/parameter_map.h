#pragma once

// The affine map between the parameter spaces of the two faces of a round
// contact: forward from face A to face B, (uScale u + uOffset + 2 pi turns,
// vScale v + vOffset); backward its inverse up to the added turns. With
// scales of +1 or -1 the two directions undo each other.

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/parameter_point2.h"

namespace morvi::topology::freeform_detail {

struct ParameterMap {
    bool forward = true;
    double uScale = 1.0;
    double uOffset = 0.0;
    // A whole number of turns added to u.
    double turns = 0.0;
    double vScale = 1.0;
    double vOffset = 0.0;

    // Throws std::invalid_argument "Parameter-space point must be finite".
    [[nodiscard]] geometry::ParameterPoint2 mapPoint(const geometry::ParameterPoint2& point) const;
    // The p-curve rebuilt through its kind's constructor, with every point
    // and axis mapped and the parameterisation kept.
    [[nodiscard]] geometry::ParametricCurve mapCurve(const geometry::ParametricCurve& curve) const;
};

}  // namespace morvi::topology::freeform_detail
