#include "step/ap242/ap242_consolidation_outcome.h"

#include <utility>

#include "topology/boolean/solid_union_result.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::application {

Ap242ConsolidationOutcome settleConsolidation(std::shared_ptr<const topology::Brep> validated,
                                              topology::BrepValidationReport report,
                                              const topology::SolidUnionResult& consolidated,
                                              const topology::BrepValidationPolicy& policy) {
    Ap242ConsolidationOutcome outcome{std::move(validated), std::move(report), std::nullopt};
    if (consolidated.brep) {
        // A consolidation that breaks the body is not taken.
        topology::BrepValidationReport second = topology::validateBrep(*consolidated.brep, policy);
        if (second.valid) {
            outcome.brep = consolidated.brep;
            outcome.report = std::move(second);
        }
        return outcome;
    }
    const bool gaveUp = consolidated.code == "union_cylindrical_consolidation" || consolidated.code == "union_budget" ||
                        consolidated.definitive;
    if (consolidated.code == "union_cancelled" || !gaveUp) outcome.failure = consolidated.message;
    return outcome;
}

}  // namespace morvi::application
