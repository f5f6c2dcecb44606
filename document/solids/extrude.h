#pragma once

// The Extrude and Surface Extrude entries: the feature's parameters checked
// against its sketch, the extent fixed as two levels along the sketch normal,
// and the profile region (or, for a sheet, the stored curve chain) handed to
// the straight or the tapered builder.

#include <cstdint>
#include <memory>
#include <optional>

#include "geometry/primitives/geometry_tolerance.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::document {

class SketchFeature;
class ExtrusionParameters;
struct SketchProfileOptions;

// Signed distances from the sketch plane along its normal, start below end.
struct ExtrusionLevels {
    double start = 0.0;
    double end = 0.0;
};

// The profile analysis of the extrusion entries at the linear tolerance
// (chord 0.001, 8192 segments, 4000000 pair tests); the region route charges
// every segment pair up front.
[[nodiscard]] SketchProfileOptions extrusionProfileOptions(const geometry::GeometryTolerance& tolerance,
                                                           bool chargeAllSegmentPairs);

// The levels of a one-sided extrusion: [0, depth] forward, [-depth, 0]
// reversed, [-depth/2, depth/2] mid-plane (mid-plane wins over reversed).
[[nodiscard]] ExtrusionLevels oneSidedExtrusionLevels(const ExtrusionParameters& parameters);

// One solid body from the region of the sketch's profile whose reference is
// the stored profile key, straight or tapered; when the parameters name
// regions, one body per group of them (extrusionRegions). The caller passes
// an extent it resolved itself (two-sided, through-all, up-to-face) as
// explicit levels, used unchanged. Refusals are std::invalid_argument, checked
// in this order: "extrusion_source_missing", "Extrusion depth must be
// positive and at most 1000000 mm" (even with explicit levels),
// "combine_target_not_supported" (a Combine body without explicit levels),
// then on the region route those of extrusionRegions, else "Profile analysis
// is incomplete or ambiguous", "Select a valid closed profile; open profiles
// cannot be extruded", then the builders' own.
[[nodiscard]] std::shared_ptr<const topology::Brep> extrude(
    const SketchFeature& sketch, const ExtrusionParameters& parameters, const geometry::GeometryTolerance& tolerance,
    std::uint64_t idNamespace, const std::optional<ExtrusionLevels>& explicitLevels, bool circleTopology);

// One sheet body from the curve chain the profile key stores, blind,
// mid-plane or two-sided. Refusals: "extrusion_source_missing",
// "surface_chain_invalid: Surface Extrude needs a 2D sketch", the depth text
// (for the opposite depth of a two-sided sheet too),
// "two_sided_extent_conflicts_with_mid_plane", "surface_parameters_invalid:
// a surface extrudes Blind, Mid-plane or Two-sided", then those of the chain
// lookup and the builder.
[[nodiscard]] std::shared_ptr<const topology::Brep> surfaceExtrude(const SketchFeature& sketch,
                                                                   const ExtrusionParameters& parameters,
                                                                   const geometry::GeometryTolerance& tolerance,
                                                                   std::uint64_t idNamespace);

}  // namespace morvi::document
