#pragma once

// Solids meant to touch often miss each other by far less than the modelling
// tolerance; the engines only recognise exact contact. Snapping finds, for
// every operand after the first, the small translation that closes its near
// contacts with the operands before it.

#include <cstddef>
#include <span>
#include <vector>

#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"
#include "topology/boolean/solid_union_operand.h"

namespace morvi::topology {

struct BrepValidationPolicy;

// A planar face's placed surface origin and normal.
struct SnapPlane {
    geometry::Point3 origin;
    geometry::Vector3 normal;
};

// The placed axis of a cylinder, cone, sphere, torus or surface of revolution.
struct SnapAxis {
    geometry::Point3 origin;
    geometry::Vector3 direction;
};

// One operand's planes and axes, one entry per face in body order; spline
// faces take no part.
struct SnapFeatures {
    std::vector<SnapPlane> planes;
    std::vector<SnapAxis> axes;
};

struct PlanarContactSnap {
    // Index into the caller's span.
    std::size_t operand = 0;
    geometry::Vector3 translation{0, 0, 0};
    std::size_t constraintCount = 0;
};

// The operand's features, moved by `shift` after its placement; empty when
// the B-rep lacks the body.
[[nodiscard]] SnapFeatures collectSnapFeatures(const SolidUnionOperand& operand, const geometry::Vector3& shift);

// At most one snap per operand, in operand order, never for the first; each
// translation is at most sqrt(3) times the linear tolerance. Throws
// std::invalid_argument "Geometry coordinates must be finite" on non-finite
// geometry.
[[nodiscard]] std::vector<PlanarContactSnap> snapNearPlanarContacts(std::span<const SolidUnionOperand> operands,
                                                                    const BrepValidationPolicy& policy);

}  // namespace morvi::topology
