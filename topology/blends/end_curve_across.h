#pragma once

// The curve where a blend (or any surface given as a function of (u, v))
// meets an end face, traced between two of its points on that face along
// the straight parameter segment joining them: for each point of the
// segment the surface point on the face is searched across the segment.

#include <functional>

#include "topology/blends/freeform_blend.h"

namespace morvi::topology::edge_blend_detail {

// `surface` over u in [uFirst, uLast], v in [0, 1]. `normal` may have any
// length. `margin` bounds how far in u the curve may stray past its ends
// and the fallback search across the segment; it may be infinite.
[[nodiscard]] FreeformBlend::EndCurve curveAcross(const std::function<geometry::Point3(double, double)>& surface,
                                                  double uFirst, double uLast, double tolerance, double angleSine,
                                                  const std::function<double(geometry::Point3)>& distance,
                                                  const std::function<geometry::Vector3(geometry::Point3)>& normal,
                                                  const BlendPoint& first, const BlendPoint& second, double margin,
                                                  geometry::CurveId id);

}  // namespace morvi::topology::edge_blend_detail
