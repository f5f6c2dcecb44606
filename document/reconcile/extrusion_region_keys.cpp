#include "document/reconcile/extrusion_region_keys.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "document/state/document_state.h"
#include "document/state/state_services.h"

namespace morvi::document {

namespace {

struct ProfileVersions {
    ExtrusionFeature* feature = nullptr;
    const SketchFeature* current = nullptr;
    std::vector<const SketchFeature*> old;  // in candidate order
};

const SketchFeature* planarSketch(const DocumentState& state, const FeatureId& id) {
    const FeatureRecord* record = state.findFeature(id);
    const SketchFeature* sketch = record != nullptr ? record->as<SketchFeature>() : nullptr;
    return sketch != nullptr && !sketch->isSpatial() ? sketch : nullptr;
}

// The extrusion with region keys, its planar profile sketch and the versions
// of that sketch in the candidate states that differ from it; empty when any
// is missing.
std::optional<ProfileVersions> profileVersions(DocumentState& state, const FeatureId& id,
                                               std::span<const DocumentState* const> candidates) {
    FeatureRecord* record = state.findFeature(id);
    auto* extrusion = record != nullptr ? record->as<ExtrusionFeature>() : nullptr;
    if (extrusion == nullptr || extrusion->parameters.regionKeys.empty()) return std::nullopt;
    ProfileVersions versions;
    versions.feature = extrusion;
    versions.current = planarSketch(state, extrusion->parameters.profile.feature);
    if (versions.current == nullptr) return std::nullopt;
    for (const DocumentState* candidate : candidates) {
        if (candidate == nullptr) continue;
        const SketchFeature* old = planarSketch(*candidate, extrusion->parameters.profile.feature);
        if (old != nullptr && *old != *versions.current) versions.old.push_back(old);
    }
    if (versions.old.empty()) return std::nullopt;
    return versions;
}

const SketchRegion* firstRegionWithKey(const std::vector<SketchRegionResult>& results, const std::string& key) {
    for (const SketchRegionResult& result : results) {
        for (const SketchRegion& region : result.regions) {
            if (region.key == key) return &region;
        }
    }
    return nullptr;
}

void sortUnique(std::vector<std::string>& keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

bool hasTargets(const ExtrusionParameters& parameters) {
    return !parameters.targets.empty() || parameters.combineBody.has_value();
}

class RegionPass {
public:
    explicit RegionPass(const DocumentState& state)
        : services_(stateServices()),
          regions_(requireService(services_->sketchRegions, "Sketch region")),
          match_(requireService(services_->matchRegionKeys, "Region key match")),
          containing_(requireService(services_->regionContaining, "Region containment")),
          interior_(requireService(services_->regionInteriorPoints, "Region interior point")),
          groups_(requireService(services_->sketchRegionGroups, "Region group")),
          tolerance_(state.properties.tolerance.linear) {}

    // The keys with every lost key replaced, or empty when one cannot be.
    std::optional<std::vector<std::string>> remapped(const ProfileVersions& versions) const {
        const std::vector<std::string>& keys = versions.feature->parameters.regionKeys;
        const SketchRegionResult current = regions_(*versions.current, tolerance_);
        const RegionKeyMatch found = match_(current, keys);
        if (found.missing.empty()) return std::nullopt;
        const std::vector<SketchRegionResult> old = oldRegions(versions);
        std::vector<std::string> working = keys;
        for (const std::string& lost : found.missing) {
            const SketchRegion* before = firstRegionWithKey(old, lost);
            if (before == nullptr) return std::nullopt;
            const std::optional<std::size_t> now = soleRegionHolding(current, interior_(*before));
            if (!now) return std::nullopt;
            std::replace(working.begin(), working.end(), lost, current.regions[*now].key);
        }
        sortUnique(working);
        return working;
    }

    // The keys with the new areas added, or empty when none was.
    std::optional<std::vector<std::string>> extended(const ProfileVersions& versions) const {
        const ExtrusionParameters& parameters = versions.feature->parameters;
        const SketchRegionResult current = regions_(*versions.current, tolerance_);
        const std::vector<SketchRegionResult> old = oldRegions(versions);
        std::vector<std::string> working = parameters.regionKeys;
        const bool newBodies = !hasTargets(parameters);
        const std::size_t groupsBefore = newBodies ? groupCount(current, working) : 0;
        for (const SketchRegion& region : current.regions) {
            if (std::find(working.begin(), working.end(), region.key) != working.end()) continue;
            if (!isNewArea(old, interior_(region))) continue;
            working.push_back(region.key);
            if (newBodies && groupCount(current, working) != groupsBefore) working.pop_back();
        }
        if (working.size() <= parameters.regionKeys.size()) return std::nullopt;
        sortUnique(working);
        return working;
    }

private:
    std::vector<SketchRegionResult> oldRegions(const ProfileVersions& versions) const {
        std::vector<SketchRegionResult> old;
        for (const SketchFeature* sketch : versions.old) old.push_back(regions_(*sketch, tolerance_));
        return old;
    }

    // The one region of the result that holds every point; empty without
    // points, or when a point lies outside every region or two lie in
    // different ones.
    std::optional<std::size_t> soleRegionHolding(const SketchRegionResult& result,
                                                 const std::vector<geometry::ParameterPoint2>& points) const {
        std::optional<std::size_t> holder;
        for (const geometry::ParameterPoint2& point : points) {
            const std::optional<std::size_t> at = containing_(result, point);
            if (!at || (holder && *holder != *at)) return std::nullopt;
            holder = at;
        }
        return holder;
    }

    bool isNewArea(const std::vector<SketchRegionResult>& old,
                   const std::vector<geometry::ParameterPoint2>& points) const {
        if (points.empty()) return false;
        for (const geometry::ParameterPoint2& point : points) {
            for (const SketchRegionResult& result : old) {
                if (containing_(result, point)) return false;
            }
        }
        return true;
    }

    std::size_t groupCount(const SketchRegionResult& result, const std::vector<std::string>& keys) const {
        return groups_(result, match_(result, keys).indexes).size();
    }

    std::shared_ptr<const StateServices> services_;
    const decltype(StateServices::sketchRegions)& regions_;
    const decltype(StateServices::matchRegionKeys)& match_;
    const decltype(StateServices::regionContaining)& containing_;
    const decltype(StateServices::regionInteriorPoints)& interior_;
    const decltype(StateServices::sketchRegionGroups)& groups_;
    double tolerance_;
};

// Regions come from the sketch's curves, which may not arrange; such a
// failure leaves the keys alone for the feature's own refresh to report.
template <class Computation>
std::optional<std::vector<std::string>> keysOrNothing(Computation&& computation) {
    try {
        return computation();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

void remapExtrusionRegionKeys(DocumentState& state, const FeatureId& feature,
                              std::span<const DocumentState* const> candidates) {
    const std::optional<ProfileVersions> versions = profileVersions(state, feature, candidates);
    if (!versions) return;
    const RegionPass pass(state);
    const auto keys = keysOrNothing([&] { return pass.remapped(*versions); });
    if (keys) versions->feature->parameters.regionKeys = *keys;
}

void extendExtrudeRegions(DocumentState& state, const FeatureId& feature,
                          std::span<const DocumentState* const> candidates) {
    const std::optional<ProfileVersions> versions = profileVersions(state, feature, candidates);
    if (!versions || versions->feature->header.kind != FeatureKind::extrude) return;
    const RegionPass pass(state);
    const auto keys = keysOrNothing([&] { return pass.extended(*versions); });
    if (keys) versions->feature->parameters.regionKeys = *keys;
}

}  // namespace morvi::document
