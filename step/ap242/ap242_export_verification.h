#pragma once

// Proof that a written graph imports again, run before any text exists.

#include <cstdint>
#include <optional>
#include <string>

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

// None when the graph imports again (`importAp242Model`) into at least one
// body without an error; otherwise the first reason.
[[nodiscard]] std::optional<std::string> verifyAp242ExportGraph(const step::Part21Graph& graph,
                                                                const topology::BrepValidationPolicy& policy);

}  // namespace morvi::application
