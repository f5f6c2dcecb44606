#include <cmath>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/pcurves/parameter_line.h"
#include "geometry/trims/trim_events.h"
#include "geometry/trims/trim_point_classification.h"
#include "topology/arrangement/face_arrangement_work.h"

namespace morvi::topology {

namespace {

using geometry::ParameterPoint2;
using geometry::ParameterVector2;

// Golden-section fractions first: they avoid the midpoints where symmetric
// cuts tend to meet.
constexpr double sampleFractions[] = {0.3819660112501051, 0.6180339887498949, 0.5};

struct ProbeOutcome {
    bool succeeded = false;
    ParameterPoint2 witness{0.0, 0.0};
    bool outer = false;
    bool material = false;
};

ArrangementBox probeBox(const ParameterPoint2& a, const ParameterPoint2& b, double margin) {
    return {{std::min(a.u, b.u) - margin, std::max(a.u, b.u) + margin},
            {std::min(a.v, b.v) - margin, std::max(a.v, b.v) + margin}};
}

bool unreachable(const ArrangementWork& work, const ArrangementCycle& cycle, const ArrangementBox& box) {
    if (box.misses(cycle.box)) return true;
    for (std::size_t h : cycle.halfEdges)
        if (!box.misses(work.fragmentBoxes[work.halfEdges[h].fragment])) return false;
    return true;
}

// A short segment across the half-edge at P, from its right side to its left
// side. It must cross the cycle's own loop exactly once and one other loop
// once (the far side of the same fragment) for its left end to be a witness.
ProbeOutcome tryProbe(ArrangementWork& work, std::size_t j, const ParameterPoint2& p, const ParameterVector2& n,
                      double h) {
    work.charge();
    const ParameterPoint2 start(p.u - h * n.u, p.v - h * n.v);
    const geometry::ParameterLine probe(start, {2.0 * h * n.u, 2.0 * h * n.v}, {0.0, 1.0});
    const ParameterPoint2 end = probe.evaluate(1.0).point;
    const ArrangementBox box = probeBox(start, end, 4.0 * work.tolerance);
    const bool skipFar = geometry::geometryRevisionAtLeast(geometry::kRevisionWitnessBoxSkip);

    std::size_t total = 0;
    bool first = false;
    bool last = false;
    for (std::size_t k = 0; k < work.cycles.size(); ++k) {
        const ArrangementCycle& cycle = work.cycles[k];
        if (skipFar && k != j && unreachable(work, cycle, box)) continue;
        work.charge();
        const geometry::OrderedTrimEvents events = geometry::orderedTrimEvents(
            probe, std::span<const geometry::NativeTrimLoop>(&cycle.loop, 1), work.tolerance, work.limits.trim,
            work.latchCallback(), true, std::nullopt, &work.loopCache);
        work.poll();
        if (events.code != "trim_events_ready" || events.events.size() > 1) return {};
        if (k == j) {
            if (events.intervals.empty()) return {};
            first = events.intervals.front().inside;
            last = events.intervals.back().inside;
        }
        total += events.events.size();
    }
    if (total != 2 || first == last) return {};

    const ParameterPoint2 witness(p.u + h * n.u, p.v + h * n.v);
    work.charge();
    const geometry::TrimPointClassification location = geometry::classifyTrimPoint(
        work.faceTrims, witness, work.tolerance, work.limits.trim, work.latchCallback(), &work.loopCache);
    work.poll();
    if (location.location == geometry::TrimLocation::unresolved) return {};
    return {true, witness, last, location.location == geometry::TrimLocation::inside};
}

}  // namespace

void certifyCycleWitness(ArrangementWork& work, std::size_t j) {
    const double firstHalfLength = std::max(32.0 * work.tolerance, work.scale * 0.015625);
    const double smallestHalfLength = 16.0 * work.tolerance;
    // Copied: probing reads every cycle, this one included.
    const std::vector<std::size_t> halfEdges = work.cycles[j].halfEdges;
    for (std::size_t index : halfEdges) {
        const ArrangementHalfEdge& edge = work.halfEdges[index];
        const NativeFaceArrangementFragment& fragment = work.fragmentOf(edge);
        for (double f : sampleFractions) {
            const double t = interpolate(fragment.first, fragment.last, f);
            const geometry::ParameterCurveEvaluation e = fragment.pcurve.evaluate(t);
            ParameterVector2 d = e.derivative;
            if (edge.reversed == fragment.sameSense) d = {-d.u, -d.v};
            const double length = std::hypot(d.u, d.v);
            if (!(length > 0.0) || !std::isfinite(length)) continue;
            const ParameterVector2 n{-d.v / length, d.u / length};
            for (double h = firstHalfLength; h >= smallestHalfLength; h /= 2.0) {
                const ProbeOutcome outcome = tryProbe(work, j, e.point, n, h);
                if (!outcome.succeeded) continue;
                ArrangementCycle& cycle = work.cycles[j];
                cycle.witness = outcome.witness;
                cycle.outer = outcome.outer;
                cycle.material = outcome.material;
                return;
            }
        }
    }
    failArrangement("face_arrangement_witness", "Could not certify a transverse region interior witness");
}

}  // namespace morvi::topology
