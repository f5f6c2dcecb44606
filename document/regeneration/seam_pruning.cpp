#include "document/regeneration/seam_pruning.h"

#include <set>
#include <variant>

#include "document/features/feature_record.h"
#include "document/regeneration/seam_entities.h"
#include "document/state/document_state.h"

namespace morvi::document {

void pruneSeamEntities(DocumentState& state, const FeatureId& feature) {
    const FeatureRecord* record = state.findFeature(feature);
    const BodyFeature* carrier = asBodyFeature(record);
    if (carrier == nullptr || carrier->brep == nullptr) return;
    const SeamEntities seams = featureSeamEntities(*record, *carrier->brep);
    if (seams.seamEdges.empty() && seams.seamVertices.empty()) return;

    for (BrepBodyRecord& body : state.bodies) {
        if (body.producer != feature) continue;
        std::set<EdgeId> removedEdges;
        std::erase_if(body.edges, [&](const BrepBodyEdgeEntry& entry) {
            if (!seams.seamEdges.contains(entry.brepEdge)) return false;
            removedEdges.insert(entry.documentEdge);
            return true;
        });
        std::set<VertexId> removedVertices;
        std::erase_if(body.vertices, [&](const BrepBodyVertexEntry& entry) {
            if (!seams.seamVertices.contains(entry.brepVertex)) return false;
            removedVertices.insert(entry.documentVertex);
            return true;
        });
        if (!body.lineage || (removedEdges.empty() && removedVertices.empty())) continue;
        std::erase_if(body.lineage->outputs, [&](const BooleanLineageOutput& output) {
            if (const auto* edge = std::get_if<EdgeId>(&output.entity)) return removedEdges.contains(*edge);
            if (const auto* vertex = std::get_if<VertexId>(&output.entity)) return removedVertices.contains(*vertex);
            return false;
        });
    }
}

}  // namespace morvi::document
