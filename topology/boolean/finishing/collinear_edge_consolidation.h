#pragma once

// Removing the vertices of a result that merely split one line, circle or
// clamped B-spline: the pass finds two edges that continue each other,
// joins them into one edge, records the join in the result's provenance and
// `edgeMerges`, and starts over until no such vertex is left.

#include <functional>
#include <set>
#include <span>

#include "topology/boolean/solid_union_result.h"
#include "topology/brep/brep_ids.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

// Straight lines and circular arcs; validation deferred to the end of the
// run from geometry revision 21.
[[nodiscard]] SolidUnionResult consolidateCollinearEdges(SolidUnionResult result, BrepValidationPolicy policy,
                                                         SolidUnionLimits limits, std::function<bool()> cancel);

// Straight lines only, each join validated: the Boolean finishing's pass.
[[nodiscard]] SolidUnionResult consolidateCollinearLineEdges(SolidUnionResult result, BrepValidationPolicy policy,
                                                             SolidUnionLimits limits, std::function<bool()> cancel);

// Clamped B-spline edges; from geometry revision 9 joined in one working
// state and validated once.
[[nodiscard]] SolidUnionResult consolidateSplineEdges(SolidUnionResult result, BrepValidationPolicy policy,
                                                      SolidUnionLimits limits, std::function<bool()> cancel);

// Circular arcs, then straight lines, joined only at `scope`'s vertices (the
// seam code's joins after unions). A B-rep of several identity namespaces is
// accepted; new identities continue the first body's. Only cancellation and
// the work budget fail the call; any other failure leaves the input (or the
// first run's result).
[[nodiscard]] SolidUnionResult consolidateCollinearEdgesInScope(SolidUnionResult result,
                                                                const std::set<VertexId>* scope,
                                                                BrepValidationPolicy policy, SolidUnionLimits limits,
                                                                std::function<bool()> cancel);

// The worker of the four entries. One work unit per search; a deferred run
// whose final B-rep does not validate is rerun from its untouched input with
// every join validated. Never throws: failures are results with code
// "union_edge_consolidation", "union_cancelled" or "union_budget".
[[nodiscard]] SolidUnionResult runCollinearConsolidation(SolidUnionResult result, BrepValidationPolicy policy,
                                                         SolidUnionLimits limits, std::function<bool()> cancel,
                                                         bool circularArcs, bool splines, bool deferValidation);

// Appends {merged, the edges that existed before any join and that `merged`
// now stands for} to `edgeMerges`, folding in the records of `replaced`.
void recordMergedEdge(SolidUnionResult& result, const EdgeId& merged, std::span<const EdgeId> replaced);

}  // namespace morvi::topology
