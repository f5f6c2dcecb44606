#pragma once

// What the separated-shell Boolean and its face preparation share: the
// failure of the unit, the work and cancellation state of one call, and the
// prepared face record.

#include <cstdint>
#include <functional>
#include <memory>

#include "geometry/kernel/coded_failure.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/surfaces/surface_evaluation.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::topology::separated_shell_detail {

// What every step of the separated-shell Boolean throws; its entry turns it
// into a result.
class Failure : public geometry::CodedFailure {
public:
    using CodedFailure::CodedFailure;
};

// The work and cancellation state of one call. Every poll costs one unit, so
// services that poll as their cancel callback are charged too.
class SeparatedShellWork {
public:
    SeparatedShellWork(std::uint64_t budget, std::function<bool()> cancel);

    // Asks the caller once cancellation is not yet seen, counts one unit
    // while any remain; true once cancelled or out of budget.
    bool poll();
    // Polls, then charges `units`; throws ("union_budget", ...) or
    // ("union_cancelled", ...).
    void charge(std::uint64_t units);
    // Charges units a service reports; more than remain exhausts the budget.
    void chargeReported(std::uint64_t units);
    // Throws the failure a poll that answered true stands for.
    [[noreturn]] void throwStopped() const;
    // The poll as a callback for services; valid while the work lives.
    [[nodiscard]] std::function<bool()> pollCallback();

    [[nodiscard]] std::uint64_t remaining() const noexcept { return used < budget ? budget - used : 0; }

    bool cancelled = false;
    bool budgetExceeded = false;
    std::uint64_t used = 0;
    std::uint64_t budget = 0;

private:
    std::function<bool()> cancel_;
};

// One face of a placed operand, ready for the separation proof and the
// region selection.
struct SeparatedFace {
    geometry::SurfaceParameterDomain rectangle;
    // 1-based over all operands in sorted order: the face's key in the
    // region selection.
    std::uint64_t ordinal = 0;
    IdentityWords operand;
    std::shared_ptr<const Brep> brep;
    FaceId face;
    geometry::ParameterPoint2 witness{0.0, 0.0};
    double parameterTolerance = 0.0;
};

}  // namespace morvi::topology::separated_shell_detail
