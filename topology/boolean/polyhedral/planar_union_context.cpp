#include "topology/boolean/polyhedral/planar_union_context.h"

#include <utility>

#include "geometry/kernel/kernel_context.h"

namespace morvi::topology::polyhedral {

namespace {

// Units gathered before they are added to the shared budget, so that the
// innermost loops do not pay an atomic add each.
constexpr std::uint64_t sharedBudgetBatch = 4096;

}  // namespace

Failure::Failure(std::string failureCode, const std::string& message)
    : std::runtime_error(message), code(std::move(failureCode)) {}

Failure::~Failure() = default;

PlanarUnionContext::PlanarUnionContext(const SolidUnionLimits& limits, std::function<bool()> cancel,
                                       double linearTolerance)
    : limits_(limits),
      cancel_(std::move(cancel)),
      tolerance_(linearTolerance * 0.01),
      linear_(linearTolerance),
      shared_(kernelContext().sharedBudget) {}

PlanarUnionContext::~PlanarUnionContext() { reportToSharedBudget(); }

void PlanarUnionContext::reportToSharedBudget() noexcept {
    if (shared_ != nullptr && unreported_ != 0) (void)shared_->charge(unreported_);
    unreported_ = 0;
}

void PlanarUnionContext::charge(std::uint64_t n) {
    work_ += n;
    unreported_ += n;
    if (work_ > limits_.maxWork || work_ < n) throw Failure("union_budget", "Solid union exceeded its work budget");
    // An exhausted shared budget shows through the budgeted cancel callback.
    if (unreported_ >= sharedBudgetBatch) reportToSharedBudget();
    if (cancel_ && cancel_()) throw Failure("union_cancelled", "Solid union cancelled");
}

}  // namespace morvi::topology::polyhedral
