#pragma once

// The neighbouring bodies of an assembly carried into a part that is edited
// in place: copied out of the assembly's state, re-expressed in the edited
// part's frame, and named for the sketch tools and measurement.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/tessellation/display_mesh.h"
#include "document/bodies/brep_body_record.h"
#include "document/features/body_feature.h"
#include "document/materials/material.h"
#include "document/sketch/sketch_entity.h"

namespace morvi::document {
class DocumentState;
}

namespace morvi::measurement {

// A point p of the body's B-rep lies at feature.placement x body.placement x p
// in the edited part's frame (the body placement applies first).
struct ContextBody {
    document::BrepBodyRecord body;
    // The producing feature's header and shared B-rep; its output list holds
    // only this body, its placement is the feature's in the edited part's frame.
    document::BodyFeature feature;
    document::Material material;
    std::string label;
};

struct ContextBodies {
    std::shared_ptr<const std::vector<ContextBody>> bodies;
    std::vector<display::DisplayMesh> meshes;
};

// The planar sketch's frame: origin, normal, x direction, y direction.
struct SketchFrameVectors {
    std::array<double, 3> origin{};
    std::array<double, 3> normal{0, 0, 1};
    std::array<double, 3> xDirection{1, 0, 0};
    std::array<double, 3> yDirection{0, 1, 0};
};

// Throws "Transform is not invertible and right-handed" for a singular edit
// placement and the geometry texts when a mesh cannot be transformed.
[[nodiscard]] ContextBodies buildContextBodies(const std::shared_ptr<const document::DocumentState>& assemblyState,
                                               const std::vector<display::DisplayMesh>& assemblyMeshes,
                                               const std::vector<document::BodyId>& bodyIds,
                                               const geometry::Transform3& editPlacement);

[[nodiscard]] std::map<document::BodyId, std::string> contextBodyLabels(const document::DocumentState& state);

[[nodiscard]] const ContextBody* contextBodyOfEdge(const ContextBodies& context, const document::EdgeId& edge);

// "Edge n of <label>", or "Assembly edge" for an edge no context body lists.
[[nodiscard]] std::string contextEdgeLabel(const ContextBodies& context, const document::EdgeId& edge);

// Throws std::invalid_argument "duplicate_conversion_source" or
// "conversion_source_not_found", and what the edge conversion throws.
[[nodiscard]] std::vector<document::SketchEntity> convertContextEdges(const ContextBodies& context,
                                                                      const SketchFrameVectors& sketchFrame,
                                                                      const std::vector<document::EdgeId>& sourceIds,
                                                                      double tolerance, bool* inexact);

// The transform that carries model points into the sketch's (u, v, height).
[[nodiscard]] geometry::Transform3 modelToSketchFrame(const SketchFrameVectors& frame);

}  // namespace morvi::measurement
