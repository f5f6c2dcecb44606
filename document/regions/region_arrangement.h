#pragma once

// The planar arrangement of a sketch's profile curves: curves are split
// where they meet, coincident ends and split points are joined into
// vertices, dangling and bridging stretches are dropped, the faces of the
// planar graph are traced, clockwise outside boundaries are paired as holes
// with the counter-clockwise boundary around them, and every region gets a
// name and a key that survives edits keeping the sketch's topology. A
// spatial sketch offers its closed chains instead. A pure function: every
// call rebuilds the whole arrangement.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/regions/sketch_regions.h"

namespace morvi::document {

class SketchFeature;

// A 3-D sketch offers its closed chains instead (spatialSketchRegions). At
// most 512 curves take part ("entity_limit" otherwise, and nothing
// else); unusable curves are left out with a diagnostic ("self_intersection",
// "invalid_geometry"); a pair of curves whose intersection fails gives
// "intersection_limit". Non-finite values met outside the guarded steps
// throw std::invalid_argument.
[[nodiscard]] SketchRegionResult sketchRegions(const SketchFeature& sketch, double tolerance);

// Sorted byte-wise (unsigned, shorter first on a common prefix), repeats
// removed.
[[nodiscard]] std::vector<std::string> sortedUniqueKeys(std::vector<std::string> texts);

// One edge of a face walk: where its forward half-edge starts and ends.
struct RegionFaceEdge {
    std::uint64_t startVertex = 0;
    std::uint64_t endVertex = 0;
};

// The cycle of half-edges of the face left of `start`: at each vertex the
// next usable half-edge clockwise from the one coming back, so bounded faces
// run counter-clockwise. Empty when a twin is missing from its ring, no
// candidate is usable, or the walk exceeds 4 x edges + 4 steps.
[[nodiscard]] std::vector<std::uint64_t> traceRegionFace(std::uint64_t start, const std::vector<RegionFaceEdge>& edges,
                                                         const std::vector<std::vector<std::uint64_t>>& rings,
                                                         const std::function<bool(std::uint64_t)>& usable);

// The loop of a closed walk over the result's pieces: uses, polygon from
// the pieces' samples, signed area from their area terms.
[[nodiscard]] SketchRegionLoop loopFromHalfEdges(const SketchRegionResult& result,
                                                 const std::vector<std::uint64_t>& halfEdges);

// The outer loop first, then the holes in order.
[[nodiscard]] std::vector<const SketchRegionLoop*> regionLoops(const SketchRegion& region);

// Appends the diagnostic, its identities sorted, while fewer than 128 are
// held; later ones are dropped.
void addRegionDiagnostic(std::vector<SketchDiagnostic>& diagnostics, std::string code,
                         std::vector<SketchEntityId> entities);

// Larger area first, areas that are not a number after every number, then
// keys byte-wise; then "Region 1", "Region 2", ...
void orderAndNameRegions(std::vector<SketchRegion>& regions);

}  // namespace morvi::document
