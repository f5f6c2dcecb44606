#pragma once

// Joining the two edges that meet at a vertex when they run on one line or
// one circle, as the Boolean finishing does, restricted to given vertices.

#include <functional>
#include <set>

#include "topology/brep/brep_ids.h"
#include "topology/validation/brep_validation_policy.h"
#include "topology/boolean/solid_union_result.h"

namespace morvi::topology {

// Two passes over `vertices` (straight edges, then circular arcs); each join
// that validates replaces the running result. Returns the cancelled result
// when `cancel` answers true before a vertex; a join that cannot be made
// leaves the running result as it was.
[[nodiscard]] SolidUnionResult consolidateCollinearEdgesAt(SolidUnionResult result, const std::set<VertexId>& vertices,
                                                           const BrepValidationPolicy& policy,
                                                           const SolidUnionLimits& limits,
                                                           const std::function<bool()>& cancel);

}  // namespace morvi::topology
