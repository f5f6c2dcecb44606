#pragma once
// What the sketch tools ask of the scene's curves: whether a picked model
// edge is already part of a sketch, and the emphasis of the curves and
// markers a tool offers as candidates.

#include <optional>
#include <vector>

#include "document/sketch/sketch_references.h"
#include "viewport/scene_identity.h"
#include "viewport/vec3.h"

namespace morvi::document {
class SketchFeature;
}

namespace morvi::viewport {

struct CurveSourceId;
struct RenderCurve;
struct RenderCurveMarker;

// A candidate of a sketch tool: a sketch entity and/or the references it
// would take.
struct SketchCurveCandidate {
    std::optional<SceneId> sketchEntity;
    std::vector<document::SketchSelectionReference> references;
};

// A B-rep edge (kind 3) that the sketch holds as a whole entity.
[[nodiscard]] bool sketchReferencesEdge(const document::SketchFeature& sketch, const CurveSourceId& source);

// Recolours and widens the candidate's curves (kind 5 for its sketch entity,
// kind 3 for its whole-entity references) and enlarges its markers.
void emphasiseCandidate(std::vector<RenderCurve>& curves, std::vector<RenderCurveMarker>& markers,
                        const SketchCurveCandidate& candidate, const Vec3& colour);

}  // namespace morvi::viewport
