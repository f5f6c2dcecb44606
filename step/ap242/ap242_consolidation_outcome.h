#pragma once

// What the import keeps after its cylindrical consolidation.

#include <memory>
#include <optional>
#include <string>

#include "topology/validation/brep_validation_report.h"

namespace morvi::topology {
class Brep;
struct SolidUnionResult;
struct BrepValidationPolicy;
}  // namespace morvi::topology

namespace morvi::application {

struct Ap242ConsolidationOutcome {
    std::shared_ptr<const topology::Brep> brep;
    topology::BrepValidationReport report;
    // Set when the import ends: the consolidation's own message.
    std::optional<std::string> failure;
};

// A consolidated body that validates replaces the validated one; a pass that
// failed, ran out of budget, settled without a body or gave an invalid body
// leaves the validated one standing; a cancelled pass, or any other failure,
// ends the import.
[[nodiscard]] Ap242ConsolidationOutcome settleConsolidation(std::shared_ptr<const topology::Brep> validated,
                                                            topology::BrepValidationReport report,
                                                            const topology::SolidUnionResult& consolidated,
                                                            const topology::BrepValidationPolicy& policy);

}  // namespace morvi::application
