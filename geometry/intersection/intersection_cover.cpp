#include "geometry/intersection/intersection_cover.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

#include "geometry/enclosures/enclosure_cache.h"
#include "geometry/enclosures/knot_crossing_mode.h"
#include "geometry/enclosures/surface_enclosure.h"
#include "geometry/intersection/cell_exclusion.h"
#include "geometry/intersection/closed_form_meeting.h"
#include "geometry/intersection/cylinder_seeds.h"
#include "geometry/intersection/graph_operator.h"
#include "geometry/intersection/intersection_nodes.h"
#include "geometry/intersection/revolution_plane_seed.h"
#include "geometry/kernel/cancel_latch.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/kernel/work_budget.h"
#include "geometry/primitives/bounding_box3.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

using CoverStatus = IntersectionCoverStatus;

constexpr double kProbeFactors[] = {2, 4, 8, 16, 32, 64, 128};

// Leaves the cover with a final status; thrown only inside this file.
struct CoverEnded {
    CoverStatus status;
    std::string message;
};

struct Cell {
    ParameterBox box;
    ParameterBox cellBox;
    std::uint32_t depth = 0;
};

double widthOf(const PatchInterval& x) { return x.hi - x.lo; }

bool boxInside(const ParameterBox& inner, const ParameterBox& outer) {
    for (int k = 0; k < 4; ++k) {
        if (inner[k].lo < outer[k].lo || inner[k].hi > outer[k].hi) return false;
    }
    return true;
}

const CylindricalSurface* asCylinder(const AnalyticSurface& s) { return std::get_if<CylindricalSurface>(&s.value()); }

// Whether the cells of a pair split by their size in space rather than by
// their share of the cell. Splines, and two cones (the recognised bands of
// swept spline sides), have parameter units whose lengths differ by far
// along the two axes: a band spans a wide angle but a short generator, so
// halving both shares alike leaves slivers too thin for a chart, and one
// crossing of two bands needs hundreds of charts.
bool pairSplitsByPatchSize(const AnalyticSurface& s1, const AnalyticSurface& s2) {
    if (isSplineSurface(s1) || isSplineSurface(s2)) return true;
    return s1.kind() == SurfaceKind::conical && s2.kind() == SurfaceKind::conical;
}

// The probe box of one axis and factor: the graph axis grows by an eighth of
// its width, every other interval by `factor` widths, each clipped to `clip`.
ParameterBox probeBox(const ParameterBox& box, int axis, double factor, const ParameterBox& clip) {
    ParameterBox probe = box;
    for (int k = 0; k < 4; ++k) {
        const double w = widthOf(box[k]);
        const double grow = (k == axis ? 0.125 : factor) * w;
        probe[k] = {std::max(box[k].lo - grow, clip[k].lo), std::min(box[k].hi + grow, clip[k].hi)};
    }
    return probe;
}

class CoverRun {
public:
    CoverRun(const AnalyticSurface& s1, const PatchRectangle& r1, const AnalyticSurface& s2, const PatchRectangle& r2,
             const IntersectionCoverLimits& limits, const IntersectionCancel& cancel, SurfaceIntersectionCover& cover)
        : s1_(s1),
          s2_(s2),
          input_(parameterBoxOf(r1, r2)),
          limits_(limits),
          cancel_(&cancel),
          work_(limits.workBudget, nullptr, {.countRefused = false}),
          cover_(cover) {
        const topology::KernelContext& context = topology::kernelContext();
        active_ = context.revisionActive;
        revision_ = storedGeometryRevision();
    }

    // Returns normally only for the two complete endings that keep the charts.
    void run() {
        if (revision_ >= kRevisionClosedFormCover && answerInClosedForm()) return;
        prepareForms();
        pushInitialCells();
        appendSeedCharts();
        while (!stack_.empty()) processTopCell();
        cover_.status = cover_.charts.empty() ? CoverStatus::empty : CoverStatus::covered;
        cover_.message = "Every parameter cell was excluded or covered by a certified graph";
    }

private:
    bool answerInClosedForm() {
        bool seamConflict = false;
        OptionalCharts closed =
            closedFormMeetingCharts(s1_, rectangle(input_, 0), s2_, rectangle(input_, 1), seamConflict);
        if (closed) {
            if (closed->size() > limits_.chartBudget)
                end(CoverStatus::budgetExceeded, "Intersection chart budget exceeded");
            cover_.charts = std::move(*closed);
            cover_.closedForm = true;
            cover_.workUsed = cover_.charts.size() + 1;
            cover_.message = "The surfaces meet only in the straight lines of their closed form";
            cover_.status = cover_.charts.empty() ? CoverStatus::empty : CoverStatus::covered;
            return true;
        }
        if (seamConflict) {
            end(CoverStatus::unresolved,
                "Intersection regularity or a domain event remains unresolved: two seams meet on the circle the "
                "surfaces share");
        }
        return false;
    }

    static PatchRectangle rectangle(const ParameterBox& box, int surface) {
        return surface == 0 ? PatchRectangle{box[0], box[1]} : PatchRectangle{box[2], box[3]};
    }

    void prepareForms() {
        cylinder12_ = cylinderForm(s1_, s2_);
        cylinder21_ = cylinderForm(s2_, s1_);
        cone12_ = coneCylinderForm(s1_, s2_);
        cone21_ = coneCylinderForm(s2_, s1_);
    }

    void pushInitialCells() {
        const std::vector<PatchRectangle> a = initialIntersectionPatches(s1_, rectangle(input_, 0), limits_.cellBudget);
        const std::vector<PatchRectangle> b = initialIntersectionPatches(s2_, rectangle(input_, 1), limits_.cellBudget);
        if (b.empty() || limits_.cellBudget / b.size() < a.size()) {
            end(CoverStatus::budgetExceeded, "Initial intersection patch budget exceeded");
        }
        stack_.reserve(a.size() * b.size() + 2);
        for (const PatchRectangle& ra : a) {
            for (const PatchRectangle& rb : b) {
                const ParameterBox box = parameterBoxOf(ra, rb);
                stack_.push_back(Cell{box, box, 0});
            }
        }
    }

    void appendChart(SurfaceIntersectionChart chart) {
        if (cover_.charts.size() >= limits_.chartBudget)
            end(CoverStatus::budgetExceeded, "Intersection chart budget exceeded");
        cover_.charts.push_back(std::move(chart));
    }

    void appendSeedCharts() {
        const PatchRectangle r1 = rectangle(input_, 0);
        const PatchRectangle r2 = rectangle(input_, 1);
        const IntersectionCancel seedCancel = [this] { return cancelRequested(); };
        if (revision_ >= kRevisionRevolutionPlaneSeed) {
            for (SurfaceIntersectionChart& c : seedRevolutionPlaneCharts(s1_, r1, s2_, r2, seedCancel)) {
                appendChart(std::move(c));
            }
        }
        for (SurfaceIntersectionChart& c : seedCrossedCylinderCharts(s1_, r1, s2_, r2, seedCancel)) {
            appendChart(std::move(c));
        }
        for (SurfaceIntersectionChart& c : seedConeCylinderCharts(s1_, r1, s2_, r2, seedCancel))
            appendChart(std::move(c));
        for (SurfaceIntersectionChart& c : seedRuledSplineCylinderCharts(s1_, r1, s2_, r2, seedCancel)) {
            appendChart(std::move(c));
        }
        std::vector<SurfaceIntersectionChart> branchCharts;
        cover_.nodes = seedIntersectionNodes(s1_, r1, s2_, r2, branchCharts, seedCancel);
        if (cover_.charts.size() + branchCharts.size() > limits_.chartBudget) {
            end(CoverStatus::budgetExceeded, "Intersection chart budget exceeded");
        }
        for (SurfaceIntersectionChart& c : branchCharts) cover_.charts.push_back(std::move(c));
    }

    // Latched, so that a seed stopped by a cancel can never be followed by a
    // cover that goes on as if the seed had finished.
    bool cancelRequested() { return cancel_(); }

    void pollCancel() {
        if (cancelRequested()) end(CoverStatus::cancelled, "Intersection cover cancelled");
    }

    // A refused unit is not counted: the reported work never passes the budget.
    void spendWork(const ParameterBox& box) {
        if (work_.charge() == WorkStop::exhausted) {
            end(CoverStatus::budgetExceeded, "Intersection cover work budget exceeded after " +
                                                 std::to_string(cover_.charts.size()) + " charts at" +
                                                 describeParameterBox(box));
        }
        cover_.workUsed = work_.used();
    }

    bool coveredAlready(const ParameterBox& box) const {
        for (const SurfaceIntersectionChart& c : cover_.charts) {
            if (boxInside(box, c.box)) return true;
        }
        for (const SurfaceIntersectionNode& n : cover_.nodes) {
            if (boxInside(box, n.coveredBox)) return true;
        }
        return false;
    }

    // Step 10: false drops the cell.
    bool contractPlanarPatches(ParameterBox& box) const {
        if (!active_) return true;
        if (!contractPlaneRectangle(s1_, s2_, rectangle(box, 1), box[0], box[1])) return false;
        return contractPlaneRectangle(s2_, s1_, rectangle(box, 0), box[2], box[3]);
    }

    bool cheapTestsDrop(const ParameterBox& box) const {
        const BoundingBox3 b1 = surfaceBounds(s1_, rectangle(box, 0));
        const BoundingBox3 b2 = surfaceBounds(s2_, rectangle(box, 1));
        if (boundingBoxesDisjoint(b1, b2)) return true;
        if (revision_ >= kRevisionPatchSeparation &&
            patchesSeparated(s1_, rectangle(box, 0), s2_, rectangle(box, 1), 6))
            return true;
        if (!cylinder12_.mayMeet(rectangle(box, 0))) return true;
        if (!cylinder21_.mayMeet(rectangle(box, 1))) return true;
        if (!cone12_.mayMeet(rectangle(box, 0))) return true;
        return !cone21_.mayMeet(rectangle(box, 1));
    }

    SurfaceIntersectionChart strict(const ParameterBox& box, int axis) const {
        return applyGraphOperator(s1_, rectangle(box, 0), s2_, rectangle(box, 1), axis, false);
    }

    // Step 15. Returns true when the cell is dropped.
    bool contractionPrePass(const ParameterBox& box) {
        hullCertified_ = false;
        if (!active_) return false;
        hull_ = box;
        bool excluded = false;
        for (int axis = 0; axis < 4 && !excluded; ++axis) {
            spendWork(box);
            const SurfaceIntersectionChart r =
                applyGraphOperator(s1_, rectangle(box, 0), s2_, rectangle(box, 1), axis, true);
            if (r.excluded) {
                excluded = true;
                break;
            }
            if (!r.certified) continue;
            hullCertified_ = true;
            for (int k = 0; k < 4; ++k) {
                hull_[k] = clampTo(hull_[k], r.box[k]);
                if (hull_[k].lo > hull_[k].hi) excluded = true;
            }
        }
        if (excluded) return true;
        if (revision_ >= kRevisionHullInsideChartDrop && hullCertified_) {
            for (const SurfaceIntersectionChart& c : cover_.charts) {
                if (boxInside(hull_, c.box)) return true;
            }
        }
        return false;
    }

    // Returns true when the probe decided the cell (excluded or charted).
    bool tryProbe(const ParameterBox& probe, int axis, bool beyondCell) {
        SurfaceIntersectionChart r = strict(probe, axis);
        if (r.excluded) return true;
        if (!r.certified) return false;
        if (cover_.charts.size() >= limits_.chartBudget)
            end(CoverStatus::budgetExceeded, "Intersection chart budget exceeded");
        r.box = probe;
        cover_.charts.push_back(std::move(r));
        if (beyondCell) cover_.reachesBeyondCell = true;
        return true;
    }

    bool probePhase1(const Cell& cell, const ParameterBox& box) {
        const std::size_t factorCount = active_ ? std::size(kProbeFactors) : 3;
        for (std::size_t i = 0; i < factorCount; ++i) {
            for (int axis = 0; axis < 4; ++axis) {
                pollCancel();
                spendWork(box);
                if (tryProbe(probeBox(box, axis, kProbeFactors[i], cell.cellBox), axis, false)) return true;
            }
        }
        return false;
    }

    // Step 19: a certified hull pressed against an inner edge of its cell and
    // thin across it is a branch that leaves the cell.
    bool boundaryTriggered(const Cell& cell) const {
        if (!hullCertified_) return false;
        constexpr int kPartner[4] = {1, 0, 3, 2};
        for (int k = 0; k < 4; ++k) {
            const PatchInterval& c = cell.cellBox[k];
            const PatchInterval& h = hull_[k];
            const double w = widthOf(c);
            const bool atLower = h.lo - c.lo <= 1e-6 * w && c.lo > input_[k].lo;
            const bool atUpper = c.hi - h.hi <= 1e-6 * w && c.hi < input_[k].hi;
            if (!atLower && !atUpper) continue;
            const int p = kPartner[k];
            if (widthOf(hull_[p]) * 0.001 * w > widthOf(h) * widthOf(cell.cellBox[p])) return true;
        }
        return false;
    }

    bool probePhase2(const Cell& cell, const ParameterBox& box) {
        for (double factor : kProbeFactors) {
            for (int axis = 0; axis < 4; ++axis) {
                const ParameterBox probe = probeBox(box, axis, factor, input_);
                if (boxInside(probe, cell.cellBox)) continue;
                pollCancel();
                spendWork(box);
                try {
                    KnotCrossingModeScope knotCrossing(true);
                    if (tryProbe(probe, axis, true)) return true;
                } catch (const std::invalid_argument&) {
                    continue;
                }
            }
        }
        return false;
    }

    // Step 21: a cylinder cell against its seam may hold a branch that runs
    // across the seam; only probes that cross it are tried.
    bool seamProbes(const Cell& cell, const ParameterBox& box) {
        for (double factor : kProbeFactors) {
            for (int axis = 0; axis < 4; ++axis) {
                ParameterBox probe = box;
                bool crossesSeam = false;
                for (int k = 0; k < 4; ++k) {
                    const double w = widthOf(box[k]);
                    const double grow = (k == axis ? 0.125 : factor) * w;
                    const double lo = box[k].lo - grow;
                    const double hi = box[k].hi + grow;
                    const CylindricalSurface* cylinder = (k == 0)   ? asCylinder(s1_)
                                                         : (k == 2) ? asCylinder(s2_)
                                                                    : nullptr;
                    const bool fullTurn = cylinder && cylinder->domain().u.width() >= twoPi - 1e-12;
                    if (!fullTurn) {
                        probe[k] = {std::max(lo, cell.cellBox[k].lo), std::min(hi, cell.cellBox[k].hi)};
                        continue;
                    }
                    const ParameterDomain& d = cylinder->domain().u;
                    const bool reachesLower = box[k].lo <= d.lower;
                    const bool reachesUpper = box[k].hi >= d.upper;
                    if (!reachesLower && !reachesUpper) {
                        probe[k] = {std::max(lo, cell.cellBox[k].lo), std::min(hi, cell.cellBox[k].hi)};
                        continue;
                    }
                    const double cellWidth = widthOf(cell.cellBox[k]);
                    const double lowClip = reachesLower ? d.lower - cellWidth : cell.cellBox[k].lo;
                    const double highClip = reachesUpper ? d.upper + cellWidth : cell.cellBox[k].hi;
                    probe[k] = {std::max(lo, lowClip), std::min(hi, highClip)};
                    if (probe[k].lo < d.lower || probe[k].hi > d.upper) crossesSeam = true;
                }
                if (!crossesSeam) continue;
                pollCancel();
                spendWork(box);
                if (tryProbe(probe, axis, false)) return true;
            }
        }
        return false;
    }

    int largestRatioAxis(const double (&ratio)[4]) const {
        int best = 0;
        for (int k = 1; k < 4; ++k) {
            if (ratio[k] > ratio[best]) best = k;
        }
        return best;
    }

    int splitAxis(const Cell& cell, const ParameterBox& box, const double (&ratio)[4]) const {
        int axis = largestRatioAxis(ratio);
        const double largest = ratio[axis];
        if (revision_ >= kRevisionSplineSplitAxis && largest <= 0.25 && pairSplitsByPatchSize(s1_, s2_)) {
            const SurfaceEnclosure e1 = surfacePatchEnclosure(s1_, rectangle(box, 0));
            const SurfaceEnclosure e2 = surfacePatchEnclosure(s2_, rectangle(box, 1));
            const PatchInterval* derivative[4] = {e1.derivativeU, e1.derivativeV, e2.derivativeU, e2.derivativeV};
            double size[4];
            bool finite = true;
            for (int k = 0; k < 4; ++k) {
                double sum = 0.0;
                for (int c = 0; c < 3; ++c) {
                    sum +=
                        std::max(derivative[k][c].lo * derivative[k][c].lo, derivative[k][c].hi * derivative[k][c].hi);
                }
                size[k] = std::sqrt(sum) * widthOf(box[k]);
                finite = finite && std::isfinite(size[k]);
            }
            if (finite) {
                axis = 0;
                for (int k = 1; k < 4; ++k) {
                    if (size[k] > size[axis]) axis = k;
                }
            }
        }
        if (!hullCertified_) return axis;
        double g = 0.125;
        for (int k = 0; k < 4; ++k) {
            if (widthOf(hull_[k]) >= 0.25 * widthOf(box[k])) continue;
            if (revision_ >= kRevisionSplineSplitAxis && largest > 64 * ratio[k]) continue;
            const double q =
                std::min(cell.cellBox[k].hi - hull_[k].hi, hull_[k].lo - cell.cellBox[k].lo) / widthOf(box[k]);
            if (q < g) {
                g = q;
                axis = k;
            }
        }
        return axis;
    }

    void processTopCell() {
        pollCancel();
        spendWork(stack_.back().box);
        Cell cell = stack_.back();
        stack_.pop_back();
        ParameterBox& box = cell.box;
        hullCertified_ = false;

        if (!contractPlanarPatches(box)) return;
        if (coveredAlready(box)) return;
        if (cheapTestsDrop(box)) return;
        if (contractionPrePass(box)) return;

        spendWork(box);
        if (certifyAnyGraphChart(s1_, rectangle(box, 0), s2_, rectangle(box, 1)).excluded) return;

        double ratio[4];
        for (int k = 0; k < 4; ++k) ratio[k] = widthOf(box[k]) / widthOf(cell.cellBox[k]);
        const bool probing = ratio[largestRatioAxis(ratio)] <= 0.25;
        if (probing) {
            if (probePhase1(cell, box)) return;
            if (active_ && boundaryTriggered(cell) && probePhase2(cell, box)) return;
            if (revision_ >= kRevisionSeamProbes && seamProbes(cell, box)) return;
        }

        const int axis = splitAxis(cell, box, ratio);
        if (cell.depth >= limits_.depthLimit) {
            end(CoverStatus::unresolved,
                "Intersection regularity or a domain event remains unresolved at" + describeParameterBox(box));
        }
        if (stack_.size() + 2 > limits_.cellBudget) {
            end(CoverStatus::budgetExceeded, "Intersection cover subdivision budget exceeded");
        }
        const double mid = intervalMidpoint(box[axis]);
        if (mid == box[axis].lo || mid == box[axis].hi) {
            end(CoverStatus::numericalBreakdown, "Intersection cover reached parameter resolution");
        }
        Cell upper = cell;
        upper.box[axis].lo = mid;
        upper.depth = cell.depth + 1;
        Cell lower = cell;
        lower.box[axis].hi = mid;
        lower.depth = cell.depth + 1;
        stack_.push_back(upper);
        stack_.push_back(lower);
    }

    [[noreturn]] static void end(CoverStatus status, std::string message) {
        throw CoverEnded{status, std::move(message)};
    }

    const AnalyticSurface& s1_;
    const AnalyticSurface& s2_;
    const ParameterBox input_;
    const IntersectionCoverLimits limits_;
    CancelLatch cancel_;
    WorkBudget work_;
    SurfaceIntersectionCover& cover_;
    bool active_ = false;
    std::uint32_t revision_ = 0;
    CylinderForm cylinder12_, cylinder21_;
    ConeCylinderForm cone12_, cone21_;
    std::vector<Cell> stack_;
    ParameterBox hull_{};
    bool hullCertified_ = false;
};

void finishWithFailure(SurfaceIntersectionCover& cover, CoverStatus status, std::string message) {
    cover.status = status;
    cover.message = std::move(message);
    cover.charts.clear();
    cover.nodes.clear();
}

}  // namespace

PatchRectangle patchRectangleOf(const SurfaceParameterDomain& d) {
    return {{d.u.lower, d.u.upper}, {d.v.lower, d.v.upper}};
}

std::string describeParameterBox(const ParameterBox& box) {
    std::string text;
    char buffer[96];
    for (const PatchInterval& x : box) {
        std::snprintf(buffer, sizeof buffer, " [%.17g,%.17g]", x.lo, x.hi);
        text += buffer;
    }
    return text;
}

std::vector<PatchRectangle> initialIntersectionPatches(const AnalyticSurface& surface, const PatchRectangle& r,
                                                       std::size_t cellBudget) {
    switch (surface.kind()) {
        case SurfaceKind::bspline:
            return splineIntersectionPatches(std::get<BSplineSurface>(surface.value()), r, cellBudget);
        case SurfaceKind::rationalBSpline:
            return splineIntersectionPatches(std::get<RationalBSplineSurface>(surface.value()), r, cellBudget);
        case SurfaceKind::revolution:
            return revolutionIntersectionPatches(std::get<RevolutionSurface>(surface.value()), r, cellBudget);
        default:
            return {r};
    }
}

SurfaceIntersectionCover coverSurfaceIntersection(
    const AnalyticSurface& surface1, const SurfaceParameterDomain& rectangle1, const AnalyticSurface& surface2,
    const SurfaceParameterDomain& rectangle2, const IntersectionCoverLimits& limits, const IntersectionCancel& cancel) {
    SurfaceIntersectionCover cover;
    try {
        const PatchRectangle r1 = patchRectangleOf(rectangle1);
        const PatchRectangle r2 = patchRectangleOf(rectangle2);
        requirePatchRange(r1);
        requirePatchRange(r2);
        if (limits.workBudget == 0 || limits.chartBudget == 0 || limits.cellBudget == 0 || limits.depthLimit < 1 ||
            limits.depthLimit > 128) {
            finishWithFailure(cover, CoverStatus::invalidInput, "Invalid automatic intersection cover limits");
            return cover;
        }
        if (cancel && cancel()) {
            finishWithFailure(cover, CoverStatus::cancelled, "Intersection cover cancelled");
            return cover;
        }
        if (!hasConservativePatchAdapter(surface1) || !hasConservativePatchAdapter(surface2)) {
            finishWithFailure(cover, CoverStatus::noPatchAdapter,
                              "Surface family requires a conservative patch adapter");
            return cover;
        }
        const SurfaceEnclosureCacheScope memo(surface1, surface2);
        CoverRun(surface1, r1, surface2, r2, limits, cancel, cover).run();
    } catch (const CoverEnded& ended) {
        finishWithFailure(cover, ended.status, ended.message);
    } catch (const std::invalid_argument& error) {
        finishWithFailure(cover, CoverStatus::invalidInput, error.what());
    } catch (const std::length_error& error) {
        finishWithFailure(cover, CoverStatus::budgetExceeded, error.what());
    } catch (const std::runtime_error& error) {
        finishWithFailure(cover, CoverStatus::numericalBreakdown, error.what());
    }
    return cover;
}

}  // namespace morvi::geometry
