#pragma once

// Extrusion of named sketch regions: the stored "region-v1/" keys checked
// against the current arrangement, regions that share a boundary piece
// joined into groups, every group turned into closed loops of sketch curve
// uses (outer counter-clockwise, holes clockwise) and extruded, straight or
// tapered, one body per group. And the bridge the other way: the one region
// key that covers what a stored profile reference names.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/profiles/sketch_diagnostic.h"
#include "document/sketch/sketch_entity.h"
#include "document/solids/extrude_loops.h"
#include "geometry/primitives/geometry_tolerance.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::document {

class SketchFeature;
class ExtrusionParameters;
struct SketchRegionResult;
struct SketchRegionLoop;
struct SketchRegionGroup;
struct SketchProfileResult;
struct ProfileLoop;
struct ProfileRegion;

// One run along one sketch curve inside a region boundary, in the curve's
// normalised parameter (0 at the start of its domain, 1 at its end). `to`
// below `from` runs against the curve; on a closed curve the run may pass 1.
struct RegionCurveSpan {
    SketchEntityId entity;
    double from = 0.0;
    double to = 0.0;
    // A circle always, a line never, any other curve when its two domain
    // ends lie within the linear tolerance of each other.
    bool closedCurve = false;

    friend bool operator==(const RegionCurveSpan&, const RegionCurveSpan&) = default;
};

using RegionSpanLoop = std::vector<RegionCurveSpan>;

// The B-rep of the regions the parameters name, one solid body per group.
// Refusals are std::invalid_argument, checked in this order:
// "extrusion_regions_invalid: the region sketch does not match" (another
// sketch, a profile key, revolve, sweep or loft inputs, a surface or fill
// flag), "extrusion_regions_invalid: Extrude needs a 2D sketch",
// "extrusion_regions_invalid: choose one to 256 regions" (also keys not in
// strictly increasing byte order), "extrusion_region_missing: <m> of the <n>
// selected regions no longer resolve; clear them or restore the sketch",
// "extrusion_region_invalid: <the group refusal's sentence>",
// "extrusion_region_invalid: the region's boundary meets itself at a point
// where curves touch; select the touching regions separately or move the
// curves apart", "extrusion_region_missing: a region curve is missing"; then
// those of the arrangement, the profile and the builders unchanged.
[[nodiscard]] std::shared_ptr<const topology::Brep> extrusionRegions(const SketchFeature& sketch,
                                                                     const ExtrusionParameters& parameters,
                                                                     const geometry::GeometryTolerance& tolerance,
                                                                     std::uint64_t idNamespace, double startLevel,
                                                                     double endLevel, bool circleTopology);

// The one region key whose region covers what the profile reference names;
// none for an empty reference, a 3-D sketch, a reference no profile region
// has, or when two regions match. Never throws for a region it cannot
// convert: that region is passed over.
[[nodiscard]] std::optional<std::string> profileRegionByKey(const SketchFeature& sketch,
                                                            const SketchRegionResult& regions,
                                                            const std::string& profileReference,
                                                            const geometry::GeometryTolerance& tolerance);

// One group's loops, outer first: the matching region of a usable profile
// as the profile has it, else converted from the arrangement.
[[nodiscard]] ExtrusionRegionLoops extrusionRegionLoops(const SketchFeature& sketch, const SketchRegionResult& regions,
                                                        const SketchRegionGroup& group,
                                                        const SketchProfileResult* profile,
                                                        const geometry::GeometryTolerance& tolerance);

// The outer loop's spans, then each hole's in order.
[[nodiscard]] std::vector<RegionSpanLoop> regionGroupSpans(const SketchFeature& sketch,
                                                           const SketchRegionResult& regions,
                                                           const SketchRegionLoop& outer,
                                                           const std::vector<SketchRegionLoop>& holes,
                                                           const geometry::GeometryTolerance& tolerance);

// The loop's piece uses as runs along whole curves: consecutive uses of one
// curve in one direction are joined, also across the loop's start, and a
// single run round a whole closed curve becomes 0 to 1 (or 1 to 0).
[[nodiscard]] RegionSpanLoop loopCurveSpans(const SketchFeature& sketch, const SketchRegionResult& regions,
                                            const SketchRegionLoop& loop, const geometry::GeometryTolerance& tolerance);

// Whether the later span carries on where the earlier ends: same curve, same
// direction, and `to` meeting `from` within 1e-9 (up to whole turns on a
// closed curve).
[[nodiscard]] bool spansContinue(const RegionCurveSpan& earlier, const RegionCurveSpan& later);

// The span list runs along exactly the profile loop's curves, each whole and
// each once.
[[nodiscard]] bool spansMatchProfileLoop(const RegionSpanLoop& spans, const ProfileLoop& loop);

// The first profile region whose outer loop and holes match the group's span
// lists (outer first), or null.
[[nodiscard]] const ProfileRegion* matchingProfileRegion(const std::vector<RegionSpanLoop>& spans,
                                                         const SketchProfileResult& profile);

// Appends the curve uses of one span in the entity's own parameters: a
// spline cut where the span passes its domain's end, a closed curve's run
// first moved into its first turn.
void appendSpanMembers(std::vector<SketchChainMember>& loop, const SketchEntity& entity, const RegionCurveSpan& span);

// The sketch entity a region piece names: "extrusion_region_missing: a region
// curve is missing" when the sketch no longer has it.
[[nodiscard]] const SketchEntity& regionCurveEntity(const SketchFeature& sketch, const SketchEntityId& id);

// The refusal's sentence: its text after the first ": ", or the whole text
// when it has none.
[[nodiscard]] std::string refusalText(const std::exception& refusal);

}  // namespace morvi::document
