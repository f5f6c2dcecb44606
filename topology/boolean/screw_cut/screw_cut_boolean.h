#pragma once

// The screw-cut Boolean: a helical thread cut into, or joined onto, a whole
// cylinder face of one body, laid out directly from the two operands. The
// solid Boolean asks it first (from geometry revision 22); an empty answer
// hands the operands on to the other engines.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

// Engaged: the threaded body, validated, with complete provenance. Empty:
// not this engine's operands (any refusal or failure of every candidate
// cylinder), or `cancel` answered true, which is asked between the turns
// of the thread.
[[nodiscard]] std::optional<SolidUnionResult> screwCutBoolean(SolidBooleanOperation operation,
                                                              std::span<const SolidUnionOperand> operands,
                                                              std::uint64_t resultNamespace,
                                                              BrepValidationPolicy policy,
                                                              std::function<bool()> cancel = {});

}  // namespace morvi::topology
