#pragma once

// Straight extrusions of sketch loops: the curve uses of each loop become
// exact side-face segments (lines, circular arcs of at most a quarter turn,
// rational quadratic ellipse pieces, splines), which the kernel's extrusion
// builder sweeps between two levels along the sketch normal.

#include <cstdint>
#include <memory>
#include <vector>

#include "document/profiles/sketch_diagnostic.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "topology/features/extrude/extrusion_segment.h"

namespace morvi::topology {
class Brep;
class BrepBuilder;
}  // namespace morvi::topology

namespace morvi::document {

class SketchFeature;

// One loop handed to the builder: the outer loop counter-clockwise, holes
// clockwise seen from the sketch normal; a sheet's loop may be open.
struct ExtrusionLoop {
    std::vector<SketchChainMember> members;
    bool closed = true;
};

// A region: its outer loop's curve uses first, then each hole's.
using ExtrusionRegionLoops = std::vector<std::vector<SketchChainMember>>;

// The side-face segments of one loop: arcs and circles cut into pieces of
// at most a quarter turn (a whole circle kept whole with circle topology),
// ellipses into exact rational quadratic pieces, a spline whose ends meet
// into two halves of its run. Throws "Profile entity is missing" and
// "Unsupported extrusion profile entity".
[[nodiscard]] topology::ExtrusionSegmentLoop extrusionSegmentsOf(const SketchFeature& sketch, const ExtrusionLoop& loop,
                                                                 const geometry::GeometryTolerance& tolerance,
                                                                 bool circleTopology);

// Adds one body of the planar sketch's loops (the first the outer boundary)
// to the builder. Refusals are std::invalid_argument: those above, then the
// kernel builder's ("Extrusion depth must be positive and at most 1000000
// mm", "Extrusion profile exceeds edge limits", value-type texts).
void addExtrudedBody(topology::BrepBuilder& builder, const SketchFeature& sketch,
                     const std::vector<ExtrusionLoop>& loops, double startLevel, double endLevel,
                     const geometry::GeometryTolerance& tolerance, bool circleTopology, bool surface);

// One builder in `idNamespace`, one body (a solid, or a sheet with `surface`),
// validated.
[[nodiscard]] std::shared_ptr<const topology::Brep> extrudeLoops(
    const SketchFeature& sketch, const std::vector<ExtrusionLoop>& loops, double startLevel, double endLevel,
    const geometry::GeometryTolerance& tolerance, std::uint64_t idNamespace, bool circleTopology, bool surface);

// One builder, one solid body per region, identities continuing from region
// to region. No region: "Select a valid closed profile".
[[nodiscard]] std::shared_ptr<const topology::Brep> extrudeRegions(const SketchFeature& sketch,
                                                                   const std::vector<ExtrusionRegionLoops>& regions,
                                                                   double startLevel, double endLevel,
                                                                   const geometry::GeometryTolerance& tolerance,
                                                                   std::uint64_t idNamespace, bool circleTopology);

}  // namespace morvi::document
