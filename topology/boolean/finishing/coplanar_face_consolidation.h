#pragma once

// Merging the faces of a Boolean result that lie on one plane, face the same
// way and touch along edges into one face with one outer bound and its holes.
// Purely topological: the merged face reuses the plane of its smallest member
// and the boundary edges of all of them.

#include <functional>

#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

// `classifyAllCycles` decides every boundary cycle's role by its signed area;
// `classifyOnRoleConflict` does so only when the bounds' roles do not give
// exactly one exterior cycle. Never throws: failures are results with code
// "union_face_consolidation", "union_cancelled" or "union_budget".
[[nodiscard]] SolidUnionResult consolidateCoplanarFaces(SolidUnionResult result, BrepValidationPolicy policy,
                                                        SolidUnionLimits limits, std::function<bool()> cancel,
                                                        bool classifyAllCycles, bool classifyOnRoleConflict);

}  // namespace morvi::topology
