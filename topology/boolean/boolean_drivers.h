#pragma once

// The drivers behind the solid Boolean entry: one evaluation of one operand
// list, and the sequence of attempts of one Boolean. Internal to
// topology/boolean/.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology::boolean_detail {

// A failure with a final code ends every retry and fallback.
[[nodiscard]] bool isFinalCode(std::string_view code);

// What an engine slot that is still empty answers: the code that hands the
// Boolean on to the next engine.
[[nodiscard]] SolidUnionResult curvedOperandsUnsupported();

// Validates the operands, chooses among the engines in their fixed order and
// finishes a settled result.
[[nodiscard]] SolidUnionResult evaluateSolidBooleanOnce(SolidBooleanOperation operation,
                                                        std::span<const SolidUnionOperand> operands,
                                                        std::uint64_t idNamespace, BrepValidationPolicy policy,
                                                        SolidUnionLimits limits, std::function<bool()> cancel,
                                                        SolidUnionCanonicalization canonicalization,
                                                        bool planarContactFirst);

// Screw cut first, the unchanged operands, rotated and seam-turned retries,
// the planar contact engines last.
[[nodiscard]] SolidUnionResult evaluateSolidBooleanAttempts(SolidBooleanOperation operation,
                                                            std::span<const SolidUnionOperand> operands,
                                                            std::uint64_t idNamespace, BrepValidationPolicy policy,
                                                            SolidUnionLimits limits, std::function<bool()> cancel,
                                                            SolidUnionCanonicalization canonicalization);

}  // namespace morvi::topology::boolean_detail
