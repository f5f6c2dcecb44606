#pragma once

// Whether a face next to a planar contact face rises from the contact plane
// exactly along the contact face's own boundary, wholly on one side of it
// and leaving it by more than the linear tolerance: such a neighbour closes
// the contact region off, so the freeform engine need not intersect it with
// the opposed face.

#include <functional>

#include "topology/boolean/solid_boolean_types.h"
#include "topology/brep/brep_ids.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

class Brep;

// P = `contactFace` and N = `neighbour` in a, Q = `opposedFace` in b; a
// planar, revolved analytic (from geometry revision 3) or ruled rational N
// is tested, any other gives false. `looseTolerance` (a contact that is not
// exactly coplanar) widens the plane tests to tol / 128. Never throws.
[[nodiscard]] bool neighbourBoundary(const Brep& a, const FaceId& contactFace, const FaceId& neighbour, const Brep& b,
                                     const FaceId& opposedFace, BrepValidationPolicy policy, SolidUnionLimits limits,
                                     std::function<bool()> cancel, bool looseTolerance);

// The planar member of the family: N leaves P's plane along P's edges, at
// least one of them longer than the tolerance.
[[nodiscard]] bool planarNeighbourBoundary(const Brep& a, const FaceId& contactFace, const FaceId& neighbour,
                                           const Brep& b, const FaceId& opposedFace, BrepValidationPolicy policy,
                                           SolidUnionLimits limits, std::function<bool()> cancel);

}  // namespace morvi::topology
