#pragma once

// Where the coordinate system of an equation-driven curve lies in the plane
// of its 2-D sketch: its origin and those of its axes that lie in the plane,
// in sketch-plane coordinates.

#include <array>
#include <optional>

#include "document/sketch/curves/curve_callbacks.h"
#include "geometry/primitives/axis_placement3.h"

namespace morvi::document {

class SketchFeature;
struct SketchEquationCurve;

struct EquationCurvePlacement {
    std::array<double, 2> origin{};
    // Axis 1 (x), 2 (y) and 3 (the system's normal axis); (0, 0) for an axis
    // that does not lie in the plane.
    std::array<std::array<double, 2>, 3> axes{};
    std::array<bool, 3> axisInPlane{};

    friend bool operator==(const EquationCurvePlacement&, const EquationCurvePlacement&) = default;
};

// The system's frame projected into the sketch plane; an axis lies in the
// plane when it is perpendicular to the sketch normal within 1e-9. Throws
// "Geometry coordinates must be finite".
[[nodiscard]] EquationCurvePlacement projectEquationCurveSystem(const geometry::AxisPlacement3& sketchFrame,
                                                                const geometry::AxisPlacement3& systemFrame);

// Nothing for a curve without a system. Otherwise the placement must hold
// exactly two axes in the plane, among them every axis a formula drives:
// throws "equation_curve_system: ..." otherwise, or when the placement is null.
void checkEquationCurvePlacement(const SketchEquationCurve& curve, const EquationCurvePlacement* placement);

// Empty for a curve without a system; the checked placement of its system
// in the sketch's plane otherwise. Throws "equation_curve_system: ..." in a
// 3-D sketch, for a system the frames cannot give, and for the plane checks.
[[nodiscard]] std::optional<EquationCurvePlacement> equationCurvePlacement(const SketchFeature& sketch,
                                                                           const SketchEquationCurve& curve,
                                                                           const CoordinateFrameLookup& frames);

}  // namespace morvi::document
