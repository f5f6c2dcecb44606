#pragma once

// The one entry that encloses any surface kind over a parameter rectangle,
// and the initial splits of spline and revolution rectangles for intersection.

#include <cstddef>
#include <vector>

#include "geometry/enclosures/patch_enclosure_types.h"

namespace morvi::geometry {

class AnalyticSurface;
class BSplineSurface;
class RationalBSplineSurface;
class RevolutionSurface;

// Point, d/du and d/dv intervals over the rectangle. The analytic and
// revolution kinds always fill all nine; spline kinds leave the derivatives
// [0, 0] without `withDerivatives`. Splines are split at knots while the
// thread's knot-crossing mode is on.
SurfaceEnclosure surfaceEnclosure(const AnalyticSurface& surface, const PatchRectangle& rectangle,
                                  bool withDerivatives);

SurfaceEnclosure revolutionEnclosure(const RevolutionSurface& surface, const PatchRectangle& rectangle);

// Every surface kind has an interval enclosure.
bool hasConservativePatchAdapter(const AnalyticSurface& surface);

// The knot vector of a B-spline or rational B-spline profile; empty for line,
// circle and ellipse profiles.
std::vector<double> revolutionProfileKnots(const RevolutionSurface& surface);

// The rectangle cut at interior knot values, u pieces outer, v pieces inner.
std::vector<PatchRectangle> splineIntersectionPatches(const BSplineSurface& surface, const PatchRectangle& rectangle,
                                                      std::size_t budget);
std::vector<PatchRectangle> splineIntersectionPatches(const RationalBSplineSurface& surface,
                                                      const PatchRectangle& rectangle, std::size_t budget);

// The v interval cut at the knot values of a spline profile; u stays whole.
std::vector<PatchRectangle> revolutionIntersectionPatches(const RevolutionSurface& surface,
                                                          const PatchRectangle& rectangle, std::size_t budget);

}  // namespace morvi::geometry
