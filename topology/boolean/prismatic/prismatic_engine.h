#pragma once

// The state of one run of the exact prismatic Boolean: the caller's policy,
// limits and cancel callback, the work counter every loop that can grow with
// the input charges, the engine's tolerance, the common axis with its section
// frame, and the flags the driver's retries set. The steps of the engine are
// free functions over this record (section_intersections.h,
// circular_trims.h, ...); the record itself is their shared convention.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "geometry/kernel/coded_failure.h"
#include "geometry/kernel/work_budget.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"
#include "topology/boolean/prismatic/section_point.h"
#include "topology/boolean/solid_boolean_types.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology::prismatic {

// Every refusal and failure of the engine; the driver turns it into the
// Boolean's code and message.
class Error : public geometry::CodedFailure {
public:
    using CodedFailure::CodedFailure;
};

// The probe clearance of one fragment, computed once per fragment list.
struct FragmentClearance {
    double clearance = 0.0;
    bool known = false;
};

class Engine {
public:
    // The tolerance is 0.01 of the policy's linear tolerance; the frame is
    // the world's until the axis is chosen.
    Engine(BrepValidationPolicy policy, SolidUnionLimits limits, std::function<bool()> cancel);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    // One unit of work: over the work budget (limits.maxWork) throws
    // ("union_budget", "Curved Boolean work budget exceeded"); otherwise a
    // cancel throws ("union_cancelled", "Curved Boolean cancelled"). The
    // budget is tested first.
    void tick();
    [[nodiscard]] std::uint64_t work() const noexcept { return budget_->used(); }
    // Puts the counter back to an earlier value, so that a recomputation is
    // paid for once.
    void restoreWork(std::uint64_t units);

    // (P . xDirection, P . yDirection).
    [[nodiscard]] SectionPoint sectionPoint(const geometry::Point3& p) const;
    // P . axis.
    [[nodiscard]] double depth(const geometry::Point3& p) const;
    // depth axis + x xDirection + y yDirection.
    [[nodiscard]] geometry::Point3 lift(SectionPoint p, double depth) const;

    BrepValidationPolicy policy;
    SolidUnionLimits limits;
    std::function<bool()> cancel;
    // The engine's distance tolerance in section and depth coordinates.
    double tolerance;
    // The common extrusion direction and the section directions, written
    // once when the axis is chosen; yDirection = axis x xDirection.
    geometry::Direction3 axis{0.0, 0.0, 1.0};
    geometry::Direction3 xDirection{1.0, 0.0, 0.0};
    geometry::Direction3 yDirection{0.0, 1.0, 0.0};
    // Near-tangent meetings give one meeting; set by the tangent retry.
    bool mergeTangents = false;
    // A near-tangent meeting lay on both arcs; sticky.
    bool tangentSeen = false;
    // Arcs of one circle are joined and whole circles are not cut at their
    // seams; set by the whole-circle retry.
    bool wholeCircles = false;
    // Per-fragment cache of the probe clearance.
    std::vector<FragmentClearance> clearances;

private:
    std::optional<geometry::WorkBudget> budget_;
};

}  // namespace morvi::topology::prismatic
