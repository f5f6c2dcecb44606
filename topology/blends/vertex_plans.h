#pragma once

// The plan at each end vertex of a blended edge: which construction ends
// the blends there, and the pieces every such construction is made of.

#include <vector>

#include "topology/brep/brep_ids.h"

namespace morvi::geometry {
class Point3;
}  // namespace morvi::geometry

namespace morvi::topology {

class Evaluator;
struct Blend;
struct EntitySource;
struct BlendSection;
struct VertexPlan;

// Classifies the vertex and runs exactly one plan, filling its entry of
// `vertexPlans`; a vertex no plan takes throws BlendFailure
// "edge_finish_unsupported_vertex" with a sentence saying what to change.
void planVertex(Evaluator& evaluator, const VertexId& vertex);

// The first edge of the list whose uses lie on both faces; "Missing edge at
// a blend vertex." otherwise.
[[nodiscard]] EdgeId edgeBetweenFaces(const Evaluator& evaluator, const std::vector<EdgeId>& edges, const FaceId& a,
                                      const FaceId& b);

// The position of a vertex of the operand body.
[[nodiscard]] geometry::Point3 vertexPoint(const Evaluator& evaluator, const VertexId& vertex);

// The arc closing a fillet across one section, from the side-0 to the
// side-1 vertex through the sharp edge's side: about the blend's line for a
// straight blend, in the meridian plane for a circular one.
EdgeId addSectionArc(Evaluator& evaluator, const Blend& blend, const BlendSection& section, const VertexId& side0,
                     const VertexId& side1, std::vector<EntitySource> sources);
EdgeId addMeridianArc(Evaluator& evaluator, const Blend& blend, const BlendSection& section, const VertexId& side0,
                      const VertexId& side1, std::vector<EntitySource> sources);

}  // namespace morvi::topology
