#pragma once

// Placed planar-faced operands as flat lists of planar faces with polygon
// loops, and the plane lists the arrangement cuts with.

#include <vector>

#include "topology/boolean/polyhedral/planar_union_context.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology::polyhedral {

// The operand's faces in the Boolean's space. Throws Failure when the operand
// is not a valid, rigidly placed solid bounded by planes and straight edges.
[[nodiscard]] std::vector<PlanarFace> extractPlanarFaces(const SolidUnionOperand& operand, PlanarUnionContext& context,
                                                         BrepValidationPolicy policy);

// Canonicalises the plane's sign in place and appends it unless the list
// already holds the same plane; a full list throws ("union_budget", "Solid
// union plane budget exceeded").
void insertPlane(const PlanarUnionContext& context, std::vector<PlaneEquation>& planes, PlaneEquation& plane);

// The face plane and the edge planes (through each loop edge, perpendicular
// to the face) of the extracted faces, and every loop vertex.
struct PlaneLists {
    std::vector<PlaneEquation> facePlanes;
    std::vector<PlaneEquation> splittingPlanes;
    std::vector<geometry::Point3> vertexPool;

    void addFace(const PlanarUnionContext& context, const PlanarFace& face);
    // Both lists ascending by (nx, ny, nz, d).
    void sort();
};

}  // namespace morvi::topology::polyhedral
