#include "topology/boolean/freeform/freeform_failure_result.h"

#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/union_status_codes.h"

namespace morvi::topology::freeform_detail {

SolidUnionResult failedFreeformEvaluation(const Engine* engine, const std::exception& error) {
    SolidUnionResult result = failedSolidUnion("union_freeform_invalid", error.what());
    const auto* failure = dynamic_cast<const Failure*>(&error);
    if (engine != nullptr && failure != nullptr) {
        result.code = failure->code;
        result.failureFaces = failure->subjects;
        result.detail = failure->detail;
    }
    if (engine != nullptr && engine->cancelled.load()) result.code = unionCancelledCode;
    if (engine != nullptr && engine->budgetExceeded.load()) result.code = unionBudgetCode;
    return result;
}

}  // namespace morvi::topology::freeform_detail
