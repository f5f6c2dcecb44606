#include "step/ap242/ap242_semantic_resolver.h"

#include <stdexcept>
#include <utility>

#include "step/part21/part21_graph.h"

namespace morvi::application {

Ap242SemanticResolver::Ap242SemanticResolver(const step::Part21Graph& graph, std::function<bool()> cancel)
    : graph_(graph), cancel_(std::move(cancel)) {}

void Ap242SemanticResolver::addDiagnostic(Ap242DiagnosticCode code, std::string message, const step::Part21Range& range,
                                          const step::Part21Instance* instance, std::uint32_t section) {
    std::optional<std::uint64_t> instanceId;
    if (instance != nullptr) instanceId = instance->id;
    diagnostics_.push_back(Ap242Diagnostic{code, 1, std::move(message), range, section, instanceId});
}

void Ap242SemanticResolver::pollCancellation() {
    if (!cancel_) return;
    const std::uint64_t before = pollCount_++;
    // Every 64th poll: the predicate may be costly and instances are many.
    if ((before & 63u) == 63u && cancel_()) throw std::runtime_error("AP242 semantic resolution was cancelled");
}

bool Ap242SemanticResolver::isGeometryOnlyProfile() const noexcept {
    return schemaKind_ == Ap242SchemaKind::ap214 || schemaKind_ == Ap242SchemaKind::ap203;
}

}  // namespace morvi::application
