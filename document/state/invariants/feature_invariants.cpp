// The per-feature stage of the invariant gate for records that carry or
// change bodies and for secondary coordinate systems; extrusion payloads and
// sketches have stages of their own.

#include <cmath>

#include "document/features/feature_record.h"
#include "document/state/document_state.h"
#include "document/state/invariants/invariant_context.h"
#include "document/state/state_services.h"
#include "document/text/scalar_text.h"
#include "topology/brep/brep.h"

namespace morvi::document::invariants {

namespace {

constexpr std::int32_t linkedBodiesFormat = 2;
constexpr std::int32_t stepImportFormat = 0;

std::uint64_t documentNamespaceOf(const InvariantContext& context) { return context.state.documentId.namespaceWord(); }

bool publishesBodiesOfKind(FeatureKind kind) noexcept {
    switch (kind) {
        case FeatureKind::importedBrep:
        case FeatureKind::extrude:
        case FeatureKind::revolve:
        case FeatureKind::bodyBoolean:
        case FeatureKind::chamfer:
        case FeatureKind::fillet:
        case FeatureKind::sweep:
        case FeatureKind::loft:
        case FeatureKind::surfaceExtrude:
        case FeatureKind::surfaceRevolve:
        case FeatureKind::surfaceSweep:
        case FeatureKind::surfaceLoft:
        case FeatureKind::fill:
        case FeatureKind::hole:
        case FeatureKind::rib:
        case FeatureKind::splitLine:
        case FeatureKind::emboss:
        case FeatureKind::sheetMetalBase:
        case FeatureKind::partComponent:
        case FeatureKind::assemblyComponent:
            return true;
        default:
            return isBodyInstanceKind(kind);
    }
}

void checkSourcesOwned(const InvariantContext& context, const std::vector<BodyId>& sources) {
    for (const BodyId& source : sources) {
        if (source.namespaceWord() != documentNamespaceOf(context))
            failInvariant("Body operation source belongs to another document");
    }
}

void checkBodyBoolean(const InvariantContext& context, const BodyBooleanFeature& feature) {
    if (feature.header.kind != FeatureKind::bodyBoolean || feature.bodies.size() != 1)
        failInvariant("Invalid body Boolean definition");
    const BodyBooleanParameters canonical =
        requireService(context.services.canonicalBooleanParameters, "Body Boolean parameters")(feature.parameters);
    if (!(canonical == feature.parameters)) failInvariant("Invalid body Boolean definition");
    for (const BodyId& input : feature.parameters.sortedInputs()) {
        if (input.namespaceWord() != documentNamespaceOf(context))
            failInvariant("Body Boolean input belongs to another document");
    }
}

void checkBodyInstance(const InvariantContext& context, const BodyInstanceFeature& feature) {
    if (!isBodyInstanceKind(feature.header.kind)) failInvariant("Invalid body operation definition");
    requireService(context.services.checkBodyOperationParameters, "Body operation check")(feature.header.kind,
                                                                                          feature.parameters);
    checkSourcesOwned(context, feature.parameters.sources);
}

void checkDeleteBodies(const InvariantContext& context, const DeleteBodiesFeature& feature) {
    if (feature.header.kind != FeatureKind::deleteBodies || !feature.header.id.isValid() || feature.header.name.empty())
        failInvariant("Invalid Delete Body definition");
    requireService(context.services.checkBodyOperationParameters, "Body operation check")(FeatureKind::deleteBodies,
                                                                                          feature.parameters);
}

void checkSaveBodies(const InvariantContext& context, const SaveBodiesFeature& feature) {
    if (feature.header.kind != FeatureKind::saveBodies || !feature.header.id.isValid() || feature.header.name.empty() ||
        !feature.targetDocument.isValid() || feature.targetDocument.namespaceWord() == documentNamespaceOf(context) ||
        feature.target.empty())
        failInvariant("Invalid Save Bodies definition");
    requireService(context.services.checkBodyOperationParameters, "Body operation check")(FeatureKind::saveBodies,
                                                                                          feature.parameters);
    checkSourcesOwned(context, feature.parameters.sources);
}

void checkBodyCarrying(const InvariantContext& context, const FeatureRecord& record, const BodyFeature& base) {
    const FeatureKind kind = base.header.kind;
    const bool linked = base.linkedBodies.has_value();
    if (linked != (base.sourceFormat == linkedBodiesFormat)) failInvariant("Invalid Linked bodies definition");
    if (linked) {
        const DocumentId& source = base.linkedBodies->sourceDocument;
        if ((kind != FeatureKind::importedBrep && !isComponentKind(kind)) || !source.isValid() ||
            source.namespaceWord() == documentNamespaceOf(context))
            failInvariant("Invalid Linked bodies definition");
    }
    const bool component = isComponentKind(kind);
    if (base.componentSource.has_value() != component ||
        (component && (!linked || record.as<ImportedBrepFeature>() == nullptr)))
        failInvariant("component_invalid: a part or assembly feature needs its source");
    if (linked && base.brep) {
        for (const LinkedBodyKey& key : base.linkedBodies->bodyKeys) {
            if (base.brep->findBody(key.body) == nullptr) failInvariant("Linked bodies key names no body");
        }
    }
}

bool publishesBody(const InvariantContext& context, const BodyId& body, const FeatureId& producer) {
    const auto found = context.bodyProducers.find(body);
    return found != context.bodyProducers.end() && found->second == producer;
}

void checkPublishedBodies(const InvariantContext& context, const BodyFeature* base) {
    if (base == nullptr) failInvariant("Imported feature boundary is invalid");
    const FeatureHeader& header = base->header;
    const bool component = isComponentKind(header.kind);
    if (!publishesBodiesOfKind(header.kind) || !header.id.isValid() || header.name.empty() ||
        (base->bodies.empty() && !component) || (component && !base->brep && !base->bodies.empty()))
        failInvariant("Imported feature boundary is invalid");
    if (base->sourceFormat == stepImportFormat && !base->brep)
        failInvariant("STEP imported feature requires a validated B-rep publication");
    if (base->brep && base->brep->storage.bodies.size() != base->bodies.size())
        failInvariant("Imported feature and B-rep body counts diverged");
    base->checkSource();
    for (const BodyId& body : base->bodies) {
        if (!body.isValid() || !publishesBody(context, body, header.id))
            failInvariant("Imported feature body association is invalid");
    }
}

void checkSecondaryCoordinate(InvariantContext& context, const SecondaryCoordinateFeature& feature) {
    const FeatureHeader& header = feature.header;
    if (header.kind != FeatureKind::coordinateSystem || !header.id.isValid() ||
        !scalarLengthWithin(header.name, 1, 240) || feature.firstEnd > 1 || feature.secondEnd > 1)
        failInvariant("Invalid secondary coordinate feature");
    if (feature.fixed && header.parameterSchema < 2)
        failInvariant("Fixed coordinate requires its versioned definition");
    const bool faceMode = feature.faceSupport.has_value();
    if (faceMode != (header.parameterSchema >= 3)) failInvariant("Invalid secondary coordinate system from a face");
    if (faceMode) {
        if (feature.fixed || !feature.faceSupport->isValid() || !std::isfinite(feature.offset) ||
            std::fabs(feature.offset) > 1'000'000.0 || !(feature.firstAxis == feature.secondAxis) ||
            feature.secondEnd != 0)
            failInvariant("Invalid secondary coordinate system from a face");
    } else if (feature.offset != 0.0) {
        failInvariant("Invalid secondary coordinate system from a face");
    }
    for (const EntityId& datum : feature.datums) {
        if (!datum.isValid() || !context.datumPool.insert(datum).second)
            failInvariant("Secondary datum identity is invalid or duplicated");
    }
}

}  // namespace

void checkFeatureInvariants(InvariantContext& context, const FeatureRecord& record) {
    if (const auto* imported = record.as<ImportedBrepFeature>()) {
        checkBodyCarrying(context, record, *imported);
        checkPublishedBodies(context, imported);
    } else if (const auto* sketch = record.as<SketchFeature>()) {
        checkSketchInvariants(context, *sketch);
    } else if (const auto* extrusion = record.as<ExtrusionFeature>()) {
        checkBodyCarrying(context, record, *extrusion);
        checkExtrusionPayload(context, *extrusion);
        checkPublishedBodies(context, extrusion);
    } else if (const auto* system = record.as<SecondaryCoordinateFeature>()) {
        checkSecondaryCoordinate(context, *system);
    } else if (const auto* boolean = record.as<BodyBooleanFeature>()) {
        checkBodyBoolean(context, *boolean);
        checkBodyCarrying(context, record, *boolean);
        checkPublishedBodies(context, boolean);
    } else if (const auto* finish = record.as<EdgeFinishFeature>()) {
        requireService(context.services.validateEdgeFinish, "Edge finish check")(*finish);
        checkBodyCarrying(context, record, *finish);
        checkPublishedBodies(context, finish);
    } else if (const auto* instance = record.as<BodyInstanceFeature>()) {
        checkBodyInstance(context, *instance);
        checkBodyCarrying(context, record, *instance);
        checkPublishedBodies(context, instance);
    } else if (const auto* removal = record.as<DeleteBodiesFeature>()) {
        checkDeleteBodies(context, *removal);
    } else if (const auto* save = record.as<SaveBodiesFeature>()) {
        checkSaveBodies(context, *save);
    } else if (record.as<OriginFeature>() != nullptr) {
        // An origin record after the first position carries no bodies.
        checkPublishedBodies(context, nullptr);
    } else {
        (void)record.header();  // drawing records were checked with the drawing; a valueless one throws
    }
}

}  // namespace morvi::document::invariants
