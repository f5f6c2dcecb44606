#pragma once

// The test the Boolean entry asks before its regular attempts: is this a rim
// contact, one operand touching every other through coplanar faces whose
// holes all coincide? Cheap first (the planes of holed planar faces),
// exact second (the operands placed and their holes matched).

#include <cstdint>
#include <span>
#include <vector>

#include "geometry/primitives/point3.h"
#include "topology/boolean/solid_boolean_types.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {
struct SolidUnionOperand;
}

namespace morvi::topology::planar_contact_detail {

// A planar face's plane in world space, with the face's outward unit normal.
struct PlacedPlane {
    geometry::Point3 origin;
    geometry::Vector3 normal;
};

// One entry per planar face of the operand's shell that has a hole.
[[nodiscard]] std::vector<PlacedPlane> holedPlanarFacePlanes(const SolidUnionOperand& operand);

// Never throws: every failure, budget included, answers false.
[[nodiscard]] bool hasCoplanarRimContact(std::span<const SolidUnionOperand> operands, bool subtract,
                                         std::uint64_t idNamespace, const BrepValidationPolicy& policy,
                                         const SolidUnionLimits& limits);

}  // namespace morvi::topology::planar_contact_detail
