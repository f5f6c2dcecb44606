#pragma once

// The single entry of the fillets and chamfers: selected edges of one solid
// body become blends, or the result says, with a code and a sentence, what
// the user should change.

#include <cstdint>
#include <functional>
#include <set>

#include "topology/blends/edge_blend_request.h"

namespace morvi::topology {

class Evaluator;
struct BrepValidationPolicy;
struct SolidUnionOperand;

// Never throws. The operand's placement is not applied; its identity goes
// into every source record. Every new entity is named in `idNamespace`
// (non-zero). `cancel` is polled before each edge inspection, before each
// vertex plan and after the assembly.
[[nodiscard]] EdgeBlendResult evaluateEdgeBlend(const SolidUnionOperand& operand, const EdgeBlendRequest& request,
                                                std::uint64_t idNamespace, const BrepValidationPolicy& policy,
                                                std::function<bool()> cancel);

// The last stages of an evaluation: the builder's tables become the new
// B-rep, which is validated and, when valid, recorded with the provenance of
// every entity. Throws BlendFailure for an invalid body.
[[nodiscard]] EdgeBlendResult finishEdgeBlend(Evaluator& evaluator, const BrepValidationPolicy& policy,
                                              const std::set<EdgeId>& blendedEdges);

}  // namespace morvi::topology
