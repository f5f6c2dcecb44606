#include "document/fill/sketch_fill.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/features/extrusion_parameters.h"
#include "document/fill/planar_region_face.h"
#include "document/profiles/surface_chain.h"
#include "document/regions/region_arrangement.h"
#include "document/regions/region_groups.h"
#include "document/regions/region_matching.h"
#include "document/regions/sketch_regions.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/features/coded_error.h"
#include "topology/features/fill/fill_body.h"
#include "topology/features/fill/fill_face.h"

namespace morvi::document {
namespace {

constexpr std::size_t maxFillRegions = 256;

bool fillParametersOf(const SketchFeature& sketch, const ExtrusionParameters& parameters) {
    return parameters.surface && parameters.fill && !parameters.revolve && !parameters.sweep && !parameters.loft &&
           parameters.profile.feature == sketch.header.id && parameters.profile.identifiers == sketch.identifiers;
}

bool canonicalRegionKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> canonical = keys;
    std::sort(canonical.begin(), canonical.end());
    canonical.erase(std::unique(canonical.begin(), canonical.end()), canonical.end());
    return canonical == keys;
}

}  // namespace

std::shared_ptr<const topology::Brep> evaluateSketchFill(const SketchFeature& sketch,
                                                         const ExtrusionParameters& parameters,
                                                         const geometry::GeometryTolerance& tolerance,
                                                         std::uint64_t idNamespace) {
    const topology::GeometryRevisionScope revision(topology::fillGeometryRevision);
    if (!fillParametersOf(sketch, parameters)) {
        topology::raiseCodedError("fill_source_invalid", "the loop sketch does not match");
    }
    if (!parameters.regionKeys.empty()) return evaluateRegionFill(sketch, parameters, tolerance, idNamespace);
    SketchChain chain;
    try {
        chain = sketchSurfaceChain(sketch, parameters.profileKey, tolerance.linear);
    } catch (const std::invalid_argument&) {
        topology::raiseCodedError("fill_loop_invalid", "the loop is missing, branched or crosses itself");
    }
    if (!chain.closed) topology::raiseCodedError("fill_loop_invalid", "the loop is open");
    const ProfileSplineLoop loop = resolveSurfaceChain(sketch, chain, tolerance.linear);
    return topology::buildFillBody(loop.curves, tolerance, idNamespace);
}

std::shared_ptr<const topology::Brep> evaluateRegionFill(const SketchFeature& sketch,
                                                         const ExtrusionParameters& parameters,
                                                         const geometry::GeometryTolerance& tolerance,
                                                         std::uint64_t idNamespace) {
    const topology::GeometryRevisionScope revision(topology::fillGeometryRevision);
    if (!fillParametersOf(sketch, parameters) || !parameters.profileKey.empty()) {
        topology::raiseCodedError("fill_source_invalid", "the region sketch does not match");
    }
    const std::vector<std::string>& keys = parameters.regionKeys;
    if (keys.empty() || keys.size() > maxFillRegions || !canonicalRegionKeys(keys)) {
        topology::raiseCodedError("fill_regions_invalid", "choose one to 256 regions");
    }
    const SketchRegionResult regions = sketchRegions(sketch, tolerance.linear);
    const RegionKeyMatch matched = matchRegionKeys(regions, keys);
    if (!matched.missing.empty()) {
        topology::raiseCodedError("fill_region_missing",
                                  std::to_string(matched.missing.size()) + " of the " + std::to_string(keys.size()) +
                                      " selected regions no longer resolve; clear them or restore the sketch");
    }
    topology::BrepBuilder builder = topology::fillBodyBuilder(tolerance, idNamespace);
    for (const SketchRegionGroup& group : sketchRegionGroups(regions, matched.indexes)) {
        topology::FaceId face;
        if (regions.spatial) {
            const SketchRegion& region = regions.regions.at(group.regionIndexes.front());
            const SketchChain chain{region.chainReference, region.chainMembers, true};
            face = topology::addFillFace(builder, resolveSurfaceChain(sketch, chain, tolerance.linear).curves,
                                         tolerance);
        } else {
            face = addPlanarRegionFace(builder, sketch, regions, group);
        }
        topology::addFillSheet(builder, face);
    }
    return topology::buildFillResult(builder);
}

}  // namespace morvi::document
