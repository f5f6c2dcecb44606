#include "step/ap242/ap242_export_verification.h"

#include <vector>

#include "step/ap242/ap242_diagnostic.h"
#include "step/ap242/ap242_import.h"
#include "step/ap242/ap242_import_result.h"
#include "step/part21/part21_graph.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::application {

namespace {

std::optional<std::string> firstVerificationError(const std::vector<Ap242Diagnostic>& diagnostics) {
    for (const auto& diagnostic : diagnostics)
        if (diagnostic.severity == 1) return diagnostic.message;
    return std::nullopt;
}

}  // namespace

topology::BrepLimits ap242VerificationLimits() noexcept {
    // The import's own limits for whole bodies; they list control points
    // before knots, so they are named, never filled by position.
    return topology::wholeBodyBrepLimits();
}

std::optional<std::string> verifyAp242ExportGraph(const step::Part21Graph& graph,
                                                  const topology::BrepValidationPolicy& policy) {
    const Ap242ImportResult imported =
        importAp242Model(graph, ap242VerificationNamespace, policy, ap242VerificationLimits(), {});
    const bool hasBody = imported.model && imported.model->brep && !imported.model->brep->storage.bodies.empty();
    const std::optional<std::string> error = firstVerificationError(imported.diagnostics);
    if (hasBody && !error) return std::nullopt;
    if (error) return error;
    if (!imported.diagnostics.empty()) return imported.diagnostics.front().message;
    return std::string("AP242 re-import built no body");
}

}  // namespace morvi::application
