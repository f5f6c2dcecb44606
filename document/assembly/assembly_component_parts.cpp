#include "document/assembly/assembly_component_parts.h"

#include <utility>

#include "document/features/feature_kind.h"
#include "document/features/feature_record.h"
#include "document/state/document_state.h"

namespace morvi::document {

std::vector<AssemblyComponentPart> assemblyComponentParts(const DocumentState& state) {
    std::vector<AssemblyComponentPart> parts;
    for (const FeatureRecord& record : state.features) {
        const auto* component = record.as<ImportedBrepFeature>();
        if (component == nullptr || !component->componentSource || !component->componentSource->articulated) continue;
        AssemblyComponentPart part;
        part.id = component->header.id;
        part.subAssembly = component->header.kind == FeatureKind::assemblyComponent;
        part.name = component->header.name;
        part.placement = component->placement;
        if (!component->componentSource->documents.empty())
            part.sourceDocument = component->componentSource->documents.front();
        part.bodies = component->bodies;
        parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace morvi::document
