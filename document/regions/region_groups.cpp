#include "document/regions/region_groups.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "document/regions/region_arrangement.h"
#include "document/regions/smallest_root_union.h"
#include "topology/features/coded_error.h"

namespace morvi::document {

namespace {

constexpr std::uint64_t kNoOwner = ~std::uint64_t{0};

const std::string& smallestMemberKey(const SketchRegionResult& result, const SketchRegionGroup& group) {
    const std::string* smallest = &result.regions[group.regionIndexes.front()].key;
    for (const std::uint64_t index : group.regionIndexes)
        if (result.regions[index].key < *smallest) smallest = &result.regions[index].key;
    return *smallest;
}

SketchRegionGroup traceGroup(const SketchRegionResult& result, const std::vector<RegionFaceEdge>& edges,
                             const std::vector<std::uint64_t>& owners, const std::vector<char>& member,
                             std::vector<std::uint64_t> regionIndexes) {
    // A boundary half-edge belongs to the group while its twin belongs to
    // nobody: owners of a doubly owned piece were united, so the twin is
    // either the group's own or empty.
    const auto boundary = [&](std::uint64_t h) {
        return owners[h] != kNoOwner && member[owners[h]] && owners[h ^ 1] == kNoOwner;
    };
    SketchRegionGroup group;
    group.regionIndexes = std::move(regionIndexes);
    std::vector<char> used(owners.size(), 0);
    std::optional<SketchRegionLoop> outer;
    for (std::uint64_t h = 0; h < owners.size(); ++h) {
        if (used[h] || !boundary(h)) continue;
        const std::vector<std::uint64_t> walk = traceRegionFace(h, edges, result.vertexRings, boundary);
        if (walk.empty()) topology::raiseCodedError("fill_loop_invalid", "the joined regions' boundary does not close");
        for (const std::uint64_t step : walk) used[step] = 1;
        SketchRegionLoop loop = loopFromHalfEdges(result, walk);
        if (loop.area > 0.0) {
            if (outer)
                topology::raiseCodedError("fill_loop_invalid", "the joined regions have more than one outer boundary");
            outer = std::move(loop);
        } else {
            group.holes.push_back(std::move(loop));
        }
    }
    if (!outer) topology::raiseCodedError("fill_loop_invalid", "the joined regions have no outer boundary");
    group.outer = std::move(*outer);
    group.area = group.outer.area;
    for (const SketchRegionLoop& hole : group.holes) group.area += hole.area;
    return group;
}

}  // namespace

std::vector<SketchRegionGroup> sketchRegionGroups(const SketchRegionResult& result,
                                                  std::vector<std::uint64_t> indexes) {
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    indexes.erase(std::find_if(indexes.begin(), indexes.end(),
                               [&](std::uint64_t index) { return index >= result.regions.size(); }),
                  indexes.end());

    std::vector<SketchRegionGroup> groups;
    if (result.spatial) {
        for (const std::uint64_t index : indexes) {
            SketchRegionGroup group;
            group.regionIndexes = {index};
            group.outer = result.regions[index].outer;
            group.area = result.regions[index].area;
            groups.push_back(std::move(group));
        }
    } else {
        std::vector<std::uint64_t> owners(2 * result.pieces.size(), kNoOwner);
        for (std::size_t k = 0; k < indexes.size(); ++k)
            for (const SketchRegionLoop* loop : regionLoops(result.regions[indexes[k]]))
                for (const SketchRegionUse& use : loop->uses) owners.at(2 * use.piece + (use.forward ? 0 : 1)) = k;

        SmallestRootUnion sets(indexes.size());
        for (std::size_t p = 0; p < result.pieces.size(); ++p)
            if (owners[2 * p] != kNoOwner && owners[2 * p + 1] != kNoOwner)
                sets.unite(owners[2 * p], owners[2 * p + 1]);

        std::vector<RegionFaceEdge> edges;
        edges.reserve(result.pieces.size());
        for (const SketchRegionPiece& piece : result.pieces) edges.push_back({piece.startVertex, piece.endVertex});

        for (std::size_t root = 0; root < indexes.size(); ++root) {
            if (sets.find(root) != root) continue;
            std::vector<char> member(indexes.size(), 0);
            std::vector<std::uint64_t> regionIndexes;
            for (std::size_t k = 0; k < indexes.size(); ++k) {
                if (sets.find(k) != root) continue;
                member[k] = 1;
                regionIndexes.push_back(indexes[k]);
            }
            groups.push_back(traceGroup(result, edges, owners, member, std::move(regionIndexes)));
        }
    }
    std::stable_sort(groups.begin(), groups.end(), [&](const SketchRegionGroup& a, const SketchRegionGroup& b) {
        return smallestMemberKey(result, a) < smallestMemberKey(result, b);
    });
    return groups;
}

}  // namespace morvi::document
