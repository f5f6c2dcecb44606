#include "topology/boolean/polyhedral/planar_union_context.h"

#include <utility>

#include "geometry/kernel/kernel_context.h"

namespace morvi::topology::polyhedral {

namespace {

// Units gathered before they are added to the shared budget, so that the
// innermost loops do not pay an atomic add each.
constexpr std::uint64_t sharedBudgetBatch = 4096;

[[noreturn]] void stopRun(geometry::WorkStop why) {
    if (why == geometry::WorkStop::exhausted) throw Failure("union_budget", "Solid union exceeded its work budget");
    throw Failure("union_cancelled", "Solid union cancelled");
}

// The limit is tested before the callback is asked, on every charge.
constexpr geometry::WorkBudgetRules runRules{geometry::WorkBudgetRules::CancelCheck::afterLimit, false, true, &stopRun};

}  // namespace

PlanarUnionContext::PlanarUnionContext(const SolidUnionLimits& limits, std::function<bool()> cancel,
                                       double linearTolerance)
    : limits_(limits),
      budget_(limits.maxWork, std::move(cancel), runRules),
      tolerance_(linearTolerance * 0.01),
      linear_(linearTolerance),
      shared_(kernelContext().sharedBudget) {}

PlanarUnionContext::~PlanarUnionContext() { reportToSharedBudget(); }

void PlanarUnionContext::reportToSharedBudget() noexcept {
    if (shared_ != nullptr && unreported_ != 0) (void)shared_->charge(unreported_);
    unreported_ = 0;
}

void PlanarUnionContext::charge(std::uint64_t n) {
    unreported_ += n;
    // An exhausted shared budget shows through the budgeted cancel callback.
    if (unreported_ >= sharedBudgetBatch) reportToSharedBudget();
    (void)budget_.charge(n);
}

}  // namespace morvi::topology::polyhedral
