#pragma once

// The working state of one planar region arrangement and its stages, in the
// order sketchRegions runs them. Nothing here outlives a call.

#include <cstdint>
#include <vector>

#include "document/regions/region_curve_geometry.h"
#include "document/regions/sketch_regions.h"

namespace morvi::document {
class SketchFeature;
}

namespace morvi::document::region_detail {

inline constexpr std::uint64_t kNoRegionGroup = ~std::uint64_t{0};

// A curve's end or split point, before points closer than the working
// distance are joined into vertices.
struct RegionNode {
    std::size_t curve = 0;
    double parameter = 0.0;
    geometry::ParameterPoint2 position{0.0, 0.0};
    std::uint64_t group = kNoRegionGroup;  // the end group of a curve end
};

// A stretch of one curve between two consecutive nodes.
struct RegionWorkingEdge {
    std::size_t curve = 0;
    double from = 0.0;
    double to = 0.0;
    std::uint64_t startVertex = 0;
    std::uint64_t endVertex = 0;
    bool active = true;
};

struct RegionArrangementWork {
    const SketchFeature* sketch = nullptr;
    double tolerance = 0.0;
    double eps = 0.0;                           // the working distance: max(tolerance, 1e-9 x the sketch's extent)
    std::vector<SketchRegionCurve> curves;      // by identity
    std::vector<std::vector<double>> splits;    // per curve, normalised parameters
    std::vector<RegionNode> nodes;              // curve by curve, along each curve
    std::vector<std::size_t> firstNodeOfCurve;  // per curve, plus the node count at the end
    std::vector<std::uint64_t> nodeVertex;
    std::vector<geometry::ParameterPoint2> vertices;
    std::vector<char> markedVertices;  // a curve's free end or a sketch point lies there
    std::vector<RegionWorkingEdge> edges;
    std::vector<std::vector<std::uint64_t>> rings;  // of the last pass, per vertex
    std::vector<std::vector<std::uint64_t>> faces;  // of the last pass, half-edge cycles
    std::vector<SketchDiagnostic> diagnostics;
};

// The sketch's profile curves by identity, left-out curves diagnosed.
void collectRegionCurves(RegionArrangementWork& work);
void chooseRegionWorkingDistance(RegionArrangementWork& work);
// End groups, split parameters and the nodes along every curve.
void placeRegionNodes(RegionArrangementWork& work);
// Vertices, their marks, the working edges and the removal of overlaps.
void joinRegionNodes(RegionArrangementWork& work);
void buildRegionWorkingEdges(RegionArrangementWork& work);
// The clean-up passes: dangling ends, joins, rings, faces and bridges.
void runRegionCleanupPasses(RegionArrangementWork& work);
// Pieces, vertices, rings, loops, keys, regions, crossings.
[[nodiscard]] SketchRegionResult assembleRegionResult(RegionArrangementWork& work);

}  // namespace morvi::document::region_detail
