#pragma once

// Proof that a written graph imports again, run before any text exists.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "step/ap242/ap242_import_result.h"
#include "topology/brep/brep_builder.h"

namespace morvi::step {
struct Part21Graph;
}
namespace morvi::topology {
struct BrepValidationPolicy;
}

namespace morvi::application {

// The identity namespace of the discarded re-imported B-rep.
inline constexpr std::uint64_t ap242VerificationNamespace = 0x4D37000000000001ULL;

// The limits the re-import runs under.
[[nodiscard]] topology::BrepLimits ap242VerificationLimits() noexcept;

// The whole-model import the verification re-reads a graph with.
using Ap242ModelImport = std::function<Ap242ImportResult(const step::Part21Graph& graph, std::uint64_t idNamespace,
                                                         const topology::BrepValidationPolicy& policy,
                                                         const topology::BrepLimits& limits)>;
// The import in use; while none is installed the verification resolves the
// semantics only.
void setAp242ExportModelImport(Ap242ModelImport import);

// None when the graph resolves and (with an import installed) imports into
// at least one body without an error; otherwise the first reason.
[[nodiscard]] std::optional<std::string> verifyAp242ExportGraph(const step::Part21Graph& graph,
                                                                const topology::BrepValidationPolicy& policy);

}  // namespace morvi::application
