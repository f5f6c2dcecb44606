#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "step/ap242/ap242_diagnostic.h"
#include "step/ap242/ap242_import_profile.h"
#include "step/ap242/ap242_semantic_model.h"
#include "topology/validation/brep_validation_report.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::application {

// What an import built: the model it was resolved with, the profile it falls
// into, the B-rep and the report of its final validation.
struct Ap242ImportedModel {
    Ap242SemanticModel semantic;
    Ap242ImportProfile profile;
    std::shared_ptr<const topology::Brep> brep;
    topology::BrepValidationReport validation;
};

// The model exactly when the import succeeded; otherwise the reasons. The
// validation report is present after a success and after a candidate failed
// its complete validation.
struct Ap242ImportResult {
    std::optional<Ap242ImportedModel> model;
    std::vector<Ap242Diagnostic> diagnostics;
    std::optional<topology::BrepValidationReport> validation;
};

}  // namespace morvi::application
