#pragma once

#include <cstdint>
#include <functional>

#include "step/ap242/ap242_import_result.h"

namespace morvi::step {
struct Part21Graph;
}

namespace morvi::topology {
struct BrepValidationPolicy;
struct BrepLimits;
}  // namespace morvi::topology

namespace morvi::application {

// Turns a parsed STEP file into one validated B-rep in the identity
// namespace `idNamespace` (non-zero): resolves what the file means, builds
// its representation's items, validates the candidate completely,
// consolidates its split cylindrical faces, validates again and names the
// profile the model falls into. Never throws a standard exception: every
// failure is a result without a model.
[[nodiscard]] Ap242ImportResult importAp242Model(const step::Part21Graph& graph, std::uint64_t idNamespace,
                                                 const topology::BrepValidationPolicy& policy,
                                                 const topology::BrepLimits& limits,
                                                 const std::function<bool()>& cancel);

}  // namespace morvi::application
