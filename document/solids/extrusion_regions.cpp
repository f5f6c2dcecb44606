#include "document/solids/extrusion_regions.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "document/features/extrusion_parameters.h"
#include "document/profiles/sketch_profile.h"
#include "document/regions/region_arrangement.h"
#include "document/regions/region_groups.h"
#include "document/regions/region_matching.h"
#include "document/regions/sketch_regions.h"
#include "document/sketch/sketch_feature.h"
#include "document/solids/extrude.h"
#include "document/solids/tapered_extrusion.h"
#include "topology/brep/brep.h"
#include "topology/features/coded_error.h"

namespace morvi::document {

namespace {

constexpr std::size_t kExtrusionRegionKeyLimit = 256;
constexpr double kSpanJoinTolerance = 1e-9;
constexpr double kWholeCurveTolerance = 1e-7;

[[noreturn]] void refuseRegions(std::string_view message) {
    topology::raiseCodedError("extrusion_regions_invalid", message);
}

[[noreturn]] void refuseRegion(std::string_view message) {
    topology::raiseCodedError("extrusion_region_invalid", message);
}

bool isRegionRoute(const SketchFeature& sketch, const ExtrusionParameters& parameters) {
    return parameters.profileKey.empty() && !parameters.revolve && !parameters.sweep && !parameters.loft &&
           !parameters.surface && !parameters.fill && sketch.header.id == parameters.profile.feature &&
           sketch.identifiers == parameters.profile.identifiers;
}

// Keys must come stored as the panel writes them: sorted byte-wise and
// without repeats, so that the same selection always reads the same.
bool isCanonicalKeyList(const std::vector<std::string>& keys) {
    if (keys.empty() || keys.size() > kExtrusionRegionKeyLimit) return false;
    return sortedUniqueKeys(keys) == keys;
}

bool isClosedCurve(const SketchEntity& entity, double linearTolerance) {
    if (std::holds_alternative<SketchCircleEntity>(entity)) return true;
    if (std::holds_alternative<SketchLineEntity>(entity)) return false;
    const SketchParameterRange domain = sketchEntityDomain(entity);
    const geometry::ParameterPoint2 start = sketchEntityPoint(entity, domain.start);
    const geometry::ParameterPoint2 end = sketchEntityPoint(entity, domain.end);
    return std::hypot(end.u - start.u, end.v - start.v) <= linearTolerance;
}

bool spanIsWholeCurve(const RegionCurveSpan& span) {
    return std::fabs(std::fabs(span.to - span.from) - 1.0) <= kWholeCurveTolerance;
}

// The arrangement vertex where a use of a piece starts.
std::uint64_t useStartVertex(const SketchRegionResult& regions, const SketchRegionUse& use) {
    const SketchRegionPiece& piece = regions.pieces.at(use.piece);
    return use.forward ? piece.startVertex : piece.endVertex;
}

void refuseSelfTouchingGroup(const SketchRegionResult& regions, const SketchRegionGroup& group) {
    std::vector<std::uint64_t> starts;
    for (const SketchRegionUse& use : group.outer.uses) starts.push_back(useStartVertex(regions, use));
    for (const SketchRegionLoop& hole : group.holes)
        for (const SketchRegionUse& use : hole.uses) starts.push_back(useStartVertex(regions, use));
    std::sort(starts.begin(), starts.end());
    if (std::adjacent_find(starts.begin(), starts.end()) != starts.end())
        refuseRegion(
            "the region's boundary meets itself at a point where curves touch; select the touching regions "
            "separately or move the curves apart");
}

ExtrusionRegionLoops profileRegionLoops(const ProfileRegion& region) {
    ExtrusionRegionLoops loops{region.outer.members};
    for (const ProfileLoop& hole : region.holes) loops.push_back(hole.members);
    return loops;
}

}  // namespace

std::string refusalText(const std::exception& refusal) { return topology::splitCodedText(refusal.what()).second; }

const SketchEntity& regionCurveEntity(const SketchFeature& sketch, const SketchEntityId& id) {
    const SketchEntity* entity = sketch.findEntity(id);
    if (entity == nullptr) topology::raiseCodedError("extrusion_region_missing", "a region curve is missing");
    return *entity;
}

bool spansContinue(const RegionCurveSpan& earlier, const RegionCurveSpan& later) {
    if (earlier.entity != later.entity) return false;
    if ((earlier.to > earlier.from) != (later.to > later.from)) return false;
    double gap = later.from - earlier.to;
    if (earlier.closedCurve) gap -= std::round(gap);
    return std::fabs(gap) <= kSpanJoinTolerance;
}

RegionSpanLoop loopCurveSpans(const SketchFeature& sketch, const SketchRegionResult& regions,
                              const SketchRegionLoop& loop, const geometry::GeometryTolerance& tolerance) {
    RegionSpanLoop spans;
    for (const SketchRegionUse& use : loop.uses) {
        const SketchRegionPiece& piece = regions.pieces.at(use.piece);
        const SketchEntity& entity = regionCurveEntity(sketch, piece.entity);
        RegionCurveSpan span{piece.entity, use.forward ? piece.first : piece.last,
                             use.forward ? piece.last : piece.first, isClosedCurve(entity, tolerance.linear)};
        if (!spans.empty() && spansContinue(spans.back(), span)) {
            spans.back().to += span.to - span.from;
            continue;
        }
        spans.push_back(span);
    }
    if (spans.size() > 1 && spansContinue(spans.back(), spans.front())) {
        const RegionCurveSpan last = spans.back();
        spans.pop_back();
        RegionCurveSpan& first = spans.front();
        first = {last.entity, last.from, last.to + (first.to - first.from), last.closedCurve};
    }
    if (spans.size() == 1 && spans.front().closedCurve &&
        std::fabs(std::fabs(spans.front().to - spans.front().from) - 1.0) <= kSpanJoinTolerance) {
        RegionCurveSpan& only = spans.front();
        const bool increasing = only.to > only.from;
        only.from = increasing ? 0.0 : 1.0;
        only.to = increasing ? 1.0 : 0.0;
    }
    return spans;
}

std::vector<RegionSpanLoop> regionGroupSpans(const SketchFeature& sketch, const SketchRegionResult& regions,
                                             const SketchRegionLoop& outer, const std::vector<SketchRegionLoop>& holes,
                                             const geometry::GeometryTolerance& tolerance) {
    std::vector<RegionSpanLoop> spans{loopCurveSpans(sketch, regions, outer, tolerance)};
    for (const SketchRegionLoop& hole : holes) spans.push_back(loopCurveSpans(sketch, regions, hole, tolerance));
    return spans;
}

void appendSpanMembers(std::vector<SketchChainMember>& loop, const SketchEntity& entity, const RegionCurveSpan& span) {
    const SketchParameterRange domain = sketchEntityDomain(entity);
    const auto parameterAt = [&](double fraction) { return domain.start + (domain.end - domain.start) * fraction; };
    double lo = std::min(span.from, span.to);
    double hi = std::max(span.from, span.to);
    const bool reversed = !(span.to > span.from);
    if (std::holds_alternative<SketchSplineEntity>(entity)) {
        // A spline is not periodic in its parameter: a run over its domain's
        // end becomes one use per turn.
        std::vector<SketchChainMember> pieces;
        for (double g = std::floor(lo + 1e-9); hi - 1e-9 > g; g += 1.0) {
            const double a = std::clamp(std::max(g, lo) - g, 0.0, 1.0);
            const double b = std::clamp(std::min(g + 1.0, hi) - g, 0.0, 1.0);
            pieces.push_back({span.entity, parameterAt(a), parameterAt(b), reversed});
        }
        if (reversed) std::reverse(pieces.begin(), pieces.end());
        loop.insert(loop.end(), pieces.begin(), pieces.end());
        return;
    }
    if (span.closedCurve) {
        if (lo >= 0.999999999) {
            lo -= 1.0;
            hi -= 1.0;
        }
        if (hi <= 1e-9) {
            lo += 1.0;
            hi += 1.0;
        }
    }
    loop.push_back({span.entity, parameterAt(lo), parameterAt(hi), reversed});
}

bool spansMatchProfileLoop(const RegionSpanLoop& spans, const ProfileLoop& loop) {
    if (spans.size() != loop.members.size()) return false;
    std::vector<SketchEntityId> spanEntities;
    for (const RegionCurveSpan& span : spans) {
        if (!spanIsWholeCurve(span)) return false;
        spanEntities.push_back(span.entity);
    }
    std::vector<SketchEntityId> memberEntities;
    for (const SketchChainMember& member : loop.members) memberEntities.push_back(member.entity);
    std::sort(spanEntities.begin(), spanEntities.end());
    std::sort(memberEntities.begin(), memberEntities.end());
    return spanEntities == memberEntities &&
           std::adjacent_find(spanEntities.begin(), spanEntities.end()) == spanEntities.end();
}

const ProfileRegion* matchingProfileRegion(const std::vector<RegionSpanLoop>& spans,
                                           const SketchProfileResult& profile) {
    if (spans.empty()) return nullptr;
    for (const ProfileRegion& region : profile.regions) {
        if (region.holes.size() + 1 != spans.size() || !spansMatchProfileLoop(spans.front(), region.outer)) continue;
        std::vector<bool> used(region.holes.size(), false);
        bool allMatched = true;
        for (std::size_t i = 1; i < spans.size() && allMatched; ++i) {
            allMatched = false;
            for (std::size_t h = 0; h < region.holes.size(); ++h) {
                if (used[h] || !spansMatchProfileLoop(spans[i], region.holes[h])) continue;
                used[h] = true;
                allMatched = true;
                break;
            }
        }
        if (allMatched) return &region;
    }
    return nullptr;
}

ExtrusionRegionLoops extrusionRegionLoops(const SketchFeature& sketch, const SketchRegionResult& regions,
                                          const SketchRegionGroup& group, const SketchProfileResult* profile,
                                          const geometry::GeometryTolerance& tolerance) {
    const std::vector<RegionSpanLoop> spans = regionGroupSpans(sketch, regions, group.outer, group.holes, tolerance);
    if (profile != nullptr) {
        if (const ProfileRegion* region = matchingProfileRegion(spans, *profile)) return profileRegionLoops(*region);
    }
    refuseSelfTouchingGroup(regions, group);
    ExtrusionRegionLoops loops;
    for (const RegionSpanLoop& spanLoop : spans) {
        std::vector<SketchChainMember> members;
        for (const RegionCurveSpan& span : spanLoop)
            appendSpanMembers(members, regionCurveEntity(sketch, span.entity), span);
        loops.push_back(std::move(members));
    }
    return loops;
}

std::shared_ptr<const topology::Brep> extrusionRegions(const SketchFeature& sketch,
                                                       const ExtrusionParameters& parameters,
                                                       const geometry::GeometryTolerance& tolerance,
                                                       std::uint64_t idNamespace, double startLevel, double endLevel,
                                                       bool circleTopology) {
    if (!isRegionRoute(sketch, parameters)) refuseRegions("the region sketch does not match");
    if (sketch.sketchKind != SketchKind::planar) refuseRegions("Extrude needs a 2D sketch");
    if (!isCanonicalKeyList(parameters.regionKeys)) refuseRegions("choose one to 256 regions");

    const SketchRegionResult regions = sketchRegions(sketch, tolerance.linear);
    const RegionKeyMatch match = matchRegionKeys(regions, parameters.regionKeys);
    if (!match.missing.empty())
        topology::raiseCodedError("extrusion_region_missing",
                                  std::to_string(match.missing.size()) + " of the " +
                                      std::to_string(parameters.regionKeys.size()) +
                                      " selected regions no longer resolve; clear them or restore the sketch");
    std::vector<SketchRegionGroup> groups;
    try {
        groups = sketchRegionGroups(regions, match.indexes);
    } catch (const std::invalid_argument& refusal) {
        refuseRegion(refusalText(refusal));
    }

    const SketchProfileResult profile = sketchProfile(sketch, extrusionProfileOptions(tolerance, true));
    const bool profileUsable = profile.complete && profile.diagnostics.empty();
    std::vector<ExtrusionRegionLoops> loops;
    for (const SketchRegionGroup& group : groups)
        loops.push_back(extrusionRegionLoops(sketch, regions, group, profileUsable ? &profile : nullptr, tolerance));

    if (parameters.taper != 0.0)
        return taperedExtrusion(sketch, loops, startLevel, endLevel, parameters.taper, tolerance, idNamespace);
    return extrudeRegions(sketch, loops, startLevel, endLevel, tolerance, idNamespace, circleTopology);
}

std::optional<std::string> profileRegionByKey(const SketchFeature& sketch, const SketchRegionResult& regions,
                                              const std::string& profileReference,
                                              const geometry::GeometryTolerance& tolerance) {
    if (regions.spatial || profileReference.empty()) return std::nullopt;
    const SketchProfileResult profile = sketchProfile(sketch, extrusionProfileOptions(tolerance, true));
    const auto named = std::find_if(profile.regions.begin(), profile.regions.end(),
                                    [&](const ProfileRegion& region) { return region.reference == profileReference; });
    if (named == profile.regions.end()) return std::nullopt;
    SketchProfileResult onlyNamed;
    onlyNamed.complete = true;
    onlyNamed.regions.push_back(*named);

    std::optional<std::string> found;
    for (const SketchRegion& region : regions.regions) {
        bool matches = false;
        try {
            matches = matchingProfileRegion(regionGroupSpans(sketch, regions, region.outer, region.holes, tolerance),
                                            onlyNamed) != nullptr;
        } catch (const std::invalid_argument&) {
            continue;  // a region whose curves are gone covers nothing nameable
        }
        if (!matches) continue;
        if (found) return std::nullopt;
        found = region.key;
    }
    return found;
}

}  // namespace morvi::document
