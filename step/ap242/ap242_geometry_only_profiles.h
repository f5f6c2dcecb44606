#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "step/ap242/ap242_diagnostic.h"

namespace morvi::step {
struct Part21Graph;
struct Part21Instance;
}  // namespace morvi::step

namespace morvi::application {

// The content checks of AP203 and AP214 files read as geometry only: one
// solid of one part. Each returns nothing, one error that refuses the file,
// or one notice naming the non-geometric content the import leaves out.
[[nodiscard]] std::vector<Ap242Diagnostic> checkAp203GeometryOnlyProfile(const step::Part21Graph& graph);
[[nodiscard]] std::vector<Ap242Diagnostic> checkAp214GeometryOnlyProfile(const step::Part21Graph& graph);

// A DATA-section diagnostic at the instance, or at no position without one.
[[nodiscard]] Ap242Diagnostic makeProfileDiagnostic(Ap242DiagnosticCode code, std::uint32_t severity,
                                                    std::string message, const step::Part21Instance* instance);

}  // namespace morvi::application
