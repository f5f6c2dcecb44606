#pragma once

// How large a sketch the solver takes, and the message that says so.

#include <cstddef>
#include <string>

namespace morvi::document {

class SketchFeature;

struct SolverLimits {
    std::size_t parameters = 0;
    std::size_t equations = 0;
    std::size_t relations = 0;  // relation records: coincidences and relations
};

// 3-D sketches: 512, 768 and 256; planar sketches 4096, 6144 and 2048.
[[nodiscard]] SolverLimits solverLimitsFor(const SketchFeature& sketch) noexcept;
// The bounds within which a planar sketch is solved densely (the 3-D limits).
[[nodiscard]] SolverLimits denseSolverLimits() noexcept;

// Empty when the sketch is within its limits (or cannot be counted at all);
// otherwise "constraint_solver_limit: the sketch has ..." with its counts and
// the limits. Never throws.
[[nodiscard]] std::string solverLimitMessage(const SketchFeature& sketch);

}  // namespace morvi::document
