#include "step/ap242/ap242_export_verification.h"

#include <mutex>
#include <utility>

#include "step/ap242/ap242_semantic_resolution.h"
#include "step/part21/part21_graph.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::application {

namespace {

std::mutex& importSlotMutex() {
    static std::mutex mutex;
    return mutex;
}

Ap242ModelImport& importSlot() {
    static Ap242ModelImport slot;
    return slot;
}

Ap242ModelImport installedImport() {
    std::lock_guard lock(importSlotMutex());
    return importSlot();
}

std::optional<std::string> firstErrorOf(const std::vector<Ap242Diagnostic>& diagnostics) {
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

void setAp242ExportModelImport(Ap242ModelImport import) {
    std::lock_guard lock(importSlotMutex());
    importSlot() = std::move(import);
}

std::optional<std::string> verifyAp242ExportGraph(const step::Part21Graph& graph,
                                                  const topology::BrepValidationPolicy& policy) {
    const Ap242SemanticResolution resolution = resolveAp242Semantics(graph, {});
    if (!resolution.model) {
        if (auto message = firstErrorOf(resolution.diagnostics)) return message;
        return std::string("AP242 semantic resolution failed");
    }
    const Ap242ModelImport import = installedImport();
    if (!import) return std::nullopt;
    const Ap242ImportResult imported = import(graph, ap242VerificationNamespace, policy, ap242VerificationLimits());
    const bool hasBody = imported.model && imported.model->brep && !imported.model->brep->storage.bodies.empty();
    const std::optional<std::string> error = firstErrorOf(imported.diagnostics);
    if (hasBody && !error) return std::nullopt;
    if (error) return error;
    if (!imported.diagnostics.empty()) return imported.diagnostics.front().message;
    return std::string("AP242 re-import built no body");
}

}  // namespace morvi::application
