#pragma once

// What the freeform engine's entries return when an evaluation ended in an
// exception: no B-rep, and a code that keeps an exhausted budget and a
// cancellation apart whatever the exception was.

#include <exception>

#include "topology/boolean/solid_union_result.h"

namespace morvi::topology::freeform_detail {

class Engine;

// "union_budget" when the engine's budget is spent, else "union_cancelled"
// when it saw a cancellation, else a Failure's own code (its subjects and
// detail copied), else "union_freeform_invalid"; the message is the
// exception's text. A null engine (construction failed) gives
// "union_freeform_invalid".
[[nodiscard]] SolidUnionResult failedFreeformEvaluation(const Engine* engine, const std::exception& error);

}  // namespace morvi::topology::freeform_detail
