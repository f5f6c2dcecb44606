// Circles of a plane perpendicular to the axis of a cylinder, cone or torus.

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "geometry/intersection/closed_form_meeting.h"
#include "geometry/intersection/closed_form_support.h"
#include "geometry/intersection/graph_operator.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

using namespace closed_form;

struct Circle {
    double v;
    double radius;
};

// A circle's plane coordinates c0 + c1 cos θ + c2 sin θ (one coordinate).
struct Harmonic {
    double c0, c1, c2;
    double at(double theta) const { return c0 + c1 * std::cos(theta) + c2 * std::sin(theta); }
    // The exact range over [t0, t1]: the ends and the stationary angles inside.
    PatchInterval rangeOver(double t0, double t1) const {
        double lo = std::min(at(t0), at(t1));
        double hi = std::max(at(t0), at(t1));
        const double phi = std::atan2(c2, c1);
        for (double k = std::ceil((t0 - phi) / std::numbers::pi); phi + k * std::numbers::pi < t1; k += 1.0) {
            const double value = at(phi + k * std::numbers::pi);
            lo = std::min(lo, value);
            hi = std::max(hi, value);
        }
        return {lo, hi};
    }
};

PatchInterval slackBox(const PatchInterval& range, double epsilon, const PatchInterval& clip) {
    const double F =
        (range.hi - range.lo) / 8 + epsilon + (std::max(std::fabs(range.lo), std::fabs(range.hi)) + 1) * 1e-7;
    return clipped(range.lo - F, range.hi + F, clip);
}

}  // namespace

OptionalCharts circleMeetingCharts(const AnalyticSurface& s1, const PatchRectangle& r1, const AnalyticSurface& s2,
                                   const PatchRectangle& r2) {
    const bool planeFirst = s1.kind() == SurfaceKind::planar;
    const AnalyticSurface& other = planeFirst ? s2 : s1;
    const PlanarSurface* plane = std::get_if<PlanarSurface>(planeFirst ? &s1.value() : &s2.value());
    if (!plane) return std::nullopt;
    const bool torus = other.kind() == SurfaceKind::toroidal;
    if (!(other.kind() == SurfaceKind::cylindrical || other.kind() == SurfaceKind::conical ||
          (torus && storedGeometryRevisionAtLeast(kRevisionTorusPlaneCircles)))) {
        return std::nullopt;
    }
    const AxisPlacement3* placement = nullptr;
    SurfaceParameterDomain domain;
    std::visit(
        [&](const auto& s) {
            if constexpr (requires {
                              s.domain();
                              s.placement().axis();
                          }) {
                placement = &s.placement();
                domain = s.domain();
            }
        },
        other.value());
    const Frame p = frameOf(plane->placement());
    const Frame s = frameOf(*placement);
    if (cross(s.axis, p.axis).length() > 1e-12) return std::nullopt;
    const double t = checkedValue(dot(p.axis, p.origin - s.origin) / dot(p.axis, s.axis));
    const PatchRectangle& given = planeFirst ? r2 : r1;
    const PatchRectangle& planeRect = planeFirst ? r1 : r2;
    const PatchRectangle working{intersectionOf(given.u, domain.u), intersectionOf(given.v, domain.v)};

    std::vector<Circle> circles;
    if (const auto* c = std::get_if<CylindricalSurface>(&other.value())) {
        circles.push_back({t, c->radius()});
    } else if (const auto* k = std::get_if<ConicalSurface>(&other.value())) {
        const double v = t / std::cos(k->semiAngle());
        circles.push_back({v, v * std::sin(k->semiAngle()) + k->referenceRadius()});
    } else {
        const auto& tor = std::get<ToroidalSurface>(other.value());
        const double r = tor.minorRadius();
        const double q = std::fabs(t / r);
        if (q > 1.000000000001) return std::vector<SurfaceIntersectionChart>{};
        if (q > 0.999999999) return std::nullopt;
        const double beta = std::asin(t / r);
        const bool fullTube = domain.v.width() >= twoPi - 1e-9 && working.v.hi - working.v.lo >= twoPi - 1e-9;
        for (double candidate : {beta, std::numbers::pi - beta}) {
            double k = std::ceil((working.v.lo - candidate) / twoPi - 1e-12);
            for (int guard = 0; guard < 64; ++guard, k += 1.0) {
                const double v = candidate + twoPi * k;
                if (v > working.v.hi + 1e-9) break;
                // Over a full turn of the tube the circles at both ends of v
                // are one circle on the seam: charted once, at the lower end.
                if (fullTube && v >= working.v.lo + twoPi - 1e-9) break;
                circles.push_back({v, tor.majorRadius() + r * std::cos(v)});
            }
        }
    }
    const Vector3 centre = s.origin + t * s.axis;
    const double U0 = working.u.lo;
    const double U1 = working.u.hi;
    const double V0 = working.v.lo;
    const double V1 = working.v.hi;
    const std::uint32_t graphAxis = planeFirst ? 2 : 0;

    std::vector<SurfaceIntersectionChart> charts;
    for (const Circle& circle : circles) {
        const Harmonic hu{dot(centre - p.origin, p.x), circle.radius * dot(s.x, p.x), circle.radius * dot(s.y, p.x)};
        const Harmonic hv{dot(centre - p.origin, p.y), circle.radius * dot(s.x, p.y), circle.radius * dot(s.y, p.y)};
        std::vector<double> breaks{U0, U1};
        for (const Harmonic* h : {&hu, &hv}) {
            const PatchInterval& side = h == &hu ? planeRect.u : planeRect.v;
            for (double b : {side.lo, side.hi}) {
                const double A = std::hypot(h->c1, h->c2);
                if (!(A > 1e-12) || !(std::fabs((b - h->c0) / A) < 1)) continue;
                const double phi = std::atan2(h->c2, h->c1);
                const double delta = std::acos((b - h->c0) / A);
                for (double crossing : {phi + delta, phi - delta}) {
                    for (double theta : angleCopies(crossing, U0, U1)) {
                        if (theta > U0 && theta < U1) breaks.push_back(theta);
                    }
                }
            }
        }
        std::sort(breaks.begin(), breaks.end());
        std::vector<std::pair<double, double>> arcs;
        for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
            if (!(breaks[i + 1] - breaks[i] > 1e-9)) continue;
            const double mid = std::midpoint(breaks[i], breaks[i + 1]);
            if (within(hu.at(mid), planeRect.u) && within(hv.at(mid), planeRect.v))
                arcs.emplace_back(breaks[i], breaks[i + 1]);
        }
        const double tau = (std::fabs(V0) + 1 + std::fabs(V1)) * 1e-9;
        if ((torus && arcs.empty()) || circle.v < V0 - tau || circle.v > V1 + tau) continue;
        PatchInterval vWindow{V0, V1};
        if (std::fabs(circle.v - V0) <= tau || std::fabs(circle.v - V1) <= tau) {
            if (!torus) return std::nullopt;
            vWindow = {circle.v - 1, circle.v + 1};
        }
        if (!(circle.radius > 1e-9)) return std::nullopt;

        const std::function<bool(double, double, unsigned)> chart = [&](double t0, double t1, unsigned depth) -> bool {
            const std::vector<double> scales = torus ? std::vector<double>{64, 8, 1} : std::vector<double>{64};
            for (double m : scales) {
                const double epsilon = circle.radius * 1e-5 * m;
                const double w = (torus ? 1e-5 * m : epsilon) + (std::fabs(circle.v) + 1) * 1e-7;
                const PatchRectangle surfaceBox{{t0, t1}, clipped(circle.v - w, circle.v + w, vWindow)};
                const PatchRectangle planeBox{slackBox(hu.rangeOver(t0, t1), epsilon, planeRect.u),
                                              slackBox(hv.rangeOver(t0, t1), epsilon, planeRect.v)};
                SurfaceIntersectionChart c = planeFirst ? certifyGraphChart(s1, planeBox, s2, surfaceBox, graphAxis)
                                                        : certifyGraphChart(s1, surfaceBox, s2, planeBox, graphAxis);
                if (c.certified && !c.excluded) {
                    charts.push_back(std::move(c));
                    return true;
                }
            }
            if (depth >= 6) return false;
            const double mid = std::midpoint(t0, t1);
            const double q = (t1 - t0) / 16;
            return chart(t0, mid + q, depth + 1) && chart(mid - q, t1, depth + 1);
        };
        const double pull = (torus ? 1e-4 : 1e-7) / circle.radius;
        for (auto [t0, t1] : arcs) {
            if (t0 > U0) t0 += pull;
            if (t1 < U1) t1 -= pull;
            if (!(t0 < t1)) return std::nullopt;
            if (!chart(t0, t1, 0)) return std::nullopt;
        }
    }
    return charts;
}

}  // namespace morvi::geometry
