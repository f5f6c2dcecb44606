#pragma once

// The driver of the general (freeform) Boolean engine: the engine for
// operands that no special engine takes. It builds the engine, prepares it,
// runs its contact stages, cuts, noding and assembly in a fixed order, and
// turns every failure into a result.
//
// Cuts that cross the seam of a closed face arrive as several open paths
// whose ends meet in space; the engine joins them, not the driver: two path
// ends on the seam of one face are one end when they lie on the two sides of
// the seam (u at the lower and at the upper end of the closed domain) at the
// same v within the face's parameter tolerance and their points agree within
// a sixty-fourth of the linear tolerance; the joined end becomes a junction
// that splits the seam edge there. An end with no such partner, or with more
// than one, fails the pair with "union_junction_unresolved", which repeats
// the Boolean once and lets the seam-turning retries move the seam away.

#include <cstdint>
#include <functional>
#include <span>

#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

// Never throws: a failure of the engine's construction (a zero namespace)
// gives "union_freeform_invalid"; a failure in a pass gives "union_budget"
// or "union_cancelled" when the engine's budget ran out or it saw a
// cancellation, else the failure's code ("union_freeform_invalid" for an
// exception that is no engine failure). While the engine lacks passes it
// answers "union_surface_unsupported", as an absent engine does.
[[nodiscard]] SolidUnionResult evaluateFreeformBoolean(SolidBooleanOperation operation,
                                                       std::span<const SolidUnionOperand> operands,
                                                       std::uint64_t idNamespace, BrepValidationPolicy policy,
                                                       SolidUnionLimits limits, std::function<bool()> cancel);

}  // namespace morvi::topology
