#include "geometry/trims/trim_point_classification.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <set>
#include <vector>

#include "geometry/interval/outward_rounding.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "geometry/trims/trim_error.h"
#include "geometry/trims/trim_loop_cache.h"

namespace morvi::geometry {
namespace {

constexpr std::array<double, 5> rayParameters{0.271828, 0.618034, -0.414214, 1.732051, 0.0};

// Upper bound of |du| + |dv| between two points, one step above.
double closureGap(const ParameterPoint2& end, const ParameterPoint2& start) {
    const double du = end.u - start.u;
    const double dv = end.v - start.v;
    const double u = std::max(std::fabs(topology::nextBelow(du)), std::fabs(topology::nextAbove(du)));
    const double v = std::max(std::fabs(topology::nextBelow(dv)), std::fabs(topology::nextAbove(dv)));
    const double sum = u + v;
    if (!std::isfinite(sum)) topology::throwNonFinitePatchArithmetic();
    return topology::nextAbove(sum);
}

struct Piece {
    double lower;
    double upper;
    std::uint32_t depth;
};

int occurrenceWinding(Curve& curve, const NativeTrimOccurrence& occurrence, const ParameterPoint2& point,
                      TrimContext& context, double s) {
    const int sign = occurrence.sameSense ? 1 : -1;
    const double tolerance = context.tolerance;
    if (geometryRevisionAtLeast(kRevisionFarTrimShortcut) && curve.spans().size() >= 2 && !curve.spanBoxes().empty()) {
        const std::optional<TrimCurveEnclosure> whole = curve.spanBoxHull(curve.lower(), curve.upper());
        if (whole && farFromTrimBox(whole->u, whole->v, point, tolerance)) {
            context.charge();
            return sign *
                   segmentRayCrossing(curve.pointAt(occurrence.lower), curve.pointAt(occurrence.upper), point, s);
        }
    }
    std::vector<Piece> stack;
    for (const PatchInterval& span : curve.spans()) stack.push_back({span.lo, span.hi, 0});
    int winding = 0;
    while (!stack.empty()) {
        context.charge();
        const Piece piece = stack.back();
        stack.pop_back();
        bool far = false;
        if (!curve.spanBoxes().empty()) {
            const std::optional<TrimCurveEnclosure> box = curve.spanBoxHull(piece.lower, piece.upper);
            far = box && farFromTrimBox(box->u, box->v, point, tolerance);
        }
        if (!far) {
            const TrimCurveEnclosure e = curve.cachedEnclosure(piece.lower, piece.upper);
            far = farFromTrimBox(e.u, e.v, point, tolerance);
        }
        if (far) {
            winding += sign * segmentRayCrossing(curve.pointAt(piece.lower), curve.pointAt(piece.upper), point, s);
            continue;
        }
        const double middle = trimMidpoint(piece.lower, piece.upper);
        if (piece.depth >= context.limits.maxSubdivisionDepth || middle == piece.lower || middle == piece.upper)
            throw Error("trim_point_ambiguous", "Point is on or too near a native trim boundary");
        if (stack.size() + 2 > context.limits.subdivisionBudget)
            throw Error("trim_budget", "Trim point subdivision budget exceeded");
        stack.push_back({middle, piece.upper, piece.depth + 1});
        stack.push_back({piece.lower, middle, piece.depth + 1});
    }
    return winding;
}

void checkTrimLoops(std::span<const NativeTrimLoop> loops, TrimContext& context) {
    std::set<std::uint64_t> indexes;
    std::size_t outerLoops = 0;
    for (const NativeTrimLoop& loop : loops) {
        context.charge();
        if (!loop.inner) ++outerLoops;
        if (loop.occurrences.empty()) throw Error("trim_invalid", "An empty face trim loop was supplied");
        const std::size_t n = loop.occurrences.size();
        for (std::size_t i = 0; i < n; ++i) {
            const NativeTrimOccurrence& occurrence = loop.occurrences[i];
            context.charge();
            if (indexes.size() >= context.limits.subdivisionBudget)
                throw Error("trim_budget", "Native trim occurrence budget exceeded");
            if (occurrence.index == 0 || !indexes.insert(occurrence.index).second)
                throw Error("trim_invalid", "Trim occurrence keys must be unique");
            const NativeTrimOccurrence& next = loop.occurrences[(i + 1) % n];
            const ParameterPoint2 end = context.preparedOccurrence(occurrence)->pointAt(occurrence.endParameter());
            const ParameterPoint2 start = context.preparedOccurrence(next)->pointAt(next.startParameter());
            if (closureGap(end, start) > context.tolerance)
                throw Error("trim_open_loop", "Native UV trim occurrences do not form a closed loop");
        }
    }
    if (outerLoops != 1) throw Error("trim_invalid", "A face requires exactly one outer trim loop");
}

}  // namespace

void validateTrimLoops(std::span<const NativeTrimLoop> loops, TrimContext& context) {
    TrimLoopCache* cache = context.loopCache;
    if (cache == nullptr) {
        checkTrimLoops(loops, context);
        return;
    }
    const double tolerance = context.tolerance;
    const std::uint64_t budget = context.limits.subdivisionBudget;
    if (const TrimLoopCache::LoopCheck* known = cache->findCheck(loops, tolerance, budget)) {
        // The same charges again, so that an exhausted budget or a cancel
        // stops this check exactly where it would have stopped the full one.
        for (std::uint64_t i = 0; i < known->charges; ++i) context.charge();
        if (known->code) throw Error(*known->code, known->message);
        return;
    }
    const std::uint64_t before = context.work.used();
    try {
        checkTrimLoops(loops, context);
    } catch (const Error& error) {
        // A stopped budget or a cancel says nothing about the loops.
        if (error.code != "trim_budget" && error.code != "trim_cancelled")
            cache->rememberCheck(loops, tolerance, budget, {context.work.used() - before, error.code, error.what()});
        throw;
    }
    cache->rememberCheck(loops, tolerance, budget, {context.work.used() - before, std::nullopt, {}});
}

bool trimWindingInside(std::span<const NativeTrimLoop> loops, const ParameterPoint2& point, TrimContext& context,
                       double s) {
    bool outerInside = false;
    bool holeInside = false;
    for (const NativeTrimLoop& loop : loops) {
        int winding = 0;
        const std::size_t n = loop.occurrences.size();
        for (std::size_t i = 0; i < n; ++i) {
            const NativeTrimOccurrence& occurrence = loop.occurrences[i];
            const std::shared_ptr<Curve> curve = context.preparedOccurrence(occurrence);
            winding += occurrenceWinding(*curve, occurrence, point, context, s);
            const NativeTrimOccurrence& next = loop.occurrences[(i + 1) % n];
            const ParameterPoint2 end = curve->pointAt(occurrence.endParameter());
            const ParameterPoint2 start = context.preparedOccurrence(next)->pointAt(next.startParameter());
            const PatchInterval u{std::min(end.u, start.u), std::max(end.u, start.u)};
            const PatchInterval v{std::min(end.v, start.v), std::max(end.v, start.v)};
            if (!farFromTrimBox(u, v, point, context.tolerance))
                throw Error("trim_point_ambiguous", "Point is too near a trim junction");
            winding += segmentRayCrossing(end, start, point, s);
        }
        const bool inside = winding != 0;
        if (!loop.inner) {
            outerInside = inside;
        } else if (inside) {
            holeInside = true;
        }
    }
    return outerInside && !holeInside;
}

bool windingInside(std::span<const NativeTrimLoop> loops, const ParameterPoint2& point, TrimContext& context) {
    for (double s : rayParameters) {
        try {
            return trimWindingInside(loops, point, context, s);
        } catch (const Error& error) {
            if (error.code != "trim_ray_alignment") throw;
        }
    }
    throw Error("trim_point_ambiguous", "All deterministic winding rays meet unresolved trim vertices");
}

TrimPointClassification classifyTrimPoint(std::span<const NativeTrimLoop> loops, const ParameterPoint2& point,
                                          double tolerance, const TrimLimits& limits, std::function<bool()> cancel,
                                          TrimLoopCache* loopCache) {
    TrimContext context(tolerance, limits, std::move(cancel));
    context.loopCache = loopCache;
    try {
        context.validate();
        validateTrimLoops(loops, context);
        const bool inside = windingInside(loops, point, context);
        return {inside ? TrimLocation::inside : TrimLocation::outside, "trim_point_classified",
                "Native trim winding classified"};
    } catch (const Error& error) {
        return {TrimLocation::unresolved, error.code, error.what()};
    } catch (const std::exception& error) {
        return {TrimLocation::unresolved, "trim_invalid", error.what()};
    }
}

}  // namespace morvi::geometry
