#include "topology/arrangement/face_arrangement_work.h"

namespace morvi::topology {

void failArrangement(const char* code, const char* message) { throw FaceArrangementFailure(code, message); }

ArrangementWork::ArrangementWork(std::span<const NativeFaceArrangementFragment> fragmentList,
                                 std::span<const geometry::NativeTrimLoop> trims, double parameterTolerance,
                                 const FaceArrangementLimits& callLimits, std::function<bool()> cancel)
    : fragments(fragmentList),
      faceTrims(trims),
      tolerance(parameterTolerance),
      limits(callLimits),
      cancel_(std::move(cancel)) {}

bool ArrangementWork::latched() {
    if (!cancelled_ && cancel_) cancelled_ = cancel_();
    return cancelled_;
}

void ArrangementWork::poll() {
    if (latched()) failArrangement("face_arrangement_cancelled", "Face arrangement cancelled");
}

void ArrangementWork::charge() {
    poll();
    if (++work_ > limits.maxWork) failArrangement("face_arrangement_budget", "Face arrangement work limit exceeded");
}

std::function<bool()> ArrangementWork::latchCallback() {
    return [this] { return latched(); };
}

double ArrangementWork::startParameter(const ArrangementHalfEdge& h) const {
    const NativeFaceArrangementFragment& f = fragments[h.fragment];
    return f.sameSense == h.reversed ? f.last : f.first;
}

double ArrangementWork::farParameter(const ArrangementHalfEdge& h) const {
    const NativeFaceArrangementFragment& f = fragments[h.fragment];
    return f.sameSense == h.reversed ? f.first : f.last;
}

}  // namespace morvi::topology
