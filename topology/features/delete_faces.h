#pragma once

// Delete Face: the chosen faces leave the body and nothing heals the gap;
// what remains comes back as open sheets, one for every group of remaining
// faces joined through shared edges.

#include <cstdint>
#include <functional>
#include <span>

#include "topology/boolean/surface_cut.h"

namespace morvi::topology {

// Never throws for an input problem: a refusal is a result without B-rep and
// without face origins. Every result body is a sheet, even when the kept
// faces happen to close up.
[[nodiscard]] SurfaceOperationResult deleteFaces(const SolidUnionOperand& target, std::span<const FaceId> chosen,
                                                 std::uint64_t idNamespace, BrepValidationPolicy policy,
                                                 std::function<bool()> cancel);

}  // namespace morvi::topology
