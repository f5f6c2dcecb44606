// Walks around the faces of the arrangement and turns walks into loops.

#include <algorithm>
#include <optional>

#include "document/regions/region_arrangement.h"

namespace morvi::document {

std::vector<std::uint64_t> traceRegionFace(std::uint64_t start, const std::vector<RegionFaceEdge>& edges,
                                           const std::vector<std::vector<std::uint64_t>>& rings,
                                           const std::function<bool(std::uint64_t)>& usable) {
    std::vector<std::uint64_t> cycle;
    const std::uint64_t stepLimit = 4 * static_cast<std::uint64_t>(edges.size()) + 4;
    std::uint64_t steps = 0;
    std::uint64_t h = start;
    for (;;) {
        if (h / 2 >= edges.size()) return {};
        cycle.push_back(h);
        const RegionFaceEdge& edge = edges[h / 2];
        const std::uint64_t vertex = (h & 1) ? edge.startVertex : edge.endVertex;
        if (vertex >= rings.size()) return {};
        const std::vector<std::uint64_t>& ring = rings[vertex];
        const auto twin = std::find(ring.begin(), ring.end(), h ^ 1);
        if (twin == ring.end()) return {};
        const std::size_t length = ring.size();
        const auto d = static_cast<std::size_t>(twin - ring.begin());
        std::optional<std::uint64_t> next;
        for (std::size_t j = 1; j <= length; ++j) {
            const std::uint64_t candidate = ring[(length + d - j) % length];
            if (usable(candidate)) {
                next = candidate;
                break;
            }
        }
        if (!next) return {};
        if (*next == start) return cycle;
        if (++steps > stepLimit) return {};
        h = *next;
    }
}

SketchRegionLoop loopFromHalfEdges(const SketchRegionResult& result, const std::vector<std::uint64_t>& halfEdges) {
    SketchRegionLoop loop;
    double forwardArea = 0.0;
    double backwardArea = 0.0;
    for (const std::uint64_t h : halfEdges) {
        const SketchRegionUse use{h / 2, (h & 1) == 0};
        loop.uses.push_back(use);
        const SketchRegionPiece& piece = result.pieces.at(use.piece);
        const std::vector<geometry::ParameterPoint2>& samples = piece.samples;
        if (use.forward) {
            forwardArea += piece.areaTerm;
            if (!samples.empty()) loop.polygon.insert(loop.polygon.end(), samples.begin(), samples.end() - 1);
        } else {
            backwardArea += piece.areaTerm;
            if (!samples.empty()) loop.polygon.insert(loop.polygon.end(), samples.rbegin(), samples.rend() - 1);
        }
    }
    loop.area = forwardArea - backwardArea;
    return loop;
}

std::vector<const SketchRegionLoop*> regionLoops(const SketchRegion& region) {
    std::vector<const SketchRegionLoop*> loops{&region.outer};
    for (const SketchRegionLoop& hole : region.holes) loops.push_back(&hole);
    return loops;
}

}  // namespace morvi::document
