#include "geometry/trims/trim_events.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/trims/trim_contacts.h"
#include "geometry/trims/trim_error.h"
#include "geometry/trims/trim_point_classification.h"

namespace morvi::geometry {
namespace {

constexpr double goldenRatio = 0.6180339887498949;

ParameterPoint2 pointOf(const ParametricCurve& curve, double t) { return curve.evaluate(t).point; }

double distance(const ParameterPoint2& a, const ParameterPoint2& b) { return std::hypot(a.u - b.u, a.v - b.v); }

// Signed distance of the curve's point from the straight occurrence's line.
double signedDistance(const ParametricCurve& curve, double t, const StraightOccurrence& straight, double n) {
    const ParameterPoint2 p = pointOf(curve, t);
    return ((p.u - straight.origin.u) * straight.direction.v - (p.v - straight.origin.v) * straight.direction.u) / n;
}

double lineParameter(const ParameterPoint2& p, const StraightOccurrence& straight) {
    const ParameterVector2& d = straight.direction;
    return ((p.u - straight.origin.u) * d.u + (p.v - straight.origin.v) * d.v) / (d.u * d.u + d.v * d.v);
}

double slope(const ParametricCurve& curve, double t, const StraightOccurrence& straight, double n) {
    const ParameterVector2 d = curve.evaluate(t).derivative;
    return (straight.direction.u * d.v - straight.direction.v * d.u) / n;
}

bool coarseBoxesApart(const TrimBox& a, const TrimBox& b, double tolerance) {
    const double s = std::max({std::fabs(a.uLower), std::fabs(a.uUpper), std::fabs(a.vLower), std::fabs(a.vUpper),
                               std::fabs(b.uLower), std::fabs(b.uUpper), std::fabs(b.vLower), std::fabs(b.vUpper)});
    const double m = (s + 1.0) * 1e-12 + 2.0 * tolerance;
    const bool overlap =
        a.uLower <= b.uUpper + m && b.uLower <= a.uUpper + m && a.vLower <= b.vUpper + m && b.vLower <= a.vUpper + m;
    return !overlap;
}

NativeTrimCrossing singleHitEvent(std::uint64_t index, const PatchInterval& onCurve, const PatchInterval& onTrim) {
    return {index, onCurve, onTrim, {{index, onTrim}}};
}

void appendEvent(std::vector<NativeTrimCrossing>& list, NativeTrimCrossing event, const TrimContext& context) {
    if (list.size() >= context.limits.eventBudget) throw Error("trim_budget", "Face trim event budget exceeded");
    list.push_back(std::move(event));
}

// The first end (lower, then upper) of an occurrence with `index` lying
// within `reach` of `point`.
bool occurrenceEndNear(std::span<const NativeTrimLoop> loops, std::uint64_t index, const ParameterPoint2& point,
                       double reach) {
    for (const NativeTrimLoop& loop : loops) {
        for (const NativeTrimOccurrence& occurrence : loop.occurrences) {
            if (occurrence.index != index) continue;
            for (double end : {occurrence.lower, occurrence.upper}) {
                if (distance(pointOf(occurrence.curve, end), point) <= reach) return true;
            }
        }
    }
    return false;
}

struct EventSearch {
    const ParametricCurve& curve;
    ParameterDomain range;
    std::span<const NativeTrimLoop> loops;
    TrimContext& context;
    std::vector<NativeTrimCrossing> events;
    std::vector<NativeTrimCrossing> pending;
    std::vector<NativeTrimCrossing> touches;
};

// The roots of one occurrence after the certified search gave up on it.
std::vector<TrimRootEnclosure> overlapFallback(EventSearch& search, const NativeTrimOccurrence& occurrence, Curve& trim,
                                               const Error& failure) {
    const double epsilon = search.context.tolerance;
    const std::vector<StraightTrimTouch> touches = straightTrimTouches(search.curve, search.range, occurrence, epsilon);
    std::vector<TrimRootEnclosure> roots;
    if (touches.empty()) {
        std::vector<std::pair<double, double>> pairs;
        if (!runsAlongStraightTrim(search.curve, search.range, occurrence, epsilon) ||
            !straightTrimEndEvents(search.curve, search.range, occurrence, search.loops, epsilon, search.context,
                                   pairs))
            throw failure;
        if (geometryRevisionAtLeast(kRevisionOverlapEndEvents)) {
            for (const auto& [t, w] : pairs) search.pending.push_back(singleHitEvent(occurrence.index, {t, t}, {w, w}));
        }
        return roots;
    }
    double a = search.range.lower;
    for (const StraightTrimTouch& touch : touches) {
        appendSubrangeCrossings(a, touch.excludedLower, search.context, search.curve, trim, roots);
        a = touch.excludedUpper;
        appendEvent(search.touches,
                    singleHitEvent(occurrence.index, {touch.curveParameter, touch.curveParameter},
                                   {touch.trimParameter, touch.trimParameter}),
                    search.context);
    }
    appendSubrangeCrossings(a, search.range.upper, search.context, search.curve, trim, roots);
    return roots;
}

std::vector<NativeTrimCrossing> mergedEvents(const EventSearch& search, std::vector<NativeTrimCrossing> events) {
    const double reach = 2.0 * search.context.tolerance;
    std::vector<NativeTrimCrossing> merged;
    for (NativeTrimCrossing& event : events) {
        if (!merged.empty()) {
            NativeTrimCrossing& last = merged.back();
            bool atVertex = false;
            if (geometryRevisionAtLeast(kRevisionVertexEventMerge) &&
                last.curveParameter.hi >= event.curveParameter.lo) {
                const ParameterPoint2 lastPoint = pointOf(search.curve, trimMidpoint(last.curveParameter));
                const ParameterPoint2 eventPoint = pointOf(search.curve, trimMidpoint(event.curveParameter));
                atVertex = occurrenceEndNear(search.loops, last.occurrence, lastPoint, reach) &&
                           occurrenceEndNear(search.loops, event.occurrence, eventPoint, reach);
                if (atVertex) last.curveParameter = hull(last.curveParameter, event.curveParameter);
            }
            const bool samePoint = event.curveParameter.hi - event.curveParameter.lo == 0.0 &&
                                   last.curveParameter.lo == event.curveParameter.lo &&
                                   last.curveParameter.hi == event.curveParameter.hi;
            if (atVertex || samePoint) {
                last.hits.insert(last.hits.end(), event.hits.begin(), event.hits.end());
                continue;
            }
        }
        merged.push_back(std::move(event));
    }
    return merged;
}

void findEvents(OrderedTrimEvents& result, const ParametricCurve& curve, std::span<const NativeTrimLoop> loops,
                TrimContext& context, bool classifyIntervals, const ParameterDomain& range) {
    context.validate();
    validateTrimLoops(loops, context);
    const std::shared_ptr<Curve> prepared = context.preparedCurve(curve, range);
    const std::uint32_t revision = activeGeometryRevision();
    std::optional<TrimBox> curveBox;
    if (revision >= kRevisionCoarseTrimBoxes) coarseTrimCurveBox(curveBox, curve, range.lower, range.upper);

    EventSearch search{curve, range, loops, context, {}, {}, {}};
    for (const NativeTrimLoop& loop : loops) {
        for (const NativeTrimOccurrence& occurrence : loop.occurrences) {
            if (revision >= kRevisionCoarseTrimBoxes && curveBox) {
                std::optional<TrimBox> occurrenceBox;
                coarseTrimCurveBox(occurrenceBox, occurrence.curve, occurrence.lower, occurrence.upper);
                if (occurrenceBox && coarseBoxesApart(*curveBox, *occurrenceBox, context.tolerance)) continue;
            }
            const std::shared_ptr<Curve> trim = context.preparedOccurrence(occurrence);
            std::vector<TrimRootEnclosure> roots;
            try {
                roots = trimRootEnclosures(*prepared, *trim, context);
            } catch (const Error& error) {
                if (error.code != "trim_unresolved" || revision < kRevisionTrimOverlapFallback) throw;
                roots = overlapFallback(search, occurrence, *trim, error);
            }
            for (const TrimRootEnclosure& root : roots)
                appendEvent(search.events, singleHitEvent(occurrence.index, root.first, root.second), context);
        }
    }
    const double reach = 2.0 * context.tolerance;
    for (NativeTrimCrossing& event : search.pending) {
        const ParameterPoint2 p = pointOf(curve, event.curveParameter.lo);
        const bool known = std::any_of(search.events.begin(), search.events.end(), [&](const NativeTrimCrossing& e) {
            return distance(pointOf(curve, trimMidpoint(e.curveParameter)), p) <= reach;
        });
        if (!known) appendEvent(search.events, std::move(event), context);
    }
    // Sorted by position through an index, so equal keys keep their order
    // without the temporary buffer of a stable sort.
    std::vector<std::size_t> order(search.events.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const NativeTrimCrossing& a = search.events[x];
        const NativeTrimCrossing& b = search.events[y];
        if (a.curveParameter.lo != b.curveParameter.lo) return a.curveParameter.lo < b.curveParameter.lo;
        if (a.occurrence != b.occurrence) return a.occurrence < b.occurrence;
        return x < y;
    });
    std::vector<NativeTrimCrossing> sorted;
    sorted.reserve(order.size());
    for (std::size_t i : order) sorted.push_back(std::move(search.events[i]));
    search.events = std::move(sorted);
    std::vector<NativeTrimCrossing> events = mergedEvents(search, std::move(search.events));

    std::vector<ClassifiedTrimInterval> intervals;
    PatchInterval previous{range.lower, range.lower};
    for (const NativeTrimCrossing& event : events) {
        classifyTrimEventInterval(previous, event.curveParameter, classifyIntervals, *prepared, context.tolerance,
                                  loops, context, intervals);
        previous = event.curveParameter;
    }
    classifyTrimEventInterval(previous, {range.upper, range.upper}, classifyIntervals, *prepared, context.tolerance,
                              loops, context, intervals);
    context.charge();
    result.events = std::move(events);
    result.intervals = std::move(intervals);
    result.touches = std::move(search.touches);
    result.code = "trim_events_ready";
    result.message = classifyIntervals ? "Ordered native transverse trim events and classified intervals"
                                       : "Complete ordered native transverse trim events";
}

}  // namespace

OrderedTrimEvents orderedTrimEvents(const ParametricCurve& curve, std::span<const NativeTrimLoop> loops,
                                    double tolerance, const TrimLimits& limits, std::function<bool()> cancel,
                                    bool classifyIntervals, const std::optional<ParameterDomain>& range,
                                    TrimLoopCache* loopCache) {
    OrderedTrimEvents result;
    TrimContext context(tolerance, limits, std::move(cancel));
    context.loopCache = loopCache;
    try {
        findEvents(result, curve, loops, context, classifyIntervals, range ? *range : curve.domain());
        return result;
    } catch (const Error& error) {
        return failTrimEvents(result, error.code, error.what());
    } catch (const std::exception& error) {
        return failTrimEvents(result, "trim_invalid", error.what());
    }
}

StraightOccurrence straightOccurrence(const NativeTrimOccurrence& occurrence) {
    StraightOccurrence result;
    if (const auto* line = std::get_if<ParameterLine>(&occurrence.curve.value())) {
        result.origin = line->origin();
        result.direction = line->direction();
        result.lower = occurrence.lower;
        result.upper = occurrence.upper;
        result.isLine = true;
        result.valid = true;
        return result;
    }
    const auto* spline = std::get_if<ParameterBSplineCurve>(&occurrence.curve.value());
    if (spline == nullptr || spline->controlPoints().size() < 2) return result;
    const std::vector<ParameterPoint2>& points = spline->controlPoints();
    const ParameterPoint2& first = points.front();
    const ParameterVector2 chord = difference2d(points.back(), first);
    const double length = std::hypot(chord.u, chord.v);
    if (!(length > 0.0)) return result;
    for (const ParameterPoint2& q : points) {
        if (std::fabs(chord.v * (q.u - first.u) - chord.u * (q.v - first.v)) / length > (length + 1.0) * 1e-12)
            return result;
    }
    result.origin = first;
    result.direction = chord;
    const double a = lineParameter(pointOf(occurrence.curve, occurrence.lower), result);
    const double b = lineParameter(pointOf(occurrence.curve, occurrence.upper), result);
    result.lower = std::min(a, b);
    result.upper = std::max(a, b);
    result.valid = true;
    return result;
}

bool runsAlongStraightTrim(const ParametricCurve& curve, const ParameterDomain& range,
                           const NativeTrimOccurrence& occurrence, double tolerance) {
    const StraightOccurrence straight = straightOccurrence(occurrence);
    const double n = std::hypot(straight.direction.u, straight.direction.v);
    if (!straight.valid || !(n > 0.0)) return false;
    for (int i = 0; i <= 64; ++i) {
        if (std::fabs(signedDistance(curve, std::lerp(range.lower, range.upper, i / 64.0), straight, n)) > tolerance)
            return false;
    }
    return true;
}

std::vector<StraightTrimTouch> straightTrimTouches(const ParametricCurve& curve, const ParameterDomain& range,
                                                   const NativeTrimOccurrence& occurrence, double tolerance) {
    const StraightOccurrence straight = straightOccurrence(occurrence);
    const double n = std::hypot(straight.direction.u, straight.direction.v);
    if (!straight.valid || !(n > 0.0)) return {};
    const auto delta = [&](double t) { return signedDistance(curve, t, straight, n); };
    constexpr int samples = 1024;
    std::vector<double> t(samples + 1), d(samples + 1);
    for (int i = 0; i <= samples; ++i) {
        t[i] = std::lerp(range.lower, range.upper, static_cast<double>(i) / samples);
        d[i] = delta(t[i]);
    }
    std::vector<StraightTrimTouch> touches;
    for (int j = 1; j < samples; ++j) {
        if ((d[j] - d[j - 1]) * (d[j + 1] - d[j]) > 0.0) continue;
        const double orientation = d[j] >= d[j - 1] ? 1.0 : -1.0;
        double lo = t[j - 1], hi = t[j + 1];
        for (int round = 0; round < 100 && hi - lo > std::max(std::fabs(hi), 1.0) * 1e-15; ++round) {
            const double x1 = hi - goldenRatio * (hi - lo);
            const double x2 = lo + goldenRatio * (hi - lo);
            if (orientation * delta(x1) >= orientation * delta(x2)) {
                hi = x2;
            } else {
                lo = x1;
            }
        }
        double extreme = trimMidpoint(lo, hi);
        const double s0 = slope(curve, t[j - 1], straight, n);
        const double s1 = slope(curve, t[j + 1], straight, n);
        if ((s0 < 0.0 && s1 > 0.0) || (s0 > 0.0 && s1 < 0.0)) {
            lo = t[j - 1];
            hi = t[j + 1];
            for (int round = 0; round < 200 && hi - lo > std::max(std::fabs(hi), 1.0) * 1e-16; ++round) {
                const double m = trimMidpoint(lo, hi);
                if ((slope(curve, m, straight, n) > 0.0) == (s0 > 0.0)) {
                    lo = m;
                } else {
                    hi = m;
                }
            }
            extreme = trimMidpoint(lo, hi);
        }
        if (std::fabs(delta(extreme)) > 64.0 * tolerance) continue;
        const double lambda = lineParameter(pointOf(curve, extreme), straight);
        if (lambda < straight.lower || lambda > straight.upper) continue;
        const bool excluded = std::any_of(touches.begin(), touches.end(), [extreme](const StraightTrimTouch& touch) {
            return touch.excludedLower <= extreme && extreme <= touch.excludedUpper;
        });
        if (excluded) continue;
        const double step = t[j + 1] - t[j];
        double reach = step / 1024.0;
        bool cleared = false;
        while (extreme - reach > range.lower && extreme + reach < range.upper) {
            if (std::fabs(delta(extreme - reach)) >= 256.0 * tolerance &&
                std::fabs(delta(extreme + reach)) >= 256.0 * tolerance) {
                cleared = true;
                break;
            }
            reach *= 2.0;
            if (reach > 8.0 * step) return {};
        }
        if (!cleared) return {};
        const double w = straight.isLine
                             ? lambda
                             : std::lerp(occurrence.lower, occurrence.upper,
                                         (lambda - straight.lower) / std::max(1e-300, straight.upper - straight.lower));
        touches.push_back({extreme, w, extreme - reach, extreme + reach});
    }
    std::sort(touches.begin(), touches.end(), [](const StraightTrimTouch& a, const StraightTrimTouch& b) {
        return a.curveParameter < b.curveParameter;
    });
    for (std::size_t i = 1; i < touches.size(); ++i) {
        if (touches[i - 1].excludedUpper >= touches[i].excludedLower) return {};
    }
    return touches;
}

bool straightTrimEndEvents(const ParametricCurve& curve, const ParameterDomain& range,
                           const NativeTrimOccurrence& occurrence, std::span<const NativeTrimLoop> loops,
                           double tolerance, TrimContext& context, std::vector<std::pair<double, double>>& pairs) {
    const StraightOccurrence straight = straightOccurrence(occurrence);
    const double n = std::hypot(straight.direction.u, straight.direction.v);
    if (!straight.valid || !(n > 0.0)) return false;
    const auto projection = [&](const ParameterPoint2& p) { return lineParameter(p, straight); };
    const double pa = projection(pointOf(curve, range.lower));
    const double pb = projection(pointOf(curve, range.upper));
    const double e = 64.0 * tolerance / n;
    const StraightTrimCurve line{straight.origin, straight.direction, true};
    bool found = false;
    for (const auto& [endValue, x] :
         {std::pair{straight.lower, straight.lower - e}, std::pair{straight.upper, straight.upper + e}}) {
        if (!(x > std::min(pa, pb) && x < std::max(pa, pb))) continue;
        double lo = range.lower, hi = range.upper;
        for (int i = 0; i < 200; ++i) {
            const double m = trimMidpoint(lo, hi);
            if (m == lo || m == hi) break;
            if ((x > projection(pointOf(curve, m))) == (pb > pa)) {
                lo = m;
            } else {
                hi = m;
            }
        }
        const ParameterPoint2 q = pointOf(curve, trimMidpoint(lo, hi));
        try {
            if (!windingInside(loops, q, context)) continue;
            found = true;
            const std::optional<double> t =
                projectionParameter(curve, range.lower, range.upper, line, n, pa, pb, endValue);
            if (!t) continue;
            const double atLower = std::fabs(projection(pointOf(occurrence.curve, occurrence.lower)) - endValue);
            const double atUpper = std::fabs(projection(pointOf(occurrence.curve, occurrence.upper)) - endValue);
            pairs.emplace_back(*t, atUpper < atLower ? occurrence.upper : occurrence.lower);
        } catch (const Error&) {
            // An undecidable probe says nothing about this end.
        }
    }
    return found;
}

}  // namespace morvi::geometry
