#include "geometry/intersection/cylinder_seeds.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "geometry/intersection/closed_form_support.h"
#include "geometry/intersection/graph_operator.h"
#include "geometry/intersection/seed_procedure.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

using namespace closed_form;
constexpr double kEighthTurn = std::numbers::pi / 8;

// The angle of a point relative to a cylinder's origin, moved to the
// reference's turn or to the highest turn not above the window.
double placedAngle(double angle, std::optional<double> reference, double windowHigh) {
    if (reference) return angle + twoPi * std::round((*reference - angle) / twoPi);
    return angle + twoPi * std::floor((windowHigh - angle) / twoPi);
}

// Hands the graph surface's box and the other's to the operator in the
// surfaces' given order and keeps a certified chart.
struct ChartTaker {
    const AnalyticSurface& s1;
    const AnalyticSurface& s2;
    bool graphFirst;
    std::uint32_t axis;
    std::vector<SurfaceIntersectionChart>& charts;

    bool operator()(const PatchRectangle& graphBox, const PatchRectangle& otherBox) const {
        SurfaceIntersectionChart chart = graphFirst ? certifyGraphChart(s1, graphBox, s2, otherBox, axis)
                                                    : certifyGraphChart(s1, otherBox, s2, graphBox, axis);
        if (!chart.certified || chart.excluded) return false;
        charts.push_back(std::move(chart));
        return true;
    }
};

Vector3 perpendicularPart(const Vector3& v, const Vector3& axis) { return v - dot(v, axis) * axis; }

// --- cone and cylinder with parallel axes ---

void coneCylinderCharts(const AnalyticSurface& s1, const PatchRectangle& r1, const AnalyticSurface& s2,
                        const PatchRectangle& r2, const std::function<bool()>& cancel,
                        std::vector<SurfaceIntersectionChart>& charts) {
    const bool coneFirst = s1.kind() == SurfaceKind::conical;
    const ConicalSurface* cone = std::get_if<ConicalSurface>(coneFirst ? &s1.value() : &s2.value());
    const CylindricalSurface* cylinder = std::get_if<CylindricalSurface>(coneFirst ? &s2.value() : &s1.value());
    if (!cone || !cylinder) return;
    const Frame k = frameOf(cone->placement());
    const Frame c = frameOf(cylinder->placement());
    if (cross(c.axis, k.axis).length() > 1e-12) return;
    const PatchRectangle& coneRect = coneFirst ? r1 : r2;
    const PatchRectangle& cylRect = coneFirst ? r2 : r1;
    const PatchRectangle coneWindow{coneRect.u, intersectionOf(coneRect.v, cone->domain().v)};
    const PatchRectangle cylWindow{cylRect.u, intersectionOf(cylRect.v, cylinder->domain().v)};
    for (const PatchInterval* x : {&coneWindow.u, &coneWindow.v, &cylWindow.u, &cylWindow.v}) {
        if (!(x->hi > x->lo)) return;
    }
    const double sine = std::sin(cone->semiAngle());
    const double cosine = std::cos(cone->semiAngle());
    if (std::fabs(sine) <= 1e-6) return;
    const double r = cylinder->radius();
    const double r0 = cone->referenceRadius();
    const Vector3 F = k.origin - c.origin;
    const Vector3 H = perpendicularPart(F, c.axis);

    const auto solve = [&](double u, double branch, std::optional<double> reference) -> std::optional<SeedSample> {
        const Vector3 e = std::cos(u) * k.x + std::sin(u) * k.y;
        const double p = dot(e, H);
        const double q = p * p - dot(H, H) + r * r;
        if (!(q > 1e-9 * r * r)) return std::nullopt;
        const double rho = branch * std::sqrt(q) - p;
        const double v = (rho - r0) / sine;
        if (!within(v, coneWindow.v)) return std::nullopt;
        const Vector3 P = F + rho * e + (v * cosine) * k.axis;
        const double uc = placedAngle(std::atan2(dot(P, c.y), dot(P, c.x)), reference, cylWindow.u.hi);
        if (!within(uc, cylWindow.u)) return std::nullopt;
        const double z = dot(P, c.axis);
        if (!within(z, cylWindow.v)) return std::nullopt;
        return SeedSample{v, uc, z};
    };
    const auto pieces = [](double a, double b, double, double) {
        const int n = std::max(1, static_cast<int>(std::ceil((b - a) / kEighthTurn)));
        return SeedProcedure::overlappingPieces(a, b, n);
    };
    const ChartTaker take{s1, s2, coneFirst, coneFirst ? 0u : 2u, charts};
    const auto attempts = [&](double lo, double hi, const SeedRange& v, const SeedRange& uc, const SeedRange& z) {
        for (double f : {0.05, 0.01, 0.002, 0.0004, 0.00008, 0.000016, 0.000001}) {
            const double D = f * r / std::fabs(sine);
            const double mv = (v.hi - v.lo) / 8 + D + v.tolerance();
            const double mu = (uc.hi - uc.lo) / 8 + f + uc.tolerance();
            const double mz = (z.hi - z.lo) / 8 + std::fabs(cosine) * D + z.tolerance();
            if (take({{lo, hi}, clipped(v.lo - mv, v.hi + mv, coneWindow.v)},
                     {clipped(uc.lo - mu, uc.hi + mu, cylWindow.u), clipped(z.lo - mz, z.hi + mz, cylWindow.v)})) {
                return true;
            }
        }
        return false;
    };
    SeedProcedure(solve, pieces, attempts, 6, cancel).scan(coneWindow.u.lo, coneWindow.u.hi, 256);
}

// --- two cylinders with crossed axes, one pass per graph cylinder ---

void crossedCylinderPass(const AnalyticSurface& s1, const AnalyticSurface& s2, const CylindricalSurface& graph,
                         const PatchRectangle& graphRect, const CylindricalSurface& other,
                         const PatchRectangle& otherRect, bool graphFirst, const std::function<bool()>& cancel,
                         std::vector<SurfaceIntersectionChart>& charts) {
    const PatchRectangle gWindow{graphRect.u, intersectionOf(graphRect.v, graph.domain().v)};
    const PatchRectangle oWindow{otherRect.u, intersectionOf(otherRect.v, other.domain().v)};
    for (const PatchInterval* x : {&gWindow.u, &gWindow.v, &oWindow.u, &oWindow.v}) {
        if (!(x->hi > x->lo)) return;
    }
    const Frame g = frameOf(graph.placement());
    const Frame o = frameOf(other.placement());
    const double r1 = graph.radius();
    const double r2 = other.radius();
    const Vector3 p = perpendicularPart(g.axis, o.axis);
    const double pp = dot(p, p);

    const auto solve = [&](double u, double branch, std::optional<double> reference) -> std::optional<SeedSample> {
        const Vector3 Q = g.origin + r1 * (std::cos(u) * g.x + std::sin(u) * g.y);
        const Vector3 w = Q - o.origin;
        const Vector3 q = perpendicularPart(w, o.axis);
        const double b = dot(q, p);
        const double D = b * b - pp * (dot(q, q) - r2 * r2);
        if (!(D > pp * 1e-9 * r2 * r2)) return std::nullopt;
        const double t = (branch * std::sqrt(D) - b) / pp;
        if (!within(t, gWindow.v)) return std::nullopt;
        const Vector3 W = w + t * g.axis;
        const double beta = placedAngle(std::atan2(dot(W, o.y), dot(W, o.x)), reference, oWindow.u.hi);
        if (!within(beta, oWindow.u)) return std::nullopt;
        const double z = dot(W, o.axis);
        if (!within(z, oWindow.v)) return std::nullopt;
        return SeedSample{t, beta, z};
    };
    const auto whole = [](double a, double b, double, double) {
        return std::vector<std::pair<double, double>>{{a, b}};
    };
    const double J = std::max(r1, r2);
    const ChartTaker take{s1, s2, graphFirst, graphFirst ? 0u : 2u, charts};
    const auto attempts = [&](double lo, double hi, const SeedRange& t, const SeedRange& beta, const SeedRange& z) {
        for (double f : {4096.0, 512.0, 64.0, 8.0, 1.0}) {
            const double gamma = f * 1e-6;
            const double mt = (t.hi - t.lo) / 8 + gamma * J + t.tolerance();
            const double mb = (beta.hi - beta.lo) / 8 + gamma + beta.tolerance();
            const double mz = (z.hi - z.lo) / 8 + gamma * J + z.tolerance();
            if (take({{lo, hi}, clipped(t.lo - mt, t.hi + mt, gWindow.v)},
                     {clipped(beta.lo - mb, beta.hi + mb, oWindow.u), clipped(z.lo - mz, z.hi + mz, oWindow.v)})) {
                return true;
            }
        }
        return false;
    };
    SeedProcedure(solve, whole, attempts, 6, cancel).scan(gWindow.u.lo, gWindow.u.hi, 256);
}

// --- a ruled B-spline surface and a cylinder ---

struct Ruling {
    bool inU = true;
    double w0 = 0, w1 = 0;
};

std::optional<Ruling> rulingOf(const BSplineSurface& s) {
    if (s.degreeU() == 1 && s.knotValuesU().size() == 2) return Ruling{true, s.domain().u.lower, s.domain().u.upper};
    if (s.degreeV() == 1 && s.knotValuesV().size() == 2) return Ruling{false, s.domain().v.lower, s.domain().v.upper};
    return std::nullopt;
}

void ruledSplineCharts(const AnalyticSurface& s1, const PatchRectangle& r1, const AnalyticSurface& s2,
                       const PatchRectangle& r2, const std::function<bool()>& cancel,
                       std::vector<SurfaceIntersectionChart>& charts) {
    const bool splineFirst = s1.kind() == SurfaceKind::bspline;
    const BSplineSurface* spline = std::get_if<BSplineSurface>(splineFirst ? &s1.value() : &s2.value());
    const CylindricalSurface* cylinder = std::get_if<CylindricalSurface>(splineFirst ? &s2.value() : &s1.value());
    if (!spline || !cylinder) return;
    const std::optional<Ruling> ruling = rulingOf(*spline);
    if (!ruling) return;
    const PatchRectangle& splineRect = splineFirst ? r1 : r2;
    const PatchRectangle& cylRect = splineFirst ? r2 : r1;
    const PatchInterval uWindow = intersectionOf(splineRect.u, spline->domain().u);
    const PatchInterval vWindow = intersectionOf(splineRect.v, spline->domain().v);
    const PatchInterval rulingWindow = ruling->inU ? uWindow : vWindow;
    const PatchInterval railWindow = ruling->inU ? vWindow : uWindow;
    if (!(rulingWindow.hi > rulingWindow.lo)) return;
    const PatchRectangle cylWindow{cylRect.u, intersectionOf(cylRect.v, cylinder->domain().v)};
    if (!(railWindow.hi > railWindow.lo) || !(cylWindow.u.hi > cylWindow.u.lo) || !(cylWindow.v.hi > cylWindow.v.lo) ||
        !(ruling->w1 > ruling->w0)) {
        return;
    }
    const Frame c = frameOf(cylinder->placement());
    const double r = cylinder->radius();
    const double w0 = ruling->w0;
    const double w1 = ruling->w1;
    const auto ends = [&](double g, Vector3& p0, Vector3& p1) {
        p0 = toVector(ruling->inU ? spline->derivatives(w0, g).point : spline->derivatives(g, w0).point);
        p1 = toVector(ruling->inU ? spline->derivatives(w1, g).point : spline->derivatives(g, w1).point);
    };

    const auto solve = [&](double g, double branch, std::optional<double> reference) -> std::optional<SeedSample> {
        Vector3 p0(0, 0, 0), p1(0, 0, 0);
        ends(g, p0, p1);
        const Vector3 e = p1 - p0;
        const Vector3 f = p0 - c.origin;
        const Vector3 q = perpendicularPart(f, c.axis);
        const Vector3 p = perpendicularPart(e, c.axis);
        const double pp = dot(p, p);
        if (!(pp > r * r * 1e-18)) return std::nullopt;
        const double b = dot(p, q);
        const double D = b * b - (dot(q, q) - r * r) * pp;
        if (!(D > pp * 1e-9 * r * r)) return std::nullopt;
        const double s = (branch * std::sqrt(D) - b) / pp;
        const double w = std::lerp(w0, w1, s);
        if (!(s >= 0 && s <= 1) || !within(w, rulingWindow)) return std::nullopt;
        const Vector3 P = f + s * e;
        const double uc = placedAngle(std::atan2(dot(P, c.y), dot(P, c.x)), reference, cylWindow.u.hi);
        if (!within(uc, cylWindow.u)) return std::nullopt;
        const double z = dot(P, c.axis);
        if (!within(z, cylWindow.v)) return std::nullopt;
        return SeedSample{w, uc, z};
    };
    const auto pieces = [](double a, double b, double firstAngle, double lastAngle) {
        const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(lastAngle - firstAngle) / kEighthTurn)));
        return SeedProcedure::overlappingPieces(a, b, n);
    };
    const std::uint32_t axis = (ruling->inU ? 1u : 0u) + (splineFirst ? 0u : 2u);
    const ChartTaker take{s1, s2, splineFirst, axis, charts};
    const auto attempts = [&](double lo, double hi, const SeedRange& w, const SeedRange& uc, const SeedRange& z) {
        const double L = std::hypot((uc.hi - uc.lo) * r, z.hi - z.lo);
        Vector3 p0(0, 0, 0), p1(0, 0, 0);
        ends(lo, p0, p1);
        const double lambda = (w1 - w0) / std::max((p1 - p0).length(), 1e-300);
        static constexpr double kLadder[7][2] = {{0.25, 0},     {0.5, 0},       {0.125, 0},       {1, 0},
                                                 {0.125, 0.05}, {0.125, 0.002}, {0.125, 0.000001}};
        for (const auto& [m, cc] : kLadder) {
            const double mw = L * m * lambda + cc * (w1 - w0) + w.tolerance();
            const double mu = L * m / r + cc + uc.tolerance();
            const double mz = cc * r + L * m + z.tolerance();
            const PatchInterval rulingBox = clipped(w.lo - mw, w.hi + mw, rulingWindow);
            const PatchInterval railBox{lo, hi};
            const PatchRectangle splineBox =
                ruling->inU ? PatchRectangle{rulingBox, railBox} : PatchRectangle{railBox, rulingBox};
            if (take(splineBox,
                     {clipped(uc.lo - mu, uc.hi + mu, cylWindow.u), clipped(z.lo - mz, z.hi + mz, cylWindow.v)})) {
                return true;
            }
        }
        return false;
    };
    SeedProcedure procedure(solve, pieces, attempts, 6, cancel);
    const std::vector<double>& knots = ruling->inU ? spline->knotValuesV() : spline->knotValuesU();
    for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
        const double lo = std::max(railWindow.lo, knots[i]);
        const double hi = std::min(railWindow.hi, knots[i + 1]);
        if (!(hi > lo)) continue;
        procedure.scan(lo, hi, 32);
    }
}

}  // namespace

std::vector<SurfaceIntersectionChart> seedConeCylinderCharts(const AnalyticSurface& s1, const PatchRectangle& r1,
                                                             const AnalyticSurface& s2, const PatchRectangle& r2,
                                                             const std::function<bool()>& cancel) {
    std::vector<SurfaceIntersectionChart> charts;
    if (!storedGeometryRevisionAtLeast(kRevisionCylinderSeeds)) return charts;
    coneCylinderCharts(s1, r1, s2, r2, cancel, charts);
    return charts;
}

std::vector<SurfaceIntersectionChart> seedCrossedCylinderCharts(const AnalyticSurface& s1, const PatchRectangle& r1,
                                                                const AnalyticSurface& s2, const PatchRectangle& r2,
                                                                const std::function<bool()>& cancel) {
    std::vector<SurfaceIntersectionChart> charts;
    if (!storedGeometryRevisionAtLeast(kRevisionCylinderSeeds)) return charts;
    const CylindricalSurface* a = std::get_if<CylindricalSurface>(&s1.value());
    const CylindricalSurface* b = std::get_if<CylindricalSurface>(&s2.value());
    if (!a || !b) return charts;
    const Frame fa = frameOf(a->placement());
    const Frame fb = frameOf(b->placement());
    if (std::fabs(dot(fa.axis, fb.axis)) > 0.999999) return charts;
    const Vector3 common = cross(fb.axis, fa.axis);
    const Vector3 offset = fb.origin - fa.origin;
    const double radius1 = a->radius();
    if (std::fabs(radius1 - b->radius()) <= radius1 * 1e-12 &&
        std::fabs(dot(common, offset)) / common.length() <= radius1 * 1e-12) {
        return charts;  // equal radii through one point: the crossing seeds handle these
    }
    crossedCylinderPass(s1, s2, *a, r1, *b, r2, true, cancel, charts);
    crossedCylinderPass(s1, s2, *b, r2, *a, r1, false, cancel, charts);
    return charts;
}

std::vector<SurfaceIntersectionChart> seedRuledSplineCylinderCharts(const AnalyticSurface& s1, const PatchRectangle& r1,
                                                                    const AnalyticSurface& s2, const PatchRectangle& r2,
                                                                    const std::function<bool()>& cancel) {
    std::vector<SurfaceIntersectionChart> charts;
    if (!storedGeometryRevisionAtLeast(kRevisionRuledSplineCylinderSeed)) return charts;
    ruledSplineCharts(s1, r1, s2, r2, cancel, charts);
    return charts;
}

}  // namespace morvi::geometry
