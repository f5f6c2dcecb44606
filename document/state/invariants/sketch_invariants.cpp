// The sketch stage of the invariant gate. Identities, boundaries, provenance
// and patterns are checked for every sketch; the costly checks (entity
// geometry, relation rules, joined endpoints, dimensions, special curves)
// only for a sketch the last reconcile refreshed or that is suppressed, and
// the frame and the solution only for a refreshed one.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "document/features/feature_predicates.h"
#include "document/refresh/fixed_constraint_anchors.h"
#include "document/sketch/joined_endpoints.h"
#include "document/sketch/relation_member_rules.h"
#include "document/sketch/sketch_entity_checks.h"
#include "document/sketch/sketch_feature.h"
#include "document/state/document_state.h"
#include "document/state/invariants/invariant_context.h"
#include "document/state/state_services.h"
#include "document/text/scalar_text.h"

namespace morvi::document::invariants {

namespace {

using Kind = SketchConstraintKind;

constexpr double sketchCheckTolerance = 1e-9;

struct SketchScope {
    bool refreshed = false;      // the last reconcile refreshed it
    bool fullyVerified = false;  // refreshed or suppressed
};

SketchScope scopeOf(const DocumentState& state, const FeatureId& sketch) {
    SketchScope scope;
    scope.refreshed = std::find(state.refreshedFeatures.begin(), state.refreshedFeatures.end(), sketch) !=
                      state.refreshedFeatures.end();
    scope.fullyVerified = scope.refreshed || state.retainedSuppressions.contains(sketch);
    return scope;
}

void checkBoundary(InvariantContext& context, const SketchFeature& sketch) {
    const FeatureHeader& header = sketch.header;
    const bool kindFits =
        sketch.sketchKind == SketchKind::planar ||
        (sketch.sketchKind == SketchKind::spatial && std::holds_alternative<CoordinateSystemSupport>(sketch.support));
    if (header.kind != FeatureKind::sketch || !header.id.isValid() || !scalarLengthWithin(header.name, 1, 240) ||
        !sketch.identifiers.isValid() || !kindFits || !context.sketchIdentifiers.insert(sketch.identifiers).second)
        failInvariant("2D sketch feature boundary is invalid");
}

double alongAxis(const geometry::Point3& point, const geometry::AxisPlacement3& plane) {
    return geometry::dot(point - plane.origin(), plane.axis().vector());
}

double directionGap(const geometry::Direction3& a, const geometry::Direction3& b) {
    return (a.vector() - b.vector()).length();
}

void checkFallbackAndView(const InvariantContext& context, const SketchFeature& sketch) {
    const geometry::GeometryTolerance& tolerance = context.state.properties.tolerance;
    const bool planar = sketch.sketchKind == SketchKind::planar;
    if ((sketch.fallbackPlane || sketch.unconfirmed) && (!planar || sketch.header.parameterSchema < 17))
        failInvariant("Invalid sketch fallback version or kind");
    if (sketch.view && (!planar || sketch.view->code > 3)) failInvariant("Invalid sketch view");
    if (sketch.unconfirmed && !sketch.fallbackPlane) failInvariant("Unconfirmed sketch must retain its fallback");
    if (!sketch.fallbackPlane) return;
    const geometry::AxisPlacement3& fallback = *sketch.fallbackPlane;
    if (!(std::fabs(alongAxis(sketch.frame.origin(), fallback)) <= tolerance.linear) ||
        !(directionGap(sketch.frame.axis(), fallback.axis()) <= tolerance.angular) ||
        !(directionGap(sketch.frame.xDirection(), fallback.xDirection()) <= tolerance.angular))
        failInvariant("Fallback must retain the sketch plane and orientation");
}

void checkFrameAgainstSupport(const InvariantContext& context, const SketchFeature& sketch) {
    const DocumentState& state = context.state;
    SketchSupport support = sketch.support;
    // A sketch re-matched onto another face stands on the face its
    // references resolve to now, not on the one it was authored on.
    const auto resolution = state.resolutionRecords.find(sketch.header.id);
    if (resolution != state.resolutionRecords.end() && resolution->second.marker == 1 &&
        resolution->second.resolvedFace.isValid())
        support = FaceSupport{resolution->second.resolvedFace};
    const geometry::AxisPlacement3 placement =
        sketch.unconfirmed
            ? *sketch.fallbackPlane
            : requireService(context.services.sketchSupportPlacement, "Sketch support placement")(state, support);
    const bool onPlane = sketch.unconfirmed || (sketch.sketchKind == SketchKind::planar && support.index() != 0);
    const geometry::AxisPlacement3& frame = sketch.frame;
    const bool matches = onPlane
                             ? std::fabs(alongAxis(frame.origin(), placement)) <= state.properties.tolerance.linear &&
                                   directionGap(frame.axis(), placement.axis()) <= state.properties.tolerance.angular
                             : frame == placement;
    if (!matches) failInvariant("2D sketch frame does not match its support");
}

void checkEntities(InvariantContext& context, const SketchFeature& sketch, bool fullyVerified) {
    for (const SketchEntity& entity : sketch.entities) {
        const SketchEntityId id = sketchEntityId(entity);
        if (!id.isValid() || !context.sketchEntities.insert(id).second)
            failInvariant("Sketch entity identity is invalid or duplicated");
        if (fullyVerified) validateSketchEntity(entity, sketchCheckTolerance);
    }
}

bool isSnapTargetKind(std::uint8_t kind) noexcept { return (kind >= 1 && kind <= 4) || (kind >= 9 && kind <= 12); }

void checkSnapRelation(const SketchFeature& sketch, const SketchConstraint& relation) {
    const SketchSnapTarget& snap = *relation.snap;
    if (!sketch.isSpatial() || relation.kind != Kind::coincident || relation.members.size() != 1 ||
        !sketchContainsReference(sketch, relation.members.front()) || !snap.entity.isValid() ||
        !std::isfinite(snap.value) || !isSnapTargetKind(snap.kind))
        failInvariant("invalid_spatial_snap_constraint");
}

bool isAcceptedExternalKind(std::uint8_t kind) noexcept {
    return isExternalMemberKind(kind) || (kind >= 1 && kind <= 4) || kind == 13 || kind == 16;
}

void checkFixedAnchors(const SketchFeature& sketch, const SketchConstraint& relation) {
    std::vector<double> residuals;
    fixedConstraintAnchors(sketch, relation, 1.0, residuals);
    for (const double residual : residuals) {
        if (!std::isfinite(residual)) failInvariant("Invalid fixed anchor");
    }
}

void checkRelation(const SketchFeature& sketch, const SketchConstraint& relation) {
    if (relation.snap) {
        checkSnapRelation(sketch, relation);
        return;
    }
    const std::uint16_t schema = sketch.header.parameterSchema;
    const Kind kind = relation.kind;
    const auto& members = relation.members;
    const bool external =
        std::any_of(members.begin(), members.end(), [](const auto& m) { return m.external.has_value(); });
    if ((external || kind == Kind::collinear) && schema < 19)
        failInvariant("External constraint members and collinear need sketch schema 19");
    const bool needs21 = relationNeedsSchema21(static_cast<std::uint8_t>(kind), members.size()) ||
                         (kind == Kind::collinear && sketch.isSpatial());
    if (needs21 && schema < 21) failInvariant("The relation needs sketch schema 21");
    const bool lineRelation =
        kind == Kind::normal || kind == Kind::parallel || kind == Kind::horizontal || kind == Kind::vertical;
    if (lineRelation && schema < 25 &&
        std::any_of(members.begin(), members.end(), [&](const auto& m) { return standsForEllipseAxis(sketch, m); }))
        failInvariant("An ellipse axis relation needs sketch schema 25");
    if (relation.surface.has_value() != (kind == Kind::onSurface))
        failInvariant("Only an On surface relation stores a surface");
    for (const SketchSelectionReference& member : members) {
        if (member.external && !isAcceptedExternalKind(member.external->kind))
            failInvariant("Invalid external constraint member");
    }
    if (!relationGeometrySupported(sketch, kind, members)) failInvariant("Invalid geometric constraint members");
    if (kind == Kind::fixed) {
        if (schema < 18) failInvariant("Fixed constraint requires its versioned anchor payload");
        checkFixedAnchors(sketch, relation);
    } else if (!relation.anchors.empty()) {
        failInvariant("Unexpected fixed anchors");
    }
}

void checkCoincidence(const SketchFeature& sketch, const SketchCoincidence& coincidence) {
    const SketchCoincidenceTarget& target = coincidence.target;
    if (!coincidence.subject.entity.isValid() || !target.entity.isValid() || !std::isfinite(target.parameter) ||
        !std::isfinite(coincidence.junctionU) || !std::isfinite(coincidence.junctionV))
        failInvariant("Sketch coincidence constraint is invalid");
    if (coincidence.subject.end != 1 && coincidence.subject.end != 2)
        failInvariant("Sketch constraint endpoint is invalid");
    if (sketch.findEntity(coincidence.subject.entity) == nullptr) failInvariant("Sketch constraint subject is missing");
    if (target.kind < 1 || target.kind > 12 || (target.kind >= 9 && sketch.header.parameterSchema < 16))
        failInvariant("Sketch constraint target kind is invalid");
    if (coincidence.authorship == 2) return;
    if (coincidence.authorship != 1) failInvariant("Sketch coincidence authorship is invalid");
    const std::optional<SketchEndpointReference> targetEnd = endpointReferenceOf(target);
    const auto subjectAt = sketchEndpointPosition(sketch, coincidence.subject);
    const auto targetAt = targetEnd ? sketchEndpointPosition(sketch, *targetEnd) : std::nullopt;
    if (!subjectAt || !targetAt || !(*subjectAt == *targetAt) || subjectAt->u != coincidence.junctionU ||
        subjectAt->v != coincidence.junctionV)
        failInvariant("Automatic chain junction group is inconsistent");
}

void checkConstraints(InvariantContext& context, const SketchFeature& sketch, bool fullyVerified) {
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        const SketchConstraintId id = sketchConstraintId(entry);
        if (!id.isValid() || !context.sketchConstraints.insert(id).second)
            failInvariant("Sketch constraint identity is invalid or duplicated");
        if (!fullyVerified) continue;
        if (const auto* relation = std::get_if<SketchConstraint>(&entry)) {
            checkRelation(sketch, *relation);
        } else {
            checkCoincidence(sketch, std::get<SketchCoincidence>(entry));
        }
    }
}

void checkOperations(const SketchFeature& sketch) {
    std::set<EntityId> seen;
    for (const SketchOperation& operation : sketch.operations) {
        if (!operation.id.isValid() || operation.id.namespaceWord() != sketch.identifiers.namespaceWord() ||
            !seen.insert(operation.id).second || !scalarLengthWithin(operation.kind, 1, 64) ||
            operation.outputs.empty() || operation.arguments.size() > 1024)
            failInvariant("Invalid sketch operation provenance");
        for (const double argument : operation.arguments) {
            if (!std::isfinite(argument)) failInvariant("Non-finite sketch operation argument");
        }
        std::set<SketchEntityId> outputs;
        for (const SketchEntityId& output : operation.outputs) {
            if (sketch.findEntity(output) == nullptr || !outputs.insert(output).second)
                failInvariant("Broken operation output");
        }
    }
}

bool finitePlacement(const SketchPattern& pattern) {
    return std::all_of(pattern.placement.begin(), pattern.placement.end(), [](double v) { return std::isfinite(v); }) &&
           std::isfinite(pattern.angle);
}

void checkPattern(const SketchFeature& sketch, const SketchPattern& pattern, std::set<EntityId>& seen) {
    const std::size_t sources = pattern.sources.size();
    const std::size_t instances = pattern.instances.size();
    const double turn = 2.0 * std::numbers::pi + 1e-12;
    bool valid = pattern.id.isValid() && seen.insert(pattern.id).second && sources >= 1 && instances >= 1 &&
                 instances % sources == 0 && instances <= 1023 * sources && finitePlacement(pattern);
    if (valid && pattern.circular) valid = std::fabs(pattern.angle) > 1e-12 && std::fabs(pattern.angle) <= turn;
    if (valid && !pattern.circular) valid = std::hypot(pattern.placement[0], pattern.placement[1]) != 0.0;
    if (!valid) failInvariant("Invalid sketch pattern relation");

    std::set<SketchEntityId> members;
    for (const SketchEntityId& source : pattern.sources) {
        if (sketch.findEntity(source) == nullptr || !members.insert(source).second)
            failInvariant("Invalid sketch pattern source");
    }
    for (std::size_t i = 0; i < instances; ++i) {
        const SketchEntityId& instance = pattern.instances[i];
        if (!instance.isValid()) continue;
        const SketchEntity* entity = sketch.findEntity(instance);
        const SketchEntity* source = sketch.findEntity(pattern.sources[i % sources]);
        if (entity == nullptr || entity->index() != source->index() || !members.insert(instance).second)
            failInvariant("Invalid sketch pattern instance");
    }
}

void checkPatterns(const SketchFeature& sketch) {
    if (sketch.patterns.empty()) return;
    if (sketch.isSpatial() || sketch.header.parameterSchema < 20)
        failInvariant("Pattern relations need 2D sketch schema 20");
    std::set<EntityId> seen;
    for (const SketchConstraintEntry& entry : sketch.constraints)
        seen.insert(retagged<EntityIdTag>(sketchConstraintId(entry)));
    for (const SketchPattern& pattern : sketch.patterns) checkPattern(sketch, pattern, seen);
}

}  // namespace

void checkSketchInvariants(InvariantContext& context, const SketchFeature& sketch) {
    const StateServices& services = context.services;
    const SketchScope scope = scopeOf(context.state, sketch.header.id);

    checkBoundary(context, sketch);
    checkFallbackAndView(context, sketch);
    if (scope.fullyVerified)
        requireService(services.validateSpatialPlacements, "Spatial placement check")(sketch, sketchCheckTolerance);
    if (scope.refreshed) checkFrameAgainstSupport(context, sketch);
    checkEntities(context, sketch, scope.fullyVerified);
    checkConstraints(context, sketch, scope.fullyVerified);
    if (scope.fullyVerified) {
        validateJoinedEndpoints(sketch);
        requireService(services.validateSketchDimensions, "Sketch dimension check")(sketch, sketchCheckTolerance);
        requireService(services.validateSketchSpecialCurves, "Special curve check")(sketch);
    }
    for (const SketchDimension& dimension : sketch.dimensions) {
        if (!std::isfinite(dimension.labelX) || !std::isfinite(dimension.labelY))
            failInvariant("Invalid dimension presentation position");
    }
    checkOperations(sketch);
    checkPatterns(sketch);
    if (scope.refreshed && !requireService(services.sketchConstraintsSatisfied, "Sketch solution check")(sketch))
        failInvariant("Unsatisfied sketch constraints");
}

}  // namespace morvi::document::invariants
