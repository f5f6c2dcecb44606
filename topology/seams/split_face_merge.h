#pragma once

// The first pass of the seam finishing of Boolean results: faces split along
// seams of one rotational surface are merged back into one face each, with
// the result's records carried over to the merged faces.

#include <functional>
#include <vector>

#include "topology/boolean/solid_union_result.h"
#include "topology/seams/seam_analysis.h"
#include "topology/seams/seam_removal.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

// Faces joined by split-seam edges, grouped under their smallest identity,
// in ascending order. Throws std::out_of_range when a split-seam edge's face
// is missing from the grouping.
[[nodiscard]] std::vector<SeamRemovalGroup> seamRemovalGroups(const Brep& brep, const SeamAnalysis& analysis);

// Never throws: anything that goes wrong hands back the given result.
[[nodiscard]] SolidUnionResult mergeSplitUnionFaces(SolidUnionResult result, BrepValidationPolicy policy,
                                                    SolidUnionLimits limits, std::function<bool()> cancel);

}  // namespace morvi::topology
