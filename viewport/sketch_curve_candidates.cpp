#include "viewport/sketch_curve_candidates.h"

#include <algorithm>
#include <vector>

#include "document/records/document_ids.h"
#include "document/sketch/relation_member_rules.h"
#include "document/sketch/sketch_references.h"
#include "viewport/curve_picking.h"
#include "viewport/render_curve.h"

namespace morvi::viewport {

namespace {

constexpr double kEmphasisedWidth = 4.0;
constexpr double kEmphasisedMarkerSize = 11.0;

SceneId sceneIdOf(const document::SketchEntityId& id) noexcept { return SceneId(id.namespaceWord(), id.value()); }

bool namesWholeEntity(const SketchCurveCandidate& candidate, const SceneId& id) {
    return std::any_of(candidate.references.begin(), candidate.references.end(),
                       [&](const document::SketchSelectionReference& reference) {
                           return reference.part == document::SketchReferencePart::whole && !reference.external &&
                                  sceneIdOf(reference.entity) == id;
                       });
}

}  // namespace

bool sketchReferencesEdge(const document::SketchFeature& sketch, const CurveSourceId& source) {
    if (source.kind != 3) return false;
    document::SketchSelectionReference reference;
    reference.entity = document::SketchEntityId(source.sourceId.namespaceWord(), source.sourceId.value());
    return document::sketchContainsReference(sketch, reference);
}

void emphasiseCandidate(std::vector<RenderCurve>& curves, std::vector<RenderCurveMarker>& markers,
                        const SketchCurveCandidate& candidate, const Vec3& colour) {
    for (RenderCurve& curve : curves) {
        const bool sketchCurve = candidate.sketchEntity && curve.identity.kind == 5 &&
                                 curve.identity.sourceId == *candidate.sketchEntity;
        const bool referencedEdge = curve.identity.kind == 3 && namesWholeEntity(candidate, curve.identity.sourceId);
        if (!sketchCurve && !referencedEdge) continue;
        curve.colour = colour;
        curve.width = kEmphasisedWidth;
    }
    for (RenderCurveMarker& marker : markers) {
        if (marker.identity.kind != 3 || !namesWholeEntity(candidate, marker.identity.sourceId)) continue;
        marker.colour = colour;
        marker.size = kEmphasisedMarkerSize;
    }
}

}  // namespace morvi::viewport
