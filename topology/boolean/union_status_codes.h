#pragma once

namespace morvi::topology {

// The two final codes every engine of a Boolean, and the services it calls
// (classification, seam finishing), stop with.
inline constexpr const char* unionCancelledCode = "union_cancelled";
inline constexpr const char* unionBudgetCode = "union_budget";

}  // namespace morvi::topology
