#pragma once

// Which side of a candidate boundary is material of the result: points
// against planar loops, faces, closed face sets by ray parity, and the
// operation's combination of the operands.

#include <span>
#include <vector>

#include "topology/boolean/polyhedral/planar_union_context.h"

namespace morvi::topology::polyhedral {

// A unit vector perpendicular to n; every plane of the engine takes its
// in-plane axis from it.
[[nodiscard]] geometry::Vector3 perpendicularDirection(const geometry::Vector3& n);

// A face with its in-plane axes set.
[[nodiscard]] PlanarFace makePlanarFace(const geometry::Vector3& normal, double offset,
                                        std::vector<std::vector<geometry::Point3>> loops, const IdentityWords& operand,
                                        const FaceId& face);

// +1 inside, 0 within the engine tolerance of the loop, -1 outside.
[[nodiscard]] int classifyPointInLoop(PlanarUnionContext& context, const geometry::Point3& x,
                                      const std::vector<geometry::Point3>& loop, const geometry::Vector3& n);
[[nodiscard]] int classifyPointOnFace(PlanarUnionContext& context, const geometry::Point3& x, const PlanarFace& face);

// Ray parity over up to sixteen directions; throws Failure ("union_ambiguous")
// when no direction decides or two hits coincide.
[[nodiscard]] bool classifyPointInSolid(PlanarUnionContext& context, const geometry::Point3& x,
                                        std::span<const PlanarFace> faces);

class BooleanMembership {
public:
    // `faces` holds one list per operand in ascending identity order;
    // `callerBase` is the identity of the first operand of the caller's span.
    BooleanMembership(SolidBooleanOperation operation, const std::vector<std::vector<PlanarFace>>& faces,
                      PlanarUnionContext& context, const IdentityWords& callerBase);

    // Whether x is material of the Boolean's result.
    [[nodiscard]] bool contains(const geometry::Point3& x);

private:
    SolidBooleanOperation operation_;
    const std::vector<std::vector<PlanarFace>>& faces_;
    PlanarUnionContext& context_;
    IdentityWords callerBase_;
};

}  // namespace morvi::topology::polyhedral
