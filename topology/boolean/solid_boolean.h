#pragma once

// The single entry of every solid union, subtraction and intersection of the
// kernel. It never throws: every outcome, a refusal, a cancellation or an
// exhausted budget included, is a SolidUnionResult with a code and a sentence.

#include <cstdint>
#include <functional>
#include <span>

#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

// Operands carry distinct identities; for `subtract` the first is the base.
// Every entity the result creates gets its identity in `idNamespace`.
[[nodiscard]] SolidUnionResult evaluateSolidBoolean(SolidBooleanOperation operation,
                                                    std::span<const SolidUnionOperand> operands,
                                                    std::uint64_t idNamespace, BrepValidationPolicy policy,
                                                    SolidUnionLimits limits, std::function<bool()> cancel,
                                                    SolidUnionCanonicalization canonicalization);

[[nodiscard]] SolidUnionResult uniteSolids(std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
                                           BrepValidationPolicy policy, SolidUnionLimits limits,
                                           std::function<bool()> cancel, SolidUnionCanonicalization canonicalization);

}  // namespace morvi::topology
