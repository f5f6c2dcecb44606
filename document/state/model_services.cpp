#include "document/state/model_services.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "document/features/feature_predicates.h"
#include "document/features/feature_record.h"
#include "document/materials/material.h"
#include "document/state/body_origin.h"
#include "document/state/document_state.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::document {

bool consumesBody(const DocumentState& state, const BodyId& body) {
    for (const FeatureRecord& record : state.features) {
        if (!state.isFeatureActive(record.id())) continue;
        std::vector<BodyId> inputs;
        try {
            inputs = featureInputBodies(&record);
        } catch (const std::exception&) {
            continue;  // a Boolean whose inputs cannot be read consumes nothing
        }
        if (std::find(inputs.begin(), inputs.end(), body) != inputs.end()) return true;
    }
    return false;
}

const Material& materialOfBody(const DocumentState& state, const BodyId& body) {
    const BrepBodyRecord* record = findBodyRecord(state, body);
    if (record == nullptr) return noMaterial();
    const BodyFeature* holder = asBodyFeature(state.findFeature(record->producer));
    if (holder == nullptr || holder->brep == nullptr) return noMaterial();
    const topology::Body* brepBody = holder->brep->findBody(record->brepBody);
    if (brepBody == nullptr || !brepBody->solid) return noMaterial();
    const auto assignment = state.bodyMaterials.find(body);
    if (assignment == state.bodyMaterials.end()) return noMaterial();
    const auto material = state.materials.find(assignment->second);
    if (material == state.materials.end()) return noMaterial();
    return material->second;
}

}  // namespace morvi::document
