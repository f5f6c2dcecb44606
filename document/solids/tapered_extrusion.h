#pragma once

// Tapered extrusions: the closed regions of a planar sketch extruded between
// two levels with side walls leaning by a draft angle. A positive angle
// narrows the solid away from the sketch plane on both sides of it (outer
// loops move in, holes grow); lines become tilted planes, arcs and circles
// cones, and where a plane meets a cone the side edge is an exact conic.

#include <cstdint>
#include <memory>
#include <vector>

#include "document/profiles/sketch_diagnostic.h"
#include "document/solids/extrude_loops.h"
#include "document/solids/taper_offset_loops.h"
#include "geometry/primitives/geometry_tolerance.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::document {

class SketchFeature;

// One profile loop as taper pieces: lines from the run's start to its end,
// circles and arcs as arcs from the run's start angle with a signed sweep.
// Throws "Profile entity is missing", and "extrusion_taper_unsupported: ..."
// for a point, ellipse or spline, or a one-piece loop that is not a whole
// circle.
[[nodiscard]] TaperLoop taperLoopFromProfile(const SketchFeature& sketch, const std::vector<SketchChainMember>& loop,
                                             const geometry::GeometryTolerance& tolerance);

// One B-rep with one solid body per region (each region its outer loop,
// counter-clockwise, then its holes, clockwise), between the start and end
// level along the sketch normal, tapered by `taperDegrees`. A solid that
// spans the sketch plane is cut there into two tiers creased at the plane.
// Refusals are std::invalid_argument: "extrusion_taper_invalid: ..." (an
// angle that is not finite, 0, or not within -89 to 89 degrees exclusive),
// "Select a valid closed profile", "extrusion_taper_unsupported: ...", the
// straight extrusion's refusal of levels out of order or out of range,
// "extrusion_taper_collapsed: ...", "Extrusion profile exceeds edge limits"
// and the first validation diagnostic of the built B-rep.
[[nodiscard]] std::shared_ptr<const topology::Brep> taperedExtrusion(
    const SketchFeature& sketch, const std::vector<ExtrusionRegionLoops>& regions, double startLevel, double endLevel,
    double taperDegrees, const geometry::GeometryTolerance& tolerance, std::uint64_t idNamespace);

}  // namespace morvi::document
