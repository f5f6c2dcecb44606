#include "document/regeneration/profile_combination.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "document/features/feature_record.h"
#include "document/regeneration/construction_cache.h"
#include "document/regeneration/evaluation_cancelled.h"
#include "document/regeneration/extrusion_sources.h"
#include "document/state/body_origin.h"
#include "document/state/boolean_failure_text.h"
#include "document/state/document_state.h"
#include "geometry/primitives/vector3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/boolean_reproduction.h"
#include "topology/boolean/finishing/collinear_edge_consolidation.h"
#include "topology/boolean/finishing/cylindrical_boundary_rebuild.h"
#include "topology/boolean/finishing/cylindrical_face_consolidation.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/body_faces.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::document {

namespace {

constexpr std::uint64_t kOperandLimit = 32;
constexpr std::uint64_t kRegionOperandLimit = 288;
constexpr std::uint64_t kRegionFaceLimit = 4096;
constexpr std::uint32_t kRegionLimitRevision = 21;

[[noreturn]] void refuseCombination(const std::string& text) { throw std::invalid_argument(text); }

topology::BrepValidationPolicy validationPolicyOf(const DocumentState& state) {
    topology::BrepValidationPolicy policy;
    policy.tolerance = state.properties.tolerance;
    return policy;
}

std::function<bool()> threadCancellation() {
    return [] { return evaluationCancelled(); };
}

// Split cylindrical faces made one; a failure of the pass is the feature's.
std::shared_ptr<const topology::Brep> cylindricalPass(const DocumentState& state,
                                                      std::shared_ptr<const topology::Brep> tool, const char* message,
                                                      topology::CylindricalMergeFlags flags,
                                                      std::vector<topology::EntityMerge>* faceMerges) {
    topology::SolidUnionResult ready;
    ready.brep = std::move(tool);
    ready.code = "canonical_ready";
    ready.message = message;
    topology::SolidUnionResult pass = topology::consolidateCylindricalFaces(std::move(ready), validationPolicyOf(state),
                                                                            topology::SolidUnionLimits{}, {}, flags);
    if (pass.brep == nullptr && !pass.definitive) refuseCombination(pass.code + ": " + pass.message);
    if (faceMerges != nullptr) *faceMerges = pass.faceMerges;
    return pass.brep;
}

bool hasRationalSplineSurface(const topology::Brep& brep) {
    return std::any_of(
        brep.storage.surfaces.begin(), brep.storage.surfaces.end(),
        [](const geometry::AnalyticSurface& s) { return s.kind() == geometry::SurfaceKind::rationalBSpline; });
}

std::optional<geometry::Direction3> lastCylinderAxis(const topology::Brep& brep) {
    std::optional<geometry::Direction3> axis;
    for (const geometry::AnalyticSurface& surface : brep.storage.surfaces)
        if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface.value()))
            axis = cylinder->placement().axis();
    return axis;
}

// The sine of the angle between two unit directions.
double crossLengthOf(const geometry::Direction3& a, const geometry::Direction3& b) {
    return geometry::cross(a.vector(), b.vector()).length();
}

// The legacy revolve joins only planar targets and cylinders on its own axis.
void checkLegacyRevolveTarget(const DocumentState& state, const topology::SolidUnionOperand& target,
                              const std::optional<geometry::Direction3>& toolAxis) {
    const topology::Brep& brep = *target.brep;
    for (const topology::Face* face : topology::bodyFaces(brep, *brep.findBody(target.body))) {
        const geometry::AnalyticSurface* surface = brep.findSurface(face->surface);
        const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface->value());
        if (cylinder == nullptr) {
            if (surface->kind() != geometry::SurfaceKind::planar)
                refuseCombination("revolve_target_unsupported: planar/common-axis cylindrical targets only");
            continue;
        }
        const geometry::Direction3 axis = target.placement.applyToDirection(cylinder->placement().axis());
        if (!toolAxis || crossLengthOf(*toolAxis, axis) > state.properties.tolerance.angular)
            refuseCombination("revolve_target_unsupported: cylindrical targets must share the revolve axis direction");
    }
}

topology::SolidUnionOperand targetOperand(const DocumentState& state, const BodyId& target, std::size_t featureIndex) {
    const BodyOrigin origin = bodyOrigin(state, target, featureIndex);
    if (origin.status == BodyOriginStatus::missing) refuseCombination("Combine target body is missing");
    if (origin.status == BodyOriginStatus::consumed) throwCombineTargetConsumed(state, target);
    if (origin.status != BodyOriginStatus::available) refuseCombination("Combine target must be an earlier solid body");
    const BodyFeature& producer = *asBodyFeature(origin.producer);
    const topology::Body* body = producer.brep->findBody(origin.body->brepBody);
    if (body == nullptr || !body->solid)
        refuseCombination("not_a_solid: a surface body cannot be a Combine or Cut target");
    return {topology::IdentityWords::of(target), producer.brep, origin.body->brepBody,
            producer.placement * origin.body->placement};
}

std::string tooManyOperandsText(std::uint64_t regions, std::uint64_t targets, std::uint64_t limit) {
    const auto n = [](std::uint64_t v) { return std::to_string(v); };
    return "extrusion_regions_invalid: too many separate regions and targets for one Boolean: " + n(regions) +
           " separate regions plus " + n(targets) + (targets == 1 ? " target" : " targets") + " make " +
           n(regions + targets) + " operands, and one Boolean takes at most " + n(limit) +
           "; join the regions or extrude at most " + n(limit - std::min(targets, limit)) +
           " separate regions in each feature";
}

topology::SolidUnionCanonicalization canonicalizationOf(const ProfileCombinationRequest& r) {
    const std::uint32_t v = r.combination;
    topology::SolidUnionCanonicalization c;
    c.mergeCoplanarFaces = true;
    c.mergeCollinearEdges = v >= 4;
    c.mergeCylindricalFaces = v >= 5;
    c.cylindricalOptions = {v >= 6, v >= 7, v >= 8, v >= 9};
    c.revisionInForce = r.native;
    c.revision = r.geometryRevision;
    return c;
}

ConstructionKey constructionKeyOf(const ProfileCombinationRequest& r,
                                  const std::vector<topology::SolidUnionOperand>& operands) {
    ConstructionKey key{*r.profileSketch,
                        *r.parameters,
                        r.state->properties.tolerance,
                        r.feature->id(),
                        r.firstOutputBody,
                        r.feature->header().version(),
                        r.extent,
                        {},
                        {}};
    for (std::size_t i = 1; i < operands.size(); ++i)
        key.operands.push_back(
            {operands[i].identity, operands[i].body, operands[i].brep, operands[i].placement.entries()});
    for (const SketchFeature* sketch : r.furtherSketches) key.furtherSketches.push_back(*sketch);
    return key;
}

// Region mode's extra tool operands become the feature's own body again.
void relabelToolOperands(topology::SolidUnionResult& result, const BodyId& firstOutputBody) {
    const topology::IdentityWords own = topology::IdentityWords::of(firstOutputBody);
    const auto relabel = [&](topology::IdentityWords& words) {
        if (words.namespaceWord == kRegionToolOperandNamespace && words.value >= 1) words = own;
    };
    for (topology::ResultFaceSource& source : result.faceSources) relabel(source.operand);
    for (topology::EntityProvenance& record : result.entityProvenance)
        for (topology::EntitySource& source : record.sources) relabel(source.operand);
    for (topology::EntitySource& source : result.operandSources) relabel(source.operand);
    std::sort(result.operandSources.begin(), result.operandSources.end());
}

std::shared_ptr<const topology::Brep> newBodyResult(const ProfileCombinationRequest& r,
                                                    const ProfileCombinationOutputs& out) {
    const std::uint32_t v = r.combination;
    if (out.edgeMerges != nullptr) out.edgeMerges->clear();
    if (v < 5) {
        if (out.faceMerges != nullptr) out.faceMerges->clear();
        return r.tool;
    }
    const bool sweepAtTwo = r.feature->kind() == FeatureKind::sweep && r.feature->header().evaluatorVersion >= 2;
    return cylindricalPass(*r.state, r.tool, "Extrusion cylindrical topology",
                           {v >= 6, v >= 7, v >= 8, v >= 9, sweepAtTwo}, out.faceMerges);
}

void fillOutputsFromCache(const ConstructionHit& hit, const ProfileCombinationOutputs& out) {
    if (out.faceMerges != nullptr) *out.faceMerges = hit.value.faceMerges;
    if (out.edgeMerges != nullptr) *out.edgeMerges = hit.value.edgeMerges;
    if (out.faceEvidence != nullptr) *out.faceEvidence = hit.value.faceEvidence;
    if (out.booleanResult == nullptr) return;
    topology::SolidUnionResult cached;
    cached.brep = hit.result;
    cached.faceSources = hit.value.faceEvidence;
    cached.code = "cached_boolean";
    cached.message = "Cached certified construction";
    cached.entityProvenance = hit.value.provenance;
    cached.operandSources = hit.value.operandInventory;
    cached.provenanceResolved = true;
    *out.booleanResult = std::move(cached);
}

}  // namespace

std::shared_ptr<const topology::Brep> combineProfileTool(const ProfileCombinationRequest& r,
                                                         const ProfileCombinationOutputs& out) {
    const DocumentState& state = *r.state;
    const FeatureKind kind = r.feature->kind();
    const bool cut = r.parameters->cut;
    // A Cut subtracts every operand after the first from it: with a second
    // target that target would be carved from the first and vanish.
    if (cut && r.targets.size() != 1) refuseCombination("cut_target_required: select exactly one target body");
    if (r.targets.empty()) return newBodyResult(r, out);

    if (kind == FeatureKind::revolve && !r.native && hasRationalSplineSurface(*r.tool))
        refuseCombination(
            "revolve_target_unsupported: general revolution surfaces require qualified native Boolean intersections");
    std::shared_ptr<const topology::Brep> tool = r.tool;
    if (kind == FeatureKind::sweep && r.feature->header().evaluatorVersion >= 3)
        tool = cylindricalPass(state, tool, "Sweep cylindrical topology", {true, true, true, true, true}, nullptr);

    const bool wideRegions = r.regionMode && r.geometryRevision >= kRegionLimitRevision;
    const std::uint64_t limit = wideRegions ? kRegionOperandLimit : kOperandLimit;
    const std::uint64_t toolCount = r.regionMode ? tool->storage.bodies.size() : 1;
    if (toolCount + r.targets.size() > limit)
        refuseCombination(tooManyOperandsText(toolCount, r.targets.size(), limit));

    std::vector<topology::SolidUnionOperand> operands;
    for (std::uint64_t i = 0; i < toolCount; ++i) {
        const topology::IdentityWords identity = i == 0 ? topology::IdentityWords::of(r.firstOutputBody)
                                                        : topology::IdentityWords{kRegionToolOperandNamespace, i};
        operands.push_back({identity, tool, tool->storage.bodies[i].id, geometry::Transform3::identity()});
    }
    const std::optional<geometry::Direction3> toolAxis =
        kind == FeatureKind::revolve && !r.native ? lastCylinderAxis(*tool) : std::nullopt;
    for (const BodyId& target : r.targets) {
        topology::SolidUnionOperand operand = targetOperand(state, target, r.featureIndex);
        if (kind == FeatureKind::revolve && !r.native) checkLegacyRevolveTarget(state, operand, toolAxis);
        operands.push_back(std::move(operand));
    }

    pruneConstructionCache();
    ConstructionKey key = constructionKeyOf(r, operands);
    if (const std::optional<ConstructionHit> hit = findConstruction(key)) {
        fillOutputsFromCache(*hit, out);
        return hit->result;
    }

    if (cut)
        std::rotate(operands.begin(), operands.begin() + std::ptrdiff_t(toolCount),
                    operands.begin() + std::ptrdiff_t(toolCount) + 1);
    const topology::SolidBooleanOperation operation =
        cut ? topology::SolidBooleanOperation::subtract : topology::SolidBooleanOperation::unite;
    const topology::BrepValidationPolicy policy = validationPolicyOf(state);
    topology::SolidUnionLimits limits;
    limits.maxOperands = limit;
    if (wideRegions) limits.maxFaces = kRegionFaceLimit;
    const topology::SolidUnionCanonicalization canonicalization = canonicalizationOf(r);
    const std::uint64_t idNamespace = r.feature->id().value();
    topology::SolidUnionResult result = topology::evaluateSolidBoolean(operation, operands, idNamespace, policy, limits,
                                                                       threadCancellation(), canonicalization);
    if (result.brep == nullptr && !result.definitive) {
        const std::string text = booleanFailureText(state, result, r.featureIndex);
        if (result.code != "union_cancelled")
            (void)topology::recordBooleanReproduction(operation, operands, idNamespace, policy, limits,
                                                      canonicalization, result, text);
        refuseCombination(text);
    }
    const bool joinEdges =
        kind == FeatureKind::revolve ? r.feature->header().evaluatorVersion >= 20 : r.combination >= 11;
    if (result.brep != nullptr && joinEdges) {
        result = topology::consolidateCollinearEdges(std::move(result), policy, topology::SolidUnionLimits{},
                                                     threadCancellation());
        if (result.brep == nullptr && !result.definitive)
            refuseCombination(booleanFailureText(state, result, r.featureIndex));
    }
    if (toolCount >= 2) relabelToolOperands(result, r.firstOutputBody);
    if (result.brep == nullptr || result.definitive || result.brep->storage.bodies.size() != 1)
        refuseCombination("Extrusion requires one nonempty connected solid");
    if (cut) {
        const topology::IdentityWords own = topology::IdentityWords::of(r.firstOutputBody);
        const bool toolLeftFaces =
            std::any_of(result.faceSources.begin(), result.faceSources.end(),
                        [&](const topology::ResultFaceSource& source) { return source.operand == own; });
        if (result.code == "boolean_unchanged" || !toolLeftFaces)
            refuseCombination("cut_no_material_removed: profile does not intersect target material");
    }

    if (out.faceEvidence != nullptr) *out.faceEvidence = result.faceSources;
    if (out.booleanResult != nullptr) *out.booleanResult = result;
    if (out.faceMerges != nullptr) *out.faceMerges = result.faceMerges;
    if (out.edgeMerges != nullptr) *out.edgeMerges = result.edgeMerges;
    addConstruction(std::move(key), {result.brep, result.faceMerges, result.edgeMerges, result.faceSources,
                                     result.entityProvenance, result.operandSources});
    return result.brep;
}

}  // namespace morvi::document
