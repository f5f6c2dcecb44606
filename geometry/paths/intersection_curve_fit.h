#pragma once

// Paired 3-D and parameter-space spline fits of one certified graph chart of
// the intersection of two surfaces, with a certified positional bound.

#include <cstdint>
#include <functional>

#include "geometry/ids/stable_id.h"
#include "geometry/paths/intersection_path_records.h"
#include "geometry/primitives/vector3.h"

namespace morvi::geometry {

class AnalyticSurface;

// Never throws a standard exception: every outcome is a code and a message,
// with the curve only on "intersection_fit_ready".
IntersectionCurveFit fitIntersectionCurve(const AnalyticSurface& firstSurface, const AnalyticSurface& secondSurface,
                                          const SurfaceIntersectionChart& chart, CurveId id, double tolerance,
                                          const IntersectionFitLimits& limits, const std::function<bool()>& cancel);

// Same direction within the sine limit, both long enough to compare.
bool tangentsAgree(const Vector3& a, const Vector3& b, double sineLimit);

// From kRevisionWidenedFitDomains on, a cylinder, cone, sphere or torus whose domain grows to
// hold the rectangle (so a bound may reach past a seam or an end); otherwise,
// or when the grown surface cannot be built, an unchanged copy.
AnalyticSurface widenSurfaceDomain(const AnalyticSurface& surface, const PatchRectangle& rectangle);

// std::runtime_error "Intersection fit bound overflow" for a non-finite x;
// the next double above x otherwise (0 gives the smallest subnormal).
double roundUpChecked(double x);

}  // namespace morvi::geometry
