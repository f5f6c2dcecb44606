#include "document/regions/region_matching.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "document/profiles/surface_chain.h"
#include "document/regions/region_arrangement.h"
#include "document/regions/region_groups.h"
#include "geometry/primitives/point_in_polygon.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

constexpr double kScanFractions[] = {0.5003, 0.3001, 0.6997, 0.1503, 0.8497};
constexpr double kSliverWidth = 1e-9;

bool heldBy(const SketchRegionLoop& loop, const ParameterPoint2& point) {
    return loop.polygon.size() >= 3 && geometry::pointInPolygon(point, loop.polygon);
}

void addScanCrossings(const std::vector<ParameterPoint2>& polygon, double y, std::vector<double>& crossings) {
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ParameterPoint2& a = polygon[i == 0 ? polygon.size() - 1 : i - 1];
        const ParameterPoint2& b = polygon[i];
        if ((a.v > y) == (b.v > y)) continue;
        crossings.push_back(a.u + (b.u - a.u) * (y - a.v) / (b.v - a.v));
    }
}

// A region's outer loop runs along exactly the chain's curves, once each.
bool outerFollowsChain(const SketchRegionResult& result, const SketchRegion& region,
                       const std::set<SketchEntityId>& chainCurves, std::size_t memberCount) {
    if (region.outer.uses.size() != memberCount) return false;
    std::set<SketchEntityId> used;
    for (const SketchRegionUse& use : region.outer.uses) {
        const SketchEntityId& entity = result.pieces.at(use.piece).entity;
        if (chainCurves.count(entity) == 0) return false;
        used.insert(entity);
    }
    return used == chainCurves;
}

}  // namespace

RegionKeyMatch matchRegionKeys(const SketchRegionResult& result, const std::vector<std::string>& keys) {
    RegionKeyMatch match;
    for (const std::string& key : sortedUniqueKeys(keys)) {
        const auto found = std::find_if(result.regions.begin(), result.regions.end(),
                                        [&](const SketchRegion& region) { return region.key == key; });
        if (found == result.regions.end()) {
            match.missing.push_back(key);
        } else {
            match.indexes.push_back(static_cast<std::uint64_t>(found - result.regions.begin()));
        }
    }
    return match;
}

std::optional<std::uint64_t> regionContainingPoint(const SketchRegionResult& result, const ParameterPoint2& point) {
    for (std::size_t r = 0; r < result.regions.size(); ++r) {
        const SketchRegion& region = result.regions[r];
        if (!heldBy(region.outer, point)) continue;
        if (std::any_of(region.holes.begin(), region.holes.end(),
                        [&](const SketchRegionLoop& hole) { return heldBy(hole, point); }))
            continue;
        return r;
    }
    return std::nullopt;
}

std::vector<ParameterPoint2> regionSamplePoints(const SketchRegion& region) {
    const std::vector<ParameterPoint2>& outer = region.outer.polygon;
    std::vector<ParameterPoint2> samples;
    if (outer.size() < 3) return samples;
    double y0 = outer.front().v;
    double y1 = y0;
    for (const ParameterPoint2& p : outer) {
        y0 = std::min(y0, p.v);
        y1 = std::max(y1, p.v);
    }
    if (!(y0 < y1)) return samples;
    for (const double fraction : kScanFractions) {
        const double y = y0 + (y1 - y0) * fraction;
        std::vector<double> crossings;
        addScanCrossings(outer, y, crossings);
        for (const SketchRegionLoop& hole : region.holes) addScanCrossings(hole.polygon, y, crossings);
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const double x0 = crossings[i];
            const double x1 = crossings[i + 1];
            if (!(x1 - x0 > std::max(1.0, std::fabs(x0) + std::fabs(x1)) * kSliverWidth)) continue;
            for (const double across : {0.25, 0.5, 0.75}) samples.emplace_back(x0 + (x1 - x0) * across, y);
        }
    }
    return samples;
}

std::vector<std::string> regionKeysOfChain(const SketchFeature& sketch, const SketchRegionResult& result,
                                           const std::string& chainKey, double tolerance) {
    SketchChain chain;
    try {
        chain = sketchSurfaceChain(sketch, chainKey, tolerance);
    } catch (const std::invalid_argument&) {
        return {};
    }
    if (!chain.closed) return {};
    if (result.spatial) {
        for (const SketchRegion& region : result.regions)
            if (region.key == chain.reference) return {region.key};
        return {};
    }

    std::set<SketchEntityId> chainCurves;
    for (const SketchChainMember& member : chain.members) chainCurves.insert(member.entity);
    std::optional<std::uint64_t> match;
    for (std::size_t r = 0; r < result.regions.size(); ++r) {
        if (!outerFollowsChain(result, result.regions[r], chainCurves, chain.members.size())) continue;
        if (match) return {};
        match = r;
    }
    if (!match) return {};

    const SketchRegion& bounded = result.regions[*match];
    std::vector<std::uint64_t> selected{*match};
    for (std::size_t r = 0; r < result.regions.size(); ++r) {
        if (r == *match || result.regions[r].outer.uses.empty()) continue;
        const SketchRegionUse& first = result.regions[r].outer.uses.front();
        const ParameterPoint2& start = result.vertices.at(result.pieces.at(first.piece).startVertex);
        if (geometry::pointInPolygon(start, bounded.outer.polygon)) selected.push_back(r);
    }
    std::vector<SketchRegionGroup> groups;
    try {
        groups = sketchRegionGroups(result, selected);
    } catch (const std::invalid_argument&) {
        return {};
    }
    if (groups.size() != 1 || !groups.front().holes.empty()) return {};
    std::vector<std::string> keys;
    for (const std::uint64_t index : selected) keys.push_back(result.regions[index].key);
    return sortedUniqueKeys(std::move(keys));
}

}  // namespace morvi::document
