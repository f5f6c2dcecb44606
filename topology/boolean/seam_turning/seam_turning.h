#pragma once

// A copy of a Boolean operand whose closed faces have their seams turned to
// another angle, the shape unchanged: the attempt driver retries a failed
// Boolean with it when the seam lay where the cut runs. The copy is a new
// B-rep in placed coordinates, with maps back to the entities it was copied
// from.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/brep/brep_ids.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

class Brep;

struct TurnedSeams {
    // The given operand's identity, the new B-rep, its body, the identity
    // placement.
    SolidUnionOperand operand;
    std::map<FaceId, FaceId> faceOrigins;
    // New edges and vertices made from exactly one source.
    std::map<EdgeId, EdgeId> edgeOrigins;
    std::map<VertexId, VertexId> vertexOrigins;
    // A merged seam edge to its pieces, bottom to top.
    std::map<EdgeId, std::vector<EdgeId>> mergedEdgeOrigins;

    // Replaces an entity of the turned copy by the one it was copied from,
    // when the map of its kind has it.
    void sourceOf(ResultEntity& entity) const;
};

// One axis about which seams are turned, in B-rep coordinates.
struct SeamAxisGroup {
    geometry::Point3 origin;
    geometry::Vector3 direction;
    std::set<EdgeId> seamEdges;
    std::set<FaceId> seamFaces;

    // The axis (p, e) lies on the group's line within 1e-9.
    [[nodiscard]] bool sharesAxis(const geometry::Point3& p, const geometry::Vector3& e) const;
    [[nodiscard]] double heightAlongAxis(const geometry::Point3& p) const;
};

// A seam interrupted by inner boundaries, merged into one straight edge.
struct SeamChain {
    std::vector<EdgeId> edges;  // bottom to top along the axis
    VertexId lowerVertex;
    VertexId upperVertex;
    SurfaceId surface;
    std::vector<geometry::ParametricCurve> pcurves;  // two lines
};

// Empty when the B-rep lacks the body, no seam group could be turned, or
// the copy failed (an id namespace of 0 included). Exceptions of the
// analysis before the copy reach the caller: "Geometry coordinates must be
// finite", "Vector divisor must be finite and non-zero", "Parameter vector
// divisor must be finite and non-zero" and the p-curve constructors' texts.
[[nodiscard]] std::optional<TurnedSeams> turnSeams(const SolidUnionOperand& operand, double angle,
                                                   std::uint64_t idNamespace, BrepValidationPolicy policy);

}  // namespace morvi::topology
