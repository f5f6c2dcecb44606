#include "geometry/kernel/kernel_context_snapshot.h"

namespace morvi::topology {

KernelContextSnapshot KernelContextSnapshot::capture() { return KernelContextSnapshot(kernelContext()); }

KernelContextSnapshot KernelContextSnapshot::install() const {
    KernelContext& context = kernelContext();
    KernelContextSnapshot previous(context);
    EvaluationProgress* ownCounters = context.progress;
    context = values_;
    context.progress = ownCounters;
    return previous;
}

void KernelContextSnapshot::restore() const { (void)install(); }

std::array<std::uint8_t, 12> KernelContextSnapshot::flagBytes() const noexcept {
    const auto byte = [](bool flag) -> std::uint8_t { return flag ? 1 : 0; };
    const KernelContext& c = values_;
    return {byte(c.intersectionFlag), byte(c.ellipticalSecondRun), byte(c.junctionRetry),   byte(c.deepPatchSeparation),
            byte(c.revisionFlag15a),  byte(c.revisionFlag15b),     byte(c.revisionFlag15c), byte(c.revisionFlag16a),
            byte(c.revisionFlag16b),  byte(c.revisionFlag16c),     byte(c.revisionFlag18),  byte(c.revisionFlag21)};
}

}  // namespace morvi::topology
