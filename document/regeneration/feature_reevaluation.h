#pragma once

// Whether a feature's last evaluation leaves it to be evaluated again.

#include "document/records/document_ids.h"

namespace morvi::document {

class DocumentState;
class FeatureRecord;
struct FeatureEvaluationRecord;

// False without an evaluation record. True when the first status is above 1
// and not 7 (unless the feature is an unconfirmed sketch standing on its
// fallback plane); otherwise false when the second status is at most 1 or is
// 7; otherwise true unless the record has outputs, no diagnostics and the
// second status 6 (success).
[[nodiscard]] bool needsReevaluation(const DocumentState& state, const FeatureId& feature);
[[nodiscard]] bool needsReevaluation(const FeatureEvaluationRecord& record, const FeatureRecord* feature);

}  // namespace morvi::document
