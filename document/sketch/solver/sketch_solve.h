#pragma once

// Solving a sketch: its relations, patterns and driving dimensions made to
// hold by damped least squares, optionally while a point is pulled towards a
// target.

#include <optional>
#include <string>

#include "document/sketch/solver/solve_targets.h"

namespace morvi::document {

class SketchFeature;

// Replaces the sketch by a solved copy and returns true, or returns false
// with the sketch unchanged and the failure code in `error` (when given):
// "invalid_constraint_geometry", "constraint_solver_limit" (or the long limit
// message), "invalid_constraint_derivative", "constraint_solver_singular" or
// "conflicting_constraints". In drag mode the drag is soft and the result is
// solved again exactly without it. Never throws.
bool solve(SketchFeature& sketch, std::optional<sketch_solver::EndpointTarget> drag = std::nullopt,
           std::string* error = nullptr, bool dragMode = false,
           std::optional<sketch_solver::ControlTarget> control = std::nullopt,
           std::optional<sketch_solver::SpatialTarget> spatialDrag = std::nullopt);

// Every stored curve parameter lies within its curve's domain and every
// residual of the sketch's equations is at most 1e-8. Never throws.
[[nodiscard]] bool sketchConstraintsSatisfied(const SketchFeature& sketch);

namespace sketch_solver {

// Whether tangency where curves are held together is accepted (and called
// satisfied by the constraint analysis) by the directions there, the form
// the solve minimises. Accepting by the distance and span form instead
// refused short arcs whose span residual magnifies the last rounding of the
// angle by the inverse of the sweep, and accepted a line held on a circle
// some 1e-4 rad off tangent, where the distance is second order in the angle.
inline constexpr bool acceptTangencyAsMinimised = true;

// Which linear algebra computes the steps: chosen by size, or forced.
enum class LinearAlgebra { bySize, dense, sparse };

// `solve` with the linear algebra chosen by the caller; a forced sparse path
// applies to planar sketches only.
bool solveWith(LinearAlgebra algebra, SketchFeature& sketch, std::optional<EndpointTarget> drag, std::string* error,
               bool dragMode, std::optional<ControlTarget> control, std::optional<SpatialTarget> spatialDrag);

}  // namespace sketch_solver

}  // namespace morvi::document
