#include "topology/arrangement/face_arrangement_work.h"

namespace morvi::topology {

void failArrangement(const char* code, const char* message) { throw FaceArrangementFailure(code, message); }

namespace {

[[noreturn]] void stopArrangement(geometry::WorkStop stop) {
    if (stop == geometry::WorkStop::cancelled)
        failArrangement("face_arrangement_cancelled", "Face arrangement cancelled");
    failArrangement("face_arrangement_budget", "Face arrangement work limit exceeded");
}

}  // namespace

ArrangementWork::ArrangementWork(std::span<const NativeFaceArrangementFragment> fragmentList,
                                 std::span<const geometry::NativeTrimLoop> trims, double parameterTolerance,
                                 const FaceArrangementLimits& callLimits, std::function<bool()> cancel)
    : fragments(fragmentList),
      faceTrims(trims),
      tolerance(parameterTolerance),
      limits(callLimits),
      budget_(callLimits.maxWork, std::move(cancel), {.latchCancel = true, .onStop = stopArrangement}) {}

bool ArrangementWork::latched() { return budget_.cancelled(); }

void ArrangementWork::poll() { budget_.pollCancel(); }

void ArrangementWork::charge() { budget_.charge(); }

std::function<bool()> ArrangementWork::latchCallback() { return budget_.cancelCallback(); }

double ArrangementWork::startParameter(const ArrangementHalfEdge& h) const {
    const NativeFaceArrangementFragment& f = fragments[h.fragment];
    return f.sameSense == h.reversed ? f.last : f.first;
}

double ArrangementWork::farParameter(const ArrangementHalfEdge& h) const {
    const NativeFaceArrangementFragment& f = fragments[h.fragment];
    return f.sameSense == h.reversed ? f.first : f.last;
}

}  // namespace morvi::topology
