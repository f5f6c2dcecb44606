#include "topology/boolean/prismatic/prismatic_engine.h"

#include <utility>

#include "geometry/primitives/finite.h"

namespace morvi::topology::prismatic {

namespace {

[[noreturn]] void stopPrismaticWork(geometry::WorkStop why) {
    if (why == geometry::WorkStop::exhausted) throw Error("union_budget", "Curved Boolean work budget exceeded");
    throw Error("union_cancelled", "Curved Boolean cancelled");
}

// The budget is tested before the callback is asked, on every unit; a
// refused unit still counts, so the N-th unit of a budget of N passes.
constexpr geometry::WorkBudgetRules prismaticWorkRules{geometry::WorkBudgetRules::CancelCheck::afterLimit, false, true,
                                                       &stopPrismaticWork};

}  // namespace

Engine::Engine(BrepValidationPolicy policyIn, SolidUnionLimits limitsIn, std::function<bool()> cancelIn)
    : policy(std::move(policyIn)),
      limits(limitsIn),
      cancel(std::move(cancelIn)),
      tolerance(0.01 * policy.tolerance.linear) {
    budget_.emplace(limits.maxWork, &cancel, prismaticWorkRules);
}

Engine::~Engine() = default;

void Engine::tick() { (void)budget_->charge(1); }

void Engine::restoreWork(std::uint64_t units) {
    budget_.emplace(limits.maxWork, &cancel, prismaticWorkRules);
    budget_->count(units);
}

SectionPoint Engine::sectionPoint(const geometry::Point3& p) const {
    const geometry::Vector3 v = geometry::toVector(p);
    return {geometry::checkedValue(geometry::dot(v, xDirection.vector())),
            geometry::checkedValue(geometry::dot(v, yDirection.vector()))};
}

double Engine::depth(const geometry::Point3& p) const {
    return geometry::checkedValue(geometry::dot(geometry::toVector(p), axis.vector()));
}

geometry::Point3 Engine::lift(SectionPoint p, double depthAlong) const {
    const geometry::Vector3 v = axis.vector() * depthAlong + xDirection.vector() * p.x + yDirection.vector() * p.y;
    return geometry::Point3(v.x(), v.y(), v.z());
}

}  // namespace morvi::topology::prismatic
