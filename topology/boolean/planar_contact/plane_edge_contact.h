#pragma once

// A face standing on the plane of another operand's planar face and
// touching it only along some of its own edges (a wall on a floor, a
// cylinder lying or standing on a table) is no crossing of two surfaces: it
// is settled by the touching edges and the side of the plane the face is on.

#include <functional>
#include <optional>
#include <vector>

#include "topology/boolean/solid_boolean_types.h"
#include "topology/brep/brep_ids.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

class Brep;

struct PlaneEdgeContact {
    // +1 on the side the plane's surface axis points to, -1 on the other.
    int side = 0;
    // The face's edges lying in the plane, each once, in discovery order.
    std::vector<EdgeId> contactEdges;
};

// `face` (planar, cylindrical or conical, in b) against the plane of
// `planeFace` (in a); a and b may be one B-rep. Empty for any other case and
// on any failure, budget and cancellation included; never throws.
[[nodiscard]] std::optional<PlaneEdgeContact> planeEdgeContact(const Brep& a, const FaceId& planeFace, const Brep& b,
                                                               const FaceId& face, BrepValidationPolicy policy,
                                                               SolidUnionLimits limits, std::function<bool()> cancel);

}  // namespace morvi::topology
