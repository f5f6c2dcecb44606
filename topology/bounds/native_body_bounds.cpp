#include "topology/bounds/native_body_bounds.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <numbers>
#include <numeric>
#include <queue>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "geometry/kernel/work_budget.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/transform3.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "topology/brep/brep.h"
#include "topology/classification/patch_projection.h"
#include "topology/trims/face_trim_resolution.h"

namespace morvi::topology {

namespace {

using geometry::twoPi;
using std::numbers::pi;
constexpr double trimTolerance = 7.8125e-8;
constexpr std::size_t curveSearchSplitLimit = 256;
constexpr std::size_t refinementSplitLimit = 4096;

using geometry::ParameterDomain;
using geometry::WorkBudget;

[[noreturn]] void throwCancelled() { throw std::runtime_error("Native body bounds cancelled"); }

// The units of one call: every charge asks the caller's callback first.
[[noreturn]] void stopBounds(geometry::WorkStop stop) {
    if (stop == geometry::WorkStop::cancelled) throwCancelled();
    throw std::runtime_error("Native body bounds work budget exceeded");
}

constexpr geometry::WorkBudgetRules boundsWorkRules{.onStop = stopBounds};

// The trim resolution turns every exception of its cancel callback into a
// failed status; a callback that must end the bound parks its exception here
// and stops the resolution, and the caller rethrows it afterwards.
class PendingFailure {
public:
    template <class Body>
    bool run(Body&& body) {
        if (pending_) return true;
        try {
            return body();
        } catch (...) {
            pending_ = std::current_exception();
            return true;
        }
    }
    void rethrow() const {
        if (pending_) std::rethrow_exception(pending_);
    }

private:
    std::exception_ptr pending_;
};

std::set<FaceId> bodyFaces(const Brep& brep, const BodyId& bodyId, WorkBudget& work) {
    const Body* body = brep.findBody(bodyId);
    if (body == nullptr || body->shells.empty()) throw std::invalid_argument("Missing native body boundary");
    std::set<FaceId> faces;
    for (const ShellId& shellId : body->shells) {
        work.charge();
        const Shell* shell = brep.findShell(shellId);
        if (shell == nullptr) throw std::invalid_argument("Missing native body shell");
        faces.insert(shell->faces.begin(), shell->faces.end());
    }
    return faces;
}

struct SupportedFace {
    const Face* face;
    const geometry::AnalyticSurface* surface;
};

SupportedFace findSupportedFace(const Brep& brep, const FaceId& faceId) {
    const Face* face = brep.findFace(faceId);
    const geometry::AnalyticSurface* surface = face != nullptr ? brep.findSurface(face->surface) : nullptr;
    if (surface == nullptr) throw std::invalid_argument("Missing native face support");
    return {face, surface};
}

// Trims of a planar face, each poll of the resolution costing one unit.
NativeFaceTrims resolvePlaneTrims(const Brep& brep, const FaceId& faceId, WorkBudget& work) {
    PendingFailure pending;
    auto cancel = [&work, &pending] {
        return pending.run([&work] {
            work.charge();
            return false;
        });
    };
    NativeFaceTrims trims =
        resolveNativeFaceTrims(brep, faceId, work.limit(), cancel, work.remaining(), trimTolerance, 0.0, 0.0);
    pending.rethrow();
    if (!trims.ready()) throw std::runtime_error(trims.code + ": " + trims.message);
    const bool anyCurve = std::any_of(trims.loops.begin(), trims.loops.end(),
                                      [](const geometry::NativeTrimLoop& loop) { return !loop.occurrences.empty(); });
    if (!anyCurve) throw std::invalid_argument("Missing planar body trims");
    return trims;
}

struct SurfaceRanges {
    ParameterDomain u;
    ParameterDomain v;
    bool uPeriodic = false;
    bool vPeriodic = false;
    double uPeriod = 0.0;
    double vPeriod = 0.0;
    const std::vector<double>* uBreaks = nullptr;
    const std::vector<double>* vBreaks = nullptr;
};

SurfaceRanges splineRanges(const geometry::BSplineSurface& spline) {
    SurfaceRanges ranges{spline.domain().u, spline.domain().v};
    ranges.uPeriodic = spline.periodicU();
    ranges.vPeriodic = spline.periodicV();
    ranges.uPeriod = spline.domain().u.width();
    ranges.vPeriod = spline.domain().v.width();
    ranges.uBreaks = &spline.knotValuesU();
    ranges.vBreaks = &spline.knotValuesV();
    return ranges;
}

// Domain, periods and the breakpoints at which cells are cut, of every
// non-planar kind.
SurfaceRanges surfaceRanges(const geometry::AnalyticSurface& surface) {
    return std::visit(
        [](const auto& s) -> SurfaceRanges {
            using Kind = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Kind, geometry::PlanarSurface>) {
                throw std::logic_error("A plane has no parameter domain");
            } else if constexpr (std::is_same_v<Kind, geometry::BSplineSurface>) {
                return splineRanges(s);
            } else if constexpr (std::is_same_v<Kind, geometry::RationalBSplineSurface>) {
                return splineRanges(s.base());
            } else {
                SurfaceRanges ranges{s.domain().u, s.domain().v};
                ranges.uPeriodic = true;
                ranges.uPeriod = twoPi;
                if constexpr (std::is_same_v<Kind, geometry::ToroidalSurface>) {
                    ranges.vPeriodic = true;
                    ranges.vPeriod = twoPi;
                }
                if constexpr (std::is_same_v<Kind, geometry::RevolutionSurface>) {
                    ranges.vBreaks = profileKnots(s.profile());
                }
                return ranges;
            }
        },
        surface.value());
}

// A trim range laid into a surface domain, wrapping across the period when
// the surface repeats.
std::vector<ParameterDomain> periodicClip(const ParameterDomain& trim, const ParameterDomain& domain, bool periodic,
                                          double period) {
    if (!periodic) {
        const ParameterDomain clipped{std::max(trim.lower, domain.lower), std::min(trim.upper, domain.upper)};
        if (clipped.lower <= clipped.upper) return {clipped};
        return {domain};
    }
    if (period <= 0.0 || trim.upper - trim.lower >= period) return {domain};
    const double shift = std::floor((trim.lower - domain.lower) / period) * period;
    const double s0 = trim.lower - shift;
    const double s1 = trim.upper - shift;
    if (s0 > domain.upper) return {domain};
    if (s0 < domain.lower) {
        if (domain.upper - domain.lower > period) return {domain};
        // Only rounding of the shift or an outward-rounded trim box puts the
        // start below the domain; its part below wraps onto the domain's top.
        std::vector<ParameterDomain> ranges;
        if (s1 > domain.lower) ranges.push_back({domain.lower, std::min(s1, domain.upper)});
        if (s0 + period < domain.upper) ranges.push_back({std::max(s0 + period, domain.lower), domain.upper});
        if (ranges.empty()) return {domain};
        return ranges;
    }
    if (s1 <= domain.upper) return {{s0, s1}};
    std::vector<ParameterDomain> ranges{{s0, domain.upper}};
    if (s1 - period > domain.lower) ranges.push_back({domain.lower, std::min(s1 - period, domain.upper)});
    return ranges;
}

std::vector<ParameterDomain> cutAtBreakpoints(const std::vector<ParameterDomain>& ranges,
                                              const std::vector<double>* breaks) {
    if (breaks == nullptr) return ranges;
    std::vector<ParameterDomain> pieces;
    for (const ParameterDomain& range : ranges) {
        double start = range.lower;
        for (double b : *breaks) {
            if (b > range.lower && b < range.upper) {
                pieces.push_back({start, b});
                start = b;
            }
        }
        pieces.push_back({start, range.upper});
    }
    return pieces;
}

void includeBox(std::optional<geometry::SurfaceParameterDomain>& box, const geometry::SurfaceParameterDomain& piece) {
    if (!box) {
        box = piece;
        return;
    }
    box->u = {std::min(box->u.lower, piece.u.lower), std::max(box->u.upper, piece.u.upper)};
    box->v = {std::min(box->v.lower, piece.v.lower), std::max(box->v.upper, piece.v.upper)};
}

// Values of a + x cos t + y sin t over [t0, t1] at the ends and the critical
// angles inside, widened for the rounding of the evaluation.
ParameterDomain conicCoordinateRange(double a, double x, double y, double t0, double t1) {
    auto valueAt = [&](double t) { return a + x * std::cos(t) + y * std::sin(t); };
    double lo = std::min(valueAt(t0), valueAt(t1));
    double hi = std::max(valueAt(t0), valueAt(t1));
    const double critical = std::atan2(y, x);
    double angle = critical + std::ceil((t0 - critical) / pi) * pi;
    for (int k = 0; k < 8 && angle <= t1; ++k, angle += pi) {
        if (angle < t0) continue;
        lo = std::min(lo, valueAt(angle));
        hi = std::max(hi, valueAt(angle));
    }
    const double widening = (std::hypot(x, y) + std::abs(a)) * 1e-9 + 1e-12;
    return {lo - widening, hi + widening};
}

template <class Conic>
geometry::SurfaceParameterDomain conicBox(const Conic& conic, const ParameterDomain& range) {
    return {conicCoordinateRange(conic.centre().u, conic.xAxis().u, conic.yAxis().u, range.lower, range.upper),
            conicCoordinateRange(conic.centre().v, conic.xAxis().v, conic.yAxis().v, range.lower, range.upper)};
}

// The face's trims resolved under the trim limit, boxed; empty when the
// limit was reached, the trims are not ready or hold no curve.
std::optional<geometry::SurfaceParameterDomain> faceTrimBox(const Brep& brep, const FaceId& faceId, WorkBudget& work,
                                                            std::size_t trimLimit,
                                                            const std::function<bool()>& callerCancel) {
    PendingFailure pending;
    auto cancel = [&] {
        return pending.run([&] {
            if (callerCancel && callerCancel()) throwCancelled();
            work.count();
            return work.used() >= trimLimit;
        });
    };
    const std::size_t workBudget = trimLimit - work.used();
    NativeFaceTrims trims =
        resolveNativeFaceTrims(brep, faceId, work.limit(), cancel, workBudget, trimTolerance, 0.0, 0.0);
    pending.rethrow();
    if (!trims.ready()) return std::nullopt;
    std::optional<geometry::SurfaceParameterDomain> box;
    for (const geometry::NativeTrimLoop& loop : trims.loops) {
        for (const geometry::NativeTrimOccurrence& occurrence : loop.occurrences)
            includeBox(box, pcurveParameterBox(occurrence.curve, {occurrence.lower, occurrence.upper}));
    }
    return box;
}

double mid(const PatchProjection& record) { return std::midpoint(record.lo, record.hi); }

class ExtentComputation {
public:
    ExtentComputation(const Brep& brep, const ProjectionFrame& frame, WorkBudget& work,
                      const std::function<bool()>& cancel)
        : brep_(brep), frame_(frame), work_(work), cancel_(cancel) {}

    ParameterDomain run(const BodyId& body) {
        work_.charge();
        const std::set<FaceId> faces = bodyFaces(brep_, body, work_);
        trimLimit_ = work_.limit() - work_.limit() / 4;
        collectNonPlanarEdges(faces);
        for (const FaceId& faceId : faces) {
            work_.charge();
            const SupportedFace supported = findSupportedFace(brep_, faceId);
            if (supported.surface->kind() == geometry::SurfaceKind::planar)
                addPlanarFace(faceId, *supported.surface);
            else
                addCurvedFace(faceId, *supported.surface);
        }
        if (records_.empty()) throw std::invalid_argument("Empty native body bounds");
        const double lo = -refine(false);
        const double hi = refine(true);
        work_.charge();
        if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi)
            throw std::invalid_argument("Empty native body bounds");
        return {lo, hi};
    }

    [[nodiscard]] bool loose() const noexcept { return loose_; }

private:
    // Spline edges shared with a curved face are bounded by that face's
    // patches already; searching them again on the plane would be wasted work.
    void collectNonPlanarEdges(const std::set<FaceId>& faces) {
        for (const FaceId& faceId : faces) {
            work_.charge();
            const Face* face = brep_.findFace(faceId);
            const geometry::AnalyticSurface* surface = face != nullptr ? brep_.findSurface(face->surface) : nullptr;
            if (surface == nullptr || surface->kind() == geometry::SurfaceKind::planar) continue;
            for (const FaceBoundId& boundId : face->bounds) {
                const FaceBound* bound = brep_.findFaceBound(boundId);
                const Loop* loop = bound != nullptr ? brep_.findLoop(bound->loop) : nullptr;
                if (loop == nullptr) continue;
                for (const EdgeUseId& useId : loop->edgeUses) {
                    if (const EdgeUse* use = brep_.findEdgeUse(useId)) nonPlanarEdges_.insert(use->edge);
                }
            }
        }
    }

    PatchProjection pointRecord(const geometry::AnalyticSurface& surface, const geometry::ParameterPoint2& p) const {
        return enclosePatchProjection(frame_, surface, {p.u, p.u}, {p.v, p.v});
    }

    void addPlanarFace(const FaceId& faceId, const geometry::AnalyticSurface& plane) {
        const NativeFaceTrims trims = resolvePlaneTrims(brep_, faceId, work_);
        const double base = mid(pointRecord(plane, {0.0, 0.0}));
        const double cu = mid(pointRecord(plane, {1.0, 0.0})) - base;
        const double cv = mid(pointRecord(plane, {0.0, 1.0})) - base;
        std::map<std::uint64_t, EdgeId> edgeOf;
        for (const NativeTrimOccurrenceSource& source : trims.sources) edgeOf[source.index] = source.edge;

        for (const geometry::NativeTrimLoop& loop : trims.loops) {
            for (const geometry::NativeTrimOccurrence& occurrence : loop.occurrences) {
                work_.charge();
                const double t0 = occurrence.lower;
                const double t1 = occurrence.upper;
                records_.push_back(pointRecord(plane, occurrence.curve.evaluate(t0).point));
                records_.push_back(pointRecord(plane, occurrence.curve.evaluate(t1).point));
                const auto& value = occurrence.curve.value();
                if (const auto* circle = std::get_if<geometry::ParameterCircle>(&value)) {
                    addConicCriticalPoints(plane, occurrence.curve, circle->xAxis(), circle->yAxis(), cu, cv, t0, t1);
                } else if (const auto* ellipse = std::get_if<geometry::ParameterEllipse>(&value)) {
                    addConicCriticalPoints(plane, occurrence.curve, ellipse->xAxis(), ellipse->yAxis(), cu, cv, t0, t1);
                } else if (occurrence.curve.kind() == 1 || occurrence.curve.kind() == 2) {
                    auto edge = edgeOf.find(occurrence.index);
                    const bool shared = edge != edgeOf.end() && nonPlanarEdges_.count(edge->second) != 0;
                    if (!shared) {
                        records_.push_back(searchSplineTrim(plane, occurrence.curve, t0, t1, true));
                        records_.push_back(searchSplineTrim(plane, occurrence.curve, t0, t1, false));
                    }
                }
            }
        }
    }

    void addConicCriticalPoints(const geometry::AnalyticSurface& plane, const geometry::ParametricCurve& curve,
                                const geometry::ParameterVector2& x, const geometry::ParameterVector2& y, double cu,
                                double cv, double t0, double t1) {
        const double critical = std::atan2(cu * y.u + cv * y.v, cu * x.u + cv * x.v);
        double angle = critical + std::ceil((t0 - critical) / pi) * pi;
        if (angle < t0) angle += pi;
        for (int k = 0; k < 8 && angle < t1; ++k, angle += pi)
            records_.push_back(pointRecord(plane, curve.evaluate(angle).point));
    }

    // Branch and bound along a spline trim curve of a plane, for the largest
    // (or, on negated values, the smallest) projected value.
    PatchProjection searchSplineTrim(const geometry::AnalyticSurface& plane, const geometry::ParametricCurve& curve,
                                     double t0, double t1, bool maximum) {
        const double sign = maximum ? 1.0 : -1.0;
        struct Piece {
            double s0;
            double s1;
            double bound;
        };
        auto byBound = [](const Piece& a, const Piece& b) { return a.bound < b.bound; };
        std::priority_queue<Piece, std::vector<Piece>, decltype(byBound)> queue(byBound);
        double bestValue = -std::numeric_limits<double>::infinity();
        std::optional<geometry::ParameterPoint2> bestPoint;

        auto examine = [&](double s0, double s1) {
            work_.charge();
            const geometry::SurfaceParameterDomain box = geometry::parameterBounds(curve, {s0, s1});
            const PatchProjection patch = enclosePatchProjection(frame_, plane, box.u, box.v);
            const geometry::ParameterPoint2 point = curve.evaluate(std::midpoint(s0, s1)).point;
            const double value = sign * mid(pointRecord(plane, point));
            if (!bestPoint || value > bestValue) {
                bestValue = value;
                bestPoint = point;
            }
            queue.push({s0, s1, maximum ? patch.hi : -patch.lo});
        };

        examine(t0, t1);
        std::size_t splits = 0;
        while (true) {
            const Piece top = queue.top();
            if (std::abs(top.bound) * 1e-9 + 1e-4 >= top.bound - bestValue) break;
            const double m = std::midpoint(top.s0, top.s1);
            if (splits >= curveSearchSplitLimit || !(top.s0 < m && m < top.s1)) {
                loose_ = true;
                break;
            }
            queue.pop();
            ++splits;
            examine(top.s0, m);
            examine(m, top.s1);
        }
        const double topBound = queue.top().bound;
        PatchProjection record{&plane, {bestPoint->u, bestPoint->u}, {bestPoint->v, bestPoint->v}, 0.0, 0.0};
        if (maximum) {
            record.lo = bestValue;
            record.hi = topBound;
        } else {
            record.lo = -topBound;
            record.hi = -bestValue;
        }
        return record;
    }

    void addCurvedFace(const FaceId& faceId, const geometry::AnalyticSurface& surface) {
        const SurfaceRanges ranges = surfaceRanges(surface);
        std::optional<geometry::SurfaceParameterDomain> box;
        if (work_.used() < trimLimit_) box = faceTrimBox(brep_, faceId, work_, trimLimit_, cancel_);
        std::vector<ParameterDomain> us{ranges.u};
        std::vector<ParameterDomain> vs{ranges.v};
        if (box) {
            us = periodicClip(box->u, ranges.u, ranges.uPeriodic, ranges.uPeriod);
            vs = periodicClip(box->v, ranges.v, ranges.vPeriodic, ranges.vPeriod);
        } else {
            loose_ = true;
        }
        us = cutAtBreakpoints(us, ranges.uBreaks);
        vs = cutAtBreakpoints(vs, ranges.vBreaks);
        for (const ParameterDomain& u : us) {
            for (const ParameterDomain& v : vs) {
                work_.charge();
                records_.push_back(enclosePatchProjection(frame_, surface, u, v));
            }
        }
    }

    // Narrows the largest (maximum) or the negated smallest value over all
    // records by splitting the record that could still hold the extreme.
    double refine(bool maximum) {
        struct Item {
            PatchProjection record;
            double priority;
            double certain;
        };
        auto itemOf = [maximum](const PatchProjection& record) {
            return maximum ? Item{record, record.hi, record.lo} : Item{record, -record.lo, -record.hi};
        };
        auto byPriority = [](const Item& a, const Item& b) { return a.priority < b.priority; };
        std::priority_queue<Item, std::vector<Item>, decltype(byPriority)> queue(byPriority);
        double certain = -std::numeric_limits<double>::infinity();
        for (const PatchProjection& record : records_) {
            const Item item = itemOf(record);
            certain = std::max(certain, item.certain);
            queue.push(item);
        }

        std::size_t splits = 0;
        while (true) {
            const Item top = queue.top();
            const double c = top.priority;
            if (std::abs(c) * 1e-9 + 1e-4 >= c - certain) break;
            if (splits >= refinementSplitLimit) {
                loose_ = true;
                break;
            }
            work_.pollCancel();
            const ParameterDomain& u = top.record.uRange;
            const ParameterDomain& v = top.record.vRange;
            const double mu = std::midpoint(u.lower, u.upper);
            const double mv = std::midpoint(v.lower, v.upper);
            const bool splitsU = u.lower < mu && mu < u.upper;
            const bool splitsV = v.lower < mv && mv < v.upper;
            if (!splitsU && !splitsV) break;

            const geometry::AnalyticSurface& surface = *top.record.surface;
            std::optional<std::pair<Item, Item>> uHalves;
            std::optional<std::pair<Item, Item>> vHalves;
            if (splitsU)
                uHalves.emplace(itemOf(enclosePatchProjection(frame_, surface, {u.lower, mu}, v)),
                                itemOf(enclosePatchProjection(frame_, surface, {mu, u.upper}, v)));
            if (splitsV)
                vHalves.emplace(itemOf(enclosePatchProjection(frame_, surface, u, {v.lower, mv})),
                                itemOf(enclosePatchProjection(frame_, surface, u, {mv, v.upper})));
            auto gap = [certain](const std::pair<Item, Item>& halves) {
                return std::max(halves.first.priority, halves.second.priority) -
                       std::max({certain, halves.first.certain, halves.second.certain});
            };
            const bool useV = !uHalves || (vHalves && gap(*vHalves) < gap(*uHalves));
            const std::pair<Item, Item>& chosen = useV ? *vHalves : *uHalves;
            queue.pop();
            ++splits;
            queue.push(chosen.first);
            queue.push(chosen.second);
            certain = std::max({certain, chosen.first.certain, chosen.second.certain});
        }
        return queue.top().priority;
    }

    const Brep& brep_;
    const ProjectionFrame& frame_;
    WorkBudget& work_;
    const std::function<bool()>& cancel_;
    std::size_t trimLimit_ = 0;
    std::set<EdgeId> nonPlanarEdges_;
    std::vector<PatchProjection> records_;
    bool loose_ = false;
};

geometry::SurfaceParameterDomain planeTrimBox(const Brep& brep, const FaceId& faceId, WorkBudget& work) {
    const NativeFaceTrims trims = resolvePlaneTrims(brep, faceId, work);
    std::optional<geometry::SurfaceParameterDomain> box;
    for (const geometry::NativeTrimLoop& loop : trims.loops) {
        for (const geometry::NativeTrimOccurrence& occurrence : loop.occurrences) {
            work.charge();
            includeBox(box, geometry::parameterBounds(occurrence.curve, {occurrence.lower, occurrence.upper}));
        }
    }
    return *box;
}

}  // namespace

geometry::SurfaceParameterDomain pcurveParameterBox(const geometry::ParametricCurve& curve,
                                                    geometry::ParameterDomain range) {
    const bool oneTurnAtMost = range.upper - range.lower <= twoPi;
    if (oneTurnAtMost) {
        if (const auto* circle = std::get_if<geometry::ParameterCircle>(&curve.value()))
            return conicBox(*circle, range);
        if (const auto* ellipse = std::get_if<geometry::ParameterEllipse>(&curve.value()))
            return conicBox(*ellipse, range);
    }
    return geometry::parameterBounds(curve, range);
}

geometry::ParameterDomain boundNativeBodyMaterialExtent(const Brep& brep, BodyId body, geometry::Point3 origin,
                                                        geometry::Direction3 direction,
                                                        const geometry::Transform3& placement, std::size_t budget,
                                                        std::function<bool()> cancel, bool* loose) {
    WorkBudget work(budget, cancel, boundsWorkRules);
    const ProjectionFrame frame{placement, origin, direction};
    ExtentComputation computation(brep, frame, work, cancel);
    const ParameterDomain result = computation.run(body);
    if (loose != nullptr) *loose = computation.loose();
    return result;
}

geometry::ParameterDomain boundNativeBodyProjection(const Brep& brep, BodyId body, geometry::Point3 origin,
                                                    geometry::Direction3 direction,
                                                    const geometry::Transform3& placement, std::size_t budget,
                                                    std::function<bool()> cancel) {
    WorkBudget work(budget, std::move(cancel), boundsWorkRules);
    const ProjectionFrame frame{placement, origin, direction};
    work.charge();
    const std::set<FaceId> faces = bodyFaces(brep, body, work);
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    auto include = [&](const geometry::AnalyticSurface& surface, const ParameterDomain& u, const ParameterDomain& v) {
        work.charge();
        const PatchProjection patch = enclosePatchProjection(frame, surface, u, v);
        lo = std::min(lo, patch.lo);
        hi = std::max(hi, patch.hi);
    };
    for (const FaceId& faceId : faces) {
        work.charge();
        const SupportedFace supported = findSupportedFace(brep, faceId);
        if (supported.surface->kind() == geometry::SurfaceKind::planar) {
            const geometry::SurfaceParameterDomain box = planeTrimBox(brep, faceId, work);
            include(*supported.surface, box.u, box.v);
            continue;
        }
        const SurfaceRanges ranges = surfaceRanges(*supported.surface);
        for (const ParameterDomain& u : cutAtBreakpoints({ranges.u}, ranges.uBreaks)) {
            for (const ParameterDomain& v : cutAtBreakpoints({ranges.v}, ranges.vBreaks))
                include(*supported.surface, u, v);
        }
    }
    work.charge();
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) throw std::invalid_argument("Empty native body bounds");
    return {lo, hi};
}

std::optional<NativeBodyBox> boundNativeBodyBox(const Brep& brep, BodyId bodyId,
                                                const geometry::Transform3& placement) {
    const Body* body = brep.findBody(bodyId);
    if (body == nullptr) return std::nullopt;
    std::size_t faceCount = 0;
    for (const ShellId& shellId : body->shells) {
        if (const Shell* shell = brep.findShell(shellId)) faceCount += shell->faces.size();
    }
    const std::size_t budget = std::max<std::size_t>(200000, 50000 * faceCount);
    const geometry::Point3 origin(0.0, 0.0, 0.0);
    const geometry::Direction3 axes[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    try {
        NativeBodyBox box;
        ParameterDomain* slots[3] = {&box.x, &box.y, &box.z};
        for (int i = 0; i < 3; ++i) {
            bool loose = false;
            *slots[i] = boundNativeBodyMaterialExtent(brep, bodyId, origin, axes[i], placement, budget, {}, &loose);
            box.loose = box.loose || loose;
        }
        return box;
    } catch (const std::exception&) {}
    try {
        NativeBodyBox box;
        box.loose = true;
        box.x = boundNativeBodyProjection(brep, bodyId, origin, axes[0], placement, budget, {});
        box.y = boundNativeBodyProjection(brep, bodyId, origin, axes[1], placement, budget, {});
        box.z = boundNativeBodyProjection(brep, bodyId, origin, axes[2], placement, budget, {});
        return box;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace morvi::topology
