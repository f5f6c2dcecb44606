#pragma once

// Merging the faces of a result that lie on one cylinder and touch along
// edges into one face on a new cylindrical surface: a partial band placed so
// that it does not cross its surface's seam, or a full band whose seam runs
// along one axial edge line.

#include <functional>

#include "topology/boolean/finishing/cylindrical_boundary_rebuild.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

// Never throws: failures are results with code
// "union_cylindrical_consolidation", "union_cancelled" or "union_budget";
// from revision 17 a failed merge hands back its input instead.
[[nodiscard]] SolidUnionResult consolidateCylindricalFaces(SolidUnionResult result, BrepValidationPolicy policy,
                                                           SolidUnionLimits limits, std::function<bool()> cancel,
                                                           CylindricalMergeFlags flags);

}  // namespace morvi::topology
