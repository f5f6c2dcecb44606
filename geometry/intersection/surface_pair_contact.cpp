#include "geometry/intersection/surface_pair_contact.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "geometry/enclosures/surface_enclosure.h"
#include "geometry/kernel/work_budget.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

using PairStatus = SurfacePairStatus;

struct ContactEnded {
    PairStatus status;
    const char* message;
};

struct ContactCell {
    ParameterBox box;
    std::uint32_t depth = 0;
};

[[noreturn]] void endContact(PairStatus status, const char* message) { throw ContactEnded{status, message}; }

bool validLimits(const SurfacePairLimits& limits) {
    const double r = limits.resolutionRatio;
    return limits.workBudget > 0 && limits.candidateBudget > 0 && limits.depthLimit > 0 && std::isfinite(r) &&
           r > 0.0 && r <= 1.0;
}

void searchContacts(const AnalyticSurface& s1, const AnalyticSurface& s2, const ParameterBox& input,
                    const SurfacePairLimits& limits, const IntersectionCancel& cancel, SurfacePairIntersection& out) {
    const std::vector<PatchRectangle> a =
        initialIntersectionPatches(s1, {input[0], input[1]}, static_cast<std::size_t>(limits.candidateBudget));
    const std::vector<PatchRectangle> b =
        initialIntersectionPatches(s2, {input[2], input[3]}, static_cast<std::size_t>(limits.candidateBudget));
    if (b.empty() || limits.candidateBudget / b.size() < a.size()) {
        endContact(PairStatus::budgetExceeded, "Initial surface-pair budget exceeded");
    }
    std::vector<ContactCell> stack;
    stack.reserve(a.size() * b.size() + 2);
    for (const PatchRectangle& ra : a) {
        for (const PatchRectangle& rb : b) stack.push_back({parameterBoxOf(ra, rb), 0});
    }
    // A refused unit is not counted: the reported work never passes the budget.
    WorkBudget work(limits.workBudget, &cancel, {.countRefused = false});
    while (!stack.empty()) {
        const WorkStop stop = work.charge();
        out.workUsed = work.used();
        if (stop == WorkStop::cancelled) endContact(PairStatus::cancelled, "Intersection cancelled");
        if (stop == WorkStop::exhausted) endContact(PairStatus::budgetExceeded, "Intersection work budget exceeded");
        const ContactCell cell = stack.back();
        stack.pop_back();
        BoundingBox3 bounds1 = surfaceBounds(s1, {cell.box[0], cell.box[1]});
        BoundingBox3 bounds2 = surfaceBounds(s2, {cell.box[2], cell.box[3]});
        if (boundingBoxesDisjoint(bounds1, bounds2)) continue;

        int axis = 0;
        double largest = -1.0;
        for (int k = 0; k < 4; ++k) {
            const double ratio = (cell.box[k].hi - cell.box[k].lo) / (input[k].hi - input[k].lo);
            if (ratio > largest) {
                largest = ratio;
                axis = k;
            }
        }
        if (largest <= limits.resolutionRatio) {
            if (out.candidates.size() >= limits.candidateBudget) {
                endContact(PairStatus::budgetExceeded, "Intersection candidate budget exceeded");
            }
            out.candidates.push_back({cell.box, std::move(bounds1), std::move(bounds2)});
            continue;
        }
        if (cell.depth >= limits.depthLimit || limits.candidateBudget < out.candidates.size() + stack.size() + 2) {
            endContact(PairStatus::budgetExceeded, "Intersection subdivision budget exceeded");
        }
        const double mid = intervalMidpoint(cell.box[axis]);
        if (mid == cell.box[axis].lo || mid == cell.box[axis].hi) {
            endContact(PairStatus::numericalBreakdown, "Parameter subdivision reached floating-point resolution");
        }
        ContactCell upper{cell.box, cell.depth + 1};
        upper.box[axis].lo = mid;
        ContactCell lower{cell.box, cell.depth + 1};
        lower.box[axis].hi = mid;
        stack.push_back(upper);
        stack.push_back(lower);
    }
    out.status = out.candidates.empty() ? PairStatus::noContact : PairStatus::candidatesFound;
}

void finishContact(SurfacePairIntersection& out, PairStatus status, std::string message) {
    out.status = status;
    out.message = std::move(message);
    out.candidates.clear();
}

}  // namespace

SurfacePairIntersection intersectSurfacePair(const AnalyticSurface& surface1, const SurfaceParameterDomain& rectangle1,
                                             const AnalyticSurface& surface2, const SurfaceParameterDomain& rectangle2,
                                             const SurfacePairLimits& limits, const IntersectionCancel& cancel) {
    SurfacePairIntersection out;
    try {
        const PatchRectangle r1 = patchRectangleOf(rectangle1);
        const PatchRectangle r2 = patchRectangleOf(rectangle2);
        requirePatchRange(r1);
        requirePatchRange(r2);
        if (!validLimits(limits)) endContact(PairStatus::invalidInput, "Invalid intersection limits");
        if (cancel && cancel()) endContact(PairStatus::cancelled, "Intersection cancelled");
        if (!hasConservativePatchAdapter(surface1) || !hasConservativePatchAdapter(surface2)) {
            endContact(PairStatus::noPatchAdapter, "Surface family requires a conservative patch adapter");
        }
        searchContacts(surface1, surface2, parameterBoxOf(r1, r2), limits, cancel, out);
    } catch (const ContactEnded& ended) {
        finishContact(out, ended.status, ended.message);
    } catch (const std::invalid_argument& error) {
        finishContact(out, PairStatus::invalidInput, error.what());
    } catch (const std::length_error& error) {
        finishContact(out, PairStatus::budgetExceeded, error.what());
    } catch (const std::runtime_error& error) {
        finishContact(out, PairStatus::numericalBreakdown, error.what());
    }
    return out;
}

}  // namespace morvi::geometry
