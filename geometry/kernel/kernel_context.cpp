#include "geometry/kernel/kernel_context.h"

#include "geometry/kernel/evaluation_cancellation.h"
#include "geometry/kernel/evaluation_progress.h"
#include "geometry/kernel/geometry_revision.h"

namespace morvi::topology {

bool SharedBooleanBudget::charge(std::uint64_t units) noexcept {
    const std::uint64_t before = consumed.fetch_add(units, std::memory_order_relaxed);
    if (before + units > total || before + units < before) exhausted.store(true, std::memory_order_relaxed);
    return !exhausted.load(std::memory_order_relaxed);
}

void markEvaluationStage(std::uint8_t stage, std::uint32_t total) noexcept {
    EvaluationProgress* progress = kernelContext().progress;
    if (progress == nullptr) return;
    progress->stage.store(stage, std::memory_order_relaxed);
    progress->completed.store(0, std::memory_order_relaxed);
    progress->total.store(total, std::memory_order_relaxed);
}

KernelContext& kernelContext() noexcept {
    thread_local KernelContext context;
    return context;
}

GeometryRevisionScope::GeometryRevisionScope(std::uint32_t revision) noexcept {
    KernelContext& c = kernelContext();
    revisionActive_ = c.revisionActive;
    revision_ = c.revision;
    flag15a_ = c.revisionFlag15a;
    flag15b_ = c.revisionFlag15b;
    flag15c_ = c.revisionFlag15c;
    flag16a_ = c.revisionFlag16a;
    flag16b_ = c.revisionFlag16b;
    flag16c_ = c.revisionFlag16c;
    flag21_ = c.revisionFlag21;
    flag18_ = c.revisionFlag18;

    c.revisionFlag15a = c.revisionFlag15b = c.revisionFlag15c = revision >= geometry::kRevisionFlags15;
    c.revisionFlag16a = c.revisionFlag16b = c.revisionFlag16c = revision >= geometry::kRevisionFlags16;
    c.revisionFlag18 = revision >= geometry::kRevisionFlag18;
    c.revisionFlag21 = revision >= geometry::kRevisionFlag21;
    c.revision = revision;
    c.revisionActive = revision != 0;
}

GeometryRevisionScope::~GeometryRevisionScope() {
    KernelContext& c = kernelContext();
    c.revisionActive = revisionActive_;
    c.revision = revision_;
    c.revisionFlag15a = flag15a_;
    c.revisionFlag15b = flag15b_;
    c.revisionFlag15c = flag15c_;
    c.revisionFlag16a = flag16a_;
    c.revisionFlag16b = flag16b_;
    c.revisionFlag16c = flag16c_;
    c.revisionFlag21 = flag21_;
    c.revisionFlag18 = flag18_;
}

KernelFlagScope::KernelFlagScope(bool KernelContext::*field, bool value) noexcept
    : field_(field), previous_(kernelContext().*field) {
    kernelContext().*field_ = value;
}

KernelFlagScope::~KernelFlagScope() { kernelContext().*field_ = previous_; }

WorkerContextScope::WorkerContextScope(const KernelContext& caller) noexcept : saved_(kernelContext()) {
    KernelContext& c = kernelContext();
    EvaluationProgress* ownProgress = c.progress;
    c = caller;
    c.progress = ownProgress;
}

WorkerContextScope::~WorkerContextScope() { kernelContext() = saved_; }

}  // namespace morvi::topology

namespace morvi::topology {

EvaluationCancellationScope::EvaluationCancellationScope(EvaluationCancellation* request) noexcept
    : previous_(kernelContext().cancellation) {
    kernelContext().cancellation = request;
}

EvaluationCancellationScope::~EvaluationCancellationScope() { kernelContext().cancellation = previous_; }

}  // namespace morvi::topology
