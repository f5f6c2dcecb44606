#include "geometry/intersection/intersection_error_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "geometry/enclosures/knot_crossing_mode.h"
#include "geometry/enclosures/surface_enclosure.h"
#include "geometry/intersection/budgeted_cover.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

using topology::nextAbove;
using topology::nextBelow;
using Series = IntervalTaylorSeries;

PatchInterval oneMinus(const PatchInterval& tau) { return {nextBelow(1.0 - tau.hi), nextAbove(1.0 - tau.lo)}; }

PatchInterval third() { return {nextBelow(0.3333333333333333), nextAbove(0.3333333333333333)}; }
PatchInterval sixteenth() { return {nextBelow(0.0625), nextAbove(0.0625)}; }

// |I − F| over the interval, rounded outward.
double distanceFrom(const PatchInterval& x, double f) {
    return std::max(std::fabs(nextBelow(x.lo - f)), std::fabs(nextAbove(x.hi - f)));
}

double upward(double x) {
    if (!std::isfinite(x)) throw std::runtime_error("Non-finite patch arithmetic");
    return nextAbove(x);
}

PatchInterval listHull(const std::vector<PatchInterval>& list) {
    PatchInterval h = list.front();
    for (const PatchInterval& x : list) h = hull(h, x);
    return h;
}

PatchInterval deCasteljau(std::vector<PatchInterval> c, const PatchInterval& tau) {
    const PatchInterval rest = oneMinus(tau);
    for (std::size_t level = 1; level < c.size(); ++level) {
        for (std::size_t k = 0; k + level < c.size(); ++k) c[k] = tau * c[k + 1] + rest * c[k];
    }
    return c.front();
}

Series bernsteinTaylor(const std::vector<double>& b, int lastOrder, const PatchInterval& tau, const PatchInterval& h) {
    const int d = static_cast<int>(b.size()) - 1;
    std::vector<PatchInterval> c;
    for (double x : b) c.push_back(pointInterval(x));
    PatchInterval F{1, 1};
    Series out{};
    for (int i = 0; i <= lastOrder; ++i) {
        out[i] = clampTo(deCasteljau(c, tau), listHull(c)) * F;
        std::vector<PatchInterval> next;
        for (std::size_t k = 0; k + 1 < c.size(); ++k) next.push_back(c[k + 1] - c[k]);
        if (i == lastOrder) break;
        c = std::move(next);
        F = F * pointInterval(d - i) * reciprocal(pointInterval(i + 1) * h);
    }
    const auto [lo, hi] = std::minmax_element(b.begin(), b.end());
    out[0] = clampTo(out[0], {*lo, *hi});
    return out;
}

CurveTaylorEnclosure fromModel(const std::array<PatchInterval, 15>& m) { return m; }

PatchInterval coefficient(const CurveTaylorEnclosure& e, int coordinate, int order) {
    return e[coordinate * 5 + order];
}

double sumUpward(const double (&parts)[3]) { return upward(upward(parts[0] + parts[1]) + parts[2]); }

Series seriesOf(const ParameterTaylorSet& set, int parameter) {
    Series s;
    for (int i = 0; i < 5; ++i) s[i] = set[parameter * 5 + i];
    return s;
}

using Column = IntervalVector3;

Column columnOf(const PatchInterval (&d)[3], bool negate) {
    return negate ? Column{-d[0], -d[1], -d[2]} : Column{d[0], d[1], d[2]};
}

struct GraphMemoEntry {
    std::uint64_t generation = 0;
    const AnalyticSurface* s = nullptr;
    const AnalyticSurface* t = nullptr;
    std::uint32_t axis = 0;
    double bounds[8] = {};
    std::uint64_t sBits = 0;
    CurveTaylorEnclosure value{};
    bool valid = false;
};

struct GraphMemo {
    bool on = false;
    std::uint64_t generation = 0;
    std::uint64_t writes = 0;
    GraphMemoEntry ring[64];
};

GraphMemo& graphMemo() {
    thread_local GraphMemo memo;
    return memo;
}

std::uint64_t bitsOf(double x) {
    std::uint64_t b;
    static_assert(sizeof b == sizeof x);
    std::memcpy(&b, &x, sizeof b);
    return b;
}

std::array<double, 4> coordinatesOf(const std::array<Point3, 4>& p, int c) {
    std::array<double, 4> out;
    for (int k = 0; k < 4; ++k) out[k] = c == 0 ? p[k].x() : c == 1 ? p[k].y() : p[k].z();
    return out;
}

template <std::size_t N>
std::array<double, N> parameterCoordinates(const std::array<ParameterPoint2, N>& p, bool v) {
    std::array<double, N> out;
    for (std::size_t k = 0; k < N; ++k) out[k] = v ? p[k].v : p[k].u;
    return out;
}

PatchInterval rangeOf(double a, double b) {
    const double d = b - a;
    return {nextBelow(d), nextAbove(d)};
}

// Velocities of the four parameters along the graph: the graph axis moves
// at 1, the others solve (free columns)·velocity = −(axis column).
std::array<PatchInterval, 4> parameterVelocities(const std::array<Column, 4>& columns, std::uint32_t g) {
    int free[3];
    for (int k = 0, n = 0; k < 4; ++k) {
        if (k != static_cast<int>(g)) free[n++] = k;
    }
    const Column& D = columns[free[0]];
    const Column& G = columns[free[1]];
    const Column& J = columns[free[2]];
    const PatchInterval inverse = reciprocal(intervalDot(D, intervalCross(G, J)));
    const Column M{-columns[g][0], -columns[g][1], -columns[g][2]};
    std::array<PatchInterval, 4> velocity;
    velocity[g] = {1, 1};
    velocity[free[0]] = intervalDot(M, intervalCross(G, J)) * inverse;
    velocity[free[1]] = intervalDot(D, intervalCross(M, J)) * inverse;
    velocity[free[2]] = intervalDot(D, intervalCross(G, M)) * inverse;
    return velocity;
}

}  // namespace

IntervalTaylorSeries cubicTaylor(const std::array<double, 4>& b, const PatchInterval& tau, const PatchInterval& h) {
    Series s = bernsteinTaylor({b.begin(), b.end()}, 3, tau, h);
    s[4] = {0, 0};
    return s;
}

IntervalTaylorSeries quinticTaylor(const std::array<double, 6>& b, const PatchInterval& tau, const PatchInterval& h) {
    return bernsteinTaylor({b.begin(), b.end()}, 4, tau, h);
}

CurveTaylorEnclosure quinticCurveTaylor(const SpaceQuintic& q, const PatchInterval& tau, const PatchInterval& h) {
    CurveTaylorEnclosure out;
    for (int c = 0; c < 3; ++c) {
        std::array<double, 6> b;
        for (int k = 0; k < 6; ++k) b[k] = c == 0 ? q[k].x() : c == 1 ? q[k].y() : q[k].z();
        const Series s = quinticTaylor(b, tau, h);
        for (int i = 0; i < 5; ++i) out[c * 5 + i] = s[i];
    }
    return out;
}

CubicScalarEnclosure cubicScalarEnclosure(const std::array<double, 4>& b, const PatchInterval& h,
                                          const PatchInterval& tau) {
    CubicScalarEnclosure e;
    const auto [lo, hi] = std::minmax_element(b.begin(), b.end());
    e.hull = {*lo, *hi};
    const PatchInterval inverse = reciprocal(h);
    for (int k = 0; k < 3; ++k) {
        const PatchInterval d = pointInterval(3) * differenceOf(b[k + 1], b[k]) * inverse;
        e.derivativeHull = k == 0 ? d : hull(e.derivativeHull, d);
    }
    std::vector<PatchInterval> c;
    for (double x : b) c.push_back(pointInterval(x));
    e.value = deCasteljau(c, tau);
    return e;
}

CurveTaylorEnclosure surfaceAlongCubic(const AnalyticSurface& surface, const ParameterCubic& c,
                                       const PatchInterval& tau, const PatchInterval& h) {
    return surfaceTaylorCoefficients(surface, cubicTaylor(parameterCoordinates(c, false), tau, h),
                                     cubicTaylor(parameterCoordinates(c, true), tau, h));
}

CurveTaylorEnclosure surfaceAlongQuintic(const AnalyticSurface& surface, const ParameterQuintic& c,
                                         const PatchInterval& tau, const PatchInterval& h) {
    return surfaceTaylorCoefficients(surface, quinticTaylor(parameterCoordinates(c, false), tau, h),
                                     quinticTaylor(parameterCoordinates(c, true), tau, h));
}

CurveTaylorEnclosure graphTaylorEnclosure(const AnalyticSurface& s, const AnalyticSurface& t,
                                          const SurfaceIntersectionChart& chart, const PatchInterval& range,
                                          ParameterTaylorSet* parameters, int order) {
    const SurfaceIntersectionChart refined = refineIntersectionChart(s, t, chart, range, 32);
    if (!refined.certified) throw std::runtime_error("Hermite graph refinement failed");
    const std::uint32_t g = refined.graphAxis;
    ParameterTaylorSet set{};
    for (int p = 0; p < 4; ++p) set[p * 5] = refined.box[p];
    set[g * 5 + 1] = {1, 1};
    const SurfaceEnclosure eS = surfacePatchEnclosure(s, refined.rectangle1());
    const SurfaceEnclosure eT = surfacePatchEnclosure(t, refined.rectangle2());
    const std::array<Column, 4> columns{columnOf(eS.derivativeU, false), columnOf(eS.derivativeV, false),
                                        columnOf(eT.derivativeU, true), columnOf(eT.derivativeV, true)};
    int free[3];
    for (int k = 0, n = 0; k < 4; ++k) {
        if (k != static_cast<int>(g)) free[n++] = k;
    }
    const Column& D = columns[free[0]];
    const Column& G = columns[free[1]];
    const Column& J = columns[free[2]];
    const PatchInterval det = intervalDot(D, intervalCross(G, J));
    if (det.lo <= 0 && det.hi >= 0) throw std::runtime_error("Hermite derivative system unresolved");
    const PatchInterval inverse = reciprocal(det);
    for (int i = 1; i <= order; ++i) {
        const auto TS = surfaceTaylorCoefficients(s, seriesOf(set, 0), seriesOf(set, 1));
        const auto TT = surfaceTaylorCoefficients(t, seriesOf(set, 2), seriesOf(set, 3));
        const Column M{TT[i] - TS[i], TT[5 + i] - TS[5 + i], TT[10 + i] - TS[10 + i]};
        set[free[0] * 5 + i] = intervalDot(M, intervalCross(G, J)) * inverse;
        set[free[1] * 5 + i] = intervalDot(D, intervalCross(M, J)) * inverse;
        set[free[2] * 5 + i] = intervalDot(D, intervalCross(G, M)) * inverse;
    }
    if (parameters) *parameters = set;
    return fromModel(surfaceTaylorCoefficients(s, seriesOf(set, 0), seriesOf(set, 1)));
}

void beginGraphTaylorMemo() {
    GraphMemo& memo = graphMemo();
    ++memo.generation;
    memo.on = true;
}

void endGraphTaylorMemo() { graphMemo().on = false; }

CurveTaylorEnclosure graphPointTaylor(const AnalyticSurface& s, const AnalyticSurface& t,
                                      const SurfaceIntersectionChart& chart, double at) {
    GraphMemo& memo = graphMemo();
    if (!memo.on) return graphTaylorEnclosure(s, t, chart, {at, at}, nullptr, 4);
    double bounds[8];
    for (int k = 0; k < 4; ++k) {
        bounds[2 * k] = chart.box[k].lo;
        bounds[2 * k + 1] = chart.box[k].hi;
    }
    const std::uint64_t atBits = bitsOf(at);
    for (const GraphMemoEntry& e : memo.ring) {
        if (!e.valid || e.generation != memo.generation || e.s != &s || e.t != &t || e.axis != chart.graphAxis ||
            e.sBits != atBits || !std::equal(std::begin(bounds), std::end(bounds), std::begin(e.bounds))) {
            continue;
        }
        return e.value;
    }
    const CurveTaylorEnclosure value = graphTaylorEnclosure(s, t, chart, {at, at}, nullptr, 4);
    GraphMemoEntry& slot = memo.ring[memo.writes % 64];
    ++memo.writes;
    slot = {memo.generation, &s, &t, chart.graphAxis, {}, atBits, value, true};
    std::copy(std::begin(bounds), std::end(bounds), std::begin(slot.bounds));
    return value;
}

std::array<PatchInterval, 7> graphSecondOrder(const AnalyticSurface& s, const AnalyticSurface& t,
                                              const SurfaceIntersectionChart& chart, double at) {
    ParameterTaylorSet set{};
    const CurveTaylorEnclosure curve = graphTaylorEnclosure(s, t, chart, {at, at}, &set, 2);
    return {curve[2], curve[7], curve[12], set[2], set[7], set[12], set[17]};
}

double hermiteDeviationBound(const PatchInterval& h, const SpaceCubic& cubic, const CurveTaylorEnclosure& range,
                             const CurveTaylorEnclosure& start, const CurveTaylorEnclosure& end) {
    double parts[3];
    for (int c = 0; c < 3; ++c) {
        const PatchInterval P0 = coefficient(start, c, 0);
        const PatchInterval D0 = coefficient(start, c, 1);
        const PatchInterval P1 = coefficient(end, c, 0);
        const PatchInterval D1 = coefficient(end, c, 1);
        const PatchInterval beta[4] = {P0, P0 + (h * D0) * third(), P1 - (h * D1) * third(), P1};
        const std::array<double, 4> F = coordinatesOf(cubic, c);
        double E = 0;
        for (int k = 0; k < 4; ++k) E = std::max(E, distanceFrom(beta[k], F[k]));
        const double m = magnitude(coefficient(range, c, 4));
        const double r = ((((h * h) * h) * h) * pointInterval(m) * sixteenth()).hi;
        parts[c] = upward(E + r);
    }
    return sumUpward(parts);
}

double quinticDeviationBound(const CurveTaylorEnclosure& referenceStart, const CurveTaylorEnclosure& referenceEnd,
                             const PatchInterval& h, const CurveTaylorEnclosure& referenceRange,
                             const CurveTaylorEnclosure& range, const CurveTaylorEnclosure& start,
                             const CurveTaylorEnclosure& end) {
    double parts[3];
    for (int c = 0; c < 3; ++c) {
        const PatchInterval dP0 = coefficient(start, c, 0) - coefficient(referenceStart, c, 0);
        const PatchInterval dD0 = coefficient(start, c, 1) - coefficient(referenceStart, c, 1);
        const PatchInterval dP1 = coefficient(end, c, 0) - coefficient(referenceEnd, c, 0);
        const PatchInterval dD1 = coefficient(end, c, 1) - coefficient(referenceEnd, c, 1);
        const PatchInterval candidates[4] = {dP0, dP0 + (h * dD0) * third(), dP1 - (h * dD1) * third(), dP1};
        double E = 0;
        for (const PatchInterval& x : candidates) E = std::max(E, magnitude(x));
        const double m = magnitude(coefficient(range, c, 4) - coefficient(referenceRange, c, 4));
        const double r = ((((h * h) * h) * h) * pointInterval(m) * sixteenth()).hi;
        parts[c] = upward(E + r);
    }
    return sumUpward(parts);
}

double endpointDeviationBound(const std::array<CubicScalarEnclosure, 3>& cubic, double halfLength,
                              const std::array<PatchInterval, 3>& point, const std::array<PatchInterval, 3>& velocity) {
    double parts[3];
    for (int c = 0; c < 3; ++c) {
        const double e0 = magnitude(point[c] - cubic[c].value);
        const double e1 = magnitude(velocity[c] - cubic[c].derivativeHull);
        parts[c] = upward(e0 + upward(e1 * halfLength));
    }
    return sumUpward(parts);
}

double hermiteErrorBound(const AnalyticSurface& s, const AnalyticSurface& t, const SurfaceIntersectionChart& chart,
                         double a, double b, const SpaceCubic& cubic, const ParameterCubic& onS,
                         const ParameterCubic& onT) {
    const PatchInterval h = rangeOf(a, b);
    if (!(h.lo > 0)) throw std::runtime_error("Hermite requires a positive range");
    const CurveTaylorEnclosure B = graphPointTaylor(s, t, chart, b);
    const CurveTaylorEnclosure A = graphPointTaylor(s, t, chart, a);
    const CurveTaylorEnclosure R = graphTaylorEnclosure(s, t, chart, {a, b}, nullptr, 4);
    const double space = hermiteDeviationBound(h, cubic, R, A, B);
    const auto along = [&](const AnalyticSurface& surface, const ParameterCubic& c) {
        return hermiteDeviationBound(h, cubic, surfaceAlongCubic(surface, c, {0, 1}, h),
                                     surfaceAlongCubic(surface, c, {0, 0}, h),
                                     surfaceAlongCubic(surface, c, {1, 1}, h));
    };
    return std::max({space, along(s, onS), along(t, onT)});
}

double quinticErrorBound(const AnalyticSurface& s, const AnalyticSurface& t, const SurfaceIntersectionChart& chart,
                         double a, double b, const SpaceQuintic& quintic, const ParameterQuintic& onS,
                         const ParameterQuintic& onT) {
    const PatchInterval h = rangeOf(a, b);
    if (!(h.lo > 0)) throw std::runtime_error("Quintic bound requires a positive range");
    const CurveTaylorEnclosure refRange = quinticCurveTaylor(quintic, {0, 1}, h);
    const CurveTaylorEnclosure refStart = quinticCurveTaylor(quintic, {0, 0}, h);
    const CurveTaylorEnclosure refEnd = quinticCurveTaylor(quintic, {1, 1}, h);
    const CurveTaylorEnclosure B = graphPointTaylor(s, t, chart, b);
    const CurveTaylorEnclosure A = graphPointTaylor(s, t, chart, a);
    const CurveTaylorEnclosure R = graphTaylorEnclosure(s, t, chart, {a, b}, nullptr, 4);
    const double space = quinticDeviationBound(refStart, refEnd, h, refRange, R, A, B);
    const auto along = [&](const AnalyticSurface& surface, const ParameterQuintic& c) {
        return quinticDeviationBound(refStart, refEnd, h, refRange, surfaceAlongQuintic(surface, c, {0, 1}, h),
                                     surfaceAlongQuintic(surface, c, {0, 0}, h),
                                     surfaceAlongQuintic(surface, c, {1, 1}, h));
    };
    return std::max({space, along(s, onS), along(t, onT)});
}

double surfaceCubicDeviationBound(const CubicBoundContext& context, const AnalyticSurface& surface,
                                  const ParameterCubic& cubic) {
    const CubicScalarEnclosure u = cubicScalarEnclosure(parameterCoordinates(cubic, false), context.h, context.tau);
    const CubicScalarEnclosure v = cubicScalarEnclosure(parameterCoordinates(cubic, true), context.h, context.tau);
    const SurfaceEnclosure over = surfaceEnclosure(surface, {u.hull, v.hull}, true);
    const SurfaceEnclosure at = surfaceEnclosure(surface, {u.value, v.value}, false);
    std::array<PatchInterval, 3> point, velocity;
    for (int c = 0; c < 3; ++c) {
        point[c] = at.point[c];
        velocity[c] = over.derivativeU[c] * u.derivativeHull + over.derivativeV[c] * v.derivativeHull;
    }
    return endpointDeviationBound(context.space, context.halfLength, point, velocity);
}

namespace {

bool crossesKnot(const std::invalid_argument& error) {
    return std::string_view(error.what()) == "Patch crosses an interior knot";
}

double meanValueBound(const AnalyticSurface& s, const AnalyticSurface& t, const SurfaceIntersectionChart& chart,
                      double a, double b, const SpaceCubic& cubic, const ParameterCubic& onS,
                      const ParameterCubic& onT) {
    const SurfaceIntersectionChart ranged = refineIntersectionChart(s, t, chart, {a, b}, 24);
    if (!ranged.certified) throw std::runtime_error("Cubic error graph could not be certified");
    const double m = intervalMidpoint({a, b});
    const SurfaceIntersectionChart middle = refineIntersectionChart(s, t, chart, {m, m}, 32);
    if (!middle.certified) throw std::runtime_error("Cubic midpoint could not be enclosed");
    const PatchInterval h = rangeOf(a, b);
    const PatchInterval tau = rangeOf(a, m) * reciprocal(h);
    CubicBoundContext context{h, tau, {}, std::max(nextAbove(b - m), nextAbove(m - a))};
    for (int c = 0; c < 3; ++c) context.space[c] = cubicScalarEnclosure(coordinatesOf(cubic, c), h, tau);

    const SurfaceEnclosure eS = surfaceEnclosure(s, ranged.rectangle1(), true);
    const SurfaceEnclosure eT = surfaceEnclosure(t, ranged.rectangle2(), true);
    const std::array<Column, 4> columns{columnOf(eS.derivativeU, false), columnOf(eS.derivativeV, false),
                                        columnOf(eT.derivativeU, true), columnOf(eT.derivativeV, true)};
    const std::array<PatchInterval, 4> velocity = parameterVelocities(columns, ranged.graphAxis);
    const SurfaceEnclosure pS = surfaceEnclosure(s, middle.rectangle1(), false);
    const SurfaceEnclosure pT = surfaceEnclosure(t, middle.rectangle2(), false);
    std::array<PatchInterval, 3> point, pathVelocity;
    for (int c = 0; c < 3; ++c) {
        point[c] = clampTo(pS.point[c], pT.point[c]);
        pathVelocity[c] = clampTo(eS.derivativeU[c] * velocity[0] + eS.derivativeV[c] * velocity[1],
                                  eT.derivativeU[c] * velocity[2] + eT.derivativeV[c] * velocity[3]);
        if (point[c].lo > point[c].hi || pathVelocity[c].lo > pathVelocity[c].hi) {
            throw std::runtime_error("Inconsistent intersection derivative enclosure");
        }
    }
    const double space = endpointDeviationBound(context.space, context.halfLength, point, pathVelocity);
    return std::max({space, surfaceCubicDeviationBound(context, s, onS), surfaceCubicDeviationBound(context, t, onT)});
}

}  // namespace

double cubicErrorBound(const AnalyticSurface& s, const AnalyticSurface& t, const SurfaceIntersectionChart& chart,
                       double a, double b, const SpaceCubic& cubic, const ParameterCubic& onS,
                       const ParameterCubic& onT) {
    if (!(b > a)) throw std::invalid_argument("Cubic error bound requires a positive interval");
    bool acrossKnot = false;
    try {
        return hermiteErrorBound(s, t, chart, a, b, cubic, onS, onT);
    } catch (const std::runtime_error&) {
    } catch (const std::invalid_argument& error) {
        // A chart certified across a spline knot: the Taylor model cannot cross
        // the knot, but the mean value bound can with the enclosures that split
        // at knots.
        if (!crossesKnot(error)) throw;
        acrossKnot = true;
    }
    if (!acrossKnot) {
        try {
            return meanValueBound(s, t, chart, a, b, cubic, onS, onT);
        } catch (const std::invalid_argument& error) {
            if (!crossesKnot(error) || knotCrossingModeOn()) throw;
        }
    }
    const KnotCrossingModeScope knots(true);
    return meanValueBound(s, t, chart, a, b, cubic, onS, onT);
}

}  // namespace morvi::geometry
