#pragma once

// Enclosures of B-spline and rational B-spline surfaces over parameter
// rectangles, per knot span and split at knots, and of their height above a
// plane.

#include "geometry/enclosures/patch_enclosure_types.h"

namespace morvi::geometry {

class BSplineSurface;
class RationalBSplineSurface;
class Point3;

// The rectangle must lie in one knot span in each direction. Without
// derivatives the six derivative intervals stay [0, 0].
SurfaceEnclosure splineSurfaceEnclosure(const BSplineSurface& surface, const PatchRectangle& rectangle,
                                        bool withDerivatives);
SurfaceEnclosure rationalSurfaceEnclosure(const RationalBSplineSurface& surface, const PatchRectangle& rectangle,
                                          bool withDerivatives);

// Any rectangle of the domain: the hull of the per-span enclosures of its
// pieces cut at the knot values (at most 64 pieces per direction).
SurfaceEnclosure splitSplineSurfaceEnclosure(const BSplineSurface& surface, const PatchRectangle& rectangle,
                                             bool withDerivatives);
SurfaceEnclosure splitRationalSurfaceEnclosure(const RationalBSplineSurface& surface, const PatchRectangle& rectangle,
                                               bool withDerivatives);

// (S(u, v) − origin) · direction over a one-span rectangle.
PatchInterval splineSurfaceHeight(const BSplineSurface& surface, const PatchRectangle& rectangle, const Point3& origin,
                                  const PatchInterval (&direction)[3]);
PatchInterval rationalSurfaceHeight(const RationalBSplineSurface& surface, const PatchRectangle& rectangle,
                                    const Point3& origin, const PatchInterval (&direction)[3]);

}  // namespace morvi::geometry
