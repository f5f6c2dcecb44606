#include "geometry/intersection/budgeted_cover.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/enclosures/knot_crossing_mode.h"
#include "geometry/intersection/graph_operator.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

bool sameBox(const ParameterBox& a, const ParameterBox& b) {
    for (int k = 0; k < 4; ++k) {
        if (a[k].lo != b[k].lo || a[k].hi != b[k].hi) return false;
    }
    return true;
}

SurfaceIntersectionChart uncertified(SurfaceIntersectionChart chart, const char* reason) {
    chart.certified = false;
    chart.reason = reason;
    return chart;
}

}  // namespace

BudgetReservation reserveSharedWork(topology::SharedBooleanBudget& counter, std::uint64_t wanted) {
    std::uint64_t used = counter.consumed.load(std::memory_order_acquire);
    for (;;) {
        if (used >= counter.total) {
            counter.exhausted.store(true, std::memory_order_release);
            return {};
        }
        const std::uint64_t remaining = counter.total - used;
        const std::uint64_t granted = std::min(remaining, wanted);
        if (counter.consumed.compare_exchange_weak(used, used + granted, std::memory_order_acq_rel,
                                                   std::memory_order_acquire)) {
            return {granted, remaining};
        }
    }
}

void settleSharedWork(topology::SharedBooleanBudget& counter, std::uint64_t granted, std::uint64_t spent) {
    if (spent <= granted) {
        if (spent < granted) counter.consumed.fetch_sub(granted - spent, std::memory_order_acq_rel);
        return;
    }
    // Only the closed-form answer may report more work than it was granted.
    const std::uint64_t extra = spent - granted;
    const std::uint64_t before = counter.consumed.fetch_add(extra, std::memory_order_acq_rel);
    if (before + extra > counter.total || before + extra < before) {
        counter.exhausted.store(true, std::memory_order_release);
    }
}

SurfaceIntersectionCover budgetedIntersectionCover(const AnalyticSurface& surface1,
                                                   const SurfaceParameterDomain& rectangle1,
                                                   const AnalyticSurface& surface2,
                                                   const SurfaceParameterDomain& rectangle2,
                                                   const IntersectionCoverLimits& limits, IntersectionCancel cancel) {
    topology::SharedBooleanBudget* counter = topology::kernelContext().sharedBudget;
    if (counter == nullptr) {
        return coverSurfaceIntersection(surface1, rectangle1, surface2, rectangle2, limits, std::move(cancel));
    }
    const BudgetReservation reservation = reserveSharedWork(*counter, limits.workBudget);
    if (reservation.remaining == 0) {
        SurfaceIntersectionCover spent;
        spent.status = IntersectionCoverStatus::budgetExceeded;
        spent.message = "Boolean work budget exceeded";
        return spent;
    }
    IntersectionCoverLimits capped = limits;
    capped.workBudget = reservation.granted;
    SurfaceIntersectionCover cover =
        coverSurfaceIntersection(surface1, rectangle1, surface2, rectangle2, capped, std::move(cancel));
    settleSharedWork(*counter, reservation.granted, cover.workUsed);
    if (reservation.remaining < limits.workBudget && cover.status == IntersectionCoverStatus::budgetExceeded) {
        counter->exhausted.store(true, std::memory_order_release);
    }
    return cover;
}

namespace {

SurfaceIntersectionChart refineOnce(const AnalyticSurface& surface1, const AnalyticSurface& surface2,
                                    const SurfaceIntersectionChart& chart, const PatchInterval& range,
                                    std::uint32_t iterations) {
    const int axis = static_cast<int>(chart.graphAxis);
    SurfaceIntersectionChart current =
        applyGraphOperator(surface1, chart.rectangle1(), surface2, chart.rectangle2(), axis, false);
    if (!current.certified) return current;
    if (!std::isfinite(range.lo) || !std::isfinite(range.hi) || range.lo > range.hi || iterations < 1 ||
        iterations > 64) {
        return uncertified(std::move(current), "Invalid chart refinement range or iteration budget");
    }
    const PatchInterval& graph = current.box[current.graphAxis];
    if (range.lo < graph.lo || range.hi > graph.hi) {
        return uncertified(std::move(current), "Refinement lies outside the certified graph interval");
    }
    current.box[current.graphAxis] = range;
    for (std::uint32_t i = 0; i < iterations; ++i) {
        SurfaceIntersectionChart step = applyGraphOperator(
            surface1, current.rectangle1(), surface2, current.rectangle2(), static_cast<int>(current.graphAxis), true);
        if (!step.certified) {
            step.certified = false;
            return step;
        }
        if (sameBox(step.box, current.box)) return step;
        current = std::move(step);
    }
    return current;
}

}  // namespace

SurfaceIntersectionChart refineIntersectionChart(const AnalyticSurface& surface1, const AnalyticSurface& surface2,
                                                 const SurfaceIntersectionChart& chart, const PatchInterval& range,
                                                 std::uint32_t iterations) {
    if (chart.graphAxis >= 4) return uncertified(chart, "Invalid graph axis");
    SurfaceIntersectionChart refined = refineOnce(surface1, surface2, chart, range, iterations);
    // The cover certifies probes that reach across a spline's knots with the
    // enclosures that split at knots; such a chart can only be refined the
    // same way.
    if (refined.certified || refined.reason != "Patch crosses an interior knot" || knotCrossingModeOn()) return refined;
    const KnotCrossingModeScope knots(true);
    return refineOnce(surface1, surface2, chart, range, iterations);
}

}  // namespace morvi::geometry
