#pragma once

// The helix of a Helical Curve sketch: its point, derivatives and length in
// the coordinate system's frame (millimetres), and the formulas in t (the
// turns) by which the sketch holds it as an equation-driven curve.

#include <array>

#include "document/sketch/curves/curve_measure.h"
#include "document/sketch/sketch_special_curves.h"

namespace morvi::document {

// More turns than a fit of 16384 cubic spans can follow (a span follows at
// most a quarter turn) are refused before any work is spent on them.
inline constexpr double kHelicalCurveTurnLimit = 4096.0;

using HelixVector = std::array<double, 3>;

struct HelicalCurveDerivatives {
    HelixVector point{};
    HelixVector first{};   // per turn
    HelixVector second{};  // per turn squared
};

// The point at `turns` (0 to revolutions) of resolved parameters.
[[nodiscard]] HelixVector helicalCurvePoint(const HelicalCurveParameters& parameters, double turns);

// Throws "Geometry coordinates must be finite" for a non-finite value.
[[nodiscard]] HelicalCurveDerivatives helicalCurveDerivatives(const HelicalCurveParameters& parameters, double turns);

// Ends and length (Simpson's rule on at least 16 intervals, 32 per turn).
// Throws "helical_curve_value_invalid: ..." for revolutions that are not
// finite, not positive or above the turn limit, and "Geometry coordinates
// must be finite".
[[nodiscard]] CurveMeasure measureHelicalCurve(const HelicalCurveParameters& parameters);

// The Cartesian curve record (identity zero, Start "0", End the revolutions)
// whose formulas give the helix in millimetres and degrees.
[[nodiscard]] SketchEquationCurve helicalEquationCurve(const HelicalCurveParameters& parameters);

}  // namespace morvi::document
