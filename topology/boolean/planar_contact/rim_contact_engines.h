#pragma once

// The rim variants of the planar contact pocket and union: tools whose cap
// (pocket) or foot (union) lies on a face of the target around holes that
// coincide with the target face's holes. Both edit the placed B-rep's tables
// directly. Each refuses with one fixed result when it cannot certify the
// case; exhausting the work budget or a cancel is reported as such
// ("union_budget", "union_cancelled"), so that the Boolean stops instead of
// falling back.

#include <cstdint>
#include <functional>
#include <span>

#include "topology/boolean/solid_boolean_types.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology::planar_contact_detail {

// The first operand is the target; every other operand is a tool removed in
// the one result. Refusal: ("union_contact_unresolved", "No certified rim
// pocket").
[[nodiscard]] SolidUnionResult rimContactPocket(std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
                                                BrepValidationPolicy policy, SolidUnionLimits limits,
                                                std::function<bool()> cancel);

// Every body is tried as the base in turn; the others stand on it. Refusal:
// ("union_contact_unresolved", "No certified rim contact").
[[nodiscard]] SolidUnionResult rimContactUnion(std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
                                               BrepValidationPolicy policy, SolidUnionLimits limits,
                                               std::function<bool()> cancel);

}  // namespace morvi::topology::planar_contact_detail
