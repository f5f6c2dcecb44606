#include "topology/boolean/seam_turning/turned_seam_provenance.h"

#include <algorithm>

namespace morvi::topology {

namespace {

void mapTurnedSources(std::vector<EntitySource>& sources, const TurnedSeams& turned) {
    for (EntitySource& source : sources) {
        if (source.operand == turned.operand.identity) turned.sourceOf(source.entity);
    }
}

}  // namespace

bool expandMergedSeamSources(std::vector<EntitySource>& sources, const TurnedSeams& turned) {
    const IdentityWords& identity = turned.operand.identity;
    std::vector<EntitySource> expanded;
    bool merged = false;
    for (EntitySource source : sources) {
        if (source.operand == identity) {
            if (const EdgeId* edge = std::get_if<EdgeId>(&source.entity)) {
                if (const auto pieces = turned.mergedEdgeOrigins.find(*edge);
                    pieces != turned.mergedEdgeOrigins.end()) {
                    for (const EdgeId& piece : pieces->second) expanded.push_back({identity, piece});
                    merged = true;
                    continue;
                }
            }
            turned.sourceOf(source.entity);
        }
        expanded.push_back(std::move(source));
    }
    std::sort(expanded.begin(), expanded.end());
    expanded.erase(std::unique(expanded.begin(), expanded.end()), expanded.end());
    sources = std::move(expanded);
    return merged;
}

void restoreTurnedOperandProvenance(SolidUnionResult& result, const TurnedSeams& turned) {
    for (ResultFaceSource& record : result.faceSources) {
        if (record.operand != turned.operand.identity) continue;
        if (const auto found = turned.faceOrigins.find(record.sourceFace); found != turned.faceOrigins.end())
            record.sourceFace = found->second;
    }
    const bool anyMerged = !turned.mergedEdgeOrigins.empty();
    for (EntityProvenance& record : result.entityProvenance) {
        if (!anyMerged) {
            mapTurnedSources(record.sources, turned);
        } else if (expandMergedSeamSources(record.sources, turned)) {
            record.exact = false;
        }
    }
    if (anyMerged) {
        (void)expandMergedSeamSources(result.operandSources, turned);
    } else {
        mapTurnedSources(result.operandSources, turned);
    }
}

}  // namespace morvi::topology
