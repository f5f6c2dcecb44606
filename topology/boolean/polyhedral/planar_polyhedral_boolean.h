#pragma once

// The Boolean of solids bounded only by planar faces with straight edges:
// every operand face plane is cut into convex cells by all face and edge
// planes, the cells separating result material from empty space are kept
// and welded into a fresh B-rep. No faces are intersected pairwise.

#include <cstdint>
#include <functional>
#include <span>

#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

// For a subtraction the first operand of the span is the base. Throws
// polyhedral::Failure for every refusal and limit, and std::invalid_argument
// from the tolerances, the geometry value types and the builder; callers turn
// both into results. A subtraction or intersection without material is the
// definitive "boolean_empty" result.
[[nodiscard]] SolidUnionResult evaluatePlanarPolyhedralBoolean(
    SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
    const BrepValidationPolicy& policy, const SolidUnionLimits& limits, std::function<bool()> cancel);

}  // namespace morvi::topology
