#pragma once

// The Boolean of solids whose boundaries are proved apart, face pair by face
// pair: every operand shell then lies wholly inside or outside every other
// operand, so the result is made of whole shells, each kept, kept reversed
// as a void, or dropped.

#include <cstdint>
#include <functional>
#include <span>

#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

// Never throws for a failure of its own or of the services it calls:
// "union_arrangement_required" when separation is not proved and
// "union_shell_unsupported" for an operand of several shells hand the
// Boolean to the general engine.
[[nodiscard]] SolidUnionResult separatedShellBoolean(SolidBooleanOperation operation,
                                                     std::span<const SolidUnionOperand> operands,
                                                     std::uint64_t idNamespace, BrepValidationPolicy policy,
                                                     SolidUnionLimits limits, std::function<bool()> cancel);

}  // namespace morvi::topology
