#include "document/holes/hole_feature_cut.h"

#include <algorithm>

#include "document/holes/hole_callout.h"
#include "document/holes/hole_cut.h"
#include "document/holes/hole_placement.h"
#include "geometry/ids/split_mix64.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "topology/features/coded_error.h"

namespace morvi::document {

std::vector<std::uint64_t> holePositionSeeds(const FeatureId& feature, const std::vector<SketchEntityId>& points) {
    const std::uint64_t h0 = geometry::splitMix64(feature.value());
    std::vector<std::uint64_t> seeds;
    seeds.reserve(points.size());
    for (const SketchEntityId& point : points) {
        const std::uint64_t seed =
            geometry::splitMix64(geometry::splitMix64(h0 ^ point.namespaceWord()) ^ point.value());
        seeds.push_back(seed == 0 ? 1 : seed);
    }
    return seeds;
}

void renameHoleToolLineage(topology::SolidUnionResult& result, std::uint64_t featureValue, std::size_t positions,
                           const BodyId& tool) {
    const topology::IdentityWords toolWords = topology::IdentityWords::of(tool);
    const auto rename = [&](topology::IdentityWords& operand) {
        if (operand.namespaceWord == featureValue && operand.value >= 1 && operand.value <= positions)
            operand = toolWords;
    };
    for (topology::ResultFaceSource& origin : result.faceSources) rename(origin.operand);
    for (topology::EntityProvenance& group : result.entityProvenance) {
        for (topology::EntitySource& source : group.sources) rename(source.operand);
        std::sort(group.sources.begin(), group.sources.end());
    }
    for (topology::EntitySource& source : result.operandSources) rename(source.operand);
    std::sort(result.operandSources.begin(), result.operandSources.end());
}

topology::SolidUnionResult cutHoles(const HolePlacement& placement, const HoleCallout& callout,
                                    const geometry::GeometryTolerance& tolerance, const FeatureId& feature,
                                    const BodyId& tool, const std::function<bool()>& cancel) {
    const std::vector<std::uint64_t> seeds = holePositionSeeds(feature, placement.points);
    topology::HoleCutResult cut;
    topology::cutHoles(cut, placement.target, placement.positions, placement.outwardNormal, callout, tolerance,
                       feature.value(), cancel, seeds);
    if (!cut.code.empty()) topology::raiseCodedError(cut.code, cut.message);
    renameHoleToolLineage(cut.result, feature.value(), placement.positions.size(), tool);
    return std::move(cut.result);
}

}  // namespace morvi::document
