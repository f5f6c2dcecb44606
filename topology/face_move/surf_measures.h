#pragma once

// Geometric questions the edge solvers and the moves ask of a Surf beside
// its signed distance, apex and translation test (members of Surf).

#include <optional>

#include "geometry/primitives/point3.h"

namespace morvi::geometry {
class Transform3;
}

namespace morvi::topology::face_move {

struct Surf;

struct AxisLine {
    geometry::Point3 point;
    geometry::Vector3 direction;
};

// p's offset from the Surf's axis line, across the axis.
[[nodiscard]] geometry::Vector3 radialOffset(const Surf& surf, const geometry::Point3& p);

// p lies on the axis of a cylinder, cone, sphere or revolved surface.
[[nodiscard]] bool onAxis(const Surf& surf, const geometry::Point3& p);

// The axis about which both surfaces are round, when there is one: their
// intersection is then a set of circles about it.
[[nodiscard]] std::optional<AxisLine> commonAxis(const Surf& a, const Surf& b, bool aIsPlane, bool bIsPlane,
                                                 double tolerance);

// Sets the target's frame to the given one under t (directions through its
// linear part, made unit).
void transformFrame(Surf& target, const geometry::Point3& origin, const geometry::Vector3& axis,
                    const geometry::Vector3& referenceDirection, const geometry::Transform3& t);

}  // namespace morvi::topology::face_move
