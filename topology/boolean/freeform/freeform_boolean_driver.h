#pragma once

// The driver of the general (freeform) Boolean engine: the engine for
// operands that no special engine takes. It builds the engine, prepares it,
// runs its contact stages, cuts, noding and assembly in a fixed order, and
// turns every failure into a result.
//
// Cuts that cross the seam of a closed face arrive as several open paths
// whose ends meet in space; the engine joins them, not the driver. A closed
// face of a validated operand always carries its seam as an edge (no bound
// may wind round the period), so each such end crosses that seam's trim:
// the first end is certified against the opposing face as a new event of the
// seam edge, and the end on the other side of the seam, at the same edge
// parameter and opposing-face point (shifted by the period where the
// opposing face is closed too), matches that certificate and takes its
// junction, which splits the seam edge there. An end that matches no
// certificate fails the pair with "union_junction_unresolved", and the
// seam-turning retries of the Boolean move the seam away.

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
