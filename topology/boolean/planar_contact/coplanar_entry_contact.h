#pragma once

// Two small services of the freeform engine for planar faces on one plane:
// whether one solid enters another flush through a coplanar face, and which
// of two coincident contact faces a Boolean keeps.

#include <functional>

#include "topology/boolean/solid_boolean_types.h"
#include "topology/brep/brep_ids.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

class Brep;

// Face B of one outer shell lies flush inside the coplanar face A of another
// outer shell, both facing the same way, with B's shell on the material side
// of A's plane and meeting the plane only through B. A planar contact
// failure (budget and cancellation included) gives false; other exceptions
// ("Geometry coordinates must be finite") reach the caller.
[[nodiscard]] bool coplanarEntryContact(const Brep& brep, const FaceId& faceA, const FaceId& faceB,
                                        BrepValidationPolicy policy, SolidUnionLimits limits,
                                        std::function<bool()> cancel);

// Whether a region on a coplanar contact pair stays: for a union or an
// intersection the first of two faces facing the same way; for a subtraction
// the first operand's face of two facing opposite ways. Throws
// std::invalid_argument "Unknown contact Boolean operation" for another
// operation value.
[[nodiscard]] bool contactFaceKept(SolidBooleanOperation operation, bool sameMaterialSide, bool firstOfPair,
                                   bool pairFirstOnFirstOperand);

}  // namespace morvi::topology
