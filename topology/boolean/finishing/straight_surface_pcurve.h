#pragma once

// The p-curve of a 3-D curve lying on a cylinder when its (u, v) image is a
// straight parameter line (a ruling or a circle square to the axis), with
// the curve's own parameter. It stands in for the general curve-on-face
// projection of the edge blends until that lands: every other surface kind,
// and every image that is not straight, gives none.

#include <optional>

#include "geometry/pcurves/parametric_curve.h"

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
}  // namespace morvi::geometry

namespace morvi::topology {

// `seedU` picks the turn of the angle; the nine samples at steps of 1/8 must
// lie on one parameter line within 1e-9.
[[nodiscard]] std::optional<geometry::ParametricCurve> straightPCurveOnSurface(const geometry::AnalyticSurface& surface,
                                                                               const geometry::AnalyticCurve& curve,
                                                                               double seedU);

}  // namespace morvi::topology
