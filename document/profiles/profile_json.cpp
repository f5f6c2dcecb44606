#include "document/profiles/profile_json.h"

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/json/value.h"
#include "document/profiles/sketch_chains.h"
#include "document/profiles/sketch_profile.h"
#include "document/records/stable_id_json.h"

namespace morvi::document {

namespace {

using ai::json::Array;
using ai::json::Object;
using ai::json::Value;

Value identityArrayJson(const std::vector<SketchEntityId>& ids) {
    Array array;
    array.reserve(ids.size());
    for (const SketchEntityId& id : ids) array.push_back(stableIdJson(id));
    return Value(std::move(array));
}

Value regionJson(const ProfileRegion& region) {
    Array holes;
    holes.reserve(region.holes.size());
    for (const ProfileLoop& hole : region.holes) holes.push_back(profileLoopJson(hole));
    Object object;
    object.emplace("reference", Value(region.reference));
    object.emplace("outer", profileLoopJson(region.outer));
    object.emplace("holes", Value(std::move(holes)));
    object.emplace("area", Value(region.area));
    return Value(std::move(object));
}

Value diagnosticJson(const SketchDiagnostic& diagnostic) {
    Object object;
    object.emplace("code", Value(diagnostic.code));
    object.emplace("entities", identityArrayJson(diagnostic.entities));
    return Value(std::move(object));
}

Value chainJson(const SketchChain& chain) {
    std::vector<SketchEntityId> entities;
    entities.reserve(chain.members.size());
    for (const SketchChainMember& member : chain.members) entities.push_back(member.entity);
    Object object;
    object.emplace("reference", Value(chain.reference));
    object.emplace("closed", Value(chain.closed));
    object.emplace("entities", identityArrayJson(entities));
    return Value(std::move(object));
}

}  // namespace

Value profileLoopJson(const ProfileLoop& loop) {
    Array members;
    members.reserve(loop.members.size());
    for (const SketchChainMember& member : loop.members) {
        Object object;
        object.emplace("entity", stableIdJson(member.entity));
        object.emplace("first", Value(member.first));
        object.emplace("last", Value(member.last));
        object.emplace("reversed", Value(member.reversed));
        members.push_back(Value(std::move(object)));
    }
    Object object;
    object.emplace("reference", Value(loop.reference));
    object.emplace("members", Value(std::move(members)));
    object.emplace("area", Value(loop.area));
    return Value(std::move(object));
}

Value sketchProfileJson(const SketchFeature& sketch, const SketchProfileOptions& options) {
    // The writer has no spelling for NaN or infinity: a tolerance that would
    // print as null is refused here, before the analyses see it.
    if (!std::isfinite(options.topologyTolerance) || !std::isfinite(options.chordTolerance))
        throw std::invalid_argument("invalid_profile_options: the tolerances must be finite");
    const SketchProfileResult profile = sketchProfile(sketch, SketchProfileOptions(options));

    Array regions;
    regions.reserve(profile.regions.size());
    for (const ProfileRegion& region : profile.regions) regions.push_back(regionJson(region));
    Array diagnostics;
    diagnostics.reserve(profile.diagnostics.size());
    for (const SketchDiagnostic& diagnostic : profile.diagnostics) diagnostics.push_back(diagnosticJson(diagnostic));
    Array openChains;
    openChains.reserve(profile.openChains.size());
    for (const std::vector<SketchEntityId>& chain : profile.openChains) openChains.push_back(identityArrayJson(chain));
    Array chains;
    for (const SketchChain& chain : classifySketchChains(sketch, options.topologyTolerance).chains)
        chains.push_back(chainJson(chain));

    Object object;
    object.emplace("complete", Value(profile.complete));
    object.emplace("regions", Value(std::move(regions)));
    object.emplace("open_chains", Value(std::move(openChains)));
    object.emplace("chains", Value(std::move(chains)));
    object.emplace("diagnostics", Value(std::move(diagnostics)));
    object.emplace("chord_tolerance", Value(profile.chordTolerance));
    object.emplace("contains_sampled_curves", Value(profile.containsSampledCurves));
    object.emplace("chord_error_bound_guaranteed", Value(true));
    object.emplace("topology_tolerance", Value(options.topologyTolerance));
    object.emplace("error_bound_guaranteed", Value(false));
    object.emplace("intersection_policy", Value("diagnose_without_splitting"));
    return Value(std::move(object));
}

}  // namespace morvi::document
