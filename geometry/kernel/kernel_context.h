#pragma once

#include <atomic>
#include <cstdint>

// The per-thread kernel evaluation context. Kernel steps whose behaviour
// changed between kernel versions read the geometry revision and the flags
// derived from it here instead of taking them as arguments, so an old feature
// keeps evaluating the way it did when it was made. The revision is read, and
// its thresholds named, in geometry/kernel/geometry_revision.h.
namespace morvi::topology {

// Work allowed to every attempt of one top-level Boolean together. Owned by
// the Boolean entry's stack frame; contexts hold a non-owning pointer.
struct SharedBooleanBudget {
    std::uint64_t total = 0;
    std::atomic<std::uint64_t> consumed{0};
    std::atomic<bool> exhausted{false};  // only ever goes from false to true

    // Charges `units`; returns false once the budget is exhausted.
    bool charge(std::uint64_t units) noexcept;
};

struct EvaluationProgress;
struct EvaluationCancellation;

struct KernelContext {
    bool revisionActive = true;
    std::uint32_t revision = 1;
    bool revisionFlag15a = true;  // spline nearest-point knot-span search, spline patch arithmetic
    bool revisionFlag15b = false;
    bool revisionFlag15c = true;
    bool revisionFlag16a = true;
    bool revisionFlag16b = true;
    bool revisionFlag16c = true;
    bool revisionFlag21 = true;
    bool revisionFlag18 = true;
    bool intersectionFlag = false;  // knot-crossing enclosure mode of surface patch arithmetic
    bool ellipticalSecondRun = false;
    EvaluationProgress* progress = nullptr;
    // The running evaluation's cancellation request (evaluation_cancellation.h);
    // workers carry it along so that they see the same request.
    EvaluationCancellation* cancellation = nullptr;
    bool junctionRetry = false;
    SharedBooleanBudget* sharedBudget = nullptr;
    bool deepPatchSeparation = false;  // set by the shell operation of the body operations
};

// The calling thread's context.
[[nodiscard]] KernelContext& kernelContext() noexcept;

// Whether the nearest-point search of spline surfaces runs its knot-span search.
[[nodiscard]] inline bool spanSearchEnabled() noexcept { return kernelContext().revisionFlag15a; }

// Sets the revision and every flag derived from it for the scope's lifetime;
// the ten saved values are written back on every exit, exceptions included.
class GeometryRevisionScope {
public:
    explicit GeometryRevisionScope(std::uint32_t revision) noexcept;
    ~GeometryRevisionScope();
    GeometryRevisionScope(const GeometryRevisionScope&) = delete;
    GeometryRevisionScope& operator=(const GeometryRevisionScope&) = delete;

private:
    bool revisionActive_;
    std::uint32_t revision_;
    bool flag15a_, flag15b_, flag15c_, flag16a_, flag16b_, flag16c_, flag21_, flag18_;
};

// Sets one boolean field of the calling thread's context and restores the
// old value on exit.
class KernelFlagScope {
public:
    KernelFlagScope(bool KernelContext::*field, bool value) noexcept;
    ~KernelFlagScope();
    KernelFlagScope(const KernelFlagScope&) = delete;
    KernelFlagScope& operator=(const KernelFlagScope&) = delete;

    [[nodiscard]] bool previous() const noexcept { return previous_; }

private:
    bool KernelContext::*field_;
    bool previous_;
};

// The one-flag scopes of the edge blends.
inline KernelFlagScope makeRevisionFlag15aScope(bool value) noexcept {
    return {&KernelContext::revisionFlag15a, value};
}
inline KernelFlagScope makeRevisionFlag15bScope(bool value) noexcept {
    return {&KernelContext::revisionFlag15b, value};
}
inline KernelFlagScope makeRevisionFlag15cScope(bool value) noexcept {
    return {&KernelContext::revisionFlag15c, value};
}

// Carries the caller's context into a parallel-for worker: everything but
// `progress` is copied in on construction, and the worker's own values come
// back on destruction.
class WorkerContextScope {
public:
    explicit WorkerContextScope(const KernelContext& caller) noexcept;
    ~WorkerContextScope();
    WorkerContextScope(const WorkerContextScope&) = delete;
    WorkerContextScope& operator=(const WorkerContextScope&) = delete;

private:
    KernelContext saved_;
};

}  // namespace morvi::topology
