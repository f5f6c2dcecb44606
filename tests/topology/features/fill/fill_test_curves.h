#pragma once

// Edge curves and loops for the Fill tests.

#include <cstdint>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "topology/features/fill/fill_loop.h"

namespace morvi::topology::fill_testing {

[[nodiscard]] geometry::AnalyticCurve lineBetween(const geometry::Point3& a, const geometry::Point3& b);
// A circle of radius r about `centre` in the plane z = centre.z, over [from, to].
[[nodiscard]] geometry::AnalyticCurve arcAbout(const geometry::Point3& centre, double r, double from, double to);
// A clamped cubic through the four controls.
[[nodiscard]] geometry::AnalyticCurve cubicThrough(const std::vector<geometry::Point3>& controls);

[[nodiscard]] std::vector<FillEdgeRef> edgesOf(const std::vector<geometry::AnalyticCurve>& curves);

// Lines around the closed polygon (each point to the next, the last back).
[[nodiscard]] std::vector<SplineRecord> polygonLoop(const std::vector<geometry::Point3>& points);

}  // namespace morvi::topology::fill_testing
