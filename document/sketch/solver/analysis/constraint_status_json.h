#pragma once

// The constraint analysis as the agent's sketch tools report it: the full
// report (kept under "constraint_analysis") and the short status (under
// "sketch_constraint_status").

#include "core/json/value.h"

namespace morvi::document {

struct SketchConstraintAnalysis;

// State, diagnostic, counts (null when absent), one record per relation,
// the fully constrained entities, and the solver's dense and planar limits.
[[nodiscard]] ai::json::Value constraintAnalysisJson(const SketchConstraintAnalysis& analysis);

// "state", "fully_constrained" (null when the analysis is unavailable) and
// "degrees_of_freedom".
[[nodiscard]] ai::json::Value constraintStatusJson(const SketchConstraintAnalysis& analysis);

}  // namespace morvi::document
