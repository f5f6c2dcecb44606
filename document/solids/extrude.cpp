#include "document/solids/extrude.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/features/extrusion_parameters.h"
#include "document/profiles/sketch_chains.h"
#include "document/profiles/sketch_profile.h"
#include "document/profiles/surface_chain.h"
#include "document/sketch/sketch_feature.h"
#include "document/solids/extrude_loops.h"
#include "document/solids/extrusion_regions.h"
#include "document/solids/tapered_extrusion.h"
#include "topology/brep/brep.h"
#include "topology/features/coded_error.h"

namespace morvi::document {

namespace {

constexpr double kExtrusionDepthLimit = 1000000.0;

bool isExtrusionSource(const SketchFeature& sketch, const ExtrusionParameters& parameters) {
    return sketch.header.id == parameters.profile.feature && sketch.identifiers == parameters.profile.identifiers;
}

void checkExtrusionSource(const SketchFeature& sketch, const ExtrusionParameters& parameters) {
    if (!isExtrusionSource(sketch, parameters)) throw std::invalid_argument("extrusion_source_missing");
}

void checkExtrusionDepth(double depth, const geometry::GeometryTolerance& tolerance) {
    if (!std::isfinite(depth) || !(depth > tolerance.linear) || !(depth <= kExtrusionDepthLimit))
        throw std::invalid_argument("Extrusion depth must be positive and at most 1000000 mm");
}

// The profile region the feature stored, its loops outer first; the profile
// must be clean as a whole, so that a stray curve cannot change what the
// stored reference names without being noticed.
ExtrusionRegionLoops storedProfileRegion(const SketchFeature& sketch, const ExtrusionParameters& parameters,
                                         const geometry::GeometryTolerance& tolerance) {
    const SketchProfileResult profile = sketchProfile(sketch, extrusionProfileOptions(tolerance, false));
    if (!profile.complete || !profile.diagnostics.empty())
        throw std::invalid_argument("Profile analysis is incomplete or ambiguous");
    for (const ProfileRegion& region : profile.regions) {
        if (region.reference != parameters.profileKey) continue;
        ExtrusionRegionLoops loops{region.outer.members};
        for (const ProfileLoop& hole : region.holes) loops.push_back(hole.members);
        return loops;
    }
    throw std::invalid_argument("Select a valid closed profile; open profiles cannot be extruded");
}

}  // namespace

SketchProfileOptions extrusionProfileOptions(const geometry::GeometryTolerance& tolerance, bool chargeAllSegmentPairs) {
    SketchProfileOptions options;
    options.topologyTolerance = tolerance.linear;
    options.chordTolerance = 0.001;
    options.segmentLimit = 8192;
    options.workLimit = 4000000;
    options.chargeAllSegmentPairs = chargeAllSegmentPairs;
    return options;
}

ExtrusionLevels oneSidedExtrusionLevels(const ExtrusionParameters& parameters) {
    const double start = parameters.midPlane ? -parameters.depth * 0.5 : parameters.reversed ? -parameters.depth : 0.0;
    return {start, start + parameters.depth};
}

std::shared_ptr<const topology::Brep> extrude(const SketchFeature& sketch, const ExtrusionParameters& parameters,
                                              const geometry::GeometryTolerance& tolerance, std::uint64_t idNamespace,
                                              const std::optional<ExtrusionLevels>& explicitLevels,
                                              bool circleTopology) {
    checkExtrusionSource(sketch, parameters);
    checkExtrusionDepth(parameters.depth, tolerance);
    if (parameters.combineBody && !explicitLevels) throw std::invalid_argument("combine_target_not_supported");
    const ExtrusionLevels levels = explicitLevels ? *explicitLevels : oneSidedExtrusionLevels(parameters);
    if (!parameters.regionKeys.empty())
        return extrusionRegions(sketch, parameters, tolerance, idNamespace, levels.start, levels.end, circleTopology);

    const ExtrusionRegionLoops region = storedProfileRegion(sketch, parameters, tolerance);
    if (parameters.taper == 0.0) {
        std::vector<ExtrusionLoop> loops;
        for (const std::vector<SketchChainMember>& members : region) loops.push_back({members, true});
        return extrudeLoops(sketch, loops, levels.start, levels.end, tolerance, idNamespace, circleTopology, false);
    }
    return taperedExtrusion(sketch, {region}, levels.start, levels.end, parameters.taper, tolerance, idNamespace);
}

std::shared_ptr<const topology::Brep> surfaceExtrude(const SketchFeature& sketch, const ExtrusionParameters& parameters,
                                                     const geometry::GeometryTolerance& tolerance,
                                                     std::uint64_t idNamespace) {
    checkExtrusionSource(sketch, parameters);
    if (sketch.sketchKind != SketchKind::planar)
        topology::raiseCodedError("surface_chain_invalid", "Surface Extrude needs a 2D sketch");
    checkExtrusionDepth(parameters.depth, tolerance);
    const bool twoSided = parameters.extent == ExtrusionExtent::twoSided;
    if (twoSided) {
        checkExtrusionDepth(parameters.oppositeDepth, tolerance);
        if (parameters.midPlane) throw std::invalid_argument("two_sided_extent_conflicts_with_mid_plane");
    } else if (parameters.extent != ExtrusionExtent::blind) {
        topology::raiseCodedError("surface_parameters_invalid", "a surface extrudes Blind, Mid-plane or Two-sided");
    }
    const SketchChain chain = sketchSurfaceChain(sketch, parameters.profileKey, tolerance.linear);
    ExtrusionLevels levels = oneSidedExtrusionLevels(parameters);
    if (twoSided) {
        // The primary side runs along the normal (against it when reversed),
        // the opposite side the other way.
        levels = parameters.reversed ? ExtrusionLevels{-parameters.depth, parameters.oppositeDepth}
                                     : ExtrusionLevels{-parameters.oppositeDepth, parameters.depth};
    }
    return extrudeLoops(sketch, {ExtrusionLoop{chain.members, chain.closed}}, levels.start, levels.end, tolerance,
                        idNamespace, true, true);
}

}  // namespace morvi::document
