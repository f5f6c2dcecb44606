#pragma once

// The welded boundary faces as a new B-rep: vertices, straight edges, planar
// faces, shells as connected components, outer and void shells by their
// signed volume, one body per outer shell with the voids it encloses.

#include <cstdint>
#include <memory>
#include <vector>

#include "topology/boolean/polyhedral/boundary_welding.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology::polyhedral {

// Follows parent links to an index that is its own parent.
[[nodiscard]] std::uint64_t findSetRoot(const std::vector<std::uint64_t>& parent, std::uint64_t index);

struct AssembledResult {
    std::shared_ptr<const Brep> brep;
    std::vector<ResultFaceSource> faceSources;
};

// Throws Failure for results that are no closed 2-manifold, unions whose
// parts only meet along edges (revision 18 on), voids inside no solid and
// B-reps that fail to build.
[[nodiscard]] AssembledResult assembleResultBrep(SolidBooleanOperation operation,
                                                 const std::vector<BoundaryCell>& cells, const WeldedBoundary& welded,
                                                 std::uint64_t idNamespace, const BrepValidationPolicy& policy,
                                                 PlanarUnionContext& context);

}  // namespace morvi::topology::polyhedral
