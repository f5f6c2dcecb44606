#include <map>
#include <utility>
#include <vector>

#include "topology/arrangement/arranged_loops.h"
#include "topology/boolean/freeform/assembly/assembly_steps.h"

namespace morvi::topology::freeform_detail {

RetainedRegionForest::RetainedRegionForest(std::size_t n) : parent(n) {
    for (std::size_t i = 0; i < n; ++i) parent[i] = i;
}

std::size_t RetainedRegionForest::root(std::size_t i) const {
    while (parent[i] != i) i = parent[i];
    return i;
}

void RetainedRegionForest::join(std::size_t a, std::size_t b) { parent[root(b)] = root(a); }

std::map<EdgeId, std::vector<std::size_t>> retainedEdgeUses(const std::vector<RetainedFaceRegion>& retained) {
    std::map<EdgeId, std::vector<std::size_t>> uses;
    for (std::size_t i = 0; i < retained.size(); ++i)
        for (const FaceArrangementLoop& boundary : retained[i].bounds)
            for (const FaceArrangementLoopEdge& trim : boundary.edges) uses[arrangedEdge(trim)].push_back(i);
    return uses;
}

std::vector<RetainedComponent> groupRetainedComponents(const RetainedRegionForest& forest,
                                                       std::vector<RetainedFaceRegion>& retained) {
    std::map<std::size_t, std::vector<std::size_t>> grouped;
    for (std::size_t i = 0; i < retained.size(); ++i) {
        const std::size_t root = forest.root(i);
        retained[i].owner = root + 1;
        grouped[root].push_back(i);
    }
    std::vector<RetainedComponent> components;
    components.reserve(grouped.size());
    for (auto& [root, members] : grouped) components.push_back({root, std::move(members)});
    return components;
}

}  // namespace morvi::topology::freeform_detail
