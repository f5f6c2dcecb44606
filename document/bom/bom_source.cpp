#include "document/bom/bom_source.h"

#include "document/state/document_kind.h"
#include "document/state/document_state.h"

namespace morvi::document {

namespace {

constexpr std::uint32_t partKind = 48;
constexpr std::uint32_t assemblyKind = 49;

}  // namespace

std::shared_ptr<BomSource> makeBomSource(const DocumentState& state) {
    auto source = std::make_shared<BomSource>();
    source->document = state.documentId;
    source->kind = documentKind(state) == DocumentKind::assembly ? assemblyKind : partKind;
    source->properties = state.partProperties;
    if (source->kind != assemblyKind) return source;
    for (const FeatureRecord& record : state.features) {
        const auto* component = record.as<ImportedBrepFeature>();
        if (component == nullptr || !isComponentKind(component->header.kind) || !component->componentSource ||
            !component->linkedBodies || !component->linkedBodies->sourceDocument.isValid())
            continue;
        const ComponentSource& origin = *component->componentSource;
        BomComponent entry;
        entry.feature = component->header.id;
        entry.name = component->header.name;
        entry.sourceDocument = component->linkedBodies->sourceDocument;
        entry.sourceName = origin.sourceName;
        entry.kind = kindNumber(component->header.kind);
        const auto suppression = state.retainedSuppressions.find(entry.feature);
        entry.suppressed =
            suppression != state.retainedSuppressions.end() && suppression->second.kind == SuppressionKind::user;
        entry.source = origin.billOfMaterials;
        if (!entry.source) entry.code = origin.sourceCode.empty() ? "component_source_not_found" : origin.sourceCode;
        source->components.push_back(std::move(entry));
    }
    return source;
}

}  // namespace morvi::document
