#pragma once

// The domains and p-curves a hard face pair is retried with, so that it still
// yields a certified answer: a face's window widened a little, the part of a
// cylinder's window a spline can reach, and exact lines and circles standing
// in for fitted p-curves.

#include <cstddef>
#include <optional>

#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry {
class AnalyticSurface;
class CylindricalSurface;
class ParametricCurve;
}  // namespace morvi::geometry

namespace morvi::topology::freeform_detail {

class Engine;

// The face's window widened by 0.0477 of its extent on each side: planes
// freely, cylinders within their own domain; any other surface unchanged.
[[nodiscard]] geometry::SurfaceParameterDomain enlargedFaceDomain(const Engine& engine, std::size_t face);

// The part of the cylinder's domain where the spline surface (non-rational,
// or rational with positive weights) can meet it, from its control net; the
// domain unchanged for any other surface; none when they cannot meet.
[[nodiscard]] std::optional<geometry::SurfaceParameterDomain> narrowCylinderDomain(
    const geometry::CylindricalSurface& cylinder, const geometry::SurfaceParameterDomain& domain,
    const geometry::AnalyticSurface& other, double tolerance);

// A parameter line or circle (parameterised by angle) within `deviation` of
// the p-curve at nine samples over its domain; none otherwise.
[[nodiscard]] std::optional<geometry::ParametricCurve> simplePCurveReplacement(const geometry::ParametricCurve& curve,
                                                                               double deviation);

}  // namespace morvi::topology::freeform_detail
