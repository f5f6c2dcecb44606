#include "geometry/triple/triple_surface_root_cover.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "geometry/intersection/intersection_chart.h"
#include "geometry/kernel/work_budget.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {

namespace {

using topology::nextAbove;
using topology::nextBelow;

constexpr unsigned coverIterations = 24;

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

bool isOpenInterval(const PatchInterval& x) { return std::isfinite(x.lo) && std::isfinite(x.hi) && x.lo < x.hi; }

bool hasFiniteInteriors(const TripletBox& box) {
    for (const PatchInterval& x : box.intervals)
        if (!isOpenInterval(x)) return false;
    return true;
}

bool excludesZero(const PatchInterval& x) { return x.lo > 0.0 || x.hi < 0.0; }

// nextAbove throws on a non-finite sum, so an overflow cannot pass as a bound.
double raisedSum(double sum, double term) { return nextAbove(sum + term); }

PatchRectangle rectangleOf(const TripletBox& box, int surface) {
    return {box.intervals[2 * surface], box.intervals[2 * surface + 1]};
}

bool polled(const std::function<bool()>& cancelled) { return cancelled && cancelled(); }

// The Krawczyk image of one iteration and the matrix I − Y·J it used.
struct KrawczykStep {
    std::array<PatchInterval, 6> image{};
    TripletIntervalMatrix m{};
};

KrawczykStep krawczykImage(const AnalyticSurface* const surfaces[3], const TripletBox& x, const TripletMatrix& y,
                           const TripletIntervalMatrix& jacobian) {
    std::array<double, 6> mid{};
    TripletBox point;
    for (int i = 0; i < 6; ++i) {
        mid[i] = intervalMidpoint(x.intervals[i]);
        point.intervals[i] = pointInterval(mid[i]);
    }
    const std::array<PatchInterval, 6> residualAtMid = evaluateTripletSystem(surfaces, point).residual;
    KrawczykStep step;
    for (int i = 0; i < 6; ++i) {
        PatchInterval k = pointInterval(mid[i]);
        for (int j = 0; j < 6; ++j) k = k - pointInterval(y[i][j]) * residualAtMid[j];
        for (int c = 0; c < 6; ++c) {
            PatchInterval m = pointInterval(i == c ? 1.0 : 0.0);
            for (int j = 0; j < 6; ++j) m = m - pointInterval(y[i][j]) * jacobian[j][c];
            step.m[i][c] = m;
            const PatchInterval offset{nextBelow(x.intervals[c].lo - mid[c]), nextAbove(x.intervals[c].hi - mid[c])};
            k = k + m * offset;
        }
        step.image[i] = k;
    }
    return step;
}

BoundingBox3 spatialBoundsOf(const AnalyticSurface* const surfaces[3], const TripletBox& box) {
    PatchInterval running[3];
    for (int s = 0; s < 3; ++s) {
        const SurfaceEnclosure e = surfacePatchEnclosure(*surfaces[s], rectangleOf(box, s));
        for (int c = 0; c < 3; ++c) {
            running[c] = s == 0 ? e.point[c] : clampTo(running[c], e.point[c]);
            if (running[c].lo > running[c].hi) fail("Triplet spatial enclosures are inconsistent");
        }
    }
    for (const PatchInterval& c : running)
        if (!std::isfinite(c.lo) || !std::isfinite(c.hi))
            throw std::invalid_argument("Geometry coordinates must be finite");
    BoundingBox3 bounds;
    bounds.include(Point3(running[0].lo, running[1].lo, running[2].lo));
    bounds.include(Point3(running[0].hi, running[1].hi, running[2].hi));
    return bounds;
}

void certifyInto(TripletRootCertificate& result, const AnalyticSurface* const surfaces[3], const TripletBox& box,
                 unsigned iterations, const std::function<bool()>& cancelled) {
    if (iterations < 1 || iterations > 128 || surfaces == nullptr || surfaces[0] == nullptr || surfaces[1] == nullptr ||
        surfaces[2] == nullptr)
        fail("Invalid native triplet certificate request");
    if (!hasFiniteInteriors(box)) fail("Triplet certification requires finite nonempty parameter interiors");

    TripletBox x = box;
    for (unsigned iteration = 0; iteration < iterations; ++iteration) {
        if (polled(cancelled)) fail("Native triplet certification cancelled");
        const TripletSystem system = evaluateTripletSystem(surfaces, x);
        for (const PatchInterval& f : system.residual) {
            if (!excludesZero(f)) continue;
            if (result.certified) fail("Inconsistent native triplet enclosure");
            result.excluded = true;
            result.reason = "Native surface bounds exclude a common root";
            return;
        }
        const TripletInverse y = invertMidpointJacobian(system.jacobian);
        if (!y.succeeded) {
            result.reason = "Triplet differential is unresolved or singular";
            break;
        }
        const KrawczykStep step = krawczykImage(surfaces, x, y.inverse, system.jacobian);
        bool inside = true;
        for (int i = 0; i < 6; ++i) {
            const PatchInterval& k = step.image[i];
            const PatchInterval& xi = x.intervals[i];
            if (k.hi < xi.lo || k.lo > xi.hi) {
                if (result.certified) fail("Inconsistent native triplet contraction");
                result.excluded = true;
                result.reason = "Krawczyk image excludes a common root";
                return;
            }
            inside = inside && xi.lo < k.lo && k.hi < xi.hi;
        }
        if (!result.certified && inside && tripletContractionHolds(step.m, x)) {
            result.certified = true;
            result.uniquenessBox = x;
        }
        bool changed = false;
        for (int i = 0; i < 6; ++i) {
            const PatchInterval narrowed = clampTo(x.intervals[i], step.image[i]);
            changed = changed || narrowed.lo != x.intervals[i].lo || narrowed.hi != x.intervals[i].hi;
            x.intervals[i] = narrowed;
        }
        if (!changed) break;
    }
    if (!result.certified) {
        if (result.reason.empty()) result.reason = "No strict native triplet inclusion certificate";
        return;
    }
    result.rootBox = x;
    result.spatialBounds = spatialBoundsOf(surfaces, x);
    result.reason = "Certified unique native triple-surface root";
}

bool disjointSomewhere(const TripletBox& a, const TripletBox& b) {
    for (int i = 0; i < 6; ++i)
        if (a.intervals[i].hi < b.intervals[i].lo || b.intervals[i].hi < a.intervals[i].lo) return true;
    return false;
}

// True when `candidate` is a stored root again; throws when the two cannot be
// told apart or together.
bool isKnownRoot(const TripletRootCertificate& candidate, const std::vector<TripletRootCertificate>& roots) {
    for (const TripletRootCertificate& root : roots) {
        if (root.uniquenessBox.contains(candidate.rootBox) || candidate.uniquenessBox.contains(root.rootBox))
            return true;
        if (disjointSomewhere(candidate.rootBox, root.rootBox)) continue;
        fail("Native triplet root identity remains unresolved");
    }
    return false;
}

struct PendingBox {
    TripletBox box;
    std::uint32_t depth = 0;
};

}  // namespace

std::array<TripletBox, 2> splitTripletBox(const TripletBox& x, const TripletBox& domain) {
    int axis = 0;
    double widest = -1.0;
    for (int k = 0; k < 6; ++k) {
        const double relative =
            (x.intervals[k].hi - x.intervals[k].lo) / (domain.intervals[k].hi - domain.intervals[k].lo);
        if (relative > widest) {
            widest = relative;
            axis = k;
        }
    }
    const double w = x.intervals[axis].lo;
    const double v = x.intervals[axis].hi;
    const double c = intervalMidpoint(x.intervals[axis]);
    // The halves overlap by a thirty-second of the width, so a root on the
    // cut lies strictly inside one of them.
    const double z = (v - w) * 0.015625;
    if (!(w < c - z && v > c + z && c - z < c + z)) fail("Native triplet subdivision cannot advance");
    std::array<TripletBox, 2> halves{x, x};
    halves[0].intervals[axis] = {w, c + z};
    halves[1].intervals[axis] = {c - z, v};
    return halves;
}

namespace {

void coverInto(TripleSurfaceRootCover& result, const AnalyticSurface* const surfaces[3], const TripletBox& domain,
               const TripleSurfaceRootLimits& limits, const std::function<bool()>& cancelled) {
    if (limits.workBudget == 0 || limits.pendingBudget == 0 || limits.rootBudget == 0 || limits.depthLimit == 0)
        fail("Invalid native triplet cover budget");
    if (!hasFiniteInteriors(domain)) fail("Invalid native triplet cover domain");

    // The result reports the work units, the refused one included.
    WorkBudget work(limits.workBudget, &cancelled);
    std::vector<PendingBox> pending{{domain, 0}};
    while (!pending.empty()) {
        const WorkStop stop = work.charge();
        result.workUsed = work.used();
        if (stop == WorkStop::cancelled) fail("Native triplet cover cancelled");
        if (stop == WorkStop::exhausted) fail("Native triplet cover work budget exceeded");
        const PendingBox entry = pending.back();
        pending.pop_back();
        bool known = false;
        for (const TripletRootCertificate& root : result.roots) known = known || root.uniquenessBox.contains(entry.box);
        if (known) continue;

        TripletRootCertificate c = certifyTripletRoot(surfaces, entry.box, coverIterations, cancelled);
        if (c.excluded) continue;
        if (c.certified) {
            if (isKnownRoot(c, result.roots)) continue;
            if (result.roots.size() >= limits.rootBudget) fail("Native triplet root budget exceeded");
            result.roots.push_back(std::move(c));
            continue;
        }
        if (entry.depth >= limits.depthLimit)
            throw std::runtime_error("Native triplet cover depth exhausted: " + c.reason);
        const std::array<TripletBox, 2> halves = splitTripletBox(entry.box, domain);
        if (pending.size() + 2 > limits.pendingBudget) fail("Native triplet pending budget exceeded");
        pending.push_back({halves[1], entry.depth + 1});
        pending.push_back({halves[0], entry.depth + 1});
    }
    result.complete = true;
    result.message = "Complete native triple-surface root cover";
}

}  // namespace

bool TripletBox::contains(const TripletBox& inner) const noexcept {
    for (int i = 0; i < 6; ++i)
        if (!(intervals[i].lo <= inner.intervals[i].lo && inner.intervals[i].hi <= intervals[i].hi)) return false;
    return true;
}

TripletBox TripletRootCertificate::unitTripletBox() noexcept {
    TripletBox box;
    for (PatchInterval& x : box.intervals) x = {0.0, 1.0};
    return box;
}

TripletSystem evaluateTripletSystem(const AnalyticSurface* const surfaces[3], const TripletBox& box) {
    SurfaceEnclosure e[3];
    for (int s = 0; s < 3; ++s) e[s] = surfacePatchEnclosure(*surfaces[s], rectangleOf(box, s));
    TripletSystem system;
    for (int t = 1; t < 3; ++t) {
        for (int c = 0; c < 3; ++c) {
            const int r = 3 * (t - 1) + c;
            system.residual[r] = {nextBelow(e[0].point[c].lo - e[t].point[c].hi),
                                  nextAbove(e[0].point[c].hi - e[t].point[c].lo)};
            for (PatchInterval& entry : system.jacobian[r]) entry = {0.0, 0.0};
            system.jacobian[r][0] = e[0].derivativeU[c];
            system.jacobian[r][1] = e[0].derivativeV[c];
            system.jacobian[r][2 * t] = -e[t].derivativeU[c];
            system.jacobian[r][2 * t + 1] = -e[t].derivativeV[c];
        }
    }
    return system;
}

TripletInverse invertMidpointJacobian(const TripletIntervalMatrix& jacobian) {
    std::array<std::array<double, 12>, 6> a{};
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) a[i][j] = intervalMidpoint(jacobian[i][j]);
        a[i][6 + i] = 1.0;
    }
    TripletInverse result;
    for (int k = 0; k < 6; ++k) {
        int pivot = k;
        for (int p = k + 1; p < 6; ++p)
            if (std::fabs(a[p][k]) > std::fabs(a[pivot][k])) pivot = p;
        const double value = a[pivot][k];
        if (value == 0.0 || !std::isfinite(value)) return result;
        std::swap(a[k], a[pivot]);
        for (double& entry : a[k]) entry /= value;
        for (int r = 0; r < 6; ++r) {
            if (r == k) continue;
            const double factor = a[r][k];
            for (int c = 0; c < 12; ++c) a[r][c] -= factor * a[k][c];
        }
    }
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            if (!std::isfinite(a[i][6 + j])) return result;
            result.inverse[i][j] = a[i][6 + j];
        }
    }
    result.succeeded = true;
    return result;
}

bool tripletContractionHolds(const TripletIntervalMatrix& m, const TripletBox& box) {
    std::array<double, 6> widths{};
    bool usable = true;
    for (int k = 0; k < 6; ++k) {
        widths[k] = box.intervals[k].hi - box.intervals[k].lo;
        usable = usable && std::isfinite(widths[k]) && widths[k] > 0.0;
    }
    double maxPlain = 0.0;
    double maxScaled = 0.0;
    for (int j = 0; j < 6; ++j) {
        double plain = 0.0;
        double scaled = 0.0;
        for (int k = 0; k < 6; ++k) {
            plain = raisedSum(plain, magnitude(m[j][k]));
            if (!usable) continue;
            const double inverseWidth[2] = {nextBelow(1.0 / widths[j]), nextAbove(1.0 / widths[j])};
            const PatchInterval ratio{nextBelow(inverseWidth[0] * widths[k]), nextAbove(inverseWidth[1] * widths[k])};
            scaled = raisedSum(scaled, magnitude(m[j][k] * ratio));
        }
        maxPlain = std::max(maxPlain, plain);
        maxScaled = std::max(maxScaled, scaled);
    }
    return maxPlain < 1.0 || (usable && maxScaled < 1.0);
}

TripletRootCertificate certifyTripletRoot(const AnalyticSurface* const surfaces[3], const TripletBox& box,
                                          unsigned iterations, std::function<bool()> cancelled) {
    TripletRootCertificate result;
    try {
        certifyInto(result, surfaces, box, iterations, cancelled);
    } catch (const std::exception& error) {
        result = TripletRootCertificate{};
        result.reason = error.what();
    }
    return result;
}

TripleSurfaceRootCover coverTripleSurfaceRoots(const AnalyticSurface* const surfaces[3], const TripletBox& domain,
                                               const TripleSurfaceRootLimits& limits, std::function<bool()> cancelled) {
    TripleSurfaceRootCover result;
    try {
        coverInto(result, surfaces, domain, limits, cancelled);
    } catch (const std::exception& error) {
        result.complete = false;
        result.roots.clear();
        result.message = error.what();
    }
    return result;
}

}  // namespace morvi::geometry
