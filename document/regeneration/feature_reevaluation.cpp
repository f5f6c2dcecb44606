#include "document/regeneration/feature_reevaluation.h"

#include "document/regeneration/feature_evaluation_record.h"
#include "document/state/document_state.h"

namespace morvi::document {

namespace {

bool isUnconfirmedSketchOnFallback(const FeatureRecord* feature) {
    const auto* sketch = feature != nullptr ? feature->as<SketchFeature>() : nullptr;
    return sketch != nullptr && sketch->unconfirmed && sketch->fallbackPlane.has_value();
}

}  // namespace

bool needsReevaluation(const FeatureEvaluationRecord& record, const FeatureRecord* feature) {
    if (record.firstStatus > 1 && record.firstStatus != 7 && !isUnconfirmedSketchOnFallback(feature)) return true;
    if (record.secondStatus <= 1 || record.secondStatus == 7) return false;
    return !(!record.outputs.empty() && record.diagnostics.empty() && record.secondStatus == 6);
}

bool needsReevaluation(const DocumentState& state, const FeatureId& feature) {
    const auto found = state.evaluationRecords.find(feature);
    if (found == state.evaluationRecords.end()) return false;
    return needsReevaluation(found->second, state.findFeature(feature));
}

}  // namespace morvi::document
