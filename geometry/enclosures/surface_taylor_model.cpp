#include "geometry/enclosures/surface_taylor_model.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "geometry/intersection/intersection_chart.h"
#include "geometry/kernel/work_budget.h"
#include "geometry/splines/bspline_basis.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

using Series = IntervalTaylorSeries;
using topology::nextAbove;
using topology::nextBelow;

// A homogeneous point of series: x, y, z, w.
using SeriesPoint = std::array<Series, 4>;

constexpr std::uint64_t kWorkLimit = 4000000;

bool isZero(const PatchInterval& x) { return x.lo == 0.0 && x.hi == 0.0; }
bool isOne(const PatchInterval& x) { return x.lo == 1.0 && x.hi == 1.0; }

[[noreturn]] void fail(const char* code, const char* message) { throw SurfaceTaylorError(code, message); }

[[noreturn]] void stopTaylorWork(WorkStop) {
    fail("surface_taylor_budget", "Native surface Taylor work limit exceeded");
}

PatchInterval addExact(const PatchInterval& a, const PatchInterval& b) {
    if (isZero(a)) return b;
    if (isZero(b)) return a;
    return a + b;
}

PatchInterval multiplyExact(const PatchInterval& a, const PatchInterval& b) {
    if (isZero(a) || isZero(b)) return {0, 0};
    if (isOne(a)) return b;
    if (isOne(b)) return a;
    return a * b;
}

PatchInterval enclosedProduct(double a, double b) {
    const double p = a * b;
    if (!std::isfinite(p)) topology::throwPatchProductOverflow();
    return {nextBelow(p), nextAbove(p)};
}

PatchInterval inverseOf(int i) {
    const double r = 1.0 / i;
    return {nextBelow(r), nextAbove(r)};
}

Series scaledBy(const Series& a, double c) { return taylorScale(a, pointInterval(c)); }

// o_i + ((P·X_i + Q·Y_i) + h·A_i) for the revolved form.
SurfaceTaylorModel revolved(const AxisPlacement3& frame, const Series& angle, const Series& radial, const Series& axial,
                            WorkBudget& work) {
    const auto [C, S] = taylorCosSin(angle);
    const Series P = taylorProduct(radial, C, work);
    const Series Q = taylorProduct(radial, S, work);
    const Point3& o = frame.origin();
    const Vector3 X = frame.xDirection().vector();
    const Vector3 Y = frame.yDirection().vector();
    const Vector3 A = frame.axis().vector();
    const auto coordinate = [&](double oi, double xi, double yi, double ai) {
        return taylorSum(constantSeries(oi),
                         taylorSum(taylorSum(scaledBy(P, xi), scaledBy(Q, yi)), scaledBy(axial, ai)));
    };
    return {coordinate(o.x(), X.x(), Y.x(), A.x()), coordinate(o.y(), X.y(), Y.y(), A.y()),
            coordinate(o.z(), X.z(), Y.z(), A.z())};
}

SeriesPoint constantPoint(double x, double y, double z, WorkBudget& work) {
    work.charge();
    return {constantSeries(x), constantSeries(y), constantSeries(z), constantSeries(1.0)};
}

SeriesPoint weightedPoint(double x, double y, double z, double weight, double largest, WorkBudget& work) {
    work.charge();
    const double inverse = 1.0 / largest;
    const double lo = nextBelow(inverse) * weight;
    const double hi = nextAbove(inverse) * weight;
    if (!std::isfinite(lo) || !std::isfinite(hi)) topology::throwPatchProductOverflow();
    const PatchInterval omega{nextBelow(lo), nextAbove(hi)};
    const auto coordinate = [&](double c) {
        if (c == 0.0) return constantSeries(0.0);
        if (c == 1.0) return Series{omega, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
        return Series{pointInterval(c) * omega, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    };
    return {coordinate(x), coordinate(y), coordinate(z), Series{omega, {0, 0}, {0, 0}, {0, 0}, {0, 0}}};
}

SeriesPoint taylorBlend(const SeriesPoint& p, const SeriesPoint& q, const Series& alpha, WorkBudget& work) {
    const Series oneMinus = taylorDifference(constantSeries(1.0), alpha);
    SeriesPoint result;
    for (int c = 0; c < 4; ++c) {
        result[c] = taylorSum(taylorProduct(oneMinus, p[c], work), taylorProduct(alpha, q[c], work));
        const PatchInterval h = hull(p[c][0], q[c][0]);
        result[c][0] = clampTo(result[c][0], h);
        if (result[c][0].lo > result[c][0].hi) {
            fail("surface_taylor_numerical", "Native Taylor blend lost its conservative interval");
        }
    }
    return result;
}

SeriesPoint taylorDeBoor(std::vector<SeriesPoint> points, std::uint32_t p, const std::vector<double>& knots,
                         std::size_t k, const Series& t, WorkBudget& work) {
    if (p == 0) return points[0];
    for (std::uint32_t r = 1; r <= p; ++r) {
        for (std::uint32_t j = p; j >= r; --j) {
            const double g = knots[j + k - p];
            const double h = knots[j + k - r + 1];
            PatchInterval denominator;
            if (g == 0.0) {
                denominator = {h, h};
            } else if (h == 0.0) {
                denominator = {-g, -g};
            } else {
                denominator = {nextBelow(h - g), nextAbove(h - g)};
            }
            if (!(denominator.lo > 0)) fail("surface_taylor_knot", "Degenerate native de Boor denominator");
            const PatchInterval inverse{nextBelow(1.0 / denominator.hi), nextAbove(1.0 / denominator.lo)};
            Series alpha = taylorDifference(t, constantSeries(g));
            for (PatchInterval& c : alpha) {
                if (!isZero(c)) c = c * inverse;
            }
            alpha[0] = clampTo(alpha[0], {0, 1});
            if (alpha[0].lo > alpha[0].hi)
                fail("surface_taylor_domain", "Native de Boor coefficient lies outside its span");
            points[j] = taylorBlend(points[j - 1], points[j], alpha, work);
        }
    }
    return points[p];
}

template <class Spline>
SurfaceTaylorModel splineModel(const Spline& s, const std::vector<std::vector<double>>* weights, const Series& u,
                               const Series& v, WorkBudget& work) {
    const ControlNet& net = s.controlNet();
    const std::uint32_t p = s.degreeU();
    const std::uint32_t q = s.degreeV();
    const std::size_t ku = findTaylorSpan(s.knotsU(), p, net.size(), u[0]);
    const std::size_t kv = findTaylorSpan(s.knotsV(), q, net.front().size(), v[0]);
    double largest = 0;
    if (weights) {
        for (std::uint32_t i = 0; i <= p; ++i) {
            for (std::uint32_t j = 0; j <= q; ++j) largest = std::max(largest, (*weights)[ku - p + i][kv - q + j]);
        }
    }
    std::vector<SeriesPoint> rows;
    rows.reserve(p + 1);
    for (std::uint32_t i = 0; i <= p; ++i) {
        std::vector<SeriesPoint> local;
        local.reserve(q + 1);
        for (std::uint32_t j = 0; j <= q; ++j) {
            const Point3& c = net[ku - p + i][kv - q + j];
            local.push_back(weights
                                ? weightedPoint(c.x(), c.y(), c.z(), (*weights)[ku - p + i][kv - q + j], largest, work)
                                : constantPoint(c.x(), c.y(), c.z(), work));
        }
        rows.push_back(taylorDeBoor(std::move(local), q, s.knotsV(), kv, v, work));
    }
    const SeriesPoint point = taylorDeBoor(std::move(rows), p, s.knotsU(), ku, u, work);
    if (!weights) return {point[0], point[1], point[2]};
    return {taylorQuotient(point[0], point[3], work), taylorQuotient(point[1], point[3], work),
            taylorQuotient(point[2], point[3], work)};
}

// The p-curve of a revolution profile at a series parameter: (radius, height).
std::array<Series, 2> profileAt(const ParametricCurve& curve, const Series& t, WorkBudget& work) {
    return std::visit(
        [&](const auto& c) -> std::array<Series, 2> {
            using Kind = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Kind, ParameterLine>) {
                return {taylorSum(constantSeries(c.origin().u), scaledBy(t, c.direction().u)),
                        taylorSum(constantSeries(c.origin().v), scaledBy(t, c.direction().v))};
            } else if constexpr (std::is_same_v<Kind, ParameterCircle> || std::is_same_v<Kind, ParameterEllipse>) {
                const auto [C, S] = taylorCosSin(t);
                return {taylorSum(constantSeries(c.centre().u),
                                  taylorSum(scaledBy(C, c.xAxis().u), scaledBy(S, c.yAxis().u))),
                        taylorSum(constantSeries(c.centre().v),
                                  taylorSum(scaledBy(C, c.xAxis().v), scaledBy(S, c.yAxis().v)))};
            } else {
                const ParameterBSplineCurve& shape = [&]() -> const ParameterBSplineCurve& {
                    if constexpr (std::is_same_v<Kind, ParameterRationalBSplineCurve>) {
                        return c.numerator();
                    } else {
                        return c;
                    }
                }();
                const std::uint32_t p = shape.degree();
                const std::vector<double>& knots = shape.knots();
                const std::size_t n = c.controlPoints().size();
                const std::size_t k = findTaylorSpan(knots, p, n, t[0]);
                std::vector<SeriesPoint> local;
                double largest = 0;
                if constexpr (std::is_same_v<Kind, ParameterRationalBSplineCurve>) {
                    for (std::uint32_t i = 0; i <= p; ++i) largest = std::max(largest, c.weights()[k - p + i]);
                }
                for (std::uint32_t i = 0; i <= p; ++i) {
                    const ParameterPoint2& cp = c.controlPoints()[k - p + i];
                    if constexpr (std::is_same_v<Kind, ParameterRationalBSplineCurve>) {
                        local.push_back(weightedPoint(cp.u, cp.v, 0.0, c.weights()[k - p + i], largest, work));
                    } else {
                        local.push_back(constantPoint(cp.u, cp.v, 0.0, work));
                    }
                }
                const SeriesPoint point = taylorDeBoor(std::move(local), p, knots, k, t, work);
                if constexpr (std::is_same_v<Kind, ParameterRationalBSplineCurve>) {
                    return {taylorQuotient(point[0], point[3], work), taylorQuotient(point[1], point[3], work)};
                } else {
                    return {point[0], point[1]};
                }
            }
        },
        curve.value());
}

SurfaceTaylorModel evaluateModel(const AnalyticSurface& surface, const Series& u, const Series& v, WorkBudget& work) {
    return std::visit(
        [&](const auto& s) -> SurfaceTaylorModel {
            using Kind = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Kind, PlanarSurface>) {
                const AxisPlacement3& f = s.placement();
                const Point3& o = f.origin();
                const Vector3 X = f.xDirection().vector();
                const Vector3 Y = f.yDirection().vector();
                const auto coordinate = [&](double oi, double xi, double yi) {
                    return taylorSum(constantSeries(oi), taylorSum(scaledBy(u, xi), scaledBy(v, yi)));
                };
                return {coordinate(o.x(), X.x(), Y.x()), coordinate(o.y(), X.y(), Y.y()),
                        coordinate(o.z(), X.z(), Y.z())};
            } else if constexpr (std::is_same_v<Kind, CylindricalSurface>) {
                const AxisPlacement3& f = s.placement();
                const std::array<Series, 2> cosSin = taylorCosSin(u);
                const Series& C = cosSin[0];
                const Series& S = cosSin[1];
                const double r = s.radius();
                const Point3& o = f.origin();
                const Vector3 X = f.xDirection().vector();
                const Vector3 Y = f.yDirection().vector();
                const Vector3 A = f.axis().vector();
                const auto coordinate = [&](double oi, double xi, double yi, double ai) {
                    return taylorSum(constantSeries(oi), taylorSum(taylorSum(taylorScale(C, enclosedProduct(r, xi)),
                                                                             taylorScale(S, enclosedProduct(r, yi))),
                                                                   scaledBy(v, ai)));
                };
                return {coordinate(o.x(), X.x(), Y.x(), A.x()), coordinate(o.y(), X.y(), Y.y(), A.y()),
                        coordinate(o.z(), X.z(), Y.z(), A.z())};
            } else if constexpr (std::is_same_v<Kind, ConicalSurface>) {
                const PatchInterval a = pointInterval(s.semiAngle());
                const PatchInterval sa = trigonometricInterval(a, false);
                const PatchInterval ca = trigonometricInterval(a, true);
                const Series radial = taylorSum(constantSeries(s.referenceRadius()), taylorScale(v, sa));
                return revolved(s.placement(), u, radial, taylorScale(v, ca), work);
            } else if constexpr (std::is_same_v<Kind, SphericalSurface>) {
                const auto [C, S] = taylorCosSin(v);
                return revolved(s.placement(), u, scaledBy(C, s.radius()), scaledBy(S, s.radius()), work);
            } else if constexpr (std::is_same_v<Kind, ToroidalSurface>) {
                const auto [C, S] = taylorCosSin(v);
                return revolved(s.placement(), u,
                                taylorSum(constantSeries(s.majorRadius()), scaledBy(C, s.minorRadius())),
                                scaledBy(S, s.minorRadius()), work);
            } else if constexpr (std::is_same_v<Kind, RevolutionSurface>) {
                const auto [radial, axial] = profileAt(s.profile(), v, work);
                return revolved(s.placement(), u, radial, axial, work);
            } else if constexpr (std::is_same_v<Kind, BSplineSurface>) {
                return splineModel(s, nullptr, u, v, work);
            } else {
                return splineModel(s, &s.weights(), u, v, work);
            }
        },
        surface.value());
}

}  // namespace

IntervalTaylorSeries constantSeries(double c) { return {PatchInterval{c, c}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}; }

IntervalTaylorSeries taylorSum(const Series& a, const Series& b) {
    Series r;
    for (int i = 0; i < 5; ++i) r[i] = addExact(a[i], b[i]);
    return r;
}

IntervalTaylorSeries taylorDifference(const Series& a, const Series& b) {
    Series r;
    for (int i = 0; i < 5; ++i) {
        if (isZero(b[i])) {
            r[i] = a[i];
        } else if (isZero(a[i])) {
            r[i] = {-b[i].hi, -b[i].lo};
        } else {
            r[i] = a[i] - b[i];
        }
    }
    return r;
}

IntervalTaylorSeries taylorScale(const Series& a, const PatchInterval& c) {
    Series r;
    for (int i = 0; i < 5; ++i) r[i] = multiplyExact(a[i], c);
    return r;
}

IntervalTaylorSeries taylorProduct(const Series& a, const Series& b, WorkBudget& work) {
    Series r;
    for (int i = 0; i < 5; ++i) {
        PatchInterval sum{0, 0};
        for (int j = 0; j <= i; ++j) {
            work.charge();
            sum = addExact(sum, multiplyExact(a[j], b[i - j]));
        }
        r[i] = sum;
    }
    return r;
}

IntervalTaylorSeries taylorQuotient(const Series& n, const Series& d, WorkBudget& work) {
    if (!(d[0].lo > 0)) {
        fail("surface_taylor_denominator", "Native positive rational denominator cannot be enclosed away from zero");
    }
    const PatchInterval inverse{nextBelow(1.0 / d[0].hi), nextAbove(1.0 / d[0].lo)};
    Series q;
    for (int i = 0; i < 5; ++i) {
        PatchInterval c = n[i];
        for (int j = 1; j <= i; ++j) {
            work.charge();
            const PatchInterval term = multiplyExact(d[j], q[i - j]);
            if (isZero(term)) continue;
            c = isZero(c) ? PatchInterval{-term.hi, -term.lo} : c - term;
        }
        q[i] = isZero(c) ? PatchInterval{0, 0} : c * inverse;
    }
    return q;
}

std::array<IntervalTaylorSeries, 2> taylorCosSin(const Series& theta) {
    Series C{}, S{};
    C[0] = trigonometricInterval(theta[0], true);
    S[0] = trigonometricInterval(theta[0], false);
    for (int i = 1; i <= 4; ++i) {
        C[i] = {0, 0};
        S[i] = {0, 0};
        for (int j = 1; j <= i; ++j) {
            const PatchInterval jTheta = j == 1 ? theta[1] : multiplyExact(pointInterval(j), theta[j]);
            S[i] = addExact(S[i], multiplyExact(jTheta, C[i - j]));
            const PatchInterval term = multiplyExact(jTheta, S[i - j]);
            if (!isZero(term)) C[i] = isZero(C[i]) ? PatchInterval{-term.hi, -term.lo} : C[i] - term;
        }
        S[i] = multiplyExact(S[i], inverseOf(i));
        C[i] = multiplyExact(C[i], inverseOf(i));
    }
    return {C, S};
}

std::size_t findTaylorSpan(const std::vector<double>& U, std::uint32_t p, std::size_t n, const PatchInterval& base) {
    if (p > 32) fail("surface_taylor_degree", "Native surface Taylor degree limit is 32");
    if (U.size() > 200000 || n > 100000) {
        fail("surface_taylor_budget", "Native surface Taylor knot/control dimension limit exceeded");
    }
    const double a = base.lo;
    const double b = base.hi;
    if (a < U[p] || b > U[n])
        fail("surface_taylor_domain", "Taylor base interval is outside the native surface domain");
    if (a == b && U[p] < a && a < U[n] && std::find(U.begin(), U.end(), a) != U.end()) {
        fail("surface_taylor_knot", "Singleton interior knot needs an explicit one-sided span");
    }
    if (a == b && b == U[n]) return lastNonEmptySpan(U, p, n);
    const std::size_t k = static_cast<std::size_t>(std::upper_bound(U.begin(), U.end(), a) - U.begin()) - 1;
    if (k >= n || b > U[k + 1]) fail("surface_taylor_knot", "Taylor base interval crosses a native knot");
    for (double end : {a, b}) {
        if (!(U[p] < end && end < U[n])) continue;
        if (static_cast<std::size_t>(std::count(U.begin(), U.end(), end)) > p) {
            fail("surface_taylor_knot", "Discontinuous surface knot has no continuous Taylor graph");
        }
    }
    return k;
}

SurfaceTaylorModel nativeSurfaceTaylorModel(const AnalyticSurface& surface, const Series& u, const Series& v) {
    for (const Series* s : {&u, &v}) {
        for (const PatchInterval& c : *s) {
            if (!std::isfinite(c.lo) || !std::isfinite(c.hi) || c.lo > c.hi) {
                fail("surface_taylor_invalid", "Taylor coefficients must be finite ordered intervals");
            }
        }
    }
    WorkBudget work(kWorkLimit, {}, {.onStop = stopTaylorWork});
    try {
        return evaluateModel(surface, u, v, work);
    } catch (const SurfaceTaylorError&) {
        throw;
    } catch (const std::exception& error) {
        throw SurfaceTaylorError("surface_taylor_numerical", error.what());
    }
}

std::array<PatchInterval, 15> surfaceTaylorCoefficients(const AnalyticSurface& surface, const Series& u,
                                                        const Series& v) {
    const SurfaceTaylorModel m = nativeSurfaceTaylorModel(surface, u, v);
    std::array<PatchInterval, 15> out;
    for (int i = 0; i < 5; ++i) {
        out[i] = m.x[i];
        out[5 + i] = m.y[i];
        out[10 + i] = m.z[i];
    }
    return out;
}

}  // namespace morvi::geometry
