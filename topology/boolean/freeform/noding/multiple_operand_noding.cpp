// Noding of the cut network where three operands meet. Each face pair was
// intersected on its own, so a point where a face of a third operand crosses
// a cut is no node yet: two cuts that share one face and bring in faces of
// two other operands are searched for common roots of their three surfaces,
// each root is certified unique, becomes one junction however many cut
// pairs find it, and every cut through it is split there. Runs once, on the
// calling thread, after the face pairs and before the arrangement.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "geometry/intersection/budgeted_cover.h"
#include "geometry/intersection/intersection_chart.h"
#include "geometry/interval/outward_rounding.h"
#include "geometry/interval/patch_interval.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/triple/triple_surface_root_cover.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/shared_cut_records.h"

namespace morvi::topology::freeform_detail {

namespace {

using geometry::PatchInterval;
using geometry::TripletBox;
using geometry::TripletRootCertificate;

constexpr std::uint32_t nodingChartRefinementSteps = 32;
constexpr std::uint64_t nodingCoverWorkCap = 10000;
constexpr std::uint64_t nodingCoverPendingCap = 4096;
// The six-dimensional bisection halves each parameter only once per six
// levels, and the domain's intervals differ in width by orders of magnitude
// (full turns of cylinders beside the thin bands of charts), so a root
// needs a deep box before its certificate holds: at 48 levels a cylinder
// through a block and a wall failed for one wall position in five, at 64
// two crossing cylinders through a block still failed. A deeper search only
// continues covers that would have failed; the work cap bounds it as before.
constexpr std::uint32_t nodingCoverDepth = 96;
// A triple junction's position must be this fraction of the tolerance tight.
constexpr double nodingPositionBudgetFraction = 0.03125;

// One certified point where the faces of three operands meet, with the
// junction made for it and every cut found to pass through it.
struct NodingTripleJunction {
    std::array<std::size_t, 3> faces{};
    TripletRootCertificate root;
    std::size_t junction = 0;
    std::set<std::size_t> cuts;
};

// Where a cut is split: the root's interval along the cut's graph axis and
// the new end placed there.
struct NodingCutEvent {
    double lower = 0.0;
    double upper = 0.0;
    Endpoint endpoint;
};

using NodingFaceBox = std::array<PatchInterval, 2>;

bool nodingIntervalsDisjoint(const PatchInterval& a, const PatchInterval& b) { return a.hi < b.lo || b.hi < a.lo; }

bool rootBoxesDisjoint(const TripletBox& a, const TripletBox& b) {
    for (std::size_t k = 0; k < 6; ++k)
        if (nodingIntervalsDisjoint(a.intervals[k], b.intervals[k])) return true;
    return false;
}

// Narrows the face's box to its overlap with `box`; false when some
// interval becomes empty.
bool intersectFaceBox(std::optional<NodingFaceBox>& into, const NodingFaceBox& box) {
    if (!into) {
        into = box;
    } else {
        for (std::size_t k = 0; k < 2; ++k) (*into)[k] = geometry::clampTo((*into)[k], box[k]);
    }
    return (*into)[0].lo <= (*into)[0].hi && (*into)[1].lo <= (*into)[1].hi;
}

// The summed extents of the root's spatial bounds, every step rounded up, so
// that the junction's position is known to be within it of the root.
double tripleRootSize(const geometry::BoundingBox3& bounds) {
    const geometry::Point3& low = bounds.minimum();
    const geometry::Point3& high = bounds.maximum();
    const double x = topology::nextAbove(high.x() - low.x());
    const double y = topology::nextAbove(high.y() - low.y());
    const double z = topology::nextAbove(high.z() - low.z());
    return topology::nextAbove(x + y + z);
}

geometry::Point3 tripleRootPosition(const geometry::BoundingBox3& bounds) {
    const geometry::Point3& low = bounds.minimum();
    const geometry::Point3& high = bounds.maximum();
    return {geometry::intervalMidpoint({low.x(), high.x()}), geometry::intervalMidpoint({low.y(), high.y()}),
            geometry::intervalMidpoint({low.z(), high.z()})};
}

std::size_t nodingPositionInTriple(const std::array<std::size_t, 3>& triple, std::size_t face) {
    return static_cast<std::size_t>(std::find(triple.begin(), triple.end(), face) - triple.begin());
}

class MultipleOperandNoding {
public:
    explicit MultipleOperandNoding(Engine& engine) : engine_(engine) {}

    void run() {
        restrictCharts();
        findTripleJunctions();
        placeEvents();
        // The cut list is replaced only once every piece is known, so a
        // failure leaves it as it was.
        engine_.cuts = splitCuts();
    }

private:
    const geometry::AnalyticSurface& surfaceOf(std::size_t face) const {
        const geometry::AnalyticSurface* surface = engine_.faceSurface(face);
        if (surface == nullptr) throw std::out_of_range("Missing native face surface");
        return *surface;
    }

    // The chart of every cut narrowed to the cut's own range, checked once
    // by refining it there: a cut whose branch cannot be certified over its
    // range cannot be trusted to carry a triple point's parameter order.
    void restrictCharts() {
        const std::vector<NativeCut>& cuts = engine_.cuts;
        excluded_.assign(cuts.size(), false);
        restricted_.reserve(cuts.size());
        for (std::size_t c = 0; c < cuts.size(); ++c) {
            engine_.throwIfStopped();
            const NativeCut& cut = cuts[c];
            if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformUncertifiedCutsUnnoded) &&
                !cut.chart.certified) {
                excluded_[c] = true;
                restricted_.push_back(cut.chart);
                continue;
            }
            const geometry::SurfaceIntersectionChart refined =
                geometry::refineIntersectionChart(surfaceOf(cut.faceA), surfaceOf(cut.faceB), cut.chart,
                                                  PatchInterval{cut.start, cut.end}, nodingChartRefinementSteps);
            if (!refined.certified) throw Failure("union_triplet_chart", refined.reason);
            geometry::SurfaceIntersectionChart chart = cut.chart;
            chart.box[chart.graphAxis] = PatchInterval{cut.start, cut.end};
            restricted_.push_back(std::move(chart));
        }
    }

    void findTripleJunctions() {
        const std::size_t count = engine_.cuts.size();
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t j = i + 1; j < count; ++j) {
                // Every pair is charged, searched or not, so the work budget
                // bounds the quadratic search.
                engine_.throwIfStopped();
                if (excluded_[i] || excluded_[j]) continue;
                searchCutPair(i, j);
            }
        }
    }

    void searchCutPair(std::size_t i, std::size_t j) {
        const NativeCut& first = engine_.cuts[i];
        const NativeCut& second = engine_.cuts[j];
        // The pair search visits every pair of cuts: no allocation here.
        std::array<std::size_t, 4> faceList{first.faceA, first.faceB, second.faceA, second.faceB};
        std::sort(faceList.begin(), faceList.end());
        if (std::unique(faceList.begin(), faceList.end()) - faceList.begin() != 3) return;
        const std::array<std::size_t, 3> triple{faceList[0], faceList[1], faceList[2]};
        const std::vector<FaceData>& faces = engine_.faces;
        if (faces.at(triple[0]).operand == faces.at(triple[1]).operand ||
            faces.at(triple[0]).operand == faces.at(triple[2]).operand ||
            faces.at(triple[1]).operand == faces.at(triple[2]).operand)
            return;

        std::array<std::optional<NodingFaceBox>, 3> boxes;
        for (std::size_t c : {i, j}) {
            const NativeCut& cut = engine_.cuts[c];
            const geometry::SurfaceIntersectionChart& chart = restricted_[c];
            if (!intersectFaceBox(boxes[nodingPositionInTriple(triple, cut.faceA)], {chart.box[0], chart.box[1]}))
                return;
            if (!intersectFaceBox(boxes[nodingPositionInTriple(triple, cut.faceB)], {chart.box[2], chart.box[3]}))
                return;
        }

        TripletBox domain;
        const bool widen = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformWidenedTripleDomains);
        for (std::size_t k = 0; k < 3; ++k) {
            const double margin = std::max(1e-12, faces.at(triple[k]).parameterTolerance);
            for (std::size_t d = 0; d < 2; ++d) {
                PatchInterval interval = (*boxes[k])[d];
                if (widen && !(interval.lo < interval.hi)) interval = {interval.lo - margin, interval.hi + margin};
                domain.intervals[2 * k + d] = interval;
            }
        }

        const std::uint64_t remaining = engine_.remainingWork();
        // A spent budget is the budget's failure, not a cover that could not
        // start for want of work.
        if (remaining == 0) engine_.throwWorkSpent();
        const geometry::AnalyticSurface* const surfaces[3] = {&surfaceOf(triple[0]), &surfaceOf(triple[1]),
                                                              &surfaceOf(triple[2])};
        geometry::TripleSurfaceRootLimits limits;
        limits.workBudget = std::min(nodingCoverWorkCap, remaining);
        limits.pendingBudget = std::min<std::uint64_t>(engine_.itemLimit, nodingCoverPendingCap);
        limits.rootBudget = engine_.itemLimit;
        limits.depthLimit = nodingCoverDepth;
        geometry::TripleSurfaceRootCover cover =
            geometry::coverTripleSurfaceRoots(surfaces, domain, limits, engine_.stopCallback());
        if (!cover.complete) {
            // The cover stops on the engine's stop check too and then reads as
            // cancelled; when what it ran out of was the Boolean's budget,
            // that is what the failure says.
            if (engine_.budgetExceeded.load() || engine_.remainingWork() == 0) engine_.throwWorkSpent();
            throw Failure("union_triplet_cover", cover.message);
        }

        for (TripletRootCertificate& root : cover.roots) {
            engine_.throwIfStopped();
            if (NodingTripleJunction* known = knownTripleJunction(triple, root)) {
                known->cuts.insert({i, j});
                continue;
            }
            recordTripleJunction(triple, std::move(root), i, j);
        }
    }

    // The triple junction of the same faces that this root is, or null for a
    // root apart from all of them.
    NodingTripleJunction* knownTripleJunction(const std::array<std::size_t, 3>& triple,
                                              const TripletRootCertificate& root) {
        for (NodingTripleJunction& known : tripleJunctions_) {
            if (known.faces != triple) continue;
            if (known.root.uniquenessBox.contains(root.rootBox) || root.uniquenessBox.contains(known.root.rootBox))
                return &known;
            if (!rootBoxesDisjoint(known.root.rootBox, root.rootBox))
                throw Failure("union_triplet_identity", "Native triple-surface root identity is unresolved");
        }
        return nullptr;
    }

    void recordTripleJunction(const std::array<std::size_t, 3>& triple, TripletRootCertificate root, std::size_t i,
                              std::size_t j) {
        if (tripleJunctions_.size() >= engine_.itemLimit)
            throw Failure("union_budget", "Triple-surface junction budget exceeded");
        const geometry::Point3 position = tripleRootPosition(root.spatialBounds);
        if (tripleRootSize(root.spatialBounds) > engine_.tolerance * nodingPositionBudgetFraction)
            throw Failure("union_triplet_precision", "Native triple-surface position exceeds its junction budget");
        const std::size_t junction = engine_.newJunction(position, false, VertexId{});
        tripleJunctions_.push_back(NodingTripleJunction{triple, std::move(root), junction, {i, j}});
    }

    // One event per cut and triple junction on it: the junction's parameter
    // points on the cut's two faces and its interval along the cut.
    void placeEvents() {
        events_.assign(engine_.cuts.size(), {});
        for (const NodingTripleJunction& triple : tripleJunctions_) {
            const std::array<PatchInterval, 6>& box = triple.root.rootBox.intervals;
            for (std::size_t c : triple.cuts) {
                const NativeCut& cut = engine_.cuts[c];
                const std::size_t a = nodingPositionInTriple(triple.faces, cut.faceA);
                const std::size_t b = nodingPositionInTriple(triple.faces, cut.faceB);
                NodingCutEvent event;
                event.endpoint.junction = triple.junction;
                event.endpoint.uv = {geometry::ParameterPoint2{geometry::intervalMidpoint(box[2 * a]),
                                                               geometry::intervalMidpoint(box[2 * a + 1])},
                                     geometry::ParameterPoint2{geometry::intervalMidpoint(box[2 * b]),
                                                               geometry::intervalMidpoint(box[2 * b + 1])}};
                const std::uint32_t axis = restricted_[c].graphAxis;
                const std::size_t face = axis < 2 ? a : b;
                const PatchInterval& along = box[2 * face + axis % 2];
                event.lower = along.lo;
                event.upper = along.hi;
                // An end of a cut lies on a trim or a chart boundary, where
                // the root's certificate says nothing about the cut's end
                // node; a root reaching it cannot be placed.
                if (event.lower <= cut.start || event.upper >= cut.end)
                    throw Failure("union_triplet_boundary",
                                  "Triple-surface root overlaps a trim or chart boundary without an endpoint "
                                  "certificate");
                events_[c].push_back(std::move(event));
            }
        }
    }

    std::vector<NativeCut> splitCuts() {
        std::vector<NativeCut> noded;
        noded.reserve(engine_.cuts.size());
        for (std::size_t c = 0; c < engine_.cuts.size(); ++c) {
            std::vector<NodingCutEvent>& events = events_[c];
            std::stable_sort(events.begin(), events.end(),
                             [](const NodingCutEvent& x, const NodingCutEvent& y) { return x.lower < y.lower; });
            NativeCut running = engine_.cuts[c];
            double bound = running.start;
            for (const NodingCutEvent& event : events) {
                engine_.throwIfStopped();
                if (!(bound < event.lower))
                    throw Failure("union_triplet_order",
                                  "Triple-surface events have unresolved native parameter order");
                bound = event.upper;
                const double at = geometry::intervalMidpoint({event.lower, event.upper});
                NativeCut piece = running;
                piece.end = at;
                piece.endEndpoint = event.endpoint;
                noded.push_back(std::move(piece));
                running.start = at;
                running.startEndpoint = event.endpoint;
            }
            noded.push_back(std::move(running));
            if (noded.size() > engine_.itemLimit) throw Failure("union_budget", "Noded native cut budget exceeded");
        }
        return noded;
    }

    Engine& engine_;
    std::vector<geometry::SurfaceIntersectionChart> restricted_;
    std::vector<bool> excluded_;
    std::vector<NodingTripleJunction> tripleJunctions_;
    std::vector<std::vector<NodingCutEvent>> events_;
};

}  // namespace

void Engine::nodeMultipleOperandCuts() {
    if (operands.size() < 3) return;
    MultipleOperandNoding(*this).run();
}

}  // namespace morvi::topology::freeform_detail
