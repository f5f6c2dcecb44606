#pragma once

// Tidying the periodic faces of a Boolean result: split faces merged, band
// faces given a single seam, and opposed circular arcs turned to run the
// same way before the arcs are joined.

#include <functional>
#include <optional>
#include <set>

#include "geometry/pcurves/parametric_curve.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/brep/brep_ids.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

// The three passes in order; each later pass sees the earlier one's result.
[[nodiscard]] SolidUnionResult finishBooleanSeams(SolidUnionResult result, BrepValidationPolicy policy,
                                                  SolidUnionLimits limits, std::function<bool()> cancel);

// One seam for every band face that has two or more seam edges (or a seam
// edge at a protected vertex). Never throws.
[[nodiscard]] SolidUnionResult placeBooleanSeams(SolidUnionResult result, BrepValidationPolicy policy,
                                                 std::set<VertexId> protectedVertices, SolidUnionLimits limits,
                                                 std::function<bool()> cancel);

// Turns one of two opposed arcs of one circle meeting at a vertex, then asks
// for the arcs to be joined there. Never throws.
[[nodiscard]] SolidUnionResult harmoniseSeamCircles(SolidUnionResult result, BrepValidationPolicy policy,
                                                    SolidUnionLimits limits, std::function<bool()> cancel);

// The p-curve run backwards over [-hi, -lo]; empty for the spline kinds.
[[nodiscard]] std::optional<geometry::ParametricCurve> reversedPCurve(const geometry::ParametricCurve& curve);

}  // namespace morvi::topology
