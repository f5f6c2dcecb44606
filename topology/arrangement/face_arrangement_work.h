#pragma once

// Working data of one face arrangement call, shared by its stages: the
// half-edge graph, the traced cycles, the work counter and the cancel latch.
// Not part of any result.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geometry/interval/patch_interval.h"
#include "geometry/kernel/coded_failure.h"
#include "geometry/kernel/work_budget.h"
#include "geometry/trims/native_trim_loop.h"
#include "geometry/trims/trim_loop_cache.h"
#include "topology/arrangement/face_arrangement_records.h"

namespace morvi::topology {

// The arrangement's own failure, caught at its entry.
class FaceArrangementFailure : public geometry::CodedFailure {
public:
    using CodedFailure::CodedFailure;
};

[[noreturn]] void failArrangement(const char* code, const char* message);

// a + t·(b − a), exactly a at 0 and b at 1.
inline double interpolate(double a, double b, double t) { return t == 1.0 ? b : a + t * (b - a); }

struct ArrangementHalfEdge {
    std::size_t fragment = 0;
    bool reversed = false;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
};

struct ArrangementBox {
    geometry::PatchInterval u;
    geometry::PatchInterval v;

    [[nodiscard]] bool misses(const ArrangementBox& other) const noexcept {
        return u.hi < other.u.lo || other.u.hi < u.lo || v.hi < other.v.lo || other.v.hi < v.lo;
    }
};

struct ArrangementCycle {
    std::vector<std::size_t> halfEdges;
    geometry::NativeTrimLoop loop;
    ArrangementBox box;
    std::optional<geometry::ParameterPoint2> witness;
    bool outer = false;
    bool material = false;
};

class ArrangementWork {
public:
    ArrangementWork(std::span<const NativeFaceArrangementFragment> fragments,
                    std::span<const geometry::NativeTrimLoop> faceTrims, double tolerance,
                    const FaceArrangementLimits& limits, std::function<bool()> cancel);

    // The latch: once cancelled it stays so and the callback is not asked again.
    [[nodiscard]] bool latched();
    // Raises the cancel failure when the latch is set.
    void poll();
    // One unit of work: the latch first, then the budget.
    void charge();
    // What trim services receive as their cancel callback.
    [[nodiscard]] std::function<bool()> latchCallback();

    // The start parameter of a half-edge and the parameter at its far end.
    [[nodiscard]] double startParameter(const ArrangementHalfEdge& h) const;
    [[nodiscard]] double farParameter(const ArrangementHalfEdge& h) const;
    [[nodiscard]] const NativeFaceArrangementFragment& fragmentOf(const ArrangementHalfEdge& h) const {
        return fragments[h.fragment];
    }

    std::span<const NativeFaceArrangementFragment> fragments;
    std::span<const geometry::NativeTrimLoop> faceTrims;
    double tolerance;
    FaceArrangementLimits limits;

    std::map<std::uint64_t, geometry::ParameterPoint2> junctions;
    std::map<std::uint64_t, std::vector<std::size_t>> outgoing;
    std::vector<ArrangementHalfEdge> halfEdges;
    std::vector<ArrangementBox> fragmentBoxes;
    double scale = 0.0;
    std::vector<ArrangementCycle> cycles;
    // What the trim services learn about the cycle loops and the face trims,
    // which stay put from the canonical order on: every witness probe asks
    // about the same loops again.
    geometry::TrimLoopCache loopCache;

private:
    geometry::WorkBudget budget_;
};

// Sets the witness and flags of cycle j, or raises the witness failure.
void certifyCycleWitness(ArrangementWork& work, std::size_t j);

}  // namespace morvi::topology
