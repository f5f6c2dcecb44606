#include "step/ap242/ap242_import.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <memory>
#include <utility>

#include "step/ap242/ap242_brep_builder.h"
#include "step/ap242/ap242_semantic_resolution.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {

Ap242ImportResult importAp242Model(const step::Part21Graph& graph, std::uint64_t idNamespace,
                                   const topology::BrepValidationPolicy& policy, const topology::BrepLimits& limits,
                                   const std::function<bool()>& cancel) {
    try {
        Ap242SemanticResolution resolution = resolveAp242Semantics(graph, cancel);
        const bool refused = std::any_of(resolution.diagnostics.begin(), resolution.diagnostics.end(),
                                         [](const Ap242Diagnostic& diagnostic) { return diagnostic.severity == 1; });
        if (!resolution.model || refused) {
            Ap242ImportResult result;
            result.diagnostics = std::move(resolution.diagnostics);
            return result;
        }
        Ap242ImportResult result;
        {
            auto context = std::make_unique<Ap242BrepBuilder>(graph, std::move(*resolution.model), idNamespace, policy,
                                                              limits, cancel);
            context->build(result);
        }
        result.diagnostics.insert(result.diagnostics.begin(), std::make_move_iterator(resolution.diagnostics.begin()),
                                  std::make_move_iterator(resolution.diagnostics.end()));
        return result;
    } catch (const std::exception& error) {
        Ap242ImportResult failed;
        failed.diagnostics.push_back(Ap242Diagnostic{Ap242DiagnosticCode::malformedGeometry, 1, error.what(),
                                                     step::noPart21Position, 2, std::nullopt});
        return failed;
    }
}

}  // namespace morvi::application
