#include "document/profiles/chosen_curves.h"

#include <algorithm>
#include <cstdint>

#include "document/profiles/sketch_chains.h"
#include "document/profiles/sketch_profile.h"
#include "document/sketch/sketch_entity_rules.h"
#include "geometry/ids/stable_id_text.h"

namespace morvi::document {

namespace {

constexpr std::string_view kRunPrefix = "run-v1/";
constexpr std::string_view kLoopPrefix = "loop-v1/";

// Plain decimal digits only, within 64 bits.
std::optional<std::uint64_t> parseKeyNumber(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool chosen(const std::vector<SketchEntityId>& curves, const SketchEntityId& id) {
    return std::find(curves.begin(), curves.end(), id) != curves.end();
}

ChosenCurvesCheck refused(std::string problem, bool curveMissing = false) {
    ChosenCurvesCheck check;
    check.problem = std::move(problem);
    check.curveMissing = curveMissing;
    return check;
}

ChosenCurvesCheck checkRun(SketchFeature copy, const std::vector<SketchEntityId>& curves, double tolerance) {
    const SketchChainResult chains = classifySketchChains(copy, tolerance);
    if (!chains.diagnostics.empty()) return refused("branches");
    if (chains.chains.size() != 1 || !chainMatchesChosen(chains.chains.front().members, curves))
        return refused("not connected");
    ChosenCurvesCheck check;
    check.reference = chains.chains.front().reference;
    check.sketch = std::move(copy);
    return check;
}

ChosenCurvesCheck checkLoop(SketchFeature copy, const std::vector<SketchEntityId>& curves, double tolerance) {
    SketchProfileOptions options;
    options.topologyTolerance = tolerance;
    options.chordTolerance = 0.001;
    options.segmentLimit = 8192;
    options.workLimit = 4000000;
    options.chargeAllSegmentPairs = false;
    const SketchProfileResult profile = sketchProfile(copy, options);
    if (!profile.complete || !profile.diagnostics.empty()) return refused("branches or crosses itself");
    const ProfileRegion* candidate = nullptr;
    for (const ProfileRegion& region : profile.regions) {
        const std::vector<SketchChainMember>& members = region.outer.members;
        if (members.size() == curves.size() &&
            std::all_of(members.begin(), members.end(),
                        [&](const SketchChainMember& member) { return chosen(curves, member.entity); }))
            candidate = &region;
    }
    if (candidate == nullptr) return refused(profile.regions.empty() ? "not closed" : "not one loop");
    if (!candidate->holes.empty()) return refused("has a hole");
    ChosenCurvesCheck check;
    check.reference = candidate->reference;
    check.sketch = std::move(copy);
    return check;
}

}  // namespace

std::string curveChainKey(const SketchFeature& sketch, std::vector<SketchEntityId> curves, bool loop) {
    std::sort(curves.begin(), curves.end());
    curves.erase(std::unique(curves.begin(), curves.end()), curves.end());
    std::string key(loop ? kLoopPrefix : kRunPrefix);
    geometry::appendStableIdText(key, sketch.identifiers);
    for (const SketchEntityId& curve : curves) {
        key += '/';
        geometry::appendStableIdText(key, curve);
    }
    return key;
}

bool isCurveChainKey(std::string_view text) noexcept {
    return (text.size() > kRunPrefix.size() - 1 && text.starts_with(kRunPrefix)) ||
           (text.size() > kLoopPrefix.size() - 1 && text.starts_with(kLoopPrefix));
}

std::vector<SketchEntityId> parseCurveChainKey(std::string_view text) {
    if (!isCurveChainKey(text)) return {};
    const std::size_t prefixEnd = text.find('/');
    const std::size_t sketchEnd = text.find('/', prefixEnd + 1);
    if (sketchEnd == std::string_view::npos) return {};
    std::vector<SketchEntityId> curves;
    std::size_t at = sketchEnd + 1;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('/', at), text.size());
        const std::string_view segment = text.substr(at, end - at);
        const std::size_t colon = segment.find(':');
        if (segment.empty() || colon == std::string_view::npos) return {};
        const std::optional<std::uint64_t> space = parseKeyNumber(segment.substr(0, colon));
        const std::optional<std::uint64_t> value = parseKeyNumber(segment.substr(colon + 1));
        if (!space || !value) return {};
        curves.emplace_back(*space, *value);
        at = end + 1;
    }
    return curves;
}

ChosenCurvesCheck checkChosenCurves(const SketchFeature& sketch, std::string_view key, double tolerance) {
    const std::vector<SketchEntityId> curves = parseCurveChainKey(key);
    const bool loop = key.starts_with(kLoopPrefix);
    std::string beginning(loop ? kLoopPrefix : kRunPrefix);
    geometry::appendStableIdText(beginning, sketch.identifiers);
    beginning += '/';
    if (curves.empty() || !key.starts_with(beginning)) return refused("names no curves of this sketch");
    for (const SketchEntityId& id : curves) {
        const SketchEntity* entity = sketch.findEntity(id);
        if (entity == nullptr || isConstruction(*entity) || std::holds_alternative<SketchPointEntity>(*entity))
            return refused("a chosen curve is no longer in the sketch", true);
    }
    SketchFeature copy = keepOnlyChosenCurves(sketch, curves);
    return loop ? checkLoop(std::move(copy), curves, tolerance) : checkRun(std::move(copy), curves, tolerance);
}

SketchFeature keepOnlyChosenCurves(const SketchFeature& sketch, const std::vector<SketchEntityId>& curves) {
    SketchFeature copy = sketch;
    for (SketchEntity& entity : copy.entities) {
        if (isConstruction(entity) || std::holds_alternative<SketchPointEntity>(entity)) continue;
        if (!chosen(curves, sketchEntityId(entity))) setConstruction(entity, true);
    }
    return copy;
}

bool chainMatchesChosen(const std::vector<SketchChainMember>& members, const std::vector<SketchEntityId>& curves) {
    return members.size() == curves.size() &&
           std::all_of(members.begin(), members.end(),
                       [&](const SketchChainMember& member) { return chosen(curves, member.entity); });
}

}  // namespace morvi::document
