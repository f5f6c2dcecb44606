#pragma once

#include <functional>

#include "step/ap242/ap242_semantic_model.h"

namespace morvi::step {
struct Part21Graph;
}

namespace morvi::application {

// Decides whether a parsed file is one the import accepts, without building
// topology: its schema, its one product shape, units, uncertainty and
// placement. Never throws for bad content (each finding is a diagnostic);
// a cancel predicate answering true throws std::runtime_error "AP242 semantic
// resolution was cancelled".
[[nodiscard]] Ap242SemanticResolution resolveAp242Semantics(const step::Part21Graph& graph,
                                                            const std::function<bool()>& cancel);

}  // namespace morvi::application
