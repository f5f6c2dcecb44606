#pragma once

// Model-space points of what sketches follow outside themselves: ends and
// curves of other sketches, document vertices and edges, coordinate-system
// origins and axes; and the axes of rotational document faces. Pure: an
// unresolvable target gives nothing, never an error.

#include <optional>
#include <utility>
#include <vector>

#include "document/records/document_ids.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"

namespace morvi::topology {
struct SolidUnionOperand;
}

namespace morvi::document {

class DocumentState;
struct BrepBodyFaceEntry;
struct SketchSnapSource;

// The point the target names (its kind, identity and parameter), or none.
// Projected kinds, faces, centres and face axes give none. Throws
// std::invalid_argument "Geometry coordinates must be finite" on non-finite
// arithmetic, and what the coordinate-system lookup throws.
[[nodiscard]] std::optional<geometry::Point3> worldPoint(const DocumentState& state, const SketchSnapSource& target);

struct FaceAxis {
    geometry::Point3 origin;
    geometry::Direction3 direction;
    BodyId body;
};

// The placed axis of a cylinder, cone, torus or surface of revolution; none
// for any other face or a face the operand lacks.
[[nodiscard]] std::optional<FaceAxis> revolvedFaceAxis(const topology::SolidUnionOperand& operand,
                                                       const BrepBodyFaceEntry& face, const BodyId& body);

// The axis of the document face, none when it does not resolve.
[[nodiscard]] std::optional<FaceAxis> faceAxis(const DocumentState& state, const FaceId& face);

// Every rotational face of the body with its axis, in face-record order;
// empty when the body does not resolve.
[[nodiscard]] std::vector<std::pair<FaceId, FaceAxis>> bodyFaceAxes(const DocumentState& state, const BodyId& body);

}  // namespace morvi::document
